// The shared whole-file writer: every way of writing (all at once, through
// a stream, a finished file put in place) against a plain file, devices, a
// FIFO and links of every kind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "platform/outfile/outfile.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/special_files.h"

using namespace vorel_test;

namespace {

const std::string kText = "new contents\n";

// The three ways, each answering 0 or an error number.
int all_at_once(const std::string &dir, const std::string &path) {
  (void)dir;
  return outfile::write_file(path.c_str(), kText.data(), kText.size());
}
int through_a_stream(const std::string &dir, const std::string &path) {
  (void)dir;
  outfile::writer w;
  if (int e = outfile::open(w, path.c_str())) return e;
  FILE *f = outfile::stream(w);
  if (!f) return errno;
  std::fputs(kText.c_str(), f);
  return outfile::commit(w);
}
int put_in_place(const std::string &dir, const std::string &path) {
  const std::string staged = dir + "/staged";
  std::ofstream(staged) << kText;
  int e = outfile::install(staged.c_str(), path.c_str());
  EXPECT_EQ(access(staged.c_str(), F_OK), -1) << "the staged file stays behind";
  return e;
}

}  // namespace

TEST(OutFile, DevicesPipesAndLinks) {
  const struct {
    const char *name;
    std::function<int(const std::string &, const std::string &)> write;
  } ways[] = {{"write_file", all_at_once}, {"stream", through_a_stream}, {"install", put_in_place}};
  bool devices = true;
  for (const auto &way : ways) {
    SCOPED_TRACE(way.name);
    const std::string dir = scratch_dir("outfile");
    // A plain file is replaced whole and keeps its permissions.
    const std::string plain = dir + "/plain";
    std::ofstream(plain) << "old";
    chmod(plain.c_str(), 0640);
    EXPECT_EQ(way.write(dir, plain), 0);
    EXPECT_EQ(file_text(plain), kText);
    struct stat st;
    ASSERT_EQ(stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Devices are written in place and stay devices; a full one fails.
    const std::string full = dir + "/full", null = dir + "/null";
    if (make_device(full, true) && make_device(null, false)) {
      EXPECT_EQ(way.write(dir, full), ENOSPC);
      EXPECT_EQ(way.write(dir, null), 0);
      EXPECT_TRUE(is_char_device(full));
      EXPECT_TRUE(is_char_device(null));
    } else {
      devices = false;
    }
    // A FIFO gets the text and stays a FIFO.
    {
      const std::string fifo = dir + "/fifo";
      fifo_reader reader(fifo);
      ASSERT_TRUE(reader.ok());
      EXPECT_EQ(way.write(dir, fifo), 0);
      EXPECT_EQ(reader.text(), kText);
      ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    // A link to a file, through a relative link to a link: the file gets
    // the text, the links stay.
    const std::string named = dir + "/named", link = dir + "/link", link2 = dir + "/link2";
    std::ofstream(named) << "old";
    ASSERT_EQ(symlink("named", link.c_str()), 0);
    ASSERT_EQ(symlink(link.c_str(), link2.c_str()), 0);
    EXPECT_EQ(way.write(dir, link2), 0);
    EXPECT_EQ(file_text(named), kText);
    EXPECT_TRUE(is_link(link) && is_link(link2));
    // A link to a file not there yet makes that file.
    const std::string dangling = dir + "/dangling";
    ASSERT_EQ(symlink("later", dangling.c_str()), 0);
    EXPECT_EQ(way.write(dir, dangling), 0);
    EXPECT_TRUE(is_link(dangling));
    EXPECT_EQ(file_text(dir + "/later"), kText);
    // A link into a folder where no file can be made: the write fails and
    // the file it names keeps its old contents.
    {
      read_only_dir ro(dir + "/ro", "old");
      if (ro.ok()) {
        const std::string into = dir + "/into";
        ASSERT_EQ(symlink(ro.file().c_str(), into.c_str()), 0);
        EXPECT_NE(way.write(dir, into), 0);
        EXPECT_EQ(file_text(ro.file()), "old");
        EXPECT_TRUE(is_link(into));
      }
    }
    // A loop of links and a folder are refused.
    ASSERT_EQ(symlink("loop", (dir + "/loop").c_str()), 0);
    EXPECT_EQ(way.write(dir, dir + "/loop"), ELOOP);
    EXPECT_EQ(way.write(dir, dir), EISDIR);
    // Nothing is left beside the files.
    for (const char *leftover : {"/plain.", "/named.", "/later."}) {
      std::string pattern = "ls " + dir + leftover + "* >/dev/null 2>&1";
      EXPECT_NE(std::system(pattern.c_str()), 0) << leftover;
    }
  }
  if (!devices) GTEST_SKIP() << "device nodes cannot be made here (mknod needs the privilege): devices not tried";
}

// A write that fails half-way leaves the old file as it was.
TEST(OutFile, AbandonedWriteKeepsTheOldFile) {
  const std::string dir = scratch_dir("outfile");
  const std::string path = dir + "/f";
  std::ofstream(path) << "old";
  {
    outfile::writer w;
    ASSERT_EQ(outfile::open(w, path.c_str()), 0);
    ASSERT_EQ(write(w.fd, "half", 4), 4);
  }  // never committed
  EXPECT_EQ(file_text(path), "old");
  EXPECT_NE(std::system(("ls " + dir + "/f.* >/dev/null 2>&1").c_str()), 0);
}
