// Path matching, temporary files and modification times, against the file
// system itself (stat, utime).
#include "core/builtins/paths_temp.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "builtin_util.h"

namespace {

using namespace bt;
namespace fs = std::filesystem;

struct PathsTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
};

TEST_F(PathsTest, MatchAndTimes) {
  fs::path dir = fs::temp_directory_path() / ("vorel_paths_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string abs = (dir / "f").string();
  { FILE *f = std::fopen(abs.c_str(), "w"); std::fclose(f); }
  struct utimbuf times = {1000000000, 1234567890};
  ASSERT_EQ(utime(abs.c_str(), &times), 0);
  std::string cwd = fs::current_path().string();
  fs::current_path(dir);
  char rel[] = "f", absv[4096], other[] = "nothere";
  std::strcpy(absv, abs.c_str());
  char *paths[] = {rel, other};
  char *table[] = {other, absv, absv};
  s_int n = 2, m = 3, result[2];
  s_int exact = 0, same = 1;
  S_matchpath(paths, &n, table, &m, &same, &same, result);
  EXPECT_EQ(result[0], 2);  // the same file, first occurrence
  EXPECT_EQ(result[1], 1);
  S_matchpath(paths, &n, table, &m, &exact, &same, result);
  EXPECT_EQ(result[0], 0);
  EXPECT_EQ(result[1], 1);
  s_int none = 0;
  S_matchpath(paths, &n, table, &m, &exact, &none, result);  // no flags: compare files
  EXPECT_EQ(result[0], 2);
  fs::current_path(cwd);
  s_object *p = alcvec(S_MODE_CHARACTER, 2, ev);
  p->value.Char[0] = absv;
  p->value.Char[1] = other;
  s_object *t = S_fileModTimes(p);
  EXPECT_EQ(t->value.Double[0], 1234567890.0);
  EXPECT_EQ(t->value.Double[1], -1.0);
  fs::remove_all(dir);
}

TEST_F(PathsTest, TemporaryFilesExist) {
  std::string tmpl = (fs::temp_directory_path() / "vorel_tmpXXXXXX").string();
  std::string a = tmpl, b = tmpl;
  char *pa[] = {a.data()}, *pb[] = {b.data()};
  S_mktempx(pa);
  S_mktempx(pb);
  EXPECT_NE(a, tmpl);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.substr(0, a.size() - 6), tmpl.substr(0, tmpl.size() - 6));
  EXPECT_TRUE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_EQ(fs::file_size(a), 0u);
  fs::remove(a);
  fs::remove(b);
  char bad[] = "/tmp/vorel_no_x";
  char *pbad[] = {bad};
  EXPECT_EQ(error_of([&] { S_mktempx(pbad); }),
            "temporary file name template \"/tmp/vorel_no_x\" has no trailing X characters");
}

}  // namespace
