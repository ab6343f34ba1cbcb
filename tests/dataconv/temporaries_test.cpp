// The conversion library's private temporaries (the row-order copy of a
// Quattro Pro input, the compound file of an Excel workbook being written)
// are made by mkstemp and used only through the descriptor that created
// them: their names are opened once, when they are made, and removed at
// once, so no link planted under a name can be followed and nothing is
// left behind.  inotify reports every open of a name in TMPDIR.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "dcv.h"

using namespace dcv;

namespace {

std::string made_dir() {
  char tmpl[] = "/tmp/dcvtempsXXXXXX";
  return mkdtemp(tmpl);
}

// Opens, creations and removals of names in a directory.
struct watch {
  int fd;
  explicit watch(const std::string &dir) {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(inotify_add_watch(fd, dir.c_str(), IN_OPEN | IN_CREATE | IN_DELETE), 0);
  }
  ~watch() { close(fd); }
  // name -> (opens, creations, removals)
  std::map<std::string, std::array<int, 3>> events() {
    std::map<std::string, std::array<int, 3>> got;
    alignas(inotify_event) char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
      for (char *p = buf; p < buf + n;) {
        auto *e = reinterpret_cast<inotify_event *>(p);
        p += sizeof(inotify_event) + e->len;
        if (!e->len) continue;  // the directory itself (listed by the test)
        std::string name = e->name;
        auto &c = got.emplace(name, std::array<int, 3>{0, 0, 0}).first->second;
        if (e->mask & IN_OPEN) c[0]++;
        if (e->mask & IN_CREATE) c[1]++;
        if (e->mask & IN_DELETE) c[2]++;
      }
    return got;
  }
};

bool empty_dir(const std::string &dir) {
  std::string cmd = "test -z \"$(ls -A " + dir + ")\"";
  return system(cmd.c_str()) == 0;
}

std::string u16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string rec(unsigned type, const std::string &body) { return u16(type) + u16(static_cast<unsigned>(body.size())) + body; }

struct Temporaries : ::testing::Test {
  std::string tmp, dir;
  std::string old_tmpdir;
  void SetUp() override {
    tmp = made_dir();
    dir = made_dir();
    if (const char *t = getenv("TMPDIR")) old_tmpdir = t;
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", old_tmpdir.c_str(), 1);
    EXPECT_EQ(system(("rm -rf " + tmp + " " + dir).c_str()), 0);
  }
};

TEST_F(Temporaries, QuattroRowOrderCopy) {
  // a Quattro Pro notebook of two cells, kept column by column
  auto qc = [](int col, int row) { return std::string(1, static_cast<char>(col)) + std::string(1, '\0') + u16(row) + u16(0); };
  std::string q = rec(0, u16(0x1001)) + rec(6, u16(0) + u16(0) + std::string(1, 1) + std::string(1, 1) + u16(1)) + rec(202, "") +
                  rec(15, qc(0, 0) + "'a" + std::string(1, '\0')) + rec(15, qc(0, 1) + "'b" + std::string(1, '\0')) +
                  rec(201, "") + rec(1, "");
  std::string path = dir + "/t.wb1";
  std::ofstream(path, std::ios::binary) << q;
  watch w(tmp);
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_OpenInputFile(h, 11, path.c_str()), 0) << DCV_GetErrorMsg(h);
  ASSERT_EQ(DCV_ReadDict(h), 1) << DCV_GetErrorMsg(h);
  // while the input is open its copy has no name any more
  EXPECT_TRUE(empty_dir(tmp));
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  auto got = w.events();
  ASSERT_EQ(got.size(), 1u);
  for (auto &e : got) {
    EXPECT_EQ(e.first.rfind("vorel-qpw-", 0), 0u) << e.first;
    EXPECT_EQ(e.second, (std::array<int, 3>{1, 1, 1})) << e.first;  // opened only when made
  }
}

TEST_F(Temporaries, ExcelCompoundFile) {
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_InitUserDict(h, 2), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "x", 1, 8, 2), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 1, "s", 2, 8, 0), 0);
  DCV_SelectAllVars(h);
  std::string out = dir + "/o.xls";
  watch w(tmp);
  ASSERT_EQ(DCV_OpenOutFile(h, 48, out.c_str()), 0) << DCV_GetErrorMsg(h);
  double x = 2.5;
  DCV_SetVarDouble(h, 0, &x);
  DCV_SetVarString(h, 1, "abc");
  ASSERT_EQ(DCV_WriteRecord(h), 0);
  ASSERT_EQ(DCV_CloseFiles(h), 0) << DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
  EXPECT_TRUE(empty_dir(tmp));
  auto got = w.events();
  ASSERT_EQ(got.size(), 1u);
  for (auto &e : got) {
    EXPECT_EQ(e.first.rfind("vorel-xls-", 0), 0u) << e.first;
    EXPECT_EQ(e.second, (std::array<int, 3>{1, 1, 1})) << e.first;
  }
  // the workbook is whole: it reads back
  int r = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_OpenInputFile(r, 48, out.c_str()), 0) << DCV_GetErrorMsg(r);
  ASSERT_EQ(DCV_ReadDict(r), 2) << DCV_GetErrorMsg(r);
  DCV_CloseFiles(r);
  DCV_CloseEnvironment(r);
}

}  // namespace
