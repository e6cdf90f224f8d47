// The printable solid through OpenVDB: each part a narrow-band level set of its own, thickened
// where it is thin, all united with the base's, and the union's zero surface meshed again.
// Parts are united as volumes rather than as triangles, so that their overlaps leave no inner
// faces however the parts cross.
#include "cli/printable_solid.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "drawing/figure_mesh.h"

namespace {

using Grid = openvdb::FloatGrid;
using Points = std::vector<openvdb::Vec3s>;
using Faces = std::vector<openvdb::Vec3I>;

// The volume of a printer's dot, in cubic millimetres: a surface that holds less is left out.
constexpr double kSpeck = kMinPrintThickness * kMinPrintThickness * kMinPrintThickness;
// How far a piece may stand off the rest and be joined to it, as a share of the figure's
// height: the eyes stand a millimetre off the body of a figure 100 mm tall.
constexpr double kJoinReachShare = 0.03;
// Voxels of narrow band each side of a surface, beyond what thickening moves it by.
constexpr float kHalfWidthVoxels = 3;

// The volume between the origin and a triangle, counted negative where the triangle faces
// it: over a closed surface, the volume it holds.
template <typename Point>
double VolumeUnder(const Point& a, const Point& b, const Point& c) {
    return (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
            double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
            double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
           6;
}

// Sets of corners, joined where a face has corners of two: each set one surface.
class CornerSets {
  public:
    explicit CornerSets(size_t corners) : root(corners) { std::iota(root.begin(), root.end(), 0u); }
    uint32_t Of(uint32_t corner) {
        while (root[corner] != corner) {
            corner = root[corner] = root[root[corner]];
        }
        return corner;
    }
    void Join(uint32_t a, uint32_t b) { root[Of(b)] = Of(a); }

  private:
    std::vector<uint32_t> root;
};

// A surface of one or more parts that share corners (the body's strips, each ring the next
// one's), each position once, so that its edges can be followed.
struct Shell {
    std::vector<std::string> names;
    Points points;
    Faces faces;
};

// Positions each taken once, so that the same point is the same corner.
class Welder {
  public:
    explicit Welder(Points* points) : points(points) {}
    uint32_t Corner(const Vector3& p) {
        auto [at, added] = index.emplace(std::make_tuple(p.x, p.y, p.z), points->size());
        if (added) {
            points->emplace_back(p.x, p.y, p.z);
        }
        return at->second;
    }

  private:
    std::map<std::tuple<float, float, float>, uint32_t> index;
    Points* points;
};

// Adds the part's triangles to faces, their corners welded; one with two corners at one
// point is left out. How many were added.
size_t AddWelded(const MeshPart& part, Welder* welder, Faces* faces) {
    size_t before = faces->size();
    std::vector<uint32_t> welded;
    for (const Vector3& p : part.positions) {
        welded.push_back(welder->Corner(p));
    }
    for (size_t k = 0; k + 2 < part.indices.size(); k += 3) {
        uint32_t a = welded[part.indices[k]], b = welded[part.indices[k + 1]],
                 c = welded[part.indices[k + 2]];
        if (a != b && b != c && c != a) {
            faces->emplace_back(a, b, c);
        }
    }
    return faces->size() - before;
}

// One part alone as a shell.
Shell PartShell(const MeshPart& part) {
    Shell shell{{part.name}, {}, {}};
    Welder welder(&shell.points);
    AddWelded(part, &welder, &shell.faces);
    return shell;
}

// The figure's parts but the floor, as shells: parts that share a corner are one shell.
std::vector<Shell> ShellsOf(const FigureMesh& figure) {
    Points points;
    Faces faces;
    std::vector<size_t> partOf;  // of each face
    std::vector<std::string> names;
    Welder welder(&points);
    for (const MeshPart& part : figure.Parts()) {
        if (part.name != kFloorPart) {
            names.push_back(part.name);
            partOf.insert(partOf.end(), AddWelded(part, &welder, &faces), names.size() - 1);
        }
    }
    // The corners joined by a face, each set one shell.
    CornerSets sets(points.size());
    for (const openvdb::Vec3I& f : faces) {
        sets.Join(f[0], f[1]);
        sets.Join(f[0], f[2]);
    }
    std::map<uint32_t, size_t> shellOf;
    std::vector<Shell> shells;
    std::vector<std::map<uint32_t, uint32_t>> local;
    for (size_t k = 0; k < faces.size(); ++k) {
        auto [at, added] = shellOf.emplace(sets.Of(faces[k][0]), shells.size());
        if (added) {
            shells.emplace_back();
            local.emplace_back();
        }
        Shell& shell = shells[at->second];
        const std::string& name = names[partOf[k]];
        if (shell.names.empty() || shell.names.back() != name) {
            shell.names.push_back(name);
        }
        openvdb::Vec3I face;
        for (int c = 0; c < 3; ++c) {
            auto [corner, isNew] =
                local[at->second].emplace(faces[k][c], uint32_t(shell.points.size()));
            if (isNew) {
                shell.points.push_back(points[faces[k][c]]);
            }
            face[c] = corner->second;
        }
        shell.faces.push_back(face);
    }
    return shells;
}

// Closes each loop of edges that one triangle alone has (the body's rings are open at their
// ends) with a fan about the loop's middle, wound as the triangles beside it are.
// Each edge that one triangle alone has, from a to b, by a.
std::map<uint32_t, uint32_t> OpenEdges(const Shell& shell) {
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (const openvdb::Vec3I& f : shell.faces) {
        for (int k = 0; k < 3; ++k) {
            ++edges[{f[k], f[(k + 1) % 3]}];
        }
    }
    std::map<uint32_t, uint32_t> next;
    for (const auto& [edge, count] : edges) {
        if (!edges.count({edge.second, edge.first})) {
            next.emplace(edge.first, edge.second);
        }
    }
    return next;
}

void CloseOpenLoops(Shell* shell) {
    std::map<uint32_t, uint32_t> next = OpenEdges(*shell);
    while (!next.empty()) {
        std::vector<uint32_t> loop;
        uint32_t start = next.begin()->first, at = start;
        bool closed = false;
        for (auto edge = next.find(at); edge != next.end(); edge = next.find(at)) {
            loop.push_back(at);
            at = edge->second;
            next.erase(edge);
            if (at == start) {
                closed = true;
                break;
            }
        }
        if (!closed || loop.size() < 3) {
            continue;
        }
        openvdb::Vec3s middle(0, 0, 0);
        for (uint32_t v : loop) {
            middle += shell->points[v];
        }
        middle /= float(loop.size());
        uint32_t centre = uint32_t(shell->points.size());
        shell->points.push_back(middle);
        for (size_t k = 0; k < loop.size(); ++k) {
            shell->faces.emplace_back(loop[(k + 1) % loop.size()], loop[k], centre);
        }
    }
}

// The level set of a closed shell, grown outward where the shell is thinner than a printer
// lays down: its deepest inside point, as far from its surface as the shell is half thick,
// is then half kMinPrintThickness deep.
// How deep inside the level set its deepest point lies: half its thickness where it is
// thin, and the band's width where it is thicker than the band.
float DepthOf(const Grid& grid) {
    float deepest = 0;
    for (auto value = grid.cbeginValueOn(); value; ++value) {
        deepest = std::min(deepest, *value);
    }
    return -deepest;
}

// A level set this large, in bytes, hands its memory back to the system once united: its
// nodes are many small blocks, which the allocator would otherwise keep for itself, and the
// next level set made beside them would raise the peak by as much again.
constexpr size_t kHandBackBytes = 8 << 20;

// The least block the allocator maps apart from the rest (see PrintableSolidOf).
constexpr int kMappedApartBytes = 1 << 20;

// Unites a level set with the solid, and frees it.
void Unite(Grid::Ptr part, Grid* united) {
    bool large = part->memUsage() > kHandBackBytes;
    if (large) {
        malloc_trim(0);  // what making it took
    }
    openvdb::tools::csgUnion(*united, *part);
    part.reset();
    if (large) {
        malloc_trim(0);
    }
}

// Moves the level set's surface outward by grow.
void Grow(Grid* grid, float grow) {
    for (auto value = grid->beginValueOn(); value; ++value) {
        value.setValue(*value - grow);
    }
}

Grid::Ptr LevelSetOf(const Shell& shell, const openvdb::math::Transform& voxels, float grown) {
    float voxel = float(voxels.voxelSize()[0]);
    Grid::Ptr grid = openvdb::tools::meshToLevelSet<Grid>(
        voxels, shell.points, shell.faces, kHalfWidthVoxels + std::ceil(grown / voxel));
    float grow = std::clamp(grown - DepthOf(*grid), 0.0f, grown);
    if (grow > 0) {
        Grow(grid.get(), grow);
    }
    return grid;
}

// The points within a distance of a shell's triangles, both ways, as a level set.
Grid::Ptr Crust(const Shell& shell, const openvdb::math::Transform& voxels, float distance) {
    float band = kHalfWidthVoxels + std::ceil(distance / float(voxels.voxelSize()[0]));
    Grid::Ptr crust = openvdb::tools::meshToUnsignedDistanceField<Grid>(
        voxels, shell.points, shell.faces, std::vector<openvdb::Vec4I>(), band);
    Grow(crust.get(), distance);
    crust->setGridClass(openvdb::GRID_LEVEL_SET);
    return crust;
}

// A closed part thinner than a printer lays down, within a shell that is thicker (a finger
// of an arm): the points near enough its triangles that it is twice grown thick, as a
// printer lays down. Null for a part that is thick enough.
Grid::Ptr SkinOf(const Shell& part, const openvdb::math::Transform& voxels, float grown) {
    float band = kHalfWidthVoxels + std::ceil(grown / float(voxels.voxelSize()[0]));
    Grid::Ptr solid = openvdb::tools::meshToLevelSet<Grid>(voxels, part.points, part.faces, band);
    float depth = DepthOf(*solid);
    return depth < grown ? Crust(part, voxels, grown - depth) : nullptr;
}

// How much surface one level set is made of at most, in voxels' faces (a surface's area over
// a voxel's face): making one takes memory for the whole of its band at once, so that a wide
// figure's long surfaces are made a few parts at a time and united, which keeps the peak near
// a small figure's. Enough that few are made, since each has a cost of its own: the start-up
// figure's tube, at its finest voxel, is made whole.
constexpr double kSurfaceAtOnce = 4e5;

// The area of a shell's triangles.
double AreaOf(const Shell& shell) {
    double area = 0;
    for (const openvdb::Vec3I& f : shell.faces) {
        area += 0.5 * double((shell.points[f[1]] - shell.points[f[0]])
                                 .cross(shell.points[f[2]] - shell.points[f[0]])
                                 .length());
    }
    return area;
}

// Adds a part's points and triangles to a shell.
void Append(const Shell& part, Shell* shell) {
    uint32_t first = uint32_t(shell->points.size());
    shell->points.insert(shell->points.end(), part.points.begin(), part.points.end());
    for (const openvdb::Vec3I& f : part.faces) {
        shell->faces.emplace_back(f[0] + first, f[1] + first, f[2] + first);
    }
}

// What the parts add to their shells' level sets. Each closed part thinner than a printer
// lays down adds its skin. The parts open at their ends (the strips of the body's tube) add,
// a few together, a crust a voxel thick about their triangles: where the tube folds through
// itself, its shell's level set takes the fold's inside for outside, and would break the
// tube in pieces.
void AddSkins(const std::vector<Shell>& parts, const openvdb::math::Transform& voxels, float grown,
              Grid* united) {
    float voxel = float(voxels.voxelSize()[0]);
    double most = kSurfaceAtOnce * voxel * voxel, area = 0;
    Shell open;
    auto addCrust = [&] {
        Unite(Crust(open, voxels, voxel), united);
        open = Shell();
        area = 0;
    };
    for (const Shell& part : parts) {
        if (part.faces.empty()) {
            continue;
        }
        if (OpenEdges(part).empty()) {
            if (Grid::Ptr skin = SkinOf(part, voxels, grown)) {
                Unite(std::move(skin), united);
            }
            continue;
        }
        double partArea = AreaOf(part);
        if (area > 0 && area + partArea > most) {
            addCrust();
        }
        Append(part, &open);
        area += partArea;
    }
    if (!open.faces.empty()) {
        addCrust();
    }
}

// A shell of several parts too large to be made at once, in pieces of parts in a row, each
// as large as can be made at once: each piece's last part is the next one's first, so that the
// pieces overlap and the fans that close them lie within their neighbours.
std::vector<Shell> InPieces(Shell shell, const FigureMesh& figure, double most) {
    if (shell.names.size() < 2 || AreaOf(shell) <= most) {
        return {std::move(shell)};
    }
    std::map<std::string, const MeshPart*> byName;
    for (const MeshPart& part : figure.Parts()) {
        byName.emplace(part.name, &part);
    }
    std::vector<const MeshPart*> inOrder;
    std::vector<double> areas;
    for (const std::string& name : shell.names) {
        inOrder.push_back(byName.at(name));
        areas.push_back(AreaOf(PartShell(*inOrder.back())));
    }
    std::vector<Shell> pieces;
    for (size_t first = 0; first + 1 < inOrder.size();) {
        size_t last = first + 1;
        for (double area = areas[first] + areas[last];
             last + 1 < inOrder.size() && area + areas[last + 1] <= most;) {
            area += areas[++last];
        }
        Shell piece;
        Welder welder(&piece.points);
        for (size_t k = first; k <= last; ++k) {
            AddWelded(*inOrder[k], &welder, &piece.faces);
            piece.names.push_back(inOrder[k]->name);
        }
        pieces.push_back(std::move(piece));
        first = last;
    }
    return pieces;
}

// A block's twelve triangles, each counter-clockwise seen from outside: the block from
// corner along three edges that turn the right-handed way.
Shell BlockShell(openvdb::Vec3s corner, openvdb::Vec3s x, openvdb::Vec3s y, openvdb::Vec3s z) {
    Shell block{{"base"}, {}, {}};
    for (int k = 0; k < 8; ++k) {
        block.points.push_back(corner + (k & 1 ? x : openvdb::Vec3s(0.0f)) +
                               (k & 2 ? y : openvdb::Vec3s(0.0f)) +
                               (k & 4 ? z : openvdb::Vec3s(0.0f)));
    }
    const unsigned quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        block.faces.emplace_back(q[0], q[1], q[2]);
        block.faces.emplace_back(q[0], q[2], q[3]);
    }
    return block;
}

// The box from low to high.
Shell BoxShell(openvdb::Vec3s low, openvdb::Vec3s high) {
    openvdb::Vec3s size = high - low;
    return BlockShell(low, {size.x(), 0, 0}, {0, size.y(), 0}, {0, 0, size.z()});
}

// A square peg of the given side from a to b.
Shell PegShell(openvdb::Vec3s a, openvdb::Vec3s b, float side) {
    openvdb::Vec3s along = b - a, across = openvdb::Vec3s(0, 0, 1);
    if (std::abs(along.unit().z()) > 0.9f) {
        across = openvdb::Vec3s(1, 0, 0);
    }
    openvdb::Vec3s y = along.cross(across).unit() * side, z = along.unit().cross(y);
    return BlockShell(a - (y + z) * 0.5f, along, y, z);
}

// Corners and triangles, three corners' numbers to each.
struct Triangles {
    Points points;
    std::vector<uint32_t> indices;
};

// The zero surface of a level set, as the mesher gives it: two triangles to each quad.
Triangles MeshOf(const Grid& grid) {
    Triangles mesh;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(grid, mesh.points, quads, 0.0);
    mesh.indices.reserve(6 * quads.size());
    for (const openvdb::Vec4I& q : quads) {
        mesh.indices.insert(mesh.indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    return mesh;
}

// The solid's surface: its corners, its triangles wound counter-clockwise seen from outside,
// and the piece of each corner, each piece a closed surface apart from the others.
struct Surface {
    Points points;
    std::vector<uint32_t> indices;
    std::vector<int> pieceOf;  // -1 for a corner of a surface left out
    int pieces = 0;
};

// The zero surface of grid. A void the parts closed in has a surface of its own, turned
// inward: it is left out, and the solid is solid there. So is a speck smaller than a
// printer's dot, where two surfaces nearly meet, which no printer could lay down.
Surface SurfaceOf(const Grid& grid) {
    malloc_trim(0);  // what making the level sets freed, for the mesher to take
    Triangles mesh = MeshOf(grid);
    malloc_trim(0);  // and what the mesher freed, for what follows
    Surface surface{std::move(mesh.points), std::move(mesh.indices), {}, 0};
    const Points& points = surface.points;
    std::vector<uint32_t>& indices = surface.indices;
    // Each triangle's surface, by the corners triangles share, and the volume each holds.
    CornerSets sets(points.size());
    for (size_t k = 0; k < indices.size(); k += 3) {
        sets.Join(indices[k], indices[k + 1]);
        sets.Join(indices[k], indices[k + 2]);
    }
    std::map<uint32_t, double> held;
    double total = 0;
    for (size_t k = 0; k < indices.size(); k += 3) {
        double v = VolumeUnder(points[indices[k]], points[indices[k + 1]], points[indices[k + 2]]);
        held[sets.Of(indices[k])] += v;
        total += v;
    }
    // The mesher winds every surface one way; outward is the way the outer surfaces, which
    // hold the most, hold a positive volume.
    double outward = total < 0 ? -1 : 1;
    std::map<uint32_t, int> pieceOfRoot;
    for (const auto& [root, volume] : held) {
        if (outward * volume >= kSpeck) {
            pieceOfRoot.emplace(root, surface.pieces++);
        }
    }
    surface.pieceOf.assign(points.size(), -1);
    for (uint32_t k = 0; k < points.size(); ++k) {
        auto piece = pieceOfRoot.find(sets.Of(k));
        surface.pieceOf[k] = piece == pieceOfRoot.end() ? -1 : piece->second;
    }
    // The triangles of the surfaces kept, wound outward, moved down over those left out.
    size_t kept = 0;
    for (size_t k = 0; k < indices.size(); k += 3) {
        if (surface.pieceOf[indices[k]] >= 0) {
            uint32_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
            indices[kept++] = a;
            indices[kept++] = outward > 0 ? b : c;
            indices[kept++] = outward > 0 ? c : b;
        }
    }
    indices.resize(kept);
    return surface;
}

// The piece the base is of: the lowest corner's, on its underside.
int BasePiece(const Surface& surface) {
    int base = -1;
    float lowest = INFINITY;
    for (size_t k = 0; k < surface.points.size(); ++k) {
        if (surface.pieceOf[k] >= 0 && surface.points[k].z() < lowest) {
            lowest = surface.points[k].z();
            base = surface.pieceOf[k];
        }
    }
    return base;
}

// Points, each of a numbered set (a piece of a surface, a part), by the cube of the given
// side they fall in, so that the points near a point are found without looking at the others.
class NearPoints {
  public:
    NearPoints(const Points& points, const std::vector<int>& setOf, float side)
        : points(points), setOf(setOf), side(side) {
        for (uint32_t k = 0; k < points.size(); ++k) {
            if (setOf[k] >= 0) {
                cubes[KeyOf(CubeOf(points[k]))].push_back(k);
            }
        }
    }

    // Each point within a cube's side of the given one, with its distance.
    template <typename Each>
    void ForNear(const openvdb::Vec3s& point, Each each) const {
        openvdb::Coord at = CubeOf(point);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    auto cube = cubes.find(KeyOf(at.offsetBy(dx, dy, dz)));
                    for (size_t k = 0; cube != cubes.end() && k < cube->second.size(); ++k) {
                        uint32_t near = cube->second[k];
                        float distance = (points[near] - point).length();
                        if (distance < side) {
                            each(near, distance);
                        }
                    }
                }
            }
        }
    }

    // The set of the nearest point within a cube's side, or -1.
    int SetNear(const openvdb::Vec3s& point) const {
        std::pair<int, float> nearest{-1, side};
        ForNear(point, [&](uint32_t near, float distance) {
            if (distance < nearest.second) {
                nearest = {setOf[near], distance};
            }
        });
        return nearest.first;
    }

  private:
    openvdb::Coord CubeOf(const openvdb::Vec3s& p) const {
        return openvdb::Coord(int(std::floor(p.x() / side)), int(std::floor(p.y() / side)),
                              int(std::floor(p.z() / side)));
    }
    static uint64_t KeyOf(const openvdb::Coord& c) {
        auto field = [](int v) { return uint64_t(uint32_t(v + (1 << 20)) & 0x1fffff); };
        return field(c.x()) << 42 | field(c.y()) << 21 | field(c.z());
    }

    const Points& points;
    const std::vector<int>& setOf;
    float side;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cubes;
};

// The corners a piece is looked for from when another is near: a thousand at most, spread
// over it, which find its nearest neighbour within a voxel or so.
constexpr size_t kCornersLookedFrom = 1000;

// The corners of each piece of a surface.
std::vector<std::vector<uint32_t>> CornersOfEach(const Surface& surface) {
    std::vector<std::vector<uint32_t>> corners(surface.pieces);
    for (uint32_t k = 0; k < surface.points.size(); ++k) {
        if (surface.pieceOf[k] >= 0) {
            corners[surface.pieceOf[k]].push_back(k);
        }
    }
    return corners;
}

// A peg, from one end to the other.
using Peg = std::pair<openvdb::Vec3s, openvdb::Vec3s>;

// A way two pieces may be joined: a peg from a point of one into a point of the other.
struct Join {
    float length;
    int piece, other;  // other is the base's piece where the peg goes down to the base
    openvdb::Vec3s from, to;
};

// The ways each piece may be joined within reach: to the nearest corner of each other piece
// (of the base's, one above its top), and straight down to the base's top, which lies under
// the whole figure once stretched.
std::vector<Join> JoinsWithin(const Surface& surface, float reach, float baseTop) {
    int base = BasePiece(surface);
    std::vector<Join> joins;
    if (base < 0) {
        return joins;
    }
    NearPoints near(surface.points, surface.pieceOf, reach);
    std::vector<std::vector<uint32_t>> cornersOf = CornersOfEach(surface);
    for (int piece = 0; piece < surface.pieces; ++piece) {
        const std::vector<uint32_t>& corners = cornersOf[piece];
        if (piece == base || corners.empty()) {
            continue;
        }
        std::map<int, Join> nearest;
        size_t stride = std::max<size_t>(1, corners.size() / kCornersLookedFrom);
        for (size_t k = 0; k < corners.size(); k += stride) {
            const openvdb::Vec3s& p = surface.points[corners[k]];
            near.ForNear(p, [&](uint32_t corner, float distance) {
                int other = surface.pieceOf[corner];
                if (other == piece || (other == base && surface.points[corner].z() <= baseTop)) {
                    return;
                }
                auto [at, added] =
                    nearest.emplace(other, Join{distance, piece, other, p, surface.points[corner]});
                if (!added && distance < at->second.length) {
                    at->second = Join{distance, piece, other, p, surface.points[corner]};
                }
            });
        }
        uint32_t lowest = *std::min_element(corners.begin(), corners.end(), [&](auto a, auto b) {
            return surface.points[a].z() < surface.points[b].z();
        });
        openvdb::Vec3s low = surface.points[lowest];
        if (low.z() - baseTop < reach) {
            nearest[base] = Join{low.z() - baseTop, piece, base, low, {low.x(), low.y(), baseTop}};
        }
        for (const auto& [other, join] : nearest) {
            joins.push_back(join);
        }
    }
    return joins;
}

// The pegs that join every piece within reach of the base, or of a piece joined to it, or of
// one another: the shortest ways first, one for each two sets of pieces not yet joined. Each
// peg goes depth into what it joins at each end.
std::vector<Peg> PegsJoining(const Surface& surface, float reach, float baseTop, float depth) {
    std::vector<Join> joins = JoinsWithin(surface, reach, baseTop);
    std::sort(joins.begin(), joins.end(),
              [](const Join& a, const Join& b) { return a.length < b.length; });
    CornerSets joined(size_t(surface.pieces));
    std::vector<Peg> pegs;
    for (const Join& join : joins) {
        if (joined.Of(uint32_t(join.piece)) == joined.Of(uint32_t(join.other))) {
            continue;
        }
        joined.Join(uint32_t(join.piece), uint32_t(join.other));
        openvdb::Vec3s way = join.to - join.from;
        if (way.length() < 1e-6f) {
            way = openvdb::Vec3s(0, 0, -1);
        }
        way.normalize();
        pegs.emplace_back(join.from - way * depth, join.to + way * depth);
    }
    return pegs;
}

// Names each piece that has no part yet by the part whose point lies nearest it, within
// reach: a speck of a long triangle, far from its corners.
void NearestPartsOf(const Surface& surface, const std::vector<Shell>& parts, float reach,
                    std::vector<std::vector<std::string>>* apart) {
    if (std::none_of(apart->begin(), apart->end(), [](const auto& a) { return a.empty(); })) {
        return;
    }
    Points points;
    std::vector<int> partOf;
    for (size_t p = 0; p < parts.size(); ++p) {
        points.insert(points.end(), parts[p].points.begin(), parts[p].points.end());
        partOf.insert(partOf.end(), parts[p].points.size(), int(p));
    }
    NearPoints near(points, partOf, reach);
    std::vector<std::vector<uint32_t>> cornersOf = CornersOfEach(surface);
    for (int piece = 0; piece < surface.pieces; ++piece) {
        if (!(*apart)[piece].empty()) {
            continue;
        }
        const std::vector<uint32_t>& corners = cornersOf[piece];
        std::pair<int, float> nearest{-1, reach};
        size_t stride = std::max<size_t>(1, corners.size() / kCornersLookedFrom);
        for (size_t k = 0; k < corners.size(); k += stride) {
            near.ForNear(surface.points[corners[k]], [&](uint32_t point, float distance) {
                if (distance < nearest.second) {
                    nearest = {partOf[point], distance};
                }
            });
        }
        if (nearest.first >= 0) {
            (*apart)[piece].push_back(parts[nearest.first].names[0]);
        }
    }
}

// The parts of each piece of the surface that stands apart from the base: each part any of
// whose points is nearest it (so that a part broken in two is said with each piece), and
// where none is, the part whose point lies nearest it within reach.
std::vector<std::vector<std::string>> PartsApart(const Surface& surface,
                                                 const std::vector<Shell>& parts, float near,
                                                 float reach) {
    NearPoints corners(surface.points, surface.pieceOf, near);
    std::vector<std::vector<std::string>> apart(surface.pieces);
    for (const Shell& part : parts) {
        std::vector<bool> in(surface.pieces);
        for (const openvdb::Vec3s& q : part.points) {
            if (int piece = corners.SetNear(q); piece >= 0 && !in[piece]) {
                in[piece] = true;
                apart[piece].push_back(part.names[0]);
            }
        }
    }
    NearestPartsOf(surface, parts, reach, &apart);
    if (int base = BasePiece(surface); base >= 0) {
        apart.erase(apart.begin() + base);
    }
    return apart;
}

// The bounds of points.
using Bounds = std::pair<openvdb::Vec3s, openvdb::Vec3s>;

void Include(const openvdb::Vec3s& p, Bounds* bounds) {
    bounds->first = openvdb::math::minComponent(bounds->first, p);
    bounds->second = openvdb::math::maxComponent(bounds->second, p);
}

const Bounds kNoBounds{openvdb::Vec3s(INFINITY), openvdb::Vec3s(-INFINITY)};

Bounds BoundsOf(const std::vector<Shell>& shells) {
    Bounds bounds = kNoBounds;
    for (const Shell& shell : shells) {
        for (const openvdb::Vec3s& p : shell.points) {
            Include(p, &bounds);
        }
    }
    return bounds;
}

// The bounds of what of the shells' triangles lies below the height: their corners below
// it and where their edges cross it (a steep triangle reaches out beyond its low corner).
Bounds BoundsBelow(const std::vector<Shell>& shells, float height) {
    Bounds bounds = kNoBounds;
    for (const Shell& shell : shells) {
        for (const openvdb::Vec3I& face : shell.faces) {
            for (int k = 0; k < 3; ++k) {
                const openvdb::Vec3s &a = shell.points[face[k]],
                                     &b = shell.points[face[(k + 1) % 3]];
                if (a.z() < height) {
                    Include(a, &bounds);
                }
                if ((a.z() < height) != (b.z() < height)) {
                    Include(a + (b - a) * ((height - a.z()) / (b.z() - a.z())), &bounds);
                }
            }
        }
    }
    return bounds;
}

// The side of a peg: two printer's dots, and four voxels, which the mesher sees whole.
float PegSide(float voxel) {
    return std::max(float(2 * kMinPrintThickness), 4 * voxel);
}

// Joins the pieces within reach of another, or of the base, by pegs (PegsJoining's) united
// with the solid; under a peg that goes down to the base, the block of base is grown, with
// room about the peg's foot. Whether any was joined.
bool PegPieces(const Surface& surface, float reach, float baseTop,
               const openvdb::math::Transform& voxels, float grown, openvdb::Vec3s room,
               Bounds* block, Grid* united) {
    auto pegs = PegsJoining(surface, reach, baseTop, grown);
    float side = PegSide(float(voxels.voxelSize()[0]));
    Bounds under = *block;
    for (const auto& [from, to] : pegs) {
        Unite(LevelSetOf(PegShell(from, to, side), voxels, 0), united);
        if (to.z() < baseTop) {
            openvdb::Vec3s foot(to.x(), to.y(), 0), around = room + openvdb::Vec3s(side, side, 0);
            Include(foot - around, &under);
            Include(foot + around, &under);
        }
    }
    if (under != *block) {
        *block = under;
        Unite(LevelSetOf(BoxShell(under.first, under.second), voxels, grown), united);
    }
    return !pegs.empty();
}

// Stretches the sides of the block of base the figure stands in out to the whole base's:
// each corner at the block's height within zone of a side is moved along the side's axis,
// the zone's width growing to reach the base's side, so that no corner passes another.
void StretchBlock(const Bounds& block, const Bounds& base, float zone, PrintableSolid* solid) {
    for (Vector3& p : solid->positions) {
        if (p.z > block.second.z() + zone / 4) {
            continue;
        }
        for (int axis = 0; axis < 2; ++axis) {
            float inner = block.second[axis] - zone, outer = base.second[axis];
            if (p[axis] > inner) {
                p[axis] = inner + (p[axis] - inner) * (outer - inner) / zone;
            }
            inner = block.first[axis] + zone, outer = base.first[axis];
            if (p[axis] < inner) {
                p[axis] = inner + (p[axis] - inner) * (outer - inner) / -zone;
            }
        }
    }
}

// Scales the solid about the middle of its underside so that it stands height tall.
void ScaleTo(double height, PrintableSolid* solid) {
    float top = -INFINITY;
    Vector3 low(INFINITY, INFINITY, 0), high(-INFINITY, -INFINITY, 0);
    for (const Vector3& p : solid->positions) {
        top = std::max(top, p.z);
        low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), 0);
        high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), 0);
    }
    float factor = float(height) / top;
    Vector3 middle = (low + high) * 0.5f;
    for (Vector3& p : solid->positions) {
        p = middle + (p - middle) * factor;
    }
    solid->voxel *= factor;
}

std::once_flag vdbStarted;

}  // namespace

double PrintVoxelFor(double side) {
    return std::max(kMinVoxel, kVoxelAt100 * std::sqrt(std::max(side, 0.0) / 100));
}

PrintableSolid PrintableSolidOf(const FigureMesh& figure, double height) {
    std::call_once(vdbStarted, [] {
        openvdb::initialize();
        // Blocks of kMappedApartBytes and more are mapped apart, each handed back to the
        // system as soon as it is freed: the mesher's and the level sets' making free hundreds
        // of megabytes in such blocks, which the allocator would otherwise keep.
        mallopt(M_MMAP_THRESHOLD, kMappedApartBytes);
    });
    std::vector<Shell> joined = ShellsOf(figure), shells, parts;
    for (const MeshPart& part : figure.Parts()) {
        if (part.name != kFloorPart) {
            parts.push_back(PartShell(part));
        }
    }
    PrintableSolid solid;
    if (joined.empty()) {
        return solid;
    }
    Bounds figureBounds = BoundsOf(joined);
    double figureHeight = figureBounds.second.z() - figureBounds.first.z();
    double total = height > 0 ? height : figureHeight + kMinPrintThickness;
    // The voxel by the print's largest side, its height or its base's width as it will be.
    openvdb::Vec3s extent = figureBounds.second - figureBounds.first;
    double across = std::max(extent.x(), extent.y()) + 2 * kBaseMargin;
    solid.voxel =
        PrintVoxelFor(std::max(total, across * total / (figureHeight + kMinPrintThickness)));
    for (Shell& shell : joined) {
        for (Shell& piece :
             InPieces(std::move(shell), figure, kSurfaceAtOnce * solid.voxel * solid.voxel)) {
            CloseOpenLoops(&piece);
            shells.push_back(std::move(piece));
        }
    }
    // The base two voxels thick at least, so that it needs no thickening.
    float base =
        float(std::max({kMinBaseThickness, kBaseHeightShare * figureHeight, 2 * solid.voxel}));
    // The figure sunk into its base, its lowest point a printed layer above the underside.
    openvdb::Vec3s lift(0, 0, float(kMinPrintThickness) - figureBounds.first.z());
    for (std::vector<Shell>* each : {&shells, &parts}) {
        for (Shell& shell : *each) {
            for (openvdb::Vec3s& p : shell.points) {
                p += lift;
            }
        }
    }
    openvdb::math::Transform::Ptr voxels =
        openvdb::math::Transform::createLinearTransform(solid.voxel);
    // Walls at least what a printer lays down, and two voxels, which the mesher can see.
    float grown = float(std::max(kMinPrintThickness / 2, solid.voxel));
    float voxel = float(solid.voxel);
    // The block of base the figure stands in: under what comes near the base's top, with
    // room each way for its thickening and its meeting with the base; the whole base under
    // the figure's footprint and a margin each way.
    Bounds block = BoundsBelow(shells, base + 2 * grown + 4 * voxel);
    openvdb::Vec3s room(grown + 6 * voxel, grown + 6 * voxel, 0);
    block = {openvdb::Vec3s(block.first.x(), block.first.y(), 0) - room,
             openvdb::Vec3s(block.second.x(), block.second.y(), base) + room};
    openvdb::Vec3s margin{float(kBaseMargin), float(kBaseMargin), 0};
    Bounds whole{openvdb::math::minComponent(figureBounds.first + lift - margin, block.first),
                 openvdb::math::maxComponent(figureBounds.second + lift + margin, block.second)};
    Grid::Ptr united = LevelSetOf(BoxShell(block.first, block.second), *voxels, grown);
    malloc_trim(0);  // what making a wide block took, handed back as Unite does
    AddSkins(parts, *voxels, grown, united.get());
    for (const Shell& shell : shells) {
        Unite(LevelSetOf(shell, *voxels, grown), united.get());
    }
    // The pieces apart from the base joined by pegs to what they are near, and what is still
    // apart said.
    Surface surface = SurfaceOf(*united);
    float reach = float(kJoinReachShare * figureHeight);
    if (PegPieces(surface, reach, base, *voxels, grown, room, &block, united.get())) {
        surface = Surface();  // gone before its successor is made
        surface = SurfaceOf(*united);
        whole = {openvdb::math::minComponent(whole.first, block.first),
                 openvdb::math::maxComponent(whole.second, block.second)};
    }
    solid.floating = PartsApart(surface, parts, grown + 2 * voxel, reach);
    // What is made goes as soon as it is read, which keeps the peak of a large print down.
    united.reset();
    solid.positions.reserve(surface.points.size());
    for (const openvdb::Vec3s& p : surface.points) {
        solid.positions.emplace_back(p.x(), p.y(), p.z());
    }
    Points().swap(surface.points);
    solid.indices = std::move(surface.indices);
    StretchBlock(block, whole, 2 * voxel, &solid);
    if (height > 0) {
        ScaleTo(height, &solid);
    }
    for (size_t k = 0; k + 2 < solid.indices.size(); k += 3) {
        const std::vector<Vector3>& p = solid.positions;
        solid.volume +=
            VolumeUnder(p[solid.indices[k]], p[solid.indices[k + 1]], p[solid.indices[k + 2]]);
    }
    return solid;
}

extern "C" const PrintableSolids* PrintableSolidsOfModule() {
    static const PrintableSolids solids = {PrintableSolidOf, PrintVoxelFor};
    return &solids;
}
