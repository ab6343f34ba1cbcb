// The inspect debugger's marks and loop tables: adding, finding and
// deleting marks, their numbering, the creation-order iterator, and loop
// depths per function frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/evaluator/debug/marks.h"
#include "eval_support.h"

namespace {

int mark(int op, const char *f, std::vector<long> ix) {
  return S_dbg_marks_drvr(op, f, static_cast<long>(ix.size()), ix.data());
}

// The marks in creation order as "number:function:i,j,".
std::vector<std::string> all_marks() {
  std::vector<std::string> out;
  s_int code = 1;
  for (;;) {
    s_int no = 0, len = 0;
    char *name = nullptr;
    s_int *ix = nullptr;
    S_dbg_get_marks(&no, &name, &ix, &len, &code);
    if (code == 1) {
      EXPECT_EQ(len, 1);  // the dummy index at the end
      break;
    }
    std::string s = std::to_string(no) + ":" + name + ":";
    for (long i = 0; i < len; i++) s += std::to_string(ix[i]) + ",";
    std::free(name);
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(DbgMarks, Hashes) {
  EXPECT_EQ(hash_name_only(""), 0);
  EXPECT_EQ(hash_name_only("a"), 97);
  // "ab": 97*2 ^ 98 = 194 ^ 98 = 160; "abc": 160*2 ^ 99 = 320 ^ 99 = 291 -> 35
  EXPECT_EQ(hash_name_only("ab"), 160);
  EXPECT_EQ(hash_name_only("abc"), 35);
  EXPECT_EQ(hash_name_nframe("abc", 230), (230 + 35) % 256);
}

TEST(DbgMarks, AddFindDeleteAndNumbering) {
  evtest::engine();
  mark(1, "", {});
  EXPECT_EQ(mark(2, "f", {2, 3}), 0);
  EXPECT_EQ(mark(2, "f", {2, 3}), 1);  // already marked: still one mark
  EXPECT_EQ(mark(2, "f", {3, 2}), 0);  // same sum, other order: another mark
  EXPECT_EQ(mark(2, "g", {1}), 0);
  EXPECT_EQ(all_marks(), (std::vector<std::string>{"1:f:2,3,", "2:f:3,2,", "3:g:1,"}));
  EXPECT_EQ(mark(7, "f", {3, 2}), 1);
  EXPECT_EQ(mark(3, "f", {3, 2}), 1);  // mark 2 deleted
  EXPECT_EQ(mark(3, "f", {3, 2}), 0);
  EXPECT_EQ(mark(7, "f", {3, 2}), 0);
  EXPECT_EQ(mark(2, "h", {4}), 0);  // numbers are not reused: 4
  EXPECT_EQ(all_marks(), (std::vector<std::string>{"1:f:2,3,", "3:g:1,", "4:h:4,"}));
  // after op 6 the numbering goes on; after op 1 it restarts
  mark(6, "", {});
  EXPECT_TRUE(all_marks().empty());
  mark(2, "f", {1});
  EXPECT_EQ(all_marks(), (std::vector<std::string>{"5:f:1,"}));
  mark(1, "", {});
  mark(2, "f", {1});
  EXPECT_EQ(all_marks(), (std::vector<std::string>{"1:f:1,"}));
}

TEST(DbgMarks, DeleteByNumberReportsBadNumbers) {
  evtest::engine();
  mark(1, "", {});
  mark(2, "f", {1});
  mark(2, "f", {2});
  EXPECT_EQ(mark(4, "", {0, 7, 1}), 0);  // 0 and 7 reported, 1 deleted
  EXPECT_EQ(all_marks(), (std::vector<std::string>{"2:f:2,"}));
}

TEST(DbgMarks, FunctionMarks) {
  evtest::engine();
  mark(1, "", {});
  mark(2, "f", {1});
  mark(2, "f", {2});
  mark(2, "g", {1});
  EXPECT_EQ(mark(8, "f", {}), 1);
  mark(3, "g", {1});
  EXPECT_EQ(mark(8, "g", {}), 0);  // its last mark deleted
  char f[] = "f";
  char *fp = f;
  S_dbg_del_fun_marks(&fp);
  EXPECT_EQ(mark(8, "f", {}), 0);
  EXPECT_TRUE(all_marks().empty());
  // the .C form: code 1 adds, 0 deletes; op answers deleted / already there
  s_int ix[2] = {1, 4}, len = 2, op = 1;
  S_dbg_fun_mark(&fp, ix, &len, &op);
  EXPECT_EQ(op, 0);
  op = 1;
  S_dbg_fun_mark(&fp, ix, &len, &op);
  EXPECT_EQ(op, 1);
  s_int has = 0;
  S_dbg_fun_has_marks(&fp, &has);
  EXPECT_EQ(has, 1);
  op = 0;
  S_dbg_fun_mark(&fp, ix, &len, &op);
  EXPECT_EQ(op, 1);
  op = 5;
  S_dbg_fun_mark(&fp, ix, &len, &op);
  EXPECT_EQ(op, 0);
  EXPECT_EQ(S_dbg_marks_drvr(42, "f", 0, nullptr), 0);
}

TEST(DbgLoops, Depths) {
  S_dbg_loops_drvr(1, "", 0);
  EXPECT_EQ(S_dbg_loops_drvr(2, "f", 3), 0);
  EXPECT_EQ(S_dbg_loops_drvr(3, "f", 3), 1);
  EXPECT_EQ(S_dbg_loops_drvr(3, "f", 3), 2);
  EXPECT_EQ(S_dbg_loops_drvr(4, "f", 3), 1);
  EXPECT_EQ(S_dbg_loops_drvr(2, "f", 3), 1);
  EXPECT_EQ(S_dbg_loops_drvr(2, "f", 4), 0);  // another frame of f
  EXPECT_EQ(S_dbg_loops_drvr(3, "g", 3), 1);  // another function, same frame
  EXPECT_EQ(S_dbg_loops_drvr(5, "f", 3), 0);
  EXPECT_EQ(S_dbg_loops_drvr(2, "f", 3), 0);
  EXPECT_EQ(S_dbg_loops_drvr(4, "f", 3), 0);  // no entry
  EXPECT_EQ(S_dbg_loops_drvr(2, "g", 3), 1);
  EXPECT_EQ(S_dbg_loops_drvr(9, "g", 3), 0);
  S_dbg_loops_drvr(1, "", 0);
  EXPECT_EQ(S_dbg_loops_drvr(2, "g", 3), 0);
}
