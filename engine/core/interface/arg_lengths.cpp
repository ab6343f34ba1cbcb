/*
 * arg_lengths.cpp — the record of the vectors passed to the running .C or
 * .Fortran routine.  Each call's record lives with the call (on its stack):
 * the thread keeps only a pointer to the innermost one, and a call's words
 * and lengths are read where the interface keeps them, so opening and
 * closing a record costs two stores and no copy.
 */
#include "core/interface/arg_lengths.h"

namespace {
/* The thread's innermost record.  The default TLS model: the engine
 * library is also loaded after start-up (by a Java VM through the session
 * library), where the static TLS block has no room for it. */
thread_local s_arg_lengths_frame *innermost = nullptr;
}  // namespace

s_arg_lengths_frame::s_arg_lengths_frame() {
  s_arg_lengths_frame *&top = innermost;
  outer_ = top;
  top = this;
}

s_arg_lengths_frame::s_arg_lengths_frame(const long *words, const long *lengths, long n)
    : words_(words), lengths_(lengths), n_(n) {
  s_arg_lengths_frame *&top = innermost;
  outer_ = top;
  top = this;
}

s_arg_lengths_frame::~s_arg_lengths_frame() { innermost = outer_; }

void s_arg_lengths_frame::add(const void *p, long length) { own_.push_back({p, length}); }

void s_arg_lengths_frame::add_all(const long *words, const long *lengths, long n) {
  if (!words_) {
    words_ = words;
    lengths_ = lengths;
    n_ = n;
    return;
  }
  for (long i = 0; i < n; i++)
    if (lengths[i] >= 0) own_.push_back({reinterpret_cast<const void *>(words[i]), lengths[i]});
}

long s_arg_lengths_frame::length_of(const void *p) const {
  // The same data may be passed twice; an empty vector's pointer may meet
  // the start of another argument's data: the longest one answers.
  long best = -1;
  for (long i = 0; i < n_; i++)
    if (lengths_[i] > best && reinterpret_cast<const void *>(words_[i]) == p) best = lengths_[i];
  for (const entry &e : own_)
    if (e.p == p && e.length > best) best = e.length;
  return best;
}

long S_arg_length(const void *p) {
  const s_arg_lengths_frame *f = innermost;
  if (!f || !p) return -1;
  return f->length_of(p);
}
