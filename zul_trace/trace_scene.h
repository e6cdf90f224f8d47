// A scene made ready for tracing with Embree: every triangle (meshes, and boxes as their
// twelve triangles) in one geometry, spheres and cones as user geometry intersected in
// their own space.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "zul_trace/scene.h"

// Embree's device and scene, as its header declares them, so that only the code that calls
// Embree includes it.
struct RTCDeviceTy;
struct RTCSceneTy;

// What a ray met first: the object, its distance along the ray (in lengths of the ray's
// direction), and its unit normal in scene space turned toward where the ray came from.
struct TraceHit {
    int object = -1;
    double distance = 0;
    Vec3 normal;
};

// The room for what Embree says of an error, its words cut short beyond it.
constexpr size_t kEmbreeSaidBytes = 256;

class TraceScene {
  public:
    // Null, with error set to what Embree said, if Embree cannot start or build it. threads is
    // Embree's own thread count for building, 0 for every core. A sphere or cone flattened in one
    // direction is traced as the flat shape it becomes; objects with no extent, or flattened in two
    // directions or more, and triangles of zero area, are left out.
    static std::unique_ptr<TraceScene> Build(const Scene& scene, int threads, std::string* error);
    ~TraceScene();
    TraceScene(const TraceScene&) = delete;
    TraceScene& operator=(const TraceScene&) = delete;

    // The first object the ray from origin along direction meets, if any (object -1).
    TraceHit Intersect(Vec3 origin, Vec3 direction) const;
    // The same for up to kPacket rays from one origin at once, which Embree traces faster
    // together when they run side by side: hits[i] for directions[i], i < count, met between
    // nearest and farthest lengths of the direction along it. Only the count directions
    // given are read, and a count of 0 traces nothing; a count below 0 or above kPacket
    // throws std::out_of_range.
    static constexpr int kPacket = 8;
    void Intersect(Vec3 origin, const Vec3* directions, int count, TraceHit* hits,
                   double nearest = 0, double farthest = INFINITY) const;
    // Whether anything lies on each of up to kPacket rays, from origins[i] along
    // directions[i], i < count: occluded[i]. Shadow rays toward one light from neighbouring
    // points run side by side, and Embree traces them faster together. Only the count rays
    // given are read, and a count of 0 traces nothing; a count below 0 or above kPacket
    // throws std::out_of_range.
    void Occluded(const Vec3* origins, const Vec3* directions, int count, bool* occluded) const;

    size_t TriangleCount() const { return triangleObject.size(); }
    size_t QuadricCount() const { return quadrics.size(); }
    RTCSceneTy* EmbreeScene() const { return scene; }

    // A sphere or cone in its own space, and the maps to and from it.
    struct Quadric {
        Shape shape;
        int object;
        Affine toLocal;
        Affine toScene;
        double height, bottomRadius, topRadius;
    };

    // Embree's number of no geometry.
    static constexpr unsigned kNoGeometry = ~0u;

  private:
    TraceScene() = default;
    void AddTriangles(const Scene& scene, std::vector<float>* vertices,
                      std::vector<unsigned>* indices);
    void AddQuadrics(const Scene& scene);
    void AttachTriangles(const std::vector<float>& vertices, const std::vector<unsigned>& indices);
    void AttachQuadrics();
    TraceHit HitOf(unsigned geometry, unsigned primitive, float distance, Vec3 normal,
                   Vec3 direction) const;

    RTCDeviceTy* device = nullptr;
    RTCSceneTy* scene = nullptr;
    // What Embree said of the first error its device met, which a failure then gives: kept
    // in room of its own, for Embree says it from its own code, where nothing may be
    // allocated (the error may be that memory ran out) and nothing thrown.
    char embreeSaid[kEmbreeSaidBytes] = "";
    std::vector<int> triangleObject;
    std::vector<Quadric> quadrics;
    unsigned triangleGeometry = kNoGeometry;
};
