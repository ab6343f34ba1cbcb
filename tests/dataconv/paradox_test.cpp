// The Paradox reader's closer: a table written by the writer from a text
// file, read, and its storage let go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "dcv.h"
#include "formats/formats.h"

using namespace dcv;

namespace {

TEST(Paradox, ReaderStorageReleased) {
  char d[] = "/tmp/dcvpxXXXXXX";
  ASSERT_TRUE(mkdtemp(d));
  std::string dir = d, csv = dir + "/in.csv", db = dir + "/t.db";
  std::ofstream(csv) << "name,n\nab,1\ncd,2\n";
  int h = DCV_OpenEnvironment();
  DCV_TxtReadVnames(h, 1);
  ASSERT_EQ(DCV_TransferData(h, 18, csv.c_str(), 10, db.c_str()), 2) << DCV_GetErrorMsg(h);  // two records
  td *t = get_handle_to_td(h);
  ASSERT_EQ(DCV_OpenInputFile(h, 10, db.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 2) << DCV_GetErrorMsg(h);
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  ASSERT_EQ(DCV_ReadRecord(h), 0);
  void *v;
  int type;
  DCV_GetVarData(h, 0, &v, &type);
  EXPECT_STREQ(static_cast<const char *>(v), "ab");
  EXPECT_NE(t->fp.fmt_state, nullptr);
  EXPECT_EQ(px_close_in_storage(t), 0);
  EXPECT_EQ(t->fp.fmt_state, nullptr);
  EXPECT_EQ(px_close_in_storage(t), -1);  // nothing open now
  EXPECT_EQ(px_put_fields_data_to_dict(t), -1);
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
