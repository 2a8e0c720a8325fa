// Numeric and complex functions.
//
// Inverse trigonometric functions in radians, a sign function, a real
// cube root and arithmetic on complex numbers held as two doubles (real
// part, imaginary part). Everything computes in double; pi and its
// multiples are the float constants of the vector module. No function
// stops: division by zero and domain errors give the IEEE results.
#pragma once

#include "lang/core/stacks.h"

// A complex number: real part, then imaginary part.
using complex_num = complex_parts;

double arc_sin(double x);           // atan(x / sqrt(1 - x x)): ±pi/2 at ±1
double arc_cos(double x);           // [0, pi]
double arc_tan2(double y, double x);  // [0, 2 pi); x = 0 gives pi/2 or 3 pi/2
int sign_of(double x);              // 1, 0 or -1
double cube_root(double x);         // the real cube root

complex_num cplx_add(complex_num z, complex_num w);
complex_num cplx_sub(complex_num z, complex_num w);
complex_num cplx_mul(complex_num z, complex_num w);
complex_num cplx_div(complex_num z, complex_num w);
// The root whose angle is half the argument taken in [0, 2 pi): its
// imaginary part is never negative.
complex_num cplx_sqrt(complex_num z);
double cplx_abs(complex_num z);
bool cplx_equal(complex_num z, complex_num w);  // both parts exactly
