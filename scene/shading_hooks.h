// How the renderers reach the shading of a point, which lies above them:
// the shading registers its entries here at start, with the tests of
// which shaders may run on worker threads.
#pragma once

#include "base/vectors.h"

struct attributes;
struct bound_shader;
struct ray_hit;
struct shade_context;

// The colour of the point whose context the renderer built (its sample
// and frames) on the hit instance with its attributes; black until the
// shading is registered.
using shade_point_hook = vec3 (*)(shade_context &c, const attributes &attrs, const ray_hit &hit);
void set_shade_point_hook(shade_point_hook hook);
vec3 call_shade_point(shade_context &c, const attributes &attrs, const ray_hit &hit);

// The built-in shading (for attributes without a shader) of a point that
// the renderer knows in world coordinates, in its context c: its
// location, and its normal as the sample would give it there
// (faced_world_normal), so that the renderer need not load the sample
// for the shading to read it back. False, with nothing done, until the
// shading registers it: the renderer then loads the sample and calls
// call_shade_point.
using builtin_shading_hook = vec3 (*)(shade_context &c, const attributes &attrs,
                                      const ray_hit &hit, const vec3 &location, const vec3 &normal);
void set_builtin_shading_hook(builtin_shading_hook hook);
bool call_builtin_shading(shade_context &c, const attributes &attrs, const ray_hit &hit,
                          const vec3 &location, const vec3 &normal, vec3 &colour);

// Whether a shader has no effect outside its own frames (decided by the
// test the built-ins layer sets), so that it may run on worker threads;
// no shader (the built-in shading) is pure. Without a test no shader is.
void set_shader_pure_test(bool (*pure)(const bound_shader *shader));
bool pure_shader(const bound_shader *shader);

// Whether a shader surely gives black inside a shadow ray, with no effect
// and no stop (decided by the test the built-ins layer sets), so that a
// shadow ray meeting it needs no nearest hit. Without a test no shader
// does.
void set_shader_black_in_shadow_test(bool (*black)(const bound_shader *shader));
bool shader_black_in_shadow(const bound_shader *shader);

// Whether every shader that a secondary ray of the picture being drawn
// may meet is pure (decided by the test the built-ins layer sets), so
// that a point may be shaded on worker threads whatever its rays hit;
// true of a picture that casts no secondary ray. Without a test it is
// false.
void set_secondary_shaders_pure_test(bool (*pure)());
bool secondary_shaders_pure();
