// Reference counts, permanent data, copies and copy-on-write.
#include <gtest/gtest.h>

#include <string>

#include "core/databases/frame_objects.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/memory/refcount.h"
#include "core/memory/tally.h"
#include "test_support.h"

using namespace memtest;

namespace {
std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s(m);
  free(m);
  return s;
}
// The count lives with the data block, not in the header, so two headers on the same data read the
// same number. Only the block's address matters here, so value.Long serves for vectors of other
// modes too.
long count_of(s_object *h) { return s_data_arena(h->value.Long)->ref_count; }
}  // namespace

TEST(RefCount, PermanentDataIsNeverCounted) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *fo = get_frame_pointer(f, ev);
  s_object *v = alcvec(S_MODE_NUMERIC, 3, ev);
  set_perm_ref(v, fo, ev);
  // -1 marks the data as permanent. Raising and lowering both leave it at -1, so a decrement can
  // neither release the block nor count as an error.
  EXPECT_EQ(count_of(v), -1);
  incr_ref_count(v, 0, fo, ev);
  EXPECT_EQ(count_of(v), -1);
  decr_ref_count(v, 0, fo, ev);
  EXPECT_EQ(count_of(v), -1);
  EXPECT_NE(v->Type, S_HDR_FREED);
  EXPECT_EQ(multiple_ref_count(v, ev), 1);  // permanent data is always copied before a change
  pop_frame(ev);
}

TEST(RefCount, BindingCountsAndRelease) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *fo = get_frame_pointer(f, ev);
  s_object *v = alcvec(S_MODE_INTEGER, 3, ev);
  EXPECT_EQ(get_ref_count(v, ev), 0);
  // s_ref_count reports the bindings beyond the first: counts of 0 and 1 both give 0, and a count
  // of 2 gives 1.
  EXPECT_EQ(s_ref_count(v)->value.Long[0], 0);
  incr_ref_count(v, 0, fo, ev);
  EXPECT_EQ(v->frame, fo);
  EXPECT_EQ(s_ref_count(v)->value.Long[0], 0);  // bound once
  incr_ref_count(v, 0, fo, ev);
  EXPECT_EQ(s_ref_count(v)->value.Long[0], 1);  // bound twice
  EXPECT_EQ(multiple_ref_count(v, ev), 1);
  S_tle_mem_tally_reset();
  // Taken after the reset, this is the baseline that shows the release below really gives memory
  // back.
  double before = tle_mem_tally.current[0];
  decr_ref_count(v, 0, fo, ev);
  EXPECT_EQ(count_of(v), 1);
  decr_ref_count(v, 0, fo, ev);  // reaches 0 held by a frame: released
  EXPECT_EQ(v->Type, S_HDR_FREED);
  EXPECT_LT(tle_mem_tally.current[0], before);
  // S_void has no countable data, which is reported as NA.
  EXPECT_EQ(s_ref_count(S_void)->value.Long[0], S_INT_NA);
  pop_frame(ev);
}

TEST(RefCount, LoweringBelowZeroIsAnError) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *v = alcvec(S_MODE_INTEGER, 3, ev);
  // The count is checked before it is changed, so after the throw it is still 0 and not -1.
  EXPECT_THROW(decr_ref_count(v, 0, nullptr, ev), s_unwind);
  EXPECT_EQ(last_message(), "internal error: expected at least 1 refs, got only 0");
  EXPECT_EQ(count_of(v), 0);
  pop_frame(ev);
}

TEST(RefCount, RecursiveCounts) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *fo = get_frame_pointer(f, ev);
  s_object *l = alcvec(S_MODE_LIST, 2, ev);
  s_object *a = alcvec(S_MODE_NUMERIC, 1, ev);
  l->value.tree[0] = a;
  // The second argument 1 carries the count into the elements, so the list and its component are
  // each raised to 1.
  incr_ref_count(l, 1, fo, ev);
  EXPECT_EQ(count_of(l), 1);
  EXPECT_EQ(count_of(a), 1);
  // With no frame given, reaching 0 does not release the data: the counts can still be read, and
  // the header becomes a temporary. Compare the release in BindingCountsAndRelease, where a frame
  // is passed.
  decr_in_frame(l, 1, nullptr, ev);
  EXPECT_EQ(count_of(a), 0);
  EXPECT_EQ(l->frame, nullptr);  // no frame given: a temporary again
  pop_frame(ev);
}

TEST(RefCount, SharedBlockIsCopiedBeforeAChange) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *fo = get_frame_pointer(f, ev);
  s_object *v = alcvec(S_MODE_NUMERIC, 2, ev);
  v->value.Double[0] = 1.5;
  incr_ref_count(v, 0, fo, ev);
  // Assigning the header copies only the data pointer, so both headers share one block, and
  // binding the second raises its count to 2.
  s_object *other = New_vector(ev);  // a second binding of the same data
  *other = *v;
  other->Type = S_HDR_REFERENCE;
  incr_ref_count(other, 0, fo, ev);
  double *shared = v->value.Double;
  // The count of 2 forces a copy. The new block starts with count 1 and the old one drops from 2
  // to 1, so a write through other no longer reaches v.
  s_copy_if_needed(other, 1, ev);
  EXPECT_NE(other->value.Double, shared);
  EXPECT_EQ(other->value.Double[0], 1.5);
  EXPECT_EQ(other->Type, S_HDR_REFERENCE);
  other->value.Double[0] = 7;
  EXPECT_EQ(v->value.Double[0], 1.5);
  EXPECT_EQ(count_of(v), 1);
  EXPECT_EQ(count_of(other), 1);
  // Held once now: changed in place.
  double *own = other->value.Double;
  // With a count of 1 there is no other holder to shield, so the address must stay the same.
  s_copy_if_needed(other, 1, ev);
  EXPECT_EQ(other->value.Double, own);
  pop_frame(ev);
}

TEST(RefCount, TemporaryIsChangedInPlace) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *v = alcvec(S_MODE_NUMERIC, 2, ev);
  double *d = v->value.Double;
  // A temporary has count 0, so changing it cannot disturb any binding and no copy is made.
  s_copy_if_needed(v, 1, ev);
  EXPECT_EQ(v->value.Double, d);
  pop_frame(ev);
}

TEST(RefCount, CopyDepth) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *inner = alcvec(S_MODE_LIST, 1, ev);
  // Nesting a list in inner makes l three levels deep, one more than the limit of 2 set further
  // down.
  inner->value.tree[0] = alcvec(S_MODE_LIST, 1, ev);
  s_object *l = alcvec(S_MODE_LIST, 2, ev);
  s_object *a = alcvec(S_MODE_CHARACTER, 1, ev);
  a->value.Char[0] = const_cast<char *>("text");
  l->value.tree[0] = a;
  l->value.tree[1] = inner;
  // Level 0 copies only the top list's array of pointers, so the elements are still shared with
  // the original.
  s_object *shallow = copy_lev(l, 0, nullptr, ev);
  EXPECT_NE(shallow->value.tree, l->value.tree);
  EXPECT_EQ(shallow->value.tree[0], a);
  // Level 1 also copies the elements, and for a character vector the text as well as the pointers
  // to it.
  s_object *deep = copy_lev(l, 1, nullptr, ev);
  EXPECT_NE(deep->value.tree[0], a);
  EXPECT_STREQ(deep->value.tree[0]->value.Char[0], "text");
  EXPECT_NE(deep->value.tree[0]->value.Char[0], a->value.Char[0]);
  ev->_S_options->S_object_depth = 2;
  EXPECT_THROW(copy_data(l, nullptr, ev), s_unwind);
  EXPECT_EQ(last_message(), "Object to copy has depth 3, only 2 allowed (option \"object.depth\")");
  // The limit sits in the evaluator's options and would otherwise apply to later copies too.
  ev->_S_options->S_object_depth = 0;
  pop_frame(ev);
}

TEST(RefCount, CopyWithAFrameIsCountedOnce) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *fo = get_frame_pointer(f, ev);
  s_object *v = alcvec(S_MODE_INTEGER, 2, ev);
  // Passing a frame object binds the copy at once: it is held by that frame with a count of 1, so
  // the caller must not raise the count again for the same binding.
  s_object *c = copy_data(v, fo, ev);
  EXPECT_EQ(count_of(c), 1);
  EXPECT_EQ(c->frame, fo);
  pop_frame(ev);
}

TEST(RefCount, TryToFreeSparesClassRepresentations) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *v = alcvec(S_MODE_LIST, 1, ev);
  // The class is the only difference between v and w, so it alone decides that v is kept and w is
  // released.
  v->Class = get_s_class("classRepresentation", ev);
  try_to_free(v, 0, ev->_cur_frame, ev);
  EXPECT_NE(v->Type, S_HDR_FREED);
  s_object *w = alcvec(S_MODE_LIST, 1, ev);
  try_to_free(w, 0, ev->_cur_frame, ev);
  EXPECT_EQ(w->Type, S_HDR_FREED);
  pop_frame(ev);
}

TEST(RefCount, ProtectAndCopyForReplace) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *fo = get_frame_pointer(f, ev);
  // A temporary is safe to change as it is.
  s_object *t = alcvec(S_MODE_NUMERIC, 2, ev);
  // Getting the same pointer back shows that no copy was made.
  EXPECT_EQ(s_protect_object(t, ev), t);
  // A header held by a frame is replaced by a private shallow copy.
  s_object *held = alcvec(S_MODE_NUMERIC, 2, ev);
  incr_ref_count(held, 0, fo, ev);
  // The copy has its own data and belongs to no frame, so changing it leaves the frame's binding
  // as it was.
  s_object *p = s_protect_object(held, ev);
  EXPECT_NE(p, held);
  EXPECT_NE(p->value.Double, held->value.Double);
  EXPECT_EQ(p->frame, nullptr);
  // Storing a value of the same frame into a list of that frame: the value itself.
  s_object *target = alcvec(S_MODE_LIST, 2, ev);
  s_object *value = alcvec(S_MODE_INTEGER, 1, ev);
  EXPECT_EQ(s_copy_for_replace(target, value, ev), value);
  // A value of a newer frame is moved into the target's frame.
  long g = push_frame(ev);
  s_object *newer = alcvec(S_MODE_INTEGER, 3, ev);
  s_int *data = newer->value.Long;
  // The data keeps its address and its arena changes to the target's frame. Without the move, the
  // list would point at released storage once the newer frame is popped.
  s_object *stored = s_copy_for_replace(target, newer, ev);
  EXPECT_EQ(stored->value.Long, data);
  EXPECT_EQ(s_data_arena(data)->frame, f);
  // The move must put the current frame back, or later allocations would land in the older frame.
  EXPECT_EQ(ev->_cur_frame, g);
  pop_frame(ev);
  EXPECT_EQ(stored->value.Long, data);
  pop_frame(ev);
}

TEST(RefCount, CopyCheckGivesComponentsPrivateHeaders) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *fo = get_frame_pointer(f, ev);
  s_object *l = alcvec(S_MODE_LIST, 2, ev);
  s_object *a = alcvec(S_MODE_NUMERIC, 1, ev);
  l->value.tree[0] = a;
  // Two bindings bring the count to 2, so the check has to give the element new data as well as a
  // new header.
  incr_ref_count(a, 0, fo, ev);
  incr_ref_count(a, 0, fo, ev);  // shared
  s_copy_check(l, ev);
  EXPECT_NE(l->value.tree[0], a);
  EXPECT_NE(l->value.tree[0]->value.Double, a->value.Double);
  // An unset element points at the common NULL object, and changing that header in place would
  // alter every list that uses it.
  EXPECT_NE(l->value.tree[1], blt_in_NULL);  // a new header sharing NULL's data
  pop_frame(ev);
}

TEST(RefCount, DerefFrameDropsItsBindings) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *fo = get_frame_pointer(f, ev);
  // The frame object's value and length are replaced below by a three-slot list. The original is
  // saved here and restored before pop_frame, which needs the real frame contents.
  s_object saved = *fo;
  s_object *slots = alcvec(S_MODE_LIST, 3, ev);
  s_object *once = alcvec(S_MODE_NUMERIC, 1, ev);
  s_object *twice = alcvec(S_MODE_NUMERIC, 1, ev);
  s_object *fresh = alcvec(S_MODE_NUMERIC, 1, ev);
  slots->value.tree[0] = once;
  slots->value.tree[1] = twice;
  slots->value.tree[2] = fresh;
  fo->value = slots->value;
  fo->length = 3;
  incr_ref_count(once, 0, fo, ev);
  incr_ref_count(twice, 0, fo, ev);
  incr_ref_count(twice, 0, fo, ev);
  // Each bound slot loses one reference: once goes from 1 to 0 and is released, twice goes from 2
  // to 1 and lives on. Both slots become unset, while the uncounted fresh stays in place.
  deref_frame(f, ev);
  EXPECT_EQ(once->Type, S_HDR_FREED);
  EXPECT_EQ(fo->value.tree[0], unset_variable);
  EXPECT_EQ(count_of(twice), 1);
  EXPECT_EQ(fo->value.tree[1], unset_variable);
  EXPECT_EQ(fo->value.tree[2], fresh);  // count 0: nothing to drop
  // The marker for a frame being cleared must be null again afterwards.
  EXPECT_EQ(ev->_clearing_frame_frame, nullptr);
  *fo = saved;
  pop_frame(ev);
}

TEST(RefCount, StructureAndSlotCopies) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *s = alcvec(S_MODE_STRUCTURE, 2, ev);
  s->value.tree[0] = alcvec(S_MODE_NUMERIC, 2, ev);
  s->value.tree[1] = alcvec(S_MODE_INTEGER, 1, ev);
  // The structure copy keeps the class and duplicates the second element with its data, but leaves
  // the first one for the caller to fill.
  s_object *c = copy_structure(s, 1, ev);
  EXPECT_EQ(c->Class, s->Class);
  EXPECT_EQ(c->value.tree[0], blt_in_NULL);  // left empty for the caller
  EXPECT_NE(c->value.tree[1], s->value.tree[1]);
  EXPECT_NE(c->value.tree[1]->value.Long, s->value.tree[1]->value.Long);
  // Here the first element gets a new header on the same data, while the second is the very same
  // object, so only the first header can be changed without touching the original.
  s_object *w = copy_with_slots(s, 1, ev);
  EXPECT_NE(w->value.tree[0], s->value.tree[0]);
  EXPECT_EQ(w->value.tree[0]->value.Double, s->value.tree[0]->value.Double);
  EXPECT_EQ(w->value.tree[1], s->value.tree[1]);
  pop_frame(ev);
}
