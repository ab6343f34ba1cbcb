// The MAT-file reader's pieces on files that scipy.io.savemat writes: the
// version 5 dictionary, the records, and the release of the reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "formats/matlab.h"

using namespace dcv;

namespace {

std::string temp_dir() {
  char tmpl[] = "/tmp/dcvmatXXXXXX";
  return mkdtemp(tmpl);
}

// Runs a Python snippet with the path as sys.argv[1].
void python(const std::string &code, const std::string &path) {
  std::string cmd = "/usr/bin/python3 -c \"" + code + "\" " + path;
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

TEST(MatFiles, VersionFiveDictionaryRecordsAndRelease) {
  std::string dir = temp_dir(), v5 = dir + "/m5.mat", v4 = dir + "/m4.mat";
  python("import sys, numpy as np, scipy.io as s; "
         "s.savemat(sys.argv[1], {'m': np.array([[1.5, -2.0], [3.25, 4.0], [5.0, 6.0]])}, format='5')",
         v5);
  python("import sys, numpy as np, scipy.io as s; s.savemat(sys.argv[1], {'m': np.array([[1.0]])}, format='4')", v4);
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  ASSERT_EQ(DCV_OpenInputFile(h, 29, v5.c_str()), 0);
  ASSERT_EQ(get_matlab5_dict(t), 1) << t->msg;
  int n = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) n++;
  EXPECT_EQ(n, 2);  // one variable per column of the matrix
  EXPECT_EQ(t->fp.rd_rec, &rd_matlab_data);
  DCV_CloseFiles(h);
  // through the dictionary call: the same matrix, row by row
  ASSERT_EQ(DCV_OpenInputFile(h, 29, v5.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 2);
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  double want[3][2] = {{1.5, -2.0}, {3.25, 4.0}, {5.0, 6.0}};
  for (auto &row : want) {
    ASSERT_EQ(DCV_ReadRecord(h), 0);
    for (int k = 0; k < 2; k++) {
      void *v;
      int type;
      DCV_GetVarData(h, k, &v, &type);
      EXPECT_EQ(*static_cast<double *>(v), row[k]);
    }
  }
  EXPECT_EQ(DCV_ReadRecord(h), -1);
  EXPECT_EQ(mlab_clean_rd_storage(t), 0);  // the reader's storage goes
  EXPECT_EQ(mlab_dataset_rewind(t), 5);    // and with it the reader
  DCV_CloseFiles(h);
  // a version 4 file is not a version 5 file: refused with a message
  ASSERT_EQ(DCV_OpenInputFile(h, 29, v4.c_str()), 0);
  EXPECT_EQ(get_matlab5_dict(t), -1);
  EXPECT_NE(std::string(t->msg), "");
  EXPECT_EQ(t->fp.dict, nullptr);
  EXPECT_EQ(mlab_dataset_rewind(t), 5);  // nothing kept
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
