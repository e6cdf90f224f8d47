// The tracer on scenes small enough to work out by hand: where each unit shape lies and
// which way it faces, what it leaves out, the light and shadow on a surface, the two
// cameras and the samples in a pixel.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "zul_trace/scene_parser.h"
#include "zul_trace/tracer.h"

// Threads that cannot start, as where the address space has no room for their stacks: while
// plainThreadsLimited, the threads the program starts with no attributes of their own
// (std::thread's) are refused once plainThreadsLeft have started. Embree's threads come with
// attributes and always start.
std::atomic<bool> plainThreadsLimited{false};
std::atomic<int> plainThreadsLeft{0}, plainThreadsRefused{0};

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!attributes && plainThreadsLimited && plainThreadsLeft-- <= 0) {
        ++plainThreadsRefused;
        return EAGAIN;
    }
    return create(thread, attributes, routine, argument);
}

namespace {

Scene Parsed(const std::string& objects, const std::string& lights = "") {
    Scene scene;
    std::string error;
    EXPECT_TRUE(ParseScene("ZUL-raytracer 1.0\n" + lights + objects, "t.ray", &scene, &error))
        << error;
    return scene;
}

std::unique_ptr<TraceScene> Traced(const Scene& scene) {
    std::string error;
    std::unique_ptr<TraceScene> traced = TraceScene::Build(scene, 1, &error);
    EXPECT_TRUE(traced) << error;
    return traced;
}

struct Probe {
    Vec3 origin, direction;
    int object;  // -1 for none
    double distance;
    Vec3 normal;
};

void ExpectHits(const std::string& objects, const std::vector<Probe>& probes) {
    Scene scene = Parsed(objects);
    std::unique_ptr<TraceScene> traced = Traced(scene);
    for (const Probe& p : probes) {
        SCOPED_TRACE(objects + " from (" + std::to_string(p.origin.x) + ", " +
                     std::to_string(p.origin.y) + ", " + std::to_string(p.origin.z) + ")");
        TraceHit hit = traced->Intersect(p.origin, p.direction);
        ASSERT_EQ(hit.object, p.object);
        if (p.object >= 0) {
            EXPECT_NEAR(hit.distance, p.distance, 1e-5);
            EXPECT_NEAR(hit.normal.x, p.normal.x, 1e-5);
            EXPECT_NEAR(hit.normal.y, p.normal.y, 1e-5);
            EXPECT_NEAR(hit.normal.z, p.normal.z, 1e-5);
        }
    }
}

const Vec3 kDown{0, 0, -1};

TEST(TraceScene, UnitShapesLieWhereTheFormatPutsThem) {
    // The unit sphere: radius 1 about the origin, here moved to z = -5 and stretched in x.
    ExpectHits("translate(0,0,-5,scale(2,1,1,sphere{}))",
               {{{0, 0, 0}, kDown, 0, 4, {0, 0, 1}},
                {{1.9, 0, 0},
                 kDown,
                 0,
                 5 - std::sqrt(1 - 0.95 * 0.95),
                 {0.835619045, 0.000000000, 0.549309396}},
                {{2.01, 0, 0}, kDown, -1, 0, {}},
                {{0, 0.99, 0},
                 kDown,
                 0,
                 5 - std::sqrt(1 - 0.99 * 0.99),
                 {0.000000000, 0.990000000, 0.141067360}},
                {{0, 1.01, 0}, kDown, -1, 0, {}}});
    // The unit box: -0.5 to 0.5 on each axis.
    ExpectHits("translate(0,0,-5,box{})", {{{0.49, 0.49, 0}, kDown, 0, 4.5, {0, 0, 1}},
                                           {{0.51, 0, 0}, kDown, -1, 0, {}},
                                           {{-3, 0, -5}, {1, 0, 0}, 0, 2.5, {-1, 0, 0}}});
    // The cone: along +z from 0 to height, bottom radius at 0, top radius at height,
    // closed where a radius is above 0.
    const std::string cone = "cone{height=2;bottom_radius=1;top_radius=0.5;}";
    ExpectHits("translate(0,0,-5," + cone + ")",
               {{{0, 0, 0}, kDown, 0, 3, {0, 0, 1}},  // the top disk at z = -3
                {{0.6, 0, 0},
                 kDown,
                 0,
                 3.4,
                 {0.970142500, 0.000000000, 0.242535625}},  // the side, where r = 0.6
                {{0.99, 0, 0}, kDown, 0, 4.96, {0.970142500, 0.000000000, 0.242535625}},
                {{1.01, 0, 0}, kDown, -1, 0, {}},
                {{0, 0, -10}, {0, 0, 1}, 0, 5, {0, 0, -1}}});  // the bottom disk, from below
    // A radius of 0 closes nothing, and a cone that comes to a point is open at its wide end
    // too, as the window draws the six-sided tip: from above and from below, its inside.
    ExpectHits("translate(0,0,-5,cone{height=1;bottom_radius=0;top_radius=1;})",
               {{{0.5, 0, 0}, kDown, 0, 4.5, {-0.707106781, 0.000000000, 0.707106781}},
                {{0.5, 0, -10}, {0, 0, 1}, 0, 5.5, {0.707106781, 0.000000000, -0.707106781}}});
    ExpectHits("polymesh{points=((0,0,-2),(1,0,-2),(0,1,-2));faces=((0,1,2));}",
               {{{0.2, 0.2, 0}, kDown, 0, 2, {0, 0, 1}}, {{0.6, 0.6, 0}, kDown, -1, 0, {}}});
}

TEST(TraceScene, NormalsFaceTheRayAndFollowTheTransform) {
    // A sphere squashed to half its height in y: at 45 degrees round it, the normal leans
    // twice as far toward y as the point does.
    Scene scene = Parsed("translate(0,0,-5,scale(1,0.5,1,sphere{}))");
    std::unique_ptr<TraceScene> traced = Traced(scene);
    double s = std::sqrt(0.5);
    TraceHit hit = traced->Intersect({0, 0.5 * s, 0}, kDown);
    ASSERT_EQ(hit.object, 0);
    double length = std::sqrt(1 * 0 + 4 * 0.5 + 0.5);
    EXPECT_NEAR(hit.normal.y, 2 * s / length, 1e-5);
    EXPECT_NEAR(hit.normal.z, s / length, 1e-5);
    // From inside, the normal turns back toward the ray.
    hit = traced->Intersect({0, 0, -5}, kDown);
    ASSERT_EQ(hit.object, 0);
    EXPECT_NEAR(hit.normal.z, 1, 1e-6);
}

TEST(TraceScene, LeavesOutWhatHasNoSurface) {
    Scene scene = Parsed(
        "polymesh{points=((0,0,-2),(1,0,-2),(2,0,-2),(0,1,-2));faces=((0,1,2),(0,1,3),(1,1,1));}"
        "scale(0,0,1,sphere{}) scale(1,1,0,box{}) cone{height=0;bottom_radius=1;top_radius=1;}"
        "cone{height=1;bottom_radius=0;top_radius=0;} sphere{}");
    std::unique_ptr<TraceScene> traced = Traced(scene);
    // The mesh's one face with an area, and the flattened box's top and bottom.
    EXPECT_EQ(traced->TriangleCount(), 5u);
    EXPECT_EQ(traced->QuadricCount(), 1u) << "the last sphere alone";
}

TEST(TraceScene, FlattenedSpheresAndConesAreTheFlatShapesTheWindowDraws) {
    // A sphere flattened to a disk in the y-z plane, and a cone flattened to a trapezoid in
    // the x-z plane, each met face on, and missed past its edge.
    ExpectHits("translate(0,0,-5,scale(0,2,1,sphere{}))",
               {{{5, 1.5, -5}, {-1, 0, 0}, 0, 5, {1, 0, 0}},
                {{-5, 0, -5.9}, {1, 0, 0}, 0, 5, {-1, 0, 0}},
                {{5, 2.1, -5}, {-1, 0, 0}, -1, 0, {}}});
    ExpectHits(
        "scale(1,0,1,cone{height=1;bottom_radius=1;top_radius=0.5;})",
        {{{0.9, 5, 0.1}, {0, -1, 0}, 0, 5, {0, 1, 0}}, {{0.9, 5, 0.9}, {0, -1, 0}, -1, 0, {}}});
}

TEST(TraceScene, PacketsOfEveryCountReadOnlyTheirOwnRays) {
    // Each ray from its own array of exactly count, so that the sanitizers see any read past
    // either end; a packet's hits are those of its rays traced one by one.
    Scene scene = Parsed("translate(0,0,-5,scale(2,1,1,sphere{}))");
    std::unique_ptr<TraceScene> traced = Traced(scene);
    for (int count = 0; count <= TraceScene::kPacket; ++count) {
        SCOPED_TRACE(count);
        std::unique_ptr<Vec3[]> directions(new Vec3[size_t(count)]);
        std::unique_ptr<TraceHit[]> hits(new TraceHit[size_t(count)]);
        for (int i = 0; i < count; ++i) {
            directions[i] = {0.1 * i, 0, -1};
        }
        traced->Intersect({0, 0, 0}, directions.get(), count, hits.get());
        for (int i = 0; i < count; ++i) {
            TraceHit one = traced->Intersect({0, 0, 0}, directions[i]);
            EXPECT_EQ(hits[i].object, one.object);
            EXPECT_EQ(hits[i].distance, one.distance);
        }
        // The first ray meets the sphere's front at 4, the eighth passes beside it.
        if (count > 0) {
            EXPECT_EQ(hits[0].object, 0);
            EXPECT_NEAR(hits[0].distance, 4, 1e-6);
        }
        if (count == TraceScene::kPacket) {
            EXPECT_EQ(hits[7].object, -1);
        }
    }
    Vec3 nine[9];
    TraceHit hits[9];
    EXPECT_THROW(traced->Intersect({0, 0, 0}, nine, 9, hits), std::out_of_range);
    EXPECT_THROW(traced->Intersect({0, 0, 0}, nine, -1, hits), std::out_of_range);
}

TEST(TraceScene, ShadowPacketsOfEveryCountSayWhatEachOfTheirRaysMeets) {
    // Rays from points along x toward +z, past a sphere at z = 5 that only the first three
    // lanes' points lie below; each lane is the answer of a packet of that ray alone.
    Scene scene = Parsed("translate(0,0,5,sphere{})");
    std::unique_ptr<TraceScene> traced = Traced(scene);
    for (int count = 0; count <= TraceScene::kPacket; ++count) {
        SCOPED_TRACE(count);
        std::unique_ptr<Vec3[]> origins(new Vec3[size_t(count)]);
        std::unique_ptr<Vec3[]> directions(new Vec3[size_t(count)]);
        std::unique_ptr<bool[]> occluded(new bool[size_t(count)]);
        for (int i = 0; i < count; ++i) {
            origins[i] = {0.4 * i, 0, 0};
            directions[i] = {0, 0, 1};
        }
        traced->Occluded(origins.get(), directions.get(), count, occluded.get());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(occluded[i], i < 3) << i;
            bool alone = false;
            traced->Occluded(&origins[i], &directions[i], 1, &alone);
            EXPECT_EQ(occluded[i], alone) << i;
        }
    }
    Vec3 nine[9];
    bool answers[9];
    EXPECT_THROW(traced->Occluded(nine, nine, 9, answers), std::out_of_range);
    EXPECT_THROW(traced->Occluded(nine, nine, -1, answers), std::out_of_range);
}

TEST(Tracer, LightIsAmbientPlusLambertTimesDiffuse) {
    // Light falling at 60 degrees to the box's face toward +z.
    const std::string lights =
        "directional_light{direction=(0,-0.8660254037844386,-0.5);color=(0.5,1,0.25);}";
    Scene scene = Parsed(
        "translate(0,0,-5,scale(4,4,1,box{material={diffuse=(1,0.5,0.8);ambient=(0.5,1,1);}}))",
        lights);
    std::unique_ptr<TraceScene> traced = Traced(scene);
    TraceCounts counts;
    Vec3 c = RayColour(scene, *traced, {0, 0, 0}, kDown, &counts);
    // Ambient 0.2 of the ambient colour, plus cos 60 = 0.5 of the light times the diffuse.
    EXPECT_NEAR(c.x, 0.2 * 0.5 + 0.5 * 0.5 * 1, 1e-6);
    EXPECT_NEAR(c.y, 0.2 * 1 + 0.5 * 1 * 0.5, 1e-6);
    EXPECT_NEAR(c.z, 0.2 * 1 + 0.5 * 0.25 * 0.8, 1e-6);
    EXPECT_EQ(counts.cameraRays, 1u);
    EXPECT_EQ(counts.shadowRays, 1u);
    // Nothing met: black.
    c = RayColour(scene, *traced, {0, 0, 0}, {0, 0, 1}, &counts);
    EXPECT_EQ(c.x + c.y + c.z, 0);
}

TEST(Tracer, ShadowsLeaveOnlyTheAmbientLight) {
    const std::string lights = "directional_light{direction=(0,0,-1);color=(1,1,1);}";
    // A floor facing +z at z = -5, and a small box between it and the light at x = 1.
    Scene scene = Parsed(
        "translate(0,0,-5,scale(10,10,0.01,box{material={diffuse=(1,1,1);"
        "ambient=(1,1,1);}})) translate(1,0,-2,scale(0.5,0.5,0.5,box{}))",
        lights);
    std::unique_ptr<TraceScene> traced = Traced(scene);
    TraceCounts counts;
    Vec3 lit = RayColour(scene, *traced, {-1, 0, 0}, kDown, &counts);
    Vec3 shaded = RayColour(scene, *traced, {1, 0, 4}, {0, 0, -1}, &counts);
    EXPECT_NEAR(lit.x, 1.2, 1e-9);
    // The ray from x = 1 meets the small box first; one beside it, the shadow on the floor.
    Vec3 beside = RayColour(scene, *traced, {1.2, 0, -3}, kDown, &counts);
    EXPECT_NEAR(beside.x, 0.2, 1e-9);
    EXPECT_NEAR(shaded.x, 0.2 * 0.5 + 0.5, 1e-9) << "the small box's lit top";
}

// The light on a floor: a slab 0.01 thick whose top faces +z at z = -5, white in both
// colours unless a test says otherwise, under the lights a test gives.
class TracerLight : public testing::Test {
  protected:
    void Build(const std::string& lights, const std::string& more = "") {
        scene = Parsed(
            "translate(0,0,-5.005,scale(10000,10000,0.01,box{material={diffuse=(1,1,1);"
            "ambient=(1,1,1);}})) " +
                more,
            lights);
        traced = Traced(scene);
    }
    // What a ray straight down from (x, y, 0) sees.
    Vec3 Below(double x, double y) { return RayColour(scene, *traced, {x, y, 0}, kDown, &counts); }

    Scene scene;
    std::unique_ptr<TraceScene> traced;
    TraceCounts counts;
};

const char kLightFromAbove[] = "directional_light{direction=(0,0,-1);color=(1,1,1);}";

TEST_F(TracerLight, ShadowRaysStartJustOffTheSurfaceByItsDistanceFromTheOrigin) {
    SceneLight above{{0, 0, -1}, {1, 1, 1}};
    TraceHit hit{0, 5, {0, 0, 1}};
    const struct {
        Vec3 origin;
        double distance;
        Vec3 start;  // 1e-4 of the point's largest coordinate, and of at least 1, along +z
    } cases[] = {
        {{0, 0, 0}, 5, {0, 0, -5 + 5e-4}},
        {{0.1, 0.2, 0}, 0.5, {0.1, 0.2, -0.5 + 1e-4}},
        {{1000, 0, 0}, 5, {1000, 0, -5 + 0.1}},
        {{0, -20000, 0}, 5, {0, -20000, -5 + 2}},
    };
    for (const auto& c : cases) {
        hit.distance = c.distance;
        Vec3 start, toLight;
        double lambert = 0;
        ASSERT_TRUE(ShadowRay(hit, c.origin, kDown, above, &start, &toLight, &lambert));
        EXPECT_NEAR(start.x, c.start.x, 1e-12);
        EXPECT_NEAR(start.y, c.start.y, 1e-12);
        EXPECT_NEAR(start.z, c.start.z, 1e-12);
        EXPECT_NEAR(toLight.z, 1, 1e-15);
        EXPECT_NEAR(lambert, 1, 1e-15);
    }
    // Lit at 60 degrees: half the light; from behind: none, and no ray.
    Vec3 start, toLight;
    double lambert = 0;
    SceneLight slanted{{0, -0.8660254037844386, -0.5}, {1, 1, 1}};
    ASSERT_TRUE(ShadowRay(hit, {0, 0, 0}, kDown, slanted, &start, &toLight, &lambert));
    EXPECT_NEAR(lambert, 0.5, 1e-12);
    SceneLight below{{0, 0, 1}, {1, 1, 1}};
    EXPECT_FALSE(ShadowRay(hit, {0, 0, 0}, kDown, below, &start, &toLight, &lambert));
}

TEST_F(TracerLight, SmallOccludersJustAboveTheFloorCastTheirShadows) {
    // Light at 45 degrees, toward -x; a sphere and a cone, each 0.002 across, 0.002 above
    // the floor and 0.003 toward the light from the points x = 1 and x = 2 on it.
    Build("directional_light{direction=(-1,0,-1);color=(1,1,1);}",
          "translate(1.003,0,-4.997,scale(0.001,0.001,0.001,sphere{})) "
          "translate(2.003,0,-4.998,scale(0.001,0.001,0.002,cone{height=1;bottom_radius=1;"
          "top_radius=1;}))");
    const double lit = 0.2 + std::sqrt(0.5);
    EXPECT_NEAR(Below(0, 0).x, lit, 1e-9);
    EXPECT_NEAR(Below(1, 0).x, 0.2, 1e-9) << "the sphere's shadow";
    EXPECT_NEAR(Below(2, 0).x, 0.2, 1e-9) << "the cone's shadow";
    EXPECT_NEAR(Below(1.01, 0).x, lit, 1e-9) << "past the sphere";
    EXPECT_NEAR(Below(2, 0.01).x, lit, 1e-9) << "beside the cone's shadow";
}

TEST_F(TracerLight, ALightBehindAddsNothingAndTwoLightsAddUp) {
    Build("directional_light{direction=(0,0,1);color=(1,1,1);}");
    EXPECT_NEAR(Below(0, 0).x, 0.2, 1e-12);
    EXPECT_EQ(counts.shadowRays, 0u) << "no ray toward a light behind the surface";
    Build(
        "directional_light{direction=(0,0,-1);color=(0.25,0.5,0.125);}"
        "directional_light{direction=(0,-0.8660254037844386,-0.5);color=(0.5,0.25,1);}");
    counts = TraceCounts();
    Vec3 c = Below(0, 0);
    EXPECT_NEAR(c.x, 0.2 + 0.25 + 0.5 * 0.5, 1e-12);
    EXPECT_NEAR(c.y, 0.2 + 0.5 + 0.5 * 0.25, 1e-12);
    EXPECT_NEAR(c.z, 0.2 + 0.125 + 0.5 * 1, 1e-12);
    EXPECT_EQ(counts.shadowRays, 2u);
}

TEST_F(TracerLight, OverBrightSamplesAreClampedOneByOne) {
    // Two full lights on a wall filling the right half of the eye camera's view: 2.2 a sample.
    scene = Parsed(
        "translate(50.01,0,-10,scale(100,100,1,box{material={diffuse=(1,1,1);"
        "ambient=(1,1,1);}}))",
        std::string(kLightFromAbove) + kLightFromAbove);
    traced = Traced(scene);
    TraceOptions options;
    options.width = 3;
    options.height = 1;
    options.eyeCamera = true;
    options.samples = 2;
    std::vector<unsigned char> pixels =
        TracePicture(scene, *traced, options, &counts, [](int, int) {});
    ASSERT_EQ(pixels.size(), 9u);
    EXPECT_EQ(pixels[8], 255) << "the wall: 2.2, clamped to 1";
    EXPECT_EQ(pixels[4], 128) << "half the middle pixel's samples at 1, not at 2.2";
}

TEST(Tracer, OneThreadAndManyGiveTheSamePicture) {
    Scene scene;
    std::string error;
    ASSERT_TRUE(ReadSceneFile(std::string(GOLDEN_FOLDER) + "/bent-and-tilted.ray", &scene, &error))
        << error;
    TraceOptions options;
    options.width = 150;
    options.height = 90;
    options.samples = 2;
    std::vector<unsigned char> pictures[2];
    for (int threads : {1, 7}) {
        std::string buildError;
        std::unique_ptr<TraceScene> traced = TraceScene::Build(scene, threads, &buildError);
        ASSERT_TRUE(traced) << buildError;
        options.threads = threads;
        TraceCounts counts;
        pictures[threads == 7] = TracePicture(scene, *traced, options, &counts, [](int, int) {});
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_GT(std::count(pictures[0].begin(), pictures[0].end(), 0), 0);
}

// Where threads cannot start, those that did trace every tile, and the picture is the one of a
// single thread: none of the other threads start, or three of them.
TEST(Tracer, ThreadsThatCannotStartLeaveTheTracingToThoseThatDid) {
    Scene scene;
    std::string error;
    ASSERT_TRUE(ReadSceneFile(std::string(GOLDEN_FOLDER) + "/bent-and-tilted.ray", &scene, &error))
        << error;
    std::unique_ptr<TraceScene> traced = Traced(scene);
    TraceOptions options;
    options.width = 150;
    options.height = 90;
    TraceCounts counts;
    options.threads = 1;
    const std::vector<unsigned char> one =
        TracePicture(scene, *traced, options, &counts, [](int, int) {});
    for (int started : {0, 3}) {
        int tilesDone = 0, tiles = 0;
        options.threads = 400;
        plainThreadsLeft = started;
        plainThreadsRefused = 0;
        plainThreadsLimited = true;
        std::vector<unsigned char> picture =
            TracePicture(scene, *traced, options, &counts, [&](int done, int all) {
                tilesDone = done;
                tiles = all;
            });
        plainThreadsLimited = false;
        EXPECT_EQ(plainThreadsRefused, 1) << "the first refusal ends the starting";
        EXPECT_TRUE(picture == one) << started << " threads started";
        EXPECT_EQ(tilesDone, 15) << started << " threads started";
        EXPECT_EQ(tiles, 15);
    }
}

TEST(Tracer, CamerasLookWhereTheySay) {
    Scene scene = Parsed("", "");
    scene.camera.fov = 90;
    scene.camera.position = {1, 2, 3};
    scene.camera.direction = {1, 0, 0};
    TraceOptions options;
    options.width = 200;
    options.height = 100;
    PinholeCamera file = CameraFor(scene, options);
    EXPECT_NEAR(file.forward.x, 1, 1e-12);
    EXPECT_NEAR(file.up.y, 1, 1e-12) << "up +y, tan(45 degrees) long";
    EXPECT_NEAR(file.right.z, 2, 1e-12) << "twice as wide as high";
    EXPECT_EQ(file.position.z, 3);
    options.eyeCamera = true;
    PinholeCamera eye = CameraFor(scene, options);
    EXPECT_EQ(eye.position.x + eye.position.y + eye.position.z, 0);
    EXPECT_NEAR(eye.forward.z, -1, 1e-12);
    EXPECT_NEAR(eye.up.y, std::tan(M_PI / 12), 1e-12) << "30 degrees high";
    EXPECT_NEAR(eye.right.x, 2 * std::tan(M_PI / 12), 1e-12);
    // Straight down, the picture's up is -z; straight up, +z; right is +x either way.
    options.eyeCamera = false;
    scene.camera.direction = {0, -3, 0};
    PinholeCamera down = CameraFor(scene, options);
    EXPECT_NEAR(down.up.z, -1, 1e-12);
    EXPECT_NEAR(down.right.x, 2, 1e-12);
    EXPECT_NEAR(down.forward.y, -1, 1e-12);
    scene.camera.direction = {0, 0.5, 0};
    PinholeCamera up = CameraFor(scene, options);
    EXPECT_NEAR(up.up.z, 1, 1e-12);
    EXPECT_NEAR(up.right.x, 2, 1e-12);
    // The top row of the picture looking down lies toward -z.
    EXPECT_LT(CameraRay(down, 100, 0, 0, 0).z, 0);
    EXPECT_GT(CameraRay(down, 100, 99, 0, 0).z, 0);
}

// A lit wall filling the part of the eye camera's view above and right of its centre.
Scene LitWallAboveRight() {
    return Parsed(
        "translate(50.01,50.01,-10,scale(100,100,1,box{material={diffuse=(1,1,1);"
        "ambient=(0,0,0);}}))",
        "directional_light{direction=(0,0,-1);color=(1,1,1);}");
}

TEST(Tracer, PictureRowsAndSamples) {
    Scene scene = LitWallAboveRight();
    std::unique_ptr<TraceScene> traced = Traced(scene);
    TraceOptions options;
    options.width = 3;
    options.height = 2;
    options.eyeCamera = true;
    int calls = 0;
    for (int samples : {1, 2, 4}) {
        options.samples = samples;
        TraceCounts counts;
        std::vector<unsigned char> pixels =
            TracePicture(scene, *traced, options, &counts, [&](int, int) { ++calls; });
        ASSERT_EQ(pixels.size(), 18u);
        EXPECT_EQ(counts.cameraRays, 6u * samples * samples);
        // The bottom row comes first: dark; then the top row, lit on the right.
        EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.begin() + 9),
                  std::vector<unsigned char>(9, 0))
            << samples;
        const unsigned char* top = &pixels[9];
        EXPECT_EQ(top[0], 0) << samples;
        EXPECT_EQ(top[3 + 1], samples == 1 ? 0 : 128) << "half of the middle pixel's samples";
        EXPECT_EQ(top[6 + 2], 255);
    }
    EXPECT_EQ(calls, 3) << "one tile each time";
    // Tiles of 32 pixels a side, across and down, the last of each way cut short.
    for (auto [width, height, tiles] :
         {std::array{3, 2, 1}, std::array{32, 32, 1}, std::array{33, 32, 2}, std::array{32, 33, 2},
          std::array{64, 64, 4}, std::array{65, 33, 6}}) {
        options.width = width;
        options.height = height;
        EXPECT_EQ(TileCount(options), tiles) << width << "x" << height;
    }
}

// Each tile traces its own pixels and no other's, across and down, the last cut short both
// ways: the lit wall's corner at the middle pixel of a picture of 3 x 2 tiles, before a wall
// of half its colour that fills the rest of the view, every pixel its share of each at 2 x 2
// samples (a pixel no tile traced stays black).
TEST(Tracer, TilesCoverThePictureAcrossAndDown) {
    Scene scene = Parsed(
        "translate(50.01,50.01,-10,scale(100,100,1,box{material={diffuse=(1,1,1);"
        "ambient=(0,0,0);}}))translate(0,0,-20,scale(1000,1000,1,box{material={diffuse=(0.5,"
        "0.5,0.5);ambient=(0,0,0);}}))",
        "directional_light{direction=(0,0,-1);color=(1,1,1);}");
    std::unique_ptr<TraceScene> traced = Traced(scene);
    TraceOptions options;
    options.width = 71;
    options.height = 41;
    options.samples = 2;
    options.eyeCamera = true;
    for (int threads : {1, 3}) {
        options.threads = threads;
        TraceCounts counts;
        std::vector<unsigned char> pixels =
            TracePicture(scene, *traced, options, &counts, [](int, int) {});
        ASSERT_EQ(pixels.size(), 71u * 41 * 3);
        auto share = [](int at, int middle) { return at < middle ? 0 : at == middle ? 0.5 : 1; };
        int wrong = 0;
        for (int row = 0; row < 41; ++row) {
            for (int column = 0; column < 71; ++column) {
                double front = share(column, 35) * share(row, 20);
                int expected = int(255 * (front + (1 - front) * 0.5) + 0.5);
                wrong += pixels[(size_t(row) * 71 + column) * 3] != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << threads << " threads";
    }
}

// Each pixel's samples lie in a grid across and down: a lit wall whose corner stands at the
// middle pixel's centre covers a quarter of it, half of the pixels beside and above it, and
// each pixel's share of the wall is its share of the samples, whatever the grid's size.
TEST(Tracer, SamplesLieInAGridAcrossAndDown) {
    Scene scene = LitWallAboveRight();
    std::unique_ptr<TraceScene> traced = Traced(scene);
    TraceOptions options;
    options.width = 3;
    options.height = 3;
    options.eyeCamera = true;
    for (int samples : {2, 4, 6}) {
        options.samples = samples;
        TraceCounts counts;
        std::vector<unsigned char> pixels =
            TracePicture(scene, *traced, options, &counts, [](int, int) {});
        ASSERT_EQ(pixels.size(), 27u);
        // The red of each pixel, bottom row first.
        std::vector<int> red;
        for (size_t k = 0; k < pixels.size(); k += 3) {
            red.push_back(pixels[k]);
        }
        EXPECT_EQ(red, (std::vector<int>{0, 0, 0, 0, 64, 128, 0, 128, 255})) << samples;
    }
}

TEST(Tracer, TheEyeCameraSeesOnlyBetweenTheWindowsNearAndFarPlanes) {
    // A small sphere straight ahead, seen by the middle of one pixel; and a wall across the
    // whole view a hair inside and a hair outside each plane, at 1 and 100 units, seen by
    // 3 x 3 pixels: the window clips by the planes, so that the corners of the picture, whose
    // rays run longer to the wall, are clipped with its middle. The file's camera sees
    // everything ahead of it.
    auto sphere = [](double depth) {
        return "translate(0,0,-" + std::to_string(depth) +
               ",scale(0.3,0.3,0.3,sphere{material={diffuse=(1,1,1);}}))";
    };
    auto wall = [](double depth) {
        std::string z = "-" + std::to_string(depth);
        return "polymesh{points=((-1000,-1000," + z + "),(1000,-1000," + z + "),(1000,1000," + z +
               "),(-1000,1000," + z + "));faces=((0,1,2),(0,2,3));material={diffuse=(1,1,1);}}";
    };
    const double hair = 1e-4;
    const struct {
        std::string object;
        int side;
        bool seenByEye;
    } cases[] = {{sphere(0.6), 1, false},     {sphere(1.5), 1, true},
                 {sphere(99), 1, true},       {sphere(101), 1, false},
                 {wall(1 - hair), 3, false},  {wall(1 + hair), 3, true},
                 {wall(100 - hair), 3, true}, {wall(100 + hair), 3, false}};
    for (const auto& c : cases) {
        Scene scene = Parsed(c.object, "directional_light{direction=(0,0,-1);color=(1,1,1);}");
        scene.camera.position = {0, 0, 0};
        scene.camera.direction = {0, 0, -1};
        std::unique_ptr<TraceScene> traced = Traced(scene);
        TraceOptions options;
        options.width = options.height = c.side;
        for (bool eye : {true, false}) {
            options.eyeCamera = eye;
            TraceCounts counts;
            std::vector<unsigned char> pixels =
                TracePicture(scene, *traced, options, &counts, [](int, int) {});
            for (int p = 0; p < c.side * c.side; ++p) {
                EXPECT_EQ(pixels[3 * p] > 0, !eye || c.seenByEye)
                    << c.object << (eye ? ", eye" : ", file") << ", pixel " << p;
            }
        }
    }
}

TEST(Tracer, SurfacesOfTwoTrianglesHaveNoCracks) {
    // A box's face and a mesh's strip, each across the whole picture, lit head on: every
    // pixel takes the same light, the diagonal where two triangles meet as well.
    const char* walls[] = {
        "translate(0,0,-10,scale(40,40,1,box{material={diffuse=(1,1,1);ambient=(0,0,0);}}))",
        "polymesh{points=((-30,-30,-10),(30,-30,-10),(30,30,-10),(-30,30,-10));"
        "faces=((0,1,2),(0,2,3));material={diffuse=(1,1,1);ambient=(0,0,0);}}",
        "translate(0,0,-1000,scale(4000,4000,1,box{material={diffuse=(1,1,1);ambient=(0,0,0);"
        "}}))"};
    for (const char* wall : walls) {
        Scene scene = Parsed(wall, "directional_light{direction=(0,0,-1);color=(1,1,1);}");
        scene.camera.position = {0, 0, 0};
        scene.camera.direction = {0, 0, -1};
        std::unique_ptr<TraceScene> traced = Traced(scene);
        for (auto [width, height] : {std::pair{97, 61}, {340, 296}, {513, 511}}) {
            TraceOptions options;
            options.width = width;
            options.height = height;
            TraceCounts counts;
            std::vector<unsigned char> pixels =
                TracePicture(scene, *traced, options, &counts, [](int, int) {});
            size_t cracks = 0;
            for (unsigned char value : pixels) {
                cracks += value != 255;
            }
            EXPECT_EQ(cracks, 0u) << wall << " at " << width << "x" << height;
        }
    }
}

}  // namespace
