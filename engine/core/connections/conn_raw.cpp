/*
 * conn_raw.cpp — raw input and output of vector data through connections,
 * and moving a connection's read position back by whole lines.
 *
 * Raw transfers move the bytes of an atomic vector's data block as they lie
 * in memory, with no header and no conversion.  A read takes pending
 * push-back text first (whole elements only), then the stream; a large
 * read from a regular file may instead give a vector mapped from the file.
 * A connection that a transfer opened is closed again, also when an error
 * leaves the call (exit action of the current frame).
 *
 * Moving back by lines reads the file backwards in windows of 8192 bytes,
 * so lines of any length are crossed.
 */
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "core/builtins/lists.h"
#include "core/builtins/mode_size.h"
#include "core/connections/connection.h"
#include "core/databases/db_mmap.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/mmap.h"
#include "core/parse/tokens.h"

extern "C" {
S_EXPORT s_object *S_raw_io(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *s_backup_lines(s_object *con, s_object *n, s_object *position, s_object *want_text);
}

namespace {

void close_last_action(s_evaluator *ev) { close_last_connection_after_failure(ev); }

s_object *arg(s_object *args, long i) { return args && args->length > i ? args->value.tree[i] : nullptr; }

// A count or position: NA is refused (it would turn into the most
// negative number, read as "all"), numbers beyond the range held to it.
long long_value(s_object *x, s_evaluator *ev) {
  if (!x || x->length < 1) S_error("Needed a number, got an empty object");
  s_object *v = x->mode == S_MODE_NUMERIC ? x : coevec(x, S_MODE_NUMERIC, 0, 1, ev);
  double d = v->value.Double[0];
  if (std::isnan(d)) S_error("Missing value where number needed");
  if (d >= 9223372036854775807.0) return LONG_MAX;
  if (d <= -9223372036854775808.0) return LONG_MIN;
  return static_cast<long>(d);
}

const char *mode_name(long mode, s_evaluator *ev) {
  const char *n = token_name(mode, ev);
  return n ? n : "<unknown>";
}

// Only atomic data with a fixed element width moves as raw bytes.
long raw_element_size(long mode, s_evaluator *ev) {
  long size = mode <= 256 ? mode_size(mode) : 0;
  if (size == 0 || mode == S_MODE_CHARACTER || mode == S_MODE_LIST || mode == S_MODE_STRUCTURE || mode > 256)
    S_error("Illegal mode (%s) for raw I/O", mode_name(mode, ev));
  return size;
}

bool regular_file(S_newio_FILE *stream) {
  if (!stream) return false;
  int fd = S_newio_fileno(stream);
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens the connection for the direction (default def); remembers one
// opened here as the connection the frame's exit action closes.
s_connection *open_for_raw(s_object *obj, long which, s_connection *def, int *opened, s_evaluator *ev) {
  s_connection *con = open_connection(reinterpret_cast<s_connection *>(1), obj, which, opened, def, ev);
  if (!is_open_con(con, which, 1, ev))
    S_error("Failed to open the connection \"%s\"", con->description ? con->description : "");
  if (*opened) {
    last_con_ptr = con;
    add_error(close_last_action, ev);
  }
  // work on the saved record, so that taken push-back text stays taken
  s_connection *s = lookup_connection(con);
  return s ? s : con;
}

void done(int opened, s_evaluator *ev) {
  if (!opened) return;
  del_error(close_last_action, ev);
  finish_last_connection(ev);
}

// The data read from an open connection (opened tells whether this call
// opened it; a mapping keeps it open and clears the flag).
s_object *raw_data_in(s_connection *con, s_object *args, bool map_request, int *opened, s_evaluator *ev) {
  ok_for_read(con, 1, 0, ev);
  s_object *templ = arg(args, 1);
  if (!templ) S_error("Illegal mode (%s) for raw I/O", "NULL");
  long mode = templ->mode;
  long size = raw_element_size(mode, ev);
  long count = long_value(arg(args, 2), ev);
  long pending = con->put_back_ptr ? con->put_back_len : 0;
  S_newio_FILE *in = con->rfile;
  bool regular = regular_file(in);
  if (count < 0) {
    if (templ->length > 0) {
      count = templ->length;
    } else {
      long total = map_request ? 0 : pending;
      if (map_request && pending / size > 0)
        S_warning("%ld items of push back ignored in mapping object to file", pending / size);
      if (regular) {
        long here = S_newio_ftell(in);
        S_newio_fseek(in, 0, SEEK_END);
        long end = S_newio_ftell(in);
        S_newio_fseek(in, here, SEEK_SET);
        if (here >= 0 && end > here) total += end - here;
      } else if (total == 0) {
        con_err(con, "can't read all the data: file size not defined for this connection");
      }
      if (total % size != 0)
        S_warning("File size (%ld) not a multiple of data size (%ld) for mode \"%s\"; last data will be lost", total,
                  size, mode_name(mode, ev));
      count = total / size;
    }
  }
  bool map = false;
  if (map_request && !regular)
    S_warning("Can't memory map: not a regular file (will read without mapping)");
  else if (map_request)
    map = true;
  else if (regular && pending == 0 && count <= LONG_MAX / size && count * size > mmap_threshold &&
           S_newio_ftell(in) % size == 0)
    map = true;
  if (map && count > 0) {
    s_object *v = s_map_data(in, mode, count, con->description, ev);
    if (*opened) {
      del_error(close_last_action, ev);  // the map keeps the connection open
      last_con_ptr = nullptr;
      *opened = 0;
    }
    return v;
  }
  s_object *out = alcvec(mode, count, ev);
  char *data = reinterpret_cast<char *>(out->value.Char);
  long from_back = 0;
  if (pending > 0 && count > 0) {
    from_back = pending / size;
    if (from_back > count) from_back = count;
    if (from_back > 0) {
      std::memcpy(data, con->put_back_ptr, static_cast<size_t>(from_back * size));
      pop_back_text(con, from_back * size, ev);
    }
  }
  long ask = count - from_back;
  long got = 0;
  if (ask > 0) {
    if (!in) con_err(con, "not open for reading");
    errno = 0;
    got = static_cast<long>(S_newio_fread(data + from_back * size, static_cast<size_t>(size), static_cast<size_t>(ask), in));
    if (got < ask) {
      if (errno && !ok_eof(in)) io_err("raw data read", in, ev);
      S_warning("Asked for %ld items of mode \"%s\" (%ld bytes each); only got %ld", ask, mode_name(mode, ev), size,
                got);
    }
  }
  if (from_back + got < count) set_length2(out, from_back + got, ev);
  return out;
}

s_object *raw_read(s_object *args, bool map_request, s_evaluator *ev) {
  int opened = 0;
  s_connection *con = open_for_raw(arg(args, 0), CON_READ, ev->_standard_connections[0], &opened, ev);
  s_object *out = raw_data_in(con, args, map_request, &opened, ev);
  done(opened, ev);
  return out;
}

s_object *raw_write(s_object *args, s_evaluator *ev) {
  s_object *x = arg(args, 0);
  if (!x) S_error("Illegal mode (%s) for raw I/O", "NULL");
  long size = raw_element_size(x->mode, ev);
  int opened = 0;
  s_connection *con = open_for_raw(arg(args, 1), CON_WRITE, ev->_standard_connections[1], &opened, ev);
  ok_for_write(con, 1, 0, ev);
  S_newio_FILE *out = con->wfile;
  long n = x->length;
  errno = 0;
  long wrote = n > 0 ? static_cast<long>(S_newio_fwrite(x->value.Char, static_cast<size_t>(size), static_cast<size_t>(n), out)) : 0;
  if (wrote < n) {
    if (errno) io_err("raw data write", out, ev);
    S_warning("tried to write %ld items of mode \"%s\"; only wrote %ld", n, mode_name(x->mode, ev), wrote);
  }
  done(opened, ev);
  return blt_in_NULL;
}

}  // namespace

s_object *S_raw_io(s_object *, s_object *args, s_evaluator *ev) {
  connections_ready(ev);
  long op = ev->_sys_index;
  switch (op) {
    case 0: return raw_read(args, false, ev);
    case 3: return raw_read(args, true, ev);
    case 1: return raw_write(args, ev);
    default: S_error("invalid index (%ld) to .Internal for \"S_raw_io\"", op);
  }
}

s_object *s_backup_lines(s_object *obj, s_object *n_obj, s_object *pos_obj, s_object *want_obj) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  long n = long_value(n_obj, ev);
  long position = long_value(pos_obj, ev);
  bool want_text = want_obj && want_obj->length > 0 && long_value(want_obj, ev) != 0;
  if (position < 0) S_error("Negative position (%ld) to move back from", position);
  int opened = 0;
  // moving back only reads: a connection open in any direction is opened
  // for reading, never reopened in another mode
  s_connection *con = object_to_connection(obj, CON_READ, &opened, ev);
  if (s_connection *s = lookup_connection(con)) con = s;
  ok_for_read(con, 1, 0, ev);
  S_newio_FILE *in = con->rfile;
  // text and clipboard connections have no stream to move in
  if (!in || reinterpret_cast<intptr_t>(in) == CLIPBOARD_RFILE) con_err(con, "seek not meaningful for this class");
  // a position past the end would read nothing back and leave the stream
  // there, so the next call (whose position defaults to it) failed too
  if (con->wfile && reinterpret_cast<intptr_t>(con->wfile) != CLIPBOARD_WFILE) (void)S_newio_fflush(con->wfile);
  struct stat st;
  int fd = S_newio_fileno(in);
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && position > st.st_size)
    S_error("Position (%ld) to move back from is beyond the end of \"%s\" (%ld bytes)", position,
            con->description ? con->description : "", static_cast<long>(st.st_size));
  const long window = 8192;
  char buf[8193];
  std::memset(buf, 0, sizeof buf);
  long cur = position, length = 0, found = -1;
  while (n >= 0) {
    char *nl = nullptr;
    for (long i = length - 1; i >= 0; i--)
      if (buf[i] == '\n') {
        nl = buf + i;
        break;
      }
    if (nl) {
      length = nl - buf;
      buf[length] = 0;
      found = cur + length + 1;
      n--;
      continue;
    }
    if (cur == 0) {
      found = 0;
      break;
    }
    long step = cur < window ? cur : window;
    cur -= step;
    ok_seek(in, cur, SEEK_SET, con->description, ev);
    length = static_cast<long>(ok_read(buf, 1, static_cast<size_t>(step), in, ev));
    buf[length] = 0;
  }
  long newpos = found < 0 ? 0 : found;
  ok_seek(in, newpos, SEEK_SET, con->description, ev);
  s_object *result;
  if (want_text) {
    long len = position > newpos ? position - newpos : 0;
    char *text = static_cast<char *>(S_alloc(len + 1, 1, ev));
    if (len > 0) ok_read(text, 1, static_cast<size_t>(len), in, ev);
    text[len] = 0;
    ok_seek(in, newpos, SEEK_SET, con->description, ev);
    result = alcvec(S_MODE_CHARACTER, 1, ev);
    result->value.Char[0] = text;
  } else {
    result = alcvec(S_MODE_INTEGER, 1, ev);
    result->value.Long[0] = newpos;
  }
  // the connection's saved read position follows the stream
  con_seek(con, newpos, SEEK_SET, 1, ev);
  return result;
}
