// Numeric and complex functions.
//
// Arithmetic on complex numbers held as two doubles (real part, imaginary
// part), beside the real-number functions of base/real_math.h, which this
// header brings in. No function stops: division by zero and domain errors
// give the IEEE results.
#pragma once

#include "base/real_math.h"
#include "lang/core/stacks.h"

// A complex number: real part, then imaginary part.
using complex_num = complex_parts;

complex_num cplx_add(complex_num z, complex_num w);
complex_num cplx_sub(complex_num z, complex_num w);
complex_num cplx_mul(complex_num z, complex_num w);
complex_num cplx_div(complex_num z, complex_num w);
// The root whose angle is half the argument taken in [0, 2 pi): its
// imaginary part is never negative.
complex_num cplx_sqrt(complex_num z);
double cplx_abs(complex_num z);
bool cplx_equal(complex_num z, complex_num w);  // both parts exactly
