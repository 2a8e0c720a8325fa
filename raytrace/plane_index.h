// The planes of a declaration with many of them, sorted for the walks.
//
// Every ray may meet every plane, wherever the declaration's box lies, so
// a walk that tests each plane costs as much as there are planes. Planes
// that share a normal are kept sorted by their offset along it: a ray
// meets them in that order (or the reverse), so the walk tests them from
// the ray's origin outwards and stops beyond the nearest hit.
#pragma once

#include "base/vectors.h"

#include <cmath>
#include <vector>

struct ray_object_decl;
struct ray_object_inst;

// A declaration gets an index when more of its members than this are planes.
constexpr int few_planes = 8;

struct indexed_plane {
  double offset;  // of the plane along its family's normal
  int order;      // its place among the declaration's members
  ray_object_inst *plane;
};

// Whether a ray may meet the member outside its declaration's box: a
// plane, or an instance of a declaration that holds one.
bool reaches_beyond_box(const ray_object_inst *m);

// The members of a declaration that reaches_beyond_box, in member order:
// made with the declaration's octree (when it has no plane index), whose
// walks test them after the leaves.
struct beyond_box_index {
  std::vector<ray_object_inst *> members;
};
// None when no member reaches beyond the box.
beyond_box_index *make_beyond_box_index(const ray_object_decl *decl);
void free_beyond_box_index(beyond_box_index *&index);

// The planes of one normal, by offset, then by member order.
struct plane_family {
  vec3 normal;  // unit length
  std::vector<indexed_plane> planes;
};

struct plane_index {
  std::vector<plane_family> families;
  // The other members that reach beyond the box (instances of declarations
  // that hold planes), in member order.
  std::vector<ray_object_inst *> others;
};

// The index of the decl's members when more than few_planes of them are
// planes; none otherwise. Sorting makes it n log n in the members.
plane_index *make_plane_index(const ray_object_decl *decl);
void free_plane_index(plane_index *&index);

// Calls test(plane) for the family's planes that the ray (in the
// declaration's space) may meet, nearest first, while test returns the
// distance of the best hit so far; planes meeting the ray at equal offsets
// go in member order. It stops once a plane lies beyond that distance.
template <class Test>
void walk_plane_family(const plane_family &family, vec3 origin, vec3 direction, float best,
                       Test test);

// How far a plane's distance worked out here may lie from the one its own
// test finds.
inline double plane_walk_margin(double t) { return 1e-4 * (1 + std::fabs(t)); }

template <class Test>
void walk_plane_family(const plane_family &family, vec3 origin, vec3 direction, float best,
                       Test test) {
  const vec3 n = family.normal;
  double a = double(n.x) * origin.x + double(n.y) * origin.y + double(n.z) * origin.z;
  double b = double(n.x) * direction.x + double(n.y) * direction.y + double(n.z) * direction.z;
  if (b == 0) return;  // parallel to every plane of the family
  const std::vector<indexed_plane> &p = family.planes;
  const int count = int(p.size());
  auto distance = [&](int i) { return (p[i].offset - a) / b; };
  auto beyond = [&](int i) { return distance(i) - plane_walk_margin(distance(i)) > double(best); };
  // The first plane at most a margin behind the origin, then outwards.
  int lo = 0, hi = count;
  if (b > 0) {
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (distance(mid) + plane_walk_margin(distance(mid)) < 0) lo = mid + 1; else hi = mid;
    }
    for (int i = lo; i < count && !beyond(i); i++) best = test(p[i].plane);
  } else {
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (distance(mid) + plane_walk_margin(distance(mid)) >= 0) lo = mid + 1; else hi = mid;
    }
    // Downwards by runs of equal offsets, each run in member order.
    for (int end = lo; end > 0 && !beyond(end - 1);) {
      int start = end - 1;
      while (start > 0 && p[start - 1].offset == p[end - 1].offset) start--;
      for (int i = start; i < end; i++) best = test(p[i].plane);
      end = start;
    }
  }
}
