/*
 * sablmsg.cpp — the status word and messages of the seasonal adjustment
 * procedure, and its power transformation with the inverse.  Warnings go
 * to the error unit and the call goes on; fatal messages end the call.
 */
#include <cmath>
#include <cstring>

#include "core/interface/fortran/fortran.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"
#include "stats/classic/sabl.h"

// Holds the shared status word, turns message codes into warnings or fatal errors, and applies the
// power transformation in both directions. A warning leaves the status word alone, while a fatal
// code stores 2 in it before the failure is raised. The forward transformation stores 3 when the
// data cannot take the power, and it does not clear the word on success, so cday_ and pfit_ zero
// it before the call, test for 3 and otherwise restore the saved value.
f_int errcm_ = 0;

namespace {

struct message {
  f_int code;
  const char *text;
};

// Codes from 100 up are fatal in msg, lower ones are warnings, so an entry's number also fixes its
// severity.
const message kMessages[] = {
    {32, "Warning: trend window length reduced by 1 to be odd (in dcom)"},
    {34, "Warning: seasonal window length reduced by 1 to be odd (in dcom)"},
    {38, "Warning: invalid number of powers. used 7 (in sablp)"},
    {40, "Warning: data cannot be transformed. powout = 1 (in ptr)"},
    {90, "Warning: series too short. no revisions estimated (in rgo)"},
    {100, "Error: series length is not positive (in sablm)"},
    {102, "Error: series length is not positive (in sablc)"},
    {104, "Error: series length is not positive (in ccom)"},
    {105, "Error: years not between 1583 and 4999 for easter (in ccom)"},
    {106, "Error: series length is not positive (in cfit)"},
    {107, "Error: years not between 1583 and 4999 for easter (in cfit)"},
    {108, "Error: series length is not positive (in cday)"},
    {109, "Error: years not between 1583 and 4999 for easter (in cday)"},
    {110, "Error: singularity found in calendar regression (in backu)"},
    {120, "Error: series length is less than 3 cycles (in dcom)"},
    {140, "Error: series length is less than one cycle (in dpse)"},
    {160, "Error: data is not positive. inverse transform impossible (in ptri)"},
    {161, "Error: series length is not positive (in sablp)"},
    {162, "Error: series is too short (in pfit)"},
    {163, "Error: series length is not positive (in ptr)"},
    {164, "Error: series length is not positive (in ptri)"},
    {166, "Error: number of powers is not positive (in pfit)"},
    {190, "Error: series length is not positive (in rev)"},
    {192, "Error: series length is too short for revisions (in rev)"},
    {194, "Error: series length is not positive (in rgo)"},
};

}  // namespace

namespace vsabl {

void msg(f_int code) {
  if (code < 1) return;
  // A positive code that has no entry falls out of the loop with no output and no change of
  // status.
  for (const message &m : kMessages)
    if (m.code == code) {
      if (code >= 100) {
        errcm_ = 2;
        vclassic::fail(m.text);
      }
      // The length goes in twice, by address and again by value at the end, as Fortran character
      // arguments expect.
      const f_int two = 2, len = (f_int)std::strlen(m.text);
      ptline_(&two, m.text, &len, len);
      return;
    }
}

std::vector<float> bis(f_int m) {
  // At least one element is allocated even for m below 1, but biswt_ still receives the unclamped
  // m.
  std::vector<float> w((size_t)(m < 1 ? 1 : m));
  biswt_(&m, w.data());
  return w;
}

}  // namespace vsabl

void ewrt_(f_int *code) { vsabl::msg(*code); }

/* Y = the power transformation of X; data that cannot take the power give
   warning 40, the power 1 and a copy. */
void ptr_(float *x, f_int *np, float *power, float *y) {
  const f_int n = *np;
  if (n <= 0) vsabl::msg(163);
  const float p = *power, t = vsabl::kTiny;
  bool ok = true;
  if (std::fabs(p - 1) < t) {
    for (f_int i = 0; i < n; i++) y[i] = x[i];
    return;
  }
  if (std::fabs(p) < t) {
    for (f_int i = 0; i < n && ok; i++)
      if (x[i] > 0) y[i] = std::log(x[i]);
      else ok = false;
  } else if (std::fabs(p + 1) < t) {
    // Unlike the other negative powers, -1 accepts negative values and rejects only those too
    // close to zero to divide by.
    for (f_int i = 0; i < n && ok; i++)
      if (std::fabs(x[i]) >= t) y[i] = -1 / x[i];
      else ok = false;
  } else if (p < 0) {
    // The minus sign keeps the order of the data: with p = -2, 2 and 4 become -0.25 and -0.0625,
    // still ascending.
    for (f_int i = 0; i < n && ok; i++)
      if (x[i] > 0) y[i] = -std::pow(x[i], p);
      else ok = false;
  } else {  // positive, or not a number
    for (f_int i = 0; i < n && ok; i++)
      if (x[i] >= 0) y[i] = std::pow(x[i], p);
      else ok = false;
  }
  if (ok) return;
  // Code 40 is below 100, so msg leaves this 3 in place for the caller to test.
  errcm_ = 3;
  vsabl::msg(40);
  *power = 1;
  for (f_int i = 0; i < n; i++) y[i] = x[i];
}

/* X = the inverse power transformation of Y; impossible data are fatal. */
void ptri_(float *y, f_int *np, float *power, float *x) {
  const f_int n = *np;
  if (n <= 0) vsabl::msg(164);
  const float p = *power, t = vsabl::kTiny;
  // About 86.6, which keeps exp(v) between 2^-125 and 2^125, inside the normal float range.
  const float emax = 125 * std::log(2.0f);
  for (f_int i = 0; i < n; i++) {
    const float v = y[i];
    if (std::fabs(p - 1) < t) x[i] = v;
    else if (std::fabs(p) < t) {
      // The negated comparison also catches NaN, which would pass a plain v > emax test.
      if (!(std::fabs(v) <= emax)) vsabl::msg(160);
      x[i] = std::exp(v);
    } else if (std::fabs(p + 1) < t) {
      if (!(std::fabs(v) >= t)) vsabl::msg(160);
      x[i] = -1 / v;
    } else if (p > 0) {
      if (!(v >= 0)) vsabl::msg(160);
      x[i] = std::pow(v, 1 / p);
    } else {
      if (!(v < 0)) vsabl::msg(160);
      // Undoes the sign first: with p = -2, -0.25 gives 0.25^(-0.5) = 2.
      x[i] = std::pow(-v, 1 / p);
    }
  }
}
