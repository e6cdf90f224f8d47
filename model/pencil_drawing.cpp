// Draws the pencil figure from a set of control values through the primitives of the
// drawing back end, each named as the part of the figure it is.
#include "model/pencil_drawing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/figure_mesh.h"
#include "drawing/primitives.h"
#include "model/pencil_body.h"

namespace {

// One drawing of the figure, reading the controls it was made with.
class FigureDrawing {
  public:
    explicit FigureDrawing(const PencilControlValues& controls) : controls(controls) {}

    void Figure();

  private:
    double Control(int index) const { return controls[index]; }
    // The name of a part, after the names of what it belongs to: "left arm's thumb's tip".
    std::string Part(const char* name) const { return owners + name; }

    void Body(double lengthScale);
    void Attach(const BodySample& sample, void (FigureDrawing::*drawPart)());
    void ArmsOnBody();
    void EyesOnBody();
    void EraserOnBody();
    void Arm(bool left);
    void Hand(bool left);
    // A finger, placed on the hand by placeOnHand's transforms.
    void Finger(double curl, const char* finger, void (*placeOnHand)());
    void Eyes();
    void Eye(const std::string& eye);
    void EraserEnd();

    // Held by reference, so the values must outlive the drawing. Both callers use a temporary
    // FigureDrawing that ends with its own statement.
    const PencilControlValues& controls;
    std::string owners;
    int bodyStrips = 0;
};

// Names what is drawn while it lasts as belonging to owner ("right arm's ").
class Owned {
  public:
    // Keeps the whole prefix as it stood before appending, so nested owners build up "left arm's
    // thumb's " and each destructor takes off just its own part. This relies on owners ending in
    // the reverse order of their making, as locals do.
    Owned(std::string* owners, const char* owner) : owners(owners), kept(*owners) {
        *owners += owner;
    }
    ~Owned() { *owners = kept; }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

  private:
    std::string* owners;
    std::string kept;
};

// The colours of what is drawn next: a grey ambient and a diffuse colour, and what they
// colour.
void SetColours(const char* material, float ambient, float r, float g, float b) {
    NameMaterial(material);
    SetMaterialAmbient(ambient, ambient, ambient);
    SetMaterialDiffuse(r, g, b);
}

// Run before the body and again after the arms and after the eyes, which leave their own colours
// set for the body strips that follow.
void SetBodyColours() {
    SetColours("body", 0.2f, 1, 0.86f, 0);
}

void FigureDrawing::Figure() {
    SetColours("floor", 0.1f, 0.5f, 0.5f, 0);
    {
        PushedTransform floor;
        Translate(-kFloorSide / 2, 0, -kFloorSide / 2);
        RenderBox(kFloorSide, kFloorTop, kFloorSide, "floor");
    }

    double w = Control(PencilWidth), h = Control(Height);
    // Lasts until Figure returns, so it also undoes the moves that Body makes without a push of
    // its own.
    PushedTransform figure;
    Translate(Control(XPosition), Control(YPosition), Control(ZPosition));
    // The figure is built along +z; this turn stands it up along the scene's +y.
    Rotate(-90, 1, 0, 0);
    Rotate(Control(TiltAzimuth), 0, 0, 1);
    Rotate(Control(Tilt), 1, 0, 0);
    // Set last, so it acts first on the points: width across the pencil, height along it.
    Scale(w, w, h);
    Joint("pencil figure");

    SetColours("tip", 0.1f, 0.85f, 0.85f, 0.655f);
    RenderHexCylinder(1, 0, 0.5, "tip");
    Body(10);
}

void FigureDrawing::Body(double lengthScale) {
    SetBodyColours();
    Translate(0, 0, 1);
    Joint("body");
    std::vector<BodySample> samples = SweepBody(BodyCurveFor(controls, lengthScale));
    // The first strip has no sampled ring before it and starts from these initial points.
    Vector3 previousRing[kBodySides + 1] = {};
    for (const BodySample& sample : samples) {
        // The strip closes the tube by repeating the first pair.
        Vector3 ring[kBodySides + 1], normals[kBodySides + 1];
        for (int k = 0; k <= kBodySides; ++k) {
            ring[k] = sample.ring[k % kBodySides];
            normals[k] = sample.normals[k % kBodySides];
        }
        RenderTriangleStrip(previousRing, ring, normals, kBodySides + 1,
                            "body strip " + std::to_string(++bodyStrips));
        if (sample.arms) {
            Attach(sample, &FigureDrawing::ArmsOnBody);
        }
        if (sample.eyes) {
            Attach(sample, &FigureDrawing::EyesOnBody);
        }
        if (sample.eraser) {
            Attach(sample, &FigureDrawing::EraserOnBody);
        }
        // The next strip starts on exactly this ring, which leaves no gap between strips.
        std::copy(ring, ring + kBodySides + 1, previousRing);
    }
}

void FigureDrawing::Attach(const BodySample& sample, void (FigureDrawing::*drawPart)()) {
    double w = Control(PencilWidth), h = Control(Height);
    // At a width or height of 0 the part has no size, and its placement no inverse scale;
    // GL keeps the inverse in single precision, where it must be finite too.
    if (!(w != 0 && h != 0 && FiniteAsFloat(1 / w) && FiniteAsFloat(1 / h))) {
        return;
    }
    AttachmentPlacement placement = PlaceAttachment(sample);
    PushedTransform attached;
    Translate(placement.centre.x, placement.centre.y, placement.centre.z);
    // Cancels the figure's scale before turning, because a turn under unequal scales would skew
    // the part. Each drawPart then puts width and height back along the part's own turned axes.
    Scale(1 / w, 1 / w, 1 / h);
    if (placement.rotated) {
        Rotate(placement.angle, placement.axis.x, placement.axis.y, placement.axis.z);
    }
    (this->*drawPart)();
}

void FigureDrawing::ArmsOnBody() {
    Scale(Control(PencilWidth), Control(PencilWidth), Control(Height));
    // Arm pushes the matrix itself, so both arms start from the same frame.
    Arm(false);
    Arm(true);
    SetBodyColours();
}

void FigureDrawing::EyesOnBody() {
    Scale(Control(PencilWidth), Control(PencilWidth), Control(Height));
    Translate(0, 0, -0.8);
    // Turns z to point along -x, so the next move carries the eyes 0.65 out sideways, not along
    // the body.
    Rotate(-90, 0, 1, 0);
    Translate(0, 0, 0.65);
    Eyes();
    SetBodyColours();
}

void FigureDrawing::EraserOnBody() {
    // Half scale makes the radius 1 of the eraser end come out as 0.5 of the width, the same as
    // the tip's wide end.
    Scale(Control(PencilWidth) * 0.5, Control(PencilWidth) * 0.5, Control(Height) * 0.5);
    EraserEnd();
}

// Works down the arm as a chain: each turn or move stays on the matrix and carries all that is
// drawn after it, so the order of the steps is the order of the joints.
void FigureDrawing::Arm(bool left) {
    // The left arm reads the controls seven places on, and is the mirror image in y.
    int side = left ? LArmInOut - RArmInOut : 0;
    double w = Control(PencilWidth), h = Control(Height);
    Owned arm(&owners, left ? "left arm's " : "right arm's ");
    PushedTransform shoulder;
    if (left) {
        // Mirrors the turns below as well, so equal control values give symmetrical arms.
        Scale(1, -1, 1);
    }
    Translate(0, 0.525, 0);
    // Joined with the scale from ArmsOnBody, this gives 2wh, 2wh and 2w: for w = 0.4 and h = 0.7,
    // 0.56 across and 0.8 along z. Attach has already turned away a height of 0, so the division
    // holds.
    Scale(2 * h, 2 * h, 2 * w / h);
    Rotate(90, 1, 0, 0);
    Rotate(-90, 0, 1, 0);

    SetColours("arm", 0.1f, 1, 1, 1);
    RenderSphere(0.1, Part("shoulder"));

    // With the other two angles at 0, an in/out of 0 points the arm along -x and 90 points it
    // straight out from the body along +y.
    Rotate(-Control(RArmInOut + side), 0, 1, 0);
    Rotate(-Control(RArmUpDown + side), 1, 0, 0);
    Rotate(-Control(RShoulderRotate + side), 0, 0, 1);
    Joint(Part("shoulder joint"));
    RenderCylinder(1.3, 0.1, 0.1, Part("upper arm"));
    Translate(0, 0, 1.3);

    PushedTransform elbow;
    RenderSphere(0.1, Part("elbow"));
    Rotate(Control(RElbow + side), 0, 1, 0);
    // Turned before the forearm is drawn, so the forearm twists together with the hand.
    Rotate(Control(RWristRotate + side), 0, 0, 1);
    Joint(Part("elbow joint"));
    RenderCylinder(1, 0.1, 0.087, Part("forearm"));
    Translate(0, 0, 1);
    Rotate(Control(RWristUp + side), 1, 0, 0);
    Joint(Part("wrist"));
    Translate(0, 0, 0.1);

    {
        // The flattening must end with this block, or the fingers would be flattened too.
        PushedTransform palm;
        Scale(1, 0.5, 1);
        RenderSphere(0.2, Part("palm"));
    }
    Hand(left);
}

void FigureDrawing::Hand(bool left) {
    double curl = Control(left ? LFingerCurl : RFingerCurl);
    PushedTransform hand;
    Translate(0, 0.05, 0);

    Finger(curl, "first finger's ", [] {
        // Shortens the finger along the hand's z: its two 0.25 bones span 0.3 in place of 0.5.
        Scale(1, 1, 0.6);
        Rotate(-25, 0, 1, 0);
        Translate(-0.1, 0, 0.01);
        Rotate(5, 0, 1, 1);
    });

    Finger(curl, "second finger's ", [] {
        Scale(1, 1, 0.85);
        Rotate(-12, 0, 1, 0);
        Translate(-0.05, 0, 0.01);
    });

    Finger(curl, "third finger's ", [] {
        Scale(1, 1, 0.93);
        Translate(0, 0, 0.01);
    });

    Finger(curl, "fourth finger's ", [] {
        Scale(1, 1, 0.85);
        Rotate(12, 0, 1, 0);
        Translate(0.05, 0, 0.01);
    });

    Finger(curl, "thumb's ", [] {
        Translate(0.1, -0.06, -0.1);
        Rotate(70, 0, 1, 0);
        Rotate(-20, 0, 0, 1);
        // Scaled after the turns, unlike the fingers, so the thumb shortens along its own length.
        Scale(1, 1, 0.55);
    });
}

void FigureDrawing::Finger(double curl, const char* finger, void (*placeOnHand)()) {
    Owned owned(&owners, finger);
    const char* bones[2] = {"first bone", "second bone"};
    const char* turns[2] = {"first joint", "second joint"};
    const char* joints[2] = {"middle joint", "tip"};
    PushedTransform placed;
    placeOnHand();
    Translate(0, 0, 0.125);
    RenderSphere(0.05, Part("knuckle"));
    for (int joint = 0; joint < 2; ++joint) {
        // The same curl is added at both joints: at 90 the first bone stands square to the hand
        // and the second points back, at 180.
        Rotate(curl, 1, 0, 0);
        Joint(Part(turns[joint]));
        RenderCylinder(0.25, 0.05, 0.05, Part(bones[joint]));
        Translate(0, 0, 0.25);
        RenderSphere(0.05, Part(joints[joint]));
    }
}

void FigureDrawing::Eyes() {
    PushedTransform eyes;
    Scale(0.25, 0.5, 0.5);
    Translate(0, -1, 0);
    Eye("left eye");
    Translate(0, 2, 0);
    Eye("right eye");
}

void FigureDrawing::Eye(const std::string& eye) {
    PushedTransform placed;
    // Comes before Owned, so the joint is plain "left eye" while the parts become "left eye's
    // white" and "left eye's pupil".
    Joint(eye);
    Owned owned(&owners, (eye + "'s ").c_str());
    SetColours("eye", 0.1f, 1, 1, 1);
    RenderCylinder(0.1, 1, 1, Part("white"));
    // The pupil runs from 0.01 to 0.21, past the white's end at 0.1, so it stands out in front.
    Translate(-0.5, 0, 0.01);
    Scale(0.3, 0.3, 1);
    SetColours("pupil", 0.1f, 0, 0, 0);
    RenderCylinder(0.2, 1, 1, Part("pupil"));
}

void FigureDrawing::EraserEnd() {
    PushedTransform eraser;
    Joint("eraser end");
    SetColours("band", 0.1f, 0.5f, 0.5f, 0.5f);
    RenderCylinder(0.75, 1, 1, "band");
    SetColours("eraser", 0.1f, 1, 0, 0);
    Translate(0, 0, 0.75);
    RenderCylinder(0.3375, 1, 1, "eraser");
}

}  // namespace

void DrawPencilFigure(const PencilControlValues& controls) {
    FigureDrawing(controls).Figure();
}

FigureMesh MeshOfPencilFigure(const PencilControlValues& controls, const Matrix4& placement,
                              bool keepsTree) {
    FigureMesh mesh(keepsTree);
    // Goes in before the figure's own transforms, which makes it the outermost and the last to act
    // on a point.
    mesh.Transform(placement);
    MeshOpen open(&mesh);
    FigureDrawing(controls).Figure();
    return mesh;
}
