// The drawing back end in a real GL context: tessellation per quality level, the box's faces
// and normals, the triangle's normal, render modes, the setters' GL calls, and ray mode.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "drawing/draw_settings.h"
#include "drawing/primitives.h"
#include "drawing/ray_file.h"
#include "tests/clean_state.h"
#include "tests/gl_context.h"
#include "tests/test_files.h"

namespace {

// Draws each primitive in a real GL context and checks what comes out. The drawing calls run in a
// lambda under RecordFeedback, which returns the polygons and lines GL produced, while materials,
// modes and matrices are read back with glGet. Quality level and render mode are stored by their
// setters and take effect when a primitive is drawn, so tests of GL's polygon mode and shading
// draw first and query afterwards. The expected counts come from the slices and stacks of GLU's
// quadrics, and expected window positions from the view that SetUp chooses. The last test brackets
// its drawing with BeginRayFile and EndRayFile, where primitives must emit no geometry.
class PrimitivesTest : public GlContextTest {
  protected:
    void SetUp() override {
        GlContextTest::SetUp();
        LookAtBox(4);
    }

    // Feedback is recorded after clipping, so a shape has to lie inside the view for its count to
    // match the formulas below.
    static int Triangles(std::function<void()> draw) {
        return int(RecordFeedback(draw).polygons.size());
    }
};

// What GLU's quadrics emit, in triangles (a quad is two). With texture coordinates on,
// the sphere's poles are quad strips too.
int SphereTriangles(int n) {
    // n slices by n stacks make n * n quads: at n = 20 that is 400 quads, or 800 triangles.
    return 2 * n * n;
}
// Counts the side wall without its end disks.
int CylinderTriangles(int n) {
    return 2 * n * n;
}
// The innermost ring is a fan of n triangles and the other n - 1 rings are quads. At n = 8 this is
// 8 + 2 * 8 * 7 = 120.
int DiskTriangles(int n) {
    return n + 2 * n * (n - 1);
}

TEST_F(PrimitivesTest, DefaultsAreMediumFilledAndSmooth) {
    // Besides giving the count, this draw applies the default mode, which the queries below then
    // read.
    EXPECT_EQ(Triangles([] { RenderSphere(1); }), SphereTriangles(20));
    GLint polygonMode[2], shadeModel;
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    EXPECT_EQ(polygonMode[0], GL_FILL);
    EXPECT_EQ(shadeModel, GL_SMOOTH);
}

TEST_F(PrimitivesTest, QualityLevelSetsSlicesAndStacks) {
    struct Case {
        QualityLevel level;
        int slices;
    } cases[] = {{QualityLevel::High, 32},
                 {QualityLevel::Medium, 20},
                 {QualityLevel::Low, 12},
                 {QualityLevel::Poor, 8}};
    for (const Case& c : cases) {
        SetQualityLevel(c.level);
        int n = c.slices;
        EXPECT_EQ(Triangles([] { RenderSphere(1); }), SphereTriangles(n)) << n;
        // The hexagonal cylinder keeps its 6 slices and 6 stacks at every quality level, 72
        // triangles, and has no end disks.
        EXPECT_EQ(Triangles([] { RenderHexCylinder(1, 1, 0.5); }), CylinderTriangles(6));
        // Both ends have a radius here, so two disks join the wall: at 8 slices, 128 + 2 * 120 =
        // 368.
        EXPECT_EQ(Triangles([] { RenderCylinder(1, 1, 0.5); }),
                  CylinderTriangles(n) + 2 * DiskTriangles(n));
    }
}

TEST_F(PrimitivesTest, CylinderClosesOnlyEndsWithRadius) {
    SetQualityLevel(QualityLevel::Poor);
    int body = CylinderTriangles(8), disk = DiskTriangles(8);
    // The second argument is the radius at z = 0 and the third the radius at the far end. An end
    // of radius 0 is a point and gets no disk, so either cone has 128 + 120 = 248 triangles.
    EXPECT_EQ(Triangles([] { RenderCylinder(1, 0, 0.5); }), body + disk);
    EXPECT_EQ(Triangles([] { RenderCylinder(1, 0.5, 0); }), body + disk);
    EXPECT_EQ(Triangles([] { RenderHexCylinder(1, 0.5, 0.5); }), CylinderTriangles(6));

    // Under this projection window depth is (1 - z / 4) / 2: 0.5 at z = 0, 0.375 at z = 1.
    auto flatAt = [](const Feedback& drawn, float depth) {
        int flat = 0;
        for (const auto& polygon : drawn.polygons) {
            bool all = true;
            for (const FeedbackVertex& v : polygon) {
                all = all && std::abs(v[2] - depth) < 1e-4f;
            }
            flat += all;
        }
        return flat;
    };
    Feedback openBelow = RecordFeedback([] { RenderCylinder(1, 0, 0.5); });
    EXPECT_EQ(flatAt(openBelow, 0.375f), disk) << "the disk closes the top";
    EXPECT_EQ(flatAt(openBelow, 0.5f), 0);
    Feedback openAbove = RecordFeedback([] { RenderCylinder(1, 0.5, 0); });
    EXPECT_EQ(flatAt(openAbove, 0.5f), disk) << "the disk closes the bottom";
    EXPECT_EQ(flatAt(openAbove, 0.375f), 0);
    // The hexagonal cylinder stays open at z = 0 although its radius there is 0.5.
    EXPECT_EQ(flatAt(RecordFeedback([] { RenderHexCylinder(1, 0.5, 0.5); }), 0.5f), 0);
}

TEST_F(PrimitivesTest, BoxFacesFaceOutward) {
    // One directional light at a time along each axis; a face is lit only by the light
    // its normal points to.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Rescales normals to unit length, so that a face turned to the light reaches full brightness
    // whatever scaling is in force.
    glEnable(GL_NORMALIZE);
    float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    // With ambient and specular black, the diffuse light alone decides the colour: a face pointing
    // at the light comes out white and the other five black.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign : {-1, 1}) {
            // The fourth component stays 0, which tells GL that this is a direction and not a
            // position.
            float direction[4] = {0, 0, 0, 0};
            direction[axis] = float(sign);
            glLightfv(GL_LIGHT0, GL_POSITION, direction);
            Feedback box = RecordFeedback([] { RenderBox(1, 2, 3); });
            ASSERT_EQ(box.polygons.size(), 12u);
            float centre[3] = {0, 0, 0};
            for (const auto& polygon : box.polygons) {
                for (const FeedbackVertex& v : polygon) {
                    for (int i = 0; i < 3; ++i) {
                        // Averages all 12 * 3 = 36 vertices. The corners counted twice in a face
                        // are the two ends of its diagonal, so they balance and the average is the
                        // box's centre.
                        centre[i] += v[i] / 36;
                    }
                }
            }
            int lit = 0;
            for (const auto& polygon : box.polygons) {
                // A feedback vertex holds x, y and depth and then the colour, so index 3 is red.
                bool bright = polygon[0][3] > 0.9f;
                lit += bright;
                if (bright) {
                    // The lit face lies where the light comes from; window depth runs
                    // against z.
                    for (const FeedbackVertex& v : polygon) {
                        float offset = v[axis] - centre[axis];
                        EXPECT_GT(axis == 2 ? -offset * sign : offset * sign, 0);
                    }
                }
            }
            // One face is lit, and it arrives as two triangles.
            EXPECT_EQ(lit, 2) << "axis " << axis << " sign " << sign;
        }
    }
}

TEST_F(PrimitivesTest, BoxSpansTheOriginToItsCorner) {
    Feedback box = RecordFeedback([] { RenderBox(1, 1, 1); });
    // Each bound starts beyond any window coordinate on the wrong side, so the first vertex
    // replaces it. The expected numbers follow from a scale of 42.5 pixels per unit in x and 37 in
    // y, with the origin at 170, 148.
    float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
    for (const auto& polygon : box.polygons) {
        for (const FeedbackVertex& v : polygon) {
            for (int i = 0; i < 2; ++i) {
                low[i] = std::min(low[i], v[i]);
                high[i] = std::max(high[i], v[i]);
            }
        }
    }
    // x and y from 0 to 1 of the -4..4 view: window 170..212.5 and 148..185.
    EXPECT_NEAR(low[0], 170, 0.01);
    EXPECT_NEAR(high[0], 212.5, 0.01);
    EXPECT_NEAR(low[1], 148, 0.01);
    EXPECT_NEAR(high[1], 185, 0.01);
}

// The first corner is the origin, so the normal is q x r. Swapping the two corners flips its sign,
// and sides of 2 and 3 give a length of 6, which a normalised result would lose.
TEST_F(PrimitivesTest, TriangleNormalIsTheUnnormalisedCross) {
    struct Case {
        double q[3], r[3];
        float normal[3];
    } cases[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                 {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                 {{2, 0, 0}, {0, 3, 0}, {0, 0, 6}}};
    for (const Case& c : cases) {
        RenderTriangle(0, 0, 0, c.q[0], c.q[1], c.q[2], c.r[0], c.r[1], c.r[2]);
        float normal[3];
        // GL keeps the last normal it was given, so the one the triangle used can be read after
        // drawing.
        glGetFloatv(GL_CURRENT_NORMAL, normal);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(normal[i], c.normal[i]);
        }
    }
    EXPECT_EQ(Triangles([] { RenderTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0); }), 1);
}

TEST_F(PrimitivesTest, TriangleStripEmitsItsPairs) {
    Vector3 lower[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Vector3 upper[3] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    Vector3 normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 2}};
    // Three pairs of points enclose two quads, hence four triangles.
    EXPECT_EQ(Triangles([&] { RenderTriangleStrip(lower, upper, normals, 3); }), 4);
    float normal[3];
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    // The third normal has length 2, so reading 2 shows both that the last normal was used and
    // that it wasn't rescaled.
    EXPECT_EQ(normal[2], 2);
}

TEST_F(PrimitivesTest, RenderModesSetPolygonModeAndShading) {
    struct Case {
        RenderMode mode;
        GLint polygon, shade;
    } cases[] = {{RenderMode::Wireframe, GL_LINE, GL_FLAT},
                 {RenderMode::FlatShaded, GL_FILL, GL_FLAT},
                 {RenderMode::Normal, GL_FILL, GL_SMOOTH}};
    for (const Case& c : cases) {
        SetRenderMode(c.mode);
        // Drawing is what passes the stored mode on to GL; without it the queries would return the
        // state left by the previous case.
        RenderSphere(1);
        GLint polygon[2], shade;
        glGetIntegerv(GL_POLYGON_MODE, polygon);
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        EXPECT_EQ(polygon[0], c.polygon);
        EXPECT_EQ(polygon[1], c.polygon);
        EXPECT_EQ(shade, c.shade);
    }

    // The loop ended in Normal mode, so GL is still filling polygons. It must go on doing so until
    // the box below is drawn, which then comes out as lines.
    SetRenderMode(RenderMode::Wireframe);
    GLint polygon[2];
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    EXPECT_EQ(polygon[0], GL_FILL) << "storing the mode makes no GL call";
    EXPECT_GT(RecordFeedback([] { RenderBox(1, 1, 1); }).lines, 0);
}

struct GlColours {
    float frontAmbient[4], frontDiffuse[4], backDiffuse[4], frontSpecular[4], current[4];
    float frontShininess, backShininess;
};

// Reads the state back from GL itself, so a test sees what reached the context and not what
// DrawSettings has stored.
GlColours ReadColours() {
    GlColours c;
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, c.frontAmbient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, c.frontDiffuse);
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, c.backDiffuse);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, c.frontSpecular);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &c.frontShininess);
    glGetMaterialfv(GL_BACK, GL_SHININESS, &c.backShininess);
    glGetFloatv(GL_CURRENT_COLOR, c.current);
    return c;
}

// Every number differs, so a mixed-up component or property shows as a wrong value.
void SetEveryMaterial() {
    SetMaterialAmbient(0.1f, 0.2f, 0.3f);
    SetMaterialDiffuse(0.4f, 0.5f, 0.6f);
    SetMaterialSpecular(0.7f, 0.8f, 0.9f);
    SetMaterialShininess(12);
}

TEST_F(PrimitivesTest, SettersInNormalModeSetMaterials) {
    SetEveryMaterial();
    GlColours c = ReadColours();
    EXPECT_FLOAT_EQ(c.frontAmbient[2], 0.3f);
    EXPECT_FLOAT_EQ(c.frontDiffuse[0], 0.4f);
    EXPECT_FLOAT_EQ(c.backDiffuse[0], 0.4f);
    EXPECT_FLOAT_EQ(c.frontSpecular[1], 0.8f);
    EXPECT_FLOAT_EQ(c.frontShininess, 12);
    // 0 is GL's initial shininess, left in place on the back faces.
    EXPECT_FLOAT_EQ(c.backShininess, 0) << "shininess goes to front faces only";
    EXPECT_FLOAT_EQ(c.current[0], 1) << "no glColor in normal mode";
}

TEST_F(PrimitivesTest, SettersInOtherModesOnlySetTheColour) {
    for (RenderMode mode : {RenderMode::Wireframe, RenderMode::FlatShaded}) {
        // Read before the mode changes, so that ambient, specular and shininess can be shown not
        // to have moved.
        GlColours before = ReadColours();
        SetRenderMode(mode);
        SetEveryMaterial();
        GlColours after = ReadColours();
        // The current colour is the diffuse one: its green is 0.5, where ambient has 0.2 and
        // specular 0.8.
        EXPECT_FLOAT_EQ(after.current[1], 0.5f);
        // The diffuse material tracks the colour from the setter on.
        EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(after.frontAmbient[i], before.frontAmbient[i]);
            EXPECT_EQ(after.frontDiffuse[i], after.current[i]);
            EXPECT_EQ(after.frontSpecular[i], before.frontSpecular[i]);
        }
        EXPECT_EQ(after.frontShininess, before.frontShininess);
        // The setters still store their values in the shared settings when GL isn't given them as
        // materials, with a diffuse alpha of 1.
        const DrawSettings* settings = DrawSettings::Singleton();
        EXPECT_FLOAT_EQ(settings->ambient[0], 0.1f);
        EXPECT_FLOAT_EQ(settings->diffuse[2], 0.6f);
        EXPECT_FLOAT_EQ(settings->diffuse[3], 1);

        // Drawing in the mode keeps the diffuse material following the colour.
        RenderSphere(1);
        EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
        GLint tracked;
        glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &tracked);
        // GL's initial choice is to track ambient and diffuse together, which would make the
        // ambient material follow the colour too.
        EXPECT_EQ(tracked, GL_DIFFUSE);
        SetMaterialDiffuse(0.25f, 0.75f, 0.125f);
        GlColours drawn = ReadColours();
        const float expected[4] = {0.25f, 0.75f, 0.125f, 1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(drawn.frontDiffuse[i], expected[i]) << i;
            EXPECT_FLOAT_EQ(drawn.backDiffuse[i], expected[i]) << i;
            EXPECT_EQ(drawn.frontAmbient[i], before.frontAmbient[i]) << "ambient stays";
        }

        // Back in Normal mode the first material set holds, before any primitive is drawn.
        SetRenderMode(RenderMode::Normal);
        SetMaterialDiffuse(0.3f, 0.6f, 0.9f);
        EXPECT_FLOAT_EQ(ReadColours().frontDiffuse[2], 0.9f);
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL)) << "Normal mode sets materials itself";
        // If the material still followed the colour, this black would turn its green from 0.6 to
        // 0.
        glColor3f(0, 0, 0);
        EXPECT_FLOAT_EQ(ReadColours().frontDiffuse[1], 0.6f);
        // Puts diffuse and colour back to white, so the second mode doesn't start with the values
        // of the first.
        SetMaterialDiffuse(1, 1, 1);
        glColor3f(1, 1, 1);
    }
}

TEST_F(PrimitivesTest, PrimitivesLeaveMatrixAndModeAsTheyFoundThem) {
    std::function<void()> primitives[] = {
        [] { RenderSphere(1); },
        [] { RenderBox(1, 2, 3); },
        [] { RenderHexCylinder(1, 1, 1); },
        [] { RenderCylinder(2, 1, 1); },
        [] { RenderTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0); },
    };
    // Runs each primitive with either matrix stack current. A primitive that transforms its shape
    // has to switch to the stack it needs and switch back, or the caller's next matrix call would
    // act on the wrong one.
    for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
        for (auto& primitive : primitives) {
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // Starts from a matrix other than the identity, so a primitive that reset it instead
            // of restoring it would be caught.
            glTranslated(1, 2, 3);
            double before[16], after[16];
            glGetDoublev(GL_MODELVIEW_MATRIX, before);
            glMatrixMode(mode);
            primitive();
            GLint current;
            glGetIntegerv(GL_MATRIX_MODE, &current);
            EXPECT_EQ(GLenum(current), mode);
            glGetDoublev(GL_MODELVIEW_MATRIX, after);
            for (int i = 0; i < 16; ++i) {
                // Exact equality is right here: a matrix restored from the stack is the same bit
                // for bit, while undoing a transform by its inverse could leave rounding errors.
                EXPECT_EQ(after[i], before[i]);
            }
        }
    }
    // Puts the -4 to 4 view back and leaves the modelview stack current.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -4, 4, -4, 4);
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(PrimitivesTest, RayModeDrawsNothingButStillAppliesTheMode) {
    std::string path = TestFilePath("primitives.ray");
    // Chosen before ray mode begins, and nothing is drawn in between, so the GL_LINE found at the
    // end must have been applied by the calls made in ray mode.
    SetRenderMode(RenderMode::Wireframe);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(BeginRayFile(path.c_str()));
    testing::internal::GetCapturedStderr();
    Vector3 points[2] = {{0, 0, 0}, {1, 1, 1}};
    Feedback drawn = RecordFeedback([&] {
        RenderSphere(1);
        RenderBox(1, 1, 1);
        RenderHexCylinder(1, 1, 1);
        RenderCylinder(1, 1, 1);
        RenderTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0);
        // The same points serve as lower edge, upper edge and normals; their values don't matter,
        // since no geometry may reach GL.
        RenderTriangleStrip(points, points, points, 2);
    });
    // Ends ray mode, so that later drawing reaches GL again.
    EXPECT_TRUE(EndRayFile());
    EXPECT_TRUE(drawn.polygons.empty());
    EXPECT_EQ(drawn.lines, 0);
    GLint polygon[2];
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    EXPECT_EQ(polygon[0], GL_LINE);
}

}  // namespace
