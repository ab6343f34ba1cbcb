// The bridge's C++ pieces that need no running engine: the association
// node's text buffer, the transform node's column records, temporary
// names and column-name mangling, and the convert node's address check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DQKProcAssocRules.h"
#include "DQKProcConvertDataFrame.h"
#include "DQKProcTovanTransform.h"

TEST(AssocStringBuf, AppendsCopiesAndGrows) {
  DQKProcAssocRulesStringBuf b;
  EXPECT_STREQ(b.getCharPtr(), "");
  // Null and empty texts are both accepted and leave the buffer as it was.
  b.append(nullptr);
  b.append("");
  EXPECT_STREQ(b.getCharPtr(), "");
  std::string want;
  // The buffer is compared with a std::string built in step, up to 400 characters, so text lost or
  // damaged while growing would show.
  for (int i = 0; i < 200; i++) {
    b.append("ab");
    want += "ab";
  }
  EXPECT_EQ(b.getCharPtr(), want);
  // The copy is made before the clear: if both shared storage, clearing b would change c as well.
  DQKProcAssocRulesStringBuf c(b);
  b.clear();
  EXPECT_STREQ(b.getCharPtr(), "");
  EXPECT_EQ(c.getCharPtr(), want);   // the copy owns its text
}

TEST(TovanTransform, RecordsGrowOnDemand) {
  DQKProcTovanTransform t;
  // Indexes count from 0, so asking for input 2, column 5 makes three input records and six
  // columns in the last one.
  t.getInputColumnInfo(2, 5);
  EXPECT_EQ(t.getNumInputInfo(), 3);
  EXPECT_EQ(t.getInputInfo(2)->columns.size(), 6u);
  // A role count of -1 means that none has been set yet; setting the role of column 4 then raises
  // it to 4 + 1 = 5.
  EXPECT_EQ(t.getOutputInfo(0)->roleCount, -1);
  EXPECT_EQ(t.getOutputColumnRole(0, 1), nullptr);
  t.setOutputColumnRole(0, 4, "target");
  EXPECT_EQ(t.getOutputInfo(0)->roleCount, 5);
  EXPECT_STREQ(t.getOutputColumnRole(0, 4), "target");
  // Setting one column's byte width also raises the flag of its output, here output 1.
  t.setOutputColumnStringBytes(1, 0, 9);
  EXPECT_EQ(t.getOutputInfo(1)->stringBytesSet, 1);
}

TEST(TovanTransform, InputColumnDescriptions) {
  DQKProcTovanTransform t;
  EXPECT_EQ(t.getInputColumnRole(1, 2), nullptr);   // a getter makes the records
  EXPECT_EQ(t.getNumInputInfo(), 2);
  EXPECT_EQ(t.getInputInfo(1)->columns.size(), 3u);
  // The role is passed from a string that is overwritten right after the call, so a stored pointer
  // would not keep reading "weight".
  std::string role = "weight";
  t.setInputColumnRole(1, 2, role.c_str());
  role = "changed";
  EXPECT_STREQ(t.getInputColumnRole(1, 2), "weight");   // the node keeps its own copy
  // A null role removes the stored one, and the getter answers null again as for a fresh column.
  t.setInputColumnRole(1, 2, nullptr);
  EXPECT_EQ(t.getInputColumnRole(1, 2), nullptr);
  // a negative index counts as 0
  t.setInputColumnMin(-3, -1, -1.5);
  EXPECT_EQ(t.getInputColumnMin(0, 0), -1.5);
  // The three statistics get different values, so a setter that wrote into another one's place
  // would be noticed.
  t.setInputColumnMax(0, 1, 9.25);
  t.setInputColumnMean(0, 1, 4.5);
  t.setInputColumnStdev(0, 1, 0.125);
  EXPECT_EQ(t.getInputColumnMax(0, 1), 9.25);
  EXPECT_EQ(t.getInputColumnMean(0, 1), 4.5);
  EXPECT_EQ(t.getInputColumnStdev(0, 1), 0.125);
  // counts above 2^53 go through a double: the getter truncates what it keeps
  t.setInputColumnCountMissing(0, 1, 12);
  EXPECT_EQ(t.getInputColumnCountMissing(0, 1), 12);
  // 2^53 + 1 has no exact double and rounds to the even neighbour 2^53, which is what comes back.
  t.setInputColumnCountMissing(0, 1, (1LL << 53) + 1);
  EXPECT_EQ(t.getInputColumnCountMissing(0, 1), 1LL << 53);
  // level counts grow to the level, new ones 0; a negative level is ignored
  t.setInputColumnLevelCount(0, 1, 3, 7);
  EXPECT_EQ(t.getInputColumnInfo(0, 1)->levelCounts, (std::vector<int64_t>{0, 0, 0, 7}));
  t.setInputColumnLevelCount(0, 1, -1, 5);
  EXPECT_EQ(t.getInputColumnInfo(0, 1)->levelCounts.size(), 4u);
  // The column holds four counts, for levels 0 to 3. Level -1 and levels from 4 up lie outside and
  // answer 0, the same as a stored level without rows.
  struct {
    int level;
    long long want;
  } levels[] = {{-1, 0}, {0, 0}, {3, 7}, {4, 0}, {1000, 0}};
  for (auto &c : levels)
    EXPECT_EQ(t.getInputColumnLevelCount(0, 1, c.level), c.want) << c.level;
}

TEST(TovanTransform, OutputColumnDescriptions) {
  DQKProcTovanTransform t;
  // Reading is enough to create records: asking about output 2 makes outputs 0 to 2, hence the
  // count of 3 on the next line.
  EXPECT_EQ(t.getOutputColumnRoleCount(2), -1);
  EXPECT_EQ(t.getNumOutputInfo(), 3);
  t.setOutputColumnRoleCount(2, 4);
  EXPECT_EQ(t.getOutputColumnRoleCount(2), 4);
  // Role index 1 needs a count of only 2, and the count set to 4 is not lowered to it.
  t.setOutputColumnRole(2, 1, "id");   // a role below the count leaves it
  EXPECT_EQ(t.getOutputColumnRoleCount(2), 4);
  // An unset width reads as -1, and reading it does not raise the output's flag; only the setter
  // below does.
  EXPECT_EQ(t.getOutputColumnStringBytes(0, 3), -1);
  EXPECT_EQ(t.getOutputStringBytesSet(0), 0);
  t.setOutputColumnStringBytes(0, 3, 21);
  EXPECT_EQ(t.getOutputColumnStringBytes(0, 3), 21);
  EXPECT_EQ(t.getOutputStringBytesSet(0), 1);
  // The flag is kept apart from the widths, so clearing it leaves the stored 21 in place.
  t.setOutputStringBytesSet(0, 0);
  EXPECT_EQ(t.getOutputStringBytesSet(0), 0);
  EXPECT_EQ(t.getOutputColumnStringBytes(0, 3), 21);
}

TEST(TovanTransform, RequirementFlags) {
  using Get = int (DQKProcTovanTransform::*)(int);
  using Set = void (DQKProcTovanTransform::*)(int, int);
  // Each row ties a getter and a setter to the field they must share, so one loop can check the
  // seven flags against each other.
  struct {
    Get get;
    Set set;
    int DQKProcTovanInputInfo::*field;
  } flags[] = {
      {&DQKProcTovanTransform::getReqMultiPass, &DQKProcTovanTransform::setReqMultiPass,
       &DQKProcTovanInputInfo::reqMultiPass},
      {&DQKProcTovanTransform::getReqRandomAccess, &DQKProcTovanTransform::setReqRandomAccess,
       &DQKProcTovanInputInfo::reqRandomAccess},
      {&DQKProcTovanTransform::getReqTotalRows, &DQKProcTovanTransform::setReqTotalRows,
       &DQKProcTovanInputInfo::reqTotalRows},
      {&DQKProcTovanTransform::getReqFactorLevels, &DQKProcTovanTransform::setReqFactorLevels,
       &DQKProcTovanInputInfo::reqFactorLevels},
      {&DQKProcTovanTransform::getReqMetaData, &DQKProcTovanTransform::setReqMetaData,
       &DQKProcTovanInputInfo::reqMetaData},
      {&DQKProcTovanTransform::getReqLevelCounts, &DQKProcTovanTransform::setReqLevelCounts,
       &DQKProcTovanInputInfo::reqLevelCounts},
      {&DQKProcTovanTransform::getReqOneBlock, &DQKProcTovanTransform::setReqOneBlock,
       &DQKProcTovanInputInfo::reqOneBlock},
  };
  // Each round starts with a fresh node, so a flag left by an earlier round can't hide a setter
  // that writes the wrong field.
  for (size_t k = 0; k < sizeof flags / sizeof flags[0]; k++) {
    DQKProcTovanTransform t;
    (t.*flags[k].set)(3, 1);   // input 3 of a fresh node: records 0 to 3, only this flag set
    ASSERT_EQ(t.getNumInputInfo(), 4) << k;
    // Every flag of every record is read: 4 records times 7 flags, with a 1 expected only in input
    // 3 at the flag just set.
    for (int i = 0; i < 4; i++)
      for (size_t q = 0; q < sizeof flags / sizeof flags[0]; q++)
        EXPECT_EQ(t.getInputInfo(i)->*flags[q].field, i == 3 && q == k ? 1 : 0) << k << " " << q << " " << i;
    EXPECT_EQ((t.*flags[k].get)(3), 1);
    EXPECT_EQ((t.*flags[k].get)(-2), 0);   // a negative index is input 0
    (t.*flags[k].set)(3, 0);
    EXPECT_EQ((t.*flags[k].get)(3), 0);
  }
}

TEST(TovanTransform, TemporaryBaseNames) {
  DQKProcTovanTransform t;
  // Letters, digits and dots pass; quotes, parentheses, blanks and the empty text are refused. The
  // last two cases mark the length limit, 100 characters accepted and 101 refused.
  struct Case {
    std::string base;
    bool ok;
  } cases[] = {{"node.1", true},      {"a\"); q(\"", false}, {"a b", false},
               {"", false},           {std::string(100, 'x'), true}, {std::string(101, 'x'), false}};
  for (const Case &c : cases) {
    EXPECT_EQ(t.setTransformTempVariableName(c.base.c_str()), c.ok) << c.base;
    if (c.ok) {
      EXPECT_EQ(t.getTransformTempVariableName(), c.base);
    }
  }
  EXPECT_STREQ(t.getTransformTempVariableName(), std::string(100, 'x').c_str());   // refusals change nothing
  // Null is accepted, unlike the empty text, and takes the name away.
  EXPECT_TRUE(t.setTransformTempVariableName(nullptr));
  EXPECT_EQ(t.getTransformTempVariableName(), nullptr);
}

TEST(TovanTransform, MangledNames) {
  DQKProcTovanTransform t;
  char area[64];
  // Mangling is off in a new node: names come back unchanged and are compared as they are.
  EXPECT_STREQ(t.mangledName("1st col", area, sizeof area), "1st col");
  EXPECT_FALSE(t.equalMangledColumnNames("a b", "a.b"));
  t.setMangleColumnNames(1);
  // With mangling on, a leading digit gets an X in front and characters not allowed become dots.
  // This goes byte by byte, so the two-byte \xc3\xa9 gives two dots.
  struct {
    const char *in, *out;
  } cases[] = {{"1st col", "X1st.col"}, {"x", "x"}, {"a-b", "a.b"}, {nullptr, ""}, {"\xc3\xa9", ".."}};
  for (auto &c : cases)
    EXPECT_STREQ(t.mangledName(c.in, area, sizeof area), c.out);
  // Both names are compared in mangled form, so "a b" equals "a.b" here although it did not
  // before.
  EXPECT_TRUE(t.equalMangledColumnNames("a b", "a.b"));
  // Two nulls are equal, but null does not equal a name, and a name does not equal its own
  // beginning.
  EXPECT_TRUE(t.equalMangledColumnNames(nullptr, nullptr));
  EXPECT_FALSE(t.equalMangledColumnNames("a", nullptr));
  EXPECT_FALSE(t.equalMangledColumnNames("ab", "a"));
}

TEST(ConvertDataFrame, AddressesNotHandedOutAreRefused) {
  // Some of these texts are malformed or too long for 64 bits, but "0x10" and "0x1F" are
  // well-formed numbers: they are refused because no object was handed out under them.
  for (const char *text : {"0x", "1234", "0xZZ", "0x10", "0x1F", "0x1f", "", "0x12345678901234567890"})
    EXPECT_EQ(DQKProcConvertDataFrame::objectAtAddress(text), nullptr) << text;
  EXPECT_EQ(DQKProcConvertDataFrame::objectAtAddress(nullptr), nullptr);
}
