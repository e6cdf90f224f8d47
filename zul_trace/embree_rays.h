// Rays as Embree takes them, one at a time or in 8-wide packets: for the code that calls
// Embree, the scene's own and the benchmark of Embree's limit.
#pragma once

#include <embree3/rtcore.h>

#include <cmath>

#include "zul_trace/scene.h"

// Embree's ray from origin along direction, between nearest and farthest lengths of it.
inline RTCRay EmbreeRay(Vec3 origin, Vec3 direction, double nearest = 0,
                        double farthest = INFINITY) {
    RTCRay ray;
    ray.org_x = float(origin.x), ray.org_y = float(origin.y), ray.org_z = float(origin.z);
    ray.dir_x = float(direction.x), ray.dir_y = float(direction.y), ray.dir_z = float(direction.z);
    ray.tnear = float(nearest);
    ray.tfar = float(farthest);
    ray.time = 0;
    ray.mask = ~0u;
    ray.id = 0;
    ray.flags = 0;
    return ray;
}

// Puts ray in a lane of an 8-wide packet, with no hit yet.
inline void SetPacketRay(RTCRayHit8* packet, int lane, const RTCRay& ray) {
    RTCRay8& r = packet->ray;
    r.org_x[lane] = ray.org_x, r.org_y[lane] = ray.org_y, r.org_z[lane] = ray.org_z;
    r.dir_x[lane] = ray.dir_x, r.dir_y[lane] = ray.dir_y, r.dir_z[lane] = ray.dir_z;
    r.tnear[lane] = ray.tnear, r.tfar[lane] = ray.tfar, r.time[lane] = ray.time;
    r.mask[lane] = ray.mask, r.id[lane] = lane, r.flags[lane] = ray.flags;
    packet->hit.geomID[lane] = RTC_INVALID_GEOMETRY_ID;
    packet->hit.instID[0][lane] = RTC_INVALID_GEOMETRY_ID;
}
