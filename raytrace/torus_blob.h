// The primitives whose ray equation is a quartic: the torus and the blob
// (a sum of metaball fields). Both take the object-space ray, the flag
// entering (0) or leaving (1) and the kind data, and give the distance or
// infinity; a leaving ray skips crossings within leaving_start_tolerance
// of its start.
#pragma once

#include "base/vectors.h"
#include "scene/geometry/volumes.h"

// Torus of minor radius k and major radius 1 - k, its height -k..k
// stretched to -1..1; sweeps in degrees around the z axis (u) and around
// the tube (v).
float intersect_torus(int flag, vec3 o, vec3 d, float k, float umin, float umax, float vmin,
                      float vmax);
// The surface where the summed field of the metaballs equals the
// threshold t; sx, sy, sz carry object space into the metaballs'
// coordinates.
float intersect_blob(int flag, const metaball *metaballs, vec3 o, vec3 d, float threshold,
                     float sx, float sy, float sz);

// The five coefficients, constant term first, of one metaball's field
// along the current ray.
struct ray_metaball {
  double c[5];
};

enum metaball_hit_kind : int { entering_hit = 0, leaving_hit = 1 };

// Where the ray crosses a metaball's sphere. An entering hit owns its
// coefficients; the leaving hit of the same metaball points at them.
struct metaball_hit {
  int kind;  // metaball_hit_kind
  double t;
  const metaball *ball;
  ray_metaball *coefficients;
  ray_metaball own;
  metaball_hit *next;
};

// From the free list of its kind.
metaball_hit *new_metaball_hit(int kind);
// Every node back to the free list of its kind; the list is cleared.
void free_metaball_hits(metaball_hit *&list);
// By ascending t.
void sort_hits_by_t(metaball_hit *&list);
// Run start: both free lists emptied.
void reset_metaball_hits();
// On a worker thread, before it traces: hit records of its own.
void use_thread_metaball_hits();
