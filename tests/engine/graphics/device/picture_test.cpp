// Entry points, pictures, the low-level primitives and the named graphics
// parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/evaluator/eval.h"
#include "graphics/device/device.h"
#include "graphics/device/displaylist.h"
#include "graphics/device/graphics.h"
#include "graphics/device/signalled.h"
#include "test_devices.h"

using namespace gr_test;

namespace {

// Checks the entry points, the collecting of pictures and the functions the evaluator calls,
// mostly against a recorder device. S_cur_pic, S_gr_disp, S_gr_things, S_gr_set and gr_distance
// share one signature, so call_internal can reach them with an argument list and an index that
// selects the operation. Between begin_pic and end_pic, with showing off, primitives become call
// objects in a mode 313 object instead of reaching the device. bgrp_, gr_state, in_graphics and
// the Gr_show option are global, so the tests set them by hand and put back what would disturb the
// next one.
float xs[3] = {1, 2, 3}, ys[3] = {4, 5, 6};
s_int three = 3;

// Calls an evaluator-level function directly, with no call object. The index goes in through the
// evaluator's _sys_index, not as an argument, and is stored last so that building the list cannot
// disturb it.
s_object *call_internal(s_object *(*f)(s_object *, s_object *, s_evaluator *), long index,
                        std::initializer_list<s_object *> args) {
  s_evaluator *ev = S_evaluator;
  s_object *list = alcvec(S_MODE_LIST, (long)args.size(), ev);
  long i = 0;
  for (s_object *a : args) list->value.tree[i++] = a;
  ev->_sys_index = index;
  return f(nullptr, list, ev);
}

// The optional name matters to S_gr_set and to pictures, where it is the name of a vector that
// says which parameter it sets.
s_object *singles(std::initializer_list<float> v, const char *name = nullptr) {
  s_object *x = alcvec(S_MODE_SINGLE, (long)v.size(), S_evaluator);
  long i = 0;
  for (float f : v) x->value.Float[i++] = f;
  if (name) x->name = const_cast<char *>(make_name(name, S_evaluator)->text);
  return x;
}

s_object *ints(std::initializer_list<s_int> v) {
  s_object *x = alcvec(S_MODE_INTEGER, (long)v.size(), S_evaluator);
  long i = 0;
  for (s_int f : v) x->value.Long[i++] = f;
  return x;
}

s_object *chars(const char *s) {
  s_object *x = alcvec(S_MODE_CHARACTER, 1, S_evaluator);
  x->value.Char[0] = c_s_cpy(s, S_evaluator);
  return x;
}

// The option outlives a test. Switch it back on before the assertions, because a failing ASSERT
// returns at once and would leave it off for the tests that follow.
void show(bool on) { S_evaluator->_S_options->Gr_show = on ? 1 : 0; }

// One function does both jobs: index 1 starts collecting, and index 0 ends it and returns the
// picture.
s_object *begin_pic() { return call_internal(S_cur_pic, 1, {}); }
s_object *end_pic() { return call_internal(S_cur_pic, 0, {}); }

// Valid only for an object of mode call, whose first element is the function name; callers check
// the mode first.
const char *fun_name(s_object *call) { return call->value.tree[0]->value.name; }

// A device on an 11 by 8.5 inch page with unit user coordinates.
gr_device *page_device() {
  // The block writes must follow the open, since opening a device brings in its own parameter
  // block.
  gr_device *d = open_recorder();
  bgrp_[97] = 11;
  bgrp_[98] = 8.5f;
  bgrp_[35] = 0, bgrp_[36] = 1, bgrp_[37] = 0, bgrp_[38] = 1;  // user = device units
  bgrp_[60] = 0, bgrp_[61] = 1, bgrp_[62] = 0, bgrp_[63] = 1;
  bgrp_[16] = 3;
  return d;
}

}  // namespace

TEST(EntryPoints, NullDeviceRefusesAndRecordsNothing) {
  fresh_table();
  Outcome o = run_captured([] { zlinsz_c(xs, ys, &three); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Graphics attempted before device specified");
  // The refusal has to come before recording, or the null device would gain a list.
  EXPECT_EQ(deflt_device.displaylist, nullptr);
}

TEST(EntryPoints, GuardedEntryNeedsTheSlot) {
  fresh_table();
  Outcome o = run_captured([] { zflshz_c(); });
  EXPECT_EQ(last_message(), "Inactive device or unimplemented device primitive");
  open_recorder();
  s_int x = 1, y = 2;
  o = run_captured([&] { zseekz_c(&x, &y); });  // the recorder has no seek
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Inactive device or unimplemented device primitive");
  // A refused call must not leave the flag set, as if a primitive were still running; the flush
  // that follows has to work normally.
  EXPECT_EQ(in_graphics, 0);
  zflshz_c();
  EXPECT_EQ(recorder_log(), "flush;");
}

TEST(EntryPoints, EmptyRecordingSlotAndHook) {
  fresh_table();
  // This is a copy of the template, so emptying slots does not affect other recorders. Static
  // storage keeps its address valid after the test returns.
  static gr_device bare = recorder_template();
  bare.ops.hook = nullptr;
  bare.ops.points = nullptr;
  new_device(&bare, 0);
  set_device(2);
  float x[1] = {1};
  s_int n = 1, code = 3, zero = 0;
  // An empty hook slot is answered with 0 and no error, while an empty points slot raises one.
  EXPECT_EQ(zhookz_(&code, x, &n, nullptr, &zero), 0);
  Outcome o = run_captured([&] { zpntsz_c(x, x, &n); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Inactive device or unimplemented device primitive");
}

TEST(EntryPoints, SignalledClearsTheFlagFirst) {
  fresh_table();
  static gr_device quiet = recorder_template();
  quiet.ops.signalled = nullptr;
  new_device(&quiet, 0);
  set_device(2);
  // The flag is set by hand to imitate a signal in the middle of a primitive. It must be cleared
  // even though this device has no signalled slot to call.
  in_graphics = 1;
  Outcome o = run_captured([] { gr_signalled(); });
  EXPECT_FALSE(o.raised);
  EXPECT_EQ(in_graphics, 0);
  in_graphics = 1;
  open_recorder();
  run_captured([] { gr_signalled(); });
  EXPECT_EQ(recorder_log(), "signalled;");
  EXPECT_EQ(in_graphics, 0);
}

TEST(EntryPoints, GraphicsAskFlagAndAxisSwitch) {
  fresh_table();
  s_int flag = 5;
  S_set_graphics_ask(&flag);
  // Any nonzero request is stored as 1, and the argument comes back holding the old setting: 5
  // turns asking on and returns 0, then 0 turns it off and returns 1.
  EXPECT_EQ(do_graphics_ask, 1);
  EXPECT_EQ(flag, 0);
  flag = 0;
  S_set_graphics_ask(&flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(do_graphics_ask, 0);
  s_int axis = 0;
  // The previous setting comes back both as the result and in the argument.
  EXPECT_EQ(S_do_high_level_axis(&axis), 1);
  EXPECT_EQ(axis, 1);
  axis = 7;  // 2 or more leaves the switch alone
  // The result 0 is the setting left by the call before, so an argument such as 7 serves as a
  // query.
  EXPECT_EQ(S_do_high_level_axis(&axis), 0);
  // The switch is global and was on at the start, so it is turned on again for later tests.
  axis = 1;
  S_do_high_level_axis(&axis);
}

namespace {
float *axis_values = nullptr;
// Stands in for a device that draws its own axis. It keeps the pointer, not the numbers, so the
// test can tell whether the caller's array was passed through, and it sets done to 1 to accept the
// offer.
void rec_axis(s_int *, float *, float *, float *, float *values, char **, s_int *, s_int *, s_int *, s_int *done) {
  axis_values = values;
  *done = 1;
}
}  // namespace

TEST(EntryPoints, AxisOfferPassesValuesForStyle12) {
  fresh_table();
  static gr_device ax = recorder_template();
  ax.ops.axis = rec_axis;
  new_device(&ax, 0);
  set_device(2);
  s_int side = 1, n = 2, flag = 1, style = -12;
  float ll = 1, al = 0, at[2] = {0, 1}, values[2] = {5, 6};
  // Cleared first so that the 1 checked below must come from the axis offer.
  bgrp_[120] = 0;
  EXPECT_EQ(devvaxisz_(&side, &ll, &al, at, values, nullptr, &n, &flag, &style), 1);
  EXPECT_EQ(axis_values, values);
  EXPECT_EQ(bgrp_[120], 1);
}

TEST(Pictures, LinesInPictureModeAreCollectedNotDrawn) {
  fresh_table();
  open_recorder();
  show(false);
  begin_pic();
  zlinsz_c(xs, ys, &three);
  // The fraction shows how the mark is converted: the collected call holds the integer 79, so 79.7
  // is truncated and not rounded to 80.
  bgrp_[14] = 79.7f;
  zpntsz_c(xs, ys, &three);
  s_object *p = end_pic();
  show(true);
  EXPECT_EQ(recorder_log(), "");
  ASSERT_EQ(p->mode, 313);
  s_object *lines = nullptr, *marks = nullptr;
  // The calls are looked up by name, not by position, because a picture can also hold elements
  // that are not calls, such as parameter settings.
  for (long i = 0; i < p->length; i++)
    if (p->value.tree[i]->mode == S_MODE_CALL) {
      if (!std::strcmp(fun_name(p->value.tree[i]), ".Lines")) lines = p->value.tree[i];
      if (!std::strcmp(fun_name(p->value.tree[i]), ".Marks")) marks = p->value.tree[i];
    }
  ASSERT_NE(lines, nullptr);
  // The function name comes first, followed by the x and y vectors, which makes three elements.
  ASSERT_EQ(lines->length, 3);
  for (int k = 1; k <= 2; k++) {
    EXPECT_EQ(lines->value.tree[k]->mode, S_MODE_SINGLE);
    EXPECT_EQ(lines->value.tree[k]->length, 3);
  }
  EXPECT_EQ(lines->value.tree[2]->value.Float[2], 6);
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks->value.tree[3]->mode, S_MODE_INTEGER);
  EXPECT_EQ(marks->value.tree[3]->value.Long[0], 79);
}

TEST(Pictures, WrapDropsThePictureSoFar) {
  fresh_table();
  open_recorder();
  show(false);
  begin_pic();
  zlinsz_c(xs, ys, &three);
  // A wrap in picture mode discards what was collected, so the lines before it vanish and the
  // polygon after it remains.
  zwrapz_();
  zpolyz_c(xs, ys, &three);
  s_object *p = end_pic();
  show(true);
  bool has_lines = false, has_polygon = false;
  for (long i = 0; i < p->length; i++)
    if (p->value.tree[i]->mode == S_MODE_CALL) {
      has_lines |= !std::strcmp(fun_name(p->value.tree[i]), ".Lines");
      has_polygon |= !std::strcmp(fun_name(p->value.tree[i]), ".Polygon");
    }
  EXPECT_FALSE(has_lines);
  EXPECT_TRUE(has_polygon);
}

TEST(Pictures, EndWithoutBegin) {
  fresh_table();
  open_recorder();
  show(false);
  Outcome o = run_captured([] { end_pic(); });
  // The error is caught by run_captured, so this line is still reached and showing is restored.
  show(true);
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), ".Begin.pic() should have been called earlier");
}

TEST(Pictures, DisplayRestoresTheColour) {
  fresh_table();
  page_device();
  bgrp_[9] = 2;
  s_evaluator *ev = S_evaluator;
  s_object *pic = alcvec(313, 2, ev);
  // Inside a picture, a named vector is a parameter setting. It changes the colour for the lines
  // that follow, and the display must put the caller's 2 back afterwards.
  pic->value.tree[0] = singles({3}, "color");
  pic->value.tree[1] = alc_pic_fun(".Lines", 2, xs, ys, 3);
  call_internal(S_gr_disp, 0, {pic});
  EXPECT_EQ(bgrp_[9], 2);
  EXPECT_EQ(recorder_log(), "lines 3 x0=1;");
}

TEST(Pictures, DisplayEvaluatesOtherCallsAndRefusesNonPictures) {
  fresh_table();
  page_device();
  Outcome o = run_captured([] { call_internal(S_gr_disp, 0, {singles({1})}); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Cannot display non-graphics data");
  s_evaluator *ev = S_evaluator;
  s_object *pic = alcvec(313, 2, ev);
  // A .Menu call cannot be replayed from a stored picture and gives an error, whereas the three
  // calls in the second picture pass without error and without output.
  pic->value.tree[0] = alc_pic_fun(".Menu", 0, nullptr, nullptr, 0);
  pic->value.tree[1] = alc_pic_fun(".Redraw", 0, nullptr, nullptr, 0);
  o = run_captured([&] { call_internal(S_gr_disp, 0, {pic}); });
  EXPECT_EQ(last_message(), "Menu interaction meaningless from graphics structure");
  s_object *skip = alcvec(313, 3, ev);
  skip->value.tree[0] = alc_pic_fun(".Initial", 0, nullptr, nullptr, 0);
  skip->value.tree[1] = alc_pic_fun(".Input", 0, nullptr, nullptr, 0);
  skip->value.tree[2] = alc_pic_fun(".Redraw", 0, nullptr, nullptr, 0);
  o = run_captured([&] { call_internal(S_gr_disp, 0, {skip}); });
  EXPECT_FALSE(o.raised);
  EXPECT_EQ(recorder_log(), "");
}

TEST(LowLevel, MarksReusedCyclically) {
  fresh_table();
  page_device();
  bgrp_[14] = 79.5f;
  // With x and y of different lengths the points go out one at a time and y starts over, giving
  // (1,7), (2,8) and (3,7). The second call has equal lengths and a single mark, so one device
  // call carries both points.
  call_internal(S_gr_things, 4, {singles({1, 2, 3}), singles({7, 8}), ints({5})});
  EXPECT_EQ(recorder_log(), "points 1 x0=1;points 1 x0=2;points 1 x0=3;");
  // The mark in force before the call comes back without its fraction, 79 instead of 79.5.
  EXPECT_EQ(bgrp_[14], 79);
  recorder_log().clear();
  call_internal(S_gr_things, 4, {singles({1, 2}), singles({7, 8}), ints({5})});
  EXPECT_EQ(recorder_log(), "points 2 x0=1;");
}

TEST(LowLevel, TextSkipsLeadingBlanks) {
  fresh_table();
  page_device();
  // The three leading blanks are dropped before the device gets the string.
  call_internal(S_gr_things, 7, {singles({1}), singles({2}), chars("   abc"), singles({0})});
  EXPECT_EQ(recorder_log(), "text 'abc' 1 0;");
}

TEST(LowLevel, StructureChecksAndRefusedIndexes) {
  fresh_table();
  Outcome o = run_captured([] { call_internal(S_gr_things, 5, {}); });
  EXPECT_EQ(last_message(), "No active graphics device");
  // Index 1 is accepted without a device and returns S_void, unlike the lines request above.
  EXPECT_EQ(call_internal(S_gr_things, 1, {}), S_void);
  page_device();
  o = run_captured([] { call_internal(S_gr_things, 5, {singles({1})}); });
  EXPECT_EQ(last_message(), "invalid low-level lines structure");
  for (long index : {0, 10, 13, 17, 24, 25, 27, 29, 30}) {
    o = run_captured([&] { call_internal(S_gr_things, index, {}); });
    EXPECT_TRUE(o.raised) << index;
    EXPECT_EQ(last_message(), "Invalid index for graphics primitive") << index;
  }
  // The single y serves all three x values, and the polyline still goes out as one call of 3
  // points, unlike the marks with uneven lengths.
  call_internal(S_gr_things, 5, {singles({1, 2, 3}), singles({0})});
  EXPECT_EQ(recorder_log(), "lines 3 x0=1;");
  recorder_log().clear();
  s_object *items = alcvec(S_MODE_CHARACTER, 2, S_evaluator);
  items->value.Char[0] = c_s_cpy("a", S_evaluator);
  items->value.Char[1] = c_s_cpy("b", S_evaluator);
  s_object *r = call_internal(S_gr_things, 11, {items});
  // The device's menu answer comes back to the caller as an integer object.
  EXPECT_EQ(r->value.Long[0], 2);
  EXPECT_EQ(recorder_log(), "menu :a,b,;");
}

TEST(LowLevel, DistanceToMarks) {
  fresh_table();
  page_device();
  s_evaluator *ev = S_evaluator;
  s_object *pic = alcvec(313, 1, ev);
  // The call is made with three empty arguments that are filled in by hand. Element 0 is the
  // function name, so x, y and the mark are elements 1 to 3.
  s_object *marks = alc_pic_fun(".Marks", 3, nullptr, nullptr, 0);
  marks->value.tree[1] = singles({0, 1});
  marks->value.tree[2] = singles({0, 1});
  marks->value.tree[3] = ints({1});
  pic->value.tree[0] = marks;
  s_object *r = call_internal(gr_distance, 0, {pic, singles({0.9f, 0.9f})});
  ASSERT_EQ(r->length, 3);
  EXPECT_EQ(r->value.tree[0]->value.Float[0], 1);
  EXPECT_EQ(r->value.tree[0]->value.Float[1], 1);
  // The distance is left squared: from (0.9, 0.9) to (1, 1) it is 0.1 * 0.1 + 0.1 * 0.1 = 0.02,
  // not 0.141.
  EXPECT_NEAR(r->value.tree[1]->value.Float[0], 0.02f, 1e-6);
  // Points are counted from 1, so the second point is reported as 2.
  EXPECT_EQ(r->value.tree[2]->value.Long[0], 2);
  s_object *two = alcvec(313, 2, ev);
  s_object *unknown = alcvec(S_MODE_CALL, 1, ev);
  // A call with an unknown function name must be skipped with exactly one warning, and the search
  // goes on past it.
  unknown->value.tree[0] = make_name_object(make_name("foo", ev), ev);
  two->value.tree[0] = unknown;
  two->value.tree[1] = marks;
  Outcome o = run_captured([&] { call_internal(gr_distance, 0, {two, singles({0.9f, 0.9f})}); });
  size_t count = 0;
  for (size_t p = o.err.find("Extra graphics information ignored"); p != std::string::npos;
       p = o.err.find("Extra graphics information ignored", p + 1))
    count++;
  EXPECT_EQ(count, 1u) << o.err;
}

TEST(GraphicsParameters, QueryAllAndBox) {
  fresh_table();
  page_device();
  s_object *all = call_internal(S_gr_set, 1, {});
  ASSERT_EQ(all->length, 10);
  // The order of the ten parameters is part of the result: lengths and names are matched by
  // position.
  const long lengths[10] = {6, 4, 4, 1, 1, 1, 1, 1, 1, 1};
  const char *names[10] = {"transformation", "clip", "box", "rotation", "char.rotation",
                           "color", "line.type", "line.width", "char.size", "font"};
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(all->value.tree[i]->length, lengths[i]);
    EXPECT_STREQ(all->value.tree[i]->name, names[i]);
  }
  s_object *box = all->value.tree[2];
  // The box is in points, 72 to the inch: 11 * 72 = 792 and 8.5 * 72 = 612.
  EXPECT_EQ(box->value.Float[2], 792);
  EXPECT_EQ(box->value.Float[3], 612);
}

TEST(GraphicsParameters, SetReturnsOldValues) {
  fresh_table();
  page_device();
  bgrp_[9] = 2;
  call_internal(S_gr_set, 3, {});  // reset the state to the defaults
  s_object *old = call_internal(S_gr_set, 0, {singles({4}, "color")});
  EXPECT_EQ(old->value.Float[0], 2);  // synchronised from the device first
  EXPECT_EQ(bgrp_[9], 4);
  call_internal(S_gr_set, 0, {singles({90}, "rotation")});
  // One named parameter drives two slots of the block, so both have to follow.
  EXPECT_EQ(bgrp_[13], 90);
  EXPECT_EQ(bgrp_[47], 90);
  // The order differs on the two sides. The parameter is x low, y low, x high, y high, while the
  // block keeps the x pair before the y pair, so 10 lands in bgrp_[61] and 5 in bgrp_[63].
  call_internal(S_gr_set, 0, {singles({0, 0, 10, 5}, "clip")});
  EXPECT_EQ(bgrp_[60], 0);
  EXPECT_EQ(bgrp_[61], 10);
  EXPECT_EQ(bgrp_[63], 5);
  EXPECT_EQ(bgrp_[64], 0);
  s_object *clip = call_internal(S_gr_set, 1, {chars("clip")});
  EXPECT_EQ(clip->value.Float[2], 10);
  EXPECT_EQ(clip->value.Float[3], 5);
  // The two 7s sit in the off-diagonal places and read back as 0; only the scales 2 and 3 and the
  // shifts 10 and 20 are kept.
  call_internal(S_gr_set, 0, {singles({2, 7, 7, 3, 10, 20}, "transformation")});
  s_object *t = call_internal(S_gr_set, 1, {chars("transformation")});
  const float want[6] = {2, 0, 0, 3, 10, 20};
  for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(t->value.Float[k], want[k]) << k;
  // A short value keeps the places it does not give.
  call_internal(S_gr_set, 0, {singles({4}, "transformation")});
  t = call_internal(S_gr_set, 1, {chars("transformation")});
  EXPECT_FLOAT_EQ(t->value.Float[0], 4);
  EXPECT_FLOAT_EQ(t->value.Float[3], 3);
  EXPECT_FLOAT_EQ(t->value.Float[5], 20);
  // The box can be queried but not changed: the old value is returned and the page width stays at
  // 11 inches.
  s_object *box = call_internal(S_gr_set, 0, {singles({1, 2, 3, 4}, "box")});
  EXPECT_EQ(box->value.Float[2], 792);
  EXPECT_EQ(bgrp_[97], 11);
  // An unknown parameter name gives S_void, while a value with no name at all is reported by a
  // message.
  EXPECT_EQ(call_internal(S_gr_set, 0, {singles({1}, "nonesuch")}), S_void);
  Outcome o = run_captured([] { call_internal(S_gr_set, 0, {alcvec(S_MODE_CALL, 1, S_evaluator)}); });
  EXPECT_EQ(last_message(), "Un-named graphics parameter ignored");
}

TEST(GraphicsParameters, SetAListGivesAPicture) {
  fresh_table();
  page_device();
  // Several settings can be given in one list, with the name of each element choosing its
  // parameter. The answer is then a picture object with one element for each setting.
  s_object *l = alcvec(S_MODE_LIST, 2, S_evaluator);
  l->value.tree[0] = singles({5}, "color");
  l->value.tree[1] = singles({2}, "line.type");
  s_object *r = call_internal(S_gr_set, 0, {l});
  EXPECT_EQ(r->mode, 313);
  EXPECT_EQ(r->length, 2);
}

TEST(GraphicsParameters, NoDevice) {
  fresh_table();
  Outcome o = run_captured([] { call_internal(S_gr_set, 1, {}); });
  EXPECT_EQ(last_message(), "No active graphics device");
}

TEST(LowLevel, TransformConvertsEachVectorOnce) {
  fresh_table();
  page_device();
  bgrp_[35] = 10, bgrp_[36] = 2, bgrp_[37] = 20, bgrp_[38] = 3;  // device = 2 x + 10, 3 y + 20
  float x[3] = {1, 2, 3}, y[1] = {1};
  // The vectors have separate lengths, and y must be converted once, not once for each x: 3 * 1 +
  // 20 = 23, which a second pass would turn into 89. For x, 2 * 3 + 10 = 16.
  gr_transform(x, y, 3, 1, 0);
  EXPECT_EQ(x[0], 12);
  EXPECT_EQ(x[2], 16);
  EXPECT_EQ(y[0], 23);
  // The inverse also goes through the picture transformation in gr_state, so that is reset first.
  // The device part then undoes the step above: (16 - 10) / 2 = 3 and (23 - 20) / 3 = 1.
  call_internal(S_gr_set, 3, {});
  gr_transform(x, y, 3, 1, 1);
  EXPECT_EQ(x[2], 3);
  EXPECT_EQ(y[0], 1);
  // A zero x scale has no inverse, so converting back must raise an error instead of dividing by
  // zero.
  gr_state[0] = 0;  // a singular picture transformation
  Outcome o = run_captured([&] { gr_transform(x, y, 3, 1, 1); });
  EXPECT_EQ(last_message(), "Invalid (i.e., singular) transformation matrix");
}

TEST(LowLevel, DistanceToMarksWithoutPoints) {
  fresh_table();
  page_device();
  s_evaluator *ev = S_evaluator;
  s_object *pic = alcvec(313, 1, ev);
  s_object *marks = alc_pic_fun(".Marks", 3, nullptr, nullptr, 0);
  // Only the mark is filled in; x and y stay empty, so there is no nearest point, yet the result
  // keeps its three elements.
  marks->value.tree[3] = ints({1});
  pic->value.tree[0] = marks;
  s_object *r = call_internal(gr_distance, 0, {pic, singles({0, 0})});
  ASSERT_EQ(r->length, 3);
  uint32_t bits;
  // NA is a NaN and compares unequal to itself, so the bit pattern is checked instead. memcpy gets
  // the bits without reading a float through an integer pointer.
  std::memcpy(&bits, &r->value.tree[1]->value.Float[0], 4);
  EXPECT_EQ(bits, 0x7ff00001u);  // the single NA
}
