// The filter and compute language at its edges: missing operands, numbers
// out of an integer's range, hostile nesting and lengths, sampling.
#include <gtest/gtest.h>

#include <fstream>

#include "../common/scratch_dir.h"
#include "dcv.h"

using namespace dcv;

namespace {

// A delimited file in a scratch folder, opened in an environment of its own.
struct Input {
  int h = DCV_OpenEnvironment();
  std::string path;
  explicit Input(const std::string &content, int seed = -1) {
    static const std::string dir = vorel_test::scratch_dir("dcvexpr");
    static int serial = 0;
    path = dir + "/in" + std::to_string(++serial) + ".csv";
    std::ofstream(path, std::ios::binary) << content;
    if (seed >= 0) DCV_SetOption(h, 16, seed, nullptr);
    EXPECT_EQ(DCV_OpenInputFile(h, 18, path.c_str()), 0);
    EXPECT_GT(DCV_ReadDict(h), 0);
  }
  ~Input() {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
  // The first variable of the records the filter keeps, or "error: " and
  // the message when it does not compile.
  std::string kept(const std::string &where) {
    if (DCV_ParseWhere(h, where.c_str(), 1) != 0) return std::string("error: ") + DCV_GetErrorMsg(h);
    if (!DCV_InitReadOnly(h)) return "no init";
    std::string got;
    int rr;
    while ((rr = DCV_ReadRecord(h)) == 0) {
      double id;
      DCV_CopyVarDataNumb(h, 0, &id);
      got += (got.empty() ? "" : " ") + std::to_string(static_cast<int>(id));
    }
    if (rr != -1) return got + " (record " + std::to_string(rr) + ": " + DCV_GetErrorMsg(h) + ")";
    return got;
  }
};

const char *const rows =
    "ID,X,S\n"
    "1,1,abc\n"
    "2,,\n"
    "3,-3,x\n"
    "4,7.9,pad\n"
    "5,1e300,z\n";

// Expected rows worked out by hand; remainders and day numbers checked with
// Python's math.fmod and datetime.
TEST(ExprEdges, Values) {
  struct { const char *where, *want; } cases[] = {
      // a remainder by -1 of a missing value or of 1e300 ended the process
      {"X % -1 = 0", "1 3 4 5"},
      {"X % 3 = 1", "1 4"},
      {"X % 0 = 0", "1 3 4 5"},
      // arithmetic on a missing value is missing: it neither passes "> 100"
      // as 2^334 nor escapes "= NA"
      {"X * 2 > 100", "5"},
      {"X / 2 > 100", "5"},
      {"X * 2 = NA", "2"},
      {"-X = NA", "2"},
      {"sqrt(X) = NA & abs(X) = NA & power(X, 2) = NA", "2"},
      {"X + 1 = NA", "2"},
      {"X * 2 < 0", "2 3"},  // missing sorts below every number
      // a result that is not a number is missing, never equal to everything
      {"power(X, 0.5) = 3", ""},
      {"power(X, 0.5) = NA", "2 3"},
      {"power(-8, 0.5) <> 1, 2", "1 2 3 4 5"},
      {"val(\"nan\") = 0 & val(\"inf\") = 0 & val(\"0x10\") = 0 & val(\" -7.5e1x\") = -75", "1 2 3 4 5"},
      // counts beyond a 64-bit integer keep their size
      {"left(S, 1000000000000000000000) = 'abc'", "1"},
      {"right(S, 1000000000000000000000) = 'pad'", "4"},
      {"substring(S, 2, 1000000000000000000000) = 'bc'", "1"},
      {"insert(S, 1000000000000000000000, 0, \"Q\") = 'xQ'", "3"},
      {"left(S, NA) = ''", "1 2 3 4 5"},
      // an empty text repeated 10^15 times took its 10^15 turns
      {"repeat(S, 1000000000000000) = 'zzzzz'", ""},
      {"length(repeat(S, 1000000000000000)) = 255", "1 3 4 5"},
      {"str(3000000000) = '3000000000' & str(-2.7) = '-2' & str(NA) = ''", "1 2 3 4 5"},
      {"str(X) = '7'", "4"},
      // dates: year offsets that wrapped as 32-bit integers, year 0, missing
      {"date(4294967396, 1, 1) = 0", "1 2 3 4 5"},
      {"date(-1900, 1, 1) = 0 & date(NA, 1, 1) = 0 & date(100, NA, 1) = 0", "1 2 3 4 5"},
      {"date(-1899, 1, 1) = -693593 & date(8099, 12, 31) = 2958465 & date(8100, 1, 1) = 0", "1 2 3 4 5"},
      {"dayofweek(-693593) = 2 & year(2958465) = 8099 & dayofyear(2958465) = 365 & week(2958465) = 53",
       "1 2 3 4 5"},
      {"dayofmonth(2958466) = 0 & month(-693594) = 0 & year(NA) = 0", "1 2 3 4 5"},
      // a text result is cut at 255 characters
      {"length(fnumb(\"%.300f\", 1)) = 255", "1 2 3 4 5"},
      // sampling with a missing probability or count keeps nothing
      {"samp_rand(NA) = 1", ""},
      {"samp_fixed(NA, 5) = 1", ""},
      {"samp_fixed(2, NA) = 1", ""},
      {"samp_syst(NA) = 1", ""},
  };
  for (auto &c : cases) {
    Input in(rows, 11);
    EXPECT_EQ(in.kept(c.where), c.want) << c.where;
  }
  set_rand_seed(-1);
}

std::string repeat(const std::string &s, int n) {
  std::string r;
  for (int i = 0; i < n; i++) r += s;
  return r;
}

TEST(ExprEdges, CompileErrors) {
  std::string groups = repeat("(", 100000) + "X = 1" + repeat(")", 100000);
  std::string nots = repeat("!", 1000000) + "X = 1";
  std::string ors = repeat("X = 1 | ", 100000) + "X = 2";
  std::string late = repeat("X = 1 | ", 20) + repeat("S = 'abcdefghij' | ", 30) + "NOPE = 1";
  struct { std::string where; const char *msg; } cases[] = {
      // texts the C library reads as numbers but that are no decimal numbers
      {"X = nan", "Syntax error"},
      {"X = inf", "Syntax error"},
      {"X = 0x1", "Syntax error"},
      // a relation that is a text alone has no truth value
      {"left(S, 1)", "Type inconsistency 2 1"},
      // numbers of the language have no exponent: the "e" is no operator
      {"left(S, 1e3) = 'a'", "Unrecognized operator"},
      {"(1e3 + X) > 1", "Unrecognized operator"},
      {"left(S, 1 = 'a'", "Mismatched Parentheses"},
      // nesting that overflowed the stack, and a chain too long for the code
      {groups, "Expression too long"},
      {nots, "Expression too long"},
      {ors, "formula buffer overflow"},
      // the reason of a long text's error is kept
      {late, "Invalid variable name: NOPE"},
  };
  for (auto &c : cases) {
    Input in(rows);
    std::string got = in.kept(c.where);
    EXPECT_EQ(got.rfind("error: Error in Expression: ", 0), 0u) << c.where.substr(0, 80) << ": " << got;
    std::string tail = got.substr(got.size() - std::min(got.size(), strlen(c.msg)));
    EXPECT_EQ(tail, c.msg) << c.where.substr(0, 80);
    EXPECT_LT(got.size(), 520u);
  }
  // compute statements have no length limit of their own
  struct { std::string text; const char *msg; } computes[] = {
      {repeat("(", 100000) + "1" + repeat(")", 100000), "Expression too long"},
      {repeat("-", 100000) + "1", "Expression too long"},
      {repeat("left(", 100000) + "S" + repeat(", 1)", 100000), "Expression too long"},
      {"1" + repeat(" + 1", 100000), "formula buffer overflow"},
      {repeat("if X = 1 then 1 else ", 100000) + "2", "formula buffer overflow"},
  };
  for (auto &c : computes) {
    Input in(rows);
    Expr *e = nullptr;
    int r = 0;
    try {
      r = parse_string(get_handle_to_td(in.h), c.text.c_str(), &e);
    } catch (const Jump &) {
      r = -1;
    }
    EXPECT_EQ(r, -1) << c.text.substr(0, 40);
    std::string got = DCV_GetErrorMsg(in.h);
    EXPECT_NE(got.find(std::string("\n-> ") + c.msg), std::string::npos) << c.text.substr(0, 40) << ": " << got;
  }
  // 200 levels of groups and of NOTs are still filters
  Input in(rows);
  EXPECT_EQ(in.kept(repeat("(", 200) + "X = 1" + repeat(")", 200)), "1");
  Input in2(rows);
  EXPECT_EQ(in2.kept(repeat("!", 200) + "X = 1"), "1");
}

// The code's limit, byte for byte: a relation with 61 list numbers takes
// 993 bytes (9 for the variable, 1 relation, 6 filler, 61 x 16, the list's
// end); S = 'text' with L characters adds 9 + 1 + (L + 2) + 1, then AND and
// the end byte: 1008 + L bytes.
TEST(ExprEdges, CodeLimit) {
  std::string list = "X = 1" + repeat(", 1", 60);
  for (int len : {15, 16}) {
    Input in(rows);
    std::string where = list + " & S = '" + std::string(static_cast<size_t>(len), 'q') + "'";
    int r = DCV_ParseWhere(in.h, where.c_str(), 1);
    if (len == 15) {
      ASSERT_EQ(r, 0) << DCV_GetErrorMsg(in.h);
      EXPECT_EQ(expr_code(get_handle_to_td(in.h)->fp.where).size(), 1023u);
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_NE(strstr(DCV_GetErrorMsg(in.h), "formula buffer overflow"), nullptr);
    }
  }
}

// The generator seeded from the clock: the C library's 31-bit draws made
// its products fall in range about once in 10^8 tries.
TEST(ExprEdges, ClockSeedComesAtOnce) {
  for (int k = 0; k < 3; k++) {
    init_rand_port(0);
    int r = rand_port();
    EXPECT_GE(r, 1);
    EXPECT_LE(r, 2147483646);
  }
  Input in(rows);
  set_rand_seed(-1);
  std::string got = in.kept("samp_rand(1) = 1");
  EXPECT_EQ(got, "1 2 3 4 5");
}

// The storage-type pass reads every record through the filter; the
// transfer after it keeps the same sample (seed 5: records 1, 5 and 7 of
// samp_fixed(3, 10), from the generator's recurrence in Python).
TEST(ExprEdges, SampleSurvivesTheStorageTypePass) {
  std::string data = "ID,V\n";
  for (int i = 1; i <= 20; i++) data += std::to_string(i) + "," + std::to_string(i) + ".5\n";
  for (bool pass : {false, true}) {
    Input in(data, 5);
    ASSERT_EQ(DCV_ParseWhere(in.h, "samp_fixed(3, 10)", 1), 0);
    if (pass) {
      ASSERT_NE(DCV_OptimizeInit(in.h, 1), nullptr);
      ASSERT_EQ(DCV_OptimizeDo(in.h, 0), 3);
    }
    std::string out = in.path + (pass ? ".pass.csv" : ".csv");
    ASSERT_EQ(DCV_OpenOutFile(in.h, 18, out.c_str()), 0) << DCV_GetErrorMsg(in.h);
    EXPECT_EQ(DCV_TransferAllRecords(in.h), 3) << pass;
    ASSERT_EQ(DCV_CloseFiles(in.h), 0);
    std::ifstream f(out);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\"ID\",\"V\"\n1,1.5\n5,5.5\n7,7.5\n") << pass;
  }
  set_rand_seed(-1);
}

}  // namespace

namespace {

// A variable computed from another and then used in a filter: a missing
// operand leaves the computed value missing, not the number 2^333 x 2.
TEST(ExprEdges, ComputedVariableInAFilter) {
  Input in("ID,X,Y\n1,1,0\n2,,0\n3,4,0\n");
  td *t = get_handle_to_td(in.h);
  dict_var *y = t->fp.dict->next->next;
  ASSERT_STREQ(y->name, "Y");
  Expr *e = nullptr;
  ASSERT_EQ(parse_string(t, "X * 2", &e), 2);
  y->compute = e;
  ASSERT_EQ(DCV_ParseWhere(in.h, "Y = NA, 8", 1), 0) << DCV_GetErrorMsg(in.h);
  EXPECT_EQ(t->fp.dict->next->needed, 1);  // X, read for Y's sake
  ASSERT_TRUE(DCV_InitReadOnly(in.h));
  std::string got;
  while (DCV_ReadRecord(in.h) == 0) {
    double id, v = 0;
    DCV_CopyVarDataNumb(in.h, 0, &id);
    got += std::to_string(static_cast<int>(id));
    if (DCV_GetVarMissing(in.h, 2)) got += ":NA ";
    else got += ":" + std::to_string((DCV_CopyVarDataNumb(in.h, 2, &v), static_cast<int>(v))) + " ";
  }
  EXPECT_EQ(got, "2:NA 3:8 ");
  y->compute = nullptr;
}

// IF chains in a compute statement: each THEN part runs to its ELSE; a
// chain without ELSE or THEN is refused.
TEST(ExprEdges, IfChainsInAComputeStatement) {
  Input in("ID,X,Y\n1,1,0\n2,4,0\n3,7,0\n");
  td *t = get_handle_to_td(in.h);
  dict_var *y = t->fp.dict->next->next;
  Expr *e = nullptr;
  ASSERT_EQ(parse_string(t, "if X = 1 then X + 10 else if X >= 4 & X < 5 then X * 10 else 0 - X", &e), 2)
      << DCV_GetErrorMsg(in.h);
  y->compute = e;
  ASSERT_TRUE(DCV_InitReadOnly(in.h));
  std::string got;
  while (DCV_ReadRecord(in.h) == 0) {
    double v = 0;
    DCV_CopyVarDataNumb(in.h, 2, &v);
    got += std::to_string(static_cast<int>(v)) + " ";
  }
  EXPECT_EQ(got, "11 40 -7 ");
  y->compute = nullptr;
  for (auto &c : {std::pair<const char *, const char *>{"if X = 1 then 2", "else expected "},
                  {"if X = 1 else 3", "end expected "}}) {
    Input bad("X\n1\n");
    Expr *b = nullptr;
    int r = 0;
    try {
      r = parse_string(get_handle_to_td(bad.h), c.first, &b);
    } catch (const Jump &) {
      r = -1;
    }
    EXPECT_EQ(r, -1) << c.first;
    EXPECT_NE(std::string(DCV_GetErrorMsg(bad.h)).find(std::string("\n-> ") + c.second), std::string::npos)
        << c.first << ": " << DCV_GetErrorMsg(bad.h);
  }
}

}  // namespace

namespace {

// Two names that differ only in case: the one written exactly so is meant
// (the first of them was taken for both); other spellings still find a
// name ignoring case.
TEST(ExprEdges, NamesDifferingInCase) {
  const char *data = "ID,a,A,Ab\n1,1,2,x\n2,3,4,y\n";
  struct { const char *where, *want; } cases[] = {
      {"A = 2", "1"}, {"a = 3", "2"}, {"'A' = 4", "2"}, {"AB = 'y'", "2"}, {"a = A", ""}, {"A > a", "1 2"},
  };
  for (auto &c : cases) {
    Input in(data);
    EXPECT_EQ(in.kept(c.where), c.want) << c.where;
  }
  struct { const char *keep; int a, A; } keeps[] = {{"keep A", 0, 1}, {"keep a", 1, 0}, {"drop A", 1, 0}};
  for (auto &k : keeps) {
    Input in(data);
    ASSERT_EQ(abs(DCV_DoVarSelect(in.h, k.keep, 0, 1)), 1) << k.keep;
    EXPECT_EQ(DCV_GetVarSelect(in.h, 1), k.a) << k.keep;
    EXPECT_EQ(DCV_GetVarSelect(in.h, 2), k.A) << k.keep;
  }
}

}  // namespace
