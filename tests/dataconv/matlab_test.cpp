// The MAT-file reader's pieces on files that scipy.io.savemat writes: the
// version 5 dictionary, the records, and the release of the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/matlab.h"

using namespace dcv;

namespace {

std::string temp_dir() {
  char tmpl[] = "/tmp/dcvmatXXXXXX";
  return mkdtemp(tmpl);
}

// Runs a Python snippet with the path as sys.argv[1].
void python(const std::string &code, const std::string &path) {
  std::string cmd = "/usr/bin/python3 -c \"" + code + "\" " + path;
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

TEST(MatFiles, VersionFiveDictionaryRecordsAndRelease) {
  std::string dir = temp_dir(), v5 = dir + "/m5.mat", v4 = dir + "/m4.mat";
  python("import sys, numpy as np, scipy.io as s; "
         "s.savemat(sys.argv[1], {'m': np.array([[1.5, -2.0], [3.25, 4.0], [5.0, 6.0]])}, format='5')",
         v5);
  python("import sys, numpy as np, scipy.io as s; s.savemat(sys.argv[1], {'m': np.array([[1.0]])}, format='4')", v4);
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  ASSERT_EQ(DCV_OpenInputFile(h, 29, v5.c_str()), 0);
  ASSERT_EQ(get_matlab5_dict(t), 1) << t->msg;
  int n = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) n++;
  EXPECT_EQ(n, 2);  // one variable per column of the matrix
  EXPECT_EQ(t->fp.rd_rec, &rd_matlab_data);
  DCV_CloseFiles(h);
  // through the dictionary call: the same matrix, row by row
  ASSERT_EQ(DCV_OpenInputFile(h, 29, v5.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 2);
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  double want[3][2] = {{1.5, -2.0}, {3.25, 4.0}, {5.0, 6.0}};
  for (auto &row : want) {
    ASSERT_EQ(DCV_ReadRecord(h), 0);
    for (int k = 0; k < 2; k++) {
      void *v;
      int type;
      DCV_GetVarData(h, k, &v, &type);
      EXPECT_EQ(*static_cast<double *>(v), row[k]);
    }
  }
  EXPECT_EQ(DCV_ReadRecord(h), -1);
  EXPECT_EQ(mlab_clean_rd_storage(t), 0);  // the reader's storage goes
  EXPECT_EQ(mlab_dataset_rewind(t), 5);    // and with it the reader
  DCV_CloseFiles(h);
  // a version 4 file is not a version 5 file: refused with a message
  ASSERT_EQ(DCV_OpenInputFile(h, 29, v4.c_str()), 0);
  EXPECT_EQ(get_matlab5_dict(t), -1);
  EXPECT_NE(std::string(t->msg), "");
  EXPECT_EQ(t->fp.dict, nullptr);
  EXPECT_EQ(mlab_dataset_rewind(t), 5);  // nothing kept
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

// The value of row i, column j of the matrix the next test writes: a NaN
// every 1000 rows in column 0 (2047, 2048, 8191 and 8192 among them, beside
// the ends of windows of rows), infinities in column 2.
double big_value(long i, int j) {
  if (j == 0 && (i % 1000 == 191 || i == 8192 || i == 2047 || i == 2048)) return NAN;
  if (j == 2 && i % 777 == 5) return i % 2 ? INFINITY : -INFINITY;
  return static_cast<double>((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500;
}

// Numbers copied out of every record of a 20000-by-3 matrix, in order,
// backwards, out of range, and with a column left out for a stretch of
// rows and taken back: each value, missing flag and refusal as the matrix
// has it, across the windows of rows the reader goes through.
// A matrix of 20000 rows is read in windows of 4096 rows, one of 10000 rows
// in windows of 2048 (a short column's windows are shorter).
TEST(MatFiles, NumbersOfEveryRecordCopiedOut) {
  std::string dir = temp_dir();
  for (long nrows : {20000L, 10000L, 1500L})
  for (const char *kind : {"v5", "v5z", "v4"}) {
    std::string path = dir + "/" + kind + ".mat";
    python(std::string("import sys, numpy as np, scipy.io as s; i = np.arange(") + std::to_string(nrows) + "); "
                       "a = np.column_stack([((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500 for j in range(3)]); "
                       "a[(i % 1000 == 191) | (i == 8192) | (i == 2047) | (i == 2048), 0] = np.nan; k = i % 777 == 5; "
                       "a[k, 2] = np.where(i[k] % 2 == 1, np.inf, -np.inf); "
                       "s.savemat(sys.argv[1], {'m': a}, " +
               (std::string(kind) == "v5z" ? "do_compression=True" : std::string(kind) == "v4" ? "format='4'" : "format='5'") +
               ")",
           path);
    int h = DCV_OpenEnvironment();
    ASSERT_EQ(DCV_OpenInputFile(h, 29, path.c_str()), 0);
    ASSERT_EQ(DCV_ReadDict(h), 3);
    DCV_SelectAllVars(h);
    DCV_InitReadOnly(h);
    long rows = 0, bad = 0;
    for (long i = 0;; i++, rows++) {
      if (i == 9000) DCV_SetVarSelect(h, 1, 0);    // column 1 left out for a while
      if (i == 17000) DCV_SetVarSelect(h, 1, 1);   // and taken back
      if (DCV_ReadRecord(h) != 0) break;
      const bool backwards = i % 3 == 1;
      for (int n = 0; n < 3; n++) {
        const int j = backwards ? 2 - n : n;
        double x = -12345;
        const int r = DCV_CopyVarDataNumb(h, j, &x);
        const double want = big_value(i, j);
        if (j == 1 && i >= 9000 && i < 17000) continue;   // not read while left out
        if (std::isnan(want) ? (r != 1 || x != -12345) : (r != 0 || x != want)) {
          if (bad++ < 5) ADD_FAILURE() << kind << " row " << i << " column " << j << ": " << r << " " << x;
        }
      }
      double x = 0;
      if (DCV_CopyVarDataNumb(h, 3, &x) != -1 || DCV_CopyVarDataNumb(h, -1, &x) != -1) bad++;
    }
    EXPECT_EQ(rows, nrows) << kind;
    EXPECT_EQ(bad, 0) << kind;
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

// Numbers set by number into a data set written from memory as a MAT-file
// (version 4), read back by scipy.io.loadmat: each record's values set in
// order, backwards, one left as the record before had it, missing (flagged,
// the library's missing number, NaN), out of range; over 20000 rows (more
// than one block of the writer), then a second data set of other variables
// on the same environment, so that no table of the first one serves it.
TEST(MatFiles, NumbersSetByNumberWritten) {
  std::string dir = temp_dir();
  const double missing = std::ldexp(1.0, 333);
  for (int round = 0; round < 2; round++) {
    const int nv = round == 0 ? 3 : 2;
    const long n = round == 0 ? 20000 : 777;
    std::string path = dir + "/w" + std::to_string(round) + ".mat", want_path = path + ".want";
    int h = DCV_OpenEnvironment();
    ASSERT_EQ(DCV_InitUserDict(h, nv), 0);
    for (int j = 0; j < nv; j++) {
      DCV_AddUserVar(h, j, ("V" + std::to_string(j + round * 10)).c_str(), 1, 12, 3);
      DCV_SetTType(h, j, 5);
    }
    DCV_SelectAllVars(h);
    ASSERT_EQ(DCV_OpenOutFile(h, 29, path.c_str()), 0) << DCV_GetErrorMsg(h);
    std::vector<double> want(static_cast<size_t>(n * nv));   // by column, as the file holds it
    std::vector<double> last(static_cast<size_t>(nv), 0.0);
    for (long i = 0; i < n; i++) {
      const int order = static_cast<int>(i % 5);
      for (int m = 0; m < nv; m++) {
        const int j = order == 1 ? nv - 1 - m : m;
        if (order == 2 && j == 1 && i > 0) continue;   // left as it was
        double x = static_cast<double>((i * 7919 + j * 104729 + round) % 1000003) / 1000.0 - 500;
        if (i % 1000 == 17 && j == 0) {
          DCV_SetVarMissing(h, j);
          x = NAN;
        } else if (i % 1000 == 18 && j == nv - 1) {
          DCV_SetVarDouble(h, j, &missing);
          x = NAN;
        } else if (i % 1000 == 19) {
          double nan = NAN;
          DCV_SetVarDouble(h, j, &nan);
          x = NAN;
        } else {
          DCV_SetVarDouble(h, j, &x);
        }
        last[static_cast<size_t>(j)] = x;
      }
      double ignored = 1;
      DCV_SetVarDouble(h, nv, &ignored);    // no such variable: nothing changes
      DCV_SetVarDouble(h, -1, &ignored);
      for (int j = 0; j < nv; j++) want[static_cast<size_t>(j * n + i)] = last[static_cast<size_t>(j)];
      ASSERT_EQ(DCV_WriteRecord(h), 0);
    }
    ASSERT_EQ(DCV_CloseFiles(h), 0) << DCV_GetErrorMsg(h);
    DCV_CloseEnvironment(h);
    FILE *f = fopen(want_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(want.data(), sizeof(double), want.size(), f), want.size());
    fclose(f);
    python("import sys, numpy as np, scipy.io as s; m = s.loadmat(sys.argv[1])['data']; "
           "w = np.fromfile(sys.argv[1] + '.want', dtype='<f8').reshape(" + std::to_string(nv) + ", -1).T; "
           "assert m.shape == w.shape, (m.shape, w.shape); "
           "assert np.array_equal(m, w, equal_nan=True), np.argwhere(~((m == w) | (np.isnan(m) & np.isnan(w))))[:5]",
           path);
  }
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
