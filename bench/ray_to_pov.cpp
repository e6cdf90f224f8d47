// Writes a ray file as a POV-Ray scene of the same primitives, transforms, materials, light
// and camera, for timing POV-Ray against zul-trace on the same work.
//     ray_to_pov SCENE.ray OUT.pov WIDTH HEIGHT [eye]
// POV-Ray's space is left-handed, so every point is mirrored in z on the way: the picture is
// the same. Its ambient term is 0.2 of the pigment, which is the material's ambient colour in
// the modeler's files, where ambient and diffuse are one colour.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zul_trace/scene_parser.h"
#include "zul_trace/tracer.h"

namespace {

Vec3 Mirrored(Vec3 v) {
    return {v.x, v.y, -v.z};
}

// POV-Ray's matrix keyword: the 3 x 3 part by columns, then the translation.
void WriteMatrix(FILE* out, const Affine& toScene) {
    double m[3][4];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            m[r][c] = (r == 2 ? -1 : 1) * toScene.m[r][c];
        }
    }
    std::fprintf(out, "  matrix <%.9g,%.9g,%.9g, %.9g,%.9g,%.9g, %.9g,%.9g,%.9g, %.9g,%.9g,%.9g>\n",
                 m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2],
                 m[0][3], m[1][3], m[2][3]);
}

void WriteLook(FILE* out, const Material& material) {
    Vec3 d = material.diffuse;
    std::fprintf(out,
                 "  pigment { rgb <%.9g,%.9g,%.9g> }\n"
                 "  finish { ambient %.9g diffuse 1 specular 0 phong 0 }\n",
                 d.x, d.y, d.z, kAmbientLight);
}

bool HasArea(Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = Cross(b - a, c - a);
    return Dot(n, n) > 0;
}

void WriteMesh(FILE* out, const SceneObject& object) {
    std::fprintf(out, "mesh2 {\n  vertex_vectors { %zu", object.points.size());
    for (Vec3 p : object.points) {
        std::fprintf(out, ", <%.9g,%.9g,%.9g>", p.x, p.y, p.z);
    }
    size_t faces = 0;
    for (const auto& f : object.faces) {
        faces += HasArea(object.points[f[0]], object.points[f[1]], object.points[f[2]]);
    }
    std::fprintf(out, " }\n  face_indices { %zu", faces);
    for (const auto& f : object.faces) {
        if (HasArea(object.points[f[0]], object.points[f[1]], object.points[f[2]])) {
            std::fprintf(out, ", <%d,%d,%d>", f[0], f[1], f[2]);
        }
    }
    std::fprintf(out, " }\n");
}

// False for what zul-trace leaves out too: a cone of no height or no radius, a mesh of no
// face with an area.
bool WriteShape(FILE* out, const SceneObject& o) {
    switch (o.shape) {
        case Shape::Sphere:
            std::fprintf(out, "sphere {\n  <0,0,0>, 1\n");
            return true;
        case Shape::Box:
            std::fprintf(out, "box {\n  <-0.5,-0.5,-0.5>, <0.5,0.5,0.5>\n");
            return true;
        case Shape::Cone:
            if (o.height == 0 || (o.bottomRadius == 0 && o.topRadius == 0)) {
                return false;
            }
            std::fprintf(out, "cone {\n  <0,0,0>, %.9g, <0,0,%.9g>, %.9g\n", o.bottomRadius,
                         o.height, o.topRadius);
            return true;
        case Shape::Mesh:
            for (const auto& f : o.faces) {
                if (HasArea(o.points[f[0]], o.points[f[1]], o.points[f[2]])) {
                    WriteMesh(out, o);
                    return true;
                }
            }
            return false;
    }
    return false;
}

void WriteCamera(FILE* out, const Scene& scene, int width, int height, bool eye) {
    TraceOptions options;
    options.width = width;
    options.height = height;
    options.eyeCamera = eye;
    PinholeCamera c = CameraFor(scene, options);
    Vec3 at = Mirrored(c.position + c.forward);
    Vec3 from = Mirrored(c.position);
    double right = 2 * std::sqrt(Dot(c.right, c.right));
    double up = 2 * std::sqrt(Dot(c.up, c.up));
    // direction of length 1 with right and up at the picture's extent at that distance.
    std::fprintf(out,
                 "camera {\n  perspective\n  location <%.9g,%.9g,%.9g>\n"
                 "  direction <0,0,1>\n  right <%.9g,0,0>\n  up <0,%.9g,0>\n"
                 "  look_at <%.9g,%.9g,%.9g>\n}\n",
                 from.x, from.y, from.z, right, up, at.x, at.y, at.z);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: ray_to_pov SCENE.ray OUT.pov WIDTH HEIGHT [eye]\n", stderr);
        return 2;
    }
    Scene scene;
    std::string error;
    if (!ReadSceneFile(argv[1], &scene, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "#version 3.7;\nglobal_settings { assumed_gamma 1.0 ambient_light rgb 1 }\n"
                 "background { rgb 0 }\n");
    WriteCamera(out, scene, std::atoi(argv[3]), std::atoi(argv[4]),
                argc > 5 && std::string(argv[5]) == "eye");
    for (const SceneLight& light : scene.lights) {
        Vec3 from = Mirrored(-1000 * light.direction);
        std::fprintf(out,
                     "light_source {\n  <%.9g,%.9g,%.9g> color rgb <%.9g,%.9g,%.9g>\n"
                     "  parallel point_at <0,0,0>\n}\n",
                     from.x, from.y, from.z, light.colour.x, light.colour.y, light.colour.z);
    }
    for (const SceneObject& object : scene.objects) {
        if (WriteShape(out, object)) {
            WriteMatrix(out, object.toScene);
            WriteLook(out, object.material);
            std::fprintf(out, "}\n");
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
