// The choice of mesh writer by the name's ending, and the OBJ and STL writers.
#include "cli/mesh_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "cli/gltf_file.h"
#include "cli/gltf_rig.h"
#include "cli/output_kinds.h"
#include "drawing/figure_mesh.h"
#include "files/path_text.h"
#include "files/replace_file.h"

namespace {

void Print(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Print(std::string* text, const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    text->append(line, size_t(std::min<int>(length, sizeof line - 1)));
}

// The OBJ text and its material library: each part an object, each colour a material.
void ObjTexts(const std::string& library, const FigureMesh& mesh, std::string* obj,
              std::string* mtl) {
    *obj = std::string("# the pencil figure, written by pencil-render\nmtllib ") +
           LastNameOf(library) + "\n";
    *mtl = "# the pencil figure's colours, written by pencil-render\n";
    std::map<std::string, bool> written;
    size_t first = 1;  // OBJ counts vertices from 1, across the whole file
    for (const MeshPart& part : mesh.Parts()) {
        const MeshMaterial& material = part.material;
        if (!written[material.name]) {
            written[material.name] = true;
            Vector3 a = material.ambient, d = material.diffuse;
            Print(mtl, "newmtl %s\n", material.name.c_str());
            Print(mtl, "Ka %.9g %.9g %.9g\n", a.x, a.y, a.z);
            Print(mtl, "Kd %.9g %.9g %.9g\n", d.x, d.y, d.z);
            *mtl += "Ks 0 0 0\nillum 1\n";
        }
        // Readers of OBJ take a name up to its first space.
        std::string name = part.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        *obj += "o " + name + "\nusemtl " + material.name + "\n";
        for (Vector3 p : part.positions) {
            Print(obj, "v %.9g %.9g %.9g\n", p.x, p.y, p.z);
        }
        for (Vector3 n : part.normals) {
            Print(obj, "vn %.9g %.9g %.9g\n", n.x, n.y, n.z);
        }
        for (size_t k = 0; k + 2 < part.indices.size(); k += 3) {
            size_t a = first + part.indices[k], b = first + part.indices[k + 1],
                   c = first + part.indices[k + 2];
            Print(obj, "f %zu//%zu %zu//%zu %zu//%zu\n", a, a, b, b, c, c);
        }
        first += part.positions.size();
    }
}

// Both files whole, or neither changed: the OBJ names its library, and a library of other
// colours would turn its materials grey.
SaveResult WriteObj(const std::string& path, const FigureMesh& mesh) {
    std::string library = MaterialLibraryOf(path), obj, mtl;
    ObjTexts(library, mesh, &obj, &mtl);
    Replacement objSave = BeginReplacement(path.c_str(), "wb");
    if (!objSave.file) {
        return SaveResult::Failed(objSave.error, path);
    }
    Replacement librarySave = BeginReplacement(library.c_str(), "wb");
    if (!librarySave.file) {
        return SaveResult::Failed(librarySave.error, library);
    }
    std::fwrite(mtl.data(), 1, mtl.size(), librarySave.file);
    std::fwrite(obj.data(), 1, obj.size(), objSave.file);
    SaveResult saved = FinishReplacements({&librarySave, &objSave});
    // Each is named as the command named it, not as the end of its links.
    if (!saved) {
        saved.failed = saved.failed == librarySave.target ? library : path;
    }
    return saved;
}

// Binary STL: an 80-byte header, the triangle count, and each triangle's facing and
// corners as little-endian floats, as here, with two bytes of no attributes; the triangles
// of each surface given, one after another.
SaveResult WriteStl(const std::string& path, const std::vector<MeshSurface>& surfaces) {
    constexpr size_t kHeaderBytes = 80, kTriangleBytes = 50;
    size_t triangles = 0;
    for (const MeshSurface& surface : surfaces) {
        triangles += surface.indices.size() / 3;
    }
    uint32_t count = uint32_t(triangles);
    // Streamed, a triangle at a time: a printable solid has millions.
    Replacement save = BeginReplacement(path.c_str(), "wb");
    if (!save.file) {
        return FinishReplacement(save);
    }
    unsigned char header[kHeaderBytes + sizeof count] = {};
    const char title[] = "the pencil figure, written by pencil-render";
    std::memcpy(header, title, sizeof title - 1);
    std::memcpy(&header[kHeaderBytes], &count, sizeof count);
    std::fwrite(header, sizeof header, 1, save.file);
    for (const auto& [positions, indices] : surfaces) {
        for (size_t k = 0; k + 2 < indices.size(); k += 3) {
            Vector3 a = positions[indices[k]], b = positions[indices[k + 1]],
                    c = positions[indices[k + 2]];
            // A facet with no area of its own says so by a zero normal, as STL readers take it.
            Vector3 facing;
            FaceNormal(a, b, c, &facing);
            unsigned char facet[kTriangleBytes] = {};
            unsigned char* at = facet;
            for (Vector3 v : {facing, a, b, c}) {
                std::memcpy(at, &v, sizeof v);
                at += sizeof v;
            }
            std::fwrite(facet, sizeof facet, 1, save.file);
        }
    }
    return FinishReplacement(save);
}

SaveResult WriteStl(const std::string& path, const FigureMesh& mesh) {
    std::vector<MeshSurface> parts;
    for (const MeshPart& part : mesh.Parts()) {
        parts.push_back({part.positions, part.indices});
    }
    return WriteStl(path, parts);
}

// The rig of the scene's one frame.
Rig RigOf(const MeshScene& scene) {
    RigBuilder rig;
    rig.AddFrame(*scene.mesh, CameraNodeOf(scene));
    return rig.Finish();
}

}  // namespace

Matrix4 MeshFilePlacement(const std::string& path, double scale) {
    float s = float(scale);
    if (OutputKindOf(path, OutputFamily::Mesh) != OutputKind::Stl) {
        return ScalingMatrix(s, s, s);
    }
    // (x, y, z) to (x, -z, y - kFloorTop), then scaled.
    return Matrix4(s, 0, 0, 0, 0, 0, -s, 0, 0, s, 0, -s * kFloorTop, 0, 0, 0, 1);
}

void MeshAnimation::AddFrame(const MeshScene& scene) {
    rig.AddFrame(*scene.mesh, CameraNodeOf(scene));
    if (!begun) {
        first = scene;
        first.mesh = nullptr;
        begun = true;
    }
}

SaveResult MeshAnimation::Write(const std::string& path) const {
    bool binary = OutputKindOf(path, OutputFamily::Mesh) == OutputKind::Glb;
    return WriteGltfFile(path, rig.Finish(), first, framesPerSecond, binary);
}

SaveResult WriteStlFile(const std::string& path, const MeshSurface& surface) {
    return WriteStl(path, std::vector<MeshSurface>{surface});
}

SaveResult WriteMeshFile(const std::string& path, const MeshScene& scene) {
    std::optional<OutputKind> kind = OutputKindOf(path, OutputFamily::Mesh);
    if (!kind) {
        return SaveResult::Failed(EINVAL, path);
    }
    switch (*kind) {
        case OutputKind::Obj:
            return WriteObj(path, *scene.mesh);
        case OutputKind::Stl:
            return WriteStl(path, *scene.mesh);
        case OutputKind::Glb:
        case OutputKind::Gltf:
            return WriteGltfFile(path, RigOf(scene), scene, 0, *kind == OutputKind::Glb);
        case OutputKind::Png:
        case OutputKind::Bmp:
        case OutputKind::Mp4:
        case OutputKind::Webm:
        case OutputKind::Gif:
        case OutputKind::Ray:
            break;
    }
    return SaveResult::Failed(EINVAL, path);
}
