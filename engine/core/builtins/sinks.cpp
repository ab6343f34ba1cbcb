/*
 * sinks.cpp — the stack of output sinks.
 *
 * Standard output is one engine stream record; a sink is made by saving the
 * current record and copying the sink stream's record over it, and undone
 * by copying the saved record back.  Entry 0 holds the standard output the
 * session started with.  Before a record is replaced, standard output is
 * flushed and its current state is stored back into the entry it belongs
 * to, so buffers are never lost or shared between two live records.
 */
#include "core/builtins/sinks.h"

#include <cstdio>
#include <vector>

#include "core/connections/connection.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"

extern "C" f_int xinout_[2];

namespace {

struct sink_entry {
  S_newio_FILE record;    // the stream record as last in force
  S_newio_FILE *stream;   // the stream the entry belongs to
  int is_pipe;
  S_newio_FILE *target;   // the standard output record the sink was copied over
};

struct {
  long n = 0;
  std::vector<sink_entry> entries;
} sink_data_stack;

// True for the streams that live as long as the session: the standard
// output connection's own (the bottom of its sink stack) and the output
// echo fifo.
bool lasting(S_newio_FILE *s) {
  if (!s) return false;
  if (s == stdout_fifo) return true;
  s_evaluator *ev = S_evaluator;
  connection_save *c = ev ? ev->_save_streams[1] : nullptr;
  while (c && c->next) c = c->next;
  return c && c->con && c->con->wfile == s;
}

}  // namespace

void sink_alloc(int increment) {
  if (sink_data_stack.n < 0) S_error("Internal error: sink_data_stack.n < 0");
  if (increment < -1 || increment > 1)
    S_error("Internal error: incr not -1, 0, or +1 (%d) in sink_alloc", increment);
  if (increment == -1 && sink_data_stack.n <= 1) {
    S_warning("No sinks in effect to remove now");
    return;
  }
  if (sink_data_stack.n == 0 && increment >= 0) {
    sink_data_stack.entries.reserve(10);
    S_newio_fflush(S_newio_stdout);
    sink_data_stack.entries.push_back({*S_newio_stdout, S_newio_stdout, 0, S_newio_stdout});
    sink_data_stack.n = 1;
  }
  if (increment == 1) {
    sink_data_stack.entries.push_back({});
    sink_data_stack.n++;
  } else if (increment == -1) {
    sink_data_stack.entries.pop_back();
    sink_data_stack.n--;
  }
}

s_int S_sink(char **target, s_int *is_pipe, s_int *append) {
  const char *t = target && *target ? *target : "";
  if (*t) {
    S_newio_FILE *s = *is_pipe ? S_newio_popen(t, "w") : S_newio_fopen(t, *append ? "a" : "w");
    if (!s) S_error("Cannot use %s as sink", t);
    sink_alloc(0);
    S_newio_fflush(S_newio_stdout);
    // The record now in force goes back to its entry before it is replaced.
    sink_data_stack.entries[sink_data_stack.n - 1].record = *S_newio_stdout;
    sink_alloc(1);
    sink_data_stack.entries[sink_data_stack.n - 1] = {*s, s, *is_pipe ? 1 : 0, S_newio_stdout};
    *S_newio_stdout = *s;
  } else {
    if (sink_data_stack.n < 0) S_error("system error: sink_data_stack.n<0");
    if (sink_data_stack.n <= 1) {
      S_warning("No sink() currently in effect to close");
    } else {
      // The record goes back out of the stream it was copied over when
      // echo has moved standard output between the terminal's stream and
      // the output echo fifo since (both live as long as the session).
      sink_entry top = sink_data_stack.entries[sink_data_stack.n - 1];
      S_newio_FILE *out = lasting(top.target) ? top.target : S_newio_stdout;
      int bad = S_newio_fflush(out);
      *top.stream = *out;  // the sink's stream takes its final state
      sink_data_stack.entries.pop_back();
      sink_data_stack.n--;
      *out = sink_data_stack.entries[sink_data_stack.n - 1].record;
      int closed = S_newio_fclose(top.stream);
      if (bad || (!top.is_pipe && closed != 0))
        S_warning("Output error detected while closing (or flushing) sink");
    }
  }
  xinout_[1] = S_newio_fileno(S_newio_stdout);
  return xinout_[1];
}

s_int S_sink_num(s_int *count) {
  *count = sink_data_stack.n > 0 ? sink_data_stack.n - 1 : 0;
  return *count;
}

void S_sink_dump(void) {
  for (long i = 0; i < sink_data_stack.n; i++)
    S_newio_fprintf(S_newio_stderr, "Sink %d : fileno(file)=%d\n", static_cast<int>(i),
                    S_newio_fileno(&sink_data_stack.entries[i].record));
  S_newio_fflush(S_newio_stderr);
}
