/*
 * olds_pattern.cpp — the calling pattern shared by the old-S interface
 * routines of the robust time-series code (see olds_pattern.h).
 *
 * Values live on the work stack of the current old-S call: arguments are
 * the bridge's copies (coercion works on them in place), results are new
 * vectors appended to a result directory of kind 10.  Errors of the object
 * layer (coercion, allocation) end the call through the engine's error path
 * with their own messages; the pattern's own messages are printed with
 * serrpr_ and the routine answers 3.
 */
#include "stats/robustts/olds_pattern.h"

#include <cstring>

#include "core/interface/fortran/fortran.h"
#include "core/interface/olds.h"

namespace robustts {
namespace {
long &W(long i) { return olds_word(i); }

void print_line(const std::string &line) {
  fort_encode_clear();
  const f_int n = (f_int)line.size(), quote = 0, unit = 2;
  encs00_(line.data(), &n, &quote, n);
  prtfil_(&unit);
}
}  // namespace

f_int intern(const char *s) {
  const f_int n = (f_int)std::strlen(s);
  if (n == 0) {
    static const char nul[1] = {0};
    const f_int one = 1;
    return istrng_(nul, &one, 1);
  }
  return istrng_(s, &n, n);
}

f_int olds_run(const f_int *arg, SavedName &saved, f_int (*body)(f_int dir, SavedName &saved)) {
  if (*arg == 1) {
    print_line("Error in " + saved.text);
    return 3;
  }
  if (*arg == 2) return 3;
  return body(*arg, saved);
}

OldsCall::OldsCall(f_int dir, SavedName &saved, const ArgSpec *specs, int nargs)
    : dir_(dir), specs_(specs), nargs_(nargs), formals_(nargs), entry_(nargs, 0), data_(nargs, 0),
      given_(nargs, false) {
  // Step 1: the routine's name as the bridge gave it; an empty encode buffer.
  const f_int nm = W(dir + 3);
  saved.text = nm != 0 && nm != 1 ? fort_char(nm) : "";  // indexes may be negative
  fort_encode_clear();
  // Step 2: the declared names; the routine's own name kept on the character stack.
  fname_ = intern(saved.text.c_str());
  for (int k = 0; k < nargs; k++) formals_[k] = intern(specs[k].name);
  // Step 3: the result directory.
  const f_int five = 5, kind = 10, empty = intern("");
  result_ = alcdir_(&five, &empty, &kind);
}

bool OldsCall::parse() {
  const f_int one = 1, zero = 0, nargs = nargs_;
  // Arguments passed on through "..." arrive named ".1", ".2", ...: they are positional.
  const long count = W(dir_ + 2);
  for (long e = dir_ + 8; e <= 4 * count + dir_ + 4; e += 4) {
    if (W(e) == 0 || W(e) == 1) continue;
    const char *s = fort_char(W(e));
    if (s[0] != '.' || !s[1]) continue;
    bool digits = true;
    for (const char *q = s + 1; *q; q++) digits = digits && *q >= '0' && *q <= '9';
    if (digits) W(e) = 0;
  }
  for (int k = 0; k < nargs_; k++) {
    const ArgSpec &s = specs_[k];
    f_int e = fndarg_(&dir_, &formals_[k], formals_.data(), &nargs, &one);
    if (e) {
      given_[k] = true;
    } else if (s.need == Need::Required) {
      fail(std::string("missing argument ") + s.name + " ");
      return false;
    } else if (s.need == Need::Optional) {
      entry_[k] = ientry_(&zero, &zero, &zero, &zero);
      continue;
    } else if (s.mode == 3) {
      const float v = (float)s.dflt;
      e = alcvesr_(&s.mode, &one, &v, &one);
    } else {
      const f_int v = (f_int)s.dflt;
      e = s.mode == 2 ? alcvesi_(&s.mode, &one, &v, &one) : alcvesl_(&s.mode, &one, &v, &one);
    }
    entry_[k] = e;
    const f_int naok = 0;
    f_int v = 0, second = 0;
    switch (s.form) {
      case Form::Vector:
        ssrclangcoeves_(&e, &v, &s.mode, &naok);
        break;
      case Form::Series:
        coetss_(&e, &v, &second, &s.mode, &naok);
        break;
      case Form::Matrix:
        coemas_(&e, &v, &second, &s.mode, &naok);
        break;
      case Form::Structure:
        v = e;
        break;
    }
    data_[k] = v;
  }
  // Step 5: every entry must have been taken (or be an absent placeholder).
  for (long e = dir_ + 8; e <= 4 * count + dir_ + 4; e += 4) {
    if (W(e) == 1 || (W(e) == 0 && W(e + 1) == 12)) continue;
    if (W(e) == 0) {
      fail("too many arguments");
      return false;
    }
    print_line("Error in " + std::string(fort_char(fname_)) + ": Invalid argument name: " + fort_char(W(e)));
    return false;
  }
  return true;
}

f_int OldsCall::data_vector(f_int h) {
  if (W(h + 1) != 6) return h;
  const f_int d = W(h + 3);
  const f_int e = dirfnd_(&d, "Data", 0);
  return e ? e : h;
}
float *OldsCall::reals_of(f_int h) { return fort_real(W(data_vector(h) + 3)); }
f_int *OldsCall::ints_of(f_int h) { return fort_word(W(data_vector(h) + 3)); }
long OldsCall::length_of(f_int h) { return W(data_vector(h) + 2); }

long OldsCall::length(int k) const { return data_[k] ? W(data_[k] + 2) : 0; }
float *OldsCall::reals(int k) const { return fort_real(W(data_[k] + 3)); }
f_int *OldsCall::ints(int k) const { return fort_word(W(data_[k] + 3)); }

f_int OldsCall::component(int k, const char *name, f_int *entry) {
  const f_int nm = intern(name);
  f_int e = xtfrom_(&entry_[k], &nm);
  if (!e) {
    fail(std::string("missing structure ") + name + " ");
    return 0;
  }
  const f_int mode = 3, naok = 1;
  f_int v = 0;
  ssrclangcoeves_(&e, &v, &mode, &naok);
  if (entry) *entry = e;
  return v;
}

f_int OldsCall::real_vector(long n) {
  const f_int mode = 3, len = n, no = 0;
  return alcvesn_(&mode, &len, nullptr, &no);
}
f_int OldsCall::int_vector(long n) {
  const f_int mode = 2, len = n, no = 0;
  return alcvesn_(&mode, &len, nullptr, &no);
}
f_int OldsCall::real_matrix(long rows, long cols) {
  const f_int mode = 3, r = rows, c = cols, no = 0;
  return alcmasn_(&mode, &r, &c, nullptr, &no);
}
f_int OldsCall::copy(int k) const { return copys_(&entry_[k]); }

f_int OldsCall::fail(const std::string &msg) {
  const f_int n = (f_int)msg.size();
  serrpr_(&fname_, msg.data(), &n, n);
  return 3;
}

void OldsCall::warn(const std::string &msg) {
  const f_int n = (f_int)msg.size();
  swarnp_(&fname_, msg.data(), &n, n);
}

void OldsCall::append(const char *name, f_int header) {
  const f_int nm = intern(name);
  zzrtrn_(&result_, &count_, &header, &nm);
}

f_int OldsCall::finish() {
  if (count_ == 1 && W(result_ + 5) != 31) W(result_ + 8) = 0;
  W(result_ + 2) = count_;
  return result_;
}

}  // namespace robustts
