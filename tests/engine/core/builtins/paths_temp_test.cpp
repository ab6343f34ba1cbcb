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
  fs::path dir = fs::temp_directory_path() / ("vorel_tmp_" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto make = [&](const std::string &tmpl) {
    std::string t = tmpl;
    char *pt[] = {t.data()};
    S_mktempx(pt);
    return std::string(pt[0]);
  };
  // Six X's: all six made unique by the system; the file exists, empty.
  std::string six = (dir / "fXXXXXX").string();
  std::string a = make(six), b = make(six);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), six.size());
  EXPECT_EQ(a.substr(0, a.size() - 6), six.substr(0, six.size() - 6));
  EXPECT_TRUE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_EQ(fs::file_size(a), 0u);
  // Seven X's: the prefix's fourth letter, then six unique characters.
  std::string seven = (dir / "gXXXXXXX").string();
  std::string c = make(seven);
  size_t base = seven.size() - 7;
  char letter = c[base];
  EXPECT_TRUE(letter >= 'A' && letter <= 'Y');
  EXPECT_TRUE(fs::exists(c));
  // Twelve X's: two stay, four prefix letters, six unique.
  std::string twelve = (dir / "hXXXXXXXXXXXX").string();
  std::string d = make(twelve);
  base = twelve.size() - 12;
  EXPECT_EQ(d.substr(base, 2), "XX");
  EXPECT_EQ(d[base + 5], letter);
  EXPECT_TRUE(fs::exists(d));
  // No file can be made in a missing directory: the prefix advances once
  // and the result is the empty text.
  EXPECT_EQ(make((dir / "missing" / "iXXXXXXX").string()), "");
  std::string e = make(seven);
  EXPECT_EQ(e[seven.size() - 7], letter + 1);
  // Too few X's for the system: no name.
  EXPECT_EQ(make((dir / "jXXX").string()), "");
  EXPECT_EQ(make((dir / "plain").string()), "");
  fs::remove_all(dir);
}

TEST_F(PathsTest, SequenceNames) {
  fs::path dir = fs::temp_directory_path() / ("vorel_seq_" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto next = [&](const std::string &tmpl, s_int &seq) {
    std::string t = (dir / tmpl).string();
    char *pt[] = {t.data()};
    S_mktempseq(pt, &seq);
    std::string r = pt[0];
    return r.empty() ? r : fs::path(r).filename().string();
  };
  s_int seq = 0;
  EXPECT_EQ(next("out.###", seq), "out.001");
  EXPECT_TRUE(fs::exists(dir / "out.001"));  // the name is claimed
  EXPECT_EQ(next("out.###", seq), "out.002");  // 001 is taken now
  seq = 7;
  EXPECT_EQ(next("out.###", seq), "out.008");
  EXPECT_EQ(seq, 7);  // read, not advanced
  seq = 1000;  // out of range for three digits: counts as 0
  EXPECT_EQ(next("out.###", seq), "out.003");
  EXPECT_EQ(seq, 0);
  seq = -4;
  EXPECT_EQ(next("x#y#", seq), "x1y#");  // only the first run; what follows it is kept
  EXPECT_EQ(seq, 0);
  seq = 99999;
  EXPECT_EQ(next("tmp######", seq), "tmp100000");
  seq = 0;
  EXPECT_EQ(next("none", seq), "");
  for (int k = 1; k <= 98; k++) {
    char name[16];
    std::snprintf(name, sizeof name, "two.%02d", k);
    FILE *f = std::fopen((dir / name).c_str(), "w");
    std::fclose(f);
  }
  seq = 0;
  EXPECT_EQ(next("two.##", seq), "two.99");
  seq = 0;
  EXPECT_EQ(next("two.##", seq), "");  // every two-digit number in use
  fs::remove_all(dir);
}

}  // namespace
