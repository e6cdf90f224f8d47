// Draws the pencil figure from a set of control values through the primitives of the
// drawing back end.
#include "model/pencil_drawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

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

    void Body(double lengthScale);
    void Attach(const BodySample& sample, void (FigureDrawing::*drawPart)());
    void ArmsOnBody();
    void EyesOnBody();
    void EraserOnBody();
    void Arm(bool left);
    void Hand(bool left);
    void Finger(double curl);
    void Eyes();
    void Eye();
    void EraserEnd();

    const PencilControlValues& controls;
};

void SetBodyColours() {
    SetMaterialAmbient(0.2f, 0.2f, 0.2f);
    SetMaterialDiffuse(1, 0.86f, 0);
}

void FigureDrawing::Figure() {
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(0.5f, 0.5f, 0);
    glPushMatrix();
    glTranslated(-2.5, 0, -2.5);
    RenderBox(5, 0.01f, 5);
    glPopMatrix();

    double w = Control(PencilWidth), h = Control(Height);
    glPushMatrix();
    glTranslated(Control(XPosition), Control(YPosition), Control(ZPosition));
    glRotated(-90, 1, 0, 0);
    glRotated(Control(TiltAzimuth), 0, 0, 1);
    glRotated(Control(Tilt), 1, 0, 0);
    glScaled(w, w, h);

    glPushMatrix();
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(0.85f, 0.85f, 0.655f);
    RenderHexCylinder(1, 0, 0.5);

    glPushMatrix();
    Body(10);
    glPopMatrix();

    glPopMatrix();
    glPopMatrix();
}

void FigureDrawing::Body(double lengthScale) {
    SetBodyColours();
    glTranslated(0, 0, 1);
    std::vector<BodySample> samples = SweepBody(BodyCurveFor(controls, lengthScale));
    Vector3 previousRing[kBodySides + 1] = {};
    for (const BodySample& sample : samples) {
        // The strip closes the tube by repeating the first pair.
        Vector3 ring[kBodySides + 1], normals[kBodySides + 1];
        for (int k = 0; k <= kBodySides; ++k) {
            ring[k] = sample.ring[k % kBodySides];
            normals[k] = sample.normals[k % kBodySides];
        }
        RenderTriangleStrip(previousRing, ring, normals, kBodySides + 1);
        if (sample.arms) {
            Attach(sample, &FigureDrawing::ArmsOnBody);
        }
        if (sample.eyes) {
            Attach(sample, &FigureDrawing::EyesOnBody);
        }
        if (sample.eraser) {
            Attach(sample, &FigureDrawing::EraserOnBody);
        }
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
    glPushMatrix();
    glTranslated(placement.centre.x, placement.centre.y, placement.centre.z);
    glScaled(1 / w, 1 / w, 1 / h);
    if (placement.rotated) {
        glRotated(placement.angle, placement.axis.x, placement.axis.y, placement.axis.z);
    }
    (this->*drawPart)();
    glPopMatrix();
}

void FigureDrawing::ArmsOnBody() {
    glScaled(Control(PencilWidth), Control(PencilWidth), Control(Height));
    Arm(false);
    Arm(true);
    SetBodyColours();
}

void FigureDrawing::EyesOnBody() {
    glScaled(Control(PencilWidth), Control(PencilWidth), Control(Height));
    glTranslated(0, 0, -0.8);
    glRotated(-90, 0, 1, 0);
    glTranslated(0, 0, 0.65);
    Eyes();
    SetBodyColours();
}

void FigureDrawing::EraserOnBody() {
    glScaled(Control(PencilWidth) * 0.5, Control(PencilWidth) * 0.5, Control(Height) * 0.5);
    EraserEnd();
}

void FigureDrawing::Arm(bool left) {
    // The left arm reads the controls seven places on, and is the mirror image in y.
    int side = left ? LArmInOut - RArmInOut : 0;
    double w = Control(PencilWidth), h = Control(Height);
    glPushMatrix();
    if (left) {
        glScaled(1, -1, 1);
    }
    glTranslated(0, 0.525, 0);
    glScaled(2 * h, 2 * h, 2 * w / h);
    glRotated(90, 1, 0, 0);
    glRotated(-90, 0, 1, 0);

    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(1, 1, 1);
    RenderSphere(0.1);

    glRotated(-Control(RArmInOut + side), 0, 1, 0);
    glRotated(-Control(RArmUpDown + side), 1, 0, 0);
    glRotated(-Control(RShoulderRotate + side), 0, 0, 1);
    RenderCylinder(1.3, 0.1, 0.1);
    glTranslated(0, 0, 1.3);

    glPushMatrix();
    RenderSphere(0.1);
    glRotated(Control(RElbow + side), 0, 1, 0);
    glRotated(Control(RWristRotate + side), 0, 0, 1);
    RenderCylinder(1, 0.1, 0.087);
    glTranslated(0, 0, 1);
    glRotated(Control(RWristUp + side), 1, 0, 0);
    glTranslated(0, 0, 0.1);

    glPushMatrix();
    glPushMatrix();
    glScaled(1, 0.5, 1);
    RenderSphere(0.2);
    glPopMatrix();
    Hand(left);
    glPopMatrix();
    glPopMatrix();
    glPopMatrix();
}

void FigureDrawing::Hand(bool left) {
    double curl = Control(left ? LFingerCurl : RFingerCurl);
    glPushMatrix();
    glTranslated(0, 0.05, 0);

    glPushMatrix();
    glScaled(1, 1, 0.6);
    glRotated(-25, 0, 1, 0);
    glTranslated(-0.1, 0, 0.01);
    glRotated(5, 0, 1, 1);
    Finger(curl);
    glPopMatrix();

    glPushMatrix();
    glScaled(1, 1, 0.85);
    glRotated(-12, 0, 1, 0);
    glTranslated(-0.05, 0, 0.01);
    Finger(curl);
    glPopMatrix();

    glPushMatrix();
    glScaled(1, 1, 0.93);
    glTranslated(0, 0, 0.01);
    Finger(curl);
    glPopMatrix();

    glPushMatrix();
    glScaled(1, 1, 0.85);
    glRotated(12, 0, 1, 0);
    glTranslated(0.05, 0, 0.01);
    Finger(curl);
    glPopMatrix();

    glPushMatrix();
    glTranslated(0.1, -0.06, -0.1);
    glRotated(70, 0, 1, 0);
    glRotated(-20, 0, 0, 1);
    glScaled(1, 1, 0.55);
    Finger(curl);
    glPopMatrix();

    glPopMatrix();
}

void FigureDrawing::Finger(double curl) {
    glPushMatrix();
    glTranslated(0, 0, 0.125);
    RenderSphere(0.05);
    for (int joint = 0; joint < 2; ++joint) {
        glRotated(curl, 1, 0, 0);
        RenderCylinder(0.25, 0.05, 0.05);
        glTranslated(0, 0, 0.25);
        RenderSphere(0.05);
    }
    glPopMatrix();
}

void FigureDrawing::Eyes() {
    glPushMatrix();
    glScaled(0.25, 0.5, 0.5);
    glTranslated(0, -1, 0);
    Eye();
    glTranslated(0, 2, 0);
    Eye();
    glPopMatrix();
}

void FigureDrawing::Eye() {
    glPushMatrix();
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(1, 1, 1);
    RenderCylinder(0.1, 1, 1);
    glTranslated(-0.5, 0, 0.01);
    glScaled(0.3, 0.3, 1);
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(0, 0, 0);
    RenderCylinder(0.2, 1, 1);
    glPopMatrix();
}

void FigureDrawing::EraserEnd() {
    glPushMatrix();
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(0.5f, 0.5f, 0.5f);
    RenderCylinder(0.75, 1, 1);
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(1, 0, 0);
    glTranslated(0, 0, 0.75);
    RenderCylinder(0.3375, 1, 1);
    glPopMatrix();
}

}  // namespace

void DrawPencilFigure(const PencilControlValues& controls) {
    FigureDrawing(controls).Figure();
}
