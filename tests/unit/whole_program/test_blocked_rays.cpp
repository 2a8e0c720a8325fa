// Shadow rays that ask only whether anything lies before the light: a
// whole KEPL picture is run inside the test process, then rays leaving
// the surfaces it shows (and rays from nowhere) are asked both ways over
// the database it left.
#include "scene/ray_objects.h"
#include "scene/state_vars.h"
#include "raytrace/make_voxels.h"
#include "raytrace/walk_voxels.h"
#include "run_support.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Overlapping shapes without a shader: a group of 36 spheres in rows that
// cross each other (too many to flatten, so a nested instance), used
// twice, one of them inside another group; small groups that are
// flattened, one holding a plane; a block, a cylinder, a torus and a disk
// through the spheres, and a ground plane. 60 x 60 pixels.
const std::string overlapping_scene =
    "do pic;\n"
    "object row scalar y; is integer i;\n"
    "  for i = 1 .. 6 do sphere at (i * 0.4) y 0 radius 0.3; end;\nend;\n"
    "object rows is integer j; for j = 1 .. 6 do row (j * 0.4); end; end;\n"
    "object outer is rows; block at 0.5 0.5 -0.5 edges 1 0 0  0 1 0  0 0 1; end;\n"
    "object pair is sphere at -1 0 0.5 radius 0.6; sphere at -0.6 0.2 0.7 radius 0.5; end;\n"
    "object floor_group is plane at 0 0 -2; sphere at -2 2 -1 radius 0.8; end;\n"
    "picture pic with show_pictures = false; render_mode = shaded; facets = 0;\n"
    "  width = 60; height = 60; eye = 6 -8 4; lookat = 1 1 0; is\n"
    "  distant_light direction 1 -0.5 2;\n"
    "  rows; outer with transform (0.5 0.3 0.6) (1 0 0) (0 1 0) (0 0 1); end;\n"
    "  pair; floor_group;\n"
    "  cylinder from 0 1 -1 to 2.5 1 1.5 radius 0.3;\n"
    "  torus at 1 1 0.2 radii 1 1.4;\n"
    "  disk at 1.2 1.2 0.4 normal 0.3 0.2 1 radius 1.5;\n"
    "  plane at 0 0 -1.5;\n"
    "end;\n";

// One ray of the table: where it starts (a surface hit, or none) and how
// far it may go.
struct table_ray {
  ray_hit from;
  ray r;
  float limit;
};

// What the nearest-hit walk found for a ray.
struct nearest_answer {
  float t;
  ray_hit hit;
};

nearest_answer nearest_of(const table_ray &q) {
  nearest_answer a;
  clear_ray_hit(a.hit);
  a.t = ray_hit_before(a.hit, q.from, q.r, q.limit);
  return a;
}

// Rays towards lights from the surfaces seen from the eye (each a leaving ray under
// the same-origin rule), all the way and half way there, and rays from no
// surface from inside and outside the groups' boxes, far and short.
std::vector<table_ray> ray_table() {
  std::vector<table_ray> table;
  const vec3 lights[] = {vec3_make(1.2f, 1.1f, 6), vec3_make(-4, 6, 3), vec3_make(1, 1, 0.1f),
                         vec3_make(30, -20, 40)};
  // From the eye over a grid of points around the look-at point.
  for (int j = 0; j < 30; j++) {
    for (int i = 0; i < 30; i++) {
      ray_hit seen;
      clear_ray_hit(seen);
      vec3 target = vec3_make(-2.5f + 0.25f * float(i), 1, -2.5f + 0.2f * float(j));
      ray w{render_state.eye, vec3_normalize(vec3_subtract(target, render_state.eye))};
      float t = ray_first_hit(seen, w);
      if (!(t < infinity)) continue;
      vec3 p = vec3_add(w.origin, vec3_scale(w.direction, t));
      for (vec3 light : lights) {
        vec3 to = vec3_subtract(light, p);
        float distance = vec3_length(to);
        ray r{p, vec3_normalize(to)};
        table.push_back({seen, r, distance});
        table.push_back({seen, r, distance / 2});
      }
    }
  }
  ray_hit none;
  clear_ray_hit(none);
  const vec3 origins[] = {vec3_make(1, 1, 0), vec3_make(0.8f, 1.3f, -0.2f), vec3_make(-3, -3, 5),
                          vec3_make(10, 10, -1)};
  for (vec3 o : origins) {
    for (int i = 0; i < 64; i++) {
      float a = float(i) * 0.7f, b = float(i % 8) * 0.4f - 1.4f;
      ray r{o, vec3_make(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b))};
      table.push_back({none, r, infinity});
      table.push_back({none, r, 1.5f});
    }
  }
  return table;
}

// The first hit found answers as the nearest walk does, ray by ray, and
// leaves nothing behind that changes a later nearest answer: each ray is
// asked for its first hit and then for its nearest, with the caches of a
// database built anew, and the nearest answers match those found before
// any first-hit question was asked.
TEST(BlockedRays, AFirstHitIsFoundExactlyWhenTheNearestIs) {
  ASSERT_EQ(run_program_here(overlapping_scene), "");
  ASSERT_NE(top_ray_object_inst, nullptr);
  EXPECT_FALSE(shadow_rays_need_nearest_hit());
  std::vector<table_ray> table = ray_table();
  ASSERT_GT(table.size(), 2000u);
  ray_database_generation++;
  std::vector<nearest_answer> before;
  for (const table_ray &q : table) before.push_back(nearest_of(q));
  ray_database_generation++;
  int blocked = 0, nested = 0;
  for (size_t i = 0; i < table.size(); i++) {
    const table_ray &q = table[i];
    bool first = ray_blocked_before(q.from, q.r, q.limit);
    nearest_answer a = nearest_of(q);
    ASSERT_EQ(first, a.t < infinity) << "ray " << i;
    ASSERT_EQ(before[i].t, a.t) << "ray " << i;
    if (!first) continue;
    blocked++;
    EXPECT_TRUE(same_hit_object(before[i].hit, a.hit)) << "ray " << i;
    if (a.hit.path_count > 1) nested++;
  }
  // Both answers occur, and hits inside the nested groups among them.
  EXPECT_GT(blocked, 300);
  EXPECT_LT(blocked, int(table.size()) - 300);
  EXPECT_GT(nested, 50);
}

// Whether shadow rays must find their nearest hit is decided with the
// database: a shader on a primitive, on a group's instance (which its
// members take on) or deep in a nested group counts, unless every shader
// surely gives black inside a shadow ray and there is no fog; a scene
// without one, or with one only in an object no instance uses, does not.
// A database built again since the decision is not trusted.
TEST(BlockedRays, AShaderAnywhereInTheSceneKeepsTheNearestHit) {
  struct scene_case {
    const char *what;
    const char *body;
    bool nearest;
  };
  const scene_case cases[] = {
      {"no shader", "sphere at 0 0 0 radius 1; plane at 0 0 -2;", false},
      {"a shaded object no instance uses", "sphere at 0 0 0 radius 1;", false},
      {"on a primitive", "sphere at 0 0 0 radius 1; plain sphere at 2 0 0 radius 1;", true},
      {"on a small group", "plain pair;", true},
      {"on an instance of a large group", "plain many; sphere at 0 0 5 radius 1;", true},
      {"deep in a nested group", "big; sphere at 0 0 5 radius 1;", true},
      {"shaders that give black inside a shadow ray", "dark sphere at 0 0 0 radius 1; dark pair;",
       false},
      {"those and another shader", "dark sphere at 0 0 0 radius 1; plain pair;", true},
      {"those under fog", "dark sphere at 0 0 0 radius 1; fog_factor = 0.1;", true},
  };
  for (const scene_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string program =
        std::string("do pic;\n"
                    "shader plain return vector c = 0 0 0; is c = 1 1 1; end;\n"
                    "shader dark return vector c = 0 0 0; is c = ambient_color * 0.5; end;\n"
                    "object pair is sphere at 0 0 0 radius 1; sphere at 1 0 0 radius 1; end;\n"
                    "object shaded_row is integer i;\n"
                    "  for i = 1 .. 40 do sphere at i 0 0 radius 0.4; end;\n"
                    "  plain sphere at 0 3 0 radius 0.4;\nend;\n"
                    "object big is shaded_row; end;\n"
                    "object many is integer i;\n"
                    "  for i = 1 .. 40 do sphere at i 0 0 radius 0.4; end;\nend;\n"
                    "picture pic with show_pictures = false; render_mode = shaded; facets = 0;\n"
                    "  width = 8; height = 8; eye = 0 -10 0; lookat = 0 0 0; is\n  ") +
        c.body + "\nend;\n";
    ASSERT_EQ(run_program_here(program), "");
    EXPECT_EQ(shadow_rays_need_nearest_hit(), c.nearest);
    ray_database_generation++;
    EXPECT_TRUE(shadow_rays_need_nearest_hit());
  }
}
}  // namespace
