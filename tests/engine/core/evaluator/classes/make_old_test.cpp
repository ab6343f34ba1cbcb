// Objects brought to the old-style class form of the old dump format,
// without the S library: a class with no definition becomes a "class"
// attribute and the header class "COMMON"; basic classes stay.
#include <gtest/gtest.h>

#include "core/builtins/attributes.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/parse/tokens.h"

#include "classes_support.h"

namespace {

TEST(MakeOld, BasicClassesStay) {
  s_object *x = alcvec(S_MODE_NUMERIC, 2, ev());
  s_class *c = x->Class;
  EXPECT_EQ(make_old(x), x);
  EXPECT_EQ(x->Class, c);
  EXPECT_EQ(x->mode, S_MODE_NUMERIC);
}

TEST(MakeOld, UndefinedClassBecomesAClassAttribute) {
  s_object *x = alcvec(S_MODE_NUMERIC, 2, ev());
  x->value.Double[0] = 1.5;
  // Without databases no definition is looked for; the class is what the
  // lookup makes of a name without definition: virtual, no prototype.
  s_class *k0 = make_s_class("oldStyleThing", 1, ev());
  k0->Virtual = 1;
  x->Class = k0;
  s_object *l = alcvec(S_MODE_LIST, 1, ev());
  l->value.tree[0] = x;
  make_old(l);
  EXPECT_EQ(l->Class, token_class(S_MODE_LIST, ev()));
  s_object *e = l->value.tree[0];
  ASSERT_EQ(e->mode, S_MODE_STRUCTURE);
  EXPECT_EQ(e->Class, s_common_class);
  s_object *k = get_attr(e, "class", 1, ev());
  ASSERT_EQ(k->mode, S_MODE_CHARACTER);
  ASSERT_EQ(k->length, 1);
  EXPECT_STREQ(k->value.Char[0], "oldStyleThing");
  s_object *d = e->value.tree[0];
  EXPECT_EQ(d->Class, token_class(S_MODE_NUMERIC, ev()));
  EXPECT_EQ(d->value.Double[0], 1.5);
}

}  // namespace
