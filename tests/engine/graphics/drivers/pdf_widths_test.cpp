// The PDF device's width tables against the published metrics of the standard fonts.
#include <gtest/gtest.h>

#include "graphics/drivers/pdf.h"

namespace {

// Width tables are looked up by one-based font number and then by character code. Two fonts are
// compared with sample values, and all 35 are checked for zero, positive or absent entries. The
// helper subtracts one for the zero-based array, and a null pointer marks a font without a table,
// so pointers are tested before indexing.
const short *font(int n) { return pdf_font_widths[n - 1]; }

TEST(PdfWidths, HelveticaSamples) {
  const short *w = font(1);
  // Ends the test here, because the next line would dereference a null table.
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[' '], 278);
  EXPECT_EQ(w['A'], 667);
  EXPECT_EQ(w['W'], 944);
  EXPECT_EQ(w['a'], 556);
  EXPECT_EQ(w['i'], 222);
  EXPECT_EQ(w['m'], 833);
  EXPECT_EQ(w['0'], 556);
  for (int c = 24; c <= 31; c++) EXPECT_EQ(w[c], 333) << c;
  EXPECT_EQ(w[128], 350);  // bullet
}

TEST(PdfWidths, TimesRomanSamples) {
  const short *w = font(3);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[' '], 250);
  EXPECT_EQ(w['A'], 722);
  EXPECT_EQ(w['a'], 444);
  EXPECT_EQ(w['i'], 278);
  EXPECT_EQ(w['m'], 778);
  EXPECT_EQ(w['0'], 500);
}

TEST(PdfWidths, UnusedCodesAreZeroAndFixedFontsHaveNoTable) {
  int tables = 0;
  for (int n = 1; n <= 35; n++) {
    const short *w = font(n);
    bool fixed = n == 2 || n == 7 || n == 8 || n == 9 || n == 13 || n == 35;
    EXPECT_EQ(w == nullptr, fixed) << n;
    if (!w) continue;
    tables++;
    for (int c = 0; c <= 23; c++) EXPECT_EQ(w[c], 0) << n << " " << c;
    for (int c : {127, 159, 160, 173}) EXPECT_EQ(w[c], 0) << n << " " << c;
    for (int c = 32; c <= 126; c++) EXPECT_GT(w[c], 0) << n << " " << c;
  }
  // 35 fonts less the six fixed ones.
  EXPECT_EQ(tables, 29);
}

}  // namespace
