// The MAT-file reader's pieces on files that scipy.io.savemat writes: the
// version 5 dictionary, the records, and the release of the reader.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/bigbuf.h"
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


// The value of row i, column j of the matrices the next test makes.
double kept_value(long i, int j) { return static_cast<double>((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500; }

// Writes an n-by-nv data set of kept_value (row i's values shifted by
// `round`) as a MAT-file; the error message, or "" when it was written.
std::string write_kept_values(const std::string &path, int nv, long n, int round, bool *taken = nullptr) {
  int h = DCV_OpenEnvironment();
  DCV_InitUserDict(h, nv);
  for (int j = 0; j < nv; j++) {
    DCV_AddUserVar(h, j, ("V" + std::to_string(j)).c_str(), 1, 12, 3);
    DCV_SetTType(h, j, 5);
  }
  DCV_SelectAllVars(h);
  std::string err;
  if (DCV_OpenOutFile(h, 29, path.c_str()) != 0) err = DCV_GetErrorMsg(h);
  for (long i = 0; i < n && err.empty(); i++) {
    for (int j = 0; j < nv; j++) {
      const double x = kept_value(i + round, j);
      DCV_SetVarDouble(h, j, &x);
    }
    if (DCV_WriteRecord(h) < 0) err = DCV_GetErrorMsg(h);
    if (i == 0 && taken) *taken = kept().p == nullptr;
  }
  if (DCV_CloseFiles(h) != 0 && err.empty()) err = DCV_GetErrorMsg(h);
  if (err.empty() && DCV_GetErrorMsg(h)[0]) err = "";
  DCV_CloseEnvironment(h);
  return err.empty() ? err : err + " ";
}

// Reads every record of a MAT-file of kept_value columns: the rows read
// while every value was right, and the reader's answer at the end (-1 at
// the end of the file) with its message.
struct kept_read {
  long rows = 0, bad = 0;
  int last = 0;
  std::string msg;
  bool taken = false;   // no mapping kept while the first record stood: the reader had it
};
kept_read read_kept_values(const std::string &path, int nv) {
  kept_read k;
  int h = DCV_OpenEnvironment();
  if (DCV_OpenInputFile(h, 29, path.c_str()) != 0 || DCV_ReadDict(h) != nv) {
    k.last = -99;
    k.msg = DCV_GetErrorMsg(h);
  } else {
    DCV_SelectAllVars(h);
    DCV_InitReadOnly(h);
    while ((k.last = DCV_ReadRecord(h)) == 0) {
      for (int j = 0; j < nv; j++) {
        double x = -12345;
        if (DCV_CopyVarDataNumb(h, j, &x) != 0 || x != kept_value(k.rows, j)) k.bad++;
      }
      if (k.rows == 0) k.taken = kept().p == nullptr;
      k.rows++;
    }
    if (k.last != -1) k.msg = DCV_GetErrorMsg(h);
  }
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return k;
}

// A reader or writer done with a mapping leaves it (up to 2 MiB of it) to
// the next one of the process, which finds the last one's bytes in it: a
// writer whose arena grew past 2 MiB, readers whose column windows and
// whose inflated matrices are placed in the kept mapping, a writer again;
// a file cut short after its dictionary was read, a file ending part way
// through its matrix (plain and compressed) and a full device on write are
// errors, each with nothing passed off as read or written, and the
// readers and writers after them are right.
TEST(MatFiles, KeptMappingServesReadersAndWritersInTurn) {
  std::string dir = temp_dir();
  const std::string ours = dir + "/ours.mat", plain = dir + "/plain.mat", packed = dir + "/packed.mat";
  python("import sys, numpy as np, scipy.io as s; i = np.arange(60000); "
         "a = np.column_stack([((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500 for j in range(4)]); "
         "s.savemat(sys.argv[1] + '/plain.mat', {'m': a}); s.savemat(sys.argv[1] + '/packed.mat', {'m': a}, do_compression=True); "
         "s.savemat(sys.argv[1] + '/small.mat', {'m': a[:10]})",
         dir);
  auto loadmat_agrees = [&](const std::string &path, int nv, long n, int round) {
    python("import sys, numpy as np, scipy.io as s; m = s.loadmat(sys.argv[1])['data']; i = np.arange(" +
               std::to_string(n) + ") + " + std::to_string(round) +
               "; w = np.column_stack([((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500 for j in range(" +
               std::to_string(nv) + ")]); assert m.shape == w.shape, m.shape; assert np.array_equal(m, w)",
           path);
  };
  kept_mapping &k = kept();
  // 100000 rows of 4 doubles: an arena of more than 2 MiB, its first 2 MiB kept.
  ASSERT_EQ(write_kept_values(ours, 4, 100000, 7), "");
  loadmat_agrees(ours, 4, 100000, 7);
  EXPECT_NE(k.p, nullptr);
  EXPECT_EQ(k.n, kKeptMax);
  void *first = k.p;
  // The plain file's windows in the writer's mapping, the compressed file's
  // matrix (1.9 MB) inflated into it.
  for (int pass = 0; pass < 2; pass++)
    for (const std::string &path : {plain, packed}) {
      kept_read r = read_kept_values(path, 4);
      EXPECT_EQ(r.rows, 60000) << path << " " << r.msg;
      EXPECT_EQ(r.bad, 0) << path;
      EXPECT_EQ(r.last, -1) << path;
      EXPECT_TRUE(r.taken) << path;
      EXPECT_EQ(k.p, first) << path;   // given back for the next one
    }
  kept_read small = read_kept_values(dir + "/small.mat", 4);   // a matrix read whole into the kept mapping
  EXPECT_EQ(small.rows, 10);
  EXPECT_EQ(small.bad, 0);
  EXPECT_TRUE(small.taken);
  // A file cut short after its dictionary: the rows before the cut are
  // right, then a read error (no end of file passed off as the end).
  {
    python("import shutil, sys; shutil.copy(sys.argv[1] + '/plain.mat', sys.argv[1] + '/cut.mat')", dir);
    const std::string cut = dir + "/cut.mat";
    int h = DCV_OpenEnvironment();
    ASSERT_EQ(DCV_OpenInputFile(h, 29, cut.c_str()), 0);
    ASSERT_EQ(DCV_ReadDict(h), 4);
    DCV_SelectAllVars(h);
    DCV_InitReadOnly(h);
    ASSERT_EQ(truncate(cut.c_str(), 128 + 56 + 60000 * 8 * 3 + 50000 * 8 + 4), 0);   // part way through column 4
    long rows = 0, bad = 0;
    int r;
    while ((r = DCV_ReadRecord(h)) == 0) {
      for (int j = 0; j < 4; j++) {
        double x = 0;
        if (DCV_CopyVarDataNumb(h, j, &x) != 0 || x != kept_value(rows, j)) bad++;
      }
      rows++;
    }
    EXPECT_EQ(r, -2);
    EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("read error"), std::string::npos) << DCV_GetErrorMsg(h);
    EXPECT_GT(rows, 40000);
    EXPECT_LE(rows, 50000);
    EXPECT_EQ(bad, 0);
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
  // Files ending part way through their matrix: refused at the dictionary.
  for (const std::string &path : {plain, packed}) {
    const std::string part = dir + "/part.mat";
    python("import sys; b = open(sys.argv[1].split(',')[0], 'rb').read(); "
           "open(sys.argv[1].split(',')[1], 'wb').write(b[:len(b) * 2 // 3])",
           path + "," + part);
    kept_read r = read_kept_values(part, 4);
    EXPECT_EQ(r.last, -99) << path;
    EXPECT_EQ(r.rows, 0) << path;
    EXPECT_NE(r.msg, "") << path;
  }
  // A full device: the error at the close, with the system's reason.
  if (access("/dev/full", W_OK) == 0) {
    std::string err = write_kept_values("/dev/full", 4, 20000, 0);
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
  }
  // Writers after all that: a small one and one of several blocks, each
  // file as loadmat reads it; readers again.
  bool taken = true;
  ASSERT_EQ(write_kept_values(ours, 2, 10, 3, &taken), "");
  EXPECT_TRUE(taken);   // the writer's first block is the kept mapping
  loadmat_agrees(ours, 2, 10, 3);
  ASSERT_EQ(write_kept_values(ours, 3, 40000, 1, &taken), "");
  EXPECT_TRUE(taken);
  loadmat_agrees(ours, 3, 40000, 1);
  kept_read again = read_kept_values(plain, 4);
  EXPECT_EQ(again.rows, 60000);
  EXPECT_EQ(again.bad, 0);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace

namespace {

// The flags of the mapping that holds address p, from /proc/self/smaps
// ("hg" where large pages were asked for, "nh" where small ones were).
std::string vm_flags_at(const void *p) {
  FILE *f = fopen("/proc/self/smaps", "r");
  if (!f) return "?";
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  char line[512];
  bool inside = false;
  std::string flags = "?";
  while (fgets(line, sizeof line, f)) {
    unsigned long lo, hi;
    char dash;
    if (sscanf(line, "%lx%c%lx ", &lo, &dash, &hi) == 3 && dash == '-') {
      inside = a >= lo && a < hi;
      continue;
    }
    if (inside && strncmp(line, "VmFlags:", 8) == 0) {
      flags = line + 8;
      break;
    }
  }
  fclose(f);
  return flags;
}

bool has_flag(const std::string &flags, const char *f) { return (" " + flags + " ").find(std::string(" ") + f + " ") != std::string::npos; }

void write_text(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// The kept mapping given back, so that the next large buffer maps anew.
void drop_kept() {
  size_t n = 0;
  if (void *p = take_kept_block(0, &n)) munmap(p, n);
}

const char *const kBuddyPlenty =
    "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
    "Node 0, zone    DMA32   1558    975    687    687    457    208    102     65     46     71    648 \n"
    "Node 0, zone   Normal   7387   1523    755   1086    622    370    173     96     57      8    157 \n";
const char *const kBuddyNone =
    "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
    "Node 0, zone    DMA32   1558    975    687    687    457    208    102     65     46      0      0 \n"
    "Node 0, zone   Normal   7387   1523    755   1086    622    370    173     96     57      0      0 \n";

}  // namespace

// The census of free blocks: large pages (2 MiB) counted from the orders at
// or above a large page's (an order-10 block holds two), the DMA zone left
// out, every node's zones added; a text naming no zone says nothing.
TEST(MatFiles, FreeLargePagesCountedFromTheCensus) {
  struct Case {
    const char *text;
    size_t page;
    long pages;
  } cases[] = {
      {kBuddyPlenty, 4096, 71 + 2 * 648 + 8 + 2 * 157},
      {kBuddyNone, 4096, 0},
      {"Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n", 4096, 0},
      {"Node 0, zone   Normal 1 1 1 1 1 1 1 1 1 5 1\nNode 1, zone   Normal 0 0 0 0 0 0 0 0 0 2 3\n", 4096, 5 + 2 + 2 + 6},
      {"Node 0, zone   Normal 1 1 1 1 1 1 1 3 4", 16384, 3 + 8},   // order 7 is 2 MiB of 16 KiB pages
      {"Node 0, zone  Movable\n", 4096, 0},
      {"", 4096, -1},
      {"nothing here\n", 4096, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(large_pages_in_buddyinfo(c.text, strlen(c.text), c.page), c.pages) << c.text;
}

// A large buffer asks for large pages only when the census has free blocks
// for them (else the fault waits while the kernel compacts memory), or when
// it cannot be read; a buffer grown when there are none asks for small
// pages, stays one mapping and grows again; the values kept across the
// growth; and a MAT-file
// written either way is the same file, byte for byte, as loadmat reads it.
TEST(MatFiles, LargePagesAskedOnlyWhenFreeBlocksHoldThem) {
  std::string dir = temp_dir();
  const std::string plenty = dir + "/plenty", none = dir + "/none";
  write_text(plenty, kBuddyPlenty);
  write_text(none, kBuddyNone);
  const char *const was = buddyinfo_path();
  // Whether this kernel takes the advice at all (it refuses it when built
  // without large pages): the mappings' flags are looked at only then.
  bool advice = false;
  if (void *q = mmap(nullptr, size_t(2) << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      q != MAP_FAILED) {
    advice = madvise(q, size_t(2) << 20, MADV_HUGEPAGE) == 0;
    munmap(q, size_t(2) << 20);
  }
  struct Census {
    std::string path;
    bool large;
  } census[] = {{plenty, true}, {none, false}, {dir + "/missing", true}};
  for (const Census &c : census) {
    buddyinfo_path() = c.path.c_str();
    drop_kept();
    gather<uint64_t> g;
    uint64_t *p = g.resize_uninit((size_t(3) << 20) / 8);   // 3 MiB: a mapping of its own
    ASSERT_NE(p, nullptr);
    for (size_t k = 0; k < g.size(); k++) p[k] = k * 3;
    std::string flags = vm_flags_at(p);
    if (advice) {
      EXPECT_EQ(has_flag(flags, "hg"), c.large) << c.path << ": " << flags;
    }
  }
  // Grown from large pages into a census with none: the new part small.
  {
    buddyinfo_path() = plenty.c_str();
    drop_kept();
    gather<uint64_t> g;
    ASSERT_NE(g.resize_uninit((size_t(2) << 20) / 8), nullptr);
    for (size_t k = 0; k < g.size(); k++) g.data()[k] = k * 5 + 1;
    buddyinfo_path() = none.c_str();
    uint64_t *p = g.resize_uninit((size_t(9) << 20) / 8);
    ASSERT_NE(p, nullptr);
    if (advice) {
      EXPECT_TRUE(has_flag(vm_flags_at(p + (size_t(6) << 20) / 8), "nh")) << vm_flags_at(p + (size_t(6) << 20) / 8);
      EXPECT_EQ(vm_flags_at(p), vm_flags_at(p + (size_t(6) << 20) / 8));   // one mapping still
    }
    long bad = 0;
    for (size_t k = 0; k < (size_t(2) << 20) / 8; k++) bad += p[k] != k * 5 + 1;
    EXPECT_EQ(bad, 0);
    for (size_t k = 0; k < g.size(); k++) p[k] = k;   // every page of it writable
    // and back: grown again with free blocks, large pages asked for the whole
    buddyinfo_path() = plenty.c_str();
    p = g.resize_uninit((size_t(17) << 20) / 8);
    ASSERT_NE(p, nullptr);
    if (advice) {
      EXPECT_TRUE(has_flag(vm_flags_at(p + (size_t(12) << 20) / 8), "hg"));
    }
    bad = 0;
    for (size_t k = 0; k < (size_t(9) << 20) / 8; k++) bad += p[k] != k;
    EXPECT_EQ(bad, 0);
  }
  // The writer with each census, from a fresh mapping: the same bytes.
  std::vector<std::string> bytes;
  for (const Census &c : census) {
    buddyinfo_path() = c.path.c_str();
    drop_kept();
    const std::string out = dir + "/w.mat";
    ASSERT_EQ(write_kept_values(out, 8, 30000, 2), "");
    FILE *f = fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string b;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.append(buf, n);
    fclose(f);
    bytes.push_back(b);
    python("import sys, numpy as np, scipy.io as s; m = s.loadmat(sys.argv[1])['data']; i = np.arange(30000) + 2; "
           "w = np.column_stack([((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500 for j in range(8)]); "
           "assert m.shape == w.shape, m.shape; assert np.array_equal(m, w)",
           out);
  }
  EXPECT_EQ(bytes[0].size(), size_t(25 + 30000 * 8 * 8));
  EXPECT_EQ(bytes[1], bytes[0]);
  EXPECT_EQ(bytes[2], bytes[0]);
  buddyinfo_path() = was;
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

namespace {

std::string file_bytes(const std::string &path) {
  std::string b;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "(none)";
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.append(buf, n);
  fclose(f);
  return b;
}

// What the record holds after a conversion's last record: per variable
// whether it is missing and the bits of its slot.
std::string record_state(int h, int nv) {
  std::string out;
  for (int k = 0; k < nv; k++) {
    void *p = nullptr;
    int type = 0;
    const int miss = DCV_GetVarMissing(h, k);
    uint64_t bits = 0;
    if (DCV_GetVarDataExt(h, k, &p, nullptr, &type) >= 0 || p) {
    }
    td *t = get_handle_to_td(h);
    dict_var *v = t->fp.dict;
    for (int j = 0; v && j < k; j++) v = v->next;
    if (v && v->stype != 1) memcpy(&bits, t->fp.rec + v->offset, 8);
    out += std::to_string(miss) + ":" + std::to_string(bits) + " ";
  }
  return out;
}

// A MAT-file converted to a MAT-file, record by record (the records' own
// way) or through the whole transfer (the rows at hand a column at a time):
// the error text (empty when none), the record after the last one and the
// count of records moved.
std::string convert_mat(const std::string &in, const std::string &out, bool by_records, std::string *rec,
                        int *moved) {
  int h = DCV_OpenEnvironment();
  std::string err;
  if (DCV_OpenInputFile(h, 29, in.c_str()) != 0) err = DCV_GetErrorMsg(h);
  const int nv = err.empty() ? DCV_ReadDict(h) : 0;
  if (err.empty() && nv < 1) err = DCV_GetErrorMsg(h);
  DCV_SelectAllVars(h);
  if (err.empty() && DCV_OpenOutFile(h, 29, out.c_str()) != 0) err = DCV_GetErrorMsg(h);
  if (by_records) {
    int r = 0;
    while (err.empty() && (r = DCV_TransferOneRecord(h)) == 0) {
    }
    if (err.empty() && r != -1) err = DCV_GetErrorMsg(h);
    *moved = static_cast<int>(DCV_GetCasesMoved(h));
  } else if (err.empty() && (*moved = DCV_TransferAllRecords(h)) < 0) {
    err = DCV_GetErrorMsg(h);
  }
  *rec = record_state(h, nv);
  if (DCV_CloseFiles(h) != 0 && err.empty()) err = DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
  return err;
}

}  // namespace

// A MAT-file converted to a MAT-file: the rows whose doubles are at hand go
// a column at a time; the file is the one the records' own way writes, byte
// for byte, and the record after the last row the same (missing values of
// every NaN pattern and the library's missing number written as the
// missing NaN, a missing value's slot holding the value before it), for
// plain, compressed, version 4 and byte-swapped inputs, at sizes about the
// windows' and the writer's blocks' bounds; a data set with a text column
// beside the numbers (the text left out) by records; loadmat reads each
// output as the input's numbers; a file cut short after its dictionary, and
// a full device, are errors with no output passed off as complete.
TEST(MatFiles, ConvertedToMatFilesAColumnAtATime) {
  std::string dir = temp_dir();
  python("import sys, numpy as np, scipy.io as s\n"
         "rng = np.random.default_rng(11)\n"
         "for n in (1, 2049, 16385, 40000):\n"
         "    i = np.arange(n)\n"
         "    a = np.column_stack([((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500 for j in range(5)])\n"
         "    a[rng.random(a.shape) < 0.05] = np.nan\n"
         "    a[-1, 0] = np.nan; a[:, 4] = np.nan; a[0, 1] = 2.0 ** 333; a[n // 2, 1] = 2.0 ** 333; a[-1, 2] = -0.0\n"
         "    if n > 20: a[5, 2] = np.inf; a[6, 2] = -np.inf; a[-3:, 3] = np.nan\n"
         "    b = a.view(np.uint64); b[0, 3] = 0x7FF0000000000001; b[-1, 1] = 0xFFF0000000000ABC\n"
         "    d = sys.argv[1] + '/' + str(n)\n"
         "    np.save(d + '.npy', a)\n"
         "    s.savemat(d + 'p.mat', {'m': a}); s.savemat(d + 'z.mat', {'m': a}, do_compression=True)\n"
         "    s.savemat(d + 'v4.mat', {'m': a}, format='4')\n"
         "    s.savemat(d + 'be.mat', {'m': a.astype('>f8')})\n",
         dir);
  // A data set with a text column beside the numbers, made from a CSV file.
  {
    FILE *f = fopen((dir + "/t.csv").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("X1,S1,X2\n", f);
    for (int i = 0; i < 3000; i++) fprintf(f, "%d.25,id%04d,%d\n", i, i, -i);
    fclose(f);
    const std::string cmd = std::string(DCVCONV) + " -x 56:" + dir + "/ds.mat 18 " + dir + "/t.csv > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  }
  std::vector<std::string> inputs = {dir + "/ds.mat"};
  for (const char *n : {"1", "2049", "16385", "40000"})
    for (const char *kind : {"p", "z", "v4", "be"}) inputs.push_back(dir + "/" + n + kind + ".mat");
  const std::string b = dir + "/b.mat";
  std::string checks;   // each output beside the numbers it should hold, for loadmat
  int seq = 0;
  for (const std::string &in : inputs) {
    const std::string a = dir + "/a" + std::to_string(seq++) + ".mat";
    std::string rec_a, rec_b;
    int moved_a = -5, moved_b = -5;
    ASSERT_EQ(convert_mat(in, a, false, &rec_a, &moved_a), "") << in;
    ASSERT_EQ(convert_mat(in, b, true, &rec_b, &moved_b), "") << in;
    EXPECT_EQ(moved_a, moved_b) << in;
    EXPECT_EQ(rec_a, rec_b) << in;
    const std::string bytes_a = file_bytes(a);
    EXPECT_GT(bytes_a.size(), 25u) << in;
    EXPECT_TRUE(bytes_a == file_bytes(b)) << in;
    if (in == dir + "/ds.mat") {
      checks += (checks.empty() ? "" : ",") + a + ":ds";
      continue;
    }
    checks += (checks.empty() ? "" : ",") + a + ":" + in.substr(0, in.find_last_of('/') + 1) +
              std::to_string(std::atol(in.substr(in.find_last_of('/') + 1).c_str())) + ".npy";
  }
  // Each output as loadmat reads it: the input's numbers, every missing
  // one the missing NaN; the data set's two numeric columns.
  python("import sys, numpy as np, scipy.io as s\n"
         "for pair in sys.argv[1].split(','):\n"
         "    out, want = pair.split(':')\n"
         "    m = s.loadmat(out)['data']\n"
         "    if want == 'ds':\n"
         "        i = np.arange(3000); assert np.array_equal(m, np.column_stack([i + 0.25, -i])), m[:3]; continue\n"
         "    w = np.load(want); w[w == 2.0 ** 333] = np.nan; assert m.shape == w.shape, (out, m.shape)\n"
         "    assert np.array_equal(m, w, equal_nan=True), out\n"
         "    assert (m.view(np.uint64)[np.isnan(m)] == 0xFFF8000000000000).all(), out\n"
         "    assert np.array_equal(np.signbit(m) & ~np.isnan(m), np.signbit(w) & ~np.isnan(w)), out\n",
         checks);
  // Cut short after the dictionary, part way through the second column: a
  // read error, and no output left.
  {
    python("import shutil, sys; shutil.copy(sys.argv[1] + '/40000p.mat', sys.argv[1] + '/cut.mat')", dir);
    const std::string cut = dir + "/cut.mat", out = dir + "/cut_out.mat";
    int h = DCV_OpenEnvironment();
    ASSERT_EQ(DCV_OpenInputFile(h, 29, cut.c_str()), 0);
    ASSERT_EQ(DCV_ReadDict(h), 5);
    DCV_SelectAllVars(h);
    ASSERT_EQ(DCV_OpenOutFile(h, 29, out.c_str()), 0);
    ASSERT_EQ(truncate(cut.c_str(), 128 + 56 + 40000 * 8 + 30000 * 8 + 4), 0);
    EXPECT_LT(DCV_TransferAllRecords(h), 0);
    EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("read error"), std::string::npos) << DCV_GetErrorMsg(h);
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
    EXPECT_NE(access(out.c_str(), F_OK), 0);
  }
  // A full device: the error at the close, with the system's reason.
  if (access("/dev/full", W_OK) == 0) {
    int h = DCV_OpenEnvironment();
    EXPECT_LT(DCV_TransferData(h, 29, (dir + "/40000p.mat").c_str(), 29, "/dev/full"), 0);
    EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("No space left on device"), std::string::npos)
        << DCV_GetErrorMsg(h);
    DCV_CloseEnvironment(h);
  }
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}
