// Polygon loops and meshes from the shape statements' arrays.
#include "prims/shape_args.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/volumes.h"

#include <algorithm>

namespace {
// Exact comparison with no tolerance: two vertices that differ in the last bit are distinct, so a
// loop closes only on a value equal in all three components.
bool same(vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The loop walk shared by both polygon kinds. begin() starts a loop
// chained after the last; add(i) adds vertex i to the current loop.
template <class Begin, class Add>
void walk_loops(const std::vector<vec3> &vertices, Begin begin, Add add) {
  if (vertices.empty()) return;
  bool open = false;
  // Both are indices into vertices, not copies, so that add can look up the normal and parametric
  // coordinates that belong to the same element.
  std::size_t first = 0, previous = 0;
  for (std::size_t i = 0; i < vertices.size(); i++) {
    if (!open) {
      begin();
      open = true;
      // The opening vertex is only remembered here and is added when the loop ends, so it comes
      // last. A B C A D E F gives one loop B C A and a second loop E F D.
      first = previous = i;
      continue;
    }
    // This test must come before the closing one: in A A B the second A equals both previous and
    // first, and has to count as a repeat, not as the end of the loop.
    if (same(vertices[i], vertices[previous])) continue;
    if (same(vertices[i], vertices[first])) {
      add(first);
      open = false;
      continue;
    }
    add(i);
    previous = i;
  }
  // A loop still open at the end of the array is closed here. When previous is still first, no
  // other vertex was added and there is nothing to close.
  if (open && previous != first) add(first);
}

// A non-empty array is indexed without a bounds test, so callers must have passed it through
// check_shape_array first.
vec3 element_or(const std::vector<vec3> &array, std::size_t i, vec3 fallback) {
  return array.empty() ? fallback : array[i];
}
}  // namespace

void check_shape_array(const char *shape, const char *what, std::size_t count,
                       std::size_t needed, const char *needed_what) {
  if (count == 0 || count >= needed) return;
  console_printf("Error - the %s of a %s are fewer than its %s\n", what, shape, needed_what);
  fatal_exit();
}

polygon *polygon_loops(const std::vector<vec3> &vertices, const std::vector<vec3> &parametric) {
  polygon *head = nullptr, *last = nullptr;
  walk_loops(
      vertices,
      [&] {
        // The first loop becomes head and each later one hangs on last->next, so the chain keeps
        // the order of the array.
        polygon *p = new_polygon();
        (last ? last->next : head) = p;
        last = p;
      },
      [&](std::size_t i) {
        add_polygon_vertex(last, vertices[i], element_or(parametric, i, vertices[i]));
      });
  return head;
}

shaded_polygon *shaded_polygon_loops(const std::vector<vec3> &vertices,
                                     const std::vector<vec3> &normals,
                                     const std::vector<vec3> &parametric) {
  shaded_polygon *head = nullptr, *last = nullptr;
  walk_loops(
      vertices,
      [&] {
        shaded_polygon *p = new_shaded_polygon();
        (last ? last->next : head) = p;
        last = p;
      },
      [&](std::size_t i) {
        add_shaded_polygon_vertex(last, vertices[i], normals.empty() ? vec3{0, 0, 0} : normals[i],
                                  element_or(parametric, i, vertices[i]));
      });
  return head;
}

mesh *mesh_of_arrays(const std::vector<vec3> &vertices, const std::vector<int32_t> &edges,
                     const std::vector<int32_t> &faces, const std::vector<vec3> &parametric) {
  mesh *m = new_mesh();
  // Every 0 ends a face (one at the end starts none).
  const std::size_t zeros = std::size_t(std::count(faces.begin(), faces.end(), 0));
  // zeros + 1 is an upper bound on the faces. For 1 2 3 0 4 5 6 0 it reserves three faces and six
  // face edges, and two faces are made.
  reserve_mesh(m, vertices.size(), edges.size() / 2, zeros + 1, faces.size() - zeros);
  for (std::size_t i = 0; i < vertices.size(); i++)
    add_mesh_vertex(m, vertices[i], element_or(parametric, i, vertices[i]));
  for (std::size_t i = 0; i + 1 < edges.size(); i += 2) add_mesh_edge(m, edges[i], edges[i + 1]);
  // The first face is opened before any edge is read, since a 0 only separates it from the next
  // one.
  add_mesh_face(m);
  for (std::size_t i = 0; i < faces.size(); i++) {
    if (faces[i] != 0)
      add_mesh_face_edge(m, faces[i]);
    else if (i + 1 < faces.size())
      add_mesh_face(m);
  }
  return m;
}

metaball *metaball_list(const std::vector<vec3> &centres, const std::vector<float> &radii,
                        const std::vector<float> &strengths) {
  // The shortest given array sets the count, and an empty one sets no limit: 4 centres, 3 radii
  // and no strengths give 3 metaballs of strength 1.
  std::size_t count = centres.size();
  if (!radii.empty() && radii.size() < count) count = radii.size();
  if (!strengths.empty() && strengths.size() < count) count = strengths.size();
  metaball *list = nullptr;
  for (std::size_t i = 0; i < count; i++) {
    double radius = radii.empty() ? 1 : radii[i];
    double strength = strengths.empty() ? 1 : strengths[i];
    metaball *m = new_metaball(centres[i].x, centres[i].y, centres[i].z, radius, strength);
    m->next = list;
    list = m;
  }
  return list;
}

points *points_of(const std::vector<vec3> &vertices) {
  if (vertices.empty()) return nullptr;
  points *p = new_points();
  for (vec3 v : vertices) add_point_vertex(p, v.x, v.y, v.z);
  return p;
}

lines *lines_of(const std::vector<vec3> &vertices) {
  if (vertices.empty()) return nullptr;
  lines *l = new_lines();
  for (vec3 v : vertices) add_line_vertex(l, v.x, v.y, v.z);
  return l;
}

volume *volume_of(const std::vector<float> &densities, int nx, int ny, int nz,
                  const std::vector<vec3> &positions, double threshold, bool closed,
                  bool smooth) {
  if (!check_volume_size(nx, ny, nz)) return nullptr;
  volume *v = new_volume(closed ? 1 : 0, smooth ? 1 : 0, threshold);
  v->density = new_density_array(nx, ny, nz);
  if (!positions.empty()) v->points = new_point_array(nx, ny, nz);
  std::size_t n = 0;
  // With i innermost, n equals i + nx * (j + ny * k). For nx = 4 and ny = 3, the sample i = 1, j =
  // 2, k = 1 is element 21. Both arrays must hold nx * ny * nz elements, as nothing here tests
  // their length.
  for (int k = 0; k < nz; k++)
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++, n++) {
        *density_sample_address(v->density, i, j, k) = densities[n];
        if (v->points) *point_array_address(v->points, i, j, k) = positions[n];
      }
  return v;
}
