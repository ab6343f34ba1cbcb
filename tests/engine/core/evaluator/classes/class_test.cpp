// Class records, old-style class vectors and objects made without a
// definition: what needs no S library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/classes/verify.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"

#include "classes_support.h"

namespace {

// Each element points at the text of the record make_name returns, not at the caller's string.
s_object *chars(std::initializer_list<const char *> v) {
  s_object *r = alcvec(S_MODE_CHARACTER, static_cast<long>(v.size()), ev());
  long i = 0;
  for (const char *t : v) r->value.Char[i++] = const_cast<char *>(make_name(t, ev())->text);
  return r;
}

// With 0 as second argument a record is made without an index, shown as index 0. Asking again with
// 1 gives the same record the next free index. Indices count from 1, so the class of index k is at
// Classes_structs[k - 1].
TEST(ClassRecords, OneRecordPerNameAndIndexOnRequest) {
  s_evaluator *e = ev();
  s_class *a = make_s_class("crOnlyMentioned", 0, e);
  EXPECT_EQ(a->index, 0);
  EXPECT_EQ(make_s_class("crOnlyMentioned", 0, e), a);
  long before = nClassesDefined;
  EXPECT_EQ(make_s_class("crOnlyMentioned", 1, e), a);
  EXPECT_EQ(a->index, before + 1);
  EXPECT_EQ(Classes_structs[a->index - 1], a);
  EXPECT_EQ(a->database, -1);
}

// The order of the names is the point: position i must have index i + 1. Code may then use the
// bare numbers, such as 1 for ANY and 2 for UNSET.
TEST(ClassRecords, BuiltInIndicesAreFixed) {
  const char *names[] = {"ANY", "UNSET", "VIRTUAL", "UNKNOWN", "GENERIC", "missing", "CLASS"};
  for (int i = 0; i < 7; i++) EXPECT_EQ(get_s_class(names[i], ev())->index, i + 1) << names[i];
}

TEST(ClassRecords, UnsetOfAnUnknownNameCreatesNothing) {
  s_object *r = s_unset_class(chars({"crNeverSeenAnywhere"}));
  EXPECT_EQ(r->value.Long[0], 0);
  // get_s_class only looks a name up, so null here shows that the call above made no record.
  EXPECT_EQ(get_s_class("crNeverSeenAnywhere", ev()), nullptr);
}

// The second "osA" is dropped, which leaves osA extending osB and not itself. The inheritance is
// an array ended by a null pointer, while old_is_classes puts the class itself first.
TEST(OldStyleClasses, DuplicatesAreDroppedAndTheRestInherits) {
  do_old_classes(chars({"osA", "osB", "osA"}));
  s_class *a = get_s_class("osA", ev()), *b = get_s_class("osB", ev());
  ASSERT_NE(a, nullptr);
  s_class **sup = get_old_inheritance(a->index);
  ASSERT_NE(sup, nullptr);
  EXPECT_EQ(sup[0], b);
  EXPECT_EQ(sup[1], nullptr);
  s_object *v = old_is_classes(a);
  ASSERT_EQ(v->length, 2);
  EXPECT_STREQ(v->value.Char[1], "osB");
  EXPECT_EQ(isClassIndex(a->index, b->index, 0, nullptr), 1);
  EXPECT_EQ(isClassIndex(b->index, a->index, 0, nullptr), 0);
  // Index 0 belongs to classes without an index, so there is nothing to find.
  EXPECT_EQ(get_old_inheritance(0), nullptr);
}

// A vector of 300 new names: each class extends every later one, at the
// base distance, in the order of the vector; found in well under a second.
TEST(OldStyleClasses, LongVectorsGiveEveryLaterClassInOrder) {
  s_evaluator *e = ev();
  const long n = 300;
  s_object *v = alcvec(S_MODE_CHARACTER, n, e);
  for (long i = 0; i < n; i++)
    v->value.Char[i] = const_cast<char *>(make_name(("lvK" + std::to_string(i)).c_str(), e)->text);
  do_old_classes(v);
  // The ends and the middle are sampled. For the last class j starts at n, the chain is empty and
  // the loop does not run.
  for (long i : {0L, 1L, 150L, n - 2, n - 1}) {
    s_class *c = get_s_class(v->value.Char[i], e);
    ASSERT_NE(c, nullptr);
    long j = i + 1;
    // contains is a record number counted from 1, with 0 for an empty chain, hence the - 1. next
    // is already a position in path_data, negative at the end.
    for (long p = static_cast<long>(c->contains) - 1; p >= 0; p = path_data[p].next, j++) {
      // Stops a chain that is too long before it reads past the end of v.
      ASSERT_LT(j, n);
      EXPECT_STREQ(path_data[p].To->name, v->value.Char[j]);
      EXPECT_EQ(path_data[p].Dist, 4);
    }
    EXPECT_EQ(j, n) << v->value.Char[i];
    // The class itself and the n - 1 - i later ones: 300 for the first name, 1 for the last.
    EXPECT_EQ(old_is_classes(c)->length, n - i);
  }
}

// A vector whose paths the class tables cannot hold is refused before any
// class is made; the vector of the first name stays as it was.
TEST(OldStyleClasses, VectorsBeyondTheTablesAreRefused) {
  s_evaluator *e = ev();
  const long n = 3000;  // 3000 * 2999 / 2 paths, more than 2^22
  s_object *v = alcvec(S_MODE_CHARACTER, n, e);
  for (long i = 0; i < n; i++)
    v->value.Char[i] = const_cast<char *>(make_name(("tlK" + std::to_string(i)).c_str(), e)->text);
  long classes = nClassesDefined;
  // error_of gives "" when nothing is raised, so a vector that was accepted fails the comparison
  // below.
  std::string m = error_of([&] { do_old_classes(v); });
  EXPECT_EQ(m, "old-style class vector too long: its 3000 classes would need 4498500 inheritance paths; the class "
               "tables hold at most 4194304");
  EXPECT_EQ(nClassesDefined, classes + 1);  // only the first name, looked up
  EXPECT_EQ(get_s_class("tlK1", e), nullptr);
  EXPECT_EQ(get_old_inheritance(get_s_class("tlK0", e)->index), nullptr);
}

// do_new_object falls back to an empty structure that still carries the class. boot_class_new
// knows certain classes by name, "file" and "numeric" among them, and answers null for one it does
// not know.
TEST(Objects, WithoutDefinition) {
  s_evaluator *e = ev();
  s_class *k = make_s_class("obUndefined", 1, e);
  s_object *s = do_new_object(k, 0);
  EXPECT_EQ(s->mode, S_MODE_STRUCTURE);
  EXPECT_EQ(s->length, 0);
  EXPECT_EQ(s->Class, k);
  s_object *f = boot_class_new(make_s_class("file", 1, e));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->length, 3);
  EXPECT_STREQ(f->value.tree[1]->name, "pars");
  EXPECT_EQ(f->value.tree[1]->length, 20);
  s_object *n = boot_class_new(make_s_class("numeric", 1, e));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->mode, S_MODE_NUMERIC);
  EXPECT_EQ(n->length, 0);
  EXPECT_EQ(boot_class_new(k), nullptr);
}

// "bb" stands before "b" so that a match by prefix would answer 2 instead of 3. Counting from 1
// leaves 0 free to mean not found.
TEST(Objects, XMatchIsExactAndOneBased) {
  char a[] = "a", b[] = "bb", c[] = "b";
  char *names[] = {a, b, c};
  EXPECT_EQ(x_match("b", names, 3), 3);
  EXPECT_EQ(x_match("a", names, 3), 1);
  EXPECT_EQ(x_match("z", names, 3), 0);
}

TEST(Verify, OffUnlessAskedFor) {
  s_evaluator *e = ev();
  // The options belong to the evaluator that all these tests share, so both are saved here and put
  // back at the end. The checks between are EXPECTs, which do not leave the test before that.
  int level = e->_S_options->S_verify_level, check = e->_S_options->Check;
  e->_S_options->S_verify_level = 0;
  e->_S_options->Check = 0;
  s_object *x = alcvec(S_MODE_LIST, 3, e);
  // A value other than null shows that verify_object resets the message even when it checks
  // nothing.
  const char *msg = "unchanged";
  EXPECT_EQ(verify_object(x, &msg), nullptr);
  EXPECT_EQ(msg, nullptr);
  e->_S_options->S_verify_level = level;
  e->_S_options->Check = check;
}

}  // namespace
