// The shading and light built-ins of kepl_prims, which a shader calls
// about the point it shades: location, normal, direction, distance,
// inside_glass, shadow_ray, reflection_level and refraction_level;
// set_location, set_normal, set_direction and set_distance; the lights
// as seen from the point, light_number, light_direction and
// light_intensity; and the secondary rays reflect and refract.
#pragma once

// Registers the handlers of the shading and light built-ins.
void register_shader_prims();
