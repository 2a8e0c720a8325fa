// Closed-form real roots of polynomials of degree 2, 3 and 4, in double.
//
// Coefficients run from the constant term up: c[0] + c[1] x + ... + c[n]
// x^n, with c[n] non-zero (each solver divides by it first). The roots go
// into the caller's array (room for n roots), unsorted, a repeated root
// possibly more than once; the result is how many were written. A
// quantity below 1e-10 in magnitude counts as zero.
#pragma once

// 0, 1 or 2 roots.
int solve_quadratic(const double c[3], double roots[2]);
// 1, 2 or 3 roots.
int solve_cubic(const double c[4], double roots[3]);
// 0 to 4 roots.
int solve_quartic(const double c[5], double roots[4]);
