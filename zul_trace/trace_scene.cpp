// Building the Embree scene, and the intersection of rays with spheres and cones.
#include "zul_trace/trace_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "zul_trace/embree_rays.h"

static_assert(TraceScene::kNoGeometry == RTC_INVALID_GEOMETRY_ID);

namespace {

bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The box from -0.5 to 0.5 on each axis, as twelve triangles of its eight corners.
const std::array<int, 3> kBoxTriangles[12] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                              {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                              {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};

Vec3 BoxCorner(int i) {
    return {i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5};
}

// The nearest root of a t² + b t + c above low and below high, if any.
bool NearestRoot(double a, double b, double c, double low, double high, double* t) {
    double roots[2];
    int count = 0;
    if (a == 0) {
        if (b == 0) {
            return false;
        }
        roots[count++] = -c / b;
    } else {
        double discriminant = b * b - 4 * a * c;
        if (discriminant < 0) {
            return false;
        }
        // The form that loses no precision when b and the root are of one size.
        double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
        roots[count++] = q / a;
        if (q != 0) {
            roots[count++] = c / q;
        }
    }
    bool found = false;
    for (int i = 0; i < count; ++i) {
        if (roots[i] > low && roots[i] < high && (!found || roots[i] < *t)) {
            *t = roots[i];
            found = true;
        }
    }
    return found;
}

// A ray in a quadric's own space: the nearest point of its surface between low and high,
// and the surface's normal there (not of unit length).
bool SphereHit(Vec3 o, Vec3 d, double low, double high, double* t, Vec3* normal) {
    if (!NearestRoot(Dot(d, d), 2 * Dot(o, d), Dot(o, o) - 1, low, high, t)) {
        return false;
    }
    *normal = o + *t * d;
    return true;
}

// The cone along +z from 0 to h, radius r0 at 0 and r1 at h: its side, then each end disk,
// whichever is nearest. A cone that comes to a point is open at its other end: it is the
// six-sided tip, which the window draws with no end, and whose end disk, round where the
// tip is six-sided, would show past the body it meets as light slivers.
bool ConeHit(const TraceScene::Quadric& q, Vec3 o, Vec3 d, double low, double high, double* t,
             Vec3* normal) {
    double h = q.height, r0 = q.bottomRadius, k = (q.topRadius - q.bottomRadius) / h;
    double zLow = std::min(0.0, h), zHigh = std::max(0.0, h);
    double r = r0 + k * o.z;
    double a = d.x * d.x + d.y * d.y - k * k * d.z * d.z;
    double b = 2 * (o.x * d.x + o.y * d.y - k * r * d.z);
    double c = o.x * o.x + o.y * o.y - r * r;
    bool found = false;
    double side;
    // Each root must lie within the height; the other root may.
    for (double from = low; NearestRoot(a, b, c, from, high, &side); from = side) {
        double z = o.z + side * d.z;
        if (z >= zLow && z <= zHigh) {
            *t = side;
            Vec3 p = o + side * d;
            *normal = {p.x, p.y, -k * (r0 + k * p.z)};
            found = true;
            break;
        }
    }
    const std::pair<double, double> ends[] = {{0.0, r0}, {h, q.topRadius}};
    bool pointed = !(r0 > 0) || !(q.topRadius > 0);
    for (auto [z, radius] : ends) {
        if (pointed || !(radius > 0) || d.z == 0) {
            continue;
        }
        double at = (z - o.z) / d.z;
        Vec3 p = o + at * d;
        if (at > low && at < high && (!found || at < *t) &&
            p.x * p.x + p.y * p.y <= radius * radius) {
            *t = at;
            *normal = {0, 0, z == h ? h : -h};
            found = true;
        }
    }
    return found;
}

bool QuadricHit(const TraceScene::Quadric& q, Vec3 origin, Vec3 direction, double low, double high,
                double* t, Vec3* normal) {
    Vec3 o = q.toLocal.Point(origin), d = q.toLocal.Direction(direction);
    return q.shape == Shape::Sphere ? SphereHit(o, d, low, high, t, normal)
                                    : ConeHit(q, o, d, low, high, t, normal);
}

// Normals turn by the inverse transpose: n' = (toLocal)ᵀ n.
Vec3 NormalToScene(const TraceScene::Quadric& q, Vec3 n) {
    const double(&m)[3][4] = q.toLocal.m;
    return {m[0][0] * n.x + m[1][0] * n.y + m[2][0] * n.z,
            m[0][1] * n.x + m[1][1] * n.y + m[2][1] * n.z,
            m[0][2] * n.x + m[1][2] * n.y + m[2][2] * n.z};
}

Vec3 RayOrigin(RTCRayN* ray, unsigned n, unsigned i) {
    return {RTCRayN_org_x(ray, n, i), RTCRayN_org_y(ray, n, i), RTCRayN_org_z(ray, n, i)};
}

Vec3 RayDirection(RTCRayN* ray, unsigned n, unsigned i) {
    return {RTCRayN_dir_x(ray, n, i), RTCRayN_dir_y(ray, n, i), RTCRayN_dir_z(ray, n, i)};
}

// The quadric a callback is for: the user data of the geometry is the list of them.
const TraceScene::Quadric& QuadricOf(void* quadrics, unsigned primitive) {
    return (*static_cast<const std::vector<TraceScene::Quadric>*>(quadrics))[primitive];
}

void QuadricBounds(const RTCBoundsFunctionArguments* args) {
    const TraceScene::Quadric& q = QuadricOf(args->geometryUserPtr, args->primID);
    Vec3 low{-1, -1, -1}, high{1, 1, 1};
    if (q.shape == Shape::Cone) {
        double r = std::max(std::fabs(q.bottomRadius), std::fabs(q.topRadius));
        low = {-r, -r, std::min(0.0, q.height)};
        high = {r, r, std::max(0.0, q.height)};
    }
    double inf = std::numeric_limits<double>::infinity();
    Vec3 lower{inf, inf, inf}, upper{-inf, -inf, -inf};
    for (int i = 0; i < 8; ++i) {
        Vec3 p = q.toScene.Point(
            {i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z});
        lower = {std::min(lower.x, p.x), std::min(lower.y, p.y), std::min(lower.z, p.z)};
        upper = {std::max(upper.x, p.x), std::max(upper.y, p.y), std::max(upper.z, p.z)};
    }
    // Widened by a float's step, so that rounding to single precision loses no surface.
    RTCBounds* b = args->bounds_o;
    b->lower_x = std::nextafter(float(lower.x), -INFINITY);
    b->lower_y = std::nextafter(float(lower.y), -INFINITY);
    b->lower_z = std::nextafter(float(lower.z), -INFINITY);
    b->upper_x = std::nextafter(float(upper.x), INFINITY);
    b->upper_y = std::nextafter(float(upper.y), INFINITY);
    b->upper_z = std::nextafter(float(upper.z), INFINITY);
}

void QuadricIntersect(const RTCIntersectFunctionNArguments* args) {
    const TraceScene::Quadric& q = QuadricOf(args->geometryUserPtr, args->primID);
    RTCRayN* ray = RTCRayHitN_RayN(args->rayhit, args->N);
    RTCHitN* hit = RTCRayHitN_HitN(args->rayhit, args->N);
    for (unsigned i = 0; i < args->N; ++i) {
        double t;
        Vec3 local;
        if (!args->valid[i] ||
            !QuadricHit(q, RayOrigin(ray, args->N, i), RayDirection(ray, args->N, i),
                        RTCRayN_tnear(ray, args->N, i), RTCRayN_tfar(ray, args->N, i), &t,
                        &local)) {
            continue;
        }
        Vec3 n = NormalToScene(q, local);
        RTCRayN_tfar(ray, args->N, i) = float(t);
        RTCHitN_Ng_x(hit, args->N, i) = float(n.x);
        RTCHitN_Ng_y(hit, args->N, i) = float(n.y);
        RTCHitN_Ng_z(hit, args->N, i) = float(n.z);
        RTCHitN_u(hit, args->N, i) = 0;
        RTCHitN_v(hit, args->N, i) = 0;
        RTCHitN_primID(hit, args->N, i) = args->primID;
        RTCHitN_geomID(hit, args->N, i) = args->geomID;
        RTCHitN_instID(hit, args->N, i, 0) = args->context->instID[0];
    }
}

void QuadricOccluded(const RTCOccludedFunctionNArguments* args) {
    const TraceScene::Quadric& q = QuadricOf(args->geometryUserPtr, args->primID);
    for (unsigned i = 0; i < args->N; ++i) {
        double t;
        Vec3 local;
        if (args->valid[i] &&
            QuadricHit(q, RayOrigin(args->ray, args->N, i), RayDirection(args->ray, args->N, i),
                       RTCRayN_tnear(args->ray, args->N, i), RTCRayN_tfar(args->ray, args->N, i),
                       &t, &local)) {
            RTCRayN_tfar(args->ray, args->N, i) = -INFINITY;
        }
    }
}

// What an error of Embree's is, where it gave no words of its own.
const char* EmbreeErrorName(RTCError error) {
    switch (error) {
        case RTC_ERROR_NONE:
            return "no error";
        case RTC_ERROR_INVALID_ARGUMENT:
            return "an invalid argument";
        case RTC_ERROR_INVALID_OPERATION:
            return "an invalid operation";
        case RTC_ERROR_OUT_OF_MEMORY:
            return "out of memory";
        case RTC_ERROR_UNSUPPORTED_CPU:
            return "a processor it does not support";
        case RTC_ERROR_CANCELLED:
            return "cancelled";
        case RTC_ERROR_UNKNOWN:
            break;
    }
    return "an unknown error";
}

// Keeps the first error a device says, in its words where it gives them, for the build to
// give; it allocates nothing and throws nothing.
void NoteEmbreeError(void* said, RTCError error, const char* words) noexcept {
    char* first = static_cast<char*>(said);
    if (first[0] == '\0') {
        std::snprintf(first, kEmbreeSaidBytes, "%s",
                      words && *words ? words : EmbreeErrorName(error));
    }
}

}  // namespace

std::unique_ptr<TraceScene> TraceScene::Build(const Scene& source, int threads,
                                              std::string* error) {
    std::unique_ptr<TraceScene> built(new TraceScene);
    std::string config = threads > 0 ? "threads=" + std::to_string(threads) : "";
    built->device = rtcNewDevice(config.c_str());
    if (!built->device) {
        // A device that could not be made says why through no device at all.
        *error =
            std::string("Embree could not start: ") + EmbreeErrorName(rtcGetDeviceError(nullptr));
        return nullptr;
    }
    rtcSetDeviceErrorFunction(built->device, NoteEmbreeError, built->embreeSaid);
    built->scene = rtcNewScene(built->device);
    // Embree's fast mode lets rays through the shared edge of two triangles now and then:
    // dark specks along a box's or the floor's diagonal. Robust mode closes those cracks.
    rtcSetSceneFlags(built->scene, RTC_SCENE_FLAG_ROBUST);
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    built->AddTriangles(source, &vertices, &indices);
    built->AddQuadrics(source);
    built->AttachTriangles(vertices, indices);
    built->AttachQuadrics();
    rtcCommitScene(built->scene);
    if (RTCError failed = rtcGetDeviceError(built->device); failed != RTC_ERROR_NONE) {
        *error = "Embree could not build the scene: " +
                 (built->embreeSaid[0] ? std::string(built->embreeSaid) : EmbreeErrorName(failed));
        return nullptr;
    }
    return built;
}

void TraceScene::AttachTriangles(const std::vector<float>& vertices,
                                 const std::vector<unsigned>& indices) {
    if (indices.empty()) {
        return;
    }
    RTCGeometry mesh = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree may read 16 bytes at the last vertex: one float more.
    float* v = static_cast<float*>(rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_VERTEX, 0,
                                                           RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                           vertices.size() / 3 + 1));
    std::copy(vertices.begin(), vertices.end(), v);
    unsigned* f = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                3 * sizeof(unsigned), indices.size() / 3));
    std::copy(indices.begin(), indices.end(), f);
    rtcCommitGeometry(mesh);
    triangleGeometry = rtcAttachGeometry(scene, mesh);
    rtcReleaseGeometry(mesh);
}

void TraceScene::AttachQuadrics() {
    if (quadrics.empty()) {
        return;
    }
    RTCGeometry user = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryUserPrimitiveCount(user, unsigned(quadrics.size()));
    rtcSetGeometryUserData(user, &quadrics);
    rtcSetGeometryBoundsFunction(user, QuadricBounds, &quadrics);
    rtcSetGeometryIntersectFunction(user, QuadricIntersect);
    rtcSetGeometryOccludedFunction(user, QuadricOccluded);
    rtcCommitGeometry(user);
    rtcAttachGeometry(scene, user);
    rtcReleaseGeometry(user);
}

TraceScene::~TraceScene() {
    if (scene) {
        rtcReleaseScene(scene);
    }
    if (device) {
        rtcReleaseDevice(device);
    }
}

void TraceScene::AddTriangles(const Scene& source, std::vector<float>* vertices,
                              std::vector<unsigned>* indices) {
    for (size_t object = 0; object < source.objects.size(); ++object) {
        const SceneObject& o = source.objects[object];
        std::vector<Vec3> points;
        std::vector<std::array<int, 3>> faces;
        if (o.shape == Shape::Mesh) {
            points = o.points;
            faces = o.faces;
        } else if (o.shape == Shape::Box) {
            for (int i = 0; i < 8; ++i) {
                points.push_back(BoxCorner(i));
            }
            faces.assign(std::begin(kBoxTriangles), std::end(kBoxTriangles));
        } else {
            continue;
        }
        for (Vec3& p : points) {
            p = o.toScene.Point(p);
        }
        for (const auto& face : faces) {
            Vec3 a = points[face[0]], b = points[face[1]], c = points[face[2]];
            Vec3 n = Cross(b - a, c - a);
            double area = Dot(n, n);
            // Faces of no area have no side to show; nor have those with a point at infinity.
            if (!(area > 0 && std::isfinite(area)) || !IsFinite(a) || !IsFinite(b) ||
                !IsFinite(c)) {
                continue;
            }
            for (Vec3 p : {a, b, c}) {
                indices->push_back(unsigned(vertices->size() / 3));
                vertices->insert(vertices->end(), {float(p.x), float(p.y), float(p.z)});
            }
            triangleObject.push_back(int(object));
        }
    }
}

namespace {

// A flattened map (a scale of 0 in one direction) made a little thick in the one direction
// it loses, so that a sphere or cone flattened to a disk or a sheet, which the window draws,
// is traced as that flat shape facing the way it faces: false for a map that loses two
// directions or more.
constexpr double kFlattenedThickness = 1e-6;  // of the map's largest stretch

bool Thickened(const Affine& flat, Affine* thick) {
    Vec3 rows[3], columns[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = {flat.m[i][0], flat.m[i][1], flat.m[i][2]};
        columns[i] = {flat.m[0][i], flat.m[1][i], flat.m[2][i]};
    }
    // The direction lost (a cross of two rows) and the normal of the plane it maps onto (a
    // cross of two columns), each the largest of its three.
    auto largestCross = [](const Vec3(&v)[3]) {
        Vec3 best;
        for (int i = 0; i < 3; ++i) {
            Vec3 c = Cross(v[i], v[(i + 1) % 3]);
            best = Dot(c, c) > Dot(best, best) ? c : best;
        }
        return best;
    };
    Vec3 lost = largestCross(rows), normal = largestCross(columns);
    double stretch = 0;
    for (const Vec3& c : columns) {
        stretch = std::max(stretch, std::sqrt(Dot(c, c)));
    }
    if (!(Dot(lost, lost) > 0) || !(Dot(normal, normal) > 0)) {
        return false;
    }
    lost = (1 / std::sqrt(Dot(lost, lost))) * lost;
    normal = (kFlattenedThickness * stretch / std::sqrt(Dot(normal, normal))) * normal;
    *thick = flat;
    const double n[3] = {normal.x, normal.y, normal.z}, u[3] = {lost.x, lost.y, lost.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            thick->m[i][j] += n[i] * u[j];
        }
    }
    return true;
}

}  // namespace

void TraceScene::AddQuadrics(const Scene& source) {
    for (size_t object = 0; object < source.objects.size(); ++object) {
        const SceneObject& o = source.objects[object];
        if (o.shape != Shape::Sphere && o.shape != Shape::Cone) {
            continue;
        }
        Quadric q{o.shape, int(object), Affine(), o.toScene, o.height, o.bottomRadius, o.topRadius};
        bool hasExtent = o.shape == Shape::Sphere ||
                         (o.height != 0 && (o.bottomRadius != 0 || o.topRadius != 0));
        if (!hasExtent) {
            continue;
        }
        if (o.toScene.Inverse(&q.toLocal) ||
            (Thickened(o.toScene, &q.toScene) && q.toScene.Inverse(&q.toLocal))) {
            quadrics.push_back(q);
        }
    }
}

TraceHit TraceScene::HitOf(unsigned geometry, unsigned primitive, float distance, Vec3 n,
                           Vec3 direction) const {
    TraceHit hit;
    if (geometry == RTC_INVALID_GEOMETRY_ID) {
        return hit;
    }
    hit.object =
        geometry == triangleGeometry ? triangleObject[primitive] : quadrics[primitive].object;
    hit.distance = distance;
    double length = std::sqrt(Dot(n, n));
    if (!(length > 0 && std::isfinite(length))) {
        // A cone's apex has no normal of its own; it faces the ray.
        n = -1 * direction;
        length = std::sqrt(Dot(n, n));
    }
    hit.normal = (Dot(n, direction) > 0 ? -1 / length : 1 / length) * n;
    return hit;
}

TraceHit TraceScene::Intersect(Vec3 origin, Vec3 direction) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh;
    rh.ray = EmbreeRay(origin, direction);
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &rh);
    return HitOf(rh.hit.geomID, rh.hit.primID, rh.ray.tfar, {rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z},
                 direction);
}

namespace {

// A packet of count rays (0 to 8, or std::out_of_range), the unused lanes repeating the last
// ray and marked not valid, which Embree does not trace; false for a count of 0.
template <typename RayOfLane>
bool FillPacket(int count, RayOfLane rayOf, RTCRayHit8* packet, int* valid) {
    static_assert(TraceScene::kPacket == 8, "the packet is Embree's 8-wide one");
    if (count < 0 || count > TraceScene::kPacket) {
        throw std::out_of_range("a packet holds 0 to 8 rays");
    }
    for (int i = 0; i < 8 && count > 0; ++i) {
        valid[i] = i < count ? -1 : 0;
        SetPacketRay(packet, i, rayOf(std::min(i, count - 1)));
    }
    return count > 0;
}

}  // namespace

void TraceScene::Intersect(Vec3 origin, const Vec3* directions, int count, TraceHit* hits,
                           double nearest, double farthest) const {
    alignas(32) RTCRayHit8 rh;
    alignas(32) int valid[8];
    auto rayOf = [&](int i) { return EmbreeRay(origin, directions[i], nearest, farthest); };
    if (!FillPacket(count, rayOf, &rh, valid)) {
        return;
    }
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    rtcIntersect8(valid, scene, &context, &rh);
    for (int i = 0; i < count; ++i) {
        // Most rays of a picture often meet nothing: theirs is no hit at all.
        if (rh.hit.geomID[i] == RTC_INVALID_GEOMETRY_ID) {
            hits[i] = TraceHit();
            continue;
        }
        hits[i] = HitOf(rh.hit.geomID[i], rh.hit.primID[i], rh.ray.tfar[i],
                        {rh.hit.Ng_x[i], rh.hit.Ng_y[i], rh.hit.Ng_z[i]}, directions[i]);
    }
}

void TraceScene::Occluded(const Vec3* origins, const Vec3* directions, int count,
                          bool* occluded) const {
    alignas(32) RTCRayHit8 rh;
    alignas(32) int valid[8];
    auto rayOf = [&](int i) { return EmbreeRay(origins[i], directions[i]); };
    if (!FillPacket(count, rayOf, &rh, valid)) {
        return;
    }
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    rtcOccluded8(valid, scene, &context, &rh.ray);
    for (int i = 0; i < count; ++i) {
        occluded[i] = rh.ray.tfar[i] == -INFINITY;
    }
}
