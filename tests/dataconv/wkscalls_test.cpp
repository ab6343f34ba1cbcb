// The worksheet and cell calls dispatch to the registered worksheet reader
// and never write more than the public header states; the one-purpose
// setters of output styles.
#include <gtest/gtest.h>

#include "dcv.h"

using namespace dcv;

namespace {

// A workbook of two sheets, the first without a name; one row of three
// cells: a number, a 40000-character text and an empty cell.
std::string long_text(40000, 'x');
double number = 2.5;
std::string long_name(300, 'n');

int page_count(td *) { return 2; }
int page_name(td *, int index, char *area, int room) {
  if (index == 0) {
    area[0] = 0;
    return 0;
  }
  if (index == 1) {  // a name longer than the interface allows: the reader cuts it to its area
    snprintf(area, static_cast<size_t>(room), "%s", long_name.c_str());
    return static_cast<int>(strlen(area));
  }
  return -1;
}
int cell_nrows(td *, int sheet) { return sheet == 0 ? 1 : -2; }
int cell_data(td *, int row, int col, double **value, char **text, int *type) {
  if (row != 0) return -2;
  switch (col) {
    case 0: *value = &number; *text = nullptr; *type = 1; return 0;
    case 1: *value = nullptr; *text = long_text.data(); *type = 2; return 0;
    case 2: *value = nullptr; *text = nullptr; *type = 0; return 0;
    default: return -1;
  }
}
const char *chosen = nullptr;
int by_name(td *, const char *name) { return strcmp(name, "Data") == 0 ? (chosen = "Data", 0) : -1; }

TEST(WorksheetCalls, NoReaderMeansNoWorkbook) {
  const wks_reader_ops *before = register_wks_reader(nullptr);
  int h = DCV_OpenEnvironment();
  char buf[DCV_MAX_NAME];
  EXPECT_EQ(DCV_GetWksNPages(h), 0);
  EXPECT_EQ(DCV_GetWksPageName(h, 0, buf), -1);
  EXPECT_EQ(DCV_CellGetNRowsInSheet(h, 0, 0), -2);
  EXPECT_EQ(DCV_CellGetDataStr(h, 0, 0, buf), -2);
  EXPECT_EQ(DCV_SetOption(h, 23, 0, "Data"), -1);
  EXPECT_EQ(DCV_WriteWksText(h, "x", 0, 0), -1);  // no worksheet output open
  EXPECT_EQ(DCV_GetWksNPages(h + 1), -1);         // a handle that names no environment
  DCV_CloseEnvironment(h);
  register_wks_reader(before);
}

TEST(WorksheetCalls, PagesAndCellsThroughTheReader) {
  wks_reader_ops ops{};
  ops.page_count = page_count;
  ops.page_name = page_name;
  ops.cell_nrows = cell_nrows;
  ops.cell_data = cell_data;
  ops.set_sheet_by_name = by_name;
  const wks_reader_ops *before = register_wks_reader(&ops);
  int h = DCV_OpenEnvironment();

  std::vector<char> buf(DCV_MAX_DATASTR + 64, '#');
  EXPECT_EQ(DCV_GetWksNPages(h), 2);
  EXPECT_EQ(DCV_GetWksPageName(h, 0, buf.data()), 6);
  EXPECT_STREQ(buf.data(), "Sheet1");
  std::fill(buf.begin(), buf.end(), '#');
  EXPECT_EQ(DCV_GetWksPageName(h, 1, buf.data()), DCV_MAX_NAME - 1);
  EXPECT_EQ(buf[DCV_MAX_NAME - 1], 0);
  EXPECT_EQ(buf[DCV_MAX_NAME], '#');
  EXPECT_EQ(DCV_GetWksPageName(h, 5, buf.data()), -1);

  EXPECT_EQ(DCV_CellGetNRowsInSheet(h, 0, 0), 1);
  EXPECT_EQ(DCV_CellGetNRowsInSheet(h, 3, 0), -2);
  std::fill(buf.begin(), buf.end(), '#');
  EXPECT_EQ(DCV_CellGetDataStr(h, 0, 1, buf.data()), DCV_MAX_DATASTR - 1);
  EXPECT_EQ(buf[DCV_MAX_DATASTR - 1], 0);
  EXPECT_EQ(buf[DCV_MAX_DATASTR], '#');
  EXPECT_EQ(DCV_CellGetDataStr(h, 0, 2, buf.data()), 0);
  EXPECT_STREQ(buf.data(), "");
  EXPECT_EQ(DCV_CellGetDataStr(h, 0, 7, buf.data()), -1);
  EXPECT_EQ(DCV_CellGetDataStr(h, 4, 0, buf.data()), -2);

  double *v;
  char *text;
  int type;
  EXPECT_EQ(DCV_CellGetData(h, 0, 0, &v, &text, &type), 1);
  EXPECT_EQ(*v, 2.5);
  unsigned char st[4];
  EXPECT_EQ(DCV_CellGetDataVB(h, 0, 0, buf.data(), st), 2.5);
  EXPECT_EQ(st[1], 1);
  EXPECT_EQ(DCV_CellGetDataVB(h, 0, 1, buf.data(), st), -99);  // text cell
  EXPECT_EQ(st[1], 2);
  EXPECT_EQ(st[2], 255);
  EXPECT_EQ(DCV_CellGetDataVB(h, 0, 2, buf.data(), st), -99);  // empty cell
  EXPECT_EQ(st[0], 1);
  EXPECT_EQ(DCV_CellGetDataVB(h, 0, 9, buf.data(), st), -99);  // beyond the row
  EXPECT_EQ(st[0], 1);

  EXPECT_EQ(DCV_SetOption(h, 23, 0, "Data"), 0);
  EXPECT_STREQ(chosen, "Data");
  EXPECT_EQ(DCV_SetOption(h, 23, 0, "Other"), -1);
  DCV_CloseEnvironment(h);
  register_wks_reader(before);
}

TEST(OutputStyles, SettersReachTheirWriters) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  // Stata release: 2 gives format 111 (SE), positive 108, 0 gives 110, negative 105,
  // through the release option the Stata writer reads.
  struct { int v; int64_t release; } st[] = {{2, 0x107}, {1, 6}, {0, 7}, {-1, 5}};
  for (auto &c : st) {
    DCV_SetStataVer4(h, c.v);
    EXPECT_EQ(opt_int(t, 77), c.release) << c.v;
  }
  struct { int style; int v6; } sas[] = {{1, 1}, {2, 2}, {4, 4}, {3, 0}};
  for (auto &c : sas) {
    DCV_SetSasStyle(h, c.style);
    EXPECT_EQ(t->sas6_style, c.v6);
  }
  DCV_SetSasStyle(h, 0x102);  // bit 0x100: the SAS 7 style instead
  EXPECT_EQ(sas7_style(), 2);
  EXPECT_EQ(t->sas6_style, 0);
  DCV_SetGauss96(h, 1);
  EXPECT_EQ(t->gauss96, 1);
  EXPECT_EQ(DCV_SetStataVer4(h + 7, 1), -1);
  DCV_CloseEnvironment(h);
}

}  // namespace
