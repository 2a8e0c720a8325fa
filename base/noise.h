// Value noise of one, two or three coordinates.
//
// Values are made on the integer lattice by wrapping 32-bit arithmetic
// over a fixed table of 64 numbers and interpolated linearly between
// lattice points: noise lies in [0, 1), and so does every component of
// vnoise. The results depend only on the arguments.
#pragma once

#include "base/vectors.h"

// Fills the table; called at every run start.
void init_noise();

float noise1(double x);
float noise2(double x, double y);
float noise3(float x, float y, float z);

vec3 vnoise1(double x);
vec3 vnoise2(double x, double y);
vec3 vnoise3(float x, float y, float z);

// The values and vectors at lattice points.
float lattice_value1(int a);
float lattice_value2(int a, int b);
float lattice_value3(int a, int b, int c);
vec3 lattice_vector1(int a);
vec3 lattice_vector2(int a, int b);
vec3 lattice_vector3(int a, int b, int c);
