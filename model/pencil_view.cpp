// Draws the pencil figure from its controls through the primitives of the drawing back end.
#include "model/pencil_view.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "drawing/draw_settings.h"
#include "drawing/primitives.h"
#include "model/pencil_body.h"
#include "model/pencil_main.h"
#include "model/pose_check.h"
#include "shell/modeler_application.h"

namespace {

double Control(int index) {
    return ModelerApplication::Singleton()->SliderValue(index);
}

PencilControlValues CurrentControls() {
    PencilControlValues values;
    for (int i = 0; i < PencilControlCount; ++i) {
        values[i] = Control(i);
    }
    return values;
}

void Attach(const BodySample& sample, void (*drawPart)()) {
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
    drawPart();
    glPopMatrix();
}

void SetBodyColours() {
    SetMaterialAmbient(0.2f, 0.2f, 0.2f);
    SetMaterialDiffuse(1, 0.86f, 0);
}

void DrawArms() {
    glScaled(Control(PencilWidth), Control(PencilWidth), Control(Height));
    DrawArm(false);
    DrawArm(true);
    SetBodyColours();
}

void DrawEyesOnBody() {
    glScaled(Control(PencilWidth), Control(PencilWidth), Control(Height));
    glTranslated(0, 0, -0.8);
    glRotated(-90, 0, 1, 0);
    glTranslated(0, 0, 0.65);
    DrawEyes();
    SetBodyColours();
}

void DrawEraserOnBody() {
    glScaled(Control(PencilWidth) * 0.5, Control(PencilWidth) * 0.5, Control(Height) * 0.5);
    DrawEraserEnd();
}

}  // namespace

PencilView::PencilView(int x, int y, int w, int h, const char* label)
    : ModelerView(x, y, w, h, label) {}

ModelerView* CreatePencilView(int x, int y, int w, int h, const char* label) {
    return new PencilView(x, y, w, h, label);
}

void PencilView::draw() {
    ModelerView::draw();

    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(0.5f, 0.5f, 0);
    glPushMatrix();
    glTranslated(-2.5, 0, -2.5);
    RenderBox(5, 0.01f, 5);
    glPopMatrix();

    CheckPose(&lastAnimation);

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
    DrawPencilBody(10);
    glPopMatrix();

    glPopMatrix();
    glPopMatrix();
}

void PencilView::DrawPencilBody(double lengthScale) {
    SetBodyColours();
    glTranslated(0, 0, 1);
    std::vector<BodySample> samples = SweepBody(BodyCurveFor(CurrentControls(), lengthScale));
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
            Attach(sample, DrawArms);
        }
        if (sample.eyes) {
            Attach(sample, DrawEyesOnBody);
        }
        if (sample.eraser) {
            Attach(sample, DrawEraserOnBody);
        }
        std::copy(ring, ring + kBodySides + 1, previousRing);
    }
}

void DrawArm(bool left) {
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
    DrawHand(left);
    glPopMatrix();
    glPopMatrix();
    glPopMatrix();
}

void DrawHand(bool left) {
    double curl = Control(left ? LFingerCurl : RFingerCurl);
    glPushMatrix();
    glTranslated(0, 0.05, 0);

    glPushMatrix();
    glScaled(1, 1, 0.6);
    glRotated(-25, 0, 1, 0);
    glTranslated(-0.1, 0, 0.01);
    glRotated(5, 0, 1, 1);
    DrawFinger(curl);
    glPopMatrix();

    glPushMatrix();
    glScaled(1, 1, 0.85);
    glRotated(-12, 0, 1, 0);
    glTranslated(-0.05, 0, 0.01);
    DrawFinger(curl);
    glPopMatrix();

    glPushMatrix();
    glScaled(1, 1, 0.93);
    glTranslated(0, 0, 0.01);
    DrawFinger(curl);
    glPopMatrix();

    glPushMatrix();
    glScaled(1, 1, 0.85);
    glRotated(12, 0, 1, 0);
    glTranslated(0.05, 0, 0.01);
    DrawFinger(curl);
    glPopMatrix();

    glPushMatrix();
    glTranslated(0.1, -0.06, -0.1);
    glRotated(70, 0, 1, 0);
    glRotated(-20, 0, 0, 1);
    glScaled(1, 1, 0.55);
    DrawFinger(curl);
    glPopMatrix();

    glPopMatrix();
}

void DrawFinger(double curl) {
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

void DrawEyes() {
    glPushMatrix();
    glScaled(0.25, 0.5, 0.5);
    glTranslated(0, -1, 0);
    DrawEye();
    glTranslated(0, 2, 0);
    DrawEye();
    glPopMatrix();
}

void DrawEye() {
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

void DrawEraserEnd() {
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
