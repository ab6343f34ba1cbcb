/*
 * sablwin.cpp — small pieces of the seasonal adjustment procedure that S
 * may call on their own: the bisquare window weights of its smoothers and
 * the date of Easter Sunday used by its holiday regressor.
 */
#include "stats/classic/classic2.h"
#include "core/interface/arg_check.h"

/* Bisquare weights of a window of M points, centre weight 1, reaching 0 one
   step beyond the window; an even M gets a last weight of 0. */
void biswt_(f_int *mp, float *w) {
  s_arg_check("biswt")(w, static_cast<double>(s_arg_check("biswt").known(mp, "m")), "w");
  const f_int m = *mp;
  if (m < 1) return;
  const f_int h = (m - 1) / 2;
  for (f_int i = 0; i < m; i++) {
    const f_int d = i - h;
    if (d > h) {  // the extra point of an even length
      w[i] = 0.0f;
      continue;
    }
    const double u = (double)d / (double)(h + 1), v = 1 - u * u;
    w[i] = (float)(v * v);
  }
}

/* The Gregorian date of Easter Sunday for YEAR 1583..4999 (month 3 or 4 and
   day); other years give month 4 and day 0. */
void meast_(f_int *year, f_int *month, f_int *day) {
  const f_int y = *year;
  if (y < 1583 || y > 4999) {
    *month = 4;
    *day = 0;
    return;
  }
  const f_int cy = y / 100, g = y % 19;
  const f_int e = (3 * cy + 3) / 4 - 12;
  f_int d = ((cy - (cy - 17) / 25 - 15) / 3 + 11 * g - e + 31) % 30;
  if (d == 24 || (d == 25 && g > 10)) d++;
  f_int q = 44 - d;
  if (q <= 20) q += 30;
  q = q + 7 - ((5 * y / 4 + q - e - 10) % 7);
  if (q <= 31) {
    *month = 3;
    *day = q;
  } else {
    *month = 4;
    *day = q - 31;
  }
}
