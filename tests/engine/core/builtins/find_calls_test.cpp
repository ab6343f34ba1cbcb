// Calls of a named function found in function definitions: counted, and
// collected as the calls themselves or, for replacement calls, the whole
// assignments.  Expected counts and texts are read off the definitions.
#include "core/builtins/find_calls.h"

#include "builtin_util.h"
#include "core/parse/deparse.h"
#include "core/parse/driver.h"

namespace {

using namespace bt;

// Parses a function definition from text, searches it for calls of a named function, and checks
// either the count or the calls found. S_find_calls takes the definition, the name and two flags:
// collect chooses a list over a single integer, and replace chooses assignments whose target is a
// call of the function over ordinary calls. The helpers build on each other, from fun through find
// to count, while texts deparses a collected list so that it can be compared as source.
struct FindCallsTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  s_object *fun(const char *text) {
    s_object *e = parse_text(text, 1, ev);
    // The parse gives a list of expressions; the definition is its first.
    return e->value.tree[0];
  }
  s_object *find(const char *def, const char *name, s_int collect, s_int replace) {
    return S_find_calls(nullptr, args({fun(def), chr({name}, ev), lgl({collect}, ev), lgl({replace}, ev)}, ev), ev);
  }
  long count(const char *def, const char *name, s_int replace = 0) {
    s_object *r = find(def, name, 0, replace);
    EXPECT_EQ(r->mode, S_MODE_INTEGER);
    EXPECT_EQ(r->length, 1);
    return r->value.Long[0];
  }
  std::vector<std::string> texts(s_object *list) {
    std::vector<std::string> out;
    for (long i = 0; i < list->length; i++) {
      // Collected elements must carry an empty name, not a null one.
      EXPECT_STREQ(list->value.tree[i]->name, "");
      s_object *d = deparse(list->value.tree[i], nullptr, ev);
      out.emplace_back(d->value.Char[0]);
    }
    return out;
  }
};

TEST_F(FindCallsTest, Counts) {
  // The two kinds of call are kept apart. In f(x[1]) <- f(3) the target counts only with replace
  // set and f(3) only without it.
  struct { const char *def, *name; s_int replace; long want; } cases[] = {
      {"function(x) f(1) + g(f(2))", "f", 0, 2},
      {"function(x) f(1) + g(f(2))", "g", 0, 1},
      {"function(x) f(1) + g(f(2))", "h", 0, 0},
      {"function(x, y = f(0)) { f(x) <- 1; z <- f(2); z }", "f", 0, 2},  // defaults count too
      {"function(x, y = f(0)) { f(x) <- 1; z <- f(2); z }", "f", 1, 1},
      {"function(x) { f(x) <<- 1; f(x[1]) <- f(3); x }", "f", 1, 2},
      {"function(x) { f(x) <<- 1; f(x[1]) <- f(3); x }", "f", 0, 1},
      {"function(x) { names(f(x)) <- 1; x }", "f", 0, 1},  // inside a target, not its call
      {"function(x) { names(f(x)) <- 1; x }", "f", 1, 0},
      {"function(x) .Internal(f(f(x)), \"S_f\", T, 0)", "f", 0, 1},  // the carried function skipped
  };
  for (auto &c : cases) EXPECT_EQ(count(c.def, c.name, c.replace), c.want) << c.def << " " << c.name;
}

TEST_F(FindCallsTest, Collects) {
  const char *def = "function(x) { f(x) <- 3; y <- f(2); f(x[1]) <<- g(f(4)); x }";
  s_object *r = find(def, "f", 1, 1);
  ASSERT_EQ(r->mode, S_MODE_LIST);
  // A replacement is returned as the whole assignment, right side included, for both <- and <<-.
  EXPECT_EQ(texts(r), (std::vector<std::string>{"f(x) <- 3", "f(x[1]) <<- g(f(4))"}));
  r = find(def, "f", 1, 0);
  // Ordinary calls come in source order, and f(4) is found although it sits inside g on the right
  // of a replacement.
  EXPECT_EQ(texts(r), (std::vector<std::string>{"f(2)", "f(4)"}));
  r = find(def, "nothing", 1, 0);
  // Finding nothing still gives a list, of length 0.
  EXPECT_EQ(r->mode, S_MODE_LIST);
  EXPECT_EQ(r->length, 0);
}

TEST_F(FindCallsTest, Errors) {
  EXPECT_EQ(error_of([&] { S_find_calls(nullptr, args({fun("function(x) x"), chr({"f"}, ev)}, ev), ev); }),
            ".Internal S_find_calls needs four args");
  // The text f(1) parses to a call, which is refused as a first argument.
  EXPECT_EQ(error_of([&] { find("f(1)", "f", 0, 0); }), "first argument must be a function definition");
}

}  // namespace
