/*
 * port_steps.h — internal interfaces of the trust-region step routines and
 * the driver helpers shared by the PORT minimisers (not exported).
 */
#ifndef VOREL_STATS_PORT_PORT_STEPS_H
#define VOREL_STATS_PORT_PORT_STEPS_H

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/s_types.h"

namespace port {

inline long tri(long i) { return i * (i - 1) / 2; }

/* Which versions of the triangle kernels and the factored update run: the
 * processor's widest (AVX-512, AVX2, AVX, or the baseline SSE2), at most
 * the limit set (the widest unless changed).  Every version gives the same
 * results to the last bit; the limit serves the tests, which check each
 * version.  A kernel without an AVX-512 version runs its AVX2 one there. */
enum class KernelSet { baseline, avx, avx2, avx512 };
KernelSet kernel_set();
void limit_kernels(KernelSet most);
template <class F>
inline F pick_kernel(F avx2, F avx, F baseline) {
  switch (kernel_set()) {
    case KernelSet::avx512:
    case KernelSet::avx2: return avx2;
    case KernelSet::avx: return avx;
    default: return baseline;
  }
}
template <class F>
inline F pick_kernel(F avx512, F avx2, F avx, F baseline) {
  return kernel_set() == KernelSet::avx512 ? avx512 : pick_kernel(avx2, avx, baseline);
}

/* Moré-Hebden step on the packed scaled Hessian A (order p) for the scaled
 * gradient dig and radius rad, with the step tolerances of V.  Returns the
 * scaled step u (the step in the scaled variables is -u) and fills the step
 * quantities V(2)..V(7) as the assessment expects (V(4) = -dig'u). */
struct MHResult {
  double alpha = 0, dst = 0, nwtlen = 0, nwtred = 0, pred = 0, gtstep = 0;
  bool newton = false;
};
MHResult more_hebden(long p, const double *a, const double *dig, double rad, const double *v, double *u,
                     std::vector<double> &work);

/* Bounded steps: the variables at positions nc+1..n of perm are fixed;
 * the step is computed on the free ones, cut at the first bound it
 * crosses, that variable pinned and the step continued on the rest. */
struct BoundBox {
  const double *b;   // bounds, pairs (lower, upper) in natural order
  const double *x0;  // start point, natural order
  const double *d;   // scale, natural order
};

/* The first piece of a bounded dogleg step kept for the next step of the
 * same iteration (a rejected trial retried with a smaller radius): the
 * solution y of L y = g and the Newton step L^-T y over the free variables,
 * and L' D^-2 g.  The three vectors (n values each) live in the driver's
 * work arrays; *state is the driver's IV slot that says whether they are
 * current: nc + 1 when they were found for the first nc variables of perm
 * with the factor as it is now, anything else when they must be found
 * again.  The driver sets the slot to -1 when the model or the point
 * changes. */
struct NewtonKept {
  f_int *state;
  double *y, *nwt, *ltdig;
};

/* Double dogleg with bounds: L is the Cholesky factor of the model Hessian
 * in perm order (changed when variables are pinned); g the gradient in
 * natural order.  Writes STEP (natural order) and V(2)..V(7).  With kept,
 * the first piece is taken from it when current, and stored in it when the
 * step pins no variable (so L and perm are left as they were). */
void dogleg_bounded(long n, long &nc, f_int *perm, double *l, const double *g, const BoundBox &box, double *v,
                    double *step, const NewtonKept *kept = nullptr);

/* Moré-Hebden with bounds: A is the packed scaled Hessian D^-1 H D^-1 in
 * perm order (changed when variables are pinned); g the gradient in natural
 * order. */
void mh_bounded(long n, long &nc, f_int *perm, double *a, const double *g, const BoundBox &box, double *v,
                double *step);

/* The vectors of the damped BFGS update (dw7zbf_) from W = L' S already
 * found, as the radius tests of the secant drivers find it. */
void zbf_from_lts(const double *l, const f_int *n, const double *s, const double *w, const double *y, double *z);

/* The first sweep of the factored update (dl7upd_): from the bottom,
 * rotation k turns W(k+1) into 0, leaving W a multiple w0 of e1.  Each
 * rotation waits on the one before; step() takes the next, so that the
 * sweep can go on beside other work that does not need it. */
struct FirstSweep {
  std::vector<double> ww, c1, s1;
  std::vector<char> on1;
  long k = -1;  // the next rotation; below 0 when all are found
  FirstSweep() = default;
  FirstSweep(long n, const double *w) { reset(n, w); }
  void reset(long n, const double *w);  // as newly made for n and w
  inline __attribute__((always_inline)) void step() {
    if (k < 0) return;
    const double x = ww[k], y = ww[k + 1];
    if (y != 0) {
      const double h = std::hypot(x, y);
      c1[k] = x / h;
      s1[k] = y / h;
      on1[k] = 1;
      ww[k] = h;
      ww[k + 1] = 0;
    }
    k--;
  }
  void finish() {
    while (k >= 0) step();
  }
};

/* dl7ivm_ (X = L^-1 Y) taking one step of sweep after each row it solves. */
void ivm_beside(const f_int *n, double *x, const double *l, const double *y, FirstSweep &sweep);

/* dl7ivm_ (X = L^-1 Y) and dl7tvm_ (TX = L' TY) together, in one pass over
 * L; the four arrays distinct.  The same results as the two calls. */
void ivm_and_tvm(const f_int *n, double *x, const double *l, const double *y, double *tx, const double *ty);

/* The BFGS update of the secant drivers in place: Z as dw7zbf_ finds it
 * from W = L' S (given) and Y, then L replaced by the factor dl7upd_ gives
 * from W and Z.  The same results as zbf_from_lts and dl7upd_ one after
 * the other; the update's first sweep runs beside the solve for Z. */
void zbf_and_update(double *l, const f_int *n, const double *s, const double *w, const double *y, double *z);

/* The ratio test of the bounded steps: the smallest fraction tmin (at most
 * 1) of the step st over the free positions 1..nc that takes x to a bound
 * in lo/hi; returns that position, or 0 when the whole step fits. */
long ratio_test(long nc, const std::vector<double> &x, const std::vector<double> &lo, const std::vector<double> &hi,
                const double *st, double &tmin);

/* The common end of the bounded steps: s (perm order) scattered into STEP,
 * V(2), V(4), V(7) from the gradient g and the model product hs (natural
 * order), and each pinned component pushed just past its bound (pinned
 * -1 lower, 1 upper) so that the driver's projection lands on it. */
void finish_bounded(long n, const f_int *perm, const std::vector<double> &s, const std::vector<int> &pinned,
                    const BoundBox &box, const double *g, const std::vector<double> &hs, double *v, double *step);

/* Work vectors a routine needs for the length of one call, kept in a
 * per-thread set for its next call, so that an iteration allocates nothing
 * (each vector is still set as a new one would be).  A routine holding a
 * set calls nothing that takes the same set, so no set is in use twice;
 * the set of a large problem is let go when the call ends. */
template <class Set>
class KeptWork {
 public:
  KeptWork(Set &set, long n) : set_(set), n_(n) {}
  ~KeptWork() {
    if (n_ > keep_up_to) set_ = Set{};
  }
  KeptWork(const KeptWork &) = delete;
  KeptWork &operator=(const KeptWork &) = delete;
  static constexpr long keep_up_to = 1024;

 private:
  Set &set_;
  long n_;
};

/* a made n long and all zeros, as a new std::vector<T>(n) is. */
template <class T>
inline void zeroed(std::vector<T> &a, std::size_t n) {
  a.resize(n);
  if (n > 0) __builtin_memset(static_cast<void *>(a.data()), 0, n * sizeof(T));
}

/* Projects x onto the box. */
void project(long n, const double *b, double *x);

}  // namespace port

#endif
