// The display list: recording with parameter changes, dumping, replay with
// the error-reporting slot, copying between devices of different geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/device/device.h"
#include "graphics/device/displaylist.h"
#include "graphics/device/graphics.h"
#include "test_devices.h"

using namespace gr_test;

namespace {

// Sends primitives through the recording entry points, then checks the entries in the current
// device's display list and what a replay sends to the recorder. zejecz_c starts a page with a
// full parameter block; a later primitive adds its own entry, with a change entry before it when
// parameters differ from those last recorded. bgrp_ is the live block of the current device, so
// the tests write to it to cause such changes. A copy takes its scale from the geometry of both
// devices, so unit_regions runs on each of them first.
float xs[3] = {1, 2, 3}, ys[3] = {4, 5, 6};
s_int three = 3;

std::string dump() {
  s_int verbose = 1;
  return run_captured([&] { S_dump_displaylist(&verbose); }).out;
}

// A page geometry the copy can scale: whole-device figure and plot regions
// and unit user coordinates, with the device size in inches.
void unit_regions(float width_in, float height_in) {
  // The comma operators keep all four writes inside the loop. For s = 40 they set bgrp_[39] to
  // bgrp_[42], which are slots 40 to 43, to 0, 1, 0, 1.
  for (int s : {40, 44, 61}) bgrp_[s - 1] = 0, bgrp_[s] = 1, bgrp_[s + 1] = 0, bgrp_[s + 2] = 1;
  bgrp_[97] = width_in;
  bgrp_[98] = height_in;
  // Origin 0 and scale equal to the raster size map 0..1 onto the whole page. The size is read
  // from the live block, so the device must be open and current before this runs.
  bgrp_[35] = 0, bgrp_[36] = bgrp_[22], bgrp_[37] = 0, bgrp_[38] = bgrp_[24];  // user to device
  bgrp_[31] = 0, bgrp_[32] = bgrp_[22], bgrp_[33] = 0, bgrp_[34] = bgrp_[24];  // clip box
  bgrp_[17] = 1;
}

/* The value the last parameter-change entry gives a slot, NaN when none. */
float last_diff(int slot) {
  float v = NAN;
  // The walk does not stop at a match, so a later entry overrides an earlier one. Slot numbers and
  // values alternate in pairs, and n counts floats, not pairs.
  for (gr_display_entry *e = cur_device->displaylist->first; e; e = e->next)
    if (e->kind == DISPLAY_DIFFPAR)
      for (s_int i = 0; i + 1 < e->u.diff.n; i += 2)
        if ((int)e->u.diff.pairs[i] == slot) v = e->u.diff.pairs[i + 1];
  return v;
}

}  // namespace

TEST(DisplayList, PolylineAfterNewPage) {
  fresh_table();
  open_recorder();
  zejecz_c();
  zlinsz_c(xs, ys, &three);  // the recorder reports a pen position: a change
  EXPECT_EQ(dump(), "Device 2\n3 entries in displaylist\nDISPLAY_INITPAR\nDISPLAY_DIFFPAR\nDISPLAY_LINES n=3\n");
  zlinsz_c(xs, ys, &three);  // same pen position: no change entry
  zpolyz_c(xs, ys, &three);  // slot 121 becomes 1: a change, and no " n="
  char abc[] = "abc";
  float adj = 0.5f;
  ztextz_c(xs, ys, abc, &three, &adj);
  // One page block, two change entries and four primitives make seven; the text adds no change
  // entry.
  EXPECT_EQ(dump(),
            "Device 2\n7 entries in displaylist\nDISPLAY_INITPAR\nDISPLAY_DIFFPAR\nDISPLAY_LINES n=3\n"
            "DISPLAY_LINES n=3\nDISPLAY_DIFFPAR\nDISPLAY_POLYGON\nDISPLAY_TEXT string=abc\n");
}

TEST(DisplayList, PolygonSetsNewButPolylineDoesNot) {
  fresh_table();
  open_recorder();
  bgrp_[120] = 0;
  zlinsz_c(xs, ys, &three);
  EXPECT_EQ(bgrp_[120], 0);
  zpolyz_c(xs, ys, &three);
  EXPECT_EQ(bgrp_[120], 1);
}

TEST(DisplayList, NotANumberIsRecordedBeforeEveryPrimitive) {
  fresh_table();
  open_recorder();
  zejecz_c();
  // NaN is unequal even to itself, so this slot looks changed at each comparison and all three
  // calls record a change entry.
  bgrp_[99] = NAN;
  for (int i = 0; i < 3; i++) zpntsz_c(xs, ys, &three);
  int diffs = 0;
  for (gr_display_entry *e = cur_device->displaylist->first; e; e = e->next)
    if (e->kind == DISPLAY_DIFFPAR) diffs++;
  EXPECT_EQ(diffs, 3);
}

TEST(DisplayList, ReplayRestoresTheErrSlotOfThePage) {
  fresh_table();
  open_recorder();
  bgrp_[95] = 5;
  zejecz_c();
  zlinsz_c(xs, ys, &three);
  // The live slot is cleared after recording, so the 5 seen after the replay can only come from
  // the page's block.
  bgrp_[95] = 0;
  recorder_log().clear();
  S_draw_displaylist();
  EXPECT_EQ(bgrp_[95], 5);
  EXPECT_EQ(recorder_log(), "clear;lines 3 x0=1;");
  // No initial block and no change to slot 96: it ends at 0.
  disp_free_list(cur_device->displaylist);
  disp_zlinsz(xs, ys, 3);
  bgrp_[95] = 7;
  S_draw_displaylist();
  EXPECT_EQ(bgrp_[95], 0);
}

TEST(DisplayList, CopyAdaptsToTheTargetGeometry) {
  fresh_table();
  gr_device *src = open_recorder(3300, 2550, 1.0f / 300);
  unit_regions(11, 8.5f);
  zejecz_c();
  zlinsz_c(xs, ys, &three);
  open_recorder(10000, 10000, 1.0f / 1000);
  // The width is the tighter fit: 10/11 is less than 10/8.5. The height becomes 8.5 * 10/11 =
  // 7.727273 inches, and half of the remaining 2.272727 goes below, which is 1.136364 inches or
  // 1136.36 units.
  unit_regions(10, 10);
  s_int from = src->number;
  S_copy_displaylist(&from);
  EXPECT_EQ(cur_device->displaylist->resize, 1);
  // 10 by 7.727273 inches, centred vertically: 1136.36 device units below.
  EXPECT_NEAR(last_diff(37), 10000, 0.5);
  EXPECT_NEAR(last_diff(39), 7727.2727, 0.5);
  EXPECT_NEAR(last_diff(38), 1136.3636, 0.5);
  // Slots 46 and 47 hold the bottom and top as fractions of the page, hence 7.727273/10 and
  // 1.136364/10.
  EXPECT_NEAR(last_diff(47) - last_diff(46), 0.7727273, 1e-5);
  EXPECT_NEAR(last_diff(46), 0.1136364, 1e-5);
  EXPECT_EQ(last_diff(98), 10);
  EXPECT_EQ(last_diff(99), 10);
  EXPECT_EQ(dump().substr(0, 9), "Device 3\n");
  recorder_log().clear();
  S_draw_displaylist();
  // Only the parameters are adapted; the recorded points keep their user coordinates, so x0 is
  // still 1.
  EXPECT_EQ(recorder_log(), "clear;lines 3 x0=1;");
}

TEST(DisplayList, CopyFromItselfAndOntoADeviceWithoutAList) {
  fresh_table();
  gr_device *d = open_recorder();
  zejecz_c();
  zlinsz_c(xs, ys, &three);
  s_int me = d->number;
  // With source and target the same, the list must come out neither emptied nor doubled.
  S_copy_displaylist(&me);
  EXPECT_EQ(dump(), "Device 2\n3 entries in displaylist\nDISPLAY_INITPAR\nDISPLAY_DIFFPAR\nDISPLAY_LINES n=3\n");
  open_recorder();
  // This takes the list away from device 3, the target; the source still has one, so the error
  // below is about the target.
  S_inhibit_displaylist();
  Outcome o = run_captured([&] { S_copy_displaylist(&me); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "No display list for this device");
  s_int bad = 9;
  o = run_captured([&] { S_copy_displaylist(&bad); });
  EXPECT_EQ(last_message(), "Invalid device number");
  EXPECT_EQ(dump(), "Device 3\nNo display list for this device\n");
  EXPECT_EQ(run_captured([] { S_draw_displaylist(); }).out, "No display list for this device\n");
}

TEST(DisplayList, RgbaImageEntry) {
  fresh_table();
  gr_device *a = open_recorder();
  zejecz_c();
  float g[2] = {0, 1}, z[1] = {0.5f};
  // The colour table is split over four parallel arrays: entry 0 is 255, 0, 0, 255 and entry 1 is
  // 0, 255, 0, 255.
  s_int two = 2, one = 1, k = 2, r[2] = {255, 0}, gg[2] = {0, 255}, b[2] = {0, 0}, al[2] = {255, 255};
  float lo = 0, hi = 1, na = -1;
  zimagrgbaz_(g, g, z, &two, &two, &one, &lo, &hi, &na, r, gg, b, al, &k);
  EXPECT_EQ(bgrp_[120], 1);
  open_recorder();
  s_int from = a->number;
  S_copy_displaylist(&from);
  std::string d = dump();
  EXPECT_NE(d.find("DISPLAY_IMAGE_RGBA\n"), std::string::npos) << d;
  recorder_log().clear();
  S_draw_displaylist();
  EXPECT_EQ(recorder_log(), "clear;image_rgba 2 2;");
}

TEST(DisplayList, UnknownKindWarnsWhenFreed) {
  fresh_table();
  gr_display_entry *e = disp_new_entry();
  e->kind = 9;
  Outcome o = run_captured([&] { disp_free_entry(e); });
  EXPECT_TRUE(has(o.err, "Unrecognized display list entry type 9")) << o.err;
}

TEST(DisplayList, InitBlockOfOtherLengthIsReported) {
  fresh_table();
  open_recorder();
  float block[10] = {};
  Outcome o = run_captured([&] { disp_zinitz(block, 10); });
  EXPECT_EQ(o.out, "*** n should be 200 ***\n");
}
