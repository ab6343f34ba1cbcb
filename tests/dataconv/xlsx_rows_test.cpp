// Office Open XML rows as the reader keeps them: only the cells that hold
// values, each with its column, so that a cell far to the right costs one
// cell; rows out of order and a row met twice land where their numbers say,
// and the cell-level calls see every column of a row's span.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dcv.h"
#include "formats/worksheet/wks.h"

using namespace dcv;

namespace {

const std::string NS = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

void write_package(const std::string &path, const std::string &sheet) {
  std::vector<std::pair<std::string, std::string>> members = {
      {"xl/workbook.xml", "<workbook " + NS + "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/worksheets/sheet1.xml", "<worksheet " + NS + "><sheetData>" + sheet + "</sheetData></worksheet>"}};
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (auto &m : members) {
    zip_fileinfo zi{};
    ASSERT_EQ(zipOpenNewFileInZip(z, m.first.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
    zipWriteInFileInZip(z, m.second.data(), static_cast<unsigned>(m.second.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
}

// The value of a cell through the cell-level calls: its number, "" for an
// empty cell, "?" when the call refuses.
std::string cell(int h, int row, int col) {
  int handle = DCV_CellGetRowHandle(h, 0, row);
  void *v;
  const char *text;
  int type;
  if (handle < 0 || DCV_CellGetData(h, handle, col, &v, &text, &type) != 0) return "?";
  if (type == 0) return "";
  char b[64];
  snprintf(b, sizeof b, "%g", *static_cast<double *>(v));
  return b;
}

TEST(XlsxRows, SparseRowsInTheirPlaces) {
  char tmpl[] = "/tmp/dcvxlsxXXXXXX";
  std::string dir = mkdtemp(tmpl), path = dir + "/s.xlsx";
  // row 3 before row 2; row 2 met twice (its C cell from the second time,
  // its A cell kept); a cell at XFD in row 4
  write_package(path, "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
                      "<row r=\"3\"><c r=\"B3\"><v>32</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\"><v>21</v></c><c r=\"C2\"><v>0</v></c></row>"
                      "<row r=\"2\"><c r=\"C2\"><v>23</v></c></row>"
                      "<row r=\"4\" spans=\"1:3\"><c r=\"XFD4\"><v>44</v></c></row>");
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_OpenInputFile(h, 54, path.c_str()), 0) << DCV_GetErrorMsg(h);
  EXPECT_EQ(DCV_CellGetNRowsInSheet(h, 0, 0), 4);
  EXPECT_EQ(cell(h, 0, 0), "1");
  EXPECT_EQ(cell(h, 0, 1), "2");
  EXPECT_EQ(cell(h, 1, 0), "21");
  EXPECT_EQ(cell(h, 1, 1), "");
  EXPECT_EQ(cell(h, 1, 2), "23");
  EXPECT_EQ(cell(h, 2, 1), "32");
  EXPECT_EQ(DCV_CellGetNColsInRow(h, DCV_CellGetRowHandle(h, 0, 3), 0), 16384);
  EXPECT_EQ(cell(h, 3, 5000), "");
  EXPECT_EQ(cell(h, 3, 16383), "44");
  EXPECT_EQ(cell(h, 3, 16384), "?");
  // a row holds one cell for the one it has, however far right
  wks_reader *r = get_handle_to_td(h)->wks->rd.get();
  const sheet_entry &sh = r->sheets[0];
  EXPECT_EQ(r->store[static_cast<size_t>(sh.first_index) + 3].nstored, 1);
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
