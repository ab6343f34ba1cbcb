// The scoring-input export node writes its file through a temporary of
// its own: a link planted under the name the node once used for it
// (<target>.tmp<pid>) is neither written through nor renamed into place.
#include "krater.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>

using namespace nodetest;

TEST(GenerateInputFiles, PlantedLinkIsLeftAlone) {
  char tmpl[] = "/tmp/dqk_links_XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string dir = tmpl, target = dir + "/input.txt", victim = dir + "/victim";
  std::ofstream(victim) << "precious\n";
  const std::string planted = target + ".tmp" + std::to_string(getpid());
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);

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
  set(node, "set.output.filename", target);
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
  ASSERT_TRUE(node->isDone());
  ASSERT_FALSE(node->hasError()) << node->getError();

  // the victim is untouched and the target is a file of the node's own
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
  delete node;
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}
