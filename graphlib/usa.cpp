/*
 * usa.cpp — the outline map of the United States from the engine's
 * boundary data: coast, state boundaries and two further outlines, on a
 * plot of its own at 0.8 longitude to latitude or added to the current one.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "graphlib/grzlib.h"

using namespace gr;

// Draws the map piece by piece from bound.usabdy, after working out a window in degrees and,
// unless add is set, starting a new plot fitted to it. The states, coast and fifty flags become
// one index range; xlim and ylim set the window and also filter out pieces that lie wholly beyond
// it. Inline parameters, err and colour are put back after drawing.
GRZ_EXPORT s_object *S_usa(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  float ox[44], oy[44];
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "usa");
  static const char *const own[] = {"xlim", "ylim", nullptr},
                           *const prefix[] = {"states", "coast", "add", "fifty", nullptr};
  check_arg_names(args, own, prefix);
  s_object *saved = S_process_par(call, args, ev, 1);
  long states = 1, coast = 1, add = 0, fifty = 0;
  s_object *xlim = nullptr, *ylim = nullptr;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    if (check_argkey(t, "states")) states = logical_value(a, nullptr, ev);
    else if (check_argkey(t, "coast")) coast = logical_value(a, nullptr, ev);
    else if (check_argkey(t, "add")) add = logical_value(a, nullptr, ev);
    else if (!std::strcmp(t, "xlim")) xlim = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (!std::strcmp(t, "ylim")) ylim = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (check_argkey(t, "fifty")) fifty = logical_value(a, nullptr, ev);
  }
  float x1 = -130, x2 = -65, y1 = 24, y2 = 50;
  if (add) get_usr(&x1, &x2, &y1, &y2);
  if (xlim) {
    if (xlim->length != 2) S_error("Bad Xlim");
    float a = std::fabs(xlim->value.Float[0]), b = std::fabs(xlim->value.Float[1]);
    // Signs and order are ignored: c(65, 130) and c(-65, -130) both give -130 to -65, since
    // western longitudes are negative.
    x1 = -std::max(a, b), x2 = -std::min(a, b);
  }
  if (ylim) {
    if (ylim->length != 2) S_error("Bad Ylim");
    float a = std::fabs(ylim->value.Float[0]), b = std::fabs(ylim->value.Float[1]);
    y1 = std::min(a, b), y2 = std::max(a, b);
  }
  if (!add) {
    grz_beginz();
    float pw, ph;
    get_pin(&pw, &ph);
    float W = (x2 - x1) * 0.8f, H = y2 - y1;
    float s = std::min(pw / W, ph / H);
    // Widens the window to fill the plot at one scale; dividing by 0.8 turns px back into degrees.
    // The default window has W = 52 and H = 26, so a 5.2 by 5.2 plot gives s = 0.1, px = 0 and py
    // = 13.
    float px = (pw / s - W) * 0.5f / 0.8f, py = (ph / s - H) * 0.5f;
    set_usr(x1 - px, x2 + px, y1 - py, y2 + py);
    get_usr(&x1, &x2, &y1, &y2);
  }
  // Coast alone is 0 to 23 and states alone 24 to 72; with both flags off the range is empty.
  // fifty has no effect without states.
  long first = coast ? 0 : 24, last = states && fifty ? 75 : states ? 73 : 24;
  long err = (long)get_err();
  set_err(-1);
  // There is no increment: usabdy must advance index, also for pieces skipped by continue.
  for (s_int index = (s_int)first; index < last;) {
    s_int count = 0;
    if (!bound.usabdy) break;
    bound.usabdy(ox, oy, &count, &index);
    if (count <= 0) break;
    auto outside = [&](const float *v, float lo, float hi) {
      bool left = std::all_of(v, v + count, [&](float p) { return p < lo; });
      // A piece with points beyond both limits is kept, since it may cross the window.
      bool right = !(v[0] < lo) && std::all_of(v, v + count, [&](float p) { return p > hi; });
      return left || right;
    };
    if (xlim && outside(ox, x1, x2)) continue;
    if (ylim && outside(oy, y1, y2)) continue;
    grz_linesz(ox, oy, count);
  }
  set_err((double)err);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  return S_void;
}
