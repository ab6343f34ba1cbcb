// Helpers of the device-layer tests: a fresh device table, a recording
// device whose every operation appends a line to a log, and capture of
// errors and of what went to the standard streams.
#ifndef VOREL_TESTS_GRAPHICS_DEVICE_TEST_DEVICES_H
#define VOREL_TESTS_GRAPHICS_DEVICE_TEST_DEVICES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/object.h"
#include "graphics/device/device.h"

namespace gr_test {

inline s_evaluator *engine() {
  // S_init has to run first, since S_evaluator is read after it and is what fresh_table hands to
  // device_init.
  S_init(0, nullptr);
  return S_evaluator;
}

// raised says only that an s_unwind came out of the call; the text of the error is fetched with
// last_message().
struct Outcome {
  bool raised = false;
  std::string out, err;
};

// The captures end after the try block, so both streams are given back whether or not f unwinds.
// Googletest allows one capture of a stream at a time, so calls of this function must not be
// nested, and f must not call fresh_table.
inline Outcome run_captured(const std::function<void()> &f) {
  Outcome o;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (const s_unwind &) {
    o.raised = true;
  }
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

// The string that get_last_message returns is freed here after copying, and a null result reads as
// an empty message.
inline std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s = m ? m : "";
  std::free(m);
  return s;
}

inline bool has(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

// A static inside an inline function is one object for the whole program, so all sources that
// include this header share the log.
inline std::string &recorder_log() {
  static std::string log;
  return log;
}

// The arguments are doubles because the formats use %g, so counts are cast by the callers. Longer
// results are cut at 199 characters, and free text must not be used as the format, as a % in it
// would be interpreted.
inline void note(const char *fmt, double a = 0, double b = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  recorder_log() += buf;
}

inline s_object *rec_wrap() { note("wrap;"); return nullptr; }
inline s_object *rec_flush() { note("flush;"); return nullptr; }
inline s_object *rec_signalled() { note("signalled;"); return nullptr; }
inline s_object *rec_clear() { note("clear;"); return nullptr; }
// x[0] is read only when there is a point, so an empty call logs 0 and leaves the array alone.
// Three points from x = 1 log "points 3 x0=1;".
inline void rec_points(float *x, float *, s_int *n, gr_device *) { note("points %g x0=%g;", (double)*n, *n ? x[0] : 0); }
inline void rec_lines(float *x, float *, s_int *n, gr_device *) {
  note("lines %g x0=%g;", (double)*n, *n ? x[0] : 0);
  bgrp_[5] = 11, bgrp_[6] = 12;  // the pen position a device reports
}
inline void rec_polygon(float *, float *, s_int *n, gr_device *) { note("polygon %g;", (double)*n); }
// Takes exactly *n characters and does not look for a null. "hello" at x 0.5 with adj 0 logs "text
// 'hello' 0.5 0;". The text is appended directly, not through note().
inline void rec_text(float *x, float *, char *s, s_int *n, float *adj, gr_device *) {
  recorder_log() += "text '" + std::string(s, (size_t)*n) + "'";
  note(" %g %g;", *x, *adj);
}
inline void rec_segments(float *, float *, float *, float *, s_int *n, gr_device *) { note("segments %g;", (double)*n); }
inline void rec_select(s_int *state, s_int *num) { note("select %g %g;", (double)*state, (double)*num); }
inline s_int rec_hook(s_int *code, float *, s_int *nx, float *, s_int *, gr_device *) {
  note("hook %g %g;", (double)*code, (double)*nx);
  return 42;
}
inline void rec_image(float *, float *, float *, s_int *nx, s_int *ny, s_int *, float *, float *, float *) {
  note("image %g %g;", (double)*nx, (double)*ny);
}
inline void rec_image_rgba(float *, float *, float *, s_int *nx, s_int *, s_int *, float *, float *, float *,
                           s_int *, s_int *, s_int *, s_int *, s_int *k) {
  note("image_rgba %g %g;", (double)*nx, (double)*k);
}
// Answers with the number of the last item, and 0 for an empty menu. Two items log "menu
// Pick:first,second,;".
inline s_int rec_menu(char **items, s_int *n, const char *title, gr_device *) {
  recorder_log() += std::string("menu ") + title + ":";
  for (s_int i = 0; i < *n; i++) recorder_log() += std::string(items[i]) + ",";
  recorder_log() += ";";
  return *n;
}

// The recording template; geometry like the null device's page.
inline const gr_device &recorder_template() {
  // Built once, on first use. The braces zero the device, so each field not set below stays null
  // or 0.
  static gr_device t = [] {
    gr_device d{};
    d.ops.open = nullptr;
    d.ops.wrap = rec_wrap;
    d.ops.flush = rec_flush;
    d.ops.signalled = rec_signalled;
    d.ops.points = rec_points;
    d.ops.lines = rec_lines;
    d.ops.polygon = rec_polygon;
    d.ops.text = rec_text;
    d.ops.segments = rec_segments;
    d.ops.clear = rec_clear;
    d.ops.menu = rec_menu;
    d.ops.hook = rec_hook;
    d.ops.image = rec_image;
    d.ops.image_rgba = rec_image_rgba;
    d.ops.select = rec_select;
    return d;
  }();
  return t;
}

// Opens a recording device as an open routine would: geometry then defaults.
inline gr_device *open_recorder(float xmax = 3300, float ymax = 2550, float raster = 1.0f / 300) {
  gr_device *d = new_device(&recorder_template(), 0);
  // The device is made current before the parameters are written, because bgrp_ holds those of the
  // current device.
  set_device(d->number);
  for (int i = 0; i < 39; i++) bgrp_[i] = 0;
  bgrp_[0] = 1;
  bgrp_[19] = 37.916668f;
  bgrp_[20] = 70;
  bgrp_[22] = xmax;
  bgrp_[24] = ymax;
  bgrp_[27] = bgrp_[28] = raster;
  bgrp_[29] = -1;
  bgrp_[30] = 1;
  extern void defltz_(void) __attribute__((weak));
  if (defltz_) defltz_();
  // Drops what opening the device may have logged, so a test sees only its own calls.
  recorder_log().clear();
  return d;
}

// Call this first in a test, so that devices left by an earlier one do not count. What device_init
// prints is captured and thrown away.
inline void fresh_table() {
  engine();
  testing::internal::CaptureStderr();
  device_init(S_evaluator);
  testing::internal::GetCapturedStderr();
  recorder_log().clear();
}

}  // namespace gr_test

#endif
