// Real-number functions shared by the language and the renderers.
//
// Inverse trigonometric functions in radians, a sign function and a real
// cube root. Everything computes in double; pi and its multiples are the
// float constants of the vector module. No function stops: division by
// zero and domain errors give the IEEE results.
#pragma once

double arc_sin(double x);           // atan(x / sqrt(1 - x x)): ±pi/2 at ±1
double arc_cos(double x);           // [0, pi]
double arc_tan2(double y, double x);  // [0, 2 pi); x = 0 gives pi/2 or 3 pi/2
int sign_of(double x);              // 1, 0 or -1
double cube_root(double x);         // the real cube root
