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

// Routines without a caller in the running system.
double random_number();  // 16-bit linear congruential: seed / 65536
void set_random_seed(unsigned seed);
double real_power(double a, double x);  // exp(x ln a); 0 for a = 0
complex_num cplx_power(complex_num z, double x);  // through modulus and angle
complex_num cplx_from_real(double x);
complex_num cplx_negate(complex_num z);
complex_num cplx_scale(complex_num z, double s);
void print_complex(complex_num z);  // "% .5E+% .5Ei"
bool always_true();
bool is_number(double x);           // always true
bool cplx_is_number(complex_num z);  // always true
