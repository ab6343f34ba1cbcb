// The bridge's C++ pieces that need no running engine: the association
// node's text buffer, the transform node's column records, temporary
// names and column-name mangling, and the convert node's address check.
#include <gtest/gtest.h>

#include <string>

#include "DQKProcAssocRules.h"
#include "DQKProcConvertDataFrame.h"
#include "DQKProcTovanTransform.h"

TEST(AssocStringBuf, AppendsCopiesAndGrows) {
  DQKProcAssocRulesStringBuf b;
  EXPECT_STREQ(b.getCharPtr(), "");
  b.append(nullptr);
  b.append("");
  EXPECT_STREQ(b.getCharPtr(), "");
  std::string want;
  for (int i = 0; i < 200; i++) {
    b.append("ab");
    want += "ab";
  }
  EXPECT_EQ(b.getCharPtr(), want);
  DQKProcAssocRulesStringBuf c(b);
  b.clear();
  EXPECT_STREQ(b.getCharPtr(), "");
  EXPECT_EQ(c.getCharPtr(), want);   // the copy owns its text
}

TEST(TovanTransform, RecordsGrowOnDemand) {
  DQKProcTovanTransform t;
  t.getInputColumnInfo(2, 5);
  EXPECT_EQ(t.getNumInputInfo(), 3);
  EXPECT_EQ(t.getInputInfo(2)->columns.size(), 6u);
  EXPECT_EQ(t.getOutputInfo(0)->roleCount, -1);
  EXPECT_EQ(t.getOutputColumnRole(0, 1), nullptr);
  t.setOutputColumnRole(0, 4, "target");
  EXPECT_EQ(t.getOutputInfo(0)->roleCount, 5);
  EXPECT_STREQ(t.getOutputColumnRole(0, 4), "target");
  t.setOutputColumnStringBytes(1, 0, 9);
  EXPECT_EQ(t.getOutputInfo(1)->stringBytesSet, 1);
}

TEST(TovanTransform, TemporaryBaseNames) {
  DQKProcTovanTransform t;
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
  EXPECT_TRUE(t.setTransformTempVariableName(nullptr));
  EXPECT_EQ(t.getTransformTempVariableName(), nullptr);
}

TEST(TovanTransform, MangledNames) {
  DQKProcTovanTransform t;
  char area[64];
  EXPECT_STREQ(t.mangledName("1st col", area, sizeof area), "1st col");
  EXPECT_FALSE(t.equalMangledColumnNames("a b", "a.b"));
  t.setMangleColumnNames(1);
  struct {
    const char *in, *out;
  } cases[] = {{"1st col", "X1st.col"}, {"x", "x"}, {"a-b", "a.b"}, {nullptr, ""}, {"\xc3\xa9", ".."}};
  for (auto &c : cases)
    EXPECT_STREQ(t.mangledName(c.in, area, sizeof area), c.out);
  EXPECT_TRUE(t.equalMangledColumnNames("a b", "a.b"));
  EXPECT_TRUE(t.equalMangledColumnNames(nullptr, nullptr));
  EXPECT_FALSE(t.equalMangledColumnNames("a", nullptr));
  EXPECT_FALSE(t.equalMangledColumnNames("ab", "a"));
}

TEST(ConvertDataFrame, AddressesNotHandedOutAreRefused) {
  for (const char *text : {"0x", "1234", "0xZZ", "0x10", "0x1F", "0x1f", "", "0x12345678901234567890"})
    EXPECT_EQ(DQKProcConvertDataFrame::objectAtAddress(text), nullptr) << text;
  EXPECT_EQ(DQKProcConvertDataFrame::objectAtAddress(nullptr), nullptr);
}
