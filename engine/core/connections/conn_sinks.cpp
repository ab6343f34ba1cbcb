/*
 * conn_sinks.cpp — sinks: diverting a standard connection to another
 * connection.
 *
 * Each evaluator has one stack per standard connection (0 input, 1 output,
 * 2 message); the bottom cell holds the standard connection itself and
 * the top cell is the connection in effect.  A pushed cell holds a private
 * copy of the connection's record and remembers whether the sink opened
 * the connection, in which case removing the sink closes it.  Diverting
 * output or messages also moves the process-wide stream the stream layer
 * prints through, so everything printed goes to the sink.  While echoing
 * through a connection (conn_echo.cpp) the echo fifos keep serving output
 * and messages, and the stacks say where the fifos' bytes go.
 *
 * These sinks live beside the older file-name sinks of the sink built-in
 * (which divert by copying stream records): the S function sink() uses
 * this stack for connection objects and that one for file names.
 */
#include <cstring>

#include "core/builtins/na.h"
#include "core/connections/connection.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/event_loop.h"
#include "core/memory/heap.h"

extern "C" f_int xinout_[2];

extern "C" {
S_EXPORT s_object *s_c_sink_ex2(s_object *obj, s_object *which, const char *mode);
S_EXPORT s_object *s_c_sink(s_object *obj, s_object *which);
S_EXPORT s_object *s_c_sink_ex(s_object *obj, s_object *which, s_object *mode);
S_EXPORT void set_std_connection(long which, s_connection *con, s_connection *out, int opened_here, s_evaluator *ev);
S_EXPORT void restore_sink(s_evaluator *ev);
S_EXPORT void sink_move(int increment);
S_EXPORT void S_c_sink_num(s_int *n);
S_EXPORT int any_sink_in_effect(s_evaluator *ev);
S_EXPORT void sink_forget_connection(s_connection *con, long dirs, s_evaluator *ev);
}

namespace {
long opened_sink[3] = {0, 0, 0};
long sink_depth = 0;
const char *standard_connection_names[3] = {"input", "output", "message"};
// set while sink() itself ends a sink, so that output lost at the close is
// raised there (and not when sinks are unwound after an error)
bool sink_ending = false;
}  // namespace

/* Points standard connection which, and the process-wide stream behind
 * it, at the top of its sink stack; `was` is the output stream that was
 * in effect (input lines echoed on it go on to the new one).  While
 * echoing through a connection the echo fifo keeps serving the output or
 * message stream, and the stack only says where the fifo's bytes go. */
void point_standard_connection(long which, s_evaluator *ev) { point_standard_after(which, S_newio_stdout, ev); }

void point_standard_after(long which, S_newio_FILE *was, s_evaluator *ev) {
  s_connection *now = ev->_save_streams[which]->con;
  // a pushed copy tracks its saved record, which holds the current streams
  s_connection *live = lookup_connection(now);
  if (!live) live = now;
  if (s_connection *fifo = echo_fifo_record(which)) live = fifo;
  ev->_standard_connections[which] = live;
  if (which == 0) {
    ev->_S_stdin = live->rfile;
  } else if (which == 1) {
    ev->_S_stdout = live->wfile;
    S_newio_stdout = live->wfile;
    xinout_[1] = S_newio_fileno(S_newio_stdout);
    // echoed input lines follow the output
    if (echo_stderr && echo_stderr == was) echo_stderr = S_newio_stdout;
  } else {
    ev->_S_stderr = live->wfile;
    S_newio_stderr = live->wfile;
  }
}

S_newio_FILE *sink_destination(long which, s_evaluator *ev) {
  if (which < 1 || which > 2 || !ev) return nullptr;
  for (connection_save *cell = ev->_save_streams[which]; cell; cell = cell->next) {
    s_connection *live = lookup_connection(cell->con);
    if (!live) live = cell->con;
    if (live->wfile && !is_echo_fifo(live)) return live->wfile;
  }
  return nullptr;
}

namespace {
s_connection *point_standard(long which, s_evaluator *ev) {
  point_standard_connection(which, ev);
  return ev->_standard_connections[which];
}

/* Before a sink of stream which comes or goes, what the stream in effect
 * holds goes to the destination it was written for. */
void flush_before_change(long which, s_evaluator *ev) {
  if (which != 1 && which != 2) return;
  if (echo_fifo_stream(which)) {
    echo_stream_flush(which, ev);
    return;
  }
  S_newio_FILE *s = which == 1 ? S_newio_stdout : S_newio_stderr;
  if (s) S_newio_fflush(s);
}
}  // namespace

void sink_move(int d) {
  if (d < -1 || d > 1) S_error("Internal error: sink increment on -1, 0, or +1 (%d) in sink_move", d);
  if (d < 0 && sink_depth == 0) {
    S_warning("No sinks in effect to remove now");
    return;
  }
  sink_depth += d;
}

void S_c_sink_num(s_int *n) { *n = sink_depth; }

int any_sink_in_effect(s_evaluator *ev) {
  for (int i = 0; i < 3; i++)
    if (ev->_save_streams[i] && ev->_save_streams[i]->next) return 1;
  return 0;
}

void set_std_connection(long which, s_connection *con, s_connection *out, int opened_here, s_evaluator *ev) {
  if (which < 0 || which > 2)
    S_error("Valid values for which stream are 0, 1, 2 (input, output, message); got %d", static_cast<int>(which));
  connection_save **top = &ev->_save_streams[which];
  if (con) {
    if (which == 0) {
      if (!is_open_con(con, CON_READ, 1, ev))
        S_error("sink connection for input (\"%s\") not open for reading", con->description ? con->description : "");
    } else if (!is_open_con(con, CON_WRITE, 1, ev)) {
      S_error("sink connection (\"%s\") not open for writing", con->description ? con->description : "");
    }
    if (!*top) S_error("Internal error: standard %s connection not initialized", standard_connection_names[which]);
    // pending echoed output still belongs to the destination in effect
    if (echo_fifo_stream(which)) flush_before_change(which, ev);
    connection_save *cell = static_cast<connection_save *>(S_ok_calloc(1, sizeof(connection_save), ev));
    cell->con = static_cast<s_connection *>(S_ok_calloc(1, sizeof(s_connection), ev));
    *cell->con = *con;
    cell->opened_here = opened_here;
    cell->next = *top;
    *top = cell;
    opened_sink[which]++;
    if (which == 1) sink_move(1);
    point_standard_connection(which, ev);
  } else {
    if (!*top || !(*top)->next) {
      if (out && *top) *out = *(*top)->con;
      opened_sink[which] = 0;
      return;
    }
    // the stream in effect is the one about to go: flush what it holds
    flush_before_change(which, ev);
    S_newio_FILE *was = S_newio_stdout;  // closing the sink's stream clears the global
    connection_save *cell = *top;
    *top = cell->next;
    bool closed_here = cell->opened_here != 0;
    if (closed_here) close_connection(cell->con, ev);
    S_ok_free(cell->con, ev);
    S_ok_free(cell, ev);
    if (opened_sink[which] > 0) opened_sink[which]--;
    if (which == 1) sink_move(-1);
    point_standard_after(which, was, ev);
    // sink() itself ending a sink it opened: output lost at the close is
    // its error, raised once the previous destination is back in effect
    if (closed_here && sink_ending) {
      sink_ending = false;
      report_lost_output(ev);
    }
  }
  s_connection *live = ev->_standard_connections[which];
  if (out) *out = *live;
}

/* A connection being closed leaves every sink stack it is on: a cell that
 * held it would go on printing through a stream the close has freed.  The
 * cell goes without closing anything (the caller is closing the
 * connection), and when it was the one in effect the next one down takes
 * over.  dirs says which directions are being closed. */
void sink_forget_connection(s_connection *con, long dirs, s_evaluator *ev) {
  s_connection *saved = lookup_connection(con);
  for (int which = 0; which < 3; which++) {
    if (!(dirs & (which == 0 ? CON_READ : CON_WRITE))) continue;
    connection_save **link = &ev->_save_streams[which];
    bool top_gone = false;
    for (bool top = true; *link && (*link)->next; top = false) {
      connection_save *cell = *link;
      s_connection *held = lookup_connection(cell->con);
      if (cell->con != con && (!saved || held != saved)) {
        link = &cell->next;
        continue;
      }
      if (top) flush_before_change(which, ev);
      *link = cell->next;
      S_ok_free(cell->con, ev);
      S_ok_free(cell, ev);
      if (opened_sink[which] > 0) opened_sink[which]--;
      if (which == 1 && sink_depth > 0) sink_depth--;
      if (top) top_gone = true;
    }
    if (top_gone) point_standard(which, ev);
  }
}

void restore_sink(s_evaluator *ev) {
  long counts[3] = {opened_sink[0], opened_sink[1], opened_sink[2]};
  opened_sink[0] = opened_sink[1] = opened_sink[2] = 0;
  for (int i = 0; i < 3; i++)
    for (long k = 0; k < counts[i]; k++) set_std_connection(i, nullptr, nullptr, 0, ev);
}

s_object *s_c_sink_ex2(s_object *obj, s_object *which_obj, const char *mode) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  long which = 0;
  if (obj) {
    which = long_value(which_obj, nullptr, ev);
  } else {
    obj = blt_in_NULL;
  }
  if (which < 0 || which > 2) S_error("Code for sink() should be 0, 1, or 2: got %d", static_cast<int>(which));
  s_connection now;
  if (obj->length == 0) {
    sink_ending = true;
    try {
      set_std_connection(which, nullptr, &now, 0, ev);
    } catch (...) {
      sink_ending = false;
      throw;
    }
    sink_ending = false;
  } else {
    add_error(restore_sink, ev);
    int opened = 0;
    s_connection *con;
    if (which == 0) {
      con = open_connection(nullptr, obj, CON_READ, &opened, ev->_standard_connections[0], ev);
      if (!is_open_con(con, CON_READ, 0, ev))
        S_error("Couldn't open the sink connection \"%s\"", con->description ? con->description : "");
    } else {
      long m = CON_WRITE;
      if (obj->Class == s_file_class) m = connection_mode(mode ? mode : "w", 1, ev);
      con = open_connection(nullptr, obj, m, &opened, ev->_standard_connections[which], ev);
      if (!is_open_con(con, CON_WRITE, 0, ev)) con_err(con, "Couldn't open the sink connection");
    }
    set_std_connection(which, con, &now, opened, ev);
    del_error(restore_sink, ev);
  }
  if (which > 0 && now.wfile) ok_flush(now.wfile, ev);
  if (which != 1) set_interact(ev);
  return connection_to_object(&now);
}

s_object *s_c_sink(s_object *obj, s_object *which) { return s_c_sink_ex2(obj, which, nullptr); }

s_object *s_c_sink_ex(s_object *obj, s_object *which, s_object *mode) {
  return s_c_sink_ex2(obj, which, string_value(mode, S_evaluator));
}
