// The PostScript picture of a tree: texts with PostScript's special
// characters are written escaped, other non-printable bytes as \ooo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "stats/tree/tree.h"

namespace {

// Draws a tree of three nodes into a file in a fresh temporary directory, reads the file back and
// looks for the escaped texts. It also checks the node positions that post returns in x.
TEST(TreePost, EscapesTexts) {
  char dir[] = "/tmp/treepostXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/t.ps";
  // The root splits on variable 1; the zeros mark two leaves.
  s_int vars[] = {1, 0, 0}, M = 3;
  char l0[] = "<1 (a", r0[] = ">1 b)", e[] = "";
  char c0[] = "x\\y", c1[] = "tab\there", c2[] = "ok";
  char title[] = ") showpage (";
  char *ls[] = {l0, e, e}, *rs[] = {r0, e, e}, *ct[] = {c0, c1, c2}, *bt[] = {e, e, e};
  char *tt[] = {title}, *fp[] = {path.data()};
  double fs = 10, x[3], y[3];
  post(vars, ls, rs, ct, bt, nullptr, &M, tt, fp, &fs, x, y);
  // The leaves stand at 0 and 72, and the root midway.
  EXPECT_DOUBLE_EQ(x[0], 36);
  EXPECT_DOUBLE_EQ(x[1], 0);
  EXPECT_DOUBLE_EQ(x[2], 72);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string ps = ss.str();
  EXPECT_EQ(ps.rfind("%!PS\n\n", 0), 0u);
  EXPECT_NE(ps.find("(\\) showpage \\() centershow\n"), std::string::npos);
  EXPECT_NE(ps.find("(<1 \\(a) edgeshow\n"), std::string::npos);
  EXPECT_NE(ps.find("(>1 b\\)) edgeshow\n"), std::string::npos);
  EXPECT_NE(ps.find("(x\\\\y) centershow\n"), std::string::npos);
  // A tab is byte 9, octal 011.
  EXPECT_NE(ps.find("(tab\\011here) centershow\n"), std::string::npos);
  EXPECT_NE(ps.find("-0.0 -0.0 translate\n"), std::string::npos);
  EXPECT_EQ(ps.substr(ps.size() - 9), "showpage\n");
  // rmdir removes only an empty directory, so the file goes first.
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace
