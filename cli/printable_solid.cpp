// The printable solid through OpenVDB: each part a narrow-band level set of its own, thickened
// where it is thin, all united with the base's, and the union's zero surface meshed again.
// Parts are united as volumes rather than as triangles, so that their overlaps leave no inner
// faces however the parts cross.
#include "cli/printable_solid.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>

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

// A closed part thinner than a printer lays down, within a shell that is thicker (a finger
// of an arm): the points near enough its triangles that it is twice grown thick, as a
// printer lays down. Null for a part that is thick enough or open.
Grid::Ptr SkinOf(const Shell& part, const openvdb::math::Transform& voxels, float grown) {
    if (part.faces.empty() || !OpenEdges(part).empty()) {
        return nullptr;
    }
    float voxel = float(voxels.voxelSize()[0]);
    float band = kHalfWidthVoxels + std::ceil(grown / voxel);
    Grid::Ptr solid = openvdb::tools::meshToLevelSet<Grid>(voxels, part.points, part.faces, band);
    float depth = DepthOf(*solid);
    if (depth >= grown) {
        return nullptr;
    }
    // Within grown less half the part's thickness of its triangles, both ways.
    Grid::Ptr skin = openvdb::tools::meshToUnsignedDistanceField<Grid>(
        voxels, part.points, part.faces, std::vector<openvdb::Vec4I>(), band);
    Grow(skin.get(), grown - depth);
    skin->setGridClass(openvdb::GRID_LEVEL_SET);
    return skin;
}

// A box's twelve triangles, each counter-clockwise seen from outside.
Shell BoxShell(openvdb::Vec3s low, openvdb::Vec3s high) {
    Shell box{{"base"}, {}, {}};
    for (int k = 0; k < 8; ++k) {
        box.points.emplace_back(k & 1 ? high.x() : low.x(), k & 2 ? high.y() : low.y(),
                                k & 4 ? high.z() : low.z());
    }
    const unsigned quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        box.faces.emplace_back(q[0], q[1], q[2]);
        box.faces.emplace_back(q[0], q[2], q[3]);
    }
    return box;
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
    Surface surface;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(grid, surface.points, quads, 0.0);
    const Points& points = surface.points;
    // Each quad's surface, by the corners quads share, and the volume each surface holds.
    CornerSets sets(points.size());
    for (const openvdb::Vec4I& q : quads) {
        for (int k = 1; k < 4; ++k) {
            sets.Join(q[0], q[k]);
        }
    }
    std::map<uint32_t, double> held;
    double total = 0;
    for (const openvdb::Vec4I& q : quads) {
        double v = VolumeUnder(points[q[0]], points[q[1]], points[q[2]]) +
                   VolumeUnder(points[q[0]], points[q[2]], points[q[3]]);
        held[sets.Of(q[0])] += v;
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
    for (const openvdb::Vec4I& q : quads) {
        if (surface.pieceOf[q[0]] < 0) {
            continue;
        }
        for (auto [a, b, c] : {std::array{q[0], q[1], q[2]}, std::array{q[0], q[2], q[3]}}) {
            surface.indices.insert(surface.indices.end(),
                                   outward > 0 ? std::initializer_list<uint32_t>{a, b, c}
                                               : std::initializer_list<uint32_t>{a, c, b});
        }
    }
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

// The corners of a surface by the cube of the given side they fall in, so that the corners
// near a point are found without looking at the others.
class NearCorners {
  public:
    NearCorners(const Surface& surface, float side) : surface(surface), side(side) {
        for (uint32_t k = 0; k < surface.points.size(); ++k) {
            if (surface.pieceOf[k] >= 0) {
                cubes[KeyOf(CubeOf(surface.points[k]))].push_back(k);
            }
        }
    }

    // The nearest corner within a cube's side of the point of a piece that wanted takes,
    // and its distance; -1 for none.
    template <typename Wanted>
    std::pair<int64_t, float> Nearest(const openvdb::Vec3s& point, Wanted wanted) const {
        std::pair<int64_t, float> nearest{-1, side};
        openvdb::Coord at = CubeOf(point);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    auto cube = cubes.find(KeyOf(at.offsetBy(dx, dy, dz)));
                    for (size_t k = 0; cube != cubes.end() && k < cube->second.size(); ++k) {
                        uint32_t corner = cube->second[k];
                        float distance = (surface.points[corner] - point).length();
                        if (distance < nearest.second && wanted(surface.pieceOf[corner])) {
                            nearest = {corner, distance};
                        }
                    }
                }
            }
        }
        return nearest;
    }

    // The piece of the nearest corner, or -1.
    int PieceNear(const openvdb::Vec3s& point) const {
        int64_t corner = Nearest(point, [](int) { return true; }).first;
        return corner < 0 ? -1 : surface.pieceOf[corner];
    }

    // The piece that most of the points are nearest, or -1 for none.
    int PieceNearMost(const Points& points) const {
        std::map<int, size_t> near;
        for (const openvdb::Vec3s& p : points) {
            if (int piece = PieceNear(p); piece >= 0) {
                ++near[piece];
            }
        }
        auto most = std::max_element(near.begin(), near.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        });
        return most == near.end() ? -1 : most->first;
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

    const Surface& surface;
    float side;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cubes;
};

// The corners a piece is looked for from when another is near: a thousand at most, spread
// over it, which find its nearest neighbour within the voxel the sweep goes further.
constexpr size_t kCornersLookedFrom = 1000;

// Joins each piece the base does not hold to the nearest other piece, where it is within
// reach: its shells swept along the shortest way from it to that piece, a voxel further, so
// that an eye held off the body becomes a peg into it. Whether any was joined.
bool JoinPieces(const Surface& surface, const std::vector<Shell>& shells, float reach,
                const openvdb::math::Transform& voxels, float grown, Grid* united) {
    int base = BasePiece(surface);
    if (surface.pieces < 2) {
        return false;
    }
    float voxel = float(voxels.voxelSize()[0]);
    NearCorners fine(surface, grown + 2 * voxel), coarse(surface, reach);
    std::vector<std::vector<const Shell*>> inPiece(surface.pieces);
    for (const Shell& shell : shells) {
        if (int piece = fine.PieceNearMost(shell.points); piece >= 0) {
            inPiece[piece].push_back(&shell);
        }
    }
    std::vector<std::vector<uint32_t>> cornersOf(surface.pieces);
    for (uint32_t k = 0; k < surface.points.size(); ++k) {
        if (surface.pieceOf[k] >= 0) {
            cornersOf[surface.pieceOf[k]].push_back(k);
        }
    }
    bool joined = false;
    for (int piece = 0; piece < surface.pieces; ++piece) {
        if (piece == base || inPiece[piece].empty()) {
            continue;
        }
        const std::vector<uint32_t>& corners = cornersOf[piece];
        size_t stride = std::max<size_t>(1, corners.size() / kCornersLookedFrom);
        std::pair<int64_t, float> best{-1, reach};
        openvdb::Vec3s from;
        for (size_t k = 0; k < corners.size(); k += stride) {
            const openvdb::Vec3s& p = surface.points[corners[k]];
            auto near = coarse.Nearest(p, [piece](int other) { return other != piece; });
            if (near.first >= 0 && near.second < best.second) {
                best = near;
                from = p;
            }
        }
        if (best.first < 0) {
            continue;
        }
        openvdb::Vec3s way = surface.points[best.first] - from;
        way.normalize();
        for (float step = voxel / 2; step <= best.second + voxel; step += voxel / 2) {
            for (const Shell* shell : inPiece[piece]) {
                Shell moved = *shell;
                for (openvdb::Vec3s& p : moved.points) {
                    p += way * step;
                }
                openvdb::tools::csgUnion(*united, *LevelSetOf(moved, voxels, grown));
            }
        }
        joined = true;
    }
    return joined;
}

// The parts of each piece of the surface that stands apart from the base: the parts most of
// whose points are nearest it, or, where it is nearest most of none (a part broken in two),
// those any of whose points is.
std::vector<std::vector<std::string>> PartsApart(const Surface& surface,
                                                 const std::vector<Shell>& parts, float near) {
    int base = BasePiece(surface);
    NearCorners corners(surface, near);
    std::vector<std::vector<std::string>> apart(surface.pieces);
    std::vector<int> pieceOf;
    for (const Shell& part : parts) {
        pieceOf.push_back(corners.PieceNearMost(part.points));
        if (pieceOf.back() >= 0) {
            apart[pieceOf.back()].push_back(part.names[0]);
        }
    }
    for (int piece = 0; piece < surface.pieces; ++piece) {
        for (size_t p = 0; apart[piece].empty() && p < parts.size(); ++p) {
            for (const openvdb::Vec3s& q : parts[p].points) {
                if (corners.PieceNear(q) == piece) {
                    apart[piece].push_back(parts[p].names[0]);
                    break;
                }
            }
        }
    }
    if (base >= 0) {
        apart.erase(apart.begin() + base);
    }
    return apart;
}

// The bounds of points.
using Bounds = std::pair<openvdb::Vec3s, openvdb::Vec3s>;

template <typename Each>
Bounds BoundsOf(const std::vector<Shell>& shells, Each each) {
    Bounds bounds{openvdb::Vec3s(INFINITY), openvdb::Vec3s(-INFINITY)};
    for (const Shell& shell : shells) {
        for (const openvdb::Vec3s& p : shell.points) {
            if (each(p)) {
                bounds.first = openvdb::math::minComponent(bounds.first, p);
                bounds.second = openvdb::math::maxComponent(bounds.second, p);
            }
        }
    }
    return bounds;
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

double PrintVoxelFor(double height) {
    return std::max(kMinVoxel, kVoxelAt100 * std::sqrt(std::max(height, 0.0) / 100));
}

PrintableSolid PrintableSolidOf(const FigureMesh& figure, double height) {
    std::call_once(vdbStarted, [] { openvdb::initialize(); });
    std::vector<Shell> shells = ShellsOf(figure), parts;
    for (const MeshPart& part : figure.Parts()) {
        if (part.name != kFloorPart) {
            parts.push_back(PartShell(part));
        }
    }
    for (Shell& shell : shells) {
        CloseOpenLoops(&shell);
    }
    PrintableSolid solid;
    if (shells.empty()) {
        return solid;
    }
    auto all = [](const openvdb::Vec3s&) { return true; };
    Bounds figureBounds = BoundsOf(shells, all);
    double figureHeight = figureBounds.second.z() - figureBounds.first.z();
    double total = height > 0 ? height : figureHeight + kMinPrintThickness;
    solid.voxel = PrintVoxelFor(total);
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
    Bounds block = BoundsOf(
        shells, [&](const openvdb::Vec3s& p) { return p.z() < base + 2 * grown + 4 * voxel; });
    openvdb::Vec3s room(grown + 6 * voxel, grown + 6 * voxel, 0);
    block = {openvdb::Vec3s(block.first.x(), block.first.y(), 0) - room,
             openvdb::Vec3s(block.second.x(), block.second.y(), base) + room};
    openvdb::Vec3s margin{float(kBaseMargin), float(kBaseMargin), 0};
    Bounds whole{openvdb::math::minComponent(figureBounds.first + lift - margin, block.first),
                 openvdb::math::maxComponent(figureBounds.second + lift + margin, block.second)};
    Grid::Ptr united = LevelSetOf(BoxShell(block.first, block.second), *voxels, grown);
    for (const Shell& shell : shells) {
        openvdb::tools::csgUnion(*united, *LevelSetOf(shell, *voxels, grown));
    }
    for (const Shell& part : parts) {
        if (Grid::Ptr skin = SkinOf(part, *voxels, grown)) {
            openvdb::tools::csgUnion(*united, *skin);
        }
    }
    // The pieces apart from the base joined to what they are near, and said.
    Surface surface = SurfaceOf(*united);
    if (JoinPieces(surface, shells, float(kJoinReachShare * figureHeight), *voxels, grown,
                   united.get())) {
        surface = SurfaceOf(*united);
    }
    solid.floating = PartsApart(surface, parts, grown + 2 * voxel);
    for (const openvdb::Vec3s& p : surface.points) {
        solid.positions.emplace_back(p.x(), p.y(), p.z());
    }
    solid.indices = surface.indices;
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
