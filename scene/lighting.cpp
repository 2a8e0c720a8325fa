// Light sources of the picture being rendered.
#include "scene/lighting.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "base/record_blocks.h"

#include <cmath>
#include <vector>

static record_list<light_source> light_records;

static light_source *lights;            // newest first
// The lights by id, id 1 first: its storage is kept for the run.
static std::vector<light_source *> by_id;

void init_lighting() { clear_lights(); }

int register_light(light_source *light) {
  by_id.push_back(light);
  return int(by_id.size());
}

light_source *light_by_id(int id) {
  if (id < 1) return nullptr;
  if (id > int(by_id.size())) {
    console_printf("Error - id index out of range\n");
    return nullptr;
  }
  return by_id[id - 1];
}

light_source *const *lights_by_id(int &count) {
  count = int(by_id.size());
  return by_id.data();
}

light_source *new_light() {
  light_source *light = light_records.take();
  light->link = nullptr;
  register_light(light);
  return light;
}

// A new light of a kind, pushed on the list.
static light_source *push_light(int kind, unsigned char shadows, double brightness, vec3 color) {
  light_source *light = new_light();
  light->kind = kind;
  light->shadows = shadows;
  light->brightness = float(brightness);
  light->color = color;
  light->link = lights;
  lights = light;
  return light;
}

void add_distant_light(unsigned char shadows, vec3 direction, double brightness, vec3 color) {
  light_source *light = push_light(distant_source, shadows, brightness, color);
  light->direction = vec3_normalize(direction);
  light->intensity = vec3_scale(color, brightness);
}

void add_point_light(unsigned char shadows, vec3 position, double brightness, vec3 color) {
  light_source *light = push_light(point_source, shadows, brightness, color);
  light->position = position;
  light->intensity = vec3_scale(color, brightness * brightness);
}

void add_spot_light(unsigned char shadows, vec3 position, vec3 direction, double brightness,
                    double cone_angle, vec3 color) {
  light_source *light = push_light(spot_source, shadows, brightness, color);
  light->position = position;
  light->direction = vec3_normalize(direction);
  light->spot_cosine = float(std::cos(cone_angle * radians_per_degree / 2));
  light->intensity = vec3_scale(color, brightness * brightness);
}

// Gives every record of a chain linked through link back to its pool.
template <class T>
static void give_chain(T *&first, record_list<T> &pool) {
  while (first) {
    T *next = first->link;
    pool.give(first);
    first = next;
  }
}

void clear_lights() {
  give_chain(lights, light_records);
  by_id.clear();
}

int light_count() { return int(by_id.size()); }

// True when p is closer to the light than epsilon: it counts as lying at
// the light, where no distance can be divided by.
static bool at_light(float squared_distance) { return squared_distance <= epsilon * epsilon; }

vec3 light_arriving(int id, vec3 p) {
  light_source *light = light_by_id(id);
  if (!light) return vec3_zero;
  return light_arriving_from(light, p);
}

namespace {
// The light of a point or spot light reaching p, from the vector v from p
// to the light and its square length d2.
inline vec3 arriving_by_offset(const light_source *light, vec3 v, float d2) {
  if (at_light(d2)) return vec3_zero;
  if (light->kind == point_source) return vec3_scale(light->intensity, 1 / double(d2));
  vec3 u = vec3_scale(v, 1 / std::sqrt(double(d2)));
  double c = -vec3_dot(light->direction, u);
  if (c <= light->spot_cosine) return vec3_zero;
  double f = (c - light->spot_cosine) / (1 - light->spot_cosine);
  return vec3_scale(light->intensity, f / d2);
}

// The unit vector towards a point or spot light and its distance, from
// the vector v from p to the light and its square length d2.
inline vec3 direction_by_offset(vec3 v, float d2, float &distance) {
  distance = float(std::sqrt(double(d2)));  // vec3_length(v)
  if (at_light(distance * distance)) return vec3_zero;
  return vec3_scale(v, 1 / double(distance));
}
}  // namespace

namespace {
// The unit vector from p towards the light and its distance into at; for
// a point or spot light also the vector v from p to the light and its
// square length d2, which the light arriving is made from (true), none
// for a distant light (false).
inline bool towards_light(const light_source *light, vec3 p, light_at_point &at, vec3 &v,
                          float &d2) {
  switch (light->kind) {
    case distant_source:
      at.direction = light->direction;
      at.distance = infinity;
      return false;
    case point_source:
    case spot_source:
      v = vec3_subtract(light->position, p);
      d2 = vec3_dot(v, v);
      at.direction = direction_by_offset(v, d2, at.distance);
      return true;
    default:
      CASE_NOT_HANDLED();
  }
}

// The light arriving, from what towards_light found.
inline vec3 arriving_towards(const light_source *light, bool by_offset, vec3 v, float d2) {
  return by_offset ? arriving_by_offset(light, v, d2) : light->intensity;
}
}  // namespace

vec3 light_arriving_from(const light_source *light, vec3 p) {
  switch (light->kind) {
    case distant_source:
      return light->intensity;
    case point_source:
    case spot_source: {
      vec3 v = vec3_subtract(light->position, p);
      return arriving_by_offset(light, v, vec3_dot(v, v));
    }
    default:
      CASE_NOT_HANDLED();
  }
}

vec3 light_direction(int id, vec3 p, float &distance) {
  distance = 0;
  light_source *light = light_by_id(id);
  if (!light) return vec3_zero;
  return light_direction_to(light, p, distance);
}

vec3 light_direction_to(const light_source *light, vec3 p, float &distance) {
  light_at_point at;
  vec3 v;
  float d2;
  towards_light(light, p, at, v, d2);
  distance = at.distance;
  return at.direction;
}

void light_seen_from(const light_source *light, vec3 p, light_at_point &at) {
  vec3 v;
  float d2;
  const bool by_offset = towards_light(light, p, at, v, d2);
  at.arriving = arriving_towards(light, by_offset, v, d2);
}

bool light_facing(const light_source *light, vec3 p, vec3 n, light_at_point &at) {
  vec3 v;
  float d2;
  const bool by_offset = towards_light(light, p, at, v, d2);
  at.facing = vec3_dot(n, at.direction);
  if (at.facing <= 0) return false;
  at.arriving = arriving_towards(light, by_offset, v, d2);
  return true;
}

unsigned char light_casts_shadows(int id) {
  light_source *light = light_by_id(id);
  if (!light) return 0;
  return light_record_casts_shadows(light);
}

unsigned char light_record_casts_shadows(light_source *light) {
  return light->shadows;
}
