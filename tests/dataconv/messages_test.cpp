// Messages of the formats that stop with a numeric code.
#include <gtest/gtest.h>

#include "dcv.h"

using namespace dcv;

// Runs one environment record through a table of error cases. Direction 1 cases set in_type and
// put the name in.sav in the text, direction 2 cases set out_type and use out.x, and the unused
// side is -1.
TEST(Messages, Composer) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  io_stream in, out;
  in.name = "in.sav";
  out.name = "out.x";
  t->fp.in = &in;
  t->fp.out = &out;
  const std::string support = "\nPlease email a complete description of your problem to technical support.";
  struct Case {
    // With support 1 the closing sentence is added for codes 7, 5 and 80, but not for 20, 45 or
    // 40, whose texts stand alone. With 2 it never appears here.
    int in_type, out_type, direction, code, step, support;
    std::string want;
  } cases[] = {
      {22, -1, 1, 7, 1, 1,
       "SPSS dataset (in.sav) \nProcessing SPSS dataset dictionary was stopped because of the error (7)." + support},
      {22, -1, 1, 20, 1, 1,
       "Sorry, only versions of SPSS through 13 are supported in by version of DataConv. Please check our website "
       "for updates or save the file to an older version in SPSS."},
      {17, -1, 1, 5, 3, 1, "before" + support},
      {17, -1, 1, 50, 1, 2, "Not an S file."},
      {29, -1, 1, 45, 1, 1,
       "The input MATLAB contains more than 1 object, error 45. Input files with multiple objects can't be "
       "transferred."},
      {38, -1, 1, 40, 1, 1,
       "The SAS dataset in.sav is either longer or shorter than it should be.  This most commonly happens when large "
       "files are damaged in a file transfer operation.  Please try to read the file with a SAS Institute tool such "
       "as the free Viewer. If you are successful, please contact us for further support."},
      {49, -1, 1, 80, 2, 1, "File is not a SAS CPORT Transport file." + support},
      {-1, 35, 2, 3, 2, 2, "JMP table out.x \nWriting JMP table (data error) was stopped because of the error (3)."},
      {-1, 52, 2, 4, 1, 2,
       "SAS PC/DOS 6.04 dataset (out.x) \nProcessing the dataset dictionary was stopped because of the error (4)."},
      {-1, 29, 2, 4, 1, 2, "before"},  // Matlab writing: unchanged
      {18, -1, 1, 4, 1, 2, "before"},
  };
  for (auto &c : cases) {
    t->fp.in_type = c.in_type;
    t->fp.out_type = c.out_type;
    // Preset so that an untouched buffer shows: "before" in want means nothing was written, and
    // "before" plus the support text means only that was appended. The call gets no buffer size,
    // so 512 must hold the longest message.
    char buf[512] = "before";
    dcv_get_error_message(t, c.direction, c.code, c.step, buf, c.support);
    EXPECT_EQ(std::string(buf), c.want) << c.in_type << "/" << c.out_type << " code " << c.code;
  }
  // This changes the wording of the support sentence for the handle, so it comes after the table,
  // whose cases expect the other wording.
  DCV_SetOption(h, 9, 1, nullptr);
  char buf[512] = "";
  dcv_get_error_message(t, 1, 99, 3, buf, 1);
  EXPECT_EQ(std::string(buf), "\nPlease email a complete description of your problem to support@vorel.org.");
  // in and out are locals of this test, so the record drops its pointers to them before the
  // environment is closed.
  t->fp.in = t->fp.out = nullptr;
  DCV_CloseEnvironment(h);
}
