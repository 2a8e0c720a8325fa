// The optics of secondary rays: reflected and refracted directions, and
// fog by distance.
#pragma once

#include "base/vectors.h"

// The ray with its direction's component along n reversed; n need not be
// of unit length. The origin is kept.
ray reflect_vector(ray r, vec3 n);
// The ray bent through a surface of unit normal n with refraction index
// eta, entering or leaving by inside_glass (set while the ray travels
// inside a refracting object), which every refraction through the
// surface toggles; past the critical angle it is reflected instead and
// the flag is kept. Index 1 changes nothing.
ray refract_vector(ray r, vec3 n, double eta, unsigned char &inside_glass);
// Colour c blended towards fog colour b by distance d: fog factor 0 keeps
// c, otherwise w c + (1 - w) b with w = 1 / exp(d / f).
vec3 attenuate_colour(vec3 c, vec3 b, double d, double f);

// The Fresnel reflectance at angle of incidence theta (radians) of a
// surface reflecting f at normal incidence.
double fresnel_reflectance(double f, double theta);  // kept without a caller: nothing calls it yet
// Each component limited to 0..1; undefined values become 0.
vec3 clamp_colour(vec3 c);
// Each component's excess over 1 shared half and half by the other two,
// then each limited to 0..1.
vec3 spread_clamp_colour(vec3 c);  // kept without a caller: nothing calls it yet
