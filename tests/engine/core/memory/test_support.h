// Engine set-up shared by the memory tests: S_init once, and a frame list
// so that evaluation frames 1..31 have frame objects.
#ifndef VOREL_TESTS_MEMORY_TEST_SUPPORT_H
#define VOREL_TESTS_MEMORY_TEST_SUPPORT_H

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"

namespace memtest {

constexpr long kFrameRoom = 32;

// Starts the engine and gives the top-level evaluator a frame list.
inline s_evaluator *engine() {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!ev->_Frames) {
    long old = set_alloc(S_FRAME_PERMANENT, ev);
    ev->_Frames = alcvec(S_MODE_LIST, kFrameRoom, ev);
    for (long i = 0; i < kFrameRoom; i++) ev->_Frames->value.tree[i] = alcvec(S_MODE_LIST, 0, ev);
    ev->_Frames->length = 0;
    ev->_no_free_headers_in_any_bucket = alcvec(S_MODE_INTEGER, kFrameRoom, ev);
    set_alloc(old, ev);
  }
  return ev;
}

// Opens evaluation frame n = (frames in use) + 1 and makes it current.
inline long push_frame(s_evaluator *ev) {
  long n = ++ev->_Frames->length;
  set_alloc(n, ev);
  ev->_Nframe = n;
  ev->_Local_data = ev->_Frames->value.tree[n - 1];
  return n;
}

// Releases the newest evaluation frame and makes its parent current.
inline void pop_frame(s_evaluator *ev) {
  long n = ev->_Frames->length;
  clear_alloc(n, ev);
  ev->_Frames->length = n - 1;
  set_alloc(n - 1 >= 1 ? n - 1 : S_FRAME_SESSION, ev);
  ev->_Nframe = n - 1;
  ev->_Local_data = n - 1 >= 1 ? ev->_Frames->value.tree[n - 2] : nullptr;
}

}  // namespace memtest

#endif
