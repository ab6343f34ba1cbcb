/*
 * frame.cpp — the calling frame shared by the old-style plotting routines
 * (see frame.h).
 */
#include "graphics/plot/frame.h"

#include <cstring>

#include "core/interface/fortran_util.h"
#include "core/interface/interface.h"

namespace plot {

// Returns a reference, so assigning to W(i) changes the stack itself. An entry e takes four words:
// name, mode, length and value. A directory d has its count at d + 2 and entry k, counted from 1,
// at d + 4k + 4, so the first is at d + 8.
long &W(long i) { return olds_word(i); }

// Gives back a reference that fort_char turns into text again.
f_int stack(const std::string &s) {
  const f_int n = (f_int)s.size();
  return istrng_(s.data(), &n, n);
}

namespace {

/* One line on the error stream through the encode buffer. */
void line(const std::string &s) {
  fort_encode_clear();
  const f_int n = (f_int)s.size(), q = 0, unit = 2;
  encs00_(s.data(), &n, &q, n);
  prtfil_(&unit);
}

/* No name: none, an empty one, or the ".1", ".2", ... (or "1", "2", ...) that elements of "..." carry. */
bool unnamed(long e) {
  if (W(e) == 0) return true;
  const char *s = fort_char(W(e));
  if (s[0] == 0) return true;
  const char *p = s[0] == '.' ? s + 1 : s;
  if (!*p) return false;
  for (; *p; p++)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// take in find overwrites the name word with 1 to mark an argument as used.
bool consumed(long e) { return W(e) == 1; }

}  // namespace

void restore(Saved &st) {
  if (!st.set) return;
  // Cleared before the call below, so a reentry during it finds nothing left to restore.
  st.set = false;
  if (st.par) {
    const f_int no = 0;
    grzset_(&st.par, &no);
  }
}

f_int reentry(f_int word, Saved &st) {
  if (word == 1) line("Error in " + st.fname);
  restore(st);
  return 3;
}

Frame::Frame(f_int word, Saved &s, std::vector<std::string> t) : d(word), st(s), table(std::move(t)) {
  // The word may point at an entry that holds the frame rather than at the frame; mode 6 marks a
  // directory, whose position is in the value word.
  if (W(d + 1) == 6) d = W(d + 3);
  fname = W(d + 3) ? (f_int)W(d + 3) : stack("");
  name = fort_char(fname);
  // Copied into the saved state because reentry has no Frame to ask for the name.
  st.fname = name;
  st.par = 0;
  st.set = false;
  fort_encode_clear();
  const f_int five = 5, none = 0, kind = 10;
  res = alcdir_(&five, &none, &kind);
  W(res + 2) = 0;
  // Parameters handed on by the routine that chained to this one are put back on any failure,
  // also on one before this routine reaches its own PAR lookup.
  for (long k = 1; k <= W(d + 2); k++) {
    long e = d + 4 * k + 4;
    if (!consumed(e) && W(e) != 0 && std::strcmp(fort_char(W(e)), "PAR") == 0 && W(e + 1) == 6) {
      // The entry is recorded but not marked as used, so start_par can still find it.
      st.par = e;
      st.set = true;
      break;
    }
  }
}

// Tries the exact name, then an abbreviation, then the first unnamed argument. Each hit is marked
// as used, so the order of a routine's calls decides which positional argument goes to which
// keyword.
long Frame::find(const std::string &kw, bool positional) {
  long count = W(d + 2), found = 0;
  auto take = [&](long e) -> long {
    W(e) = 1;
    // Mode 12 marks an argument left empty. It is used up, but the caller gets 0 and falls back on
    // its default.
    return W(e + 1) == 12 ? 0 : e;
  };
  if (!positional) {
    for (long k = 1; k <= count && !found; k++) {
      long e = d + 4 * k + 4;
      if (!consumed(e) && W(e) != 0 && kw == fort_char(W(e))) found = e;
    }
    return found ? take(found) : 0;
  }
  // A full pass for exact names comes first, so an abbreviation earlier in the call cannot take
  // their place.
  for (long k = 1; k <= count; k++) {
    long e = d + 4 * k + 4;
    if (!consumed(e) && W(e) != 0 && kw == fort_char(W(e))) return take(e);
  }
  long abbrev = 0, ambiguity = 0;
  for (long k = 1; k <= count; k++) {
    long e = d + 4 * k + 4;
    if (consumed(e) || unnamed(e)) continue;
    std::string given = fort_char(W(e));
    if (given.empty() || given.size() >= kw.size() || kw.compare(0, given.size(), given) != 0) continue;
    bool is_keyword = false;
    long j = 0;
    for (const auto &t : table) {
      // Counts the keywords this name could shorten. In zsplin_, "xm" fits xmin and xmax, which
      // makes 2 and stops the routine, while "per" fits only periodic.
      if (t == given) is_keyword = true;
      else if (t.size() > given.size() && t.compare(0, given.size(), given) == 0) j++;
    }
    // A name that is itself a keyword is not an abbreviation: "x" does not stand for xmin.
    if (is_keyword) continue;
    if (!abbrev) abbrev = e;
    // Summed over all arguments, so two different abbreviations of one keyword are ambiguous as
    // well.
    ambiguity += j;
  }
  if (ambiguity > 1) {
    line("Supplied argument names ambiguous when looking for " + kw);
    zzabt_();
  }
  if (abbrev) return take(abbrev);
  for (long k = 1; k <= count; k++) {
    long e = d + 4 * k + 4;
    if (!consumed(e) && unnamed(e)) return take(e);
  }
  return 0;
}

void Frame::start_par() {
  long e = find("PAR", false);
  if (!e) {
    const f_int yes = 1, zero = 0;
    f_int dd = d;
    f_int old = grzset_(&dd, &yes);
    // The old parameters are wrapped in an entry of their own, because restore and chain both
    // expect st.par to be one.
    f_int h = alcstx_(&zero, &zero);
    W(h + 3) = old;
    st.par = h;
  } else {
    // Parameters handed on by a chaining routine are not set again here, only kept so that they
    // can be put back.
    f_int p = e, r;
    coehis_(&p, &r);
    st.par = r;
  }
  st.set = true;
}

f_int Frame::check_dir(long dir) {
  long count = W(dir + 2);
  for (long k = 1; k <= count; k++) {
    long e = dir + 4 * k + 4;
    if (consumed(e)) continue;
    if (unnamed(e)) {
      // An unnamed leftover is an error unless it was left empty.
      if (W(e + 1) != 12) return error("too many arguments");
      continue;
    }
    std::string arg = fort_char(W(e));
    if (arg.size() > 255) arg.resize(255);  // the message is built in a 256-character buffer
    line("Error in " + name + ": Invalid argument name: " + arg);
    restore(st);
    return 3;
  }
  return 0;
}

Vec Frame::vec(long e, f_int mode, bool naok) {
  Vec v;
  if (!e) return v;
  f_int p = e, out, na = naok ? 1 : 0;
  ssrclangcoeves_(&p, &out, &mode, &na);
  v.h = out;
  return v;
}

long Frame::int_first(long e, f_int mode, long dflt) {
  Vec v = vec(e, mode, false);
  // The default also serves when the argument is there but has length zero.
  return v && v.n() > 0 ? v.w()[0] : dflt;
}

float Frame::real_first(long e, float dflt) {
  Vec v = vec(e, 3, false);
  return v && v.n() > 0 ? v.r()[0] : dflt;
}

std::string Frame::str_first(long e, const std::string &dflt) {
  Vec v = vec(e, 5, false);
  return v && v.n() > 0 ? v.s(0) : dflt;
}

f_int Frame::xy(long ex, const std::string &ykw, bool naok, Reals *x, Reals *y, bool *times, float tsp[3],
                long *ey_out) {
  *times = false;
  if (ey_out) *ey_out = 0;
  if (!ex) return error("missing argument x ");
  f_int p = ex;
  long cx = 0, cy = 0;
  // An x-y structure, possibly inside one-component wrappers (a list of "x" alone is one too).
  for (long s = ex; W(s + 1) == 6;) {
    f_int dir = W(s + 3);
    cx = dirfnd_(&dir, "x", 0);
    if (cx) {
      cy = dirfnd_(&dir, "y", 0);
      if (!cy) return error("Invalid x-y structure");
      break;
    }
    if (W(dir + 2) != 1) break;
    // Steps into the only component of a one-element list, which sits at the first entry.
    s = dir + 8;
  }
  auto reals = [&](long e, Reals *out) {
    Vec v = vec(e, 3, naok);
    // Copies the values, so callers can sort or compact x and y in place.
    out->v.assign(v.r(), v.r() + v.n());
  };
  // Here the y keyword is never looked up, so a separate y argument stays unused and is left for
  // the check on leftovers.
  if (cx) {
    reals(cx, x);
    reals(cy, y);
    return 0;
  }
  long ey = find(ykw, true);
  if (ey_out) *ey_out = ey;
  if (ey) {
    reals(ex, x);
    reals(ey, y);
    return 0;
  }
  f_int data, tp, mode = 3, na = naok ? 1 : 0;
  // With neither components nor a y argument, the data becomes y and x is built from its three
  // time parameters.
  coetss_(&p, &data, &tp, &mode, &na);
  Vec dv{data}, tv{tp};
  y->v.assign(dv.r(), dv.r() + dv.n());
  Vec tr = tv;
  if (tv.mode() != 3) {
    f_int q = tp, o, three = 3, no = 0;
    ssrclangcoeves_(&q, &o, &three, &no);
    tr.h = o;
  }
  // Time parameters that are absent count as 1.
  for (int i = 0; i < 3; i++) tsp[i] = tr.n() > i ? tr.r()[i] : 1;
  f_int n = (f_int)y->n();
  x->v.assign((size_t)n, 0.0f);
  if (n > 0) tsvecz_(x->data(), &tsp[0], &tsp[1], &tsp[2], &n);
  *times = true;
  return 0;
}

// Reports, restores the parameters and returns 3, so a routine can leave with a single return
// statement.
f_int Frame::error(const std::string &msg) {
  const f_int n = (f_int)msg.size();
  fort_encode_clear();
  serrpr_(&fname, msg.data(), &n, n);
  restore(st);
  return 3;
}

void Frame::warn(const std::string &msg) {
  const f_int n = (f_int)msg.size();
  fort_encode_clear();
  swarnp_(&fname, msg.data(), &n, n);
}

void Frame::append(f_int h, const std::string &nm) {
  f_int name_at = nm.empty() ? 0 : stack(nm);
  zzrtrn_(&res, &rc, &h, &name_at);
}

void Frame::append_entry(long e) {
  f_int h = e, nm = W(e);
  // The numbered names that elements of "..." carry are dropped rather than passed on as real
  // ones.
  if (unnamed(e)) nm = 0;
  zzrtrn_(&res, &rc, &h, &nm);
}

f_int Frame::finish() {
  restore(st);
  W(res + 2) = rc;
  // A single component loses its name; with two or more, all keep theirs.
  if (rc == 1) W(res + 8) = 0;
  return res;
}

f_int Frame::chain(const std::string &next) {
  // The saved parameters go first, under the name that the next routine's Frame searches for.
  if (st.par) append(st.par, "PAR");
  long count = W(d + 2);
  for (long k = 1; k <= count; k++) {
    long e = d + 4 * k + 4;
    // Only arguments this routine did not use are passed on.
    if (!consumed(e)) append_entry(e);
  }
  W(res + 2) = rc;
  W(res + 3) = stack(next);
  W(res + 5) = 31;
  st.set = false;  // the chained routine puts the parameters back
  return res;
}

std::string Frame::label(long e) {
  if (!e || W(e + 1) != 6) return "";
  long dir = W(e + 3);
  return W(dir + 3) ? fort_char(W(dir + 3)) : "";
}

f_int real_vector(const float *v, long n) {
  const f_int three = 3, nn = n, one = 1;
  return alcvesr_(&three, &nn, v, &one);
}

f_int int_vector(const long *v, long n) {
  const f_int two = 2, nn = n, one = 1;
  return alcvesi_(&two, &nn, v, &one);
}

f_int char_vector(const std::vector<std::string> &v) {
  std::vector<f_int> pos;
  // Each string goes on the stack first, since the vector is built from references.
  for (const auto &s : v) pos.push_back(stack(s));
  const f_int five = 5, nn = (f_int)v.size(), one = 1;
  return alcvesc_(&five, &nn, pos.data(), &one);
}

}  // namespace plot
