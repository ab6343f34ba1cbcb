// The session log: line format, newline rule, verbose copy and output-file notes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/connections/console.h"
#include "core/connections/host_services.h"
#include "core/connections/newio.h"

namespace {
// Gives "" for a file that cannot be opened.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Points S_LOGFILE at a path of this process for the life of the object. Lines are appended, so a
// file left over is removed first. Two objects at once would share one path.
struct log_file {
  std::string path;
  log_file() {
    path = std::string(testing::TempDir()) + "log" + std::to_string(getpid());
    unlink(path.c_str());
    setenv("S_LOGFILE", path.c_str(), 1);
  }
  ~log_file() {
    unsetenv("S_LOGFILE");
    unlink(path.c_str());
  }
};
}  // namespace

// Tags are set right in seven columns: "Note" gets three spaces, "Warning" none, and the longer
// "Parsing2" is not cut. A newline is added only where the text does not end in one.
TEST(SessionLog, LinesAreAppendedAsWritten) {
  log_file log;
  S_write_log_line("Note", "abc");
  S_write_log_line("Warning", "ends in newline\n");
  S_write_log_line("Parsing2", "");
  char tag[] = "Read", text[] = "x";
  char *ptag = tag, *ptext = text;
  S_log_cat(&ptag, &ptext);
  EXPECT_EQ(slurp(log.path),
            "   Note: abc\n"
            "Warning: ends in newline\n"
            "Parsing2: \n"
            "   Read: x\n");
}

// What the user typed goes into the log: a new log is its owner's alone,
// whatever the process's file-creation mask allows.
TEST(SessionLog, NewLogIsReadableByItsOwnerOnly) {
  log_file log;
  // With a mask of 0 the file gets exactly the mode it is created with, so 0600 cannot come from
  // the mask. The old mask is put back before an ASSERT can leave the test.
  mode_t old = umask(0);
  S_write_log_line("Note", "private");
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(log.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(slurp(log.path), "   Note: private\n");
}

TEST(SessionLog, EmptyOrUnsetNameWritesNothing) {
  log_file log;
  setenv("S_LOGFILE", "", 1);
  EXPECT_EQ(S_open_logfile(), nullptr);
  S_write_log_line("Note", "abc");
  EXPECT_NE(access(log.path.c_str(), F_OK), 0);
  unsetenv("S_LOGFILE");
  S_write_log_line("Note", "abc");
  EXPECT_NE(access(log.path.c_str(), F_OK), 0);
}

TEST(SessionLog, VerboseCopyGoesToStandardOutput) {
  S_newio_initialize();
  // The stream is swapped for a scratch file that can be read back. The checks below are EXPECTs,
  // which do not return early, so the real one is put back even when they fail.
  S_newio_FILE *saved = S_newio_stdout;
  S_newio_FILE *out = S_newio_tmpfile();
  S_newio_stdout = out;
  s_verbose = 1;
  S_write_log_line("Time", "1.5");
  s_verbose = 0;
  S_newio_fseek(out, 0, SEEK_SET);
  char line[64];
  EXPECT_STREQ(S_newio_fgets(line, sizeof line, out), "   Time: 1.5\n");
  S_newio_stdout = saved;
  S_newio_fclose(out);
}

TEST(SessionLog, OutputFileNotes) {
  log_file log;
  std::string made = std::string(testing::TempDir()) + "made" + std::to_string(getpid());
  // The temporary stream closes at the end of this statement, so all five bytes are in the file
  // before its size is noted.
  std::ofstream(made) << "12345";
  char real[4096];
  // The note for a created file gives the resolved path, which realpath can find only while the
  // file exists. The failed one is noted under the name as given.
  ASSERT_NE(realpath(made.c_str(), real), nullptr);
  S_log_output_file("PostScript", made.c_str());
  S_log_output_file("PDF", "/nonexistent/dir/x.pdf");
  unlink(made.c_str());
  EXPECT_EQ(slurp(log.path), "   Note: Created PostScript output file \"" + std::string(real) +
                                 "\" (5 bytes)\n"
                                 "   Note: Failed to create PDF output file "
                                 "\"/nonexistent/dir/x.pdf\"\n");
}
