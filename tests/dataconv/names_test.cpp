// Output names: repair, uniqueness, suffixes and split strings.
#include <gtest/gtest.h>

#include <vector>

#include "dcv.h"

using namespace dcv;

namespace {

// Filled by the message callback. It sits at namespace scope because the callback is a lambda
// without captures and can reach no fixture member.
std::vector<std::string> warnings;

// Gives each test its own environment and sends the library's messages to warnings. Tests build a
// dictionary with dict, run a naming call on t, then compare names and warnings with what they
// expect.
struct Names : ::testing::Test {
  int h = -1;
  td *t = nullptr;
  void SetUp() override {
    h = DCV_OpenEnvironment();
    t = get_handle_to_td(h);
    warnings.clear();
    uint64_t words[2] = {0, 0xffffffffu};
    DCV_SetInfoCallback(h, 1, words, 0, 0, [](int, const char *m, int, int64_t) { warnings.push_back(m); });
  }
  void TearDown() override {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
  // Starts a new dictionary on the same handle, so one test can call it repeatedly. Each variable
  // gets type 1 and width 8, as only the names matter here.
  void dict(const std::vector<std::string> &names) {
    DCV_InitUserDict(h, static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); i++)
      DCV_AddUserVar(h, static_cast<int>(i), names[i].c_str(), 1, 8, 0);
  }
  // Copies the names in list order, which is the order they were added, so the result can be
  // compared by position.
  std::vector<std::string> names() {
    std::vector<std::string> r;
    for (dict_var *v = t->fp.dict; v; v = v->next) r.push_back(v->name);
    return r;
  }
};

TEST_F(Names, MadeLegalAndUnique) {
  // The first character of each set is the replacement for one that does not fit. With F for the
  // first place, O for the middle and L for the last, 2x becomes vx, a-b becomes a_b and ok_
  // becomes ok0. The name 123 gains a prefix instead.
  const char *F = "vA-Za-z", *O = "_A-Za-z0-9$@.#", *L = "0A-Za-z0-9$@#";
  struct Case {
    std::vector<std::string> in;
    // Rule 0 keeps case, 1 makes upper case and 2 lower case. Names that differ only in case clash
    // under all three, so AGE and age give AGE and age0. A change of case alone gives no warning,
    // as abc and Def show.
    int limit, case_rule;
    bool sets;
    std::vector<std::string> want;
    size_t n_warnings;
  } cases[] = {
      {{"LONGVARIABLE1", "LONGVARIABLE2", "LONGVARIABLE3"}, 8, 0, false, {"LONGVARI", "LONGVAR0", "LONGVAR1"}, 3},
      // a character made legal or a prefix added is said as a cut is
      {{"2x", "123", "a-b", "ok_"}, 64, 0, true, {"vx", "V123", "a_b", "ok0"}, 4},
      {{"abc", "Def"}, 8, 1, true, {"ABC", "DEF"}, 0},
      {{"AGE", "age"}, 32, 0, false, {"AGE", "age0"}, 1},
      {{"BY", "by", "x"}, 32, 0, false, {"variabl0", "variabl1", "x"}, 2},
      {{"abc", "ABC"}, 8, 1, false, {"ABC", "ABC0"}, 1},
      {{"x", "X", "x0"}, 8, 2, false, {"x", "x0", "x00"}, 2},
  };
  for (auto &c : cases) {
    dict(c.in);
    // Cleared after dict so that the count covers only what the renaming reports.
    warnings.clear();
    int total = 0;
    EXPECT_EQ(hs_mangle_names(t, c.limit, c.case_rule, &total, c.sets ? F : nullptr, c.sets ? O : nullptr,
                              c.sets ? L : nullptr, nullptr, 0),
              0);
    EXPECT_EQ(names(), c.want) << c.in[0];
    EXPECT_EQ(warnings.size(), c.n_warnings) << c.in[0];
    // total must be the summed length of the final names, 8 + 8 + 8 = 24 for the first case.
    size_t sum = 0;
    for (auto &n : c.want) sum += n.size();
    EXPECT_EQ(static_cast<size_t>(total), sum);
  }
  dict({"LONGVARIABLE1", "LONGVARIABLE2"});
  warnings.clear();
  // The suffix has to fit in the limit, so it takes the place of the last kept character: LONGVARI
  // is taken, hence LONGVAR0. The message gives the old and new lengths in brackets.
  zap_dups(t, 8);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[1], "WARNING:The original name of var.[LONGVARIABLE2][13] was changed to [LONGVAR0][8]");
  // A name of only a blank makes the call fail with 6.
  dict({" ", "a"});
  EXPECT_EQ(zap_dups(t, 8), 6);
}

TEST(NameTables, SuffixesAndTables) {
  // Suffixes count through all strings of one length before growing. With ten digits, 0 to 9 give
  // one character, 10 to 109 give 00 to 99, and 110 starts at 000. With sixteen characters the
  // second length starts at 16.
  struct { int n; const char *set; const char *want; } sfx[] = {
      {0, "0-9", "b0"}, {9, "0-9", "b9"}, {10, "0-9", "b00"}, {109, "0-9", "b99"}, {110, "0-9", "b000"},
      {15, "0-9A-F", "bF"}, {16, "0-9A-F", "b00"},
  };
  for (auto &c : sfx) {
    char out[300];
    int len = 1;
    ASSERT_EQ(hs_add_nam_suff("b", out, c.n, &len, c.set, 32), 0);
    EXPECT_STREQ(out, c.want) << c.n;
  }
  char out[300];
  int len = 3;
  // A limit of 1 leaves no room for a base character and a suffix, which returns 6.
  EXPECT_EQ(hs_add_nam_suff("abc", out, 0, &len, "0-9", 1), 6);
  EXPECT_EQ(hs_add_nam_suff("abc", out, 0, &len, " -~", 8), 8);  // 95 characters
  hs_table *tab;
  ASSERT_EQ(hs_table_init(&tab), 0);
  int payload = 7;
  void *found = nullptr;
  EXPECT_EQ(hs_find(tab, "Name", 4, 0, &found), 0);
  ASSERT_EQ(hs_insert(tab, "Name", 4, &payload), 0);
  // Lookup ignores case. A hit returns 4, a miss 0, and the table hands back the very pointer that
  // was inserted, so payload must outlive it.
  EXPECT_EQ(hs_find(tab, "nAME", 4, 0, &found), 4);
  EXPECT_EQ(found, &payload);
  // names with the same characters in another order can share a bucket
  EXPECT_EQ(hs_bucket("", 0), 0);
  int b = hs_bucket("Name", 4);
  // The lowered characters are summed apart for even and odd places, the odd sum counting 256
  // times. Here 219 + 198 * 256 = 50907, times 40499 is 2061682593, and the second lowest byte of
  // that is 199.
  EXPECT_EQ(b, static_cast<int>((((('n' + 'm') + ('a' + 'e') * 256) % 65536) * 40499 / 256) % 256));
  hs_table_free(tab);
  char name[256] = "a b";
  // The length 2 also cuts the name, dropping the b. The blank becomes an underscore although the
  // set does not hold one.
  fix_chars(name, 2, "a-z");
  EXPECT_STREQ(name, "a_");
  prepend_char(name, 'X');
  EXPECT_STREQ(name, "Xa_");
  // A name that already starts with the character is left as it is.
  prepend_char(name, 'X');
  EXPECT_STREQ(name, "Xa_");
}

// A string of 600 is split at 255. Two full segments leave 90 characters, and the last segment is
// 96 wide, the next multiple of 8. The first segment keeps the whole name, and the later ones take
// suffixes within the limit of 8.
TEST_F(Names, SplitStrings) {
  DCV_InitUserDict(h, 2);
  DCV_SetOption(h, 83, 1000, nullptr);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "longtext", 2, 600, 0), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 1, "n", 1, 8, 0), 0);
  calc_offsets(t);
  ASSERT_EQ(hs_mangle_names(t, 8, 1, nullptr, nullptr, nullptr, nullptr, "0-9A-F", 255), 0);
  dict_var *v = t->fp.dict;
  std::vector<int> widths;
  std::vector<std::string> seg_names;
  std::vector<uint32_t> offsets;
  for (dict_var *s = v->segs; s; s = s->next) {
    widths.push_back(s->print_width);
    seg_names.push_back(s->name);
    // Taken relative to the parent variable, so the segments must follow each other without gaps:
    // 0, 255, 510.
    offsets.push_back(s->offset - v->offset);
  }
  EXPECT_EQ(widths, (std::vector<int>{255, 255, 96}));
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 255, 510}));
  EXPECT_EQ(seg_names, (std::vector<std::string>{"LONGTEXT", "LONGTEX0", "LONGTEX1"}));
  EXPECT_EQ(v->seg_chars, 96);
  ASSERT_FALSE(warnings.empty());
  // The split is reported with the name already in upper case.
  EXPECT_EQ(warnings[0], "WARNING:Variable [LONGTEXT] will be transformed into several new variables");
}

}  // namespace

namespace {

// The export for other libraries: case kept, no split, the environment
// record checked.
TEST_F(Names, ExportedForOtherLibraries) {
  dict({"Age", "AGE", "2x", "LONGVARIABLE1"});
  int total = 0;
  // AGE still clashes with Age although case is kept, and LONGVARIABLE1 is only cut, since no
  // other name shares its first 8 characters.
  EXPECT_EQ(dcvi_hs_mangle_names_uni(t, 8, &total, "vA-Za-z", "_A-Za-z0-9$@.#", "0A-Za-z0-9$@#", "0-9"), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Age", "AGE0", "vx", "LONGVARI"}));
  EXPECT_EQ(total, 3 + 4 + 2 + 8);
  int other = 0;
  EXPECT_EQ(dcvi_hs_mangle_names_uni(&other, 8, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

}  // namespace
