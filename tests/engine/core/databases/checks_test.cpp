// Object checks: a list that contains itself stops the tree check at the
// depth limit, and with no limit at the hard cap, instead of recursing
// without end; object sizes of plain vectors.
#include <gtest/gtest.h>

#include <string>

#include "core/databases/lookup.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "db_support.h"

extern "C" long obj_size(s_object *obj);

namespace {

std::string check(s_object *x, int depth, s_evaluator *ev) {
  int old = ev->_S_options->S_object_depth;
  ev->_S_options->S_object_depth = depth;
  char *m = check_obj(x, ev);
  ev->_S_options->S_object_depth = old;
  return m ? m : "";
}

}  // namespace

TEST(ObjectChecks, SelfContainingListStopsAtTheDepthLimit) {
  s_evaluator *ev = dbtest::engine();
  s_object *inner = alcvec(S_MODE_LIST, 1, ev);
  s_object *outer = alcvec(S_MODE_LIST, 1, ev);
  inner->value.tree[0] = outer;  // outer -> inner -> outer -> ...
  outer->value.tree[0] = inner;
  EXPECT_EQ(check(outer, 5, ev),
            "more than 5 (options(\"object.depth\")) levels to the object or recursive pointer loop");
  // no limit set: the hard cap still ends the walk
  std::string m = check(outer, 0, ev);
  EXPECT_NE(m.find("levels to the object or recursive pointer loop"), std::string::npos) << m;
  m = check(outer, -1, ev);
  EXPECT_NE(m.find("recursive pointer loop"), std::string::npos) << m;
}

TEST(ObjectChecks, SoundObjectsPass) {
  s_evaluator *ev = dbtest::engine();
  s_object *l = alcvec(S_MODE_LIST, 2, ev);
  l->value.tree[0] = NUMERIC_VECTOR(ev, 1.5);
  l->value.tree[1] = STRING_VECTOR("a", ev);
  EXPECT_EQ(check(l, 0, ev), "");
}

TEST(ObjectChecks, Sizes) {
  s_evaluator *ev = dbtest::engine();
  s_object *x = alcvec(S_MODE_NUMERIC, 10, ev);
  EXPECT_EQ(obj_size(x), 160);  // 80 + 8 * 10
  s_object *s = alcvec(S_MODE_CHARACTER, 2, ev);
  s->value.Char[0] = const_cast<char *>("ab");
  s->value.Char[1] = const_cast<char *>("");
  EXPECT_EQ(obj_size(s), 100);  // 80 + 16 + 3 + 1
  x->name = const_cast<char *>("abc");
  EXPECT_EQ(obj_size(x), 164);  // a name adds its length and terminator
}

extern "C" const char *find_name_i(s_name_table *table, long index, s_evaluator *ev);
extern "C" void do_check_frame(s_object *frame_object, const char *label, s_name_table *table, s_evaluator *ev);

TEST(ObjectChecks, FrameVariablesAreNamedThroughTheTable) {
  s_evaluator *ev = dbtest::engine();
  s_name_table *t = name_table_alloc(8, ev->_cur_frame, ev, 1.5);
  name_enter(make_name("alpha", ev), t, -1, 1, ev);
  name_enter(make_name("beta", ev), t, -1, 2, ev);
  EXPECT_STREQ(find_name_i(t, 2, ev), "beta");
  EXPECT_STREQ(find_name_i(t, 1, ev), "alpha");
  EXPECT_STREQ(find_name_i(t, 7, ev), "object 7");
  EXPECT_STREQ(find_name_i(nullptr, 3, ev), "object 3");
  // a frame whose variable belongs to no frame object fails the check
  s_object *fobj = alcvec(S_MODE_LIST, 1, ev);
  fobj->value.tree[0] = NUMERIC_VECTOR(ev, 2.5);
  EXPECT_THROW(do_check_frame(fobj, "test", t, ev), s_unwind);
  // unset slots are skipped
  fobj->value.tree[0] = unset_variable;
  EXPECT_NO_THROW(do_check_frame(fobj, "test", t, ev));
}
