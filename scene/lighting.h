// Light sources of the picture being rendered.
//
// The picture makes one light for each distant, point and spot light of
// its scene before it renders and clears them all afterwards. Lights are
// addressed by id, 1 to the light count, in creation order; an id below 1
// is no light.
#pragma once

#include "base/vectors.h"

enum light_kind { distant_source, point_source, spot_source };

struct light_source {
  int kind;             // light_kind
  vec3 position;        // point and spot
  vec3 direction;       // unit: towards a distant light; a spot's beam
  vec3 color;
  float brightness;
  float spot_cosine;    // cosine of half the cone angle
  vec3 intensity;       // colour times brightness (squared for point, spot)
  unsigned char shadows;
  light_source *link;   // the next light of the list, newest first
};

// Run-start reset: no lights, count 0.
void init_lighting();

// Gives the light the next id and returns it.
int register_light(light_source *light);
// The light of an id; null for an id below 1, and, after an error
// message, for an id above the light count.
light_source *light_by_id(int id);
// The lights in id order from id 1, and in count how many (the light
// count): good until a light is added or the lights are cleared.
light_source *const *lights_by_id(int &count);
light_source *new_light();

void add_distant_light(unsigned char shadows, vec3 direction, double brightness, vec3 color);
void add_point_light(unsigned char shadows, vec3 position, double brightness, vec3 color);
void add_spot_light(unsigned char shadows, vec3 position, vec3 direction, double brightness,
                    double cone_angle, vec3 color);

// Every light back to its free list; count 0.
void clear_lights();
int light_count();

// The light reaching point p from a light, without a shadow test. A light
// closer to p than epsilon gives no light.
vec3 light_arriving(int id, vec3 p);
// The unit vector from p towards a light and the distance to it; a light
// closer to p than epsilon gives the zero vector.
vec3 light_direction(int id, vec3 p, float &distance);
// A light's shadows byte; 0 for no light.
unsigned char light_casts_shadows(int id);
// The three above for a light's record (never null) in place of its id,
// for a caller that has it already.
vec3 light_arriving_from(const light_source *light, vec3 p);
vec3 light_direction_to(const light_source *light, vec3 p, float &distance);
unsigned char light_record_casts_shadows(light_source *light);

// How a light lights a point p whose normal is n: the unit vector
// towards the light and its distance as light_direction_to gives them,
// the cosine n . direction, and the light arriving as
// light_arriving_from gives it.
struct light_at_point {
  vec3 direction;
  float distance;
  float facing;
  vec3 arriving;
};
// Fills at for a light; false, with the light arriving not worked out,
// when the light does not face the point (a cosine of 0 or below).
bool light_facing(const light_source *light, vec3 p, vec3 n, light_at_point &at);
// The direction, distance and light arriving of at for a light seen from
// p, as light_direction_to and light_arriving_from give them (the
// cosine is left alone).
void light_seen_from(const light_source *light, vec3 p, light_at_point &at);
