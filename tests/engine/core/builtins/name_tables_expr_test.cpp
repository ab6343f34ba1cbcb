// Names of expressions: every name, names without call functions, assigned
// names, and the compiled-code collector with its capacity and uniqueness.
// Expected lists are worked out by hand from the expressions.
#include "subscript_support.h"

#include "core/builtins/name_tables_expr.h"
#include "core/parse/driver.h"

using namespace subtest;

namespace {

s_object *parse1(const char *text) {
  s_object *e = parse_text(text, 1, engine());
  return e->value.tree[0];
}


std::vector<std::string> c_names(int index, const char *text) {
  s_evaluator *ev = engine();
  ev->_sys_index = index;
  return strs(s_c_names(nullptr, args({parse1(text)}), ev));
}

TEST(ExprNames, Kinds) {
  EXPECT_EQ(c_names(0, "f(x, g(y))"), (std::vector<std::string>{"f", "x", "g", "y"}));
  EXPECT_EQ(c_names(1, "f(x, g(y))"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(c_names(2, "{ a <- 1; names(b) <- 2 }"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(c_names(0, "x + x"), (std::vector<std::string>{"+", "x"}));
  s_evaluator *ev = engine();
  ev->_sys_index = 0;
  EXPECT_TRUE(contains(error_of([&] { s_c_names(nullptr, args({}), ev); }),
                       ".Internal expected 1 argument, got 0"));
}

TEST(ExprNames, AllNamesCapacityAndUnique) {
  s_object *e = parse1("f(x, x, y)");
  char *names[8];
  s_object *enames[8];
  s_int fun = 1, uniq = 1, cap = 8;
  all_names(&e, &fun, names, &cap, enames, &uniq);
  ASSERT_EQ(cap, 3);
  EXPECT_STREQ(names[0], "f");
  EXPECT_STREQ(names[1], "x");
  EXPECT_STREQ(names[2], "y");
  cap = 2;
  all_names(&e, &fun, names, &cap, enames, &uniq);
  EXPECT_EQ(cap, -1);
  s_int nofun = 0, dup = 0;
  cap = 8;
  all_names(&e, &nofun, names, &cap, enames, &dup);
  EXPECT_EQ(cap, 3);  // x, x, y
}

}  // namespace
