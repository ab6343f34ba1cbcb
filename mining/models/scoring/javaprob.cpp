/*
 * javaprob.cpp — p-values of one-sample tests and binomial draws for the
 * data-mining application's Java nodes, as native methods of
 * com.dalvarin.krater.UnivariateEngineNode and BDLSampleEngineNode.
 *
 * They take primitives and return one double; no Java object, exception
 * or message is involved.  Arguments the formulas cannot take (a signed-rank
 * table index outside its array, negative degrees of freedom, a draw that
 * could never end) give NaN instead of undefined behaviour.  The Java
 * declarations put the long arguments after the doubles:
 *   getPrSignedRank(double a, double w, double n, double v, long f, long m)
 *   getRBinom(double n, double p, long seed)
 */
#include "privatedist.h"

#include "stats/distributions/deviates.h"
#include "stats/distributions/distributions.h"
#include "stats/distributions/rank_stats.h"

#include <jni.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#define DQK_JNI extern "C" __attribute__((visibility("default"))) JNIEXPORT

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
std::mutex drawLock;
}  // namespace

DQK_JNI jdouble JNICALL Java_com_dalvarin_krater_UnivariateEngineNode_getPrStudentT(JNIEnv*, jobject, jdouble t,
                                                                                    jdouble df) {
  if (df < 0) return kNaN;
  double L, U;
  if (t < 0) {
    L = S_pt(t, df);
    U = S_pt(-t, df);
  } else {
    L = S_pt(-t, df);
    U = S_pt(t, df);
  }
  return L + (1 - U);
}

DQK_JNI jdouble JNICALL Java_com_dalvarin_krater_UnivariateEngineNode_getPrSignStat(JNIEnv*, jobject, jdouble k1,
                                                                                    jdouble k2) {
  double k = k1 < k2 ? k1 : k2;
  double p = 2 * S_pbinom(k, k1 + k2, 0.5);
  if (std::isnan(p)) return p;
  return p < 1 ? p : 1;
}

DQK_JNI jdouble JNICALL Java_com_dalvarin_krater_UnivariateEngineNode_getPrSignedRank(JNIEnv*, jobject, jdouble a,
                                                                                      jdouble w, jdouble n,
                                                                                      jdouble v, jlong f, jlong m) {
  double p;
  if (f == 0 && n < 20) {
    // Exact: a whole n of 0..19 and a whole w within 0..n(n+1)/2 only.
    if (!(n >= 0) || n != std::floor(n)) return kNaN;
    const double top = n * (n + 1) / 2;
    if (!(w >= 0 && w <= top) || w != std::floor(w)) return kNaN;
    long nn = (long)n;
    std::vector<double> work;
    try {
      work.assign((size_t)std::floor(top) + 1, 0.0);
    } catch (const std::bad_alloc&) {
      return kNaN;
    }
    psignrank(&nn, work.data());
    const long wi = (long)w;
    double q;
    if (w > n * (n + 1) / 4)
      q = 1 - work[(size_t)(wi - 1)];
    else
      q = work[(size_t)wi];
    p = 2 * q;
  } else {
    const double mm = (double)m;
    const double c = a == 0 ? 0.0 : 0.5;
    const double z = (a + mm * (mm + 1) / 4 - c) / std::sqrt(v);
    p = 2 * S_pnorm(z < 0 ? z : -z);
  }
  if (std::isnan(p)) return p;
  return p < 1 ? p : 1;
}

DQK_JNI jdouble JNICALL Java_com_dalvarin_krater_UnivariateEngineNode_getPrNormality(JNIEnv*, jobject, jdouble x) {
  return x;
}

DQK_JNI jdouble JNICALL Java_com_dalvarin_krater_BDLSampleEngineNode_getRBinom(JNIEnv*, jobject, jdouble n,
                                                                               jdouble p, jlong seed) {
  // Only a finite whole n >= 0 and a number p give a draw that ends.
  if (!std::isfinite(n) || n < 0 || n != std::floor(n) || std::isnan(p)) return kNaN;
  std::lock_guard<std::mutex> hold(drawLock);
  if (!dqkdist::seeded()) dqkdist::setSeed((uint32_t)(uint64_t)seed);
  return S_rbinom(n, p);
}
