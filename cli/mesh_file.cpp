// The mesh writers: glTF through tinygltf, OBJ and STL written directly.
#include "cli/mesh_file.h"

#include <sys/stat.h>
#include <tiny_gltf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <streambuf>

#include "cli/command_line.h"
#include "drawing/figure_mesh.h"
#include "files/replace_file.h"
#include "viewing/view_projection.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One material for each diffuse colour, named by it in a word that OBJ and MTL read whole.
std::string ColourName(Vector3 colour) {
    char name[32];
    std::snprintf(name, sizeof name, "diffuse_%02x%02x%02x", int(std::lround(colour.x * 255)),
                  int(std::lround(colour.y * 255)), int(std::lround(colour.z * 255)));
    return name;
}

// Appends the floats or indices to the buffer, as glTF stores them: little-endian, as here.
template <typename T>
void Append(const std::vector<T>& values, Bytes* buffer) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(values.data());
    buffer->insert(buffer->end(), bytes, bytes + values.size() * sizeof(T));
}

// The parts' positions, then their normals, then their indices: where each begins.
struct BufferLayout {
    size_t positionsAt = 0, normalsAt = 0, indicesAt = 0;
};

BufferLayout FillBuffer(const std::vector<MeshPart>& parts, Bytes* buffer) {
    size_t vertices = 0, indices = 0;
    for (const MeshPart& part : parts) {
        vertices += part.positions.size();
        indices += part.indices.size();
    }
    buffer->reserve(2 * vertices * sizeof(Vector3) + indices * sizeof(uint32_t));
    BufferLayout layout;
    for (const MeshPart& part : parts) {
        Append(part.positions, buffer);
    }
    layout.normalsAt = buffer->size();
    for (const MeshPart& part : parts) {
        Append(part.normals, buffer);
    }
    layout.indicesAt = buffer->size();
    for (const MeshPart& part : parts) {
        Append(part.indices, buffer);
    }
    return layout;
}

// Hands what a stream is given straight to a file.
class FileStreamBuffer : public std::streambuf {
  public:
    explicit FileStreamBuffer(FILE* file) : file(file) {}

  protected:
    int_type overflow(int_type c) override {
        return traits_type::eq_int_type(c, traits_type::eof()) || std::fputc(c, file) != EOF
                   ? traits_type::not_eof(c)
                   : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        return std::streamsize(std::fwrite(text, 1, size_t(count), file));
    }

  private:
    FILE* file;
};

tinygltf::Value NumbersRecord(const std::vector<std::pair<std::string, double>>& numbers) {
    tinygltf::Value::Object record;
    for (const auto& [name, value] : numbers) {
        record[name] = tinygltf::Value(value);
    }
    return tinygltf::Value(record);
}

// The camera's rotation as a unit quaternion (x, y, z, w): the view's rotation turns the
// scene into the eye's frame, so the camera's own is its transpose, whose columns are the
// view's right, up and backward directions.
std::vector<double> CameraRotation(const Matrix4& view) {
    double m[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r][c] = view[c][r];
        }
    }
    double x, y, z, w;
    double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        double s = 2 * std::sqrt(trace + 1);
        w = s / 4, x = (m[2][1] - m[1][2]) / s, y = (m[0][2] - m[2][0]) / s,
        z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        double s = 2 * std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s, x = s / 4, y = (m[0][1] + m[1][0]) / s,
        z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        double s = 2 * std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s, x = (m[0][1] + m[1][0]) / s, y = s / 4,
        z = (m[1][2] + m[2][1]) / s;
    } else {
        double s = 2 * std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s, x = (m[0][2] + m[2][0]) / s, y = (m[1][2] + m[2][1]) / s,
        z = s / 4;
    }
    double length = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / length, y / length, z / length, w / length};
}

// An accessor of count elements of the buffer view at byte offset at.
int AddAccessor(tinygltf::Model* model, int view, size_t at, size_t count, int componentType,
                int type) {
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.byteOffset = at;
    accessor.count = count;
    accessor.componentType = componentType;
    accessor.type = type;
    model->accessors.push_back(accessor);
    return int(model->accessors.size() - 1);
}

int AddBufferView(tinygltf::Model* model, size_t at, size_t length, int target, size_t stride) {
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = at;
    view.byteLength = length;
    view.target = target;
    view.byteStride = stride;
    model->bufferViews.push_back(view);
    return int(model->bufferViews.size() - 1);
}

// The positions of every part, then their normals, then their indices, each a buffer view;
// each part's accessors are its share of them.
tinygltf::Model GltfModel(const MeshScene& scene) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "pencil-render";
    const std::vector<MeshPart>& parts = scene.mesh->Parts();
    model.buffers.emplace_back();
    BufferLayout layout = FillBuffer(parts, &model.buffers[0].data);
    size_t bufferBytes = model.buffers[0].data.size();
    const size_t vertexBytes = sizeof(Vector3);
    int positionView = AddBufferView(&model, layout.positionsAt, layout.normalsAt,
                                     TINYGLTF_TARGET_ARRAY_BUFFER, vertexBytes);
    int normalView = AddBufferView(&model, layout.normalsAt, layout.indicesAt - layout.normalsAt,
                                   TINYGLTF_TARGET_ARRAY_BUFFER, vertexBytes);
    int indexView = AddBufferView(&model, layout.indicesAt, bufferBytes - layout.indicesAt,
                                  TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, 0);

    std::map<std::string, int> materials;
    tinygltf::Scene gltfScene;
    size_t vertex = 0, index = 0;
    for (const MeshPart& part : parts) {
        std::string colour = ColourName(part.diffuse);
        if (!materials.count(colour)) {
            tinygltf::Material material;
            material.name = colour;
            material.pbrMetallicRoughness.baseColorFactor = {part.diffuse.x, part.diffuse.y,
                                                             part.diffuse.z, 1};
            material.pbrMetallicRoughness.metallicFactor = 0;
            material.pbrMetallicRoughness.roughnessFactor = 1;
            // The window draws both sides of every surface, and the open tubes show inside.
            material.doubleSided = true;
            materials[colour] = int(model.materials.size());
            model.materials.push_back(material);
        }
        tinygltf::Primitive primitive;
        int at = AddAccessor(&model, positionView, vertex * vertexBytes, part.positions.size(),
                             TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3);
        Vector3 low = part.positions[0], high = part.positions[0];
        for (Vector3 p : part.positions) {
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
        }
        model.accessors[at].minValues = {low.x, low.y, low.z};
        model.accessors[at].maxValues = {high.x, high.y, high.z};
        primitive.attributes["POSITION"] = at;
        primitive.attributes["NORMAL"] =
            AddAccessor(&model, normalView, vertex * vertexBytes, part.normals.size(),
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3);
        primitive.indices =
            AddAccessor(&model, indexView, index * sizeof(uint32_t), part.indices.size(),
                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR);
        primitive.material = materials[colour];
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        vertex += part.positions.size();
        index += part.indices.size();

        tinygltf::Mesh mesh;
        mesh.name = part.name;
        mesh.primitives.push_back(primitive);
        model.meshes.push_back(mesh);
        tinygltf::Node node;
        node.name = part.name;
        node.mesh = int(model.meshes.size() - 1);
        gltfScene.nodes.push_back(int(model.nodes.size()));
        model.nodes.push_back(node);
    }

    // The model window's camera: its perspective, its eye and where it looks.
    tinygltf::Camera camera;
    camera.type = "perspective";
    camera.perspective.yfov = kFieldOfViewDegrees * M_PI / 180;
    camera.perspective.aspectRatio = scene.aspect;
    camera.perspective.znear = kNearPlane;
    camera.perspective.zfar = kFarPlane;
    model.cameras.push_back(camera);
    tinygltf::Node eye;
    eye.name = "camera";
    eye.camera = 0;
    eye.translation = {scene.view.eye.x, scene.view.eye.y, scene.view.eye.z};
    eye.rotation = CameraRotation(scene.view.rotation);
    gltfScene.nodes.push_back(int(model.nodes.size()));
    model.nodes.push_back(eye);

    gltfScene.name = "pencil figure";
    tinygltf::Value::Object made;
    made["camera"] = NumbersRecord(scene.camera);
    made["controls"] = NumbersRecord(scene.controls);
    gltfScene.extras = tinygltf::Value(made);
    model.scenes.push_back(gltfScene);
    model.defaultScene = 0;
    return model;
}

// Written as tinygltf serialises it, straight into the save.
bool WriteGltf(const std::string& path, const MeshScene& scene, bool binary) {
    tinygltf::Model model = GltfModel(scene);
    Replacement save = BeginReplacement(path.c_str(), "wb");
    if (!save.file) {
        return false;
    }
    FileStreamBuffer buffer(save.file);
    std::ostream out(&buffer);
    tinygltf::TinyGLTF writer;
    // A save left unfinished is abandoned as it goes.
    return writer.WriteGltfSceneToStream(&model, out, !binary, binary) && out &&
           FinishReplacement(save);
}

void Print(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Print(std::string* text, const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    text->append(line, size_t(std::min<int>(length, sizeof line - 1)));
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The OBJ text and its material library: each part an object, each colour a material.
void ObjTexts(const std::string& library, const FigureMesh& mesh, std::string* obj,
              std::string* mtl) {
    *obj = "# the pencil figure, written by pencil-render\nmtllib " + BaseName(library) + "\n";
    *mtl = "# the pencil figure's colours, written by pencil-render\n";
    std::map<std::string, bool> written;
    size_t first = 1;  // OBJ counts vertices from 1, across the whole file
    for (const MeshPart& part : mesh.Parts()) {
        std::string colour = ColourName(part.diffuse);
        if (!written[colour]) {
            written[colour] = true;
            Print(mtl, "newmtl %s\n", colour.c_str());
            Print(mtl, "Ka %.9g %.9g %.9g\n", part.ambient.x, part.ambient.y, part.ambient.z);
            Print(mtl, "Kd %.9g %.9g %.9g\n", part.diffuse.x, part.diffuse.y, part.diffuse.z);
            *mtl += "Ks 0 0 0\nillum 1\n";
        }
        // Readers of OBJ take a name up to its first space.
        std::string name = part.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        *obj += "o " + name + "\nusemtl " + colour + "\n";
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
bool WriteObj(const std::string& path, const FigureMesh& mesh, std::string* failed) {
    std::string library = MaterialLibraryOf(path), obj, mtl;
    ObjTexts(library, mesh, &obj, &mtl);
    Replacement objSave = BeginReplacement(path.c_str(), "wb");
    if (!objSave.file) {
        return false;
    }
    Replacement librarySave = BeginReplacement(library.c_str(), "wb");
    if (!librarySave.file) {
        *failed = library;
        return false;
    }
    std::fwrite(mtl.data(), 1, mtl.size(), librarySave.file);
    std::fwrite(obj.data(), 1, obj.size(), objSave.file);
    return FinishReplacements({&librarySave, &objSave}, failed);
}

// Binary STL: an 80-byte header, the triangle count, and each triangle's facing and
// corners as little-endian floats, as here, with two bytes of no attributes.
bool WriteStl(const std::string& path, const FigureMesh& mesh) {
    constexpr size_t kHeaderBytes = 80, kTriangleBytes = 50;
    uint32_t count = uint32_t(mesh.TriangleCount());
    Bytes bytes(kHeaderBytes + sizeof count + kTriangleBytes * size_t(count), 0);
    const char header[] = "the pencil figure, written by pencil-render";
    std::memcpy(bytes.data(), header, sizeof header - 1);
    std::memcpy(&bytes[kHeaderBytes], &count, sizeof count);
    unsigned char* at = &bytes[kHeaderBytes + sizeof count];
    for (const MeshPart& part : mesh.Parts()) {
        for (size_t k = 0; k + 2 < part.indices.size(); k += 3) {
            Vector3 a = part.positions[part.indices[k]], b = part.positions[part.indices[k + 1]],
                    c = part.positions[part.indices[k + 2]];
            // A facet with no area of its own says so by a zero normal, as STL readers take it.
            Vector3 facing;
            FaceNormal(a, b, c, &facing);
            for (Vector3 v : {facing, a, b, c}) {
                std::memcpy(at, &v, sizeof v);
                at += sizeof v;
            }
            at += 2;
        }
    }
    return ReplaceFileWith(path.c_str(), bytes);
}

}  // namespace

bool WriteMeshFile(const std::string& path, const MeshScene& scene, std::string* failed) {
    *failed = path;
    if (IsObjName(path)) {
        return WriteObj(path, *scene.mesh, failed);
    }
    if (EndsWithIgnoringCase(path, ".stl")) {
        return WriteStl(path, *scene.mesh);
    }
    return WriteGltf(path, scene, EndsWithIgnoringCase(path, ".glb"));
}
