// The drawn word of a colour made in the lanes of an SSE register, as the
// display makes it: for loops that make the words of many colours.
#pragma once

#include "base/vectors.h"

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>

// A colour's channels in the lanes of an SSE register, the fourth 0.
inline __m128 colour_lanes(const vec3 &c) {
  const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&c.x));
  return _mm_movelh_ps(xy, _mm_load_ss(&c.z));
}

// The colour of the first three lanes.
inline vec3 lanes_colour(__m128 lanes) {
  alignas(16) float f[4];
  _mm_store_ps(f, lanes);
  return vec3{f[0], f[1], f[2]};
}

// clamp_channel of each lane, but that a zero comes out +0 whatever its
// sign, which compares and packs as -0 does: a NaN gives 0, as maxps
// gives its second operand when either is one.
inline __m128 clamp_lanes(__m128 c) {
  return _mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(1));
}

// pack_clamped of clamped lanes: each byte the channel times 255,
// truncated, the fourth lane's 0 the top byte.
inline uint32_t pack_lanes(__m128 clamped) {
  __m128i bytes = _mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(255)));
  bytes = _mm_packs_epi32(bytes, bytes);
  bytes = _mm_packus_epi16(bytes, bytes);
  return uint32_t(_mm_cvtsi128_si32(bytes));
}
#endif
