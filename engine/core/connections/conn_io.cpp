/*
 * conn_io.cpp — reading and writing through connections.
 *
 * The direction checks tell whether a connection may read (write) now,
 * notice a record whose descriptor was closed and reused since, and
 * switch a connection open both ways between reading and writing, keeping
 * separate read and write positions for regular files.  The ok_ family
 * wraps the stream layer and reports every failure through io_err.
 *
 * Push-back text is a NUL-terminated buffer of pending input in each
 * record, read before the stream: text connections keep all their lines
 * there, and readers give back what they did not use.  Text added at the
 * end is read first in, first out; text added at the front comes first.
 * The buffer moves its pending text to the start only before an
 * addition, and grows by doubling.
 */
#include "core/connections/connection.h"
#include "core/connections/clipboard.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

#include <string>

#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"

namespace {

// The clipboard has no real stream: its rfile and wfile hold one of two marker values cast to a
// pointer. Such a pointer must not be dereferenced, so the ok_ functions that use the stream test
// for it before they call the stream layer.
bool is_pseudo(S_newio_FILE *s) {
  intptr_t v = reinterpret_cast<intptr_t>(s);
  return v == CLIPBOARD_RFILE || v == CLIPBOARD_WFILE;
}

// Callers such as ok_read go straight on to the stream call after this one, so control must not
// come back: the marker value would then be used as a stream pointer.
[[noreturn]] void clipboard_unsupported(bool reading) {
  if (reading) read_clipboard(clipboard_connection, S_evaluator);
  write_clipboard(clipboard_connection, S_evaluator);
}

// Appends text to the clipboard's cache (the write side of a pseudo stream).
void clip_cache(const char *text, s_evaluator *ev) {
  if (!clipboard_connection) clipboard_unsupported(false);
  cache_clipboard(clipboard_connection, 2, text, ev);
}

// The record to work on: the connection-table copy when there is one.
s_connection *table_copy(s_connection *con, long *slot) {
  s_connection *s = do_lookup_con(con, slot);
  return s ? s : con;
}

// Copies con into its table slot when the table holds a separate record. When con is the table
// record itself, the changes are already in place and nothing is stored.
void write_back(s_connection *con, s_evaluator *ev) {
  long slot;
  s_connection *s = do_lookup_con(con, &slot);
  if (s && s != con) store_connection(con, slot, ev);
}

// The direction check; read says which direction is asked.
int ok_for_dir(s_connection *given, int complain, bool read, s_evaluator *ev) {
  // The caller may hold a local copy whose files and tags are out of date, so the checks and
  // changes below work on the table record when there is one.
  s_connection *con = table_copy(given, nullptr);
  long fd = read ? con->rfd : con->wfd;
  int tag = read ? con->rtag : con->wtag;
  S_newio_FILE *file = read ? con->rfile : con->wfile;
  // A zero tag means there is no descriptor history to compare. With neither descriptor nor
  // stream, the direction is simply not open, and that is answered quietly even when complain is
  // set.
  if (tag == 0) {
    if (fd < 0) {
      if (!file) return 0;
      if (complain) con_err(con, read ? "read file pointer and descriptor don't match"
                                      : "write file pointer and descriptor don't match");
      clear_con_files(con, read ? CON_READ : CON_WRITE, 0);
      write_back(con, ev);
      return 0;
    }
    // Untagged descriptors 0 to 2 are accepted at once and skip the direction switching below.
    if (fd <= 2) return 1;
  } else if (fd >= 0) {
    // The descriptor number alone proves nothing, as the system hands out closed numbers again. A
    // record with rtag 7 on descriptor 5 fails here once clear_fd_tag(5) has set the entry to 0,
    // even if 5 is open again for something else. The range test must come first because it guards
    // the index.
    if (fd >= max_tag_fd || fd_tags[fd] != tag) {
      if (complain) con_err(con, read ? "looks like a read connection that was closed earlier"
                                      : "looks like a write connection that was closed earlier");
      clear_con_files(con, read ? CON_READ : CON_WRITE, 0);
      // Only the bit of the stale direction is dropped, so a connection open both ways keeps its
      // other direction.
      if (con->mode > 0) con->mode &= ~static_cast<long>(read ? CON_READ : CON_WRITE);
      write_back(con, ev);
      return 0;
    }
  }
  // cur_mode is 1 while reading and 2 while writing. Unless the connection is now in the opposite
  // direction, there is nothing to switch and the streams are left untouched.
  int other = read ? 2 : 1;
  if (con->cur_mode != other) return 1;
  // A regular file with both streams keeps two independent positions: the one being left is saved
  // in the record, then the one being entered is restored. Without this, a read after a write
  // would not resume where the last read stopped.
  if (con->sbuf && S_ISREG(con->sbuf->st_mode) && con->rfile && con->wfile) {
    if (read) {
      ok_getpos(con->wfile, &con->wpos, ev);
      ok_setpos(con->rfile, &con->rpos, ev);
    } else {
      ok_getpos(con->rfile, &con->rpos, ev);
      ok_setpos(con->wfile, &con->wpos, ev);
    }
  } else if (con->rfile && con->rfile == con->wfile) {
    // One stream serves both directions, and stdio rules require a flush or a reposition between
    // writing and reading on it.
    ok_flush(con->rfile, ev);
  }
  con->cur_mode = read ? 1 : 2;
  // The caller's copy must learn of the switch too, or its cur_mode would disagree with the table.
  if (given != con) given->cur_mode = con->cur_mode;
  write_back(con, ev);
  return 1;
}

}  // namespace

int ok_for_read(s_connection *con, int complain, long, s_evaluator *ev) { return ok_for_dir(con, complain, true, ev); }
int ok_for_write(s_connection *con, int complain, long, s_evaluator *ev) { return ok_for_dir(con, complain, false, ev); }

// Zeroing the entry makes every record that still carries a nonzero tag for this descriptor fail
// the comparison in ok_for_dir. Numbers outside the table are ignored.
void clear_fd_tag(long fd, s_evaluator *) {
  if (fd < 0 || fd >= max_tag_fd) return;
  fd_tags[fd] = 0;
}

// The name serves only the error message and may be null. Clipboard streams report success without
// moving.
int ok_seek(S_newio_FILE *stream, long offset, int whence, const char *name, s_evaluator *ev) {
  if (is_pseudo(stream)) return 0;
  if (S_newio_fseek(stream, offset, whence) != 0) {
    if (!name) return io_err("seek to position", stream, ev);
    std::string what = std::string("seek failed on \"") + name + "\"";
    return io_err(what.c_str(), stream, ev);
  }
  return 0;
}

int ok_getpos(S_newio_FILE *stream, fpos_t *pos, s_evaluator *ev) {
  if (is_pseudo(stream)) {
    // Clipboard positions live in the connection record. With no clipboard connection, pos is left
    // as it was and the result is still 0.
    if (clipboard_connection)
      *pos = reinterpret_cast<intptr_t>(stream) == CLIPBOARD_RFILE ? clipboard_connection->rpos : clipboard_connection->wpos;
    return 0;
  }
  if (S_newio_fgetpos(stream, pos) != 0) return io_err("getting position", stream, ev);
  return 0;
}

int ok_setpos(S_newio_FILE *stream, fpos_t *pos, s_evaluator *ev) {
  if (is_pseudo(stream)) return ok_seek(stream, static_cast<long>(pos->__pos), 0, nullptr, ev);
  if (S_newio_fsetpos(stream, pos) != 0) return io_err("setpos failed", stream, ev);
  return 0;
}

size_t ok_read(void *buf, size_t size, size_t count, S_newio_FILE *stream, s_evaluator *ev) {
  if (is_pseudo(stream)) clipboard_unsupported(true);
  // Cleared first so that a short read can be told apart: a nonzero errno afterwards is a system
  // error, while zero means the data ran out. Asking for 10 items and getting 4 then reports
  // "tried to read 10, got 4". Either way a short count goes to io_err.
  errno = 0;
  size_t got = S_newio_fread(buf, size, count, stream);
  if (got < count) {
    if (errno) return static_cast<size_t>(io_err("reading bytes", stream, ev));
    char what[100];
    std::snprintf(what, sizeof what, "tried to read %ld, got %ld", static_cast<long>(count), static_cast<long>(got));
    return static_cast<size_t>(io_err(what, stream, ev));
  }
  return got;
}

size_t ok_write(const void *buf, size_t size, size_t count, S_newio_FILE *stream, s_evaluator *ev) {
  if (is_pseudo(stream)) clipboard_unsupported(false);
  errno = 0;
  size_t put = S_newio_fwrite(buf, size, count, stream);
  if (put < count) {
    if (errno) return static_cast<size_t>(io_err("writing bytes", stream, ev));
    char what[100];
    std::snprintf(what, sizeof what, "tried to write %ld, wrote %ld", static_cast<long>(count), static_cast<long>(put));
    return static_cast<size_t>(io_err(what, stream, ev));
  }
  return put;
}

int ok_getc(S_newio_FILE *stream, s_evaluator *ev) {
  if (is_pseudo(stream)) return clipboard_connection ? S_get_char(clipboard_connection, ev) : -1;
  return S_newio_getc(stream);
}

// Success is 0 for a real stream but the character itself for the clipboard, so the result can't
// be used as the character written.
int ok_putc(int c, S_newio_FILE *stream, s_evaluator *ev) {
  if (is_pseudo(stream)) {
    char t[2] = {static_cast<char>(c), 0};
    clip_cache(t, ev);
    return c;
  }
  if (S_newio_fputc(c, stream) == EOF) return io_err("output", stream, ev);
  return 0;
}

int ok_puts(const char *text, S_newio_FILE *stream, s_evaluator *ev) {
  if (is_pseudo(stream)) {
    clip_cache(text, ev);
    return 0;
  }
  if (S_newio_fputs(text, stream) < 0) return io_err("string output", stream, ev);
  return 0;
}

void ok_flush(S_newio_FILE *stream, s_evaluator *ev) {
  if (!stream) return;
  if (is_pseudo(stream)) clipboard_unsupported(false);  // hands the cache over
  // the evaluator's output and message streams may be echo fifos, whose
  // bytes go on to their destinations
  long which = ev && stream == ev->_S_stdout ? 1 : ev && stream == ev->_S_stderr ? 2 : 0;
  int r = which ? echo_stream_flush(which, ev) : S_newio_fflush(stream);
  // errno is saved at once, since the calls that follow may overwrite it before it is reported. An
  // earlier lost write takes precedence over it below.
  int e = errno;
  if (which) echo_report_failure(ev);
  // a write that failed before this flush lost bytes too, even when the
  // flush itself found nothing left to write
  int lost = S_newio_take_write_failure(stream);
  if (r != 0 || lost) {
    errno = lost ? lost : e;
    io_err("flushing buffer", stream, ev);
  }
}

int ok_eof(S_newio_FILE *stream) {
  if (is_pseudo(stream)) return !clipboard_connection || !clipboard_connection->put_back;
  return (stream->flags & S_NEWIO_EOF) ? 1 : 0;
}

// put_back is the start of the allocation and put_back_ptr the first unread byte. The extra byte
// moved is the terminating NUL, and memmove is needed because the two ranges can overlap.
void clean_back_text(s_connection *con) {
  if (!con->put_back || con->put_back_ptr == con->put_back) return;
  std::memmove(con->put_back, con->put_back_ptr, static_cast<size_t>(con->put_back_len) + 1);
  con->put_back_ptr = con->put_back;
}

// With free_it zero the pointers are dropped but the memory is left alone. Clipboard positions go
// back to zero, since they count through the text being discarded.
void init_back_text(s_connection *con, int free_it) {
  if (free_it && con->put_back) S_ok_free(con->put_back, S_evaluator);
  con->put_back = con->put_back_ptr = nullptr;
  con->put_back_len = con->put_back_max = 0;
  if (is_clipboard(con)) {
    std::memset(&con->rpos, 0, sizeof con->rpos);
    std::memset(&con->wpos, 0, sizeof con->wpos);
  }
}

void push_back_text(const char *text, s_connection *con, int newline, int at_front, s_evaluator *ev) {
  long n = static_cast<long>(std::strlen(text));
  int nl = newline ? 1 : 0;
  // Counts the text, the optional newline and the NUL: "abc" with a newline needs 5.
  long need = n + nl + 1;
  if (con->put_back_ptr != con->put_back) clean_back_text(con);
  if (con->put_back_len + need >= con->put_back_max) {
    long size;
    if (!con->put_back) {
      size = need > 256 ? need : 256;
      con->put_back = static_cast<char *>(S_ok_calloc(static_cast<size_t>(size), 1, ev));
    } else {
      // Doubling suffices when the old size exceeds need; otherwise need is added. From 256 bytes,
      // a need of 12 gives 512 and a need of 300 gives 556.
      size = con->put_back_max > need ? 2L * con->put_back_max : con->put_back_max + need;
      con->put_back = static_cast<char *>(S_ok_realloc(con->put_back, static_cast<size_t>(size), ev));
    }
    // put_back_max is an int, so a larger size must be refused before the narrowing cast.
    if (size > 0x7fffffffL) S_error("push-back text of connection \"%s\" too long", con->description);
    // The reallocation may have moved the buffer. Pointing at its start loses nothing, because
    // clean_back_text has already brought the pending text there.
    con->put_back_ptr = con->put_back;
    con->put_back_max = static_cast<int>(size);
  }
  char *p = con->put_back_ptr;
  if (!at_front) {
    std::memcpy(p + con->put_back_len, text, static_cast<size_t>(n));
    if (nl) p[con->put_back_len + n] = '\n';
    p[con->put_back_len + n + nl] = '\0';
  } else {
    // Shifts the pending text and its NUL up to open a gap. With "cd" pending and "ab" added in
    // front, three bytes move up by two and the buffer reads "abcd".
    std::memmove(p + n + nl, p, static_cast<size_t>(con->put_back_len) + 1);
    std::memcpy(p, text, static_cast<size_t>(n));
    if (nl) p[n] = '\n';
  }
  con->put_back_len += static_cast<int>(n + nl);
  // Text put in front moves the clipboard's read position back by its length; text added at the
  // end moves the write position forward.
  if (con == clipboard_connection) {
    if (at_front)
      set_clipboard_pos(con, 1, -(n + nl));
    else
      set_clipboard_pos(con, 2, n + nl);
  }
}

void push_back_object(s_object *obj, s_connection *con, int newline, s_evaluator *ev) {
  if (!is_open_con(con, CON_READ, 0, ev)) con_err(con, "can't push data back unless open for read");
  s_object *t = obj && obj->mode == S_MODE_CHARACTER ? obj : coevec(obj, S_MODE_CHARACTER, 0, 1, ev);
  // Elements are appended in order, so they are read back in order. A null string counts as empty
  // and, with newline set, still yields an empty line.
  for (long i = 0; t && i < t->length; i++) push_back_text(t->value.Char[i] ? t->value.Char[i] : "", con, newline, 0, ev);
}

s_object *s_c_push_back(s_object *obj, s_object *conobj, s_object *newline) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  s_connection local;
  as_s_connection(&local, conobj, ev);
  // The text must go into the table record: local vanishes on return, and anything pushed onto it
  // would be lost.
  s_connection *s = lookup_connection(&local);
  if (!s) {
    // a connection object whose connection is closed (or was never
    // opened) is named, as when it is open in another direction only
    if (is_connection(conobj, ev) && local.description) con_err(&local, "needs to be open for read to push back text");
    S_error("not a valid connection object");
  }
  if (!is_open_con(s, CON_READ, 1, ev)) con_err(s, "needs to be open for read to push back text");
  int nl = logical_value(newline, nullptr, ev);
  push_back_object(obj, s, nl, ev);
  return connection_to_object(s);
}

// Returns a pointer into the buffer, not a copy, or null when nothing is pending. The next
// push_back_text may move or reallocate that text, so use it first, then call pop_back_text with
// the number of bytes consumed.
char *get_back_text(s_connection *con, s_evaluator *) {
  s_connection *s = lookup_connection(con);
  if (!s)
    S_error("the %s connection (\"%s\") needs to be open and saved to get back text", con_class_name(con),
            con->description ? con->description : "");
  return s->put_back_len > 0 ? s->put_back_ptr : nullptr;
}

// Changes exactly the record passed, with no table lookup, unlike get_back_text. Popping 3 of the
// 6 bytes in "ab\ncd\n" leaves "cd\n" pending.
void pop_back_text(s_connection *con, long n, s_evaluator *) {
  if (!con->put_back || n > con->put_back_len)
    S_error("internal error: connection \"%s\" doesn't have the %d bytes asserted in its push-back text",
            con->description ? con->description : "", static_cast<int>(n));
  // The read position moves on; the text behind it is compacted only when
  // more is pushed back (moving the rest here made reading all lines of a
  // long text quadratic).
  long rest = con->put_back_len - n;
  con->put_back_ptr += n;
  con->put_back_len = static_cast<int>(rest);
  if (con == clipboard_connection) set_clipboard_pos(con, 1, n);
  if (rest == 0) con->incomplete = 0;
}

int S_get_char(s_connection *con, s_evaluator *ev) {
  if (con_is_class(con, s_fdConnection_class)) return 0;
  bool clip = is_clipboard(con) && con == clipboard_connection;
  if (clip) setup_clipboard_input(con, ev);
  if (con->put_back_len > 0) {
    // The cast keeps bytes above 127 positive: 0xFF is returned as 255 and not as -1, which means
    // end of input.
    int c = static_cast<unsigned char>(*con->put_back_ptr++);
    if (--con->put_back_len == 0) con->incomplete = 0;
    if (clip) set_clipboard_pos(con, 1, 1);
    return c;
  }
  if (!clip && con->rfile) {
    int c = S_newio_getc(con->rfile);
    // The pending text is used up by now, so the empty buffer is released; a later S_unget_char
    // then goes to the stream instead.
    if (con->put_back) init_back_text(con, 1);
    (void)ev;
    return c;
  }
  return -1;
}

void S_unget_char(int c, s_connection *con, s_evaluator *ev) {
  if (con_is_class(con, s_fdConnection_class)) return;
  if (is_clipboard(con) || con->put_back) {
    // Bytes already consumed leave room before the read pointer, so the character goes back there
    // without moving the rest. Otherwise it is inserted at the front.
    if (con->put_back && con->put_back_ptr > con->put_back) {
      *--con->put_back_ptr = static_cast<char>(c);
      con->put_back_len++;
      if (con == clipboard_connection) set_clipboard_pos(con, 1, -1);
    } else {
      char t[2] = {static_cast<char>(c), 0};
      push_back_text(t, con, 0, 1, ev);
    }
    return;
  }
  if (con->rfile) {
    S_newio_ungetc(c, con->rfile);
    return;
  }
  S_error("ungetting a character undefined for a connection not open for read");
}

// Returns the position held before the call. Position 0 with origin 1, a relative move of nothing,
// is a pure query and leaves the stream alone.
fpos_t con_seek(s_connection *con, long position, int origin, int direction, s_evaluator *ev) {
  fpos_t before;
  std::memset(&before, 0, sizeof before);
  bool query = position == 0 && origin == 1;
  long slot;
  s_connection *s = do_lookup_con(con, &slot);
  if (!s || !is_open_con(s, 0, 1, ev))
    S_error("\"%s\" not an open connection", con->description ? con->description : "");
  if (s->type == s_fifo_class || s->type == s_pipe_class || s->type == s_textConnection_class ||
      s->type == s_terminal_class || s->type == s_fdConnection_class) {
    // These classes have no position, so a query answers zero and only a real move is an error.
    if (query) return before;
    con_err(s, "seek not meaningful for this class");
  }
  int dir = direction;
  if (dir == 0 || dir == 3) {
    if (s == clipboard_connection) return before;
    // With no definite direction asked, a connection open both ways uses the one it is now in, and
    // otherwise the one that has a stream.
    if (s->rfile && s->wfile)
      dir = s->cur_mode == 2 ? 2 : 1;
    else if (s->rfile)
      dir = 1;
    else
      dir = 2;
  }
  if (dir == 1) {
    // The stream is asked only while the connection is reading. After a switch to writing, the
    // saved rpos is the valid read position, as a shared stream would report the writer's.
    if (s->cur_mode == 1 && s->rfile) ok_getpos(s->rfile, &s->rpos, ev);
    before = s->rpos;
    if (!query) {
      // Must precede the seek: it restores the saved read position, from which a relative move
      // starts. With reading left at 100 in a regular file with both streams, moving by 10 ends at
      // 110, wherever writing had got to.
      ok_for_read(s, 1, 0, ev);
      ok_seek(s->rfile, position, origin, s->description, ev);
      ok_getpos(s->rfile, &s->rpos, ev);
    }
  } else if (dir == 2) {
    if (s->cur_mode == 2 && s->wfile) ok_getpos(s->wfile, &s->wpos, ev);
    before = s->wpos;
    if (!query) {
      ok_for_write(s, 1, 0, ev);
      ok_seek(s->wfile, position, origin, s->description, ev);
      // Refreshes the record so that the next switch back to writing restores the new position and
      // not the old one.
      ok_getpos(s->wfile, &s->wpos, ev);
    }
  } else {
    S_error("internal botch: invalid seek mode %ld", static_cast<long>(direction));
  }
  return before;
}
