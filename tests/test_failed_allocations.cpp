// A frame whose drawing runs out of memory at each of its allocations in turn: the frame's
// file is not written and an older file of its name stays, the drawing's open state (a
// mesh, a ray file, GL's pushed matrices) is closed, and the next frame is exactly what a
// fresh run writes. This binary's operator new fails on request.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cli/mesh_file.h"
#include "cli/video_limits.h"
#include "drawing/draw_settings.h"
#include "drawing/figure_mesh.h"
#include "files/save_result.h"
#include "pencil_render/frame_renderer.h"
#include "pencil_render/mesh_scene.h"
#include "tests/test_files.h"

namespace {

// The allocations of this thread left before one fails; below 0, none fails. Only this
// thread's count, so that the driver's threads allocate as they please.
thread_local long allocationsBeforeFailure = -1;
thread_local long allocationsMade = 0;

}  // namespace

// Every plain form of new and delete is replaced, so that each pair takes and gives back
// through malloc and free alike; the forms that may not throw never fail here.
void* operator new(std::size_t size) {
    ++allocationsMade;
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) {
        --allocationsBeforeFailure;
    }
    if (void* block = std::malloc(size ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

// A picture small enough to draw thousands of times; the count of allocations does not
// depend on the size.
constexpr int kWidth = 64, kHeight = 48;

// A frame's picture, ray file or mesh, or the animated mesh of a sequence of two frames.
enum class Output { Picture, Ray, Mesh, AnimatedMesh };

struct Kind {
    const char* name;  // the ending of the file
    Output output;
    QualityLevel quality;
};

FrameFiles FilesNamed(Output output, const std::string& path) {
    FrameFiles files;
    (output == Output::Picture ? files.picture
     : output == Output::Ray   ? files.ray
                               : files.mesh) = path;
    return files;
}

// Draws pose and writes it as the kind's file; an animated mesh holds pose and one more.
SaveResult Written(FrameRenderer* renderer, Output output, const FramePose& pose,
                   const std::string& path) {
    if (output != Output::AnimatedMesh) {
        return renderer->Render(pose, FilesNamed(output, path));
    }
    MeshAnimation animation(kDefaultFramesPerSecond);
    for (const FramePose& frame : {pose, AnimationPose(pose.camera, 0.3)}) {
        FigureMesh mesh;
        animation.AddFrame(MeshSceneOf(frame, path, 1, kWidth, kHeight, &mesh));
    }
    return animation.Write(path);
}

GLint ModelviewDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

class FailedAllocations : public testing::TestWithParam<Kind> {};

TEST_P(FailedAllocations, FailAFrameAloneAndLeaveNothingOpen) {
    // Thousands of saves, each synced: in a folder in memory.
    UseTestFolder(MEMORY_TEST_FILES);
    const Kind& kind = GetParam();
    bool withGL = kind.output == Output::Picture || kind.output == Output::Ray;
    std::string error;
    std::unique_ptr<FrameRenderer> renderer =
        FrameRenderer::Create(kWidth, kHeight, RenderMode::Normal, kind.quality, 0, withGL, &error);
    ASSERT_TRUE(renderer) << error;
    FramePose failing = StartUpPose(), next = AnimationPose(StartUpPose().camera, 0.7);
    // The next frame goes to one name, where a fresh run writes it first: an .obj names its
    // .mtl inside.
    std::string ending = kind.name, failed = TestFilePath(std::string("failed.") + ending),
                after = TestFilePath(std::string("after.") + ending);

    // The next frame as a run that never failed writes it, and the failing frame drawn once
    // whole, which also makes the driver compile what it needs before any allocation fails.
    ASSERT_TRUE(Written(renderer.get(), kind.output, next, after));
    ASSERT_TRUE(Written(renderer.get(), kind.output, failing, failed));
    const std::string expected = ReadWholeFile(after);
    GLint depth = withGL ? ModelviewDepth() : 0;

    // The older files of the failing frame's names: an .obj's .mtl stays too.
    std::vector<std::string> olds = {failed};
    if (ending == "obj") {
        olds.push_back(failed.substr(0, failed.size() - 4) + ".mtl");
    }
    const std::string old = "an older file of that name\n";
    auto prepare = [&](bool oldThere) {
        for (const std::string& path : olds) {
            std::remove(path.c_str());
            if (FILE* file = oldThere ? std::fopen(path.c_str(), "w") : nullptr) {
                std::fputs(old.c_str(), file);
                std::fclose(file);
            }
        }
    };
    // The allocations of the save with no older file and with one, beside which a save
    // looks for what earlier saves left.
    long counts[2];
    for (bool oldThere : {false, true}) {
        prepare(oldThere);
        allocationsMade = 0;
        ASSERT_TRUE(Written(renderer.get(), kind.output, failing, failed));
        counts[oldThere] = allocationsMade;
        ASSERT_GT(counts[oldThere], 100);
    }
    long allocations = std::max(counts[0], counts[1]);
    // Every failure point of a Poor frame, and some 400 spread over a High one.
    long stride = kind.quality == QualityLevel::Poor ? 1 : std::max(1L, allocations / 400);
    long checked = 0;
    for (long n = 0; n < allocations; n += stride) {
        // Every other time there is no older file, and none may appear.
        bool oldThere = n / stride % 2 == 0;
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(counts[oldThere]) +
                     (oldThere ? " over an older file" : ""));
        if (n >= counts[oldThere]) {
            continue;
        }
        prepare(oldThere);
        testing::internal::CaptureStderr();
        allocationsBeforeFailure = n;
        // The failure either comes out as bad_alloc, or a writer that met it says it failed.
        bool rendered = true;
        try {
            rendered = bool(Written(renderer.get(), kind.output, failing, failed));
        } catch (const std::bad_alloc&) {
            rendered = false;
        }
        allocationsBeforeFailure = -1;
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(rendered);
        for (const std::string& path : olds) {
            if (oldThere) {
                ASSERT_TRUE(ReadWholeFile(path) == old) << path << " was changed";
            } else {
                ASSERT_NE(access(path.c_str(), F_OK), 0) << path << " was written";
            }
        }
        ASSERT_EQ(DrawSettings::Singleton()->mesh, nullptr);
        ASSERT_EQ(DrawSettings::Singleton()->rayFile, nullptr);
        if (withGL) {
            ASSERT_EQ(ModelviewDepth(), depth);
        }
        // The next frame, every so often: each such check draws a whole frame.
        if (n % (stride * 37) == 0 || n + stride >= allocations) {
            std::remove(after.c_str());
            ASSERT_TRUE(Written(renderer.get(), kind.output, next, after));
            ASSERT_TRUE(ReadWholeFile(after) == expected) << "the next frame differs";
            ++checked;
        }
    }
    EXPECT_GE(checked, 2);
    // The folder is in memory: nothing is left in it.
    for (const std::string& path : olds) {
        std::remove(path.c_str());
    }
    std::remove(after.c_str());
    if (ending == "obj") {
        std::remove((after.substr(0, after.size() - 4) + ".mtl").c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(EachOutputAtPoorAndHigh, FailedAllocations,
                         testing::Values(Kind{"png", Output::Picture, QualityLevel::Poor},
                                         Kind{"bmp", Output::Picture, QualityLevel::Poor},
                                         Kind{"ray", Output::Ray, QualityLevel::Poor},
                                         Kind{"glb", Output::Mesh, QualityLevel::Poor},
                                         Kind{"gltf", Output::Mesh, QualityLevel::Poor},
                                         Kind{"obj", Output::Mesh, QualityLevel::Poor},
                                         Kind{"stl", Output::Mesh, QualityLevel::Poor},
                                         Kind{"glb", Output::AnimatedMesh, QualityLevel::Poor},
                                         Kind{"png", Output::Picture, QualityLevel::High},
                                         Kind{"ray", Output::Ray, QualityLevel::High},
                                         Kind{"glb", Output::Mesh, QualityLevel::High},
                                         Kind{"gltf", Output::Mesh, QualityLevel::High},
                                         Kind{"obj", Output::Mesh, QualityLevel::High},
                                         Kind{"stl", Output::Mesh, QualityLevel::High}),
                         [](const testing::TestParamInfo<Kind>& info) {
                             bool animated = info.param.output == Output::AnimatedMesh;
                             return std::string(animated ? "animated_" : "") + info.param.name +
                                    (info.param.quality == QualityLevel::High ? "_High" : "_Poor");
                         });

}  // namespace
