// Meshes as the ray tracer reads them, without a B-rep.
#include "scene/geometry/traced_meshes.h"

#include "base/record_blocks.h"
#include "base/vectors.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/meshes.h"
#include "scene/geometry/triangles.h"

#include <cstddef>
#include <cstdint>

namespace {

record_list<traced_mesh> traced_mesh_records;

// The connectivity the B-rep of the mesh would hold, while the records
// are filled: the edges it would make (those the checks keep, between two
// vertices) in their order, and each face's uses of them in cycle order.
// A use is 2e for edge e used from its first vertex, 2e + 1 reversed, so
// that it starts at ends[use] and ends at ends[use ^ 1].
struct mesh_links {
  std::vector<int> ends;        // edge e joins vertices ends[2e] and ends[2e + 1]
  std::vector<int> use_starts;  // face f's uses: uses[use_starts[f] .. use_starts[f + 1]]
  std::vector<int> uses;
  int edge_count() const { return int(ends.size() / 2); }
};

mesh_links link_mesh(const mesh *m) {
  mesh_links links;
  const std::int64_t vertex_count = std::int64_t(m->vertices.size());
  // By the mesh's edge number: the edge made, or -1 for one dropped.
  std::vector<int> made(m->edges.size() + 1, -1);
  links.ends.reserve(2 * m->edges.size());
  for (std::size_t n = 1; n <= m->edges.size(); n++) {
    const mesh_edge &e = m->edges[n - 1];
    if (!checked_mesh_edge(e, vertex_count) || e.first_vertex == e.second_vertex) continue;
    made[n] = links.edge_count();
    links.ends.push_back(e.first_vertex - 1);
    links.ends.push_back(e.second_vertex - 1);
  }
  const std::int64_t edge_count = std::int64_t(m->edges.size());
  links.use_starts.reserve(m->faces.size() + 1);
  links.uses.reserve(m->face_edges.size());
  for (const mesh_face &f : m->faces) {
    links.use_starts.push_back(int(links.uses.size()));
    for (int i = 0; i < f.edge_count; i++) {
      std::int64_t number = m->face_edges[std::size_t(f.first_edge + i)];
      if (number == 0) continue;
      int e = made[std::size_t(checked_face_edge(number, edge_count))];
      if (e >= 0) links.uses.push_back(2 * e + (number > 0 ? 0 : 1));
    }
  }
  links.use_starts.push_back(int(links.uses.size()));
  return links;
}

// Runs of numbers by key, each run newest first: what key k lists is
// items[starts[k] .. starts[k + 1]]. Filled as the B-rep's tables of the
// edges at each point and of the faces at each edge are.
struct keyed_runs {
  std::vector<int> starts;
  std::vector<int> items;
  template <class visit>
  void each(int key, visit f) const {
    for (int i = starts[std::size_t(key)]; i < starts[std::size_t(key) + 1]; i++)
      f(items[std::size_t(i)]);
  }
};

// add(key, item) is called for every pair, oldest first, by each_pair.
template <class pairs>
keyed_runs make_runs(int key_count, pairs each_pair) {
  keyed_runs runs;
  runs.starts.assign(std::size_t(key_count) + 1, 0);
  each_pair([&](int key, int) { runs.starts[std::size_t(key) + 1]++; });
  for (std::size_t k = 1; k < runs.starts.size(); k++) runs.starts[k] += runs.starts[k - 1];
  runs.items.resize(std::size_t(runs.starts.back()));
  std::vector<int> back(runs.starts.begin() + 1, runs.starts.end());
  each_pair([&](int key, int item) { runs.items[std::size_t(--back[std::size_t(key)])] = item; });
  return runs;
}

vec3 position(const traced_mesh &t, int v) {
  const point_geometry &g = t.point_geometries[std::size_t(v)];
  return {g.x, g.y, g.z};
}

// Each face's normal from its cycle, as compute_face_normals finds it.
void fill_face_normals(traced_mesh &t, const mesh_links &links) {
  for (std::size_t f = 0; f < t.faces.size(); f++) {
    t.faces[f].normal = cycle_normal([&](auto visit) {
      for (int i = links.use_starts[f]; i < links.use_starts[f + 1]; i++) {
        const std::size_t use = std::size_t(links.uses[std::size_t(i)]);
        visit(position(t, links.ends[use]), position(t, links.ends[use ^ 1]));
      }
    });
  }
}

// Each vertex's normal and tangents, as compute_vertex_normals and
// compute_vertex_tangents find them: over the edges at its point newest
// first and, for the normal, each edge's faces newest first.
void fill_vertex_normals(traced_mesh &t, const mesh_links &links) {
  const int vertex_count = int(t.vertices.size()), edge_count = links.edge_count();
  const keyed_runs edges_at = make_runs(vertex_count, [&](auto add) {
    for (int e = 0; e < edge_count; e++) {
      add(links.ends[std::size_t(2 * e)], e);
      add(links.ends[std::size_t(2 * e + 1)], e);
    }
  });
  {
    const keyed_runs faces_at = make_runs(edge_count, [&](auto add) {
      for (std::size_t f = 0; f + 1 < links.use_starts.size(); f++)
        for (int i = links.use_starts[f]; i < links.use_starts[f + 1]; i++)
          add(links.uses[std::size_t(i)] >> 1, int(f));
    });
    std::vector<unsigned char> uncounted(t.faces.size(), 1);
    for (int v = 0; v < vertex_count; v++) {
      auto faces_around = [&](auto visit) {
        edges_at.each(v, [&](int e) { faces_at.each(e, visit); });
      };
      vec3 sum = vec3_zero;
      faces_around([&](int f) {
        unsigned char &mark = uncounted[std::size_t(f)];
        if (!mark) return;
        sum = vec3_add(sum, t.faces[std::size_t(f)].normal);
        mark = 0;
      });
      vec3 normal = vec3_normalize(sum);
      int agrees = 1;
      faces_around([&](int f) {
        if (agrees && !vec3_same_side(t.faces[std::size_t(f)].normal, normal)) agrees = 0;
        uncounted[std::size_t(f)] = 1;
      });
      vertex_geometry &g = t.vertex_geometries[std::size_t(v)];
      g.normal = normal;
      g.normal_agrees = agrees;
    }
  }
  struct edge_changes {
    vec3 along_u, along_v;
  };
  std::vector<edge_changes> changes(static_cast<std::size_t>(edge_count));
  for (int e = 0; e < edge_count; e++) {
    const int first = links.ends[std::size_t(2 * e)], second = links.ends[std::size_t(2 * e + 1)];
    vec3 dp = vec3_subtract(position(t, second), position(t, first));
    vec3 a = t.vertex_geometries[std::size_t(first)].parametric;
    vec3 b = t.vertex_geometries[std::size_t(second)].parametric;
    changes[std::size_t(e)] = {vec3_scale(dp, double(b.x) - a.x), vec3_scale(dp, double(b.y) - a.y)};
  }
  for (int v = 0; v < vertex_count; v++) {
    vec3 u = vec3_zero, w = vec3_zero;
    edges_at.each(v, [&](int e) {
      u = vec3_add(u, changes[std::size_t(e)].along_u);
      w = vec3_add(w, changes[std::size_t(e)].along_v);
    });
    vertex_geometry &g = t.vertex_geometries[std::size_t(v)];
    g.u_tangent = u;
    g.v_tangent = w;
  }
}

// The records of every vertex and face, linked as a B-rep's lists are.
void fill_records(traced_mesh &t, const mesh *m) {
  const std::size_t vertex_count = m->vertices.size(), face_count = m->faces.size();
  t.points.resize(vertex_count);
  t.vertices.resize(vertex_count);
  t.point_geometries.resize(vertex_count);
  t.vertex_geometries.resize(vertex_count);
  t.faces.resize(face_count);
  for (std::size_t i = 0; i < vertex_count; i++) {
    const bool more = i + 1 < vertex_count;
    const mesh_vertex &mv = m->vertices[i];
    t.point_geometries[i] = {mv.position.x, mv.position.y, mv.position.z, nullptr};
    vertex_geometry &g = t.vertex_geometries[i];
    g.normal = {0, 0, 1};
    g.parametric = mv.parametric;
    g.next = more ? &t.vertex_geometries[i + 1] : nullptr;
    t.points[i] = {&t.point_geometries[i], nullptr, 0, 0, int(i), more ? &t.points[i + 1] : nullptr};
    t.vertices[i] = {&g, &t.points[i], int(i), more ? &t.vertices[i + 1] : nullptr};
  }
  for (std::size_t f = 0; f < face_count; f++) {
    const bool more = f + 1 < face_count;
    t.faces[f] = {{nullptr, nullptr, int(f), more ? &t.faces[f + 1].face : nullptr}, {0, 0, 1}};
  }
}

}  // namespace

void reset_traced_meshes() { traced_mesh_records.reset(); }

traced_mesh *make_traced_mesh(const mesh *m, triangle *&triangles) {
  const mesh_links links = link_mesh(m);
  traced_mesh *t = traced_mesh_records.take();
  fill_records(*t, m);
  fill_face_normals(*t, links);
  fill_vertex_normals(*t, links);
  triangles = nullptr;
  std::vector<vertex *> starts;
  for (std::size_t f = 0; f < t->faces.size(); f++) {
    starts.clear();
    for (int i = links.use_starts[f]; i < links.use_starts[f + 1]; i++)
      starts.push_back(&t->vertices[std::size_t(links.ends[std::size_t(links.uses[std::size_t(i)])])]);
    triangulate_outline(&t->faces[f].face, t->faces[f].normal, starts.data(), int(starts.size()),
                        triangles);
  }
  return t;
}

void free_traced_mesh(traced_mesh *&t) {
  if (!t) return;
  *t = traced_mesh{};  // the tables' storage goes back to the heap
  traced_mesh_records.give(t);
  t = nullptr;
}
