// glTF written directly: the JSON made first, small beside the buffer, then the file streamed
// from the parts' own arrays into a save, so that running out of memory at any point leaves
// the save to abandon itself and the program to go on.
#include "cli/gltf_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "cli/mesh_file.h"
#include "drawing/figure_mesh.h"
#include "files/replace_file.h"
#include "viewing/view_projection.h"

namespace {

// glTF's numbers for the kinds of component, the targets of buffer views and the mode of a
// primitive's triangles.
constexpr int kFloatComponents = 5126, kUnsignedIntComponents = 5125;
constexpr int kVertexTarget = 34962, kIndexTarget = 34963;
constexpr int kTrianglesMode = 4;
// A .glb's header and chunk kinds: "glTF", version 2, "JSON" and "BIN".
constexpr uint32_t kGlbMagic = 0x46546C67, kGlbVersion = 2;
constexpr uint32_t kJsonChunk = 0x4E4F534A, kBinaryChunk = 0x004E4942;
constexpr char kDataUri[] = "data:application/octet-stream;base64,";

static_assert(sizeof(Vector3) == 3 * sizeof(float), "vertices are stored as glTF's VEC3");

// A JSON text made as it is written: members and elements separated, strings escaped,
// numbers as short as reads back exactly; indented two spaces a level when pretty.
class JsonText {
  public:
    explicit JsonText(bool pretty) : pretty(pretty) {}

    JsonText& Open(char bracket) {
        Element();
        text += bracket;
        levels.push_back({bracket == '{' ? '}' : ']', true});
        return *this;
    }
    JsonText& Close() {
        Level level = levels.back();
        levels.pop_back();
        if (!level.empty) {
            NewLine();
        }
        text += level.closing;
        return *this;
    }
    JsonText& Key(const char* key) {
        Element();
        Quoted(key);
        text += pretty ? ": " : ":";
        afterKey = true;
        return *this;
    }
    JsonText& Number(double value) {
        Element();
        char digits[32];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
        return *this;
    }
    JsonText& Whole(size_t value) {
        Element();
        text += std::to_string(value);
        return *this;
    }
    JsonText& True() {
        Element();
        text += "true";
        return *this;
    }
    JsonText& String(const std::string& value) {
        Element();
        Quoted(value);
        return *this;
    }
    JsonText& Numbers(std::initializer_list<double> values) {
        Open('[');
        for (double value : values) {
            Number(value);
        }
        return Close();
    }
    // Text written as it stands: the start of a value after its key, or what goes on with one
    // begun so.
    JsonText& Raw(const std::string& value) {
        afterKey = false;
        text += value;
        return *this;
    }
    // The text so far, which then starts again empty.
    std::string Take() { return std::move(text); }

  private:
    struct Level {
        char closing;
        bool empty;
    };

    // What comes before a member or element: a comma after another, and a new line.
    void Element() {
        if (afterKey) {
            afterKey = false;
            return;
        }
        if (levels.empty()) {
            return;
        }
        if (!levels.back().empty) {
            text += ',';
        }
        levels.back().empty = false;
        NewLine();
    }
    void NewLine() {
        if (pretty) {
            text += '\n';
            text.append(2 * levels.size(), ' ');
        }
    }
    void Quoted(const std::string& value) {
        text += '"';
        for (unsigned char c : value) {
            if (c == '"' || c == '\\') {
                text += '\\';
                text += char(c);
            } else if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                text += escaped;
            } else {
                text += char(c);
            }
        }
        text += '"';
    }

    bool pretty;
    bool afterKey = false;
    std::vector<Level> levels;
    std::string text;
};

// The camera's rotation as a unit quaternion (x, y, z, w): the view's rotation turns the
// scene into the eye's frame, so the camera's own is its transpose, whose columns are the
// view's right, up and backward directions.
std::array<double, 4> CameraRotation(const Matrix4& view) {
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

void NumbersRecord(const char* key, const std::vector<std::pair<std::string, double>>& numbers,
                   JsonText* json) {
    json->Key(key).Open('{');
    for (const auto& [name, value] : numbers) {
        json->Key(name.c_str()).Number(value);
    }
    json->Close();
}

// Where each part's vertices and indices begin, counted in vertices and indices, and the
// buffer's size: every part's positions, then their normals, then their indices.
struct BufferLayout {
    std::vector<size_t> vertexAt, indexAt;
    size_t vertices = 0, indices = 0;

    explicit BufferLayout(const std::vector<MeshPart>& parts) {
        for (const MeshPart& part : parts) {
            vertexAt.push_back(vertices);
            indexAt.push_back(indices);
            vertices += part.positions.size();
            indices += part.indices.size();
        }
    }
    size_t NormalsAt() const { return vertices * sizeof(Vector3); }
    size_t IndicesAt() const { return 2 * vertices * sizeof(Vector3); }
    size_t Bytes() const { return IndicesAt() + indices * sizeof(uint32_t); }
};

// Opens an accessor of count elements at byte at of the buffer view; the caller adds what
// else it holds and closes it.
void Accessor(size_t view, size_t at, size_t count, int components, const char* type,
              JsonText* json) {
    json->Open('{').Key("bufferView").Whole(view);
    if (at > 0) {
        json->Key("byteOffset").Whole(at);
    }
    json->Key("componentType").Whole(size_t(components)).Key("count").Whole(count);
    json->Key("type").String(type);
}

void Accessors(const std::vector<MeshPart>& parts, const BufferLayout& layout, JsonText* json) {
    json->Key("accessors").Open('[');
    for (size_t k = 0; k < parts.size(); ++k) {
        const MeshPart& part = parts[k];
        size_t vertexAt = layout.vertexAt[k] * sizeof(Vector3);
        Accessor(0, vertexAt, part.positions.size(), kFloatComponents, "VEC3", json);
        Vector3 low = part.positions[0], high = part.positions[0];
        for (Vector3 p : part.positions) {
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], p[i]);
                high[i] = std::max(high[i], p[i]);
            }
        }
        json->Key("min").Numbers({low.x, low.y, low.z});
        json->Key("max").Numbers({high.x, high.y, high.z});
        json->Close();
        Accessor(1, vertexAt, part.normals.size(), kFloatComponents, "VEC3", json);
        json->Close();
        Accessor(2, layout.indexAt[k] * sizeof(uint32_t), part.indices.size(),
                 kUnsignedIntComponents, "SCALAR", json);
        json->Close();
    }
    json->Close();
}

void BufferViews(const BufferLayout& layout, JsonText* json) {
    struct View {
        size_t at, length, stride;
        int target;
    };
    const View views[] = {
        {0, layout.NormalsAt(), sizeof(Vector3), kVertexTarget},
        {layout.NormalsAt(), layout.NormalsAt(), sizeof(Vector3), kVertexTarget},
        {layout.IndicesAt(), layout.Bytes() - layout.IndicesAt(), 0, kIndexTarget}};
    json->Key("bufferViews").Open('[');
    for (const View& view : views) {
        json->Open('{').Key("buffer").Whole(0).Key("byteLength").Whole(view.length);
        if (view.at > 0) {
            json->Key("byteOffset").Whole(view.at);
        }
        if (view.stride > 0) {
            json->Key("byteStride").Whole(view.stride);
        }
        json->Key("target").Whole(size_t(view.target)).Close();
    }
    json->Close();
}

// Each part a mesh and a node; each material, named by what it colours, lit from both sides
// as the window draws every surface, and shining nowhere.
void PartsAndMaterials(const std::vector<MeshPart>& parts, JsonText* json) {
    std::map<std::string, size_t> materialOf;
    std::vector<const MeshMaterial*> materials;
    json->Key("meshes").Open('[');
    for (size_t k = 0; k < parts.size(); ++k) {
        auto [at, added] = materialOf.emplace(parts[k].material.name, materials.size());
        if (added) {
            materials.push_back(&parts[k].material);
        }
        json->Open('{').Key("name").String(parts[k].name).Key("primitives").Open('[').Open('{');
        json->Key("attributes").Open('{').Key("POSITION").Whole(3 * k);
        json->Key("NORMAL").Whole(3 * k + 1).Close();
        json->Key("indices").Whole(3 * k + 2).Key("material").Whole(at->second);
        json->Key("mode").Whole(kTrianglesMode).Close().Close().Close();
    }
    json->Close();
    json->Key("materials").Open('[');
    for (const MeshMaterial* material : materials) {
        Vector3 c = material->diffuse;
        json->Open('{').Key("name").String(material->name);
        json->Key("pbrMetallicRoughness").Open('{');
        json->Key("baseColorFactor").Numbers({c.x, c.y, c.z, 1});
        json->Key("metallicFactor").Number(0).Key("roughnessFactor").Number(1).Close();
        json->Key("doubleSided").True().Close();
    }
    json->Close();
}

// The parts' nodes, then the model window's camera: its perspective, its eye and where it
// looks.
void NodesAndCamera(const MeshScene& scene, JsonText* json) {
    const std::vector<MeshPart>& parts = scene.mesh->Parts();
    json->Key("nodes").Open('[');
    for (size_t k = 0; k < parts.size(); ++k) {
        json->Open('{').Key("name").String(parts[k].name).Key("mesh").Whole(k).Close();
    }
    std::array<double, 4> turn = CameraRotation(scene.view.rotation);
    // A scaled figure is seen from as far again, its depth range scaled with it.
    Vector3 eye = scene.view.eye * scene.scale;
    json->Open('{').Key("name").String("camera").Key("camera").Whole(0);
    json->Key("rotation").Numbers({turn[0], turn[1], turn[2], turn[3]});
    json->Key("translation").Numbers({eye.x, eye.y, eye.z}).Close();
    json->Close();
    json->Key("cameras").Open('[').Open('{').Key("type").String("perspective");
    json->Key("perspective").Open('{').Key("aspectRatio").Number(scene.aspect);
    json->Key("yfov").Number(kFieldOfViewDegrees * M_PI / 180);
    json->Key("zfar").Number(kFarPlane * scene.scale);
    json->Key("znear").Number(kNearPlane * scene.scale).Close();
    json->Close().Close();
}

// The JSON of the file, in two pieces: before and after the buffer's base64 text, which a
// .gltf holds in its data URI; a .glb's is whole in head.
void GltfJson(const MeshScene& scene, const BufferLayout& layout, bool binary, std::string* head,
              std::string* tail) {
    const std::vector<MeshPart>& parts = scene.mesh->Parts();
    JsonText json(!binary);
    json.Open('{').Key("asset").Open('{').Key("generator").String("pencil-render");
    json.Key("version").String("2.0").Close();
    json.Key("scene").Whole(0).Key("scenes").Open('[').Open('{');
    json.Key("name").String("pencil figure").Key("nodes").Open('[');
    for (size_t k = 0; k <= parts.size(); ++k) {
        json.Whole(k);
    }
    json.Close().Key("extras").Open('{');
    NumbersRecord("camera", scene.camera, &json);
    if (!scene.cameraAskedFor.empty()) {
        NumbersRecord("camera asked for", scene.cameraAskedFor, &json);
    }
    NumbersRecord("controls", scene.controls, &json);
    json.Close().Close().Close();
    NodesAndCamera(scene, &json);
    PartsAndMaterials(parts, &json);
    Accessors(parts, layout, &json);
    BufferViews(layout, &json);
    json.Key("buffers").Open('[').Open('{').Key("byteLength").Whole(layout.Bytes());
    if (!binary) {
        json.Key("uri").Raw(std::string("\"") + kDataUri);
        *head = json.Take();
        json.Raw("\"");
    }
    json.Close().Close().Close();
    (binary ? *head : *tail) = json.Take();
}

// Writes bytes to a file as they are, or as base64 in groups of three, what is left of a
// group carried to the next call.
class BufferWriter {
  public:
    BufferWriter(FILE* file, bool base64) : file(file), base64(base64) {}

    void Write(const void* data, size_t count) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        if (!base64) {
            std::fwrite(bytes, 1, count, file);
            return;
        }
        for (size_t k = 0; k < count; ++k) {
            group[grouped++] = bytes[k];
            if (grouped == 3) {
                Encode();
            }
        }
    }
    // The last group, padded with "=", and what waits to be written.
    void Finish() {
        if (grouped > 0) {
            Encode();
        }
        std::fwrite(text, 1, used, file);
        used = 0;
    }

  private:
    void Encode() {
        static const char digits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int k = grouped; k < 3; ++k) {
            group[k] = 0;
        }
        uint32_t bits = uint32_t(group[0]) << 16 | uint32_t(group[1]) << 8 | group[2];
        for (int k = 0; k < 4; ++k) {
            text[used++] = k <= grouped ? digits[bits >> (18 - 6 * k) & 63] : '=';
        }
        grouped = 0;
        if (used == sizeof text) {
            std::fwrite(text, 1, used, file);
            used = 0;
        }
    }

    FILE* file;
    bool base64;
    unsigned char group[3] = {};
    int grouped = 0;
    char text[4096];  // a multiple of 4
    size_t used = 0;
};

void WriteBuffer(const std::vector<MeshPart>& parts, BufferWriter* buffer) {
    for (const MeshPart& part : parts) {
        buffer->Write(part.positions.data(), part.positions.size() * sizeof(Vector3));
    }
    for (const MeshPart& part : parts) {
        buffer->Write(part.normals.data(), part.normals.size() * sizeof(Vector3));
    }
    for (const MeshPart& part : parts) {
        buffer->Write(part.indices.data(), part.indices.size() * sizeof(uint32_t));
    }
    buffer->Finish();
}

void WriteWord(uint32_t word, FILE* file) {
    std::fwrite(&word, sizeof word, 1, file);  // little-endian, as the mesh files are
}

// Rounds a chunk's length up to the four bytes that chunks are aligned to.
size_t Padded(size_t length) {
    return (length + 3) / 4 * 4;
}

}  // namespace

bool WriteGltfFile(const std::string& path, const MeshScene& scene, bool binary) {
    const std::vector<MeshPart>& parts = scene.mesh->Parts();
    BufferLayout layout(parts);
    std::string head, tail;
    GltfJson(scene, layout, binary, &head, &tail);
    Replacement save = BeginReplacement(path.c_str(), "wb");
    if (!save.file) {
        return false;
    }
    FILE* file = save.file;
    if (binary) {
        // The JSON chunk is padded with spaces, the binary chunk with zeros.
        head.resize(Padded(head.size()), ' ');
        size_t bytes = layout.Bytes(), padding = Padded(bytes) - bytes;
        WriteWord(kGlbMagic, file);
        WriteWord(kGlbVersion, file);
        WriteWord(uint32_t(12 + 8 + head.size() + 8 + bytes + padding), file);
        WriteWord(uint32_t(head.size()), file);
        WriteWord(kJsonChunk, file);
        std::fwrite(head.data(), 1, head.size(), file);
        WriteWord(uint32_t(bytes + padding), file);
        WriteWord(kBinaryChunk, file);
        BufferWriter buffer(file, false);
        WriteBuffer(parts, &buffer);
        std::fwrite("\0\0\0", 1, padding, file);
    } else {
        std::fwrite(head.data(), 1, head.size(), file);
        BufferWriter buffer(file, true);
        WriteBuffer(parts, &buffer);
        std::fwrite(tail.data(), 1, tail.size(), file);
    }
    // A write that failed is the file's error, which the finish reports.
    return FinishReplacement(save);
}
