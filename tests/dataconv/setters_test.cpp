// One-purpose setters: output styles of the Gauss and Stata writers, and
// the cell notes of worksheet outputs.
#include <gtest/gtest.h>

#include "dcv.h"

using namespace dcv;

namespace {

TEST(OutputStyles, SettersReachTheirWriters) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  // Stata release: 2 gives format 111 (SE), positive 108, 0 gives 110,
  // negative 105, through the release option the Stata writer reads (the
  // files themselves: stata_release_check.py).
  struct { int v; int64_t release; } st[] = {{2, 0x107}, {1, 6}, {0, 7}, {-1, 5}};
  for (auto &c : st) {
    DCV_SetStataVer4(h, c.v);
    EXPECT_EQ(opt_int(t, 77), c.release) << c.v;
  }
  DCV_SetGauss96(h, 1);
  EXPECT_EQ(t->gauss96, 1);
  EXPECT_EQ(DCV_SetStataVer4(h + 7, 1), -1);
  DCV_CloseEnvironment(h);
}

TEST(CellNotes, KeptWithTheDictionary) {
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_InitUserDict(h, 2), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "a", 1, 8, 0), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 1, "b", 1, 8, 0), 0);
  std::string text = "note of a";
  EXPECT_EQ(DCV_SetWksCellNote(h, 0, text.c_str(), 1), 0);
  EXPECT_EQ(DCV_SetWksCellNote(h, 0, "second", 2), 0);
  text = "changed by the caller";  // the note is a copy
  dict_var *a = get_handle_to_td(h)->fp.dict;
  EXPECT_STREQ(a->cell_note, "note of a");
  EXPECT_STREQ(a->cell_note2, "second");
  EXPECT_EQ(DCV_SetWksCellNote(h, 0, nullptr, 1), 0);  // cleared
  EXPECT_EQ(a->cell_note, nullptr);
  EXPECT_EQ(DCV_SetWksCellNote(h, 7, "x", 1), -1);  // no such variable
  EXPECT_EQ(DCV_SetWksCellNote(h + 5, 0, "x", 1), -1);
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
}

// Data-set information kept by the readers: the text is copied only when
// it is shorter than the capacity given.
TEST(DatasetInfo, ItemsAndAnswers) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  int r = 0;
  EXPECT_EQ(DCV_GetDatasetInfo(h, 0, &r, nullptr), -9);
  t->ds_info_kind = 5;
  EXPECT_EQ(DCV_GetDatasetInfo(h, 0, &r, nullptr), 0);
  EXPECT_EQ(r, 5);
  char area[16];
  char *p = area;
  EXPECT_EQ(DCV_GetDatasetInfo(h, 1, &r, &p), -9);
  snprintf(t->ds_info_text, sizeof t->ds_info_text, "SAS data");
  r = 8;  // capacity equal to the length
  EXPECT_EQ(DCV_GetDatasetInfo(h, 1, &r, &p), -10);
  memset(area, '#', sizeof area);
  r = 9;
  EXPECT_EQ(DCV_GetDatasetInfo(h, 1, &r, &p), 0);
  EXPECT_EQ(std::string(area, 9), "SAS data#");  // no terminator written
  EXPECT_EQ(DCV_GetDatasetInfo(h, -1, &r, nullptr), 0);
  EXPECT_EQ(DCV_GetDatasetInfo(h, 4, &r, nullptr), -8);
  EXPECT_EQ(DCV_GetDatasetInfo(h, 9, &r, nullptr), -8);
  EXPECT_EQ(DCV_GetDatasetInfo(h, 0, nullptr, nullptr), -1);
  EXPECT_EQ(DCV_GetDatasetInfo(100000, 0, &r, nullptr), -2);
  EXPECT_EQ(DCV_GetDatasetInfo(h + 1, 0, &r, nullptr), -1);
  DCV_CloseEnvironment(h);
}

}  // namespace
