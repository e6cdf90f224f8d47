// The export is the figure: a scene exported by the modeler and traced from the eye covers
// the pixels the model window shows, and each part is of the window's colour there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "tests/figure_fixture.h"
#include "tests/golden_poses.h"
#include "tests/run_program.h"
#include "tests/test_files.h"
#include "zul_trace/scene_parser.h"
#include "zul_trace/tracer.h"

namespace {

constexpr int kWidth = 340, kHeight = 296;

// The group a part of the figure belongs to, by the name of its block.
std::string PartGroup(const std::string& part) {
    if (part.find("arm's") != std::string::npos) {
        return "arms";
    }
    for (const char* group : {"body strip", "white", "pupil"}) {
        if (part.find(group) != std::string::npos) {
            return group;
        }
    }
    return part;
}

// The scene with every block's colour replaced by its number: no diffuse colour, so that
// the lights add nothing, and an ambient red whose ambient light is block + 1 of 255.
std::string NumberedScene(const std::string& scene) {
    std::string numbered;
    size_t at = 0;
    for (int block = 0;; ++block) {
        size_t start = scene.find("material={", at);
        if (start == std::string::npos) {
            return numbered + scene.substr(at);
        }
        size_t end = scene.find("}\n", start) + 2;
        char material[128];
        std::snprintf(material, sizeof material,
                      "material={ diffuse=(0,0,0); ambient=(%.17g,0,0); }\n", (block + 1) / 51.0);
        numbered += scene.substr(at, start - at) + material;
        at = end;
    }
}

struct Mean {
    double sum[3] = {0, 0, 0};
    int pixels = 0;

    void Add(const std::string& picture, int pixel) {
        for (int k = 0; k < 3; ++k) {
            sum[k] += (unsigned char)picture[3 * pixel + k];
        }
        ++pixels;
    }
    double Channel(int k) const { return sum[k] / pixels; }
    std::string Text() const {
        char text[64];
        std::snprintf(text, sizeof text, "(%.0f,%.0f,%.0f)", Channel(0), Channel(1), Channel(2));
        return text;
    }
};

// The angle in degrees between two mean colours seen as directions in colour space: 0 for
// the same hue and saturation at any brightness.
double HueAngle(const Mean& a, const Mean& b) {
    double dot = 0, aa = 0, bb = 0;
    for (int k = 0; k < 3; ++k) {
        dot += a.Channel(k) * b.Channel(k);
        aa += a.Channel(k) * a.Channel(k);
        bb += b.Channel(k) * b.Channel(k);
    }
    return std::acos(std::min(1.0, dot / std::sqrt(aa * bb))) * 180 / M_PI;
}

class TraceMatchesModelerTest : public FigureTest, public testing::WithParamInterface<GoldenPose> {
  protected:
    std::string Traced(const std::string& scene, const std::string& name) {
        std::string picture = TestFilePath(name);
        ProgramRun run = RunZulTrace({scene, "-o", picture, "--camera", "eye", "--size", "340x296",
                                      "--samples", "1", "--threads", "4"});
        EXPECT_EQ(run.status, 0) << run.errors;
        std::string pixels = PixelsByImageMagick(picture);
        EXPECT_EQ(pixels.size(), size_t(3 * kWidth * kHeight));
        return pixels;
    }
};

// What the file's lights alone would give each pixel of the eye camera's picture, without
// shadows: 0.2 of the ambient colour, plus each light's colour times the cosine of its angle
// to the surface's normal times the diffuse colour, each channel at most 1; the normal and
// the part are those of the surface the pixel's ray meets. Rows from the top.
std::vector<Vec3> UnshadowedLight(const std::string& path) {
    Scene scene;
    std::string error;
    EXPECT_TRUE(ReadSceneFile(path, &scene, &error)) << error;
    std::unique_ptr<TraceScene> traced = TraceScene::Build(scene, 1, &error);
    EXPECT_TRUE(traced) << error;
    std::vector<Vec3> light(kWidth * kHeight);
    if (!traced) {
        return light;
    }
    TraceOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.eyeCamera = true;
    PinholeCamera camera = CameraFor(scene, options);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            TraceHit hit;
            Vec3 direction = CameraRay(camera, x, y, 0, 0);
            traced->Intersect(camera.position, &direction, 1, &hit, camera.nearest,
                              camera.farthest);
            if (hit.object < 0) {
                continue;
            }
            const Material& material = scene.objects[hit.object].material;
            Vec3 sum = 0.2 * material.ambient;
            for (const SceneLight& l : scene.lights) {
                Vec3 toLight = (-1 / std::sqrt(Dot(l.direction, l.direction))) * l.direction;
                double cosine = std::max(0.0, Dot(hit.normal, toLight));
                sum = sum + cosine * (l.colour * material.diffuse);
            }
            light[y * kWidth + x] = {std::min(1.0, sum.x), std::min(1.0, sum.y),
                                     std::min(1.0, sum.z)};
        }
    }
    return light;
}

TEST_P(TraceMatchesModelerTest, TracedExportCoversTheModelWindowsPicture) {
    ShowPoseFile(GetParam().file);
    std::string bitmap = TestFilePath("window.bmp"), scene = TestFilePath("scene.ray");
    ui->ExportViewBitmapTo(bitmap.c_str());
    ui->ExportRaySceneTo(scene.c_str());
    std::string window = PixelsByImageMagick(bitmap);
    std::string traced = Traced(scene, "traced.png");
    std::string numberedScene = TestFilePath("numbered.ray");
    std::string text = ReadWholeFile(scene);
    std::ofstream(numberedScene) << NumberedScene(text);
    std::string numbers = Traced(numberedScene, "numbered.png");
    ASSERT_EQ(window.size(), traced.size());
    ASSERT_EQ(numbers.size(), traced.size());

    auto lit = [](const std::string& picture, int pixel) {
        return picture[3 * pixel] || picture[3 * pixel + 1] || picture[3 * pixel + 2];
    };
    size_t blocks = ParseRayScene(text).blocks.size();
    ASSERT_EQ(blocks, 169u);
    std::vector<Vec3> unshadowed = UnshadowedLight(scene);
    int both = 0, either = 0;
    std::map<std::string, Mean> windowMeans, tracedMeans;
    std::map<std::string, double> tracedSum, unshadowedSum;
    for (int pixel = 0; pixel < kWidth * kHeight; ++pixel) {
        bool inWindow = lit(window, pixel), inTrace = lit(traced, pixel);
        both += inWindow && inTrace;
        either += inWindow || inTrace;
        int block = (unsigned char)numbers[3 * pixel] - 1;
        ASSERT_EQ(block >= 0, inTrace || block == 157 || block == 159 || block == 161)
            << "only a pupil is black where something was met";
        if (block >= 0 && inWindow) {
            std::string group = PartGroup(RayPartName(block, blocks));
            windowMeans[group].Add(window, pixel);
            tracedMeans[group].Add(traced, pixel);
            for (int k = 0; k < 3; ++k) {
                tracedSum[group] += (unsigned char)traced[3 * pixel + k] / 255.0;
            }
            const Vec3& u = unshadowed[pixel];
            unshadowedSum[group] += u.x + u.y + u.z;
        }
    }
    double overlap = double(both) / either;
    EXPECT_GE(overlap, 0.97) << both << " pixels lit in both, " << either << " in either";
    std::printf("%s: intersection over union %.4f\n", GetParam().name, overlap);

    // Each part's colour: within 8 degrees of the window's hue (the file's one light of 0.7
    // from (-1,-2,-1) is not the window's two white lights, so the brightness is not the
    // window's).
    for (const auto& [group, windowMean] : windowMeans) {
        const Mean& tracedMean = tracedMeans[group];
        SCOPED_TRACE(group + ": window " + windowMean.Text() + ", traced " + tracedMean.Text() +
                     " over " + std::to_string(windowMean.pixels) + " pixels");
        if (windowMean.pixels < 20 || group == "pupil") {
            continue;
        }
        EXPECT_LT(HueAngle(windowMean, tracedMean), 8.0);
    }
    // Each part group's light against what the file's light gives it unshadowed, pixel by
    // pixel: at most that (bytes rounded), and less where shadows fall, but not much less. In
    // every pose the figure shades part of the floor, and the body part of the arms. A
    // tracer without the cosine of the light's angle gives 1.05 to 2.6 here, one with twice
    // the ambient light 1.2 to 1.5, and one without shadows 0.995 to 1.002 on the floor and
    // the arms; the poses give 0.87 to 1.002, the floor 0.96 to 0.98 and the arms 0.87 to
    // 0.98.
    for (const auto& [group, sum] : tracedSum) {
        if (windowMeans[group].pixels < 20 || group == "pupil") {
            continue;
        }
        double ratio = sum / unshadowedSum[group];
        SCOPED_TRACE(group + " traced " + std::to_string(ratio) + " of its unshadowed light");
        EXPECT_LE(ratio, 1.01);
        EXPECT_GE(ratio, 0.85);
        if (group == "floor" || group == "arms") {
            EXPECT_LE(ratio, 0.985) << "its shadow";
        }
    }
    EXPECT_EQ(windowMeans.count("floor") + windowMeans.count("body strip") +
                  windowMeans.count("arms") + windowMeans.count("white"),
              4u)
        << "the parts every pose shows";
}

INSTANTIATE_TEST_SUITE_P(Poses, TraceMatchesModelerTest, testing::ValuesIn(kGoldenPoses),
                         [](const testing::TestParamInfo<GoldenPose>& info) {
                             return GoldenPoseTestName(info.param);
                         });

}  // namespace
