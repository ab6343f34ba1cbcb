// Creating evaluator records and recognising headers.
#include <gtest/gtest.h>

#include "core/evaluator/evaluator.h"
#include "test_support.h"

using namespace memtest;

TEST(Evaluator, TopLevelRecord) {
  s_evaluator *ev = engine();
  EXPECT_EQ(ev, &top_level_thread);
  EXPECT_EQ(ev->_error_buf_length, 256);
  EXPECT_NE(ev->_error_buf, nullptr);
  EXPECT_NE(ev->_save_error_buf, nullptr);
  EXPECT_EQ(ev->_ntry, 20);
  EXPECT_EQ(ev->_thread_storage_frame, S_FRAME_PERMANENT);
  ASSERT_NE(ev->_objects_read, nullptr);
  EXPECT_EQ(ev->_objects_read->tlen, 17);
  EXPECT_EQ(ev->status, Status_UNKNOWN);
}

TEST(Evaluator, GlobalObjects) {
  s_evaluator *ev = engine();
  s_name *a = make_name("global.a", ev);
  s_name *b = make_name("global.b", ev);
  s_object *va = alcvec(S_MODE_NUMERIC, 1, ev);
  thread_add_global(S_FRAME_SESSION, a, va, ev);
  // The permanent binding is added after the session one, yet the session entry must still head
  // the list, so a place in _global_data follows the frame number and not the order of calls.
  thread_add_global(S_FRAME_PERMANENT, b, va, ev);
  EXPECT_EQ(name_lookup(a, ev->_objects_read, nullptr), reinterpret_cast<s_index>(va));
  // Highest frame number first.
  EXPECT_EQ(ev->_global_data->storage_frame, S_FRAME_SESSION);
  // Dropping a name that was never added answers 0 and raises no error.
  EXPECT_EQ(thread_drop_global(make_name("never.added", ev), ev), 0);
  thread_drop_global(a, ev);
  EXPECT_EQ(name_lookup(a, ev->_objects_read, nullptr), 0u);
}

TEST(Evaluator, ChildEvaluator) {
  s_evaluator *parent = engine();
  // Static storage starts zeroed and outlives the test, so a pointer to the child kept after
  // thread_init stays valid.
  static s_evaluator child;
  child.id = 7;
  thread_init(&child, parent);
  // The child gets a storage frame number below -2, where the top-level record has
  // S_FRAME_PERMANENT.
  EXPECT_LT(child._thread_storage_frame, -2);
  EXPECT_EQ(child._ntry, 20);
  EXPECT_EQ(child._error_buf_length, 256);
  EXPECT_EQ(child._S_options->S_scrap, parent->_S_options->S_scrap);
  EXPECT_EQ(child._repl_fun_table->tlen, 181);
}

TEST(Evaluator, ValidHeaders) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *h = New_vector(ev);
  EXPECT_EQ(is_valid_header(h, ev), 1);
  S_bucket_cell on_stack{};  // a header with no bucket behind it
  EXPECT_EQ(is_valid_header(&on_stack.header, ev), 0);
  // A name cast to a header pointer must still be refused: the check cannot rely on the pointer's
  // type.
  EXPECT_EQ(is_valid_header(reinterpret_cast<s_object *>(make_name("zz", ev)), ev), 0);
  EXPECT_EQ(is_valid_header(blt_in_NULL, ev), 1);
  pop_frame(ev);
}
