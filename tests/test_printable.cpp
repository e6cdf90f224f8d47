// The printable figure as a printer's tools take it: PrusaSlicer finds it one manifold part
// (or one more for each piece the program says stands apart), of the volume it holds, and
// slices it to G-code; admesh finds no facet apart; and it stands on its base, the figure as
// drawn lifted a printed layer above the underside.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/mesh_limits.h"
#include "cli/printable_solid.h"
#include "drawing/figure_mesh.h"
#include "model/pencil_main.h"
#include "tests/printed_poses.h"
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

struct Print {
    const char* pose;  // a golden pose, or "" for the start-up pose
    const char* scale;
};

std::vector<std::string> PoseArgs(const Print& print) {
    std::string pose = print.pose;
    if (pose.empty()) {
        return {};
    }
    return {std::string(GOLDEN_FOLDER) + "/" + pose};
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
    // The start-up and golden poses each print as one part, with nothing said.
    EXPECT_EQ(run.errors, "");

    ProgramRun info = RunProgram("prusa-slicer", {"--info", stl});
    ASSERT_EQ(info.status, 0) << info.errors;
    EXPECT_NE(info.output.find("\nmanifold = yes\n"), std::string::npos) << info.output;
    EXPECT_EQ(InfoValue(info.output, "open_edges"), 0) << info.output;
    EXPECT_EQ(InfoValue(info.output, "number_of_parts"), 1) << info.output;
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
    double voxel = Solids().voxelFor(std::max(height + kMinPrintThickness, widest));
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
                                         Print{"every-control-moved.pos", "50"}),
                         [](const testing::TestParamInfo<Print>& info) {
                             std::string pose = *info.param.pose ? info.param.pose : "start-up";
                             pose = pose.substr(0, pose.find('.'));
                             std::replace(pose.begin(), pose.end(), '-', '_');
                             std::string scale = info.param.scale;
                             std::replace(scale.begin(), scale.end(), '.', '_');
                             return pose + "_at_" + scale;
                         });

using Point = std::array<float, 3>;

// The corners of each piece of an STL apart from one another (the triangles that share
// corners).
std::vector<std::vector<Point>> StlPieces(const std::string& path) {
    std::string bytes = ReadWholeFile(path);
    uint32_t count = 0;
    if (bytes.size() >= 84) {
        std::memcpy(&count, &bytes[80], 4);
    }
    std::map<Point, uint32_t> corners;
    std::vector<uint32_t> root;
    auto of = [&root](uint32_t c) {
        while (root[c] != c) {
            c = root[c] = root[root[c]];
        }
        return c;
    };
    std::vector<Point> points;
    for (size_t t = 0; t < count && 84 + 50 * (t + 1) <= bytes.size(); ++t) {
        float f[12];
        std::memcpy(f, &bytes[84 + 50 * t], sizeof f);
        uint32_t first = 0;
        for (int c = 0; c < 3; ++c) {
            Point p{f[3 + 3 * c], f[4 + 3 * c], f[5 + 3 * c]};
            auto [at, added] = corners.emplace(p, uint32_t(root.size()));
            if (added) {
                root.push_back(at->second);
                points.push_back(p);
            }
            if (c == 0) {
                first = of(at->second);
            } else {
                root[of(at->second)] = first;
            }
        }
    }
    std::map<uint32_t, std::vector<Point>> pieces;
    for (uint32_t k = 0; k < points.size(); ++k) {
        pieces[of(k)].push_back(points[k]);
    }
    std::vector<std::vector<Point>> all;
    for (auto& [top, piece] : pieces) {
        all.push_back(std::move(piece));
    }
    return all;
}

// How far out a point's nearest corner is looked for, in cells of a millimetre: past the
// deepest a part's point lies within the solid.
constexpr int kNearestRings = 40;

float DistanceSquared(const Point& a, const Point& b) {
    float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// The corners of a solid's pieces in cubic cells, for the piece nearest a point.
class NearestPiece {
  public:
    NearestPiece(const std::vector<std::vector<Point>>& pieces, float side) : side(side) {
        for (size_t piece = 0; piece < pieces.size(); ++piece) {
            for (const Point& p : pieces[piece]) {
                cells[KeyOf(CellOf(p))].emplace_back(p, int(piece));
            }
        }
    }

    // The piece of the corner nearest p, searched cell by cell outwards up to rings away.
    int Of(const Point& p, int rings) const {
        std::array<int, 3> at = CellOf(p);
        std::pair<float, int> best{INFINITY, -1};
        for (int ring = 0; ring <= rings && std::sqrt(best.first) > (ring - 1) * side; ++ring) {
            for (int x = -ring; x <= ring; ++x) {
                for (int y = -ring; y <= ring; ++y) {
                    for (int z = -ring; z <= ring; ++z) {
                        if (std::max({std::abs(x), std::abs(y), std::abs(z)}) != ring) {
                            continue;
                        }
                        auto cell = cells.find(KeyOf({at[0] + x, at[1] + y, at[2] + z}));
                        if (cell == cells.end()) {
                            continue;
                        }
                        for (const auto& [corner, piece] : cell->second) {
                            best = std::min(best, {DistanceSquared(p, corner), piece});
                        }
                    }
                }
            }
        }
        return best.second;
    }

  private:
    std::array<int, 3> CellOf(const Point& p) const {
        return {int(std::floor(p[0] / side)), int(std::floor(p[1] / side)),
                int(std::floor(p[2] / side))};
    }
    static int64_t KeyOf(const std::array<int, 3>& cell) {
        return (int64_t(cell[0] & 0xfffff) << 40) | (int64_t(cell[1] & 0xfffff) << 20) |
               int64_t(cell[2] & 0xfffff);
    }

    float side;
    std::unordered_map<int64_t, std::vector<std::pair<Point, int>>> cells;
};

// The parts named in each "stands apart" line of a run's messages.
std::vector<std::vector<std::string>> PiecesSaid(const std::string& errors) {
    const std::string said = ": a piece stands apart from the base and prints on its own: ";
    std::vector<std::vector<std::string>> pieces;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(said);
        if (at == std::string::npos) {
            continue;
        }
        std::vector<std::string> parts;
        std::istringstream names(line.substr(at + said.size()));
        for (std::string name; std::getline(names, name, ',');) {
            parts.push_back(name.substr(name.find_first_not_of(' ')));
        }
        pieces.push_back(parts);
    }
    return pieces;
}

// A position file of the start-up pose with the controls given moved.
std::string PoseFile(const std::string& name, const std::map<int, double>& moved) {
    std::string path = TestFilePath(name);
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(PositionFileText(moved).c_str(), file);
    std::fclose(file);
    return path;
}

// A position file with every control at its minimum or at its maximum.
std::string PoseAtLimits(bool maximum) {
    std::map<int, double> limits;
    auto controls = PencilControls();
    for (int k = 0; k < PencilControlCount; ++k) {
        limits[k] = maximum ? controls[k].maximum : controls[k].minimum;
    }
    return PoseFile(maximum ? "maximum.pos" : "minimum.pos", limits);
}

// A print of a pose asked for by its height, and what the program and a slicer said of it.
struct PrintMade {
    ProgramRun run;
    std::string info;  // PrusaSlicer's --info
    std::string stl;
};

PrintMade PrintPose(const std::string& pose, const std::string& height) {
    PrintMade made;
    made.stl = TestFilePath("posed.stl");
    made.run = RunPencilRender({pose, "--mesh", made.stl, "--printable", "--mesh-height", height});
    made.info = RunProgram("prusa-slicer", {"--info", made.stl}).output;
    return made;
}

// A closed, manifold solid whose pieces are the base's and those the program said, each
// said by its parts.
void ExpectPiecesSaidAsTheyAre(const PrintMade& made) {
    ASSERT_EQ(made.run.status, 0) << made.run.errors;
    EXPECT_NE(made.info.find("\nmanifold = yes\n"), std::string::npos) << made.info;
    EXPECT_EQ(InfoValue(made.info, "open_edges"), 0) << made.info;
    std::vector<std::vector<std::string>> said = PiecesSaid(made.run.errors);
    EXPECT_EQ(InfoValue(made.info, "number_of_parts"), 1 + said.size()) << made.run.errors;
    EXPECT_EQ(StlPieces(made.stl).size(), 1 + said.size()) << made.run.errors;
    // A part broken in two is said with each of its pieces.
    for (const std::vector<std::string>& piece : said) {
        EXPECT_FALSE(piece.empty());
        for (const std::string& part : piece) {
            EXPECT_NE(part, "no part found in it") << made.run.errors;
        }
    }
}

// Each part of an OBJ but its floor, by the name the program says it by, its points where a
// printable STL of the scale places them: (x, -z, y - the floor's top), scaled, the lowest a
// printed layer above the underside. The OBJ is of the pose at scale 1, its figure where a
// print puts it.
std::map<std::string, std::vector<Point>> PartsAsPrinted(const std::string& objPath, float scale) {
    std::map<std::string, std::vector<Point>> parts;
    std::vector<Point>* part = nullptr;
    float lowest = INFINITY;
    std::istringstream lines(ReadWholeFile(objPath));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("o ", 0) == 0) {
            std::string name = line.substr(2);
            std::replace(name.begin(), name.end(), '_', ' ');
            part = name == "floor" ? nullptr : &parts[name];
        } else if (line.rfind("v ", 0) == 0 && part) {
            float x, y, z;
            std::istringstream(line.substr(2)) >> x >> y >> z;
            part->push_back({scale * x, -scale * z, scale * (y - kFloorTop)});
            lowest = std::min(lowest, part->back()[2]);
        }
    }
    for (auto& [name, points] : parts) {
        for (Point& p : points) {
            p[2] += float(kMinPrintThickness) - lowest;
        }
    }
    return parts;
}

// A print of a pose with its figure's parts placed as the print places them.
struct PrintWithParts {
    PrintMade made;
    std::map<std::string, std::vector<Point>> parts;
    float figureHeight = 0;
};

// The pose printed about height tall, by the scale that makes its figure height less a
// printed layer tall, as --mesh-height does, so that its parts are placed by the scale alone.
PrintWithParts PrintPoseWithParts(std::map<int, double> controls, double height) {
    PrintWithParts print;
    std::string pose = PoseFile("random.pos", controls);
    for (int control : {XPosition, YPosition, ZPosition}) {
        controls[control] = 0;  // a print leaves the figure's position out
    }
    std::string obj = TestFilePath("parts.obj");
    ProgramRun drawn = RunPencilRender({PoseFile("in-place.pos", controls), "--mesh", obj});
    EXPECT_EQ(drawn.status, 0) << drawn.errors;
    float low = INFINITY, high = -INFINITY;
    for (const auto& [name, points] : PartsAsPrinted(obj, 1)) {
        for (const Point& p : points) {
            low = std::min(low, p[2]);
            high = std::max(high, p[2]);
        }
    }
    float scale = float((height - kMinPrintThickness) / (high - low));
    char scaleText[32];
    std::snprintf(scaleText, sizeof scaleText, "%.9g", scale);
    print.made.stl = TestFilePath("posed.stl");
    print.made.run =
        RunPencilRender({pose, "--mesh", print.made.stl, "--printable", "--mesh-scale", scaleText});
    print.made.info = RunProgram("prusa-slicer", {"--info", print.made.stl}).output;
    print.parts = PartsAsPrinted(obj, scale);
    print.figureHeight = scale * (high - low);
    return print;
}

// The least distance between a part's points and a piece's corners.
float DistanceBetween(const std::vector<Point>& part, const std::vector<Point>& piece) {
    float least = INFINITY;
    for (const Point& a : part) {
        for (const Point& b : piece) {
            least = std::min(least, DistanceSquared(a, b));
        }
    }
    return std::sqrt(least);
}

// Each piece of the print apart from its base (the piece at the underside) is said by the
// parts it holds, each part whose point is nearer its surface than any other piece's (a point
// within the solid is nearest its own piece's surface); a piece that holds none, by a part
// within reach of it.
void ExpectEachPieceApartSaidByItsParts(const PrintWithParts& print) {
    std::vector<std::vector<Point>> pieces = StlPieces(print.made.stl);
    ASSERT_FALSE(pieces.empty());
    auto lowest = [](const std::vector<Point>& piece) {
        return std::min_element(piece.begin(), piece.end(),
                                [](const Point& a, const Point& b) { return a[2] < b[2]; })
            ->at(2);
    };
    size_t base = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        base = lowest(pieces[k]) < lowest(pieces[base]) ? k : base;
    }
    NearestPiece nearest(pieces, 1);
    std::vector<std::set<std::string>> holds(pieces.size());
    for (const auto& [name, points] : print.parts) {
        for (const Point& p : points) {
            if (int piece = nearest.Of(p, kNearestRings); piece >= 0) {
                holds[piece].insert(name);
            }
        }
    }
    std::multiset<std::set<std::string>> unsaid;
    std::vector<size_t> holdingNone;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (k != base && holds[k].empty()) {
            holdingNone.push_back(k);
        } else if (k != base) {
            unsaid.insert(holds[k]);
        }
    }
    std::vector<std::set<std::string>> unexplained;
    for (const std::vector<std::string>& piece : PiecesSaid(print.made.run.errors)) {
        std::set<std::string> parts(piece.begin(), piece.end());
        auto held = unsaid.find(parts);
        if (held != unsaid.end()) {
            unsaid.erase(held);
        } else {
            unexplained.push_back(parts);
        }
    }
    for (const std::set<std::string>& parts : unsaid) {
        std::string names;
        for (const std::string& name : parts) {
            names += (names.empty() ? "" : ", ") + name;
        }
        ADD_FAILURE() << "a piece apart of " << names
                      << " is not said as it is: " << print.made.run.errors;
    }
    ASSERT_EQ(unexplained.size(), holdingNone.size()) << print.made.run.errors;
    float reach = 0.03f * print.figureHeight;
    for (const std::set<std::string>& parts : unexplained) {
        ASSERT_EQ(parts.size(), 1u) << print.made.run.errors;
        const std::vector<Point>& part = print.parts.at(*parts.begin());
        EXPECT_TRUE(std::any_of(
            holdingNone.begin(), holdingNone.end(),
            [&](size_t piece) { return DistanceBetween(part, pieces[piece]) <= reach; }))
            << *parts.begin() << " is said of a piece that holds no part, but is not near one";
    }
}

// The poses a person makes, each of which prints as one part with nothing said.
class PrintedPose : public testing::TestWithParam<Posed> {};

TEST_P(PrintedPose, PrintsAsOnePieceWithNothingSaid) {
    PrintMade made = PrintPose(PoseFile("pose.pos", GetParam().controls), "60");
    ExpectPiecesSaidAsTheyAre(made);
    EXPECT_EQ(made.run.errors, "");
    EXPECT_EQ(InfoValue(made.info, "number_of_parts"), 1) << made.info;
    StlFacts solid = ReadStl(made.stl);
    EXPECT_NEAR(solid.high[2] - solid.low[2], 60, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Poses, PrintedPose, testing::ValuesIn(PosesAPersonMakes()),
                         [](const testing::TestParamInfo<Posed>& info) { return info.param.name; });

// One test for each seed, so that the twenty run side by side; each printed as tall as the
// README's print.
class RandomPose : public testing::TestWithParam<unsigned> {};

TEST_P(RandomPose, IsManifoldAndEachPieceApartIsSaidByThePartsItHolds) {
    PrintWithParts print = PrintPoseWithParts(RandomControls(GetParam()), 100);
    ExpectPiecesSaidAsTheyAre(print.made);
    ExpectEachPieceApartSaidByItsParts(print);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPose, testing::Range(1u, kRandomPoses + 1));

// A process that makes a solid is counted to take kPrintableSolidBytes at most: the widest
// pose measured, at the height that makes it 1,000 mm across (the largest print made).
TEST(PrintedPose, TheWidestPrintTakesNoMoreMemoryThanEachPrintingProcessIsCounted) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's memory is its own; the ordinary build runs it";
#endif
    std::string stl = TestFilePath("widest.stl");
    RunCost cost =
        CostOfRun(PencilRenderProgram(), {PoseFile("widest.pos", RandomControls(11)), "--mesh", stl,
                                          "--printable", "--mesh-height", "299"});
    ASSERT_EQ(cost.status, 0);
    StlFacts solid = ReadStl(stl);
    EXPECT_GT(std::max(solid.high[0] - solid.low[0], solid.high[1] - solid.low[1]), 990);
    EXPECT_LE(cost.peakBytes, kPrintableSolidBytes);
    std::remove(stl.c_str());
}

TEST(PrintedPose, IsAsTallAsAskedOnABaseAsThickAsHelpSays) {
    std::string pose = PoseFile("start-up.pos", {});
    for (double height : {20.0, 100.0, 250.0}) {
        SCOPED_TRACE(height);
        char asked[32];
        std::snprintf(asked, sizeof asked, "%g", height);
        PrintMade made = PrintPose(pose, asked);
        ASSERT_EQ(made.run.status, 0) << made.run.errors;
        EXPECT_EQ(made.run.errors, "");
        StlFacts solid = ReadStl(made.stl);
        EXPECT_NEAR(solid.low[2], 0, 1e-4);
        EXPECT_NEAR(solid.high[2], height, 1e-3);
        // The base's top, the lowest face that looks straight up: 2 mm, and a fiftieth of
        // the figure for one taller than 100 mm.
        float top = INFINITY;
        std::string bytes = ReadWholeFile(made.stl);
        for (size_t at = 84; at + 50 <= bytes.size(); at += 50) {
            float f[12];
            std::memcpy(f, &bytes[at], sizeof f);
            if (f[2] > 0.999f && std::abs(f[5] - f[8]) < 1e-4f && std::abs(f[5] - f[11]) < 1e-4f) {
                top = std::min(top, f[5]);
            }
        }
        double thick = height > 100 ? (height - kMinPrintThickness) / 50 : 2;
        EXPECT_NEAR(top, thick, Solids().voxelFor(height)) << "the base";
    }
}

TEST(PrintedPose, WithNoSizeSaysHowTallItIsAndHowToAskForAnother) {
    std::string stl = TestFilePath("unsized.stl");
    ProgramRun run = RunPencilRender({"--mesh", stl, "--printable"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "pencil-render: " + stl +
                              ": printed 6.5 mm tall; --mesh-height MM prints it MM mm tall\n");
    EXPECT_NEAR(ReadStl(stl).high[2], 6.5, 0.05);
}

TEST(PrintedPose, APrintPastItsSizesIsRefusedAtOnceWithWhy) {
    std::string stl = TestFilePath("refused.stl");
    std::remove(stl.c_str());
    std::string huge = PoseFile("huge.pos", {{5, 1e30}});
    struct Refusal {
        std::vector<std::string> args;
        std::string why;
    } refusals[] = {
        {{"--mesh-scale", "0.7"},
         "the print would be 4.58661 mm tall, less than the 5 mm a "
         "printable solid is made for, under which its base hides the "
         "figure"},
        {{"--mesh-height", "4.99"},
         "the print would be 4.99 mm tall, less than the 5 mm a "
         "printable solid is made for, under which its base hides "
         "the figure"},
        {{"--mesh-height", "1000.01"},
         "the print would be 445.269 by 228.553 by 1000.01 mm, more "
         "than the 1000 mm each way a printable solid is made for"},
        {{PoseAtLimits(true), "--mesh-scale", "16.75"},
         "the print would be 143.204 by 16883.9 by 293.232 mm, more than the 1000 mm each way "
         "a printable solid is made for"},
        {{huge, "--mesh-scale", "1"},
         "the print would be 6.4 by 4.37114e+22 by 1e+30 mm, more "
         "than the 1000 mm each way a printable solid is made for"},
    };
    for (const Refusal& refusal : refusals) {
        std::vector<std::string> args = {"--mesh", stl, "--printable"};
        args.insert(args.end(), refusal.args.begin(), refusal.args.end());
        ProgramRun run = RunPencilRender(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "Error: couldn't write mesh file " + stl + ": " + refusal.why + "\n");
        EXPECT_EQ(ReadWholeFile(stl), "");
    }
    // Just within the sizes, a print is made.
    ProgramRun run = RunPencilRender({"--mesh", stl, "--printable", "--mesh-height", "5"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NEAR(ReadStl(stl).high[2], 5, 1e-3);
}

TEST(PrintedPose, AMeshOfEveryKindIsAsTallAsAsked) {
    for (const char* name : {"tall.obj", "tall.stl"}) {
        std::string mesh = TestFilePath(name);
        ProgramRun run = RunPencilRender({"--mesh", mesh, "--mesh-height", "80"});
        ASSERT_EQ(run.status, 0) << run.errors;
        if (std::string(name) == "tall.stl") {
            StlFacts facts = ReadStl(mesh);
            EXPECT_NEAR(facts.high[2] - facts.low[2], 80, 1e-3);
        } else {
            std::istringstream lines(ReadWholeFile(mesh));
            float low = INFINITY, high = -INFINITY;
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("v ", 0) == 0) {
                    float x, y;
                    std::sscanf(line.c_str(), "v %f %f", &x, &y);
                    low = std::min(low, y), high = std::max(high, y);
                }
            }
            EXPECT_NEAR(high - low, 80, 1e-3);
        }
    }
    ProgramRun both = RunPencilRender(
        {"--mesh", TestFilePath("both.stl"), "--mesh-height", "80", "--mesh-scale", "2"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.errors.find("--mesh-scale and --mesh-height both size the mesh: give one\n"),
              std::string::npos)
        << both.errors;
}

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
    PrintableSolid solid = Solids().solidOf(figure, 0);
    ASSERT_FALSE(solid.indices.empty());
    EXPECT_NEAR(solid.voxel, 0.0511859, 1e-7) << "the voxel of a print 26.2 mm across at most";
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

// The pieces of a solid apart from one another: the number of each corner's piece.
std::vector<int> PiecesOf(const PrintableSolid& solid, int* count) {
    std::vector<int> root(solid.positions.size());
    std::iota(root.begin(), root.end(), 0);
    auto of = [&root](int c) {
        while (root[c] != c) {
            c = root[c] = root[root[c]];
        }
        return c;
    };
    for (size_t k = 0; k + 2 < solid.indices.size(); k += 3) {
        root[of(int(solid.indices[k + 1]))] = of(int(solid.indices[k]));
        root[of(int(solid.indices[k + 2]))] = of(int(solid.indices[k]));
    }
    std::map<int, int> numbers;
    std::vector<int> pieceOf;
    for (size_t k = 0; k < root.size(); ++k) {
        pieceOf.push_back(numbers.emplace(of(int(k)), int(numbers.size())).first->second);
    }
    *count = int(numbers.size());
    return pieceOf;
}

TEST(PrintableSolid, JoinsWhatIsWithinReachAndSaysEachPieceApartByAllItsParts) {
    // A block 10 mm tall on the base; beside it, 0.3 mm off, a plate; far off, 0.3 mm above
    // the base's top, a ball; 10 mm above the block, a cube held by nothing; and a part
    // broken in two, half out of the block's top, half out of the cube's. Within reach (3% of 22
    // mm) of the block and the base, the plate and the ball are joined.
    FigureMesh figure(false);
    MeshMaterial material{"grey", {}, {}};
    float baseTop = float(kMinBaseThickness - kMinPrintThickness);  // before the figure is lifted
    figure.AddPart("block", "box", material, Box({0, 0, 0}, {10, 10, 10}));
    figure.AddPart("plate", "box", material, Box({10.3f, 2, 2}, {11, 8, 8}));
    figure.AddPart("ball", "box", material, Box({30, 0, baseTop + 0.3f}, {32, 2, 4}));
    figure.AddPart("cube", "box", material, Box({0, 0, 20}, {4, 4, 22}));
    Triangles halves = Box({4, 4, 9}, {6, 6, 11});
    Triangles upper = Box({1, 1, 21}, {2, 2, 23});
    for (uint32_t& corner : upper.corners) {
        corner += uint32_t(halves.vertices.size());
    }
    halves.vertices.insert(halves.vertices.end(), upper.vertices.begin(), upper.vertices.end());
    halves.corners.insert(halves.corners.end(), upper.corners.begin(), upper.corners.end());
    figure.AddPart("broken", "box", material, halves);
    // A steep ramp from within the base out past the block: its corners low enough to meet
    // the base lie within the block, but not all of what of it does.
    Triangles ramp;
    for (Vector3 corner :
         {Vector3(-0.5f, 5, 0.2f), Vector3(-3, 4, 4), Vector3(-3, 6, 4), Vector3(-3, 5, 6)}) {
        ramp.Add({corner, corner});
    }
    ramp.corners = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    figure.AddPart("ramp", "ramp", material, ramp);
    PrintableSolid solid = Solids().solidOf(figure, 0);
    EXPECT_EQ(solid.floating, (std::vector<std::vector<std::string>>{{"cube", "broken"}}));
    int pieces = 0;
    std::vector<int> pieceOf = PiecesOf(solid, &pieces);
    EXPECT_EQ(pieces, 2);
    // The base under the ball too, and no further than the footprint and its margin.
    auto all = [](const Vector3&) { return true; };
    EXPECT_NEAR(Extent(solid, 0, all), 35 + 2 * kBaseMargin, solid.voxel);
    EXPECT_NEAR(Extent(solid, 1, all), 10 + 2 * kBaseMargin, solid.voxel);
    // The ball and the plate of the base's piece; the cube of the other.
    auto pieceAt = [&](float x, float y, float z) {
        size_t nearest = 0;
        for (size_t k = 0; k < solid.positions.size(); ++k) {
            if ((solid.positions[k] - Vector3(x, y, z)).LengthSquared() <
                (solid.positions[nearest] - Vector3(x, y, z)).LengthSquared()) {
                nearest = k;
            }
        }
        return pieceOf[nearest];
    };
    float lift = float(kMinPrintThickness);
    int base = pieceAt(0, 0, 0);
    EXPECT_EQ(pieceAt(31, 1, 4 + lift), base) << "the ball";
    EXPECT_EQ(pieceAt(11, 5, 5 + lift), base) << "the plate";
    EXPECT_NE(pieceAt(2, 2, 23 + lift), base) << "the cube";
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
