// The printable solid through OpenVDB: each part a narrow-band level set of its own, thickened
// where it is thin, all united with the base's, and the union's zero surface meshed again.
// Parts are united as volumes rather than as triangles, so that their overlaps leave no inner
// faces however the parts cross.
#include "cli/printable_solid.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/Composite.h>
#include <openvdb/tools/Interpolation.h>
#include <openvdb/tools/LevelSetUtil.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <openvdb/tools/VolumeToSpheres.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <tuple>

#include "drawing/figure_mesh.h"

namespace {

using Grid = openvdb::FloatGrid;
using Points = std::vector<openvdb::Vec3s>;
using Faces = std::vector<openvdb::Vec3I>;

// What the window draws under the figure, which the base replaces.
constexpr char kFloorPart[] = "floor";
// The volume of a printer's dot, in cubic millimetres: a surface that holds less is left out.
constexpr double kSpeck = kMinPrintThickness * kMinPrintThickness * kMinPrintThickness;
// How far a piece may stand off the rest and be joined to it, as a share of the figure's
// height: the eyes stand a millimetre off the body of a figure 100 mm tall.
constexpr double kJoinReachShare = 0.03;
// Voxels of narrow band each side of a surface, beyond what thickening moves it by.
constexpr float kHalfWidthVoxels = 3;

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

// The zero surface of grid as triangles, wound counter-clockwise seen from outside, and the
// volume it holds. A void the parts closed in has a surface of its own, turned inward: it
// is left out, and the solid is solid there. So is a speck smaller than a printer's dot,
// where two surfaces nearly meet, which no printer could lay down.
// The bounds of each surface kept.
using Bounds = std::pair<openvdb::Vec3s, openvdb::Vec3s>;

std::vector<Bounds> SurfaceOf(const Grid& grid, PrintableSolid* solid) {
    Points points;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(grid, points, quads, 0.0);
    // Each quad's surface, by the corners quads share, and the volume each surface holds.
    CornerSets sets(points.size());
    for (const openvdb::Vec4I& q : quads) {
        for (int k = 1; k < 4; ++k) {
            sets.Join(q[0], q[k]);
        }
    }
    std::map<uint32_t, double> held;
    auto volumeOf = [&points](uint32_t a, uint32_t b, uint32_t c) {
        openvdb::Vec3d pa = points[a], pb = points[b], pc = points[c];
        return pa.dot(pb.cross(pc)) / 6;
    };
    double total = 0;
    for (const openvdb::Vec4I& q : quads) {
        double v = volumeOf(q[0], q[1], q[2]) + volumeOf(q[0], q[2], q[3]);
        held[sets.Of(q[0])] += v;
        total += v;
    }
    // The mesher winds every surface one way; outward is the way the outer surfaces, which
    // hold the most, hold a positive volume.
    double outward = total < 0 ? -1 : 1;
    for (const openvdb::Vec3s& p : points) {
        solid->positions.emplace_back(p.x(), p.y(), p.z());
    }
    solid->volume = 0;
    std::map<uint32_t, Bounds> bounds;
    for (const openvdb::Vec4I& q : quads) {
        double volume = outward * held[sets.Of(q[0])];
        if (volume < kSpeck) {
            continue;
        }
        auto [at, added] = bounds.emplace(sets.Of(q[0]), Bounds(points[q[0]], points[q[0]]));
        for (int k = 0; k < 4; ++k) {
            at->second.first = openvdb::math::minComponent(at->second.first, points[q[k]]);
            at->second.second = openvdb::math::maxComponent(at->second.second, points[q[k]]);
        }
        for (auto [a, b, c] : {std::array{q[0], q[1], q[2]}, std::array{q[0], q[2], q[3]}}) {
            solid->indices.insert(solid->indices.end(),
                                  outward > 0 ? std::initializer_list<uint32_t>{a, b, c}
                                              : std::initializer_list<uint32_t>{a, c, b});
            solid->volume += outward * volumeOf(a, b, c);
        }
    }
    std::vector<Bounds> surfaces;
    for (const auto& [root, each] : bounds) {
        surfaces.push_back(each);
    }
    return surfaces;
}

// Whether the point lies inside the level set, or within a voxel of its surface.
bool Holds(const Grid& grid, const openvdb::Vec3s& point) {
    openvdb::tools::GridSampler<Grid, openvdb::tools::BoxSampler> sampler(grid);
    return sampler.wsSample(point) <= grid.voxelSize()[0];
}

// The pieces of united, each apart from the others, the base's first.
std::vector<Grid::Ptr> PiecesOf(const Grid& united, const openvdb::Vec3s& inBase) {
    std::vector<Grid::Ptr> pieces;
    openvdb::tools::segmentSDF(united, pieces);
    std::stable_partition(pieces.begin(), pieces.end(),
                          [&](const Grid::Ptr& piece) { return Holds(*piece, inBase); });
    return pieces;
}

// Joins a piece to the solid it stands off from, where it is within reach: its shells swept
// along the shortest way from it to that solid, a voxel further, so that an eye held off the
// body becomes a peg into it. False where it is farther.
bool JoinPiece(const std::vector<const Shell*>& shells, const Grid& rest, double reach,
               const openvdb::math::Transform& voxels, float grown, Grid* united) {
    std::vector<openvdb::Vec3R> points;
    for (const Shell* shell : shells) {
        points.insert(points.end(), shell->points.begin(), shell->points.end());
    }
    std::vector<openvdb::Vec3R> nearest = points;
    std::vector<float> distances;
    auto surface = openvdb::tools::ClosestSurfacePoint<Grid>::create(rest);
    if (points.empty() || !surface || !surface->searchAndReplace(nearest, distances)) {
        return false;
    }
    size_t closest = std::min_element(distances.begin(), distances.end()) - distances.begin();
    openvdb::Vec3R way = nearest[closest] - points[closest];
    double length = way.length(), voxel = voxels.voxelSize()[0];
    if (length > reach) {
        return false;
    }
    way.normalize();
    for (double step = voxel / 2; step <= length + voxel; step += voxel / 2) {
        for (const Shell* shell : shells) {
            Shell moved = *shell;
            for (openvdb::Vec3s& p : moved.points) {
                p += openvdb::Vec3s(way * step);
            }
            Grid::Ptr swept = LevelSetOf(moved, voxels, grown);
            openvdb::tools::csgUnion(*united, *swept);
        }
    }
    return true;
}

std::once_flag vdbStarted;

}  // namespace

double PrintVoxelFor(double height, double widest) {
    return std::max({kMinVoxel, kVoxelAt100 * std::sqrt(std::max(height, 0.0) / 100),
                     widest / kMaxVoxelsAcross});
}

PrintableSolid PrintableSolidOf(const FigureMesh& figure) {
    std::call_once(vdbStarted, [] { openvdb::initialize(); });
    std::vector<Shell> shells = ShellsOf(figure);
    openvdb::Vec3s low(INFINITY), high(-INFINITY);
    for (Shell& shell : shells) {
        CloseOpenLoops(&shell);
        for (const openvdb::Vec3s& p : shell.points) {
            low = openvdb::math::minComponent(low, p);
            high = openvdb::math::maxComponent(high, p);
        }
    }
    PrintableSolid solid;
    if (shells.empty()) {
        return solid;
    }
    // The figure sunk into its base, its lowest point a printed layer above the underside.
    double height = high.z() - low.z();
    openvdb::Vec3s size = high - low;
    solid.voxel = PrintVoxelFor(height + kMinPrintThickness,
                                std::max({size.x(), size.y(), size.z()}) + 2 * kBaseMargin);
    // The base two voxels thick at least, so that it needs no thickening.
    float base = float(std::max({kMinBaseThickness, kBaseHeightShare * height, 2 * solid.voxel}));
    openvdb::Vec3s lift(0, 0, float(kMinPrintThickness) - low.z());
    for (Shell& shell : shells) {
        for (openvdb::Vec3s& p : shell.points) {
            p += lift;
        }
    }
    openvdb::math::Transform::Ptr voxels =
        openvdb::math::Transform::createLinearTransform(solid.voxel);
    // Walls at least what a printer lays down, and two voxels, which the mesher can see.
    float grown = float(std::max(kMinPrintThickness / 2, solid.voxel));
    float margin = float(kBaseMargin);
    Shell baseShell = BoxShell(openvdb::Vec3s(low.x() - margin, low.y() - margin, 0),
                               openvdb::Vec3s(high.x() + margin, high.y() + margin, base));
    Grid::Ptr united = LevelSetOf(baseShell, *voxels, grown);
    for (const Shell& shell : shells) {
        Grid::Ptr part = LevelSetOf(shell, *voxels, grown);
        openvdb::tools::csgUnion(*united, *part);
    }
    for (const MeshPart& part : figure.Parts()) {
        if (part.name == kFloorPart) {
            continue;
        }
        Shell alone = PartShell(part);
        for (openvdb::Vec3s& p : alone.points) {
            p += lift;
        }
        if (Grid::Ptr skin = SkinOf(alone, *voxels, grown)) {
            openvdb::tools::csgUnion(*united, *skin);
        }
    }
    // Each piece the base does not hold is joined to the rest where it is near.
    openvdb::Vec3s inBase((low.x() + high.x()) / 2, (low.y() + high.y()) / 2, base / 2);
    std::vector<Grid::Ptr> pieces = PiecesOf(*united, inBase);
    for (size_t k = 1; k < pieces.size() && Holds(*pieces[0], inBase); ++k) {
        std::vector<const Shell*> inPiece;
        for (const Shell& shell : shells) {
            if (std::any_of(shell.points.begin(), shell.points.end(),
                            [&](const openvdb::Vec3s& p) { return Holds(*pieces[k], p); })) {
                inPiece.push_back(&shell);
            }
        }
        JoinPiece(inPiece, *pieces[0], kJoinReachShare * height, *voxels, grown, united.get());
    }
    // The surfaces but the base's stand apart: each is said, by the parts within its bounds.
    for (const Bounds& bounds : SurfaceOf(*united, &solid)) {
        const openvdb::Vec3s &from = bounds.first, &to = bounds.second;
        if (from.z() < base / 2) {
            continue;
        }
        std::vector<std::string> names;
        for (const Shell& shell : shells) {
            if (std::any_of(shell.points.begin(), shell.points.end(), [&](const openvdb::Vec3s& p) {
                    return p.x() >= from.x() && p.y() >= from.y() && p.z() >= from.z() &&
                           p.x() <= to.x() && p.y() <= to.y() && p.z() <= to.z();
                })) {
                names.insert(names.end(), shell.names.begin(), shell.names.end());
            }
        }
        solid.floating.push_back(names);
    }
    return solid;
}

extern "C" const PrintableSolids* PrintableSolidsOfModule() {
    static const PrintableSolids solids = {PrintableSolidOf, PrintVoxelFor};
    return &solids;
}
