// The model library's file writers (the scoring-input export node, the
// fitted-model documents the fit nodes save) given a device, a FIFO and
// links as their output: a device or FIFO is written in place (a full
// device fails the write), a link is followed to the file it names, also
// one not there yet, and a write that cannot be done leaves that file as
// it was.  The export node renamed a file over the path, so a device or a
// link became a plain file and a full device "took" the whole export; the
// documents did the same with a link to a file not there yet.
#include "DQKProcPrinComp.h"
#include "dqkexception.h"
#include "krater.h"
#include "node_test_util.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/special_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace nodetest;
using namespace vorel_test;

namespace {

// Runs the scoring-input export node over three rows into path; its error or "".
std::string exportInput(const std::string& path) {
  DQKMemoryBuf buf;
  buf.setNumRows(3);
  buf.setNumColumns(1);
  buf.setColumnName(0, "x");
  DQKProc writer;
  writer.setNumRows(3);
  writer.setOutputBuf(0, &buf);
  void* made = nullptr;
  factory("dqk_s_create_DQKProcGenerateInput")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "set.output.filename", path);
  set(node, "num.rows", 3.0);
  node->setInputBuf(0, &buf);
  buf.init();
  writer.init();
  node->init();
  DQKBufWriter* w = writer.getOutputBufWriter(0);
  w->setRequestRows(3);
  for (long i = 0; i < 3; ++i) w->setDouble(i, 0, 1.5 * (double)i);
  w->releaseRows(3);
  w->setEOF();
  node->execute();
  std::string error = node->hasError() ? node->getError() : "";
  if (error.empty() && !node->isDone()) error = "not done";
  delete node;
  return error;
}

const std::string kDocument = "<model/>\n";

// The fit nodes' save of a model document.
std::string saveDocument(const std::string& path) {
  try {
    dqkWriteFileAtomically(path.c_str(), kDocument, "could not write the document");
  } catch (const DQKException& e) {
    return e.error && *e.error ? e.error : "failed";
  }
  return "";
}

}  // namespace

TEST(SpecialOutputs, DevicesFifosAndLinks) {
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> write;
  } writers[] = {{"export node", exportInput}, {"document", saveDocument}};
  bool devices = true;
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.name);
    const std::string dir = scratch_dir("dqkspecial");
    // What the writer puts into a plain file.
    ASSERT_EQ(writer.write(dir + "/plain"), "");
    const std::string text = file_text(dir + "/plain");
    ASSERT_FALSE(text.empty());
    const std::string full = dir + "/full", null = dir + "/null";
    if (make_device(full, true) && make_device(null, false)) {
      EXPECT_NE(writer.write(full), "");
      EXPECT_EQ(writer.write(null), "");
      EXPECT_TRUE(is_char_device(full));
      EXPECT_TRUE(is_char_device(null));
    } else {
      devices = false;
    }
    {
      fifo_reader reader(dir + "/fifo");
      ASSERT_TRUE(reader.ok());
      EXPECT_EQ(writer.write(dir + "/fifo"), "");
      EXPECT_EQ(reader.text(), text);
    }
    const std::string named = dir + "/named", link = dir + "/link", dangling = dir + "/dangling";
    std::ofstream(named) << "old";
    ASSERT_EQ(symlink("named", link.c_str()), 0);
    EXPECT_EQ(writer.write(link), "");
    EXPECT_TRUE(is_link(link));
    EXPECT_EQ(file_text(named), text);
    ASSERT_EQ(symlink("later", dangling.c_str()), 0);
    EXPECT_EQ(writer.write(dangling), "");
    EXPECT_TRUE(is_link(dangling));
    EXPECT_EQ(file_text(dir + "/later"), text);
    read_only_dir ro(dir + "/ro", "old");
    if (ro.ok()) {
      const std::string into = dir + "/into";
      ASSERT_EQ(symlink(ro.file().c_str(), into.c_str()), 0);
      EXPECT_NE(writer.write(into), "");
      EXPECT_TRUE(is_link(into));
      EXPECT_EQ(file_text(ro.file()), "old");
    }
  }
  if (!devices) GTEST_SKIP() << "device nodes cannot be made here (mknod needs the privilege): devices not tried";
}

// The export writes through a temporary of its own: a link planted under the
// name the node once used for it (<target>.tmp<pid>) is neither written
// through nor renamed into place, and the target is a new file of the node's.
TEST(SpecialOutputs, PlantedTemporaryLinkIsLeftAlone) {
  char tmpl[] = "/tmp/dqk_links_XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string dir = tmpl, target = dir + "/input.txt", victim = dir + "/victim";
  std::ofstream(victim) << "precious\n";
  const std::string planted = target + ".tmp" + std::to_string(getpid());
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
  EXPECT_EQ(exportInput(target), "");

  std::ifstream in(victim);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "precious");
  struct stat st;
  ASSERT_EQ(lstat(target.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  KraterObject d;
  std::memset(&d, 0, sizeof d);
  ASSERT_EQ(KraterObject_createFromFile(&d, target.c_str()), 1);
  EXPECT_EQ(krater_nrow(&d), 3);
  KraterObject_destroy(&d);
  // the link is still a link, and no temporary is left beside the target
  ASSERT_EQ(lstat(planted.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::set<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"input.txt", "victim", "input.txt.tmp" + std::to_string(getpid())}));
  std::filesystem::remove_all(dir);
}
