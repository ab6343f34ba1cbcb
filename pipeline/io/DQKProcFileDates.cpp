// DQKProcFile: the sampling generator and the date conversions.
//
// The generator combines a multiplicative congruential sequence (69069,
// modulo 2^32) with a 15/17 xorshift register; its seed advances the
// congruential part by seed x 2^20 steps, so nearby seeds give unrelated
// streams.  The library counts days from 1899-12-30 with the time of day as
// the fraction; the kit counts milliseconds from 1970-01-01.  Excel and
// Lotus count a 29 February 1900 that never was, so their day numbers up to
// 60 are moved by one day.  SAS transport numbers are seconds from
// 1960-01-01.
#include <cmath>

#include "DQKProcFile.h"

namespace {

const int64_t kMsPerDay = 86400000;
const int64_t kDays1899To1960 = 21916;
const int64_t kDays1960To1970 = 3653;
const int64_t kMs1960To1970 = 315619200000LL;

}  // namespace

// Seeds c = 1803752341 x 69069^(seed x 2^20) and the fixed register word.
void DQKProcFile::initNextRandom() {
  if (m_seed == 0)
    m_seed = 171717;
  uint64_t e = (uint64_t)m_seed << 20;              // modulo 2^64, as the exponent is read
  uint32_t power = 1, base = 69069;
  for (; e; e >>= 1) {
    if (e & 1)
      power *= base;
    base *= base;
  }
  m_randomCongruential = 1803752341u * power;
  m_randomShift = 0xDC5E45A0u;
}

// The next draw, strictly between 0 and 1.
double DQKProcFile::getNextRandom() {
  uint32_t r;
  do {
    m_randomCongruential *= 69069u;
    uint32_t t = m_randomShift ^ (m_randomShift >> 15);
    m_randomShift = t ^ (t << 17);
    r = (m_randomShift ^ m_randomCongruential) >> 1;
  } while (r == 0);
  return r * (1.0 / 2147483648.0);
}

bool DQKProcFile::ms_to_fraction(long ms, double *out) {
  if (!out || ms < 0 || ms > 86400999)
    return false;
  double f = (double)ms / (double)kMsPerDay;
  *out = f > 1.0 ? 1.0 : f;
  return true;
}

bool DQKProcFile::adjust_time(long *days, long *ms) {
  if (!days || !ms)
    return false;
  if (*ms >= kMsPerDay) {
    *days += *ms / kMsPerDay;
    *ms %= kMsPerDay;
  }
  return true;
}

// A library date value (present) as a kit time-date.
int64_t DQKProcFile::dataConvToDQKTimeDate(double x) const {
  if (!std::isfinite(x) || std::fabs(x) > 1e14)      // beyond any day count the kit can hold
    return getTimeDateNA();
  double fd = std::floor(x);
  long d = (long)fd;
  double f = x - fd;
  if (f > 1.0 || f < 0.0)
    return getTimeDateNA();
  long ms = (long)std::floor(f * (double)kMsPerDay + 0.5);
  adjust_time(&d, &ms);
  d -= kDays1899To1960;
  if ((m_fileTypeCode == 48 || m_fileTypeCode == 0) && d <= -21856)
    d += 1;
  d -= kDays1960To1970;
  return (int64_t)d * kMsPerDay + ms - m_timeDateZoneOffset;
}

// A kit time-date as a library date value.
double DQKProcFile::dqkToDataconvTimeDate(int64_t t) const {
  t += m_timeDateZoneOffset;
  int64_t q = t / kMsPerDay, rem = t % kMsPerDay;
  if (rem < 0) {
    rem += kMsPerDay;
    q -= 1;
  }
  int64_t days = q + kDays1960To1970;
  double frac = 0.0;
  if (!ms_to_fraction((long)rem, &frac))
    frac = 0.0;
  double v = (double)days + frac;
  if ((m_fileTypeCode == 48 || m_fileTypeCode == 0) && days < -21855)
    v -= 1.0;
  return v + (double)kDays1899To1960;
}

// SAS seconds (after the 0.4 s round-off allowance) to whole seconds by the
// floor, so that times before 1960 keep their second.
int64_t DQKProcFile::convertSASSecondsToTimeDate(double x) {
  double s = std::floor(x + 0.4);
  if (!(std::fabs(s) < 9.2e15))                      // NaN or beyond the kit's range
    return getTimeDateNA();
  return (int64_t)s * 1000 - kMs1960To1970;
}
