// The path store between classes: chains and distances built from contains
// lists, derived paths, and the static and dynamic is relation.  The
// classes are made directly (names no database defines), marked concrete
// with a placeholder prototype or virtual, and given contains lists the way
// a definition would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"

#include "classes_support.h"

namespace {

// A class record with an index: concrete (with a prototype) or virtual.
s_class *cls(const std::string &name, bool virt = false) {
  s_evaluator *e = ev();
  s_class *c = make_s_class(name.c_str(), 1, e);
  if (!c->meta_name) c->meta_name = const_cast<char *>("C#");  // definition looked for
  c->Virtual = virt ? 1 : 0;
  if (!virt && !c->prototype) {
    long prev = set_alloc(S_FRAME_PERMANENT, e);
    c->prototype = alcvec(S_MODE_LIST, 0, e);
    set_perm_ref(c->prototype, cons_frame, e);
    set_alloc(prev, e);
  }
  return c;
}

s_object *lgl(bool v) { return S_LOGICAL_VECTOR(v ? 1 : 0, ev()); }
s_object *num(double v) { return NUMERIC_VECTOR(ev(), v); }

// contains list: each element named by its superclass.
void contains(s_class *c, std::vector<std::pair<std::string, s_object *>> elts) {
  s_evaluator *e = ev();
  long prev = set_alloc(S_FRAME_PERMANENT, e);
  s_object *l = alcvec(S_MODE_LIST, static_cast<long>(elts.size()), e);
  for (size_t i = 0; i < elts.size(); i++) {
    s_object *v = elts[i].second;
    v->name = const_cast<char *>(make_name(elts[i].first.c_str(), e)->text);
    l->value.tree[i] = v;
  }
  set_perm_ref(l, cons_frame, e);
  set_alloc(prev, e);
  add_contained_paths(c, l, S_FRAME_PERMANENT, e);
}

// The chain of a class as "To:Dist" entries.
std::string chain(s_class *c) {
  std::string s;
  for (long p = static_cast<long>(c->contains) - 1; p >= 0; p = path_data[p].next) {
    if (!s.empty()) s += " ";
    char d[32];
    std::snprintf(d, sizeof d, "%g", path_data[p].Dist);
    s += std::string(path_data[p].To->name) + ":" + d;
  }
  return s;
}

TEST(ClassPaths, IndirectPathsAddFourPerLevel) {
  s_class *a = cls("ptA"), *b = cls("ptB"), *e = cls("ptE");
  contains(b, {{"ptA", lgl(true)}});
  contains(e, {{"ptB", lgl(true)}});
  EXPECT_EQ(chain(e), "ptB:4 ptA:8");
  s_path_info *p = path_at(find_path(e, a));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Offset, -1);
  EXPECT_EQ(p->First, b);
  EXPECT_EQ(isClassIndex(e->index, a->index, 2, nullptr), 1);
  EXPECT_EQ(isClassIndex(a->index, e->index, 2, nullptr), 0);
  // Every class extends ANY; UNSET extends every class.
  EXPECT_EQ(isClassIndex(a->index, 1, 0, nullptr), 1);
  EXPECT_EQ(isClassIndex(2, a->index, 0, nullptr), 1);
  s_object *back = get_back_classes(a);
  std::vector<long> idx(back->value.Long, back->value.Long + back->length);
  EXPECT_NE(std::find(idx.begin(), idx.end(), e->index), idx.end());
  EXPECT_NE(std::find(idx.begin(), idx.end(), b->index), idx.end());
}

TEST(ClassPaths, BackPathsReachClassesDefinedEarlier) {
  // E is defined before B extends A: E still comes to extend A.
  s_class *a = cls("bkA"), *b = cls("bkB"), *e = cls("bkE");
  contains(e, {{"bkB", lgl(true)}});
  contains(b, {{"bkA", lgl(true)}});
  EXPECT_EQ(chain(e), "bkB:4 bkA:8");
  EXPECT_EQ(isClassIndex(e->index, a->index, 0, nullptr), 1);
}

TEST(ClassPaths, SlotOffsetsThatDoNotGrowStartALevel) {
  s_class *s = cls("ofS");
  cls("ofA");
  cls("ofB");
  contains(s, {{"ofA", num(1)}, {"ofB", num(1)}});
  EXPECT_EQ(chain(s), "ofA:4 ofB:8");
  EXPECT_EQ(path_at(find_path(s, get_s_class("ofB", ev())))->Offset, 0);
  s_class *t = cls("ofT");
  contains(t, {{"ofA", num(1)}, {"ofB", num(3)}});
  EXPECT_EQ(chain(t), "ofA:4 ofB:4");
  EXPECT_EQ(path_at(find_path(t, get_s_class("ofB", ev())))->Offset, 2);
}

TEST(ClassPaths, DeclaredNonExtensionWins) {
  s_class *a = cls("neA"), *b = cls("neB"), *e = cls("neE");
  contains(b, {{"neA", lgl(true)}});
  contains(e, {{"neB", lgl(true)}, {"neA", lgl(false)}});
  EXPECT_EQ(path_at(find_path(e, a))->Dist, -1);
  EXPECT_EQ(isClassIndex(e->index, a->index, 2, nullptr), 0);
  // Declared first, the non-extension keeps the indirect path out too.
  s_class *f = cls("neF");
  contains(f, {{"neA", lgl(false)}, {"neB", lgl(true)}});
  EXPECT_EQ(isClassIndex(f->index, a->index, 2, nullptr), 0);
  EXPECT_EQ(isClassIndex(f->index, b->index, 2, nullptr), 1);
  // all_is_classes leaves negative paths out.
  s_object *v = all_is_classes(e);
  ASSERT_EQ(v->length, 2);
  EXPECT_STREQ(v->value.Char[1], "neB");
}

TEST(ClassPaths, TiesKeepOrderUnlessOneExtendsTheOther) {
  s_class *x = cls("tiX");
  cls("tiP");
  cls("tiQ");
  contains(x, {{"tiP", lgl(true)}, {"tiQ", lgl(true)}});
  EXPECT_EQ(chain(x), "tiP:4 tiQ:4");
  s_class *r = cls("tiR"), *y = cls("tiY");
  contains(r, {{"tiQ", lgl(true)}});
  contains(y, {{"tiQ", lgl(true)}, {"tiR", lgl(true)}});
  EXPECT_EQ(chain(y), "tiR:4 tiQ:4");
}

TEST(ClassPaths, VirtualSuperclassLearnsItsSubclassWithTheStandardTest) {
  s_evaluator *e = ev();
  s_class *v = cls("vtV", true), *a = cls("vtA"), *a2 = cls("vtA2");
  contains(a, {{"vtV", lgl(true)}});
  contains(a2, {{"vtV", lgl(true)}});
  s_path_info *p = path_at(find_path(v, a));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Test, standardIsTest_dummy);
  EXPECT_EQ(isClassIndex(v->index, a->index, 2, nullptr), 2);  // only a test decides
  s_object *x = alcvec(S_MODE_LIST, 0, e);
  x->Class = a;
  s_object *x2 = alcvec(S_MODE_LIST, 0, e);
  x2->Class = a2;
  used_is_test = 0;
  EXPECT_EQ(isObjectIndex(x, a->index, v), 1);
  EXPECT_EQ(used_is_test, 1);
  EXPECT_EQ(isObjectIndex(x2, a->index, v), 0);
  EXPECT_EQ(isObjectIndex(x, v->index, a), 1);
}

// Long chains: ties at one distance keep their order of arrival except
// where a later superclass extends an earlier one, wherever in the chain
// that one stands; a closer path replacing the chain's last record leaves
// the next path to follow it.
TEST(ClassPaths, LongChainsKeepTheOrderRule) {
  std::vector<std::pair<std::string, s_object *>> elts;
  std::string want_z, want_e;
  for (int i = 0; i < 60; i++) cls("lcL" + std::to_string(i));
  s_class *p = cls("lcP"), *q = cls("lcQ");
  contains(q, {{"lcP", lgl(true)}});
  for (int i = 0; i < 30; i++) elts.push_back({"lcL" + std::to_string(i), lgl(true)});
  elts.push_back({"lcP", lgl(true)});
  for (int i = 30; i < 60; i++) elts.push_back({"lcL" + std::to_string(i), lgl(true)});
  elts.push_back({"lcQ", lgl(true)});
  s_class *z = cls("lcZ");
  contains(z, elts);
  for (int i = 0; i < 30; i++) want_z += "lcL" + std::to_string(i) + ":4 ";
  want_z += "lcQ:4 lcP:4";  // lcQ extends lcP: it goes first
  for (int i = 30; i < 60; i++) want_z += " lcL" + std::to_string(i) + ":4";
  EXPECT_EQ(chain(z), want_z);
  unset_paths(z, z->contains);
  contains(z, elts);
  EXPECT_EQ(chain(z), want_z);
  // lcE: lcQ (and through it lcP at 8), 40 more at 4 before lcP, then lcP
  // itself at 4 (the farther path, last of the chain, is replaced), then lcM.
  s_class *e = cls("lcE");
  cls("lcM");
  elts.clear();
  elts.push_back({"lcQ", lgl(true)});
  want_e = "lcQ:4";
  for (int i = 0; i < 40; i++) {
    elts.push_back({"lcL" + std::to_string(i), lgl(true)});
    want_e += " lcL" + std::to_string(i) + ":4";
  }
  contains(e, elts);
  EXPECT_EQ(chain(e), want_e + " lcP:8");
  contains(e, {{"lcP", lgl(true)}, {"lcM", lgl(true)}});
  EXPECT_EQ(chain(e), want_e + " lcP:4 lcM:4");
  EXPECT_EQ(path_at(find_path(e, p))->Offset, 0);
}

TEST(ClassPaths, UnsetReleasesTheChainForReuse) {
  s_class *a = cls("unA"), *b = cls("unB");
  contains(b, {{"unA", lgl(true)}});
  ASSERT_NE(find_path(b, a), 0u);
  long before = path_data_size;
  unset_paths(b, b->contains);
  EXPECT_EQ(find_path(b, a), 0u);
  EXPECT_EQ(b->contains, 0u);
  contains(b, {{"unA", lgl(true)}});
  EXPECT_EQ(path_data_size, before);  // the freed record was taken again
  EXPECT_EQ(chain(b), "unA:4");
}

}  // namespace

// With more than ten thousand classes, no two (subclass, superclass) pairs
// share a key of the path store: a pair of unrelated classes whose indices
// would give the key of a related pair under (super - 1) * 10000 + sub is
// still unrelated.
TEST(ClassPaths, PairKeysDoNotCollideBeyondTenThousandClasses) {
  s_class *top = cls("pkTop");
  s_class *sub = cls("pkSub");
  contains(sub, {{"pkTop", lgl(true)}});
  ASSERT_NE(find_path(sub, top), 0u);
  ASSERT_GE(top->index, 2);
  // the class of index sub + 10000, against the class of index top - 1
  s_class *other = nullptr;
  for (int i = 0; nClassesDefined < sub->index + 10000; i++)
    other = make_s_class(("pkMany" + std::to_string(i)).c_str(), 1, ev());
  ASSERT_EQ(other->index, sub->index + 10000);
  s_class *below = Classes_structs[top->index - 2];
  EXPECT_EQ(find_path(other, below), 0u);
  EXPECT_EQ(isClassIndex(other->index, below->index, 0, nullptr), 0);
  EXPECT_NE(find_path(sub, top), 0u);
}
