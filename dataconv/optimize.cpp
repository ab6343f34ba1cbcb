// Storage-type optimisation: one pass over the input measures every selected
// variable, then each numeric variable gets the smallest storage type that
// holds all its values.
#include <cmath>
#include <cstdint>

#include "dcv.h"

namespace dcv {

namespace {

// Settings of the pass; one pass at a time in the process.
int use_doub = 0, drop_constants = 0, find_widths = 0;
int64_t cases = 0;
// The random numbers as the pass found them: a filter that samples records
// draws them again for the transfer, which so keeps the records the types
// were chosen for.
rand_state rand_at_start{};

void accumulate(td *t) {
  cases++;
  opt_stat *st = t->fp.opt_stats;
  for (dict_var *v = t->fp.dict; v; v = v->next, st++) {
    if (!v->selected) continue;
    if (v->stype == 1) {
      double n = static_cast<double>(strlen(t->fp.rec + v->offset));
      if (n > st->max) st->max = n;
      continue;
    }
    if (v->miss) continue;
    double x = get_double(t->fp.rec + v->offset);
    if (st->count == 0) st->min = st->max = x;
    st->count++;
    if (x <= st->min) st->min = x;
    if (x >= st->max) st->max = x;
    if (find_widths) {
      char buf[64];
      int w = dcv_gfmt(buf, x);
      if (w > st->width) st->width = static_cast<int16_t>(w);
    }
    if (std::isnan(x) || x != std::trunc(x)) {
      st->has_frac = 1;
      if (!st->needs_double && !couldbefloat(&x)) st->needs_double = 1;
    }
  }
}

int new_type(const opt_stat &s) {
  if (s.has_frac) {
    if (s.needs_double || s.max > 99999 || s.min < -99999 || s.max > 3.4028234663852886e38 ||
        s.min < -1e38)
      return 6;
    return 5;
  }
  if (s.max <= 100 && s.min >= -127) return 2;
  if (s.max <= 32740 && s.min >= -32768) return 3;
  if (s.max <= 2147483620.0 && s.min >= -2147483647.0) return 4;
  return 6;
}

void set_stuff(td *t, int h) {
  opt_stat *st = t->fp.opt_stats;
  bool ext = (t->opt_val[79 - 48] >> 8) & 0xff;
  for (dict_var *v = t->fp.dict; v; v = v->next, st++) {
    if (!v->selected) continue;
    if (v->stype == 1) {
      v->out_width = static_cast<uint16_t>(st->max > 0 ? st->max : 1);
      continue;
    }
    if (v->stype >= 2 && v->stype <= 6) {
      v->stype = static_cast<uint16_t>(new_type(*st));
      v->ttype = static_cast<uint16_t>(ttype_of_stype(v->stype));
    }
    if (find_widths) {
      int w = st->width;
      int least = ext ? 2 : 1;
      v->out_width = static_cast<uint16_t>(w < least ? least : w);
    }
    if (drop_constants && cases > 1 && st->min == st->max) v->selected = 0;
  }
  DCV_RestorePosn(h);
  set_rand_state(rand_at_start);
  t->fp.mode = 0;
  t->fp.n_moved = 0;
  t->fp.n_read = 0;
  use_doub = find_widths = 0;
}

}  // namespace

// A value a single-precision float holds: its base-2 exponent (that of its
// normalised fraction below the normal range) within -120 to 124, and with
// the pass's exactness flag a float that converts back to the same double.
int couldbefloat(const double *x) {
  double v = *x;
  if (!std::isfinite(v)) return 0;
  int e = v == 0 ? 0 : std::ilogb(v);
  if (e < -120 || e > 124) return 0;
  if (use_doub && static_cast<double>(static_cast<float>(v)) != v) return 0;
  return 1;
}

int expofd(const double *x) {
  uint64_t bits;
  memcpy(&bits, x, 8);
  return static_cast<int>((bits >> 52) & 0x7ff) - 1023;
}

}  // namespace dcv

using namespace dcv;

extern "C" {

DCV_API void *DCV_OptimizeInit(int h, int flags) {
  td *t = get_handle_to_td(h);
  if (!t || !t->fp.dict) return nullptr;
  try {
    use_doub = flags & 1;
    drop_constants = (flags >> 1) & 1;
    find_widths = (flags >> 2) & 1;
    if (find_widths) t->opt_val[4] = 2;
    cases = 0;
    if (!DCV_InitReadOnly(h)) return nullptr;
    DCV_SavePosn(h);
    rand_at_start = get_rand_state();
    int n = n_dict(t);
    t->fp.opt_stats = static_cast<opt_stat *>(
        Pool_alloc(t, sizeof(opt_stat) * static_cast<size_t>(n ? n : 1), 1, -1));
    return t->fp.opt_stats;
  } catch (const Jump &) {
    return nullptr;
  }
}

DCV_API int DCV_OptimizeDo(int h, int n) {
  return guarded(h, -1, [&](td *t) {
    if (!t->fp.opt_stats) return -1;
    int count = 0;
    while (n == 0 || count < n) {
      int r = read_a_record(t);
      if (r == -1) {
        set_stuff(t, h);
        return count;
      }
      if (r != 0) return -1;
      accumulate(t);
      count++;
    }
    return count;
  });
}

}  // extern "C"
