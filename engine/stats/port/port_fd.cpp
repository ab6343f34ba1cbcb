/*
 * port_fd.cpp — finite-difference gradients by reverse communication
 * (Stewart's scheme): per component a forward or central difference, the
 * step chosen from the current estimate of the Hessian diagonal, the
 * previous gradient and the relative error of the function values.  The
 * bounded form keeps every displaced point in the box, falling back to a
 * one-sided three-point formula next to a bound.
 */
#include <algorithm>
#include <cmath>

#include "stats/port/port.h"

namespace {

/* Chooses the difference step for component i (0-based); returns h and
 * sets central when a central difference is wanted. */
double choose_step(const double *alpha, const double *d, double eta0, const double *g, long i, double xi,
                   const double *w, bool &central) {
  const double machep = w[0];
  double axibar = std::max(std::fabs(xi), 1.0 / d[i]);
  double agi = std::fabs(g[i]);
  double afx = std::fabs(w[2]);
  double eta = std::fabs(eta0);
  if (afx > 0) eta = std::max(eta, agi * std::fabs(xi) * machep / afx);
  central = false;
  double ai = alpha[i];
  if (ai == 0) return axibar;
  if (g[i] == 0 || w[2] == 0) return axibar * w[1];
  double aai = std::fabs(ai), afxeta = afx * eta, h;
  if (g[i] * g[i] <= afxeta * aai) {
    h = 2.0 * std::pow(afxeta * agi, 1.0 / 3.0) * std::pow(aai, -2.0 / 3.0);
    h = h * (1.0 - 2.0 * agi / (3.0 * aai * h + 4.0 * agi));
  } else {
    h = 2.0 * std::sqrt(afxeta / aai);
    h = h * (1.0 - aai * h / (3.0 * aai * h + 4.0 * agi));
  }
  double hmin = 50 * machep * axibar;
  h = std::max(h, hmin);
  if (aai * h <= 0.002 * agi) {
    if (h >= 0.02 * axibar) h = axibar * w[1];
    if (ai * g[i] < 0) h = -h;
    return h;
  }
  h = 2000 * afxeta / (agi + std::sqrt(g[i] * g[i] + 2000 * aai * afxeta));
  h = std::max(h, hmin);
  if (h >= 0.02 * axibar) h = axibar * std::pow(machep, 1.0 / 3.0);
  central = true;
  return h;
}

}  // namespace

void ds7grd_(const double *alpha, const double *d, const double *eta0, double *fx, double *g, f_int *irc,
             const f_int *n, double *w, double *x) {
  long i;
  if (*irc == 0) {
    const f_int k3 = 3;
    w[0] = dr7mdc_(&k3);
    w[1] = std::sqrt(w[0]);
    w[2] = *fx;
  } else if (*irc > 0) {
    i = *irc;
    g[i - 1] = (*fx - w[2]) / w[4];
    x[i - 1] = w[5];
  } else {
    i = -*irc;
    if (w[4] > 0) {
      w[3] = *fx;
      double h = -w[4];
      x[i - 1] = w[5] + h;
      w[4] = h;
      return;
    }
    g[i - 1] = (w[3] - *fx) / (2 * std::fabs(w[4]));
    x[i - 1] = w[5];
  }
  i = std::labs(*irc) + 1;
  if (i > *n) {
    *fx = w[2];
    *irc = 0;
    return;
  }
  double xi = x[i - 1];
  w[5] = xi;
  bool central;
  double h = choose_step(alpha, d, *eta0, g, i - 1, xi, w, central);
  x[i - 1] = xi + h;
  w[4] = h;
  *irc = central ? -i : i;
}

/* Bounded form.  IRC: i forward, -i central, -(i+N) and -(i+2N) the two
 * points of a one-sided three-point difference; i+N on return means no
 * difference step fits for component i. */
void ds3grd_(const double *alpha, const double *b, const double *d, const double *eta0, double *fx, double *g,
             f_int *irc, const f_int *n, double *w, double *x) {
  const long nn = *n;
  long i;
  long c = *irc;
  if (c == 0) {
    const f_int k3 = 3;
    w[0] = dr7mdc_(&k3);
    w[1] = std::sqrt(w[0]);
    w[2] = *fx;
  } else if (c > 0 && c <= nn) {
    i = c;
    g[i - 1] = (*fx - w[2]) / w[4];
    x[i - 1] = w[5];
  } else if (c < 0 && -c <= nn) {
    i = -c;
    if (w[4] > 0) {
      w[3] = *fx;
      double h = -w[4];
      x[i - 1] = w[5] + h;
      w[4] = h;
      return;
    }
    g[i - 1] = (w[3] - *fx) / (2 * std::fabs(w[4]));
    x[i - 1] = w[5];
  } else if (c < 0 && -c <= 2 * nn) {
    // First point of the three-point formula done: ask for x + 2h.
    i = -c - nn;
    w[3] = *fx;
    x[i - 1] = w[5] + 2 * w[4];
    *irc = -(i + 2 * nn);
    return;
  } else {
    i = -c - 2 * nn;
    g[i - 1] = (4 * w[3] - *fx - 3 * w[2]) / (2 * w[4]);
    x[i - 1] = w[5];
  }
  if (c != 0) i = (c > 0 ? c : (-c > 2 * nn ? -c - 2 * nn : (-c > nn ? -c - nn : -c)));
  else i = 0;
  for (i = i + 1; i <= nn; i++) {
    double lo = b[2 * (i - 1)], hi = b[2 * (i - 1) + 1];
    if (lo >= hi) {
      g[i - 1] = 0;
      continue;
    }
    double xi = x[i - 1];
    w[5] = xi;
    bool central;
    double h = choose_step(alpha, d, *eta0, g, i - 1, xi, w, central);
    if (!central) {
      if (xi + h > hi || xi + h < lo) h = -h;
      if (xi + h > hi || xi + h < lo) {
        *irc = i + nn;
        return;
      }
      x[i - 1] = xi + h;
      w[4] = h;
      *irc = i;
      return;
    }
    h = std::fabs(h);
    if (xi - h >= lo && xi + h <= hi) {
      x[i - 1] = xi + h;
      w[4] = h;
      *irc = -i;
      return;
    }
    if (xi - h < lo) {
      if (xi + 2 * h > hi) {
        *irc = i + nn;
        return;
      }
    } else {
      h = -h;
      if (xi + 2 * h < lo) {
        *irc = i + nn;
        return;
      }
    }
    x[i - 1] = xi + h;
    w[4] = h;
    *irc = -(i + nn);
    return;
  }
  *fx = w[2];
  *irc = 0;
}
