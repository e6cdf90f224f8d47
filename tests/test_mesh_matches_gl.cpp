// The mesh against GL: each kind of curved primitive, as a mesh, gives GL in feedback mode
// the same triangles as GLU gives it, vertex for vertex with their normals, at every
// quality; the whole figure's mesh holds the triangles the window draws, in every golden
// pose, both as placed parts and through the nodes of its tree; and the mesh's parts are
// named, lit and wound as other tools read them.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "cli/gltf_rig.h"
#include "drawing/draw_settings.h"
#include "drawing/figure_mesh.h"
#include "drawing/primitives.h"
#include "model/pencil_drawing.h"
#include "pencil_render/frame_sequence.h"
#include "tests/clean_state.h"
#include "tests/gl_context.h"
#include "tests/golden_poses.h"
#include "tests/test_files.h"

namespace {

// GL's feedback reports window coordinates; an orthographic view of the box from -half to
// half in each axis onto a square viewport of kSide pixels puts them within 1e-6 of the
// scene's own, once mapped back.
constexpr int kSide = 1000;
constexpr double kTolerance = 1e-5;

struct Point {
    double x, y, z;
};

// A vertex of feedback in the scene's units, with the normal its lit colour encodes.
struct SeenVertex {
    Point position;
    float colour[3];
};
using SeenTriangle = std::array<SeenVertex, 3>;

class MeshMatchesGlTest : public GlContextTest {
  protected:
    void SetUp() override {
        GlContextTest::SetUp();
        glViewport(0, 0, kSide, kSide);
        glEnable(GL_NORMALIZE);
    }

    void LookAtBox(double halfSide) {
        half = halfSide;
        GlContextTest::LookAtBox(half);
    }

    // Lights that turn each vertex's colour into its normal's parts along +x, +y and +z
    // (towards, then away from, the axes when away is set): red is max(0, n.x), and so on.
    static void LightAlongTheAxes(bool away) {
        glEnable(GL_LIGHTING);
        const float none[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        float sign = away ? -1.0f : 1.0f;
        for (int axis = 0; axis < 3; ++axis) {
            float position[4] = {0, 0, 0, 0}, colour[4] = {0, 0, 0, 1};
            position[axis] = sign;
            colour[axis] = 1;
            GLenum light = GLenum(GL_LIGHT0 + axis);
            glEnable(light);
            glLightfv(light, GL_POSITION, position);
            glLightfv(light, GL_DIFFUSE, colour);
            glLightfv(light, GL_AMBIENT, none);
            glLightfv(light, GL_SPECULAR, none);
        }
    }

    std::vector<SeenTriangle> Seen(const std::function<void()>& draw) {
        std::vector<SeenTriangle> triangles;
        for (const auto& polygon : RecordFeedback(draw).polygons) {
            EXPECT_EQ(polygon.size(), 3u);
            SeenTriangle triangle;
            for (int k = 0; k < 3; ++k) {
                const FeedbackVertex& v = polygon[k];
                double scale = 2 * half / kSide;
                triangle[k].position = {v[0] * scale - half, v[1] * scale - half,
                                        half - v[2] * 2 * half};
                std::copy(&v[3], &v[6], triangle[k].colour);
            }
            triangles.push_back(triangle);
        }
        return triangles;
    }

    // The normals of what draw gives GL, as the colours of the two lightings tell them.
    std::vector<std::array<Point, 3>> SeenNormals(const std::function<void()>& draw) {
        LightAlongTheAxes(false);
        std::vector<SeenTriangle> towards = Seen(draw);
        LightAlongTheAxes(true);
        std::vector<SeenTriangle> away = Seen(draw);
        glDisable(GL_LIGHTING);
        std::vector<std::array<Point, 3>> normals(towards.size());
        for (size_t t = 0; t < towards.size() && t < away.size(); ++t) {
            for (int k = 0; k < 3; ++k) {
                const float* a = towards[t][k].colour;
                const float* b = away[t][k].colour;
                normals[t][k] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
            }
        }
        return normals;
    }

    double half = 1;
};

bool Near(Point a, Point b) {
    return std::abs(a.x - b.x) <= kTolerance && std::abs(a.y - b.y) <= kTolerance &&
           std::abs(a.z - b.z) <= kTolerance;
}

bool SamePoint(Point a, Point b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Two corners at one point: the triangles a mesh leaves out, as they show nothing.
bool Degenerate(const SeenTriangle& t) {
    return SamePoint(t[0].position, t[1].position) || SamePoint(t[1].position, t[2].position) ||
           SamePoint(t[2].position, t[0].position);
}

// Whether b holds a's corners, in any order.
bool SameCorners(const SeenTriangle& a, const SeenTriangle& b) {
    std::array<int, 3> order = {0, 1, 2};
    do {
        if (Near(a[0].position, b[order[0]].position) &&
            Near(a[1].position, b[order[1]].position) &&
            Near(a[2].position, b[order[2]].position)) {
            return true;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    return false;
}

// The mesh's parts given to GL as plain triangles, each vertex with its normal.
void DrawMesh(const FigureMesh& mesh) {
    glBegin(GL_TRIANGLES);
    for (const MeshPart& part : mesh.Parts()) {
        for (uint32_t index : part.indices) {
            Vector3 n = part.normals[index], p = part.positions[index];
            glNormal3f(n.x, n.y, n.z);
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
}

// What GL was given, without the triangles that show nothing, against the mesh, triangle
// for triangle in the order they were drawn.
void ExpectSameTriangles(const std::vector<SeenTriangle>& drawn,
                         const std::vector<SeenTriangle>& meshed) {
    std::vector<SeenTriangle> shown;
    std::copy_if(drawn.begin(), drawn.end(), std::back_inserter(shown),
                 [](const SeenTriangle& t) { return !Degenerate(t); });
    ASSERT_EQ(shown.size(), meshed.size());
    for (size_t t = 0; t < shown.size(); ++t) {
        ASSERT_TRUE(SameCorners(shown[t], meshed[t])) << "triangle " << t;
    }
}

// The rig's meshes given to GL through its nodes' transforms, as a glTF reader draws them.
void DrawRigNode(const Rig& rig, size_t n) {
    const RigNode& node = rig.nodes[n];
    glPushMatrix();
    glMultMatrixf(MatrixOf(node.frames[0]).Transposed().m);
    if (node.mesh >= 0) {
        glBegin(GL_TRIANGLES);
        for (const RigPrimitive& primitive : rig.meshes[size_t(node.mesh)].primitives) {
            for (uint32_t index : primitive.indices) {
                Vector3 p = primitive.positions[index];
                glVertex3f(p.x, p.y, p.z);
            }
        }
        glEnd();
    }
    for (size_t child : node.children) {
        DrawRigNode(rig, child);
    }
    glPopMatrix();
}

// How far apart two triangles' corners lie, each matched with its nearest.
double Apart(const SeenTriangle& a, const SeenTriangle& b) {
    double sum = 0;
    for (const SeenVertex& u : a) {
        double least = 1e300;
        for (const SeenVertex& v : b) {
            least = std::min(least, std::abs(u.position.x - v.position.x) +
                                        std::abs(u.position.y - v.position.y) +
                                        std::abs(u.position.z - v.position.z));
        }
        sum += least;
    }
    return sum;
}

double SumOfX(const SeenTriangle& t) {
    return t[0].position.x + t[1].position.x + t[2].position.x;
}

// What GL was given against what the rig's nodes place, triangle for triangle in any order,
// leaving out on both sides the triangles that show nothing.
void ExpectSameTrianglesInAnyOrder(const std::vector<SeenTriangle>& drawn,
                                   const std::vector<SeenTriangle>& placed) {
    std::vector<SeenTriangle> shown, left;
    for (auto [from, to] : {std::pair{&drawn, &shown}, {&placed, &left}}) {
        std::copy_if(from->begin(), from->end(), std::back_inserter(*to),
                     [](const SeenTriangle& t) { return !Degenerate(t); });
    }
    ASSERT_EQ(shown.size(), left.size());
    std::sort(left.begin(), left.end(),
              [](const SeenTriangle& a, const SeenTriangle& b) { return SumOfX(a) < SumOfX(b); });
    std::vector<bool> used(left.size());
    for (size_t t = 0; t < shown.size(); ++t) {
        double x = SumOfX(shown[t]);
        auto from =
            std::lower_bound(left.begin(), left.end(), x - 3 * kTolerance,
                             [](const SeenTriangle& a, double value) { return SumOfX(a) < value; });
        // The nearest that is left, where two lie within the tolerance of each other.
        size_t nearest = left.size();
        double distance = 0;
        for (auto at = from; at != left.end() && SumOfX(*at) <= x + 3 * kTolerance; ++at) {
            size_t k = size_t(at - left.begin());
            if (!used[k] && SameCorners(shown[t], *at) &&
                (nearest == left.size() || Apart(shown[t], *at) < distance)) {
                nearest = k;
                distance = Apart(shown[t], *at);
            }
        }
        bool found = nearest < left.size();
        if (found) {
            used[nearest] = true;
        }
        ASSERT_TRUE(found) << "triangle " << t << " drawn is placed by no node";
    }
}

const QualityLevel kQualities[] = {QualityLevel::High, QualityLevel::Medium, QualityLevel::Low,
                                   QualityLevel::Poor};

struct Primitive {
    const char* kind;
    std::function<void()> draw;
};

// One of each kind, sized unlike the unit so that a radius or height put in another's
// place shows: GLU's sphere, its six-sided cone, and its closed and pointed cylinders
// (tube and both disks; tube and one disk).
const Primitive kPrimitives[] = {
    {"sphere", [] { RenderSphere(0.7); }},
    {"six-sided cone", [] { RenderHexCylinder(1.3, 0.2, 0.6); }},
    {"closed cylinder", [] { RenderCylinder(1.1, 0.45, 0.3); }},
    {"pointed cylinder", [] { RenderCylinder(0.9, 0.5, 0); }},
};

TEST_F(MeshMatchesGlTest, EachQuadricsMeshIsWhatGluGivesGlVertexForVertex) {
    LookAtBox(2);
    for (const Primitive& primitive : kPrimitives) {
        for (QualityLevel quality : kQualities) {
            SCOPED_TRACE(std::string(primitive.kind) + " at quality " +
                         std::to_string(int(quality)));
            SetQualityLevel(quality);
            FigureMesh mesh;
            {
                MeshOpen open(&mesh);
                primitive.draw();
            }
            ASSERT_EQ(mesh.Parts().size(), 1u);
            auto drawMesh = [&] { DrawMesh(mesh); };

            std::vector<SeenTriangle> drawn = Seen(primitive.draw), meshed = Seen(drawMesh);
            ExpectSameTriangles(drawn, meshed);

            // The normals, vertex by vertex, where the mesh kept the triangle as it was.
            auto drawnNormals = SeenNormals(primitive.draw), meshNormals = SeenNormals(drawMesh);
            size_t m = 0;
            for (size_t t = 0; t < drawn.size() && m < meshed.size(); ++t) {
                if (Degenerate(drawn[t])) {
                    continue;
                }
                for (int k = 0; k < 3; ++k) {
                    for (int j = 0; j < 3; ++j) {
                        if (Near(drawn[t][k].position, meshed[m][j].position)) {
                            EXPECT_TRUE(Near(drawnNormals[t][k], meshNormals[m][j]))
                                << "triangle " << t << " corner " << k;
                        }
                    }
                }
                ++m;
            }
        }
    }
}

PencilControlValues ControlsOf(const GoldenPose& pose) {
    if (pose.file.empty()) {
        return StartUpPose().controls;
    }
    CameraPlacement camera;
    std::vector<std::optional<float>> controls;
    EXPECT_TRUE(ReadPositionFile(pose.file.c_str(), PencilControlCount, &camera, &controls));
    return PoseWithPositions(camera, controls).controls;
}

double Reach(const FigureMesh& mesh) {
    double reach = 0;
    for (const MeshPart& part : mesh.Parts()) {
        for (Vector3 p : part.positions) {
            reach = std::max(
                {reach, double(std::abs(p.x)), double(std::abs(p.y)), double(std::abs(p.z))});
        }
    }
    return reach;
}

TEST_F(MeshMatchesGlTest, TheFiguresMeshHoldsTheTrianglesTheWindowDrawsInEveryPose) {
    for (const GoldenPose& pose : kGoldenPoses) {
        PencilControlValues controls = ControlsOf(pose);
        for (QualityLevel quality : kQualities) {
            SCOPED_TRACE(std::string(pose.name) + " at quality " + std::to_string(int(quality)));
            SetQualityLevel(quality);
            FigureMesh mesh = MeshOfPencilFigure(controls);
            LookAtBox(Reach(mesh) + 1);
            std::vector<SeenTriangle> drawn = Seen([&] { DrawPencilFigure(controls); });
            std::vector<SeenTriangle> meshed = Seen([&] { DrawMesh(mesh); });
            EXPECT_EQ(meshed.size(), mesh.TriangleCount());
            ExpectSameTriangles(drawn, meshed);

            RigBuilder builder;
            builder.AddFrame(mesh, NodeTransform());
            Rig rig = builder.Finish();
            std::vector<SeenTriangle> placed = Seen([&] {
                for (size_t root : rig.roots) {
                    DrawRigNode(rig, root);
                }
            });
            ExpectSameTrianglesInAnyOrder(drawn, placed);
        }
    }
}

// Angles where a float's steps are whole turns and more, and ordinary ones, about the axes
// (either way) and about others, short and long.
const double kAngles[] = {123.456, -90, 1e9, 1.234567891e9, 3.3e10, -4.56789e11, 7.77e15, 1e30};

TEST_F(MeshMatchesGlTest, RotationsAreGlsOwnFloatForFloat) {
    const double axes[][3] = {{1, 0, 0}, {0, 1, 0},  {0, 0, 1},        {-1, 0, 0},      {0, -2, 0},
                              {0, 1, 1}, {3, 4, 12}, {0.3, -0.7, 0.2}, {1e-5, 1e-5, 0}, {0, 0, 0}};
    for (double angle : kAngles) {
        for (const double* axis : axes) {
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glRotated(angle, axis[0], axis[1], axis[2]);
            float gl[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, gl);
            Matrix4 ours = AxisRotationMatrix(angle, axis[0], axis[1], axis[2]);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    ASSERT_EQ(ours[r][c], gl[4 * c + r])
                        << angle << " degrees about (" << axis[0] << ", " << axis[1] << ", "
                        << axis[2] << "), row " << r << " column " << c;
                }
            }
        }
    }
}

TEST_F(MeshMatchesGlTest, TheMeshTurnsAsTheWindowAtHugeAngles) {
    // Every angle of the figure's controls at once, at each angle of the table.
    const int turned[] = {Tilt,       TiltAzimuth,  RArmInOut,  RShoulderRotate,
                          RElbow,     RWristRotate, RWristUp,   RFingerCurl,
                          LArmUpDown, LElbow,       LFingerCurl};
    SetQualityLevel(QualityLevel::Poor);
    for (double angle : kAngles) {
        SCOPED_TRACE(std::to_string(angle) + " degrees");
        PencilControlValues controls = StartUpPose().controls;
        for (int control : turned) {
            controls[control] = angle;
        }
        FigureMesh mesh = MeshOfPencilFigure(controls);
        LookAtBox(Reach(mesh) + 1);
        std::vector<SeenTriangle> drawn = Seen([&] { DrawPencilFigure(controls); });
        std::vector<SeenTriangle> meshed = Seen([&] { DrawMesh(mesh); });
        ExpectSameTriangles(drawn, meshed);
    }
}

TEST(FigureMeshTest, PartsAreNamedLitAndWoundAsOtherToolsReadThem) {
    for (const GoldenPose& pose : kGoldenPoses) {
        SCOPED_TRACE(pose.name);
        SetQualityLevel(QualityLevel::Medium);
        FigureMesh mesh = MeshOfPencilFigure(ControlsOf(pose));
        const std::vector<MeshPart>& parts = mesh.Parts();
        ASSERT_EQ(parts.size(), 169u);
        for (size_t i = 0; i < parts.size(); ++i) {
            const MeshPart& part = parts[i];
            ASSERT_EQ(part.name, RayPartName(int(i), 169));
            for (Vector3 n : part.normals) {
                ASSERT_NEAR(std::sqrt(n.LengthSquared()), 1, 1e-6) << part.name;
            }
            // Counter-clockwise seen from where the normals point: a mirrored arm included.
            for (size_t k = 0; k + 2 < part.indices.size(); k += 3) {
                const uint32_t* v = &part.indices[k];
                Vector3 face = Cross(part.positions[v[1]] - part.positions[v[0]],
                                     part.positions[v[2]] - part.positions[v[0]]);
                Vector3 normals = part.normals[v[0]] + part.normals[v[1]] + part.normals[v[2]];
                ASSERT_GE(Dot(face, normals), 0) << part.name << ", triangle " << k / 3;
            }
        }
    }
    EndTestCleanly();
}

TEST(FigureMeshTest, PartsKeepTheirColoursPlaceAndSharedVertices) {
    SetQualityLevel(QualityLevel::Medium);
    FigureMesh mesh = MeshOfPencilFigure(StartUpPose().controls);
    const std::vector<MeshPart>& parts = mesh.Parts();
    ASSERT_EQ(parts.size(), 169u);
    auto part = [&](const std::string& name) {
        return *std::find_if(parts.begin(), parts.end(),
                             [&](const MeshPart& p) { return p.name == name; });
    };
    // The floor: 5 by 5 about the origin, 0.01 thick, its 6 faces 4 corners each.
    const MeshPart& floor = part("floor");
    EXPECT_EQ(floor.indices.size(), 36u);
    EXPECT_EQ(floor.positions.size(), 24u);
    for (Vector3 p : floor.positions) {
        EXPECT_TRUE(std::abs(p.x) == 2.5f && std::abs(p.z) == 2.5f) << p.x << " " << p.z;
        EXPECT_TRUE(p.y == 0 || p.y == 0.01f) << p.y;
    }
    EXPECT_EQ(floor.material.diffuse, Vector3(0.5f, 0.5f, 0));
    EXPECT_EQ(floor.material.ambient, Vector3(0.1f, 0.1f, 0.1f));
    // The tip: GLU's 6 by 6 cone less the 6 triangles at its point.
    EXPECT_EQ(part("tip").indices.size(), 3u * (2 * 6 * 6 - 6));
    EXPECT_EQ(part("tip").material.diffuse, Vector3(0.85f, 0.85f, 0.655f));
    // A sphere at 20 slices and stacks: 2 x 20 x 20 triangles less 20 at each pole, on one
    // vertex at each pole and 21 - 2 rings of 20 between (the seam shared).
    const MeshPart& palm = part("right arm's palm");
    EXPECT_EQ(palm.indices.size(), 3u * (2 * 20 * 20 - 2 * 20));
    EXPECT_EQ(palm.positions.size(), 2u + 19 * 20);
    EXPECT_EQ(part("left eye's pupil").material.diffuse, Vector3(0, 0, 0));
    EXPECT_EQ(part("body strip 1").material.diffuse, Vector3(1, 0.86f, 0));
    EXPECT_EQ(part("body strip 1").material.ambient, Vector3(0.2f, 0.2f, 0.2f));
    EXPECT_EQ(part("eraser").material.diffuse, Vector3(1, 0, 0));
    EXPECT_EQ(part("band").material.diffuse, Vector3(0.5f, 0.5f, 0.5f));
    // Each material is named by what it colours: the body after the arms and eyes too, and
    // the eyes' whites apart from the arms of the same white.
    const std::pair<const char*, const char*> materials[] = {{"floor", "floor"},
                                                             {"tip", "tip"},
                                                             {"body strip 1", "body"},
                                                             {"right arm's palm", "arm"},
                                                             {"left arm's thumb's tip", "arm"},
                                                             {"body strip 67", "body"},
                                                             {"left eye's white", "eye"},
                                                             {"right eye's pupil", "pupil"},
                                                             {"body strip 101", "body"},
                                                             {"band", "band"},
                                                             {"eraser", "eraser"}};
    for (const auto& [name, material] : materials) {
        EXPECT_EQ(part(name).material.name, material) << name;
    }
    EndTestCleanly();
}

}  // namespace
