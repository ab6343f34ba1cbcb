// The print-length measure: the worked examples, and that the arguments
// after every conversion stay in step with the format.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/connections/console.h"

TEST(Printflen, WorkedExamples) {
  EXPECT_EQ(S_printflen("%d", 1), 24);
  EXPECT_EQ(S_printflen("%.3d", 1), 32);
  EXPECT_EQ(S_printflen("%f", 1.0), 35);
  EXPECT_EQ(S_printflen("%.0f", 1.0), 24);
  EXPECT_EQ(S_printflen("%g", 1.0), 35);
  EXPECT_EQ(S_printflen("%.0g", 1.0), 30);
  EXPECT_EQ(S_printflen("%+d", 1), 25);
  EXPECT_EQ(S_printflen("%30d", 1), 30);
  EXPECT_EQ(S_printflen("%5.2s", "abcdef"), 5);
  EXPECT_EQ(S_printflen("%%"), 1);
  EXPECT_EQ(S_printflen("abc%dxyz", 1), 30);
  EXPECT_EQ(S_printflen("%s", static_cast<const char *>(nullptr)), 6);
  EXPECT_EQ(S_printflen("%s|%c", "hello", 'x'), 7);
  EXPECT_EQ(S_printflen("%*d", -40, 1), 40);          // a negative width counts as its size
  EXPECT_EQ(S_printflen("%.*s", 3, "abcdef"), 3);
  EXPECT_EQ(S_printflen("%.*s", -7, "abcdef"), 6);    // below -1: no precision
  EXPECT_EQ(S_printflen("%ld%D", 1L, 2L), 48);
  EXPECT_EQ(S_printflen("ab%"), 2);                   // ends inside a conversion
}

TEST(Printflen, CountConversionStoresTheMeasureSoFar) {
  int n = -1;
  long ln = -1;
  short hn = -1;
  EXPECT_EQ(S_printflen("abc%n%ln%hnxy", &n, &ln, &hn), 5);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ln, 3);
  EXPECT_EQ(hn, 3);
}

TEST(Printflen, WideAndSizedArgumentsKeepLaterArgumentsInStep) {
  // Each of these once read its argument as nothing, so the %s after it
  // took a number as a text pointer.
  EXPECT_EQ(S_printflen("%zu%s", static_cast<size_t>(7), "abcd"), 28);
  EXPECT_EQ(S_printflen("%lld%s", 7LL, "abcd"), 28);
  EXPECT_EQ(S_printflen("%Lf%s", 1.0L, "abcd"), 39);
  EXPECT_EQ(S_printflen("%a%s", 1.0, "abcd"), 39);
}

TEST(Printflen, IsAnUpperBoundForTableConversions) {
  char buf[256];
  struct {
    const char *fmt;
    double x;
  } cases[] = {{"%g", -1.2345678901234567e-300}, {"%e", -1e300}, {"%.10e", 1e-300},
               {"%+.15g", -2.5e307}, {"%f", -123456.789}};
  for (auto &c : cases) {
    int real = snprintf(buf, sizeof buf, c.fmt, c.x);
    EXPECT_GE(S_printflen(c.fmt, c.x), real) << c.fmt;
  }
  int real = snprintf(buf, sizeof buf, "%+ld|%lx|%p", -9223372036854775807L - 1, ~0UL,
                      static_cast<void *>(buf));
  EXPECT_GE(S_printflen("%+ld|%lx|%p", -9223372036854775807L - 1, ~0UL,
                        static_cast<void *>(buf)),
            real);
}
