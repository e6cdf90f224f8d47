// The printable figure as a printer's tools take it: PrusaSlicer finds it one manifold part
// (or one more for each piece the program says stands apart), of the volume it holds, and
// slices it to G-code; admesh finds no facet apart; and it stands on its base, the figure as
// drawn lifted a printed layer above the underside.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/mesh_limits.h"
#include "cli/printable_solid.h"
#include "drawing/figure_mesh.h"
#include "model/pencil_main.h"
#include "tests/run_program.h"
#include "tests/test_files.h"

namespace {

// The solids of the module that pencil-render loads for a printable mesh.
const PrintableSolids& Solids() {
    static const PrintableSolids* solids = [] {
        void* module = dlopen(PRINTABLE_MODULE, RTLD_NOW | RTLD_LOCAL);
        void* entry = module ? dlsym(module, kPrintableSolidsEntry) : nullptr;
        return entry ? reinterpret_cast<const PrintableSolids* (*)()>(entry)() : nullptr;
    }();
    if (!solids) {
        throw std::runtime_error(std::string("no printable module: ") + PRINTABLE_MODULE);
    }
    return *solids;
}

// What an STL holds: its corners' bounds and the volume its triangles enclose.
struct StlFacts {
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    double volume = 0;
};

StlFacts ReadStl(const std::string& path) {
    std::string bytes = ReadWholeFile(path);
    StlFacts facts;
    uint32_t count = 0;
    if (bytes.size() >= 84) {
        std::memcpy(&count, &bytes[80], 4);
    }
    for (size_t t = 0; t < count && 84 + 50 * (t + 1) <= bytes.size(); ++t) {
        float f[12];
        std::memcpy(f, &bytes[84 + 50 * t], sizeof f);
        const float *a = f + 3, *b = f + 6, *c = f + 9;
        facts.volume += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
                         double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
                         double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
                        6;
        for (const float* p : {a, b, c}) {
            for (int k = 0; k < 3; ++k) {
                facts.low[k] = std::min(facts.low[k], p[k]);
                facts.high[k] = std::max(facts.high[k], p[k]);
            }
        }
    }
    return facts;
}

// The bounds of an OBJ's parts but its floor, in its own frame (+y up).
StlFacts FigureBounds(const std::string& objPath) {
    std::istringstream lines(ReadWholeFile(objPath));
    StlFacts facts;
    bool floor = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("o ", 0) == 0) {
            floor = line == "o floor";
        } else if (line.rfind("v ", 0) == 0 && !floor) {
            std::istringstream numbers(line.substr(2));
            for (int k = 0; k < 3; ++k) {
                float v;
                numbers >> v;
                facts.low[k] = std::min(facts.low[k], v);
                facts.high[k] = std::max(facts.high[k], v);
            }
        }
    }
    return facts;
}

// The number PrusaSlicer's --info gives as "name = value"; 0 for one it leaves out, as it
// leaves out open edges where there are none.
double InfoValue(const std::string& info, const std::string& name) {
    size_t at = info.find("\n" + name + " = ");
    return at == std::string::npos ? 0 : std::atof(info.c_str() + at + name.size() + 4);
}

// The side of the printer the prints are sliced for, in millimetres.
constexpr double kPrinterSide = 400;

// A position file with every control at its minimum or at its maximum.
std::string PoseAtLimits(bool maximum) {
    std::string text = "0.2 3.1415927 -20 0 0 0 0\n";
    auto controls = PencilControls();
    for (int k = 0; k < PencilControlCount; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%d %g\n", k,
                      double(maximum ? controls[k].maximum : controls[k].minimum));
        text += line;
    }
    std::string path = TestFilePath(maximum ? "maximum.pos" : "minimum.pos");
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), file);
    std::fclose(file);
    return path;
}

struct Print {
    const char* pose;  // a golden pose, "maximum", or "" for the start-up pose
    const char* scale;
};

std::vector<std::string> PoseArgs(const Print& print) {
    std::string pose = print.pose;
    if (pose.empty()) {
        return {};
    }
    return {pose == "maximum" ? PoseAtLimits(true) : std::string(GOLDEN_FOLDER) + "/" + pose};
}

class PrintableFigure : public testing::TestWithParam<Print> {};

TEST_P(PrintableFigure, IsOneManifoldSolidOnItsBaseThatASlicerSlices) {
    const Print& print = GetParam();
    std::string stl = TestFilePath("printable.stl"), drawn = TestFilePath("drawn.obj");
    std::vector<std::string> args = PoseArgs(print);
    args.insert(args.end(), {"--mesh-scale", print.scale, "--mesh"});
    std::vector<std::string> drawing = args, printing = args;
    drawing.push_back(drawn);
    printing.insert(printing.end(), {stl, "--printable"});
    ASSERT_EQ(RunPencilRender(drawing).status, 0);
    ProgramRun run = RunPencilRender(printing);
    ASSERT_EQ(run.status, 0) << run.errors;
    // Each piece that stands apart from the base is said, by its parts.
    int apart = 0;
    const std::string said = ": a piece stands apart from the base and prints on its own: ";
    for (size_t at = 0; (at = run.errors.find(said, at)) != std::string::npos; ++at) {
        ++apart;
    }
    EXPECT_EQ(run.errors.empty(), apart == 0) << run.errors;

    ProgramRun info = RunProgram("prusa-slicer", {"--info", stl});
    ASSERT_EQ(info.status, 0) << info.errors;
    EXPECT_NE(info.output.find("\nmanifold = yes\n"), std::string::npos) << info.output;
    EXPECT_EQ(InfoValue(info.output, "open_edges"), 0) << info.output;
    EXPECT_EQ(InfoValue(info.output, "number_of_parts"), 1 + apart) << info.output;
    StlFacts solid = ReadStl(stl);
    EXPECT_GT(solid.volume, 0) << "its triangles wind outward";
    EXPECT_NEAR(InfoValue(info.output, "volume"), solid.volume, 0.01 * solid.volume);

    // The base's underside at z = 0, and the figure as drawn above it, its lowest point a
    // printed layer up: as tall as the drawn figure and that layer, within a voxel.
    StlFacts figure = FigureBounds(drawn);
    double height = figure.high[1] - figure.low[1];
    double widest = std::max({double(figure.high[0] - figure.low[0]), height,
                              double(figure.high[2] - figure.low[2])}) +
                    2 * kBaseMargin;
    double voxel = Solids().voxelFor(height + kMinPrintThickness, widest);
    EXPECT_NEAR(solid.low[2], 0, voxel);
    EXPECT_NEAR(solid.high[2], height + kMinPrintThickness, voxel);
    // The base: the figure's footprint and a margin each way.
    EXPECT_NEAR(solid.high[0] - solid.low[0], figure.high[0] - figure.low[0] + 2 * kBaseMargin,
                2 * voxel);
    EXPECT_NEAR(solid.high[1] - solid.low[1], figure.high[2] - figure.low[2] + 2 * kBaseMargin,
                2 * voxel);

    ProgramRun admesh = RunProgram("admesh", {stl});
    size_t line = admesh.output.find("Total disconnected facets");
    ASSERT_NE(line, std::string::npos) << admesh.output;
    std::string counts = admesh.output.substr(line, admesh.output.find('\n', line) - line);
    EXPECT_EQ(counts.substr(counts.find(':')), ":     0                   0") << counts;

    // Sliced for a printer of 400 mm each way, where it fits one (the figure with every
    // control at its largest runs metres long).
    if (widest > kPrinterSide) {
        return;
    }
    std::string gcode = TestFilePath("printable.gcode");
    std::remove(gcode.c_str());
    ProgramRun slice =
        RunProgram("prusa-slicer", {"--export-gcode", "--bed-shape", "0x0,400x0,400x400,0x400",
                                    "--max-print-height", "400", "--output", gcode, stl});
    EXPECT_EQ(slice.status, 0) << slice.output << slice.errors;
    EXPECT_NE(ReadWholeFile(gcode).find("\nG1 "), std::string::npos) << "moves to print";
}

INSTANTIATE_TEST_SUITE_P(PosesAndScales, PrintableFigure,
                         testing::Values(Print{"", "16.75"}, Print{"", "50"}, Print{"", "5"},
                                         Print{"bent-and-tilted.pos", "16.75"},
                                         Print{"bent-and-tilted.pos", "50"},
                                         Print{"every-control-moved.pos", "16.75"},
                                         Print{"every-control-moved.pos", "50"},
                                         Print{"maximum", "16.75"}, Print{"maximum", "50"}),
                         [](const testing::TestParamInfo<Print>& info) {
                             std::string pose = *info.param.pose ? info.param.pose : "start-up";
                             pose = pose.substr(0, pose.find('.'));
                             std::replace(pose.begin(), pose.end(), '-', '_');
                             std::string scale = info.param.scale;
                             std::replace(scale.begin(), scale.end(), '.', '_');
                             return pose + "_at_" + scale;
                         });

// A box from low to high as a mesh part's triangles, each counter-clockwise seen from outside.
Triangles Box(Vector3 low, Vector3 high) {
    Triangles box;
    for (int k = 0; k < 8; ++k) {
        Vector3 corner(k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z);
        box.Add({corner, corner - (low + high) * 0.5f});
    }
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        box.corners.insert(box.corners.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    return box;
}

// The extent along axis of the solid's corners that where holds.
template <typename Where>
float Extent(const PrintableSolid& solid, int axis, Where where) {
    float low = INFINITY, high = -INFINITY;
    for (const Vector3& p : solid.positions) {
        if (where(p)) {
            low = std::min(low, p[axis]);
            high = std::max(high, p[axis]);
        }
    }
    return high - low;
}

TEST(PrintableSolid, AWallThinnerThanAPrinterLaysDownIsThickenedToItAndAThickOneKeptAsItIs) {
    // A block 10 mm wide, a wall 0.1 mm thick against its side (sharing its corners, so one
    // shell with it), and a wall as thin apart from it, all standing 10 mm tall.
    FigureMesh figure(false);
    MeshMaterial material{"grey", {}, {}};
    figure.AddPart("block", "box", material, Box({0, 0, 0}, {10, 10, 10}));
    figure.AddPart("wall against it", "box", material, Box({-0.1f, 0, 0}, {0, 5, 10}));
    figure.AddPart("wall apart", "box", material, Box({20, 0, 0}, {20.1f, 5, 10}));
    PrintableSolid solid = Solids().solidOf(figure);
    ASSERT_FALSE(solid.indices.empty());
    EXPECT_EQ(solid.voxel, kMinVoxel) << "a print 10.4 mm tall is made in the finest voxels";
    EXPECT_TRUE(solid.floating.empty());
    // Above the base: the wall as thick as a printer lays down, the block as it was, its
    // top a printed layer higher than it stood.
    auto aboveBase = [](float fromX, float toX) {
        return [=](const Vector3& p) {
            return p.z > kMinBaseThickness + 1 && p.x > fromX && p.x < toX;
        };
    };
    EXPECT_NEAR(Extent(solid, 0, aboveBase(15, 30)), kMinPrintThickness, solid.voxel);
    // The wall against the block grown outward by what it lacks each side: 0.15 mm.
    EXPECT_NEAR(Extent(solid, 0, aboveBase(-1, 15)), 10.25, solid.voxel);
    EXPECT_NEAR(Extent(solid, 1, aboveBase(1, 9)), 10, solid.voxel);
    auto all = [](const Vector3&) { return true; };
    auto block = [](const Vector3& p) { return p.x > 1 && p.x < 9; };
    EXPECT_NEAR(Extent(solid, 2, block), 10 + kMinPrintThickness, solid.voxel);
    // The base: the footprint and a margin each way, 2 mm thick, its underside at z = 0.
    EXPECT_NEAR(Extent(solid, 0, all), 20.2 + 2 * kBaseMargin, solid.voxel);
    EXPECT_NEAR(Extent(solid, 1, all), 10 + 2 * kBaseMargin, solid.voxel);
    float lowest = INFINITY;
    for (const Vector3& p : solid.positions) {
        lowest = std::min(lowest, p.z);
    }
    EXPECT_NEAR(lowest, 0, solid.voxel);
    EXPECT_NEAR(Extent(solid, 2, [](const Vector3& p) { return p.x < -2; }), kMinBaseThickness,
                solid.voxel);
}

TEST(PrintableFigure, APoseThatLeavesNoPartRefusesAndSaysWhy) {
    std::string stl = TestFilePath("nothing.stl");
    std::remove(stl.c_str());
    ProgramRun run = RunPencilRender({PoseAtLimits(false), "--mesh", stl, "--printable"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "Error: couldn't write mesh file " + stl +
                              ": the pose leaves no part of the figure to print\n");
    EXPECT_EQ(ReadWholeFile(stl), "");
    // A solid is an STL's alone.
    run = RunPencilRender({"--mesh", TestFilePath("x.glb"), "--printable"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("--printable makes a solid for a printer: give --mesh a name "
                              "ending in .stl\n"),
              std::string::npos);
}

}  // namespace
