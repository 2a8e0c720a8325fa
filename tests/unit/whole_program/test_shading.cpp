// Shading a point: the built-in shading by lights and fog through the
// renderers' hook, and the freezing of a bound shader's arguments when
// whole KEPL programs bind shaders to their shapes.
#include "base/console.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"
#include "lang/run/interpreter.h"
#include "scene/coords.h"
#include "scene/geometry.h"
#include "scene/lighting.h"
#include "scene/shade_context.h"
#include "scene/shading_hooks.h"
#include "scene/state_vars.h"
#include "prims/shading.h"
#include "app/run_start.h"
#include "run_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {
using enum node_kind;

// The shader bound to the first shape of the picture.
bound_shader *first_bound_shader() {
  // There is no root instance until a picture has run. The shader is read from the attributes of
  // the picture's first member; an empty picture gives null too.
  if (!root_object_inst) return nullptr;
  const ::object_decl *picture = std::get<::object_decl *>(root_object_inst->data);
  return picture && picture->first ? picture->first->attributes->shader : nullptr;
}

const std::string glow =
    "shader glow strength scalar k = 1; return vector c = 0 0 0; is c = normal * k; end;\n";

// The argument max a + s is not kept as its sum 3.5: its two operands are frozen as 3 and 0.5, and
// s = 9 after the binding must not reach them.
TEST(Shading, BoundShaderArgumentsKeepTheirValuesAtBinding) {
  std::string out = run_program_here(
      "do pic;\n" + glow +
      "picture pic with show_pictures = false; is\n"
      "  integer a[];\n"
      "  scalar s = 0.5;\n"
      "  a = [1 2 3];\n"
      "  glow strength (max a + s) sphere;\n"
      "  s = 9;\n"
      "end;\n");
  EXPECT_EQ(out, "");
  bound_shader *shader = first_bound_shader();
  ASSERT_NE(shader, nullptr);
  // max a kept the upper bound it had, s the value it had, in that order.
  ASSERT_EQ(shader->frozen.size(), 2u);
  EXPECT_EQ(shader->frozen[0].value_tag, integer_tag);
  EXPECT_EQ(shader->frozen[0].integer, 3);
  EXPECT_EQ(shader->frozen[1].value_tag, scalar_tag);
  EXPECT_FLOAT_EQ(shader->frozen[1].scalar, 0.5f);
}

// An array parameter and an external one are each refused for a bound shader, ending the run with
// status 255; both messages share the words sought below.
TEST(Shading, ArrayAndExternalArgumentsOfBoundShadersStop) {
  const std::string programs[] = {
      "do pic;\n"
      "shader tint scalar v[]; return vector c = 0 0 0; is end;\n"
      "picture pic with show_pictures = false; is\n"
      "  scalar a[1..2] = [1 2];\n  tint a sphere;\nend;\n",
      "do pic;\n"
      "shader tint external scalar x; return vector c = 0 0 0; is end;\n"
      "picture pic with show_pictures = false; is\n"
      "  scalar a = 1;\n  tint a sphere;\nend;\n",
  };
  for (const std::string &program : programs) {
    stop_result r = run_to_stop([&] { run_program_here(program); });
    EXPECT_EQ(r.status, 255) << program;
    EXPECT_NE(r.output.find("Error - a shader bound to an object can not take"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Case value"), std::string::npos) << r.output;
  }
}

// Each test starts from a point at (0, 2, 0) seen from the eye at the origin, its normal turned
// back to the eye, with no fog, an ambient light of one half and the surface colour (1, 0.5, 0).
// The expected colours are worked out from these.
class DefaultShading : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_modules();
    register_run_start();
    render_state.ambient_color = vec3{0.5f, 0.5f, 0.5f};
    render_state.background = vec3{0, 0, 1};
    render_state.eye = vec3_zero;
    render_state.fog_factor = 0;
    clear_ray_hit(hit);
    colour = default_attributes;
    colour.color = vec3{1, 0.5f, 0};
    clear_sample();
    set_sample_location(world_coords, vec3{0, 2, 0});
    set_sample_direction(world_coords, vec3{0, 1, 0});
    set_sample_normal(world_coords, vec3{0, -1, 0});
  }
  // Lights added by one test would otherwise brighten the next one's point.
  void TearDown() override { clear_lights(); }
  ray_hit hit;
  attributes colour;
};

TEST_F(DefaultShading, WithoutLightsTheAmbientColourAlone) {
  // Ambient times colour, by component: 0.5 * 1, 0.5 * 0.5 and 0.5 * 0.
  expect_near(call_shade_point(*scene_thread.own_context, colour, hit), vec3{0.5f, 0.25f, 0});
}

TEST_F(DefaultShading, LightsFacingThePointAddTheirLight) {
  add_distant_light(0, vec3{0, -1, 0}, 1, vec3{1, 1, 1});  // towards the viewer
  add_distant_light(0, vec3{0, 1, 0}, 1, vec3{1, 1, 1});   // behind the surface
  // The facing light adds 1 to the ambient 0.5, so the colour is scaled by 1.5, with no cap at 1;
  // the light behind adds nothing.
  expect_near(call_shade_point(*scene_thread.own_context, colour, hit), vec3{1.5f, 0.75f, 0});
}

TEST_F(DefaultShading, FogBlendsTowardsTheBackgroundByDistanceFromTheEye) {
  render_state.fog_factor = 2;
  // The distance 2 over the fog factor 2 leaves exp(-1) = 0.36788 of the surface colour, and the
  // blue background fills the other 0.63212.
  expect_near(call_shade_point(*scene_thread.own_context, colour, hit),
              vec3{0.5f * 0.36788f, 0.25f * 0.36788f, 0.63212f}, 1e-4);
}

TEST_F(DefaultShading, InsideAShadowRayEverythingIsBlack) {
  // The reset in SetUp puts shader_ray back for the next test.
  scene_thread.shading_context->ray_kind = shadow_ray;
  expect_near(call_shade_point(*scene_thread.own_context, colour, hit), vec3_zero);
}

TEST_F(DefaultShading, ShadowRaysFindNothingSoTheLightArrives) {
  add_distant_light(1, vec3{0, -1, 0}, 1, vec3{1, 1, 1});
  ASSERT_NE(object_attributes_stack, nullptr);
  attributes top = top_attributes(object_attributes_stack);
  top.shadows = 1;
  set_top_attributes(object_attributes_stack, top);
  expect_near(call_shade_point(*scene_thread.own_context, colour, hit), vec3{1.5f, 0.75f, 0});
  // Once the shading is done, the picture's context must be the current one again, its ray kind
  // and the ambient colour unchanged.
  EXPECT_EQ(scene_thread.shading_context, &picture_shade_context);
  EXPECT_EQ(scene_thread.shading_context->ray_kind, shader_ray);
  expect_near(render_state.ambient_color, vec3{0.5f, 0.5f, 0.5f});
}

}  // namespace
