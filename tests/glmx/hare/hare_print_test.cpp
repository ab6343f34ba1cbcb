// Diagnostic dumps of the hazard-regression records, checked against the
// layouts they are written in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "glmx/hare/hare_data.h"
#include "core/connections/newio.h"
#include "core/evaluator/startup.h"

namespace {

// Runs f and returns what it wrote to standard output. Start-up and the first flush come before
// the capture begins, so earlier text stays out of the result.
template <class F>
std::string captured(F f) {
  S_init(0, nullptr);
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  // The engine's own output buffer is emptied before the C library's, so that text passed from one
  // to the other is also flushed before the capture is read.
  S_newio_fflush(S_newio_stdout);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(HarePrint, SurvDataAndInputMatrix) {
  double t[2] = {1.5, 2}, t2[2] = {0, 0.25}, u[2] = {0.5, 0}, u2[2] = {0, 0}, x[4] = {1, 2, 3, 4};
  long st[2] = {1, 3}, ts[2] = {2, 1};
  HareSurvData s{};
  s.n = 2;
  s.time = t;
  s.time2 = t2;
  s.status = st;
  s.truncated = 1;
  s.truncTime = u;
  s.truncTime2 = u2;
  s.truncStatus = ts;
  // The second block of time, time2 and status comes from the truncation arrays, under the same
  // labels as the first.
  EXPECT_EQ(captured([&] { printSurvData(&s); }),
            "time 1.5000000000000000e+00  2.0000000000000000e+00  \n"
            "time2 0.0000000000000000e+00  2.5000000000000000e-01  \n"
            "status 1  3  \n"
            "time 5.0000000000000000e-01  0.0000000000000000e+00  \n"
            "time2 0.0000000000000000e+00  0.0000000000000000e+00  \n"
            "status 2  1  \n");
  HareDesign d{2, 2, x};
  // Each row gives the index, time2, time, status and then the design row. The design is stored by
  // columns, so {1, 2, 3, 4} prints 1 3 in row 0 and 2 4 in row 1.
  EXPECT_EQ(captured([&] { printInputMatrix(&s, &d); }),
            "\n====== The Input Data =======\n"
            "0 0.000000e+00 1.500000e+00 1 1.000000e+00 3.000000e+00 \n"
            "1 2.500000e-01 2.000000e+00 3 2.000000e+00 4.000000e+00 \n");
}

TEST(HarePrint, DataVectorAndBasisFun) {
  double v[3] = {0.5, 1, 2}, kn[2] = {0.75, 1.25};
  long lv[2] = {1, 2};
  char nm[] = "age", st[] = "NULL";
  // Fields not set below are zero, which is where the zeros for time, tail, nBasis and the like in
  // the expected text come from.
  HareDataVector dv{};
  dv.name = nm;
  dv.number = 2;
  dv.nValues = 3;
  dv.data = v;
  dv.order = 4;
  dv.interactions = 2;
  dv.groupId = 1;
  dv.maxKnots = 10000;
  dv.nKnots = 2;
  dv.knots = kn;
  dv.nLevel = 2;
  dv.level = lv;
  dv.stype = st;
  EXPECT_EQ(captured([&] { printDataVector(&dv); }),
            "------------------Data Vector ------------------\n"
            "name = age\n number = 2\n"
            ".Data 5.0000000000000000e-01  1.0000000000000000e+00  2.0000000000000000e+00  \n"
            "order = 4\ntime = 0\ntimeDependent = 0\ninteractions = 2\ntail = 0\nnBasis = 0\n"
            "groupId = 1\nruleOfSix = 0\nmaxKnots = 10000\n"
            "knots 7.5000000000000000e-01  1.2500000000000000e+00  \n"
            "level = 1   level = 2   "
            "ordered = 0\nstype = NULL\n");
  HareDataVector *vs[1] = {&dv};
  HareBasisFun f{};
  f.nVector = 1;
  f.vectors = vs;
  f.nBasis = 3;
  // The dump contains the record's address, which differs between runs, so the expected text
  // formats the same pointer with %p. The vector number, order and knots come from dv, with the
  // knots in six decimals here against sixteen in the vector's own dump. Both type labels are
  // followed by nothing, and the text ends without a newline.
  EXPECT_EQ(captured([&] { printBasisFun(4, &f); }),
            "------------------- Basis Function -------------\n"
            "i = 4\n"
            "fun = " + std::string([&] { char b[40]; std::snprintf(b, sizeof b, "%p", (void *)&f); return std::string(b); }()) + "\n"
            "nVector = 1\nvector numbers: 2 \norder = 4\nknots: 0.750000  1.250000  \n"
            "nBasis = 3\nnPrevious = 0\nnDependent = 0\nfunction type = firstDeriv type = ");
}

}  // namespace

// A 2 x 3 matrix stored by columns prints by rows, each numbered from 0; a
// missing matrix prints its title and the blank line only.
TEST(HarePrint, DoubleMatrix) {
  // Element (r, c) sits at v[c * 2 + r], so row 1 takes v[1], v[3] and v[5], which are 4, 5 and 6.
  double v[6] = {1, 4, 2, 5, 3, 6};
  hareMatrix m{2, 3, v};
  EXPECT_EQ(captured([&] { printDoubleMatrix("M", &m); }),
            "M\n"
            "0  1.0000000000000000e+00  2.0000000000000000e+00  3.0000000000000000e+00  \n"
            "1  4.0000000000000000e+00  5.0000000000000000e+00  6.0000000000000000e+00  \n"
            "\n");
  EXPECT_EQ(captured([&] { printDoubleMatrix("none", nullptr); }), "none\n\n");
}
