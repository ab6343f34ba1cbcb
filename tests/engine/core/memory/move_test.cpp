// Moving values between storage frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/databases/frame_objects.h"
#include "core/evaluator/errors.h"
#include "core/memory/move.h"
#include "core/memory/refcount.h"
#include "test_support.h"

using namespace memtest;

namespace {
// The caller owns the returned buffer, so its text is copied into the string before free; call
// this only once an error has left a message.
std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s(m);
  free(m);
  return s;
}

// Returns a value from the newest frame the way a call does.
s_object *return_value(s_object *value, s_evaluator *ev) {
  // The value's frame must still be the newest one. Allocation switches to the caller first, so
  // that anything the move allocates outlives the call; only then are the leaving frame's bindings
  // dropped and its storage cleared. The evaluator's frame count, current number and local data
  // step back last.
  long leaving = ev->_Frames->length;
  s_object *fo = get_frame_pointer(leaving, ev);
  set_alloc(leaving - 1, ev);
  s_object *moved = move_value(value, leaving, ev);
  deref_frame(leaving, ev);
  cleanup_value(moved, leaving, fo, 1, ev);
  clear_alloc(leaving, ev);
  ev->_Frames->length = leaving - 1;
  ev->_Nframe = leaving - 1;
  ev->_Local_data = get_frame_pointer(leaving - 1, ev);
  return moved;
}

// True when the arena lies in the frame's chain.
bool in_chain(S_arena *a, long frame, s_evaluator *ev) {
  // Negative frames index dbArenas from -1 downwards: -1 is entry 0 and -2 is entry 1.
  S_arena *h = frame >= 0 ? ev->_evArenas[frame] : dbArenas[-frame - 1];
  // The current frame's chain starts at _cur_arena, so that head replaces the table entry.
  if (frame == ev->_cur_frame) h = ev->_cur_arena;
  for (; h; h = h->prev)
    if (h == a) return true;
  return false;
}
}  // namespace

TEST(Move, ReturnedVectorKeepsItsData) {
  s_evaluator *ev = engine();
  long caller = push_frame(ev);
  S_malloc(8, ev);
  push_frame(ev);
  s_object *v = alcvec(S_MODE_NUMERIC, 1000, ev);
  for (int i = 0; i < 1000; i++) v->value.Double[i] = i * 0.5;
  double *data = v->value.Double;
  s_object *r = return_value(v, ev);
  // An unchanged address shows that the block itself was handed to the caller's frame and its 1000
  // numbers were not copied.
  EXPECT_EQ(r->value.Double, data);
  EXPECT_EQ(r->value.Double[999], 499.5);
  EXPECT_TRUE(in_bucket(r, caller));
  EXPECT_EQ(s_data_arena(data)->frame, caller);
  EXPECT_TRUE(in_chain(s_data_arena(data), caller, ev));
  // The result comes back as a temporary: no frame holds it and its count is 0.
  EXPECT_EQ(r->frame, nullptr);
  EXPECT_EQ(get_ref_count(r, ev), 0);
  pop_frame(ev);
}

TEST(Move, SharedComponentMovesOnce) {
  s_evaluator *ev = engine();
  long caller = push_frame(ev);
  S_malloc(8, ev);
  push_frame(ev);
  s_object *v = alcvec(S_MODE_INTEGER, 5, ev);
  s_object *l = alcvec(S_MODE_LIST, 2, ev);
  // Both elements are the same header, so the move meets this data twice and has to recognise it
  // the second time.
  l->value.tree[0] = v;
  l->value.tree[1] = v;
  s_int *data = v->value.Long;
  s_object *r = return_value(l, ev);
  EXPECT_EQ(r->value.tree[0]->value.Long, data);
  EXPECT_EQ(r->value.tree[1]->value.Long, data);
  EXPECT_TRUE(in_bucket(r->value.tree[0], caller));
  EXPECT_TRUE(in_bucket(r->value.tree[1], caller));
  EXPECT_EQ(s_data_arena(data)->frame, caller);
  EXPECT_EQ(s_data_arena(r->value.tree)->frame, caller);
  pop_frame(ev);
}

TEST(Move, StringsAreCopiedOutOfTheLeavingFrame) {
  s_evaluator *ev = engine();
  push_frame(ev);
  S_malloc(8, ev);
  push_frame(ev);
  s_object *c = alcvec(S_MODE_CHARACTER, 2, ev);
  // Six bytes hold the five letters and the terminator.
  c->value.Char[0] = static_cast<char *>(S_alloc(6, 1, ev));
  std::strcpy(c->value.Char[0], "hello");
  c->value.Char[1] = static_cast<char *>(S_alloc(6, 1, ev));
  std::strcpy(c->value.Char[1], "world");
  // Kept only for comparing addresses; it must not be read once the leaving frame is cleared.
  char *old0 = c->value.Char[0];
  S_arena *leaving_block = ev->_cur_arena;
  s_object *r = return_value(c, ev);
  // Unlike a vector's data block, the text of each string gets new storage.
  EXPECT_NE(r->value.Char[0], old0);
  EXPECT_STREQ(r->value.Char[0], "hello");
  EXPECT_STREQ(r->value.Char[1], "world");
  (void)leaving_block;
  pop_frame(ev);
}

TEST(Move, ForwardPointingStorageIsAnError) {
  s_evaluator *ev = engine();
  push_frame(ev);
  long middle = push_frame(ev);
  s_object *l = alcvec(S_MODE_LIST, 1, ev);
  push_frame(ev);
  s_object *newer = alcvec(S_MODE_INTEGER, 1, ev);
  // A list in frame 2 now points at storage of frame 3, which is released earlier. A move accepts
  // only storage of the same or an older frame.
  l->value.tree[0] = newer;
  set_alloc(middle - 1, ev);
  EXPECT_THROW(move_value(l, middle, ev), s_unwind);
  EXPECT_EQ(last_message(),
            "internal error: block to be moved from frame 2 has forward-pointing storage from frame 3");
  // Undo the marks the first pass left before the error.
  s_data_arena(l->value.tree)->frame = static_cast<int>(middle);
  // Allocation was redirected to frame 1 before the throw, so it goes back to the newest frame
  // before the pops.
  set_alloc(3, ev);
  pop_frame(ev);
  pop_frame(ev);
  pop_frame(ev);
}

TEST(Move, StoringMovesIntoFrameOne) {
  s_evaluator *ev = engine();
  long one = push_frame(ev);
  S_malloc(8, ev);
  push_frame(ev);
  push_frame(ev);
  s_object *v = alcvec(S_MODE_NUMERIC, 3, ev);
  double *data = v->value.Double;
  s_object *fo = get_frame_pointer(one, ev);
  // Storing differs from returning: the value skips over frame 2 straight into frame 1, allocation
  // stays in frame 3, and the result is counted once as held by the frame object.
  s_object *r = db_move_value(v, fo, 1, ev);
  EXPECT_EQ(ev->_cur_frame, 3);
  EXPECT_EQ(r->value.Double, data);
  EXPECT_EQ(s_data_arena(data)->frame, one);
  EXPECT_EQ(get_ref_count(r, ev), 1);
  EXPECT_TRUE(in_bucket(r, one));
  pop_frame(ev);
  pop_frame(ev);
  EXPECT_EQ(r->value.Double, data);  // survives the frames it was made in
  pop_frame(ev);
}

TEST(Move, HeadersWithoutDataAreRehomedOnlyWhenNeeded) {
  s_evaluator *ev = engine();
  long caller = push_frame(ev);
  S_malloc(8, ev);
  push_frame(ev);
  s_object *l = alcvec(S_MODE_LIST, 3, ev);
  // This header has no data block of its own, since its value points at interned text. It still
  // lives in the leaving frame, so a new header must be made in the caller.
  s_object *sym = New_vector(ev);  // a name object made in the leaving frame
  sym->mode = S_MODE_NAME;
  sym->length = 1;
  sym->value.name = const_cast<char *>(make_name("x", ev)->text);
  l->value.tree[0] = sym;
  // The interned name does not belong to the leaving frame, so the list keeps the same pointer to
  // it.
  l->value.tree[1] = reinterpret_cast<s_object *>(make_name("y", ev));
  s_object *r = return_value(l, ev);
  EXPECT_NE(r->value.tree[0], sym);
  EXPECT_TRUE(in_bucket(r->value.tree[0], caller));
  EXPECT_STREQ(r->value.tree[0]->value.name, "x");
  EXPECT_EQ(r->value.tree[1], reinterpret_cast<s_object *>(make_name("y", ev)));
  EXPECT_EQ(r->value.tree[2], blt_in_NULL);
  pop_frame(ev);
}
