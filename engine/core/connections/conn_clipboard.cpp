/*
 * conn_clipboard.cpp — the clipboard connection, the audit file's name and
 * the release of the connection table at shutdown.
 *
 * The clipboard connection is one record made at start-up and kept for
 * the life of the process.  It has no descriptors or streams: its read and
 * write sides hold the pseudo streams CLIPBOARD_RFILE and CLIPBOARD_WFILE,
 * which every stream primitive recognises and diverts here.  Text written
 * to it is cached as the record's push-back text, which its reads consume.
 * The first words of rpos and wpos count the bytes read from and written
 * to the cache; a count stored negative keeps its magnitude and means the
 * other direction has moved since.
 *
 * There is no link to a system clipboard on this platform: fetching its
 * text (needed when the cache is empty and something reads) and handing
 * the cache over (on a flush, or when the clipboard is closed for writing
 * with text cached) fail with "not yet implemented" errors.
 *
 * The clipboard-fresh bit of its mode word is set when the outermost
 * evaluation begins: the first write of an evaluation replaces the cached
 * text, later writes append.
 */
#include "core/connections/clipboard.h"

#include <cstring>

#include "core/connections/connection.h"
#include "core/connections/strutil.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/heap.h"
#include "core/memory/names.h"

char *audit_filename = nullptr;

namespace {

long clipboard_refcount = 0;

long count_of(const fpos_t &p) { return static_cast<long>(p.__pos); }
void set_count(fpos_t &p, long v) { p.__pos = static_cast<decltype(p.__pos)>(v); }

// Moves a count by n away from zero (a negative count stays negative).
long moved(long c, long n) { return c >= 0 ? c + n : c - n; }

}  // namespace

void set_clipboard_modes(s_connection *con, long d) {
  if (d == 1) {
    con->mode = 1;
    con->posix_mode = r_mode;
  } else if (d == 2) {
    con->mode = 2;
    con->posix_mode = w_mode;
  } else {
    con->mode = 3;
    con->posix_mode = rw_mode;
  }
}

void set_clipboard_pos(s_connection *con, long d, long n) {
  if (d == 1) {
    long r = moved(count_of(con->rpos), n);
    set_count(con->rpos, r);
    long w = count_of(con->wpos);
    if (r > 0 && w > 0) set_count(con->wpos, -w);
  } else if (d == 2) {
    set_count(con->wpos, moved(count_of(con->wpos), n));
  }
}

void setup_clipboard_input(s_connection *con, s_evaluator *ev) {
  if (!con->put_back) {
    read_clipboard(con, ev);
    return;
  }
  long r = count_of(con->rpos);
  if (r < 0) {
    set_count(con->rpos, 0);
    long drop = -r < con->put_back_len ? -r : con->put_back_len;
    if (drop > 0) pop_back_text(con, drop, ev);
    set_count(con->rpos, 0);
  }
}

void eval_init_clipboard(int entering) {
  s_connection *con = clipboard_connection;
  if (!con) return;
  if (entering) {
    if (++clipboard_refcount == 1) con->mode |= CON_CLIP_FRESH;
  } else if (clipboard_refcount > 0) {
    if (--clipboard_refcount == 0) con->mode &= ~static_cast<long>(CON_CLIP_FRESH);
  }
}

long eval_used_clipboard(int clear, s_evaluator *) {
  s_connection *con = clipboard_connection;
  if (!con || con->mode < 0) return 0;
  long bit = con->mode & CON_CLIP_FRESH;
  if (clear) con->mode &= ~static_cast<long>(CON_CLIP_FRESH);
  return bit;
}

int open_clipboard(s_connection *con, long dirs, s_evaluator *ev) {
  con->description = const_cast<char *>(make_name("clipboard", ev)->text);
  con->type = s_clipboard_class;
  con->rfd = CLIPBOARD_RFILE;
  con->rfile = reinterpret_cast<S_newio_FILE *>(static_cast<intptr_t>(CLIPBOARD_RFILE));
  con->wfd = CLIPBOARD_WFILE;
  con->wfile = reinterpret_cast<S_newio_FILE *>(static_cast<intptr_t>(CLIPBOARD_WFILE));
  con->prompt = NEVER_PROMPT;
  con->error_action = CONNECTION_IGNORE;
  set_clipboard_modes(con, dirs);
  return 0;
}

int seek_clipboard(s_connection *, long, long, long) { return 0; }

int cache_clipboard(s_connection *con, long direction, const char *text, s_evaluator *ev) {
  if (direction == 2 && count_of(con->wpos) < 0) {
    long r = count_of(con->rpos);
    init_back_text(con, 1);
    read_clipboard(con, ev);
    set_count(con->rpos, -r);  // not reached while the fetch fails
  }
  push_back_text(text, con, 0, 0, ev);
  return 0;
}

int read_clipboard(s_connection *, s_evaluator *) { S_error("Reading from clipboard not yet implemented"); }

int write_clipboard(s_connection *, s_evaluator *) { S_error("Writing to clipboard not yet implemented"); }

int close_clipboard(s_connection *con, long direction, s_evaluator *ev) {
  long d = con->mode > 0 ? (con->mode & CON_BOTH) : 0;
  if (direction == d || (direction == 2 && d == 3)) {
    if (direction == 2 && con->put_back_len > 0) write_clipboard(con, ev);
    if (d != 3) set_clipboard_modes(con, 3);
  }
  return 0;
}

void clipcon_init(s_evaluator *ev) {
  s_connection *c = new_s_connection(ev);
  open_clipboard(c, 3, ev);
  c->cur_mode = 1;
  clipboard_connection = update_connection(c, CON_BOTH, ev);
  clipboard_connection->mode = 3;
  S_ok_free(c, ev);
}

void get_audit_file(char **name) {
  static char empty[1] = {0};
  *name = S_newio_audit_file && audit_filename ? audit_filename : empty;
}
