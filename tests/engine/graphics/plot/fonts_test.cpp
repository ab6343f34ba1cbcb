// Stroke fonts over the recording stand-in: lengths with the device's
// characters and with a small synthetic font whose every glyph spans -4 .. 8,
// the quarter-turn spacing, the refusal of short fonts and the reading of
// stroke strings.
#include <gtest/gtest.h>

#include <string>

#include "../grz/recorder.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/olds_bridge.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "graphics/plot/frame.h"

extern "C" {
float flengz_(const char *string, const f_int *font);
float fdeltz_(float *pl, float *pr, float *pt, float *pb, float *cl, float *cr, float *ct, float *cb,
              const float *angle);
void ptfont_(const f_int *font, f_int *left, f_int *right, f_int *data);
void fdraw_(const char *glyph, const float *x, const float *y, const float *sx, const float *sy, const float *angle);
}

namespace {

class Fonts : public testing::Test {
 protected:
  s_evaluator *ev = nullptr;
  void SetUp() override {
    S_init(0, nullptr);
    ev = S_evaluator;
    open_device();
    rec.clear();
  }
  s_object *chr(const std::string &s, const char *name, long n = 1) {
    s_object *h = alcvec(S_MODE_CHARACTER, n, ev);
    for (long i = 0; i < n; i++) h->value.Char[i] = c_s_cpy(s.c_str(), ev);
    h->name = const_cast<char *>(make_name(name, ev)->text);
    return h;
  }
  // A font of `glyphs` glyphs, each from -4 ("I") to 8 ("U").
  f_int font(long glyphs = 95) {
    s_object *l = alcvec(S_MODE_LIST, 3, ev);
    l->value.tree[0] = chr(std::string((size_t)glyphs, 'I'), "left");
    l->value.tree[1] = chr(std::string((size_t)glyphs, 'U'), "right");
    l->value.tree[2] = chr("IMUM", "Data", glyphs);
    return make_version2(l, 0, ev);
  }
  float length(const char *s, f_int f, float crt, float srt) {
    AM(G_CRT) = crt, AM(G_SRT) = srt;
    return flengz_(s, &f);
  }
};

TEST_F(Fonts, DeviceCharactersAreEighteenUnitsWide) {
  EXPECT_FLOAT_EQ(length("abc", 0, 0, 0), 54);
  EXPECT_FLOAT_EQ(length("", 0, 0, 0), 0);
}

TEST_F(Fonts, LengthsAlongAndAcrossTheString) {
  f_int f = font();
  EXPECT_FLOAT_EQ(length("abc", f, 0, 0), 36);   // three glyphs of width 12 side by side
  EXPECT_FLOAT_EQ(length("", f, 30, 30), 0);
  EXPECT_FLOAT_EQ(length("abcd", f, 90, 0), 32 * 4 + 10);
  EXPECT_FLOAT_EQ(length("abcd", f, 0, 90), length("abcd", f, 270, 0));
  EXPECT_FLOAT_EQ(length("abc", f, 360, 0), 36);
  EXPECT_FLOAT_EQ(length("a\001b", f, 0, 0), 24);  // a character without a glyph is skipped
}

TEST_F(Fonts, SpacingAtAnAngleTakesTheShorterSeparation) {
  float pl = 0, pr = 10, pt = 22, pb = -10, cl = 0, cr = 10, ct = 22, cb = -10, a = 45;
  // side by side: 10 / cos 45 = 14.14; one above the other: 32 / sin 45 = 45.25
  EXPECT_NEAR(fdeltz_(&pl, &pr, &pt, &pb, &cl, &cr, &ct, &cb, &a), 14.1421f, 1e-3);
}

TEST_F(Fonts, ShortFontsAreRefused) {
  f_int f = font(94), l, r, d;
  EXPECT_ANY_THROW(ptfont_(&f, &l, &r, &d));
}

TEST_F(Fonts, StrokesSplitAtTabsAndALoneXIsDropped) {
  const float zero = 0, one = 1;
  fdraw_("\tMMQQ\tMMQ", &zero, &zero, &one, &one, &zero);
  auto lines = of("lines");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].x.size(), 2u);
  EXPECT_EQ(lines[1].x.size(), 1u);
  // a stroke of more than 100 points is drawn whole
  rec.clear();
  std::string many;
  for (int i = 0; i < 150; i++) many += "MM";
  fdraw_(many.c_str(), &zero, &zero, &one, &one, &zero);
  size_t pts = 0;
  for (auto &p : of("lines")) pts += p.x.size();
  EXPECT_EQ(pts, 150u);
}

}  // namespace
