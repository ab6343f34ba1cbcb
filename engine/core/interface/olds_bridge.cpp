/*
 * olds_bridge.cpp — the old-S interface bridge.
 *
 * call_S_Version2 converts the evaluated arguments into an old-S argument
 * directory on the work stack (make_version2), calls the routine with the
 * directory's word index, follows the chained calls its result may ask for
 * (kind word 31), and converts the result back (from_version2).  While the
 * routine runs, an engine error or interrupt that unwinds the call first
 * gives the routine its clean-up call (version2_error), then goes on.  The
 * start-up values of the commons that loaded old-S code reads are set here.
 */
#include "core/interface/olds_bridge.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins/na.h"
#include "core/connections/newio.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "core/interface/interface.h"
#include "core/interface/olds.h"
#include "core/interface/xerror.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "core/parse/tokens.h"
#include "core/parse/trees.h"

/* Neighbours reached when present: the device layer, the evaluator, the databases. */
extern "C" void device_init(s_evaluator *ev) __attribute__((weak));
extern "C" void gr_wrap(void) __attribute__((weak));
extern "C" s_object *eval(s_object *expr, s_evaluator *ev) __attribute__((weak));
extern "C" s_object *get_data(const char *name, s_evaluator *ev) __attribute__((weak));
extern "C" s_object *read_fun(const char *name, long, long, long, s_evaluator *ev, long) __attribute__((weak));
extern "C" int last_signal __attribute__((weak));

old_s_routine last_S_entry = nullptr;
float machfp_[3];
f_int optcom_[20];

namespace {
long &W(long i) { return olds_word(i); }

float bits_float(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

f_int char_index(const char *s) { return fort_char_index(s); }

const char *class_name(s_object *obj) { return obj->Class && obj->Class->name ? obj->Class->name : "NULL"; }

f_int convert(s_object *obj, int flag, s_evaluator *ev);

// A structure whose entries are the elements of a list or structure.
f_int convert_components(s_object *obj, int flag, s_object *slot_names, s_evaluator *ev) {
  f_int n = obj->length;
  f_int name = char_index(obj->name ? obj->name : s_empty_string);
  f_int s = alcstx_(&n, &name);
  f_int d = W(s + 3);
  long kept = 0;
  for (long i = 0; i < obj->length; i++) {
    s_object *el = obj->value.tree[i];
    const char *nm = slot_names && i < slot_names->length ? slot_names->value.Char[i]
                                                         : (el && el->name ? el->name : "");
    if (nm[0] == '.') nm++;
    if (std::strcmp(nm, "Dimnames") == 0) {
      if (bad_dimnames(el, ev)) continue;
      nm = "Label";
    }
    f_int h = convert(el, flag, ev);
    if (h == 0) return 0;
    W(h) = nm[0] ? char_index(make_name(nm, ev)->text) : 0;
    f_int k = ++kept;
    putel_(&d, &k, &h);
  }
  W(d + 2) = kept;
  return s;
}

f_int convert(s_object *obj, int flag, s_evaluator *ev) {
  if (!obj) obj = blt_in_NULL;
  s_class *cl = obj->Class;
  // A vector with names (data part, names): old S has no names on
  // vectors, so an atomic data part goes alone and the names are dropped;
  // a list goes as the list its names name.
  if (cl && cl->name && std::strcmp(cl->name, "named") == 0 && obj->mode == S_MODE_STRUCTURE && obj->length >= 1) {
    s_object *d = obj->value.tree[0];
    if (d && d->mode == S_MODE_LIST) return convert(coevec(obj, S_MODE_LIST, 0, 1, ev), flag, ev);
    if (!d || !s_has_components(d->mode)) return convert(d, flag, ev);
    S_error_ev(ev, "S Version 2 functions can't understand named vector of class \"%s\"",
               d->Class && d->Class->name ? d->Class->name : token_name(d->mode, ev));
  }
  if (cl && cl->nslots > 0 && !cl->Virtual && obj->mode != S_MODE_STRUCTURE &&
      !(obj->mode >= 0 && obj->mode <= S_MODE_COMPLEX))
    S_error_ev(ev, "can't interpret class \"%s\" as an S Version 2 vector", class_name(obj));
  if (cl && cl->nslots > 0 && !cl->Virtual && obj->mode == S_MODE_STRUCTURE)
    return convert_components(obj, flag, cl->slot_names, ev);
  int mode = obj->mode;
  if (mode >= 1 && mode <= 5 && obj->length == 0) {
    if (flag) return 0;
    S_error_ev(ev, "Can't pass zero-length vectors to old-S function");
  }
  f_int n = obj->length;
  switch (mode) {
    case S_MODE_NULL:
    case S_MODE_MISSING: {
      f_int zero = 0;
      return getvec_(&zero, &zero);
    }
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: {
      f_int m = mode, src = fort_word_index(obj->value.Long);
      return alcveq_(&m, &n, &src);
    }
    case S_MODE_SINGLE:
    case S_MODE_NUMERIC: {
      f_int three = 3;
      f_int h = getvec_(&three, &n);
      float *out = fort_real(W(h + 3));
      float na = bits_float(S_SINGLE_NA_BITS);
      for (long i = 0; i < n; i++) {
        if (mode == S_MODE_SINGLE) {
          float v = obj->value.Float[i];
          out[i] = (std::isnan(v) || std::isinf(v)) ? na : v;
        } else {
          double v = obj->value.Double[i];
          float r = (float)v;
          out[i] = (std::isnan(v) || std::isinf(v) || std::isinf(r)) ? na : r;
        }
      }
      return h;
    }
    case S_MODE_CHARACTER: {
      f_int five = 5;
      f_int h = getvec_(&five, &n);
      long v = W(h + 3);
      for (long i = 0; i < n; i++) W(v + i) = char_index(obj->value.Char[i] ? obj->value.Char[i] : s_empty_string);
      return h;
    }
    case S_MODE_LIST:
    case S_MODE_STRUCTURE:
      return convert_components(obj, flag, nullptr, ev);
    default:
      S_error_ev(ev, "Can't pass data of mode \"%s\" to old-S function", token_name(mode, ev));
  }
}

// Calls an old-S routine on a word index with the flag in_old_S as asked.
f_int call_routine(old_s_routine f, f_int arg, bool flagged) {
  if (flagged) in_old_S = 1;
  f_int r = f(&arg);
  if (flagged) in_old_S = 0;
  return r;
}
}  // namespace

/* The start-up values of the commons loaded old-S code reads. */
void sqinit_(void) {
  std::memset(optcom_, 0, sizeof optcom_);
  optcom_[2] = 80;
  optcom_[4] = 2;
  optcom_[5] = 1000000;
  optcom_[6] = 56;
  optcom_[9] = 10000;
  float eps = bits_float(0x3749539Bu);
  std::memcpy(&optcom_[19], &eps, 4);
  xinout_[0] = 0;
  xinout_[1] = 1;
  fort_encode_clear();
}

void gr_wrap_wrapper(void) {
  if (gr_wrap) gr_wrap();
}

void version2_init(s_evaluator *ev) {
  if (device_init) device_init(ev);
  sqinit_();
  machfp_[0] = bits_float(0x7EFFFFFFu);
  machfp_[1] = bits_float(0x01000000u);
  machfp_[2] = bits_float(0x34000000u);
}

int bad_dimnames(s_object *obj, s_evaluator *) {
  if (!obj || !s_has_components(obj->mode)) return 0;
  for (long i = 0; i < obj->length; i++)
    if (obj->value.tree[i] && obj->value.tree[i]->length == 0) return 1;
  return 0;
}

f_int make_version2(s_object *obj, int zero_length_ok, s_evaluator *ev) { return convert(obj, zero_length_ok, ev); }

/* Converts an old-S value back into an engine object. */
s_object *from_version2(f_int h, long depth, s_evaluator *ev) {
  if (h == 0) return S_void;
  long mode = (long)(int32_t)(W(h + 1) & 0xffffffff);
  long n = W(h + 2), v = W(h + 3);
  switch (mode) {
    case 0:
      return New_vector(ev);
    case 1:
    case 2: {
      s_object *r = alcvec(mode, n, ev);
      if (n > 0) std::memcpy(r->value.Long, fort_word(v), (size_t)n * 8);
      qscan(r->value.Long, n, mode, ev);
      return r;
    }
    case 3: {
      s_object *r = alcvec(S_MODE_SINGLE, n, ev);
      if (n > 0) std::memcpy(r->value.Float, fort_real(v), (size_t)n * 4);
      return r;
    }
    case 5: {
      s_object *r = alcvec(S_MODE_CHARACTER, n, ev);
      // The texts live on the work stack, which the next call reuses.
      for (long i = 0; i < n; i++) r->value.Char[i] = c_s_cpy(fort_char(W(v + i)), ev);
      return r;
    }
    case 6: {
      long d = v, c = W(d + 2);
      if (c == 1 && depth == 0) return from_version2(d + 8, 0, ev);
      s_object *r = alcvec(S_MODE_LIST, c, ev);
      long data_at = -1;
      for (long k = 0; k < c; k++) {
        long e = d + 4 * k + 8;
        s_object *el = from_version2(e, depth + 1, ev);
        // character indexes count from the common and may be negative: only 0 and 1 mean no name
        std::string nm = W(e) != 0 && W(e) != 1 ? fort_char(W(e)) : "";
        if (nm == "Data") {
          nm = ".Data";
          data_at = k;
        } else if (nm == "Dim") {
          nm = ".Dim";
        } else if (nm == "Tsp") {
          s_object *t = alcvec(S_MODE_NUMERIC, 3, ev);
          for (int j = 0; j < 3; j++) t->value.Double[j] = j < el->length ? el->value.Float[j] : 0;
          el = t;
          nm = ".Tsp";
        } else if (nm == "Label") {
          nm = el->mode == S_MODE_CHARACTER ? ".Label" : ".Dimnames";
        }
        el->name = const_cast<char *>(make_name(nm.c_str(), ev)->text);
        r->value.tree[k] = el;
      }
      if (data_at >= 0) {
        std::swap(r->value.tree[0], r->value.tree[data_at]);
        r->mode = S_MODE_STRUCTURE;
        r->Class = s_common_class;
      }
      return r;
    }
    default:
      S_error_ev(ev, "internal error: invalid Version 2 mode (%d)", (int)mode);
  }
}

/* Calls an S function with the components of an old-S structure as arguments. */
s_object *version2_fun(const char *name, f_int header, s_evaluator *ev) {
  s_object *args = from_version2(header, 0, ev);
  long n = s_has_components(args->mode) ? args->length : 1;
  s_object *call = alcvec(S_MODE_CALL, n + 1, ev);
  call->value.tree[0] = alc_name(name, ev);
  for (long i = 0; i < n; i++) call->value.tree[i + 1] = s_has_components(args->mode) ? args->value.tree[i] : args;
  if (!eval) S_error_ev(ev, "old-S function \"%s\": the S evaluator is not available", name);
  return eval(call, ev);
}

/* The clean-up call of the routine last called, when an error or interrupt unwinds it. */
void version2_error(s_evaluator *ev) {
  f_int code = (&last_signal && last_signal == 2) ? 2 : 1;
  in_old_S = 1;
  if (last_S_entry) {
    last_S_entry(&code);
  } else {
    if (!S_newio_stderr) S_newio_initialize();
    S_newio_fprintf(S_newio_stderr, "Version 2 error handling not done; entry point lost somehow\n");
    S_newio_fflush(S_newio_stderr);
  }
  in_old_S = 0;
  (void)ev;
}

/* The internal routine: calls an old-S routine with the other arguments as its directory. */
s_object *call_S_Version2(s_object *call, s_object *args, s_evaluator *ev) {
  int flag = ev->_sys_index & 1;
  if (!args || args->length < 1 || !args->value.tree[0] || args->value.tree[0]->mode != S_MODE_CHARACTER ||
      args->value.tree[0]->length < 1)
    S_error_ev(ev, "The old-S routine name must be a character string");
  const char *routine = args->value.tree[0]->value.Char[0];
  s_entry_point *ep = s_get_entry_point(routine, INTF_FORTRAN, ev);
  last_S_entry = reinterpret_cast<old_s_routine>(ep->ep_func);
  if (!last_S_entry) S_error_ev(ev, "S Version 2 interface routine \"%s\" is not in the load table", routine);
  const char *fname = call && call->mode == S_MODE_CALL && call->length > 0 && call->value.tree[0] &&
                              call->value.tree[0]->mode == S_MODE_NAME
                          ? call->value.tree[0]->value.name
                          : routine;

  s_object *list = alcvec(S_MODE_LIST, args->length - 1, ev);
  for (long i = 1; i < args->length; i++) list->value.tree[i - 1] = args->value.tree[i];
  list->name = const_cast<char *>(make_name(fname, ev)->text);
  f_int top = make_version2(list, flag, ev);
  if (flag && top == 0) return S_void;

  f_int r;
  try {
    r = call_routine(last_S_entry, W(top + 3), true);
    while (r != 0 && r != 3 && W(r + 5) == 31) {
      if (W(r + 3) == 0) S_error_ev(ev, "Cannot find name for chained old-S function");
      char next[16];
      std::snprintf(next, sizeof next, "z%.5s", fort_char(W(r + 3)));
      s_entry_point *cp = s_get_entry_point(next, INTF_FORTRAN, ev);
      last_S_entry = reinterpret_cast<old_s_routine>(cp->ep_func);
      if (!last_S_entry) {
        if (read_fun && read_fun(fname, 0, 0, 0, ev, 1)) {
          f_int zero = 0;
          f_int s = alcstx_(&zero, &zero);
          W(s + 3) = r;
          return version2_fun(fname, s, ev);
        }
        S_error_ev(ev, "old-S interface routine for \"%s\" is not in load table", routine);
      }
      r = call_routine(last_S_entry, r, false);
    }
  } catch (const s_unwind &) {
    version2_error(ev);
    throw;
  }
  if (r == 3) Recover("", nullptr, ev);
  if (r != 0 && W(r + 2) > 0) {
    f_int zero = 0;
    f_int s = alcstx_(&zero, &zero);
    W(s + 3) = r;
    return from_version2(s, 0, ev);
  }
  return S_void;
}

/* Reads an S object by name for old-S code. */
f_int getds_(const f_int *name) {
  s_evaluator *ev = S_evaluator;
  const char *nm = make_name(fort_char(*name), ev)->text;
  if (std::strcmp(nm, ".Random.seed") == 0) {
    S_warning_ev(ev, "Attempting to read old S Random.seed");
    s_object *seed = alcvec(S_MODE_INTEGER, 12, ev);
    return make_version2(seed, 0, ev);
  }
  s_object *obj = get_data ? get_data(nm, ev) : nullptr;
  if (!obj || obj == S_void || obj->mode == S_MODE_MISSING) S_error_ev(ev, "Object \"%s\" not found", nm);
  return make_version2(obj, 0, ev);
}

/* Old-S code may not write S objects. */
void putds_(const f_int *name, const f_int *) {
  const char *nm = fort_char(*name);
  if (std::strcmp(nm, "Random.seed") == 0) return;
  S_warning_ev(S_evaluator, "Attempting to write S object \"%s\"", nm);
}

/* Copies n elements of the mode, rewriting NAs with the mode's NA. */
void qcopy_(const void *source, void *destination, const f_int *n, const f_int *mode) {
  switch (*mode) {
    case 1:
    case 2:
    case 3: {
      size_t size = *mode == 3 ? 4 : 8;
      const char *s = static_cast<const char *>(source);
      char *d = static_cast<char *>(destination);
      for (f_int i = 0; i < *n; i++) {
        if (test_na(s + i * size, *mode, S_evaluator)) setna2_(d + i * size, mode);
        else std::memcpy(d + i * size, s + i * size, size);
      }
      break;
    }
    case 5:
      std::memmove(destination, source, (size_t)*n * 8);
      break;
    default:
      S_error_ev(S_evaluator, "Unrecognized mode %ld in qcopy", (long)*mode);
  }
}

f_int alcveq_(const f_int *mode, const f_int *n, const f_int *source) {
  f_int h = getvec_(mode, n);
  const void *src = *mode == 3 ? static_cast<void *>(fort_real(*source)) : static_cast<void *>(fort_word(*source));
  void *dst = *mode == 3 ? static_cast<void *>(fort_real(W(h + 3))) : static_cast<void *>(fort_word(W(h + 3)));
  if (*n > 0) qcopy_(src, dst, n, mode);
  return h;
}

/* NAs are not rewritten on the way back. */
void qscan(void *, long, long, s_evaluator *) {}

S_EXPORT [[noreturn]] void Sfun(void) { S_error("Sfun is defunct: use .Internal(..., \"call_S_Version2\")"); }
S_EXPORT [[noreturn]] void get_S_entry(void) { S_error("get_S_entry is defunct"); }
S_EXPORT [[noreturn]] void cseedi_(void) { S_error("called cseedi"); }
S_EXPORT [[noreturn]] void cseedo_(void) { S_error("called cseedo"); }

/* Never called: keeps the mathematical library routines linked for code loaded at run time. */
void sftnfrce_(void *unused) {
  volatile double d = unused ? 1.0 : 0.5;
  volatile float f = (float)d;
  volatile double sink = std::log(d) + std::log10(d) + std::exp(d) + std::cos(d) + std::acos(d) + std::cosh(d) +
                         std::sin(d) + std::asin(d) + std::sinh(d) + std::tan(d) + std::atan(d) +
                         std::atan2(d, d) + std::tanh(d) + std::trunc(d) + std::round(d);
  volatile float fsink = logf(f) + log10f(f) + expf(f) + cosf(f) + acosf(f) + coshf(f) + sinf(f) + asinf(f) +
                         sinhf(f) + tanf(f) + atanf(f) + atan2f(f, f) + tanhf(f) + truncf(f) + roundf(f);
  (void)sink;
  (void)fsink;
}
