/*
 * conn_fd.cpp — connections over descriptors the process already has open,
 * and the flush-at-newline flag of a connection's write stream.
 *
 * A descriptor connection ("fd=N", class fdConnection) never prompts and
 * ignores errors; one stream on the descriptor serves both directions when
 * both are asked.  Its descriptor is not marked close-on-exec (it was the
 * caller's to begin with) and is closed only when the connection is.  A
 * descriptor on which no stream can be opened is refused: no connection is
 * returned whose registered direction has no stream.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/connections/connection.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"

extern "C" {
S_EXPORT s_object *S_fd_connection(s_object *fd, s_object *mode, s_object *blocking);
S_EXPORT s_object *make_fd_connection(long fd, const char *mode, int blocking, s_evaluator *ev);
S_EXPORT int connection_set_or_get_flush_cr_flag(s_object *con, s_object *value, int set);
S_EXPORT s_object *S_connection_get_flush_cr_flag(s_object *con);
S_EXPORT s_object *S_connection_set_flush_cr_flag(s_object *con, s_object *value);
}

s_object *make_fd_connection(long fd, const char *mode, int blocking, s_evaluator *ev) {
  connections_ready(ev);
  if (!mode || !*mode) mode = "r";
  long word = connection_mode(mode, blocking, ev);
  long dirs = word & CON_BOTH;
  if (dirs == 0) S_error("The open argument must ask for reading or writing, not \"%s\".", mode);
  if (fcntl(static_cast<int>(fd), F_GETFD) < 0)
    S_error("Can't make a connection for fd=%d: %s", static_cast<int>(fd), std::strerror(errno));
  const char *text = mode[0] == '*' ? (dirs == CON_BOTH ? "r+" : dirs == CON_WRITE ? "w" : "r") : mode;
  S_newio_FILE *stream = S_newio_fdopen(static_cast<int>(fd), text);
  if (!stream) S_error("Can't open a stream for fd=%d with mode \"%s\": %s", static_cast<int>(fd), mode, std::strerror(errno));
  // recorded as opened by the engine, so that closing the connection closes
  // it, but left inheritable as the caller had it
  int flags = fcntl(static_cast<int>(fd), F_GETFD);
  set_open_file(stream);
  if (flags >= 0) fcntl(static_cast<int>(fd), F_SETFD, flags);
  s_connection *con = new_s_connection(ev);
  con->type = s_fdConnection_class;
  char desc[32];
  std::snprintf(desc, sizeof desc, "fd=%d", static_cast<int>(fd));
  con->description = const_cast<char *>(make_name(desc, ev)->text);
  con->prompt = NEVER_PROMPT;
  con->error_action = CONNECTION_IGNORE;
  if (dirs & CON_READ) con->rfd = fd, con->rfile = stream;
  if (dirs & CON_WRITE) con->wfd = fd, con->wfile = stream;
  con->posix_mode = const_cast<char *>(make_name(mode, ev)->text);
  con->mode = word;
  s_connection *s = update_connection(con, dirs, ev);
  if (!s) S_error("fd connection not saved, con=%p, p=%p", static_cast<void *>(con), static_cast<void *>(nullptr));
  s->mode = word;
  s->cur_mode = dirs == CON_WRITE ? 2 : 1;
  S_ok_free(con, ev);
  return connection_to_object(s);
}

s_object *S_fd_connection(s_object *fd, s_object *mode, s_object *blocking) {
  s_evaluator *ev = S_evaluator;
  if (!fd || fd->mode != S_MODE_INTEGER || fd->length < 1)
    S_error("First argument must be the integer file descriptor.");
  // the whole value is checked, not its low 32 bits: NA would otherwise
  // name descriptor 2147483647, and 4294967297 descriptor 1
  long value = fd->value.Long[0];
  if (value == S_INT_NA) S_error("Illegal value for the file descriptor, fd=NA.");
  if (value < 0 || value > INT_MAX) S_error("Illegal value for the file descriptor, fd=%ld.", value);
  if (!mode || mode->mode != S_MODE_CHARACTER) S_error("The open argument must be a character string.");
  if (!blocking || blocking->mode != S_MODE_LOGICAL || blocking->length < 1)
    S_error("The blocking argument must be a logical value.");
  const char *text = mode->length > 0 && mode->value.Char[0] ? mode->value.Char[0] : "";
  return make_fd_connection(value, text, blocking->value.Long[0] == 1, ev);
}

int connection_set_or_get_flush_cr_flag(s_object *obj, s_object *value, int set) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  if (!is_connection(obj, ev)) return 0;
  s_connection copy;
  as_s_connection(&copy, obj, ev);
  if (!copy.description) return 0;
  s_connection *s = update_connection(&copy, 0, ev);
  if (!is_open_con(s, CON_WRITE, 1, ev) || !s->wfile) return 0;
  if (set) {
    int on = logical_value(value, nullptr, ev) ? 1 : 0;
    S_newio_set_flush_cr_flag(s->wfile, on);
    return on;
  }
  return S_newio_get_flush_cr_flag(s->wfile) ? 1 : 0;
}

s_object *S_connection_get_flush_cr_flag(s_object *con) {
  s_evaluator *ev = S_evaluator;
  s_object *r = alcvec(S_MODE_LOGICAL, 1, ev);
  r->value.Long[0] = connection_set_or_get_flush_cr_flag(con, nullptr, 0);
  return r;
}

s_object *S_connection_set_flush_cr_flag(s_object *con, s_object *value) {
  connection_set_or_get_flush_cr_flag(con, value, 1);
  return S_void;
}
