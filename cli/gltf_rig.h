// The figure's tree as glTF's nodes, meshes and animation hold it, gathered from the frames of
// a sequence, or from one frame: each joint and each part a node, found again in every frame
// by its name and the node it hangs from, with its placement at each frame.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cli/node_transform.h"
#include "drawing/figure_mesh.h"

// One material's triangles of a mesh, as the first frame has them; where they change shape
// from frame to frame (the body's strips, bent by the curve controls), each later frame's
// positions and normals less the first's: morph targets, one a frame, each weighted 1 at its
// own frame and 0 elsewhere.
struct RigPrimitive {
    MeshMaterial material;
    std::vector<Vector3> positions, normals;
    std::vector<uint32_t> indices;
    std::vector<std::vector<Vector3>> positionMoves, normalMoves;
};

struct RigMesh {
    std::string name;
    std::vector<RigPrimitive> primitives;
    size_t Targets() const { return primitives[0].positionMoves.size(); }

    bool operator==(const RigMesh& other) const;
};

struct RigNode {
    std::string name;
    std::vector<size_t> children;
    int mesh = -1;  // the mesh it draws, or -1
    bool camera = false;
    // Its transform at each frame, or one that holds for every frame.
    std::vector<NodeTransform> frames;
};

struct Rig {
    size_t frames = 0;
    std::vector<RigNode> nodes;
    std::vector<size_t> roots;  // the nodes at the top of the scene, the camera last
    std::vector<RigMesh> meshes;
};

class RigBuilder {
  public:
    // Takes what the tree needs of one more frame: its nodes, their placements, and the
    // parts' shapes; and the camera's transform in the frame.
    void AddFrame(const FigureMesh& mesh, const NodeTransform& camera);

    // The rig of every frame added. A node that draws nothing in any frame, itself or
    // below it, is left out; one that a frame leaves out is scaled to nothing in that frame,
    // as a part missing from a changing mesh is drawn as a point.
    Rig Finish() const;

  private:
    // A part drawn by a node, found again in each frame by its name: each shape it has taken, and
    // which it has at each frame (-1 where the frame left it out).
    struct PartTrack {
        std::string name;
        int occurrence = 0;
        MeshMaterial material;
        std::vector<MeshShape> shapes;
        std::vector<int> shapeAt;
    };
    // A node found again in each frame by its name and parent, and what it was in each.
    struct NodeTrack {
        std::string name;
        int parent = -1;
        std::vector<bool> present;  // at each frame it has been seen in, and before
        std::vector<Matrix4> local;
        std::vector<PartTrack> parts;
    };

    // The node of that name and parent, the first of that name in the frame or the next: a
    // new one where there is none yet.
    int Find(int parent, const std::string& name, int occurrence);
    static PartTrack* PartTrackOf(NodeTrack* node, const std::string& name, int occurrence);
    // Whether the frame placed the node (a frame after its last has not).
    static bool PresentAt(const NodeTrack& node, size_t frame);
    // The node's mesh, mirrored in x where its frame is.
    RigMesh MeshOf(const NodeTrack& node, bool mirrored) const;
    // The node's transform at each frame, between the frame above it and its own, each
    // mirrored in x or not.
    std::vector<NodeTransform> TransformsOf(const NodeTrack& node, bool mirroredAbove,
                                            bool mirrored, bool* sheared,
                                            std::vector<NodeTransform>* inner) const;

    size_t frames = 0;
    std::vector<NodeTrack> tracks;
    std::map<std::tuple<int, std::string, int>, int> index;  // of tracks, by Find's key
    std::vector<NodeTransform> camera;
};
