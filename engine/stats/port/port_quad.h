/*
 * port_quad.h — four doubles a vector for the PORT kernels (one AVX register
 * in code compiled for AVX, two SSE2 registers otherwise).  Each lane does
 * the scalar operation with the same rounding, so loops written with them
 * give what the plain loops give.  Internal to the PORT optimisers.
 */
#ifndef VOREL_STATS_PORT_PORT_QUAD_H
#define VOREL_STATS_PORT_PORT_QUAD_H

namespace port_quad {

typedef double quad4 __attribute__((vector_size(32)));
typedef long long quad4_index __attribute__((vector_size(32)));
// Eight doubles a vector, for code compiled for AVX-512 only.
typedef double oct8 __attribute__((vector_size(64)));
typedef long long oct8_index __attribute__((vector_size(64)));

// (a, b, c, d) as the rows of a 4 by 4 block become its columns.
inline __attribute__((always_inline)) void transpose4(quad4 &a, quad4 &b, quad4 &c, quad4 &d) {
  const quad4 t0 = __builtin_shuffle(a, b, quad4_index{0, 4, 2, 6}), t1 = __builtin_shuffle(a, b, quad4_index{1, 5, 3, 7});
  const quad4 t2 = __builtin_shuffle(c, d, quad4_index{0, 4, 2, 6}), t3 = __builtin_shuffle(c, d, quad4_index{1, 5, 3, 7});
  a = __builtin_shuffle(t0, t2, quad4_index{0, 1, 4, 5});
  b = __builtin_shuffle(t1, t3, quad4_index{0, 1, 4, 5});
  c = __builtin_shuffle(t0, t2, quad4_index{2, 3, 6, 7});
  d = __builtin_shuffle(t1, t3, quad4_index{2, 3, 6, 7});
}

// out[i] = a[i] / b[i] for i < m, four at a time (out may be a or b): each
// quotient the one the scalar division gives.
inline __attribute__((always_inline)) void quotients(long m, double *out, const double *a, const double *b) {
  long i = 0;
  for (; i + 4 <= m; i += 4) {
    quad4 x, y;
    __builtin_memcpy(&x, a + i, sizeof x);
    __builtin_memcpy(&y, b + i, sizeof y);
    x = x / y;
    __builtin_memcpy(out + i, &x, sizeof x);
  }
  for (; i < m; i++) out[i] = a[i] / b[i];
}

}  // namespace port_quad

#endif
