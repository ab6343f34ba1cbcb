// The SAS 7 reader's record path in its building blocks, and its closer, on
// a data set that readstat writes (from a Stata file pandas writes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "dcv.h"
#include "formats/sas.h"

using namespace dcv;

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Sas7Reader, RecordBlocksDatasetInfoAndClose) {
  if (system("command -v readstat > /dev/null") != 0) GTEST_SKIP() << "readstat is not installed";
  char d[] = "/tmp/dcvsas7bXXXXXX";
  ASSERT_TRUE(mkdtemp(d));
  std::string dir = d, dta = dir + "/a.dta", sas = dir + "/a.sas7bdat";
  std::string make = "/usr/bin/python3 -c \"import sys, pandas as pd; "
                     "pd.DataFrame({'x': [1.5, 2.5, 3.5]}).to_stata(sys.argv[1], write_index=False)\" " +
                     dta + " && readstat " + dta + " " + sas + " > /dev/null";
  ASSERT_EQ(system(make.c_str()), 0);
  std::string bytes = slurp(sas);
  ASSERT_GT(bytes.size(), 1024u);
  int info = static_cast<unsigned char>(bytes[46]) | static_cast<unsigned char>(bytes[70]);

  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  ASSERT_EQ(DCV_OpenInputFile(h, 38, sas.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 1) << DCV_GetErrorMsg(h);
  int item = -1;
  if (info) {
    EXPECT_EQ(DCV_GetDatasetInfo(h, 0, &item, nullptr), 0);
    EXPECT_EQ(item, info);
  } else {
    EXPECT_EQ(DCV_GetDatasetInfo(h, 0, &item, nullptr), -9);
  }
  // three rows, then the end of the data; past the last page no block is left
  for (int k = 0; k < 3; k++) EXPECT_EQ(read_rec_from_file(t), 0) << k;
  EXPECT_EQ(read_rec_from_file(t), 38);
  EXPECT_EQ(sasr_get_data_block(t), 38);
  // rewound, the records are read again through the record reader
  ASSERT_EQ(sas_dataset_rewind(t), 0);
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  for (double want : {1.5, 2.5, 3.5}) {
    ASSERT_EQ(DCV_ReadRecord(h), 0);
    void *v;
    int type;
    DCV_GetVarData(h, 0, &v, &type);
    EXPECT_EQ(*static_cast<double *>(v), want);
  }
  EXPECT_EQ(DCV_ReadRecord(h), -1);
  // the closer frees the state and forgets data-set information item 0
  DCV_CloseFiles(h);
  EXPECT_EQ(DCV_GetDatasetInfo(h, 0, &item, nullptr), -9);
  EXPECT_EQ(close_sas_v89(t), 19);  // no state left
  EXPECT_EQ(read_rec_from_file(t), 2);
  EXPECT_EQ(sasr_get_data_block(t), 2);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
