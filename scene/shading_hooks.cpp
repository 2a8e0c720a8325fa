/*
 * Stores the functions that the shading layer registers and calls them for the renderers, with a
 * fixed answer for each while it is null. The setters keep whatever they are given, so passing
 * null brings that answer back.
 */
#include "scene/shading_hooks.h"

namespace {
shade_point_hook shade_hook;
builtin_shading_hook builtin_hook;
bool (*shader_pure_test)(const bound_shader *shader);
bool (*secondary_pure_test)();
bool (*shader_black_test)(const bound_shader *shader);
}  // namespace

void set_builtin_shading_hook(builtin_shading_hook hook) { builtin_hook = hook; }

bool call_builtin_shading(shade_context &c, const attributes &attrs, const ray_hit &hit,
                          const vec3 &location, const vec3 &normal, vec3 &colour) {
  // On false colour is left unwritten, so a caller must not read it before seeing true.
  if (!builtin_hook) return false;
  colour = builtin_hook(c, attrs, hit, location, normal);
  return true;
}

void set_shade_point_hook(shade_point_hook hook) { shade_hook = hook; }

vec3 call_shade_point(shade_context &c, const attributes &attrs, const ray_hit &hit) {
  return shade_hook ? shade_hook(c, attrs, hit) : vec3_zero;
}

void set_shader_pure_test(bool (*pure)(const bound_shader *shader)) { shader_pure_test = pure; }

bool pure_shader(const bound_shader *shader) {
  // Null is answered first, so the registered test is never asked about it here;
  // shader_black_in_shadow does pass null on.
  return !shader || (shader_pure_test && shader_pure_test(shader));
}

void set_shader_black_in_shadow_test(bool (*black)(const bound_shader *shader)) {
  shader_black_test = black;
}

bool shader_black_in_shadow(const bound_shader *shader) {
  return shader_black_test && shader_black_test(shader);
}

void set_secondary_shaders_pure_test(bool (*pure)()) { secondary_pure_test = pure; }

bool secondary_shaders_pure() { return secondary_pure_test && secondary_pure_test(); }
