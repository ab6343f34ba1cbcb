// The interface: files, options, record transfer and variable calls.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dcv.h"

#include "../common/scratch_dir.h"

using namespace dcv;

namespace {

std::string temp_dir() {
  return vorel_test::scratch_dir("dcvif");
}

std::string write_file(const std::string &dir, const std::string &name, const std::string &s) {
  std::string p = dir + "/" + name;
  std::ofstream(p) << s;
  return p;
}

bool exists(const std::string &p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

std::string slurp(const std::string &p) {
  std::ifstream f(p);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// A writer registered under a test code: its behaviour is chosen by flags.
int fail_header = 0, fail_record = 0, fail_close = 0;
constexpr int TEST_OUT = 47;
int test_wdict(td *t) {
  if (fail_header == 1) Put_err(t, "header broke", nullptr);
  if (fail_header == 2) return -1;
  io_write(t->fp.out, "H\n", 2);
  return 0;
}
int test_wcase(td *t) {
  if (fail_record) Put_err(t, "record broke", nullptr);
  io_write(t->fp.out, "R\n", 2);
  return 0;
}
int test_close(td *t) {
  if (fail_close) Put_err(t, "trailer broke", nullptr);
  io_write(t->fp.out, "T\n", 2);
  return 0;
}

struct Fixture : ::testing::Test {
  int h = -1;
  std::string dir;
  void SetUp() override {
    register_format_writer(TEST_OUT, test_wdict, test_wcase, test_close);
    fail_header = fail_record = fail_close = 0;
    h = DCV_OpenEnvironment();
    dir = temp_dir();
  }
  void TearDown() override {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
  std::string numbers(int n) {
    std::string s = "N,S\n";
    for (int i = 1; i <= n; i++) s += std::to_string(i) + ",s" + std::to_string(i) + "\n";
    return write_file(dir, "n.csv", s);
  }
  int open(const std::string &path) {
    if (DCV_OpenInputFile(h, 18, path.c_str()) != 0) return -100;
    return DCV_ReadDict(h);
  }
};

using Interface = Fixture;

TEST_F(Interface, MissingInputAndPermissions) {
  std::string p = dir + "/none.csv";
  EXPECT_EQ(DCV_OpenInputFile(h, 18, p.c_str()), -1);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)), "The file: " + p + " does not exist.");
  if (geteuid() != 0) {
    std::string q = write_file(dir, "locked.csv", "a\n1\n");
    chmod(q.c_str(), 0);
    EXPECT_EQ(DCV_OpenInputFile(h, 18, q.c_str()), -2);
  }
  // codes whose format modules are not part of the library yet
  std::string f = write_file(dir, "x.dat", "x");
  EXPECT_EQ(DCV_OpenInputFile(h, 50, f.c_str()), 0);
  EXPECT_EQ(DCV_ReadDict(h), -1);
  EXPECT_NE(strstr(DCV_GetErrorMsg(h), "File type 50"), nullptr);
  // a worksheet code with a file that is no worksheet
  EXPECT_EQ(DCV_OpenInputFile(h, 7, f.c_str()), -1);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)), "Error Reading Worksheet File: " + f);
}

TEST_F(Interface, OptionsAndSettings) {
  td *t = get_handle_to_td(h);
  EXPECT_EQ(DCV_SetOption(h, 83, 100000, nullptr), 0);
  EXPECT_EQ(opt_int(t, 83), 32768);
  EXPECT_EQ(DCV_SetOption(h, 112, 1, nullptr), -1);
  EXPECT_EQ(DCV_SetOption(h, 25, 1, nullptr), -1);
  char text[] = "formats.sas7bcat";
  EXPECT_EQ(DCV_SetOption(h, 3, 0, text), 0);
  text[0] = 'X';
  EXPECT_STREQ(t->opt_str[3], "formats.sas7bcat");
  // an integer stored over a string frees it and clears the flag
  EXPECT_EQ(DCV_SetOption(h, 3, 7, nullptr), 0);
  EXPECT_EQ(t->opt_is_str[3], 0);
  EXPECT_EQ(t->opt_str[3], nullptr);
  EXPECT_EQ(opt_int(t, 3), 7);
  EXPECT_EQ(opt_int(t, 96), 1);
  EXPECT_EQ(DCV_SetDictOption(h, 1, 1, "e"), 0);
  EXPECT_EQ(t->info_mask, 15u);
  EXPECT_EQ(DCV_SetDictOption(h, 1, 1, "E"), 0);
  EXPECT_EQ(t->info_mask, 15u);
  EXPECT_EQ(DCV_SetDictOption(h, 1, 1, "ew"), -6);
  EXPECT_EQ(DCV_SetDictOption(h, 1, 1, ","), -7);
  EXPECT_EQ(DCV_SetNaString(h, 1, "EXTENDED"), 0);
  EXPECT_EQ(t->na_string[0], 0);
  EXPECT_EQ(t->opt_val[79 - 48] & 0xff, 1);
  EXPECT_EQ(DCV_SetNaString(h, 1, "twelve chars"), -1);
  DCV_TxtCenturyCutoff(h, 1950);
  EXPECT_EQ(t->txt.cent_cutoff, 50);
  // options survive a new file pair
  DCV_SetOption(h, 66, 3, nullptr);
  std::string p = numbers(8);
  for (int pair = 0; pair < 2; pair++) {
    ASSERT_EQ(open(p), 2);
    DCV_InitReadOnly(h);
    int n = 0;
    while (DCV_ReadRecord(h) == 0) n++;
    EXPECT_EQ(n, 3);
    DCV_CloseFiles(h);
  }
  EXPECT_EQ(opt_int(t, 83), 32768);
  DCV_SetOption(h, 83, 0, nullptr);
  EXPECT_EQ(opt_int(t, 83), 0);
}

TEST_F(Interface, RecordWindowAndReadiness) {
  std::string p = numbers(12);
  ASSERT_EQ(open(p), 2);
  EXPECT_EQ(DCV_ReadRecord(h), -3);
  DCV_SetOption(h, 65, 5, nullptr);
  DCV_SetOption(h, 66, 10, nullptr);
  DCV_InitReadOnly(h);
  std::string got;
  int r;
  while ((r = DCV_ReadRecord(h)) == 0) {
    double v;
    DCV_CopyVarDataNumb(h, 0, &v);
    got += std::to_string(static_cast<int>(v)) + " ";
  }
  EXPECT_EQ(got, "5 6 7 8 9 10 ");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(DCV_GetCasesMoved(h), 6);
  EXPECT_EQ(DCV_GetNCases(h), -1);
  EXPECT_EQ(DCV_GetPercentTransferred(h), -1);
  // a filter that rejects everything reads the whole input
  DCV_CloseFiles(h);
  DCV_SetOption(h, 65, 0, nullptr);
  DCV_SetOption(h, 66, 0, nullptr);
  ASSERT_EQ(open(p), 2);
  ASSERT_EQ(DCV_ParseWhere(h, "N > 100", 1), 0);
  DCV_InitReadOnly(h);
  EXPECT_EQ(DCV_ReadRecord(h), -1);
  EXPECT_EQ(get_handle_to_td(h)->fp.n_read, 13);
}

// A condition that passes records by, at the start, between and at the end
// of the input, alone and within a window of records: the records kept and
// the counts of records read and moved.
TEST_F(Interface, ConditionPassingRecordsBy) {
  std::string p = numbers(12);
  struct Case {
    const char *where;
    int first, last;
    const char *want;
    int moved;
    double read;
  } cases[] = {
      {"N > 3 & N < 7", 0, 0, "4 5 6 ", 3, 13},
      {"N = 1 | N = 12", 0, 0, "1 12 ", 2, 13},
      {"N % 2 = 0", 0, 0, "2 4 6 8 10 12 ", 6, 13},
      {"N % 2 = 1", 4, 9, "5 7 9 ", 3, 9},
      {"N > 100", 3, 0, "", 0, 13},
  };
  for (const Case &c : cases) {
    DCV_CloseFiles(h);
    DCV_SetOption(h, 65, c.first, nullptr);
    DCV_SetOption(h, 66, c.last, nullptr);
    ASSERT_EQ(open(p), 2);
    ASSERT_EQ(DCV_ParseWhere(h, c.where, 1), 0) << c.where;
    DCV_InitReadOnly(h);
    std::string got;
    int r;
    while ((r = DCV_ReadRecord(h)) == 0) {
      double v;
      DCV_CopyVarDataNumb(h, 0, &v);
      got += std::to_string(static_cast<int>(v)) + " ";
    }
    EXPECT_EQ(r, -1) << c.where;
    EXPECT_EQ(got, c.want) << c.where;
    EXPECT_EQ(DCV_GetCasesMoved(h), c.moved) << c.where;
    EXPECT_EQ(get_handle_to_td(h)->fp.n_read, c.read) << c.where;
  }
  DCV_SetOption(h, 65, 0, nullptr);
  DCV_SetOption(h, 66, 0, nullptr);
}

TEST_F(Interface, KeepDropAndSelection) {
  std::string p = write_file(dir, "v.csv", "a,b,c,d,e\n1,2,3,4,5\n");
  ASSERT_EQ(open(p), 5);
  EXPECT_EQ(DCV_DoVarSelect(h, "keep a b", 0, 1), 2);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "2 variables were kept");
  int sel[5];
  for (int i = 0; i < 5; i++) sel[i] = DCV_GetVarSelect(h, i);
  EXPECT_EQ(std::vector<int>(sel, sel + 5), (std::vector<int>{1, 1, 0, 0, 0}));
  DCV_SelectAllVars(h);
  EXPECT_EQ(DCV_DoVarSelect(h, "drop c", 0, 0), -1);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "1 variable was dropped");
  EXPECT_EQ(DCV_GetVarSelect(h, 2), 0);
  EXPECT_EQ(DCV_GetVarSelect(h, 3), 1);
  EXPECT_EQ(DCV_DoVarSelect(h, "keep b-d", 0, 1), 3);
  EXPECT_EQ(DCV_DoVarSelect(h, "keep _dates", 0, 1), 0);
  EXPECT_EQ(DCV_DoVarSelect(h, "keep zz", 0, 1), 0);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "Bad variable: zz in Keep/Drop processing");
  EXPECT_EQ(DCV_DoVarSelect(h, "retain a", 0, 1), 0);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "Incorrect Syntax in Drop/Keep statement: retain a");
  DCV_SetOption(h, 92, 1, nullptr);
  EXPECT_EQ(DCV_DoVarSelect(h, "keep zz a", 0, 1), 1);
  EXPECT_EQ(DCV_SetVarSelectName(h, "2-4", 1), 3);
  EXPECT_EQ(DCV_SetVarSelectName(h, "nosuch", 1), -1);
}

TEST_F(Interface, ValuesAsText) {
  std::string p = write_file(dir, "x.csv", "x,s\n3.14159,abc\n");
  ASSERT_EQ(open(p), 2);
  DCV_InitReadOnly(h);
  ASSERT_EQ(DCV_ReadRecord(h), 0);
  td *t = get_handle_to_td(h);
  dict_var *v;
  dictbynumb(t, 0, &v);
  v->print_width = 8;
  v->decimals = 2;
  char buf[DCV_MAX_DATASTR];
  EXPECT_EQ(DCV_CopyVarDataStr(h, 0, buf), 8);
  EXPECT_STREQ(buf, "    3.14");
  v->decimals = -1;
  DCV_CopyVarDataStr(h, 0, buf);
  EXPECT_STREQ(buf, "3.141590");
  EXPECT_EQ(DCV_GetVarMissing(h, 10000), -2);
  DCV_SetVarSelect(h, 1, 0);
  EXPECT_EQ(DCV_GetVarMissing(h, 1), -1);
  EXPECT_EQ(DCV_CopyVarDataStr(h, 1, buf), 0);
}

TEST_F(Interface, ClientDictionaryAndLabels) {
  // a refused count is an error report: the call's unwinding answer
  EXPECT_EQ(DCV_InitUserDict(h, -2), -1);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "Invalid number of variables: -2");
  DCV_CloseFiles(h);
  ASSERT_EQ(DCV_InitUserDict(h, 3), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 0, "s", 2, 255, 3), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 1, "t", 2, 256, 0), -2);
  EXPECT_EQ(DCV_AddUserVar(h, 1, "d", 4, 10, 0), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 2, "x", 3, 10, 0), -1);
  EXPECT_EQ(DCV_AddUserVar(h, 2, "x", 1, 10, 0), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 5, "y", 1, 10, 0), -1);
  EXPECT_EQ(DCV_GetVarNDec(h, 0), 0);
  std::string out = dir + "/o.txt";
  ASSERT_EQ(DCV_OpenOutFile(h, TEST_OUT, out.c_str()), 0);
  DCV_SetVarAnyFromStr(h, 1, "12/31/1999");
  double d;
  void *p;
  int ty;
  DCV_GetVarData(h, 1, &p, &ty);
  memcpy(&d, p, 8);
  EXPECT_EQ(d, 36525);
  EXPECT_EQ(ty, 4);
  DCV_SetVarAnyFromStr(h, 1, "2/30/1999");
  EXPECT_EQ(DCV_GetVarMissing(h, 1), 1);
  DCV_SetVarString(h, 0, "hello");
  char buf[DCV_MAX_DATASTR];
  DCV_CopyVarDataStr(h, 0, buf);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(DCV_WriteRecord(h), 0);
  // value labels
  EXPECT_EQ(DCV_SetNValueLabels(h, 2, 2), 0);
  EXPECT_EQ(DCV_SetValueLabelExt(h, 0, nullptr, "one", 1), 0);
  EXPECT_EQ(DCV_SetValueLabelExt(h, 1, nullptr, "two-ish", 2.7), 0);
  double dv;
  char vb[64], lb[64];
  EXPECT_EQ(DCV_GetValueLabelExt(h, 1, &dv, vb, lb, sizeof lb), 1);
  EXPECT_EQ(dv, 2);
  EXPECT_STREQ(lb, "two-ish");
  EXPECT_EQ(DCV_GetVarTypeExt(h, 2), 64);
  double one = 1;
  DCV_SetVarDouble(h, 2, &one);
  const char *label;
  EXPECT_EQ(DCV_GetVarDataExt(h, 2, &p, &label, &ty), 0);
  EXPECT_STREQ(label, "one");
  EXPECT_EQ(DCV_SetNValueLabels(h, 0, 1), 0);
  EXPECT_EQ(DCV_SetValueLabelExt(h, 0, "abcdefghijklmnopqrst", "long", 0), 0);
  DCV_SetVarString(h, 0, "abcdefghijklmnopXYZ");
  EXPECT_EQ(DCV_GetVarDataExt(h, 0, &p, &label, &ty), 0);
  EXPECT_STREQ(label, "long");
  EXPECT_EQ(DCV_CloseFiles(h), 0);
  EXPECT_EQ(slurp(out), "H\nR\nT\n");
}

TEST_F(Interface, DefineAsciiVarRefusalLeavesTheDictionary) {
  EXPECT_EQ(DCV_DefineAsciiVar(h, 0, "a", 1, 5, 0, 0, 0), 0);
  EXPECT_EQ(DCV_DefineAsciiVar(h, 1, "b", 2, 8, 0, 0, 5), 0);
  td *t = get_handle_to_td(h);
  int before = n_dict(t);
  EXPECT_EQ(DCV_DefineAsciiVar(h, 2, "c", 8, 4, 0, 0, 13), -1);
  EXPECT_EQ(DCV_DefineAsciiVar(h, 2, "c", 2, 300, 0, 0, 13), -2);
  EXPECT_EQ(n_dict(t), before);
  EXPECT_EQ(t->fp.n_vars, 2);
  EXPECT_EQ(DCV_DefineAsciiVar(h, 2, "c", 1, 4, -2, 0, 13), 0);
  EXPECT_EQ(n_dict(t), 3);
  EXPECT_EQ(DCV_DefineAsciiVar(h, -1, nullptr, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(t->txt.max_width, 13 + 256);
}

// Each unwinding answer of the reading and writing calls.
TEST_F(Interface, UnwindingAnswers) {
  std::string wide(5000, '9');
  std::string p = write_file(dir, "w.csv", "N\n1\n2\n" + wide + "\n");
  std::string out = dir + "/o.txt";
  auto prepare = [&](bool output) {
    DCV_CloseFiles(h);
    unlink(out.c_str());
    DCV_TxtLookMaxLines(h, 3);
    EXPECT_EQ(open(p), 1);
    if (output) {
      EXPECT_EQ(DCV_OpenOutFile(h, TEST_OUT, out.c_str()), 0);
    } else {
      DCV_InitReadOnly(h);
    }
  };
  prepare(false);
  EXPECT_EQ(DCV_ReadRecord(h), 0);
  EXPECT_EQ(DCV_ReadRecord(h), 0);
  EXPECT_EQ(DCV_ReadRecord(h), -2);
  prepare(true);
  EXPECT_EQ(DCV_TransferOneRecord(h), 0);
  EXPECT_EQ(DCV_TransferNRecords(h, 0), 0);
  EXPECT_EQ(DCV_TransferNRecords(h, 5), -4);
  prepare(true);
  EXPECT_EQ(DCV_TransferAllRecords(h), -3);
  prepare(true);
  fail_record = 1;
  EXPECT_EQ(DCV_WriteRecord(h), -1);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "record broke");
  EXPECT_EQ(DCV_TransferOneRecord(h), -3);
  fail_record = 0;
  EXPECT_EQ(DCV_ParseWhere(h, "N = ", 1), -1);
  // a finisher failure is passed on and the output does not stay
  fail_close = 1;
  EXPECT_EQ(DCV_CloseFiles(h), -1);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "trailer broke");
  EXPECT_FALSE(exists(out));
  fail_close = 0;
  // a header failure, reported or answered, leaves no output
  for (int mode : {1, 2}) {
    DCV_CloseFiles(h);
    ASSERT_EQ(open(p), 1);
    fail_header = mode;
    EXPECT_EQ(DCV_OpenOutFile(h, TEST_OUT, out.c_str()), -1);
    EXPECT_FALSE(exists(out));
    if (mode == 1) {
      EXPECT_STREQ(DCV_GetErrorMsg(h), "header broke");
    }
  }
  fail_header = 0;
  DCV_CloseFiles(h);
  ASSERT_EQ(open(p), 1);
  EXPECT_EQ(DCV_OpenOutFile(h, 21, out.c_str()), -2);
  EXPECT_EQ(DCV_OpenOutFile(h, 4, out.c_str()), -1);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "Invalid file format for writing");
  EXPECT_EQ(DCV_OpenOutFile(h, 36, out.c_str()), -1);
  EXPECT_EQ(DCV_OpenOutFile(h, 22, out.c_str()), -1);
  EXPECT_NE(strstr(DCV_GetErrorMsg(h), "File type 22"), nullptr);
}

TEST_F(Interface, AFailedPairNeverRemovesADevice) {
  // A device node of our own (the null device) stands for /dev/full and
  // the like: a failed pair must leave it in place.
  std::string node = dir + "/device";
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod needs privileges";
  std::string p = numbers(3);
  fail_record = 1;
  EXPECT_EQ(DCV_TransferData(h, 18, p.c_str(), TEST_OUT, node.c_str()), -1);
  fail_record = 0;
  struct stat st;
  ASSERT_EQ(lstat(node.c_str(), &st), 0) << "the device node was removed";
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  unlink(node.c_str());
}

TEST_F(Interface, OutputsAreNotFollowedAndQueriesAreHonoured) {
  std::string p = numbers(3);
  std::string target = write_file(dir, "target.txt", "precious");
  std::string link = dir + "/link.txt";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(open(p), 2);
  EXPECT_EQ(DCV_OpenOutFile(h, TEST_OUT, link.c_str()), -1);
  EXPECT_EQ(slurp(target), "precious");
  auto no = [](int, const char *, int, int64_t) { return 0; };
  DCV_SetCallbackFunc(h, 1, 0, no);
  EXPECT_EQ(DCV_OpenOutFile(h, TEST_OUT, target.c_str()), -1);
  EXPECT_EQ(slurp(target), "precious");
  auto yes = [](int, const char *, int, int64_t) { return 1; };
  DCV_SetCallbackFunc(h, 1, 0, yes);
  EXPECT_EQ(DCV_OpenOutFile(h, TEST_OUT, target.c_str()), 0);
  EXPECT_EQ(DCV_TransferAllRecords(h), 3);
  EXPECT_EQ(DCV_CloseFiles(h), 0);
  EXPECT_EQ(slurp(target), "H\nR\nR\nR\nT\n");
  EXPECT_EQ(DCV_TransferData(h, 18, p.c_str(), TEST_OUT, (dir + "/t2.txt").c_str()), 3);
  EXPECT_EQ(DCV_TransferData(h, 18, (dir + "/none.csv").c_str(), TEST_OUT, (dir + "/t3.txt").c_str()), -1);
  EXPECT_NE(strstr(DCV_GetErrorMsg(h), "does not exist."), nullptr);
  fail_record = 1;
  EXPECT_EQ(DCV_TransferData(h, 18, p.c_str(), TEST_OUT, (dir + "/t4.txt").c_str()), -1);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "record broke");
  EXPECT_FALSE(exists(dir + "/t4.txt"));
  fail_record = 0;
}

// The names in a folder, sorted (temporaries included).
std::vector<std::string> listing(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Interface, AFailedPairKeepsTheFileItWasToReplace) {
  std::string p = numbers(3);
  std::string out = dir + "/old.txt";
  struct step {
    const char *what;
    int header, record, close;
    bool through_transfer_data;
  };
  const step steps[] = {{"header reported", 1, 0, 0, false}, {"header answered", 2, 0, 0, false},
                        {"record", 0, 1, 0, false},          {"finisher", 0, 0, 1, false},
                        {"record, one call", 0, 1, 0, true}, {"finisher, one call", 0, 0, 1, true}};
  for (const step &c : steps) {
    SCOPED_TRACE(c.what);
    write_file(dir, "old.txt", "the user's file\n");
    DCV_CloseFiles(h);
    fail_header = c.header, fail_record = c.record, fail_close = c.close;
    if (c.through_transfer_data) {
      EXPECT_EQ(DCV_TransferData(h, 18, p.c_str(), TEST_OUT, out.c_str()), -1);
    } else {
      ASSERT_EQ(open(p), 2);
      int o = DCV_OpenOutFile(h, TEST_OUT, out.c_str());
      if (c.header) {
        EXPECT_EQ(o, -1);
      } else {
        EXPECT_EQ(o, 0);
        EXPECT_EQ(listing(dir).size(), 3u) << "the output is written under a temporary name";
        EXPECT_EQ(slurp(out), "the user's file\n") << "not touched while it is written";
        if (c.record) EXPECT_LT(DCV_TransferAllRecords(h), 0);
        else EXPECT_EQ(DCV_TransferAllRecords(h), 3);
        EXPECT_EQ(DCV_CloseFiles(h), -1);
      }
    }
    fail_header = fail_record = fail_close = 0;
    EXPECT_EQ(slurp(out), "the user's file\n");
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"n.csv", "old.txt"}));
  }
  // A name taken by a folder while the output was written: the close
  // fails with the reason, and the temporary goes.
  unlink(out.c_str());
  ASSERT_EQ(open(p), 2);
  ASSERT_EQ(DCV_OpenOutFile(h, TEST_OUT, out.c_str()), 0);
  EXPECT_EQ(DCV_TransferAllRecords(h), 3);
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  EXPECT_EQ(DCV_CloseFiles(h), -1);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)), "Error writing output file: " + out + ": " + strerror(EISDIR));
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"n.csv", "old.txt"}));
  rmdir(out.c_str());
  // A pair that succeeds replaces it; a pair its client never finished
  // (left open when the environment closes) is an incomplete output: it is
  // removed, and the file it was to replace is kept.
  EXPECT_EQ(DCV_TransferData(h, 18, p.c_str(), TEST_OUT, out.c_str()), 3);
  EXPECT_EQ(slurp(out), "H\nR\nR\nR\nT\n");
  write_file(dir, "old.txt", "the user's file\n");
  ASSERT_EQ(open(p), 2);
  ASSERT_EQ(DCV_OpenOutFile(h, TEST_OUT, out.c_str()), 0);
  EXPECT_EQ(DCV_TransferAllRecords(h), 3);
  DCV_CloseEnvironment(h);
  h = DCV_OpenEnvironment();
  EXPECT_EQ(slurp(out), "the user's file\n");
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"n.csv", "old.txt"}));
}

// While it is written, an output that replaces a file is private (the file
// may be readable by its owner alone) and takes that file's permissions at
// the rename; a new output has from its creation the permissions a plain
// create gives, and keeps them.
TEST_F(Interface, AnOutputIsPrivateWhileItReplacesAFile) {
  std::string p = numbers(3);
  const mode_t was = umask(027);
  auto mode_of = [](const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000u;
  };
  // The temporary beside `name` while the pair is open.
  auto temp_of = [&](const std::string &name) {
    for (const std::string &n : listing(dir))
      if (n.compare(0, name.size() + 2, "." + name + ".") == 0) return dir + "/" + n;
    return std::string();
  };
  struct step {
    const char *what;
    int before;                // the target's permissions, 0 when there is none
    unsigned during, after;    // the temporary's, and the output's
  };
  const step steps[] = {{"new", 0, 0640, 0640}, {"replacing 0600", 0600, 0600, 0600},
                        {"replacing 0644", 0644, 0600, 0644}, {"replacing 0604", 0604, 0600, 0604}};
  for (const step &c : steps) {
    SCOPED_TRACE(c.what);
    const std::string out = dir + "/out.txt";
    unlink(out.c_str());
    if (c.before) {
      write_file(dir, "out.txt", "the user's file\n");
      ASSERT_EQ(chmod(out.c_str(), static_cast<mode_t>(c.before)), 0);
    }
    ASSERT_EQ(open(p), 2);
    ASSERT_EQ(DCV_OpenOutFile(h, TEST_OUT, out.c_str()), 0);
    const std::string temp = temp_of("out.txt");
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(mode_of(temp), c.during);
    EXPECT_EQ(DCV_TransferAllRecords(h), 3);
    EXPECT_EQ(DCV_CloseFiles(h), 0);
    EXPECT_EQ(mode_of(out), c.after);
    EXPECT_EQ(slurp(out), "H\nR\nR\nR\nT\n");
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"n.csv", "out.txt"}));
  }
  umask(was);
}

TEST_F(Interface, TransferCountSaturates) {
  std::string p = numbers(1);
  ASSERT_EQ(open(p), 2);
  ASSERT_EQ(DCV_OpenOutFile(h, TEST_OUT, (dir + "/o.txt").c_str()), 0);
  get_handle_to_td(h)->fp.n_moved = (uint64_t(1) << 32) + 5;
  EXPECT_EQ(DCV_TransferAllRecords(h), INT_MAX);
}

TEST_F(Interface, CopyCallsStayWithinTheirLimits) {
  std::string longname(300, 'n');
  std::string p = write_file(dir, "l.csv", longname + ",b\nx,1\n");
  ASSERT_EQ(open(p), 2);
  std::vector<char> buf(DCV_MAX_NAME + 16, '#');
  EXPECT_EQ(DCV_CopyVarName(h, 0, buf.data()), 255);
  EXPECT_EQ(buf[DCV_MAX_NAME], '#');
  std::string label(DCV_MAX_LABEL + 100, 'l');
  EXPECT_EQ(DCV_SetVarLabel(h, 0, label.c_str()), 0);
  std::vector<char> lb(DCV_MAX_LABEL + 16, '#');
  EXPECT_EQ(DCV_CopyVarLabel(h, 0, lb.data()), DCV_MAX_LABEL - 1);
  EXPECT_EQ(lb[DCV_MAX_LABEL], '#');
}

// A storage type outside 0..9 is refused and leaves the variable as it was;
// before, the record was laid out for it and the next read wrote through a
// null slot.
TEST_F(Interface, SetTTypeRefusesUnknownStorageTypes) {
  std::string p = numbers(2);
  ASSERT_EQ(open(p), 2);
  int before0 = DCV_GetTType(h, 0), before1 = DCV_GetTType(h, 1);
  for (int tt : {1000, 9, -2, -50, INT_MAX, INT_MIN}) {
    EXPECT_EQ(DCV_SetTType(h, 0, tt), -1) << tt;
    EXPECT_EQ(DCV_SetTType(h, 1, tt), -1) << tt;
  }
  EXPECT_EQ(DCV_GetTType(h, 0), before0);
  EXPECT_EQ(DCV_GetTType(h, 1), before1);
  DCV_InitReadOnly(h);
  ASSERT_EQ(DCV_ReadRecord(h), 0);
  char b[DCV_MAX_DATASTR];
  DCV_CopyVarDataStr(h, 1, b);
  EXPECT_STREQ(b, "s1");
  // Every storage type is still taken: the answer is the type + 1.
  for (int tt = -1; tt <= 8; tt++) EXPECT_EQ(DCV_SetTType(h, 0, tt), tt + 1);
}

// Fixed columns with no variable selected: each case still takes its line,
// so reading reaches the end of the data (it looped for ever).  With option
// 6 at 2 every line is a case.
TEST_F(Interface, FixedColumnsWithNoVariableSelectedReachTheEnd) {
  std::string p = write_file(dir, "f.txt", "1.5 abc\n2.0 de\n\n3   f\n");
  for (int o6 : {0, 2}) {
    DCV_CloseFiles(h);
    DCV_SetOption(h, 9, 1, nullptr);
    DCV_SetOption(h, 6, o6, nullptr);
    ASSERT_EQ(DCV_OpenInputFile(h, 19, p.c_str()), 0);
    ASSERT_EQ(DCV_DefineAsciiVar(h, 0, "v", 1, 3, 0, 0, 0), 0);
    ASSERT_EQ(DCV_DefineAsciiVar(h, 1, "w", 2, 3, 0, 0, 4), 0);
    ASSERT_EQ(DCV_DefineAsciiVar(h, -1, nullptr, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(DCV_ReadDict(h), 2);
    DCV_SelectAllVarsExt(h, 0);
    DCV_InitReadOnly(h);
    alarm(10);  // the loop ends the test program rather than hang it
    int n = 0, r;
    while ((r = DCV_ReadRecord(h)) == 0 && n < 10) n++;
    alarm(0);
    EXPECT_EQ(r, -1) << o6;
    EXPECT_EQ(n, o6 == 2 ? 3 : 0) << o6;
  }
  // With the variables selected the same file reads as before.
  DCV_CloseFiles(h);
  DCV_SetOption(h, 6, 0, nullptr);
  ASSERT_EQ(DCV_OpenInputFile(h, 19, p.c_str()), 0);
  DCV_DefineAsciiVar(h, 0, "v", 1, 3, 0, 0, 0);
  DCV_DefineAsciiVar(h, 1, "w", 2, 3, 0, 0, 4);
  DCV_DefineAsciiVar(h, -1, nullptr, 0, 0, 0, 0, 0);
  ASSERT_EQ(DCV_ReadDict(h), 2);
  DCV_InitReadOnly(h);
  std::string got;
  char b[DCV_MAX_DATASTR];
  while (DCV_ReadRecord(h) == 0) {
    DCV_CopyVarDataStr(h, 1, b);
    got += std::string(b) + ";";
  }
  EXPECT_EQ(got, "abc;de;f;");
}

// The text given to dcvi_sub_fmacro need not end within its room: it is
// read no further (here the byte after the room is on a page that cannot
// be read).
TEST_F(Interface, SubFmacroReadsNoFurtherThanItsRoom) {
  long page = sysconf(_SC_PAGESIZE);
  char *m = static_cast<char *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(m, MAP_FAILED);
  ASSERT_EQ(mprotect(m + page, page, PROT_NONE), 0);
  char *text = m + page - 8;
  memcpy(text, "abcdefgh", 8);  // no terminator within the 8 bytes
  dcvi_sub_fmacro("/a/in.sav", "/b/out.csv", text, 8);
  EXPECT_STREQ(text, "abcdefg");
  memcpy(text, "%iname%x", 8);
  dcvi_sub_fmacro("/a/in.sav", "/b/out.csv", text, 8);
  EXPECT_STREQ(text, "inx");
  munmap(m, 2 * page);
}

// A variable left out of a read-only record has no slot among the record's:
// the value calls leave the others alone (they wrote into another
// variable's slot, or past the record's end); a number given to it reads
// back from a spare slot of its own.
TEST_F(Interface, ValuesOfAVariableLeftOutOfTheRecordTouchNothing) {
  std::string p = write_file(dir, "abc.csv", "A,B,C\n1,2,3\n4,5,6\n");
  ASSERT_EQ(open(p), 3);
  DCV_SetVarSelect(h, 0, 0);
  DCV_InitReadOnly(h);
  ASSERT_EQ(DCV_ReadRecord(h), 0);
  double nine = 99;
  std::string longtext(300, 'x');
  DCV_SetVarDouble(h, 0, &nine);
  DCV_SetVarString(h, 0, longtext.c_str());
  DCV_SetVarData(h, 0, longtext.c_str());
  DCV_SetVarAnyFromStr(h, 0, "7");
  DCV_SetVarMissing(h, 0);
  DCV_SetVarMissingExt(h, 0, 3);
  double b = 0, c = 0, a = -1;
  EXPECT_EQ(DCV_CopyVarDataNumb(h, 1, &b), 0);
  EXPECT_EQ(DCV_CopyVarDataNumb(h, 2, &c), 0);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(DCV_CopyVarDataNumb(h, 0, &a), 0);
  EXPECT_EQ(a, 99);
  // The selected variables take values as before.
  double eight = 8;
  DCV_SetVarDouble(h, 1, &eight);
  EXPECT_EQ(DCV_CopyVarDataNumb(h, 1, &b), 0);
  EXPECT_EQ(b, 8);
  ASSERT_EQ(DCV_ReadRecord(h), 0);
  EXPECT_EQ(DCV_CopyVarDataNumb(h, 1, &b), 0);
  EXPECT_EQ(b, 5);
}

// DCV_SetVarDouble takes any variable, a text one too: the record leaves
// room for 8 bytes at every slot, also a narrow text slot at its end (the
// number was written past the record's end).
TEST_F(Interface, EverySlotHoldsANumber) {
  ASSERT_EQ(DCV_InitUserDict(h, 3), 0);
  DCV_AddUserVar(h, 0, "a", 1, 8, 0);
  DCV_AddUserVar(h, 1, "b", 2, 1, 0);
  DCV_AddUserVar(h, 2, "c", 2, 1, 0);
  ASSERT_EQ(DCV_OpenOutFile(h, 18, (dir + "/n.csv").c_str()), 0);
  td *t = get_handle_to_td(h);
  long size = calc_offsets(t) + t->fp.rec_extra;  // the room the record is given
  for (dict_var *v = t->fp.dict; v; v = v->next)
    EXPECT_LE(v->offset + std::max<long>(8, v->slot_width), size) << v->name;
  double x = 1;
  DCV_SetVarDouble(h, 2, &x);
  DCV_SetVarString(h, 1, "q");
  EXPECT_EQ(DCV_WriteRecord(h), 0);
}

// A DCV_OpenOutFile while an earlier output's stream is open closes that
// stream: it was lost, a descriptor and a buffer a call.
TEST_F(Interface, ReopenedOutputDoesNotLoseTheStream) {
  std::string p = numbers(3);
  ASSERT_EQ(open(p), 2);
  auto fds = [] {
    long n = 0;
    for (auto &e : std::filesystem::directory_iterator("/proc/self/fd")) n += e.path().empty() ? 0 : 1;
    return n;
  };
  ASSERT_EQ(DCV_OpenOutFile(h, 18, (dir + "/first.csv").c_str()), 0);
  long before = fds();
  for (int k = 0; k < 50; k++) ASSERT_EQ(DCV_OpenOutFile(h, 18, (dir + "/again.csv").c_str()), 0);
  EXPECT_LE(fds(), before);
  std::string out = dir + "/last.csv";
  ASSERT_EQ(DCV_OpenOutFile(h, 18, out.c_str()), 0);
  EXPECT_EQ(DCV_TransferAllRecords(h), 3);
  EXPECT_EQ(DCV_CloseFiles(h), 0);
  // the last output is whole: as a fresh environment writes it
  int h2 = DCV_OpenEnvironment();
  std::string ref = dir + "/ref.csv";
  EXPECT_EQ(DCV_TransferData(h2, 18, p.c_str(), 18, ref.c_str()), 3);  // the records moved
  DCV_CloseEnvironment(h2);
  EXPECT_EQ(slurp(out), slurp(ref));
  EXPECT_FALSE(slurp(out).empty());
}

}  // namespace
