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
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "cli/buffer_writer.h"
#include "cli/gltf_rig.h"
#include "cli/json_text.h"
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

void NumbersRecord(const char* key, const std::vector<std::pair<std::string, double>>& numbers,
                   JsonText* json) {
    json->Key(key).Open('{');
    for (const auto& [name, value] : numbers) {
        json->Key(name.c_str()).Number(value);
    }
    json->Close();
}

// An accessor as the JSON tells it: count elements of one type in a buffer view, or, where
// sparse, count zeros but for the elements its two views name and give.
struct AccessorRecord {
    size_t view = 0;
    size_t count = 0;
    int components = kFloatComponents;
    const char* type = "VEC3";
    std::vector<double> min, max;
    bool sparse = false;
    size_t sparseCount = 0, sparseIndices = 0, sparseValues = 0;
};

// The buffer and what the JSON says of it: each block of bytes one buffer view, the blocks
// one after another (every one a multiple of four bytes, as its numbers are), and the
// accessors that read them. What the rig holds is written from the rig's own arrays;
// numbers made for the file (times, the transforms of each frame) are kept here.
class BufferLayout {
  public:
    template <typename T>
    size_t View(const std::vector<T>& values, int target = 0) {
        static_assert(sizeof(T) % 4 == 0, "blocks stay four-byte aligned");
        views.push_back({values.data(), values.size() * sizeof(T), bytes, target});
        bytes += values.size() * sizeof(T);
        return views.size() - 1;
    }
    size_t Add(AccessorRecord accessor) {
        accessors.push_back(std::move(accessor));
        return accessors.size() - 1;
    }
    // An accessor of the values, in a view of their own.
    template <typename T>
    size_t Accessor(const std::vector<T>& values, int components, const char* type, size_t count,
                    int target = 0) {
        AccessorRecord accessor;
        accessor.view = View(values, target);
        accessor.count = count;
        accessor.components = components;
        accessor.type = type;
        return Add(std::move(accessor));
    }
    // Vectors of each vertex (normals), and positions, with the bounds that glTF asks of them.
    size_t Vectors(const std::vector<Vector3>& vectors) {
        return Accessor(vectors, kFloatComponents, "VEC3", vectors.size(), kVertexTarget);
    }
    size_t Positions(const std::vector<Vector3>& positions) {
        size_t at = Vectors(positions);
        Vector3 low = positions.empty() ? Vector3() : positions[0], high = low;
        for (Vector3 p : positions) {
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], p[i]);
                high[i] = std::max(high[i], p[i]);
            }
        }
        accessors[at].min = {low.x, low.y, low.z};
        accessors[at].max = {high.x, high.y, high.z};
        return at;
    }
    std::vector<float>& Floats() { return floats.emplace_back(); }
    std::vector<uint32_t>& Words() { return words.emplace_back(); }

    void Json(JsonText* json) const;
    size_t Bytes() const { return bytes; }
    void Write(BufferWriter* buffer) const;

  private:
    struct ViewRecord {
        const void* data;
        size_t length, at;
        int target;
    };

    std::vector<ViewRecord> views;
    std::vector<AccessorRecord> accessors;
    std::deque<std::vector<float>> floats;  // a deque keeps each vector where it is
    std::deque<std::vector<uint32_t>> words;
    size_t bytes = 0;
};

void BufferLayout::Json(JsonText* json) const {
    json->Key("accessors").Open('[');
    for (const AccessorRecord& a : accessors) {
        json->Open('{');
        if (!a.sparse) {
            json->Key("bufferView").Whole(a.view);
        }
        json->Key("componentType").Whole(size_t(a.components)).Key("count").Whole(a.count);
        json->Key("type").String(a.type);
        if (!a.min.empty()) {
            json->Key("min").Numbers(a.min).Key("max").Numbers(a.max);
        }
        if (a.sparse) {
            // Each view is the list whole, so the offsets are 0: glTF lets them be left out,
            // but the reader f3d ships with crashes when they are.
            json->Key("sparse").Open('{').Key("count").Whole(a.sparseCount);
            json->Key("indices").Open('{').Key("bufferView").Whole(a.sparseIndices);
            json->Key("byteOffset").Whole(0);
            json->Key("componentType").Whole(size_t(kUnsignedIntComponents)).Close();
            json->Key("values").Open('{').Key("bufferView").Whole(a.sparseValues);
            json->Key("byteOffset").Whole(0).Close();
            json->Close();
        }
        json->Close();
    }
    json->Close();
    json->Key("bufferViews").Open('[');
    for (const ViewRecord& view : views) {
        json->Open('{').Key("buffer").Whole(0).Key("byteLength").Whole(view.length);
        if (view.at > 0) {
            json->Key("byteOffset").Whole(view.at);
        }
        if (view.target > 0) {
            json->Key("target").Whole(size_t(view.target));
        }
        json->Close();
    }
    json->Close();
}

// What the JSON says of the meshes and materials, and their accessors laid out: each
// material named by what it colours, lit from both sides as the window draws every
// surface, and shining nowhere.
void MeshesAndMaterials(const Rig& rig, BufferLayout* layout, JsonText* json) {
    std::map<std::string, size_t> materialOf;
    std::vector<const MeshMaterial*> materials;
    json->Key("meshes").Open('[');
    for (const RigMesh& mesh : rig.meshes) {
        json->Open('{').Key("name").String(mesh.name).Key("primitives").Open('[');
        for (const RigPrimitive& primitive : mesh.primitives) {
            auto [at, added] = materialOf.emplace(primitive.material.name, materials.size());
            if (added) {
                materials.push_back(&primitive.material);
            }
            json->Open('{').Key("attributes").Open('{');
            json->Key("POSITION").Whole(layout->Positions(primitive.positions));
            json->Key("NORMAL").Whole(layout->Vectors(primitive.normals));
            json->Close().Key("indices").Whole(
                layout->Accessor(primitive.indices, kUnsignedIntComponents, "SCALAR",
                                 primitive.indices.size(), kIndexTarget));
            json->Key("material").Whole(at->second).Key("mode").Whole(kTrianglesMode);
            if (mesh.Targets() > 0) {
                json->Key("targets").Open('[');
                for (size_t t = 0; t < mesh.Targets(); ++t) {
                    json->Open('{').Key("POSITION");
                    json->Whole(layout->Positions(primitive.positionMoves[t]));
                    json->Key("NORMAL").Whole(layout->Vectors(primitive.normalMoves[t])).Close();
                }
                json->Close();
            }
            json->Close();
        }
        json->Close();
        if (mesh.Targets() > 0) {
            json->Key("weights").Open('[');
            for (size_t t = 0; t < mesh.Targets(); ++t) {
                json->Whole(0);
            }
            json->Close();
        }
        json->Close();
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

// The nodes, each with its transform at the first frame, where it is not the identity's,
// and the model window's camera: its perspective at the picture's aspect.
void NodesAndCamera(const Rig& rig, const MeshScene& scene, JsonText* json) {
    const NodeTransform none;
    json->Key("nodes").Open('[');
    for (const RigNode& node : rig.nodes) {
        json->Open('{').Key("name").String(node.name);
        if (!node.children.empty()) {
            json->Key("children").Open('[');
            for (size_t child : node.children) {
                json->Whole(child);
            }
            json->Close();
        }
        if (node.mesh >= 0) {
            json->Key("mesh").Whole(size_t(node.mesh));
        }
        if (node.camera) {
            json->Key("camera").Whole(0);
        }
        const NodeTransform& first = node.frames[0];
        if (first.rotation != none.rotation) {
            json->Key("rotation").Numbers(first.rotation);
        }
        if (first.scale != none.scale) {
            json->Key("scale").Numbers(first.scale);
        }
        if (first.translation != none.translation) {
            json->Key("translation").Numbers(first.translation);
        }
        json->Close();
    }
    json->Close();
    json->Key("cameras").Open('[').Open('{').Key("type").String("perspective");
    json->Key("perspective").Open('{').Key("aspectRatio").Number(scene.aspect);
    json->Key("yfov").Number(kFieldOfViewDegrees * M_PI / 180);
    // A scaled figure is seen from as far again, its depth range scaled with it.
    json->Key("zfar").Number(kFarPlane * scene.scale);
    json->Key("znear").Number(kNearPlane * scene.scale).Close();
    json->Close().Close();
}

// One sampler's output: a node's translation, rotation or scale at every frame, or nothing
// where it holds still.
template <size_t N>
bool PathOutput(const std::vector<NodeTransform>& frames,
                std::array<double, N> NodeTransform::*path, std::vector<float>* output) {
    bool moves = false;
    for (const NodeTransform& frame : frames) {
        moves = moves || frame.*path != frames[0].*path;
        for (double x : frame.*path) {
            output->push_back(float(x));
        }
    }
    return moves;
}

// The animation of a sequence: every frame a key, at framesPerSecond, each linear to the
// next; a channel for each path of each node that moves, and one for the weights of each
// mesh that changes shape, its targets weighted one at a time.
void Animation(const Rig& rig, int framesPerSecond, BufferLayout* layout, JsonText* json) {
    std::vector<float>& times = layout->Floats();
    for (size_t f = 0; f < rig.frames; ++f) {
        times.push_back(float(double(f) / framesPerSecond));
    }
    AccessorRecord input;
    input.view = layout->View(times);
    input.count = times.size();
    input.type = "SCALAR";
    input.min = {times.front()};
    input.max = {times.back()};
    size_t inputAt = layout->Add(input);
    struct Channel {
        size_t node;
        const char* path;
        size_t output;
    };
    std::vector<Channel> channels;
    for (size_t n = 0; n < rig.nodes.size(); ++n) {
        const std::vector<NodeTransform>& frames = rig.nodes[n].frames;
        if (frames.size() > 1) {
            auto path = [&](auto member, const char* name, const char* type, size_t size) {
                std::vector<float>& output = layout->Floats();
                if (PathOutput(frames, member, &output)) {
                    channels.push_back(
                        {n, name,
                         layout->Accessor(output, kFloatComponents, type, output.size() / size)});
                }
            };
            path(&NodeTransform::translation, "translation", "VEC3", 3);
            path(&NodeTransform::rotation, "rotation", "VEC4", 4);
            path(&NodeTransform::scale, "scale", "VEC3", 3);
        }
    }
    // Frame k (from 1) weighs target k - 1 alone; the first frame is the meshes' own shape.
    // Every changing mesh has a target a frame after the first, and reads the same weights.
    auto weights = [&] {
        size_t targets = rig.frames - 1;
        std::vector<uint32_t>& heavy = layout->Words();
        std::vector<float>& ones = layout->Floats();
        for (size_t k = 1; k < rig.frames; ++k) {
            heavy.push_back(uint32_t(k * targets + k - 1));
            ones.push_back(1);
        }
        AccessorRecord weights;
        weights.count = rig.frames * targets;
        weights.type = "SCALAR";
        weights.sparse = true;
        weights.sparseCount = targets;
        weights.sparseIndices = layout->View(heavy);
        weights.sparseValues = layout->View(ones);
        return layout->Add(weights);
    };
    std::optional<size_t> weightsAt;
    for (size_t n = 0; n < rig.nodes.size(); ++n) {
        int mesh = rig.nodes[n].mesh;
        if (mesh >= 0 && rig.meshes[size_t(mesh)].Targets() > 0) {
            weightsAt = weightsAt ? weightsAt : weights();
            channels.push_back({n, "weights", *weightsAt});
        }
    }
    json->Key("animations").Open('[').Open('{').Key("name").String("sequence");
    json->Key("channels").Open('[');
    for (size_t c = 0; c < channels.size(); ++c) {
        json->Open('{').Key("sampler").Whole(c).Key("target").Open('{');
        json->Key("node").Whole(channels[c].node).Key("path").String(channels[c].path);
        json->Close().Close();
    }
    json->Close().Key("samplers").Open('[');
    for (const Channel& channel : channels) {
        json->Open('{').Key("input").Whole(inputAt).Key("interpolation").String("LINEAR");
        json->Key("output").Whole(channel.output).Close();
    }
    json->Close().Close().Close();
}

// Whether anything moves from frame to frame: a rig of one frame holds one transform a node
// and no targets.
bool Animated(const Rig& rig) {
    for (const RigNode& node : rig.nodes) {
        if (node.frames.size() > 1) {
            return true;
        }
    }
    for (const RigMesh& mesh : rig.meshes) {
        if (mesh.Targets() > 0) {
            return true;
        }
    }
    return false;
}

void BufferLayout::Write(BufferWriter* buffer) const {
    for (const ViewRecord& view : views) {
        buffer->Write(view.data, view.length);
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

// The JSON of the file, in two pieces: before and after the buffer's base64 text, which a
// .gltf holds in its data URI; a .glb's is whole in head. The layout is made with it.
void GltfJson(const Rig& rig, const MeshScene& first, int framesPerSecond, bool binary,
              BufferLayout* layout, std::string* head, std::string* tail) {
    JsonText json(!binary);
    json.Open('{').Key("asset").Open('{').Key("generator").String("pencil-render");
    json.Key("version").String("2.0").Close();
    json.Key("scene").Whole(0).Key("scenes").Open('[').Open('{');
    json.Key("name").String("pencil figure").Key("nodes").Open('[');
    for (size_t root : rig.roots) {
        json.Whole(root);
    }
    json.Close().Key("extras").Open('{');
    NumbersRecord("camera", first.camera, &json);
    if (!first.cameraAskedFor.empty()) {
        NumbersRecord("camera asked for", first.cameraAskedFor, &json);
    }
    NumbersRecord("controls", first.controls, &json);
    bool animated = Animated(rig);
    if (animated) {
        json.Key("frames").Whole(rig.frames);
        json.Key("frames per second").Whole(size_t(framesPerSecond));
    }
    json.Close().Close().Close();
    NodesAndCamera(rig, first, &json);
    MeshesAndMaterials(rig, layout, &json);
    if (animated) {
        Animation(rig, framesPerSecond, layout, &json);
    }
    layout->Json(&json);
    json.Key("buffers").Open('[').Open('{').Key("byteLength").Whole(layout->Bytes());
    if (!binary) {
        json.Key("uri").Raw(std::string("\"") + kDataUri);
        *head = json.Take();
        json.Raw("\"");
    }
    json.Close().Close().Close();
    (binary ? *head : *tail) = json.Take();
}

}  // namespace

NodeTransform CameraNodeOf(const MeshScene& scene) {
    // The view's rotation turns the scene into the eye's frame, so the camera's own is its
    // transpose, whose columns are the view's right, up and backward directions.
    double turn[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            turn[r][c] = scene.view.rotation[c][r];
        }
    }
    NodeTransform camera;
    camera.rotation = QuaternionOf(turn);
    // A scaled figure is seen from as far again.
    Vector3 eye = scene.view.eye * scene.scale;
    camera.translation = {eye.x, eye.y, eye.z};
    return camera;
}

SaveResult WriteGltfFile(const std::string& path, const Rig& rig, const MeshScene& first,
                         int framesPerSecond, bool binary) {
    BufferLayout layout;
    std::string head, tail;
    GltfJson(rig, first, framesPerSecond, binary, &layout, &head, &tail);
    Replacement save = BeginReplacement(path.c_str(), "wb");
    if (!save.file) {
        return FinishReplacement(save);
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
        layout.Write(&buffer);
        std::fwrite("\0\0\0", 1, padding, file);
    } else {
        std::fwrite(head.data(), 1, head.size(), file);
        BufferWriter buffer(file, true);
        layout.Write(&buffer);
        std::fwrite(tail.data(), 1, tail.size(), file);
    }
    // A write that failed is the file's error, which the finish reports.
    return FinishReplacement(save);
}
