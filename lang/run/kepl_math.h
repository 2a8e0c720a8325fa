// Numeric and complex functions.
//
// Arithmetic on complex numbers held as two doubles (real part, imaginary
// part), beside the real-number functions of base/real_math.h, which this
// header brings in. No function stops: division by zero and domain errors
// give the IEEE results.
//
// The arithmetic is inline and works on complex_lanes, the two parts in
// the two lanes of one register (real part low): the form the
// interpreter's closures pass complex values in. A pair of doubles passed
// or returned as two registers is put together through memory, two 8-byte
// stores read back as one 16-byte load that the processor cannot forward;
// one register needs no such trip. Each part is computed by the same
// operations in the same order as written out on two doubles.
#pragma once

#include "base/real_math.h"
#include "lang/core/stacks.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A complex number: real part, then imaginary part.
using complex_num = complex_parts;
// The same in the two lanes of one register, the real part in lane 0.
using complex_lanes = double __attribute__((vector_size(16)));

inline complex_lanes cplx_lanes(double real, double imag) { return complex_lanes{real, imag}; }
inline complex_lanes cplx_lanes(complex_num z) { return complex_lanes{z.real, z.imag}; }
inline complex_num cplx_of_lanes(complex_lanes z) { return {z[0], z[1]}; }

// A slot's complex is read and written as the 8-byte words of its parts,
// as make_complex_value writes them, so that every read is forwarded from
// the store that wrote it. The compiler would merge the two words of a
// read (or of a write) into one 16-byte access, which a store of the
// other width cannot forward: an empty instruction between the two,
// which the compiler takes to change the register read (or the word
// written first), keeps them apart.
#if defined(__SSE2__)
inline void keep_words_apart(complex_lanes &z) { asm("" : "+x"(z)); }
inline void keep_words_apart(double &word) { asm("" : "+m"(word)); }
#endif

// Two doubles in memory, each read as its word.
inline complex_lanes cplx_of_words(const double &real, const double &imag) {
#if defined(__SSE2__)
  complex_lanes z = _mm_load_sd(&real);
  keep_words_apart(z);
  return _mm_loadh_pd(z, &imag);
#else
  return complex_lanes{real, imag};
#endif
}
// The parts of a slot's (or a value's) complex.
inline complex_lanes cplx_of_slot(const stack_value &v) {
  return cplx_of_words(v.complex_.real, v.complex_.imag);
}

// Stores a complex value into a slot: the tag's word (its padding zero),
// then each part's.
inline void store_complex(stack_value &slot, complex_lanes z) {
#if defined(__SSE2__)
  const uint64_t tag = uint32_t(complex_tag);
  std::memcpy(static_cast<void *>(&slot), &tag, sizeof tag);
  _mm_storel_pd(&slot.complex_.real, z);
  keep_words_apart(slot.complex_.real);
  _mm_storeh_pd(&slot.complex_.imag, z);
#else
  slot = make_complex_value(z[0], z[1]);
#endif
}
inline stack_value complex_value_of(complex_lanes z) {
  stack_value v;
  store_complex(v, z);
  return v;
}

inline complex_lanes lanes_add(complex_lanes z, complex_lanes w) { return z + w; }
inline complex_lanes lanes_sub(complex_lanes z, complex_lanes w) { return z - w; }
inline complex_lanes lanes_negate(complex_lanes z) { return -z; }

// (z.re w.re - z.im w.im, z.re w.im + z.im w.re): p = z.re w and q =
// z.im times w turned, then lane 0 of p - q and lane 1 of p + q.
inline complex_lanes lanes_mul(complex_lanes z, complex_lanes w) {
  complex_lanes p = z[0] * w;
  complex_lanes q = z[1] * __builtin_shufflevector(w, w, 1, 0);
  return __builtin_shufflevector(p - q, p + q, 0, 3);
}

// With d = w.re² + w.im²: ((z.re w.re + z.im w.im) / d, (z.im w.re -
// z.re w.im) / d); d = 0 gives IEEE infinities or NaN.
// p = w.re z and q = z turned times w.im, then lane 0 of p + q and lane
// 1 of p - q, over d.
inline complex_lanes lanes_div(complex_lanes z, complex_lanes w) {
  complex_lanes p = w[0] * z;
  complex_lanes q = __builtin_shufflevector(z, z, 1, 0) * w[1];
  complex_lanes ww = w * w;
  double d = ww[0] + ww[1];
  return __builtin_shufflevector(p + q, p - q, 0, 3) / d;
}

inline double lanes_abs(complex_lanes z) {
  complex_lanes squares = z * z;
  return std::sqrt(squares[0] + squares[1]);
}

inline bool lanes_equal(complex_lanes z, complex_lanes w) { return z[0] == w[0] && z[1] == w[1]; }

inline complex_num cplx_add(complex_num z, complex_num w) {
  return cplx_of_lanes(lanes_add(cplx_lanes(z), cplx_lanes(w)));
}
inline complex_num cplx_sub(complex_num z, complex_num w) {
  return cplx_of_lanes(lanes_sub(cplx_lanes(z), cplx_lanes(w)));
}
inline complex_num cplx_mul(complex_num z, complex_num w) {
  return cplx_of_lanes(lanes_mul(cplx_lanes(z), cplx_lanes(w)));
}
inline complex_num cplx_div(complex_num z, complex_num w) {
  return cplx_of_lanes(lanes_div(cplx_lanes(z), cplx_lanes(w)));
}
// The root whose angle is half the argument taken in [0, 2 pi): its
// imaginary part is never negative.
complex_lanes lanes_sqrt(complex_lanes z);
inline complex_num cplx_sqrt(complex_num z) { return cplx_of_lanes(lanes_sqrt(cplx_lanes(z))); }
inline double cplx_abs(complex_num z) { return lanes_abs(cplx_lanes(z)); }
// Both parts exactly.
inline bool cplx_equal(complex_num z, complex_num w) {
  return lanes_equal(cplx_lanes(z), cplx_lanes(w));
}
