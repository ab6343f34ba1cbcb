// Defaults, regions and scaling over a plain parameter block; expected values
// worked out by hand from the geometry of each case.
#include <gtest/gtest.h>

#include <cmath>

#include "core/evaluator/startup.h"
#include "recorder.h"
#include "../../core/interface/fortran_test_util.h"

namespace {

// Checks how device size, margins and layout become the figure, plot and clip regions, reading the
// results straight from the slots of the shared parameter block. Each test starts from the default
// 1000 by 800 device; one that needs another size calls open_device again, which resets the block
// and empties the recording. A request that does not fit leaves a "report" entry and a fallback
// region, and the tests look at both.
class Regions : public testing::Test {
 protected:
  void SetUp() override {
    S_init(0, nullptr);
    open_device();
  }
};

TEST_F(Regions, DefaultsOnTheReferenceDevice) {
  // 1000 x 800 rasters at 0.01 inch: a 10 x 8 inch device, 0.1 x 0.16 inch characters.
  EXPECT_FLOAT_EQ(AM(G_RSZ), 0.01f);
  EXPECT_FLOAT_EQ(AM(G_DIN), 10.0f);
  EXPECT_FLOAT_EQ(AM(G_DIN + 1), 8.0f);
  EXPECT_FLOAT_EQ(AM(G_CIN), 0.1f);
  EXPECT_FLOAT_EQ(AM(G_CIN + 1), 0.16f);
  // margins of 5.1 4.1 4.1 2.1 lines of 0.16 inch
  EXPECT_NEAR(AM(G_MAI), 0.816, 1e-6);
  EXPECT_NEAR(AM(G_MAI + 1), 0.656, 1e-6);
  EXPECT_NEAR(AM(G_MAI + 2), 0.656, 1e-6);
  EXPECT_NEAR(AM(G_MAI + 3), 0.336, 1e-6);
  EXPECT_EQ(AM(G_PTY), 'm');
  // the plot fills the device inside the margins
  EXPECT_NEAR(AM(G_PLT), 0.0656, 1e-6);
  // Margins are stored bottom, left, top, right, but regions left, right, bottom, top. So the left
  // margin gives 0.656 / 10 = 0.0656 and the right one 1 - 0.336 / 10, while G_PLT + 2 uses the
  // first margin.
  EXPECT_NEAR(AM(G_PLT + 1), 1 - 0.0336, 1e-6);
  EXPECT_NEAR(AM(G_PLT + 2), 0.816 / 8, 1e-6);
  EXPECT_NEAR(AM(G_PLT + 3), 1 - 0.656 / 8, 1e-6);
  EXPECT_NEAR(AM(G_PIN), 10 - 0.656 - 0.336, 1e-5);
  EXPECT_NEAR(AM(G_PIN + 1), 8 - 0.816 - 0.656, 1e-5);
  EXPECT_EQ(AM(G_SCALED), 3);
  // the clip box is the plot region in rasters
  EXPECT_NEAR(AM(G_CLIP), 65.6, 1e-3);
  // Each fraction times the device extent: 0.9664 of 1000 is 966.4, and 1 - 0.656 / 8 = 0.918 of
  // 800 is 734.4.
  EXPECT_NEAR(AM(G_CLIP + 1), 966.4, 1e-3);
  EXPECT_NEAR(AM(G_CLIP + 2), 81.6, 1e-3);
  EXPECT_NEAR(AM(G_CLIP + 3), 734.4, 1e-3);
  EXPECT_EQ(AM(G_ERR), 0);
  EXPECT_EQ(AM(G_XPD), 0);
  EXPECT_EQ(AM(G_OMO), 0);
  EXPECT_EQ(AM(G_NEW), 0);
}

TEST_F(Regions, DefaultsKeepDeviceSlotsAndRepeat) {
  AM(G_ASK) = 1;
  float before[200];
  defltz_();
  // The snapshot is taken after one run of the defaults, so the loop compares two successive runs.
  // Equality is exact: a slot that drifts or holds a NaN fails.
  std::copy(bgrp_, bgrp_ + 200, before);
  defltz_();
  for (int i = 0; i < 200; i++) EXPECT_EQ(before[i], bgrp_[i]) << "slot " << i + 1;
  EXPECT_EQ(AM(G_ASK), 1);
  EXPECT_EQ(AM(G_DX2), 1000);
}

TEST_F(Regions, SetmfFiveOnSquareDevice) {
  open_device(800, 800);
  f_int n = 5, m = 4, rows = 0, cols = 0, byrows = 1;
  float aspect = 1;
  setmf_(&n, &aspect, &m, &rows, &cols, &byrows);
  EXPECT_EQ(rows, 3);  // integer part of sqrt(5) + 0.999
  // Five figures in 3 rows need a second column, which leaves one of the 6 cells empty.
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(AM(G_FTY), 'r');
  EXPECT_EQ(AM(G_PTY), 'a');
}

TEST_F(Regions, NextFigureByRowsAndColumns) {
  f_int r = 2, c = 2;
  mfrowz_(&r, &c);
  // Starts in the last cell of the 2 by 2 layout, so the next figure wraps to (1, 1), raises the
  // frame count and ejects the page.
  AM(G_MFG) = 2, AM(G_MFG + 1) = 2;
  float frm = AM(G_FRM);
  nextz_();
  EXPECT_EQ(AM(G_MFG), 1);
  EXPECT_EQ(AM(G_MFG + 1), 1);
  EXPECT_EQ(AM(G_FRM), frm + 1);
  EXPECT_EQ(of("eject").size(), 1u);
  // Without this the eject recorded above would fail the final check that none happened.
  rec.clear();
  mfcolz_(&r, &c);
  // By columns the row moves first: after (2, 1) comes (1, 2), on the same page. By rows it would
  // have been (2, 2).
  AM(G_MFG) = 2, AM(G_MFG + 1) = 1;
  nextz_();
  EXPECT_EQ(AM(G_MFG), 1);
  EXPECT_EQ(AM(G_MFG + 1), 2);
  EXPECT_TRUE(of("eject").empty());
}

TEST_F(Regions, SquareFigureOnWideDevice) {
  open_device(600, 400);  // 6 x 4 inches
  AM(G_FTY) = 's';
  zzfigz_();
  // The square takes the full 4 inch height. Of the 6 inch width 2 inches remain, 1 on each side,
  // so the figure runs from 1/6 to 5/6.
  EXPECT_NEAR(AM(G_FIG), 1.0 / 6, 1e-6);
  EXPECT_NEAR(AM(G_FIG + 1), 5.0 / 6, 1e-6);
  EXPECT_NEAR(AM(G_FIG + 2), 0, 1e-6);
  EXPECT_NEAR(AM(G_FIG + 3), 1, 1e-6);
}

TEST_F(Regions, FigureInInchesTooLargeIsCut) {
  open_device(400, 400);
  float w = 5, h = 5;
  infigz_(&w, &h);
  ASSERT_EQ(of("report").size(), 1u);
  EXPECT_EQ(of("report")[0].text, "Figure specified in inches too large (in zzfigz)");
  // The device is 400 * 0.01 = 4 inches each way, so the 5 inches asked for are cut to 4 after the
  // report.
  EXPECT_NEAR(AM(G_FIN), 4, 1e-5);
  EXPECT_NEAR(AM(G_FIN + 1), 4, 1e-5);
}

TEST_F(Regions, MarginsLargerThanFigure) {
  // Bottom and top alone exceed the 8 inch height, even counted in lines: 80 * 0.16 = 12.8 inches.
  float b = 40, l = 1, t = 40, r = 1;
  spmarz_(&b, &l, &t, &r);
  ASSERT_FALSE(of("report").empty());
  EXPECT_EQ(of("report")[0].text, "Computed plot of type m does not fit (in zzpltz)");
  EXPECT_EQ(AM(G_PLT), 0);
  EXPECT_EQ(AM(G_PLT + 1), 1);
}

TEST_F(Regions, LayoutOfNoRowsOrColumnsDoesNotFit) {
  // cells of no height or width: reported like a negative layout, and the
  // figure falls back to the whole outer region
  const f_int layouts[3][2] = {{0, 1}, {2, 0}, {0, 0}};
  for (const auto &l : layouts) {
    // Reopening drops the previous layout's reports and regions, so entry 0 below belongs to this
    // layout.
    open_device();
    f_int rows = l[0], cols = l[1];
    mfrowz_(&rows, &cols);
    ASSERT_FALSE(of("report").empty()) << rows << " x " << cols;
    EXPECT_EQ(of("report")[0].text, "Computed figure of type m does not fit (in zzfigz)");
    EXPECT_EQ(AM(G_FIG), 0);
    EXPECT_EQ(AM(G_FIG + 1), 1);
    EXPECT_EQ(AM(G_FIG + 2), 0);
    EXPECT_EQ(AM(G_FIG + 3), 1);
  }
}

TEST_F(Regions, OuterMarginModeRestores) {
  float b = 1, l = 1, t = 1, r = 1;
  spomaz_(&b, &l, &t, &r);
  grz::set_usr(2, 5, -1, 1);
  float keep[12];
  for (int i = 0; i < 4; i++) keep[i] = AM(G_USR + i), keep[4 + i] = AM(G_PLT + i), keep[8 + i] = AM(G_FIG + i);
  const f_int on = 1, off = 0;
  spomoz_(&on);
  float ext[4] = {AM(G_USR), AM(G_USR + 1), AM(G_USR + 2), AM(G_USR + 3)};
  spomoz_(&on);  // a second entry changes nothing
  for (int i = 0; i < 4; i++) EXPECT_EQ(ext[i], AM(G_USR + i));
  // Had the second entry saved the current values again, leaving would bring back the outer margin
  // coordinates instead of those in keep.
  spomoz_(&off);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(keep[i], AM(G_USR + i));
    EXPECT_EQ(keep[4 + i], AM(G_PLT + i));
    EXPECT_EQ(keep[8 + i], AM(G_FIG + i));
  }
}

TEST_F(Regions, CharacterSizeOnDeviceWithoutScaling) {
  // With this slot at 0 both size calls must leave the character size alone; once it is 1 again,
  // the same factor of 2 doubles it.
  AM(G_KIND) = 0;
  float cin = AM(G_CIN), c = 2, h = 1;
  spcexz_(&c);
  spcsiz_(&h);
  EXPECT_EQ(cin, AM(G_CIN));
  AM(G_KIND) = 1;
  spcexz_(&c);
  EXPECT_FLOAT_EQ(AM(G_CIN), 2 * cin);
  EXPECT_FLOAT_EQ(AM(G_CEX), 2);
}

}  // namespace
