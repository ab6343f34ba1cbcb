/*
 * device.cpp — the parameter block, the device table and the null device.
 *
 * The table is an array of record pointers, device n at place n - 1, with
 * `device_number` the highest number handed out (the used length) and
 * `dev_allocated` its allocated length.  Records are made from templates by
 * new_device; set_device swaps the whole live block `bgrp_` with the saved
 * copies of the leaving and arriving devices.  Device 1 is the null device:
 * a static record whose saved block is the static `def_params` and whose
 * drawing slots raise "Graphics attempted before device specified".
 */
#include "graphics/device/device.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "core/memory/refcount.h"
#include "graphics/device/displaylist.h"
#include "graphics/device/grz_imports.h"

// Keeps the table of graphics devices and the live parameter block, which belongs to whichever
// device is current. device_init has to run first; it builds the table and makes the null device
// current. new_device only enters a record, and a later switch saves the live block into the
// leaving record and loads the arriving one. Closing a device makes it current for its wrap hook,
// moves to another device and only then frees the record. A device change can also be requested as
// a queued call instead of being made at once.
float bgrp_[GR_NPARS];

// A closed device leaves a null entry, so entries need a check before use. new_device may move the
// array when it grows, so a pointer into it must not be kept across that call.
gr_device **all_devices = nullptr;
// Closing a device does not lower this; gr_wrap and device_init set it back to 1.
s_int device_number = 0;
s_int dev_allocated = 0;
// Refers to a record owned by the table. It must be moved away before that record is freed,
// because the next switch writes into its saved block.
gr_device *cur_device = nullptr;
s_object *_action_queue = nullptr;

namespace {

// Static storage reached through deflt_device.saved_pars, so the null device must not be passed to
// free_record.
float def_params[GR_NPARS];  // the null device's saved block
s_object *change_call = nullptr;  // the queued call dev.set(n), built once

/* The null device's drawing slots, one per calling convention: all refuse. */
[[noreturn]] void refuse() { S_error("Graphics attempted before device specified"); }
void null_xyn(float *, float *, s_int *, gr_device *) { refuse(); }
void null_text(float *, float *, char *, s_int *, float *, gr_device *) { refuse(); }
void null_segments(float *, float *, float *, float *, s_int *, gr_device *) { refuse(); }
s_object *null_plain_refuse() { refuse(); }
void null_readpen(float *, float *, s_int *, s_int *, gr_device *) { refuse(); }
s_int null_hook(s_int *, float *, s_int *, float *, s_int *, gr_device *) { refuse(); }
void null_move(s_int *, s_int *, gr_device *) { refuse(); }
void null_point(char *, float *, gr_device *) { refuse(); }
void null_length(float *, float *, gr_device *) { refuse(); }
void null_getxy(s_int *, s_int *, s_int *) { refuse(); }
void null_image(float *, float *, float *, s_int *, s_int *, s_int *, float *, float *, float *) { refuse(); }
void null_printgraph(char *, s_int *, gr_device *) { refuse(); }
void null_brush(float *, s_int *, s_int *, s_int *, s_int *, s_int *, char *, s_int *, char *, s_int *,
                s_int *, s_int *) {
  refuse();
}
void null_spin(float *, s_int *, s_int *, s_int *, char *, char *, s_int *) { refuse(); }
void null_switchmode(char *) { refuse(); }
void null_axis(s_int *, float *, float *, float *, float *, char **, s_int *, s_int *, s_int *, s_int *) {
  refuse();
}
void null_image_rgba(float *, float *, float *, s_int *, s_int *, s_int *, float *, float *, float *,
                     s_int *, s_int *, s_int *, s_int *, s_int *) {
  refuse();
}

/* Frees a record and everything it owns (not the null device). */
void free_record(gr_device *d) {
  std::free(d->saved_pars);
  // A record with n_private 0 does not own what private_state points to, so the pointer is left
  // alone.
  if (d->n_private != 0 && d->private_state) std::free(d->private_state);
  d->displaylist = disp_free_head(d->displaylist);
  std::free(d);
}

/* The engine's text menu: the title and numbered items on standard error,
 * then "Selection: " and a line from standard input; 0 at end of input. */
s_int text_menu(char **items, s_int n, const char *title) {
  S_newio_FILE *err = S_newio_stderr;
  if (title && *title) S_newio_fprintf(err, "%s\n", title);
  for (s_int i = 0; i < n; i++) S_newio_fprintf(err, "%ld: %s\n", (long)(i + 1), items[i] ? items[i] : "");
  for (;;) {
    S_newio_fputs("Selection: ", err);
    S_newio_fflush(err);
    char line[256];
    if (!S_newio_fgets(line, sizeof line, S_newio_stdin)) {
      // Clears the end-of-input state so that a later read from standard input can be tried again.
      S_newio_clearerr(S_newio_stdin);
      return 0;
    }
    char *end = nullptr;
    long choice = std::strtol(line, &end, 10);
    // When end equals line no number was found, and the prompt is repeated, as it is for a number
    // out of range. Text after the number is ignored, and a typed 0 gives the same result as end
    // of input.
    if (end != line && choice >= 0 && choice <= n) return choice;
  }
}

}  // namespace

// The initialiser goes by position, so it has to follow the member order of gr_device and gr_ops.
// Slots set to dev_null succeed without doing anything, the refusing ones raise the error, and
// null ones count as not provided. device_init sets number and active afterwards.
gr_device deflt_device = {
    0, 1, nullptr, def_params, 0, nullptr,
    {dev_null, dev_null, dev_null, dev_null, null_xyn, null_xyn, null_xyn, null_text, null_segments,
     null_plain_refuse, null_readpen, nullptr, null_hook, null_move, null_point, null_move, null_length,
     null_getxy, null_image, null_printgraph, null_plain_refuse, null_brush, null_spin, null_switchmode,
     nullptr, null_axis, null_image_rgba, {null_plain_refuse, null_plain_refuse, null_plain_refuse}}};

/* ---- Parameter block access --------------------------------------------- */

double S_get_am(s_int n) { return (double)bgrp_[n - 1]; }

// Slots count from 1 and are not checked here; gr_set_am checks them for S code. The value is
// narrowed to float and goes to the live block, reaching the device's saved copy at the next
// switch.
void S_set_am(s_int n, double value) { bgrp_[n - 1] = (float)value; }

int gr_slot_filled(const gr_device *d, int slot) {
  static_assert(sizeof(gr_ops) == GR_NOPS * sizeof(void *), "30 operation slots of one word each");
  if (!d || slot < 0 || slot >= GR_NOPS) return 0;
  void *p;
  // The slots have different function pointer types, so the word is copied out by byte offset; the
  // assertion above keeps that offset valid.
  std::memcpy(&p, reinterpret_cast<const char *>(&d->ops) + slot * sizeof(void *), sizeof p);
  return p != nullptr;
}

/* ---- The table ---------------------------------------------------------- */

int is_valid_device(s_int n) {
  // The range tests must come before the lookup, since n may be any number.
  return all_devices && n >= 1 && n <= device_number && all_devices[n - 1] != nullptr;
}

gr_device *get_devicep(s_int n) { return is_valid_device(n) ? all_devices[n - 1] : nullptr; }

int gr_real_device_active(void) {
  return cur_device && cur_device != &deflt_device && cur_device->active != 0;
}

void device_init(s_evaluator *) {
  if (all_devices) gr_wrap();  // a second start-up (tests) begins afresh
  all_devices = static_cast<gr_device **>(std::calloc(10, sizeof(gr_device *)));
  if (!all_devices) S_error("Out of memory");
  all_devices[0] = &deflt_device;
  deflt_device.number = 1;
  deflt_device.active = 0;
  device_number = 1;
  dev_allocated = 10;
  // After a restart the null device is still current, and set_device would return early; clearing
  // the pointer makes it load the saved block without saving the old one.
  cur_device = nullptr;
  set_device(1);
  // These defaults come after set_device(1), which would overwrite them with def_params. They
  // reach def_params at the first switch to another device.
  for (int i = 0; i < 39; i++) bgrp_[i] = 0;
  bgrp_[0] = 1;
  bgrp_[19] = 37.916668f;
  bgrp_[20] = 70;
  bgrp_[21] = 0;
  bgrp_[22] = 3300;
  bgrp_[23] = 0;
  bgrp_[24] = 2550;
  bgrp_[27] = bgrp_[28] = 0.0033333334f;
  bgrp_[29] = 0;
  bgrp_[30] = 1;
  // The address is tested because the routine may be absent; when present it runs last and sees
  // the values set above.
  if (defltz_) defltz_();
}

gr_device *new_device(const gr_device *templ, s_int number) {
  if (number == 0) {
    number = ++device_number;
    // The lowest empty slot is preferred: with 3 closed among devices 1 to 4, the new device
    // becomes number 3.
    for (s_int i = 1; i < device_number; i++)
      if (!all_devices[i - 1]) {
        number = i;
        break;
      }
  } else if (is_valid_device(number)) {
    // Asking for a number in use closes its device first, which runs that device's wrap hook.
    S_shutdown_device(&number);
  } else {
    S_error("Invalid device number %ld", (long)number);
  }
  gr_device *d = static_cast<gr_device *>(std::malloc(sizeof(gr_device)));
  if (!d) S_error("Out of memory");
  *d = *templ;
  // The structure copy brought the template's pointers along. They are replaced before any cleanup
  // can run, as free_record would otherwise release storage belonging to the template.
  d->active = 0;
  d->displaylist = nullptr;
  d->private_state = nullptr;
  // The block starts as zeros, and these are what the first switch to the device loads into bgrp_
  // unless the caller fills saved_pars before that.
  d->saved_pars = static_cast<float *>(std::calloc(GR_NPARS, sizeof(float)));
  if (!d->saved_pars) {
    std::free(d);
    S_error("Out of memory");
  }
  d->displaylist = disp_alloc_head();
  if (templ->n_private != 0) {
    d->private_state = std::calloc(1, (size_t)templ->n_private);
    if (!d->private_state) {
      free_record(d);
      S_error("Out of memory");
    }
    // A byte copy, so pointers inside the private state are shared with the template.
    if (templ->private_state) std::memcpy(d->private_state, templ->private_state, (size_t)templ->n_private);
  }
  // Doubles the table when the highest number reaches its length, for example from 10 to 20
  // entries. realloc leaves the added part undefined, so it is cleared below to read as empty
  // slots.
  if (device_number >= dev_allocated) {
    s_int grown = dev_allocated ? 2 * dev_allocated : 10;
    auto *t = static_cast<gr_device **>(std::realloc(all_devices, (size_t)grown * sizeof(gr_device *)));
    if (!t) {
      free_record(d);
      S_error("Out of memory");
    }
    for (s_int i = dev_allocated; i < grown; i++) t[i] = nullptr;
    all_devices = t;
    dev_allocated = grown;
  }
  // Entered only after every allocation has succeeded, so a failure leaves no half-built record in
  // the table.
  all_devices[number - 1] = d;
  d->number = number;
  return d;
}

// A number outside the table gives a warning and changes nothing, while an empty slot within it is
// an error.
void set_device(s_int n) {
  if (!all_devices || n < 1 || n > device_number) {
    S_warning("set_device : no such device");
    return;
  }
  if (!all_devices[n - 1]) S_error("Graphics device %ld doesn't exist", (long)n);
  gr_device *d = all_devices[n - 1];
  // Choosing the current device again runs no select hook and leaves the live block alone.
  if (d == cur_device) return;
  if (cur_device) {
    // The leaving device's hook gets state 0 and runs before the block is saved, so parameters it
    // changes stay with its device. The arriving hook gets state 1 after its own block is in
    // place. Both receive copies, so they cannot alter the record's number.
    if (cur_device->ops.select) {
      s_int state = 0, num = cur_device->number;
      cur_device->ops.select(&state, &num);
    }
    std::memcpy(cur_device->saved_pars, bgrp_, sizeof bgrp_);
  }
  cur_device = d;
  std::memcpy(bgrp_, d->saved_pars, sizeof bgrp_);
  d->active = 1;
  if (d->ops.select) {
    s_int state = 1, num = d->number;
    d->ops.select(&state, &num);
  }
}

// Switches like set_device but without the select hooks, and returns the previous number so that
// the caller can switch back. Passing 0 only asks for the current number.
s_int S_swap_device(s_int n) {
  if (n == 0) return cur_device ? cur_device->number : 0;
  if (!is_valid_device(n)) {
    S_warning("S_swap_device : no such device");
    return 0;
  }
  gr_device *d = all_devices[n - 1];
  if (d == cur_device) return n;
  s_int old = 0;
  if (cur_device) {
    old = cur_device->number;
    std::memcpy(cur_device->saved_pars, bgrp_, sizeof bgrp_);
  }
  cur_device = d;
  std::memcpy(bgrp_, d->saved_pars, sizeof bgrp_);
  d->active = 1;
  return old;
}

gr_device *S_set_device(s_int *n) {
  if (!is_valid_device(*n)) {
    S_warning("No such device, setting device to next device");
    // The caller's number is updated in place, so it learns which device was chosen; that is 1
    // when no other exists.
    S_next_device(n);
  }
  set_device(*n);
  if (cur_device) cur_device->active = 1;
  return cur_device;
}

void S_shutdown_device(s_int *np) {
  s_int n = *np;
  // The null device is refused here, as its record and block are static.
  if (n == 1 || !is_valid_device(n)) {
    S_warning("Device %ld does not exist", (long)n);
    return;
  }
  s_int c = cur_device ? cur_device->number : 1;
  if (n == c) {
    // The slot is hidden during the search because S_next_device may return its own starting
    // point. With only 1 and 3 in the table, closing 3 then yields 1 and not 3 again.
    gr_device *keep = all_devices[n - 1];
    all_devices[n - 1] = nullptr;
    S_next_device(&c);
    all_devices[n - 1] = keep;
  }
  gr_device *d = all_devices[n - 1];
  // The wrap hook has to run with this device's own parameters in bgrp_.
  set_device(n);
  if (d->ops.wrap) {
    // The device is closed and freed even when its wrap-up fails.
    try {
      d->ops.wrap();
    } catch (...) {
      // The switch must come before the record is freed: set_device calls the leaving device's
      // select hook and saves the live block into it.
      set_device(c);
      all_devices[n - 1] = nullptr;
      free_record(d);
      throw;
    }
  }
  set_device(c);
  all_devices[n - 1] = nullptr;
  free_record(d);
}

void gr_wrap(void) {
  // Goes from the highest number down and stops at 2, which leaves the null device in place.
  for (s_int i = device_number; i >= 2; i--) {
    gr_device *d = all_devices ? all_devices[i - 1] : nullptr;
    if (!d) continue;
    if (d->ops.wrap) {
      set_device(i);
      try {
        d->ops.wrap();
      } catch (...) {
        // At the end of graphics every device is closed whatever one reports.
      }
      set_device(1);
    }
    // Covers a current device without a wrap hook, which the branch above did not switch away
    // from.
    if (cur_device == d) set_device(1);
    all_devices[i - 1] = nullptr;
    free_record(d);
  }
  if (!all_devices) return;
  // Numbering restarts, so the next new device becomes 2.
  device_number = 1;
  set_device(1);
}

void S_device_status(void) {
  S_newio_printf("Status of devices (%d allocated, %d ever used):\n", (int)dev_allocated, (int)device_number);
  for (s_int i = 1; i <= device_number; i++) {
    gr_device *d = all_devices[i - 1];
    if (d)
      S_newio_printf("%2d (which=%2d): %s\n", (int)i, (int)d->number, d->active ? "active" : "inactive");
    else
      S_newio_printf("%2d : shutdown\n", (int)i);
  }
  S_newio_fflush(S_newio_stdout);
}

s_int S_current_device(s_int *out) {
  // 0 means that no device has been made current yet.
  s_int n = cur_device ? cur_device->number : 0;
  if (out) *out = n;
  return n;
}

// The searches look only at numbers of the table, whatever number they start
// from: one outside it (negative, or far too large) starts at an end.
void S_next_device(s_int *n) {
  s_int from = *n;
  if (from >= 1 && from < device_number)
    for (s_int i = from + 1; i <= device_number; i++)
      if (is_valid_device(i)) {
        *n = i;
        return;
      }
  // The second pass wraps round and includes the starting number, so a single open device finds
  // itself. With 2, 3 and 5 open, 3 leads to 5 and 5 leads to 2; device 1 is returned only when
  // nothing else is open.
  s_int upto = from >= 1 && from < device_number ? from : device_number;
  for (s_int i = 2; i <= upto; i++)
    if (is_valid_device(i)) {
      *n = i;
      return;
    }
  *n = 1;
}

void S_prev_device(s_int *n) {
  s_int from = *n;
  if (from > 2 && from <= device_number)
    for (s_int i = from - 1; i >= 2; i--)
      if (is_valid_device(i)) {
        *n = i;
        return;
      }
  // The mirror of S_next_device: with 2, 3 and 5 open, 5 leads to 3, and 2 wraps to 5.
  s_int downto = from > 2 && from <= device_number ? from : 2;
  for (s_int i = device_number; i >= downto; i--)
    if (is_valid_device(i)) {
      *n = i;
      return;
    }
  *n = 1;
}

s_int S_n_devices(void) {
  if (!all_devices) return 0;
  s_int count = 0;
  // Starts at 2, so the null device is not counted.
  for (s_int i = 2; i <= device_number; i++)
    if (all_devices[i - 1]) count++;
  return count;
}

void zerrpz_(const char *routine, const char *message, f_charlen routine_len, f_charlen message_len) {
  float err = bgrp_[95];
  if (!(err >= 0)) return;  // negative or not a number: silent
  // Fortran texts carry no terminating null and are padded with blanks, so the hidden lengths
  // bound the copies; a negative length counts as 0.
  std::string r(routine ? routine : "", routine ? (size_t)std::max<f_charlen>(0, routine_len) : 0);
  std::string m(message ? message : "", message ? (size_t)std::max<f_charlen>(0, message_len) : 0);
  while (!m.empty() && m.back() == ' ') m.pop_back();
  S_warning("Graphics error: %s (in %.6s)", m.c_str(), r.c_str());
}

void dev_error(void) { refuse(); }

// A slot holding this counts as filled and succeeds quietly, unlike dev_error, which raises the
// null device's error.
s_object *dev_null(void) { return S_void; }

s_object *S_menu(s_object *, s_object *args, s_evaluator *ev) {
  long nargs = args ? args->length : 0;
  s_object *items = nargs > 0 ? args->value.tree[0] : nullptr;
  bool graphics = false;
  if (nargs > 1 && args->value.tree[1] && args->value.tree[1] != S_void) {
    s_object *flag = coevec(args->value.tree[1], S_MODE_LOGICAL, 0, 1, ev);
    // A missing or NA flag counts as false, which selects the text menu.
    graphics = flag && flag->length > 0 && flag->value.Long[0] != S_INT_NA && flag->value.Long[0] != 0;
  }
  s_object *v = items ? coevec(items, S_MODE_ANY, 0, 1, ev) : nullptr;
  if (!v) return S_void;
  s_object *chars = coevec(v, S_MODE_CHARACTER, 0, 1, ev);
  if (!chars) return S_void;
  const char *title = "";
  if (nargs > 2 && args->value.tree[2] && args->value.tree[2] != S_void) {
    s_object *t = coevec(args->value.tree[2], S_MODE_CHARACTER, 0, 1, ev);
    if (t && t->length > 0 && t->value.Char[0]) title = t->value.Char[0];
  }
  s_int n = chars->length, choice;
  // The device's own menu needs the flag, an active device other than the null one and a filled
  // menu slot; otherwise the question goes to the terminal.
  if (graphics && gr_real_device_active() && cur_device->ops.menu)
    choice = cur_device->ops.menu(chars->value.Char, &n, title, cur_device);
  else
    choice = text_menu(chars->value.Char, n, title);
  s_object *result = alcvec(S_MODE_INTEGER, 1, ev);
  result->value.Long[0] = choice;
  return result;
}

// Returns 0 when the change is queued, 1 for no such device, 2 when it is already current and 3
// when an action is still waiting. The waiting action is tested before the current device, so 3
// wins over 2.
s_int S_request_device_change(s_int *n) {
  if (!is_valid_device(*n)) return 1;
  if (_action_queue) return 3;
  if (cur_device && cur_device->number == *n) return 2;
  s_evaluator *ev = S_evaluator;
  if (!change_call) {
    // The call is kept between requests, so it is built in the permanent frame, and the caller's
    // allocation frame is restored afterwards.
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    change_call = alcvec(S_MODE_CALL, 2, ev);
    change_call->value.tree[0] = make_name_object(make_name("dev.set", ev), ev);
    change_call->value.tree[1] = alcvec(S_MODE_INTEGER, 1, ev);
    // The call outlives every task that runs it: held for good, never counted,
    // so evaluating it cannot give its argument's storage back.
    set_perm_ref(change_call, cons_frame, ev);
    set_alloc(prev, ev);
  }
  // The same call object is reused and its argument overwritten. The refusal with 3 above keeps a
  // call that is still queued from changing its target.
  change_call->value.tree[1]->value.Long[0] = *n;
  _action_queue = change_call;
  return 0;
}

void S_schedule_action(void) {}

void zparmz_(void) {
  if (cur_device == &deflt_device) S_error("Device not active");
}

/* ---- Forms for S code (arguments by address) ----------------------------- */

void gr_get_am(s_int *n, double *value) {
  // S_get_am indexes the block without a check, so a bad slot from S code has to be stopped here.
  if (*n < 1 || *n > GR_NPARS) S_error("Invalid graphics parameter slot %ld", (long)*n);
  *value = S_get_am(*n);
}

void gr_set_am(s_int *n, double *value) {
  if (*n < 1 || *n > GR_NPARS) S_error("Invalid graphics parameter slot %ld", (long)*n);
  S_set_am(*n, *value);
}

void gr_n_devices(s_int *n) { *n = S_n_devices(); }
