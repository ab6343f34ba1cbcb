/*
 * arg_lengths.cpp — the record of the vectors passed to the running .C or
 * .Fortran routine.  One flat stack per thread: each call's entries follow
 * those of the calls outside it, and the start of the innermost call's
 * entries is kept, so a call costs no allocation once the stack has grown.
 */
#include "core/interface/arg_lengths.h"

#include <vector>

namespace {
struct entry {
  const void *p;
  long length;
};
struct record {
  std::vector<entry> entries;
  size_t frame = 0;   // first entry of the innermost call
  bool open = false;  // a call is running
};
thread_local record arguments;
}  // namespace

s_arg_lengths_frame::s_arg_lengths_frame()
    : start_(arguments.entries.size()), outer_frame_(arguments.frame), outer_open_(arguments.open) {
  arguments.frame = start_;
  arguments.open = true;
}

s_arg_lengths_frame::~s_arg_lengths_frame() {
  arguments.entries.resize(start_);
  arguments.frame = outer_frame_;
  arguments.open = outer_open_;
}

void s_arg_lengths_frame::add(const void *p, long length) { arguments.entries.push_back({p, length}); }

void s_arg_lengths_frame::add_all(const long *words, const long *lengths, long n) {
  std::vector<entry> &e = arguments.entries;  // the thread's record, reached once
  for (long i = 0; i < n; i++)
    if (lengths[i] >= 0) e.push_back({reinterpret_cast<const void *>(words[i]), lengths[i]});
}

long S_arg_length(const void *p) {
  if (!arguments.open || !p) return -1;
  // The same data may be passed twice; an empty vector's pointer may meet
  // the start of another argument's data: the longest one answers.
  long best = -1;
  for (size_t i = arguments.frame; i < arguments.entries.size(); i++)
    if (arguments.entries[i].p == p && arguments.entries[i].length > best) best = arguments.entries[i].length;
  return best;
}
