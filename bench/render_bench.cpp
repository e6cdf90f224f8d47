// Measures what a picture of the figure costs with the program's own drawing code in a real
// GL context, against the fastest path this GL offers for the same geometry: one draw
// recorded into a display list and replayed. Prints one line per size, quality and mode.
#include <FL/Fl.H>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "drawing/draw_settings.h"
#include "model/pencil_body.h"
#include "model/pencil_main.h"
#include "model/pencil_view.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(const std::function<void()>& run) {
    Clock::time_point start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double MedianMilliseconds(int runs, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(Milliseconds(run));
    }
    return Median(times);
}

struct PictureCost {
    double ms, replayMs;
};

// Times the picture as the program draws it and its replay from a display list recorded
// from one draw, in turns, so that both meet the same load of a shared machine.
PictureCost TimePictureAndReplay(PencilView* view, int runs) {
    auto picture = [&] {
        view->draw();
        view->swap_buffers();
        glFinish();
    };
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    view->draw();
    glEndList();
    auto replay = [&] {
        glCallList(list);
        view->swap_buffers();
        glFinish();
    };
    picture();
    replay();
    std::vector<double> drawn, replayed;
    for (int i = 0; i < runs; ++i) {
        drawn.push_back(Milliseconds(picture));
        replayed.push_back(Milliseconds(replay));
    }
    glDeleteLists(list, 1);
    return {Median(drawn), Median(replayed)};
}

// Polygons GL receives for one draw, a quad counting as two triangles.
long Triangles(PencilView* view) {
    std::vector<float> buffer(1 << 24);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    view->draw();
    int used = glRenderMode(GL_RENDER);
    long triangles = 0;
    for (int at = 0; at < used;) {
        int token = int(buffer[at++]);
        if (token == GL_POLYGON_TOKEN) {
            int vertices = int(buffer[at++]);
            triangles += vertices - 2;
            at += 2 * vertices;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            at += 4;
        } else if (token == GL_POINT_TOKEN) {
            at += 2;
        } else {
            ++at;
        }
    }
    return triangles;
}

// The figure's own geometry for one picture, without GL: the curve, the frames and rings,
// and the attachment transforms.
void FigureGeometry() {
    PencilControlValues controls;
    for (int i = 0; i < PencilControlCount; ++i) {
        controls[i] = ModelerApplication::Singleton()->SliderValue(i);
    }
    std::vector<BodySample> samples = SweepBody(BodyCurveFor(controls, 10));
    volatile float sink = 0;
    for (const BodySample& sample : samples) {
        if (sample.arms || sample.eyes || sample.eraser) {
            sink = sink + PlaceAttachment(sample).centre.z;
        }
    }
}

long ResidentKilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kilobytes = -1;
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld", &kilobytes) == 1) {
            break;
        }
    }
    if (status) {
        std::fclose(status);
    }
    return kilobytes;
}

// Resident size after 100 and after 10,000 pictures at Poor quality (the same code path as
// every level, only fewer triangles).
void MeasureMemory(PencilView* view) {
    SetQualityLevel(QualityLevel::Poor);
    long after100 = 0;
    for (int picture = 1; picture <= 10000; ++picture) {
        view->draw();
        view->swap_buffers();
        glFinish();
        if (picture == 100) {
            after100 = ResidentKilobytes();
        }
    }
    long after10000 = ResidentKilobytes();
    std::printf("memory: resident %ld KiB after 100 pictures, %ld KiB after 10000 (%+ld KiB)\n",
                after100, after10000, after10000 - after100);
    SetQualityLevel(QualityLevel::Medium);
}

long FileBytes(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        return -1;
    }
    std::fseek(file, 0, SEEK_END);
    long bytes = std::ftell(file);
    std::fclose(file);
    return bytes;
}

// The two exports of the default scene at the model window's size, as the menu runs them.
void MeasureExports(UserInterface* ui, int runs) {
    const char* rayPath = "/tmp/render_bench.ray";
    const char* bitmapPath = "/tmp/render_bench.bmp";
    // The ray file's warning line would interleave with the table.
    if (!std::freopen("/dev/null", "w", stderr)) {
        return;
    }
    double rayMs = MedianMilliseconds(runs, [&] { ui->ExportRaySceneTo(rayPath); });
    double bitmapMs = MedianMilliseconds(runs, [&] { ui->ExportViewBitmapTo(bitmapPath); });
    std::printf("export: ray file %.2f ms, %ld bytes; bitmap %.2f ms, %ld bytes\n", rayMs,
                FileBytes(rayPath), bitmapMs, FileBytes(bitmapPath));
    std::remove(rayPath);
    std::remove(bitmapPath);
}

void Resize(UserInterface* ui, int w, int h) {
    ui->modelWindow->resize(ui->modelWindow->x(), ui->modelWindow->y(), w, h);
    while (ui->view->w() != w || ui->view->h() != h) {
        Fl::wait(0.01);
    }
    Fl::flush();
    Fl::wait(0.05);
}

}  // namespace

// render_bench [SCALE] [memory]: SCALE multiplies the number of pictures timed; "memory"
// also draws 10,000 pictures and reports the resident size.
int main(int argc, char** argv) {
    int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    bool memory = argc > 2 && std::string(argv[2]) == "memory";
    std::array<ControlSpec, PencilControlCount> controls = PencilControls();
    ModelerApplication* app = ModelerApplication::Singleton();
    app->Init(CreatePencilView, controls.data(), PencilControlCount);
    UserInterface* ui = app->ui;
    PencilView* view = static_cast<PencilView*>(ui->view);
    ui->ShowAll();
    while (!view->valid()) {
        Fl::wait(0.02);
    }
    view->make_current();
    std::printf("renderer: %s; LP_NUM_THREADS=%s\n", glGetString(GL_RENDERER),
                std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "unset");
    std::printf("%-9s %-14s %-11s %8s %7s %9s %8s %6s %6s\n", "size", "quality", "mode", "ms/pic",
                "pics/s", "triangles", "list ms", "ratio", "own %");

    const struct { int w, h, runs; } sizes[] = {{340, 296, 60 * scale}, {1280, 960, 15 * scale}};
    const struct {
        QualityLevel level;
        const char* name;
    } qualities[] = {{QualityLevel::High, "High"},
                     {QualityLevel::Medium, "Medium"},
                     {QualityLevel::Low, "Low"},
                     {QualityLevel::Poor, "Poor"}};
    const struct {
        RenderMode mode;
        const char* name;
    } modes[] = {{RenderMode::Normal, "Normal"},
                 {RenderMode::FlatShaded, "Flat Shaded"},
                 {RenderMode::Wireframe, "Wireframe"}};

    double ownMs = MedianMilliseconds(2000, FigureGeometry);
    std::printf("own geometry per picture: %.4f ms\n", ownMs);
    for (const auto& size : sizes) {
        Resize(ui, size.w, size.h);
        view->make_current();
        for (const auto& quality : qualities) {
            // Every mode draws the same geometry; counted where GL receives it as polygons.
            SetQualityLevel(quality.level);
            SetRenderMode(RenderMode::Normal);
            long triangles = Triangles(view);
            for (const auto& mode : modes) {
                SetRenderMode(mode.mode);
                PictureCost cost = TimePictureAndReplay(view, size.runs);
                char sizeName[16];
                std::snprintf(sizeName, sizeof sizeName, "%dx%d", size.w, size.h);
                std::printf("%-9s %-14s %-11s %8.2f %7.1f %9ld %8.2f %6.3f %6.2f\n", sizeName,
                            quality.name, mode.name, cost.ms, 1000 / cost.ms, triangles,
                            cost.replayMs, cost.ms / cost.replayMs, 100 * ownMs / cost.ms);
                std::fflush(stdout);
            }
        }
    }
    SetQualityLevel(QualityLevel::Medium);
    SetRenderMode(RenderMode::Normal);
    Resize(ui, 340, 296);
    view->make_current();
    MeasureExports(ui, 20 * scale);
    if (memory) {
        MeasureMemory(view);
    }
    delete app;
    return 0;
}
