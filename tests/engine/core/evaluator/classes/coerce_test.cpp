// Conversion to a class without the S library: the identities of as_class,
// its refusal of missing pointers, and the data part fnd_data finds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/coerce.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/parse/tokens.h"

#include "classes_support.h"

namespace {

// The same pointer must come back, not an equal copy. The last argument is 0 in one call and 1 in
// the other.
TEST(AsClass, AnyAndOwnClassGiveTheObjectItself) {
  s_object *x = alcvec(S_MODE_NUMERIC, 3, ev());
  EXPECT_EQ(as_class(x, s_ANY_class, 0), x);
  EXPECT_EQ(as_class(x, x->Class, 1), x);
}

TEST(AsClass, MissingPointersAreProgrammingErrors) {
  s_object *x = alcvec(S_MODE_NUMERIC, 1, ev());
  EXPECT_EQ(error_of([&] { as_class(x, nullptr, 0); }), "C programming error: unset class pointer in AS()");
  // ANY would hand back whatever object it is given, yet a null object is still refused.
  EXPECT_EQ(error_of([&] { as_class(nullptr, s_ANY_class, 0); }),
            "C programming error: unset object pointer in AS()");
}

// A structure stands for its first element, so the search goes into it and returns x itself. The
// list holds the very same x and is refused all the same: the kind of container decides, not what
// is in it.
TEST(FndData, PlainVectorsAndStructuresAndLists) {
  s_object *x = alcvec(S_MODE_INTEGER, 2, ev());
  EXPECT_EQ(fnd_data(x, ev()), x);
  s_object *s = alcvec(S_MODE_STRUCTURE, 1, ev());
  s->value.tree[0] = x;
  EXPECT_EQ(fnd_data(s, ev()), x);
  s_object *l = alcvec(S_MODE_LIST, 1, ev());
  l->value.tree[0] = x;
  EXPECT_EQ(error_of([&] { fnd_data(l, ev()); }), "needed atomic data, got an object of class \"list\"");
}

}  // namespace
