/*
 * conn_table.cpp — connection records, mode words, the connection table,
 * descriptor tags, the inode table and connection objects.
 *
 * Saved records live on the heap, one per open connection, in a table
 * keyed by connection tag; a record with separate read and write
 * descriptors is entered under one of its tags and every lookup tries the
 * read tag first, then the write tag.  fd_tags remembers, per descriptor,
 * the tag of the connection that opened it last, so a record whose
 * descriptor was closed and reused is recognised as no longer open.  The
 * inode table finds the connection open on a file, so that two connection
 * objects on one file share its streams.
 *
 * Connection objects are three-component lists (description, raw record
 * image, mode text).  An image is only trusted when it carries this
 * process's id and its tags still find the saved record; otherwise it
 * gives an unopened working copy.
 */
#include "core/connections/connection.h"
#include "core/connections/clipboard.h"
#include "core/connections/strutil.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/evaluator/classes/class.h"
#include "core/builtins/lists.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"

// Keeps one authoritative heap record for an open connection and turns it into S objects and back.
// Start-up builds the mode names, the classes and the table before saving the three standard
// connections, because saving a record needs all of these. After that, as_s_connection fills a
// caller's working copy from an object, set_open stamps the copy with tags, and store_connection
// copies it into the table. update_connection hands back the saved record, which outlives the
// working copy. The records, the tag array and the file table are shared state that
// connection_initCleanup releases together.
s_class *s_connection_class, *s_pipe_class, *s_file_class, *s_fifo_class, *s_terminal_class,
    *s_textConnection_class, *s_clipboard_class, *s_fdConnection_class;
// These stay null until connection_init fills them, so rw_string has nothing to return before
// start-up.
char *r_mode, *w_mode, *a_mode, *rw_mode, *std_mode, *rp_mode, *ra_mode, *no_mode;
// Last tag handed out. next_fd_tag increments before use, so counting from 0 makes the first tag 1
// and leaves 0 to mean "no tag".
int connection_tag = 0;
int *fd_tags = nullptr;
// Number of elements in fd_tags, not the highest descriptor. Valid indexes are 0 to max_tag_fd -
// 1.
long max_tag_fd = 0;
s_connection *io_con = nullptr;
s_connection *last_connection = nullptr;
s_connection *clipboard_connection = nullptr;
char *cterm_path = nullptr;

namespace {

// Owns the saved records: connection_initCleanup frees whatever is still entered here. It is
// created by connection_init, and set_open and store_connection use it without testing for null.
std::unordered_map<long, s_connection *> *connection_table = nullptr;
// Borrows its record pointers from connection_table, so an entry must be dropped before its record
// is freed. It is created on the first inode_lookup.
std::unordered_map<long, s_connection *> *inode_table = nullptr;
s_connection *s_connection_prototype = nullptr;
bool connections_initialized = false;

// Null text is taken as the empty name. The result points into the name table, so callers must
// neither free it nor write through it, although const has been cast away.
char *interned(const char *text, s_evaluator *ev) {
  return const_cast<char *>(make_name(text ? text : "", ev)->text);
}

// A record is current when it belongs to this process (pipes keep their
// child's id).
bool is_current(const s_connection *con) {
  // A pid of 0 marks a record that is_open_con has already found stale, so it fails for pipes too.
  return con->pid != 0 && (con_is_class(con, s_pipe_class) || con->pid == mainpid);
}

s_object *char1(const char *text, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  v->value.Char[0] = c_s_cpy(text ? text : "", ev);
  return v;
}

}  // namespace

const char *con_class_name(const s_connection *con) {
  return con && con->type && con->type->name ? con->type->name : "connection";
}

// Compares class pointers for identity, so a class derived from cls does not match. A null on
// either side gives false.
int con_is_class(const s_connection *con, const s_class *cls) { return con && cls && con->type == cls; }

int is_clipboard(const s_connection *con) {
  return con && con->description && S_stricmp(con->description, "clipboard") == 0;
}

// Copies a prototype that is built on the first call. The result belongs to the caller, who
// releases it with S_ok_free; it is not in the table.
s_connection *new_s_connection(s_evaluator *ev) {
  if (!s_connection_prototype) {
    s_connection *p = static_cast<s_connection *>(S_ok_calloc(1, sizeof(s_connection), ev));
    p->description = interned("", ev);
    p->rfd = p->wfd = -1;
    // A mode of -1 means none has been set. set_open replaces such a word instead of adding bits
    // to it, and is_open_con raises no stale-session error for it.
    p->mode = -1;
    p->pid = mainpid;
    p->error_action = CONNECTION_CLOSE;
    p->posix_mode = interned("", ev);
    s_connection_prototype = p;
  }
  s_connection *con = static_cast<s_connection *>(S_ok_calloc(1, sizeof(s_connection), ev));
  *con = *s_connection_prototype;
  // Stamped again because the prototype keeps the mainpid of the moment it was built, which may
  // have changed since.
  con->pid = mainpid;
  return con;
}

// Gives the saved record, and through slot the last nonzero tag tried, whether or not it was
// found. With rtag 5 and wtag 6 and neither entered, the result is null and slot is 6, so test the
// returned pointer and not the slot. Slot is -1 when there is no table or both tags are 0.
s_connection *do_lookup_con(s_connection *con, long *slot) {
  if (slot) *slot = -1;
  if (!connection_table) return nullptr;
  for (int tag : {con->rtag, con->wtag}) {
    if (tag == 0) continue;
    if (slot) *slot = tag;
    auto it = connection_table->find(tag);
    if (it != connection_table->end()) return it->second;
  }
  return nullptr;
}

s_connection *lookup_connection(s_connection *con) { return do_lookup_con(con, nullptr); }

// The sign of slot selects the action: -7 creates a new entry under key 7, while 7 overwrites the
// record already entered there and is an error if there is none. The copy is shallow, so the
// working copy and the saved record then share put_back and sbuf.
void store_connection(s_connection *con, long slot, s_evaluator *ev) {
  if (slot < 0) {
    long key = -slot;
    // Interned before the copy so that the saved record does not depend on the lifetime of the
    // caller's text.
    con->description = interned(con->description, ev);
    if (con->pid == 0 || (!con_is_class(con, s_pipe_class) && con->pid != mainpid))
      S_error("using a connection (\"%s\") not from this session", con->description ? con->description : "<unknown>");
    s_connection *saved = static_cast<s_connection *>(S_ok_calloc(1, sizeof(s_connection), ev));
    *saved = *con;
    (*connection_table)[key] = saved;
    return;
  }
  auto it = connection_table->find(slot);
  if (it == connection_table->end() || !it->second)
    S_error("internal error: connnection \"%s\" was not saved in the connection table",
            con->description ? con->description : "");
  s_connection *saved = it->second;
  if (saved == con) return;
  // The saved description wins: it is put into the caller's record first, so the structure copy
  // below leaves it unchanged in the table.
  con->description = saved->description;
  *saved = *con;
}

// Returns a new tag and, for a real descriptor, records it as the latest opener. A negative
// descriptor, such as the clipboard's pseudo ones, still uses up a tag but has no place in
// fd_tags.
int next_fd_tag(long fd, s_evaluator *ev) {
  int tag = ++connection_tag;
  if (fd < 0) return tag;
  if (!fd_tags) {
    max_tag_fd = fd + 1 > 30 ? fd + 1 : 30;
    fd_tags = static_cast<int *>(S_ok_calloc(static_cast<size_t>(max_tag_fd), sizeof(int), ev));
  } else if (fd >= max_tag_fd) {
    // Doubles the array, or goes straight to fd + 1 if doubling is not enough. From 30 elements,
    // descriptor 45 gives 60 and descriptor 100 gives 101.
    long n = fd > 2 * max_tag_fd ? fd + 1 : 2 * max_tag_fd;
    fd_tags = static_cast<int *>(S_ok_realloc(fd_tags, static_cast<size_t>(n) * sizeof(int), ev));
    // Reallocation does not clear the added part, and a stray value there would read as the tag of
    // some connection.
    std::memset(fd_tags + max_tag_fd, 0, static_cast<size_t>(n - max_tag_fd) * sizeof(int));
    max_tag_fd = n;
  }
  fd_tags[fd] = tag;
  return tag;
}

// Gives the record a tag for each direction in which, then saves it. The descriptors must already
// be set. An entry found under either tag is updated, so a record opened first for reading and
// later for writing keeps its one entry.
void set_open(s_connection *con, long which, s_evaluator *ev) {
  if (which & CON_READ) {
    // A descriptor connection's own close-on-exec flag is left as it was found.
    if (!con_is_class(con, s_fdConnection_class)) set_close_on_exec(con->rfd);
    con->rtag = next_fd_tag(con->rfd, ev);
  }
  if (which & CON_WRITE) {
    // One descriptor serving both directions must share one tag. A second next_fd_tag call would
    // overwrite fd_tags for that descriptor and make the read tag look out of date.
    if (con->wfd == con->rfd && con->rtag) {
      con->wtag = con->rtag;
    } else {
      if (!con_is_class(con, s_fdConnection_class)) set_close_on_exec(con->wfd);
      con->wtag = next_fd_tag(con->wfd, ev);
    }
  }
  long key = 0, slot = -1;
  s_connection *found = nullptr;
  if (con->rtag) {
    key = con->rtag;
    auto it = connection_table->find(key);
    if (it != connection_table->end()) found = it->second, slot = key;
  }
  if (!found && con->wtag) {
    key = con->wtag;
    auto it = connection_table->find(key);
    if (it != connection_table->end()) found = it->second, slot = key;
  }
  // No tag in either direction means there is no key to save under.
  if (!key) return;
  // Direction bits are added only to a positive word. With the initial -1 an OR would change
  // nothing, as all bits are already set.
  if (con->mode > 0)
    con->mode |= which & CON_BOTH;
  else
    con->mode = which;
  // When nothing was found, key holds the last nonzero tag tried. Tags 8 and 9 give slot -9, so
  // the record is entered under 9, and a later lookup misses on 8 and then finds it.
  store_connection(con, found ? slot : -key, ev);
}

// Returns the saved record, entering con first if needed. A record already saved comes back
// unchanged and which is ignored. With which 0 and no saved record the result is con itself, so a
// caller may not assume that the result is separate from its argument.
s_connection *update_connection(s_connection *con, long which, s_evaluator *ev) {
  s_connection *s = lookup_connection(con);
  if (s) return s;
  if (which == 0) return con;
  set_open(con, which, ev);
  s = lookup_connection(con);
  if (!s)
    S_error("Internal error: failed to save %s connection \"%s\"", con_class_name(con),
            con->description ? con->description : "");
  return s;
}

// Writes a working copy back to the table. A record not yet entered is saved only if it proves
// open in both directions; otherwise the call does nothing.
void save_connection(s_connection *con, s_evaluator *ev) {
  long slot;
  s_connection *s = do_lookup_con(con, &slot);
  if (!s) {
    if (!is_open_con(con, CON_BOTH, 0, ev)) return;
    set_open(con, CON_BOTH, ev);
    s = do_lookup_con(con, &slot);
    if (!s) return;
  }
  store_connection(con, slot, ev);
}

// For both directions, the one in cur_mode is tested last; when either will do, it is tested first
// and success ends the test. A record from another session is not merely reported as closed but
// also changed in place, so later calls see it as unopened.
int is_open_con(s_connection *con, long which, int complain, s_evaluator *ev) {
  if (is_current(con)) {
    switch (which & CON_BOTH) {
      case CON_READ: return ok_for_read(con, complain, 0, ev);
      case CON_WRITE: return ok_for_write(con, complain, 0, ev);
      case CON_BOTH:
        if (con->cur_mode == 1) return ok_for_write(con, complain, 0, ev) && ok_for_read(con, complain, 0, ev);
        return ok_for_read(con, complain, 0, ev) && ok_for_write(con, complain, 0, ev);
      default:
        if (con->cur_mode == 2) return ok_for_write(con, 0, 0, ev) || ok_for_read(con, 0, 0, ev);
        return ok_for_read(con, 0, 0, ev) || ok_for_write(con, 0, 0, ev);
    }
  }
  // A record with no process id or with an unset mode was not open elsewhere, so it is quietly
  // reported as not open.
  if (complain && con->pid > 0 && con->mode >= 0)
    S_error("Stale, open %s object \"%s\": session id (%d) doesn't match current session (use `open' to force "
            "re-opening)",
            con_class_name(con), con->description ? con->description : "", static_cast<int>(con->pid));
  con->pid = 0;
  clear_con_files(con, CON_BOTH, 0);
  // Drops the direction bits and keeps the rest: 0x243 becomes 0x240, while -1 becomes 0.
  con->mode = con->mode > 0 ? (con->mode & ~static_cast<long>(CON_BOTH)) : 0;
  return 0;
}

// Turns mode text into a mode word. One 'b' or 't' is accepted at any position and leaves no trace
// in the word, so "rb+" and "r+b" both read as "r+". For example, "w" gives 0x242 when blocking
// (write, create, truncate) and 0x842 when not (write, create, non-blocking).
long connection_mode(const char *text, int blocking, s_evaluator *) {
  if (!text) S_error("internal error: null pointer for connection mode");
  size_t n = std::strlen(text);
  if (n > 3) S_error("Undefined connection mode \"%s\" (should be something like \"r\", \"w\", etc.)", text);
  // Room for the three characters the length test allows and the terminating zero, which the
  // initializer supplies.
  char rest[4] = {0};
  int bt = 0;
  size_t k = 0;
  for (size_t i = 0; i < n; i++) {
    if (text[i] == 'b' || text[i] == 't')
      bt++;
    else
      rest[k++] = text[i];
  }
  if (bt > 1) S_error("'b'inary and 't'ext options in open mode are mutually exclusive");
  // Unrecognised text needs -1 because 0 is the valid word for empty mode text.
  long word = -1;
  if (k <= 2) {
    std::string r(rest);
    if (r.empty()) word = 0;
    else if (r == "*") word = 0x3;
    else if (r == "r") word = 0x1;
    else if (r == "r+") word = 0x3;
    else if (r == "ra") word = 0x403;
    else if (r == "rw") word = 0x203;
    else if (r == "w") word = blocking ? 0x202 : 0x2;
    else if (r == "w+") word = blocking ? 0x203 : 0x3;
    else if (r == "a" || r == "a+") word = 0x3;
  }
  if (word < 0) S_error("Undefined connection mode \"%s\" (should be something like \"r\", \"w\", etc.)", rest);
  if (!blocking) word |= CON_NONBLOCK;
  // Applies to every word that can write, including "*" and "r+": 0x3 becomes 0x43.
  if (word & CON_WRITE) word |= CON_CREAT;
  return word;
}

int is_connection(s_object *obj, s_evaluator *) {
  if (!obj || !obj->Class) return 0;
  s_class *c = obj->Class;
  return c == s_file_class || c == s_pipe_class || c == s_fifo_class || c == s_clipboard_class ||
         c == s_terminal_class || c == s_connection_class || c == s_textConnection_class ||
         c == s_fdConnection_class;
}

// Fills the caller's record with a copy of the saved record, or with a fresh unopened one built
// from the object's description, mode text and class. Changes to the copy reach the table only
// through store_connection. For an object that is not a list of at least two components, only
// description is set, to null.
void as_s_connection(s_connection *con, s_object *obj, s_evaluator *ev) {
  if (!obj || obj->mode != S_MODE_LIST || obj->length < 2) {
    S_warning("Invalid connection object");
    con->description = nullptr;
    return;
  }
  s_object *image = obj->value.tree[1];
  if (image->mode != S_MODE_RAW)
    S_error("need a raw data S object for connection parameters, got \"%s\"",
            image->Class && image->Class->name ? image->Class->name : "");
  // Must come before the copy below, which reads a whole record's worth of bytes.
  if (image->length < static_cast<long>(sizeof(s_connection)))
    S_error("parameter data in S object too small (%ld bytes, need %ld)", image->length,
            static_cast<long>(sizeof(s_connection)));
  s_connection img;
  std::memcpy(&img, image->value.Long, sizeof img);
  // The image's fields serve only to find the saved record; its stream and buffer pointers are
  // never used, since they may date from another process.
  if (img.pid != 0 && (img.type == s_pipe_class || img.pid == mainpid)) {
    s_connection *s = lookup_connection(&img);
    // Pipes pass the test above with any nonzero process id, so a tag match alone could pair an
    // old pipe image with an unrelated record. The ids must agree as well.
    if (s && s->pid == img.pid) {
      *con = *s;
      return;
    }
  }
  s_connection *fresh = new_s_connection(ev);
  *con = *fresh;
  S_ok_free(fresh, ev);
  s_object *d = obj->value.tree[0];
  if (d->mode != S_MODE_CHARACTER) d = coevec(d, S_MODE_CHARACTER, 0, 1, ev);
  // An empty description vector leaves a null description, unlike an empty string, which is
  // interned.
  con->description = d && d->length > 0 ? interned(d->value.Char[0], ev) : nullptr;
  s_object *m = obj->length > 2 ? obj->value.tree[2] : nullptr;
  con->posix_mode = interned(m && m->mode == S_MODE_CHARACTER && m->length > 0 ? m->value.Char[0] : "", ev);
  con->type = obj->Class;
  init_back_text(con, 0);
  con->sbuf = nullptr;
}

// Builds the list skeleton. The image is only allocated here; the callers copy a record into it. A
// null class gives the general connection class.
s_object *do_new_connection(s_class *cls, s_evaluator *ev) {
  s_object *obj = alcvec(S_MODE_LIST, 3, ev);
  obj->value.tree[0] = char1("", ev);
  obj->value.tree[1] = alcvec(S_MODE_RAW, static_cast<long>(sizeof(s_connection)), ev);
  obj->value.tree[2] = char1("", ev);
  obj->Class = cls ? cls : s_connection_class;
  return obj;
}

// Callers must use the returned object, because a copy is made when a frame holds the argument.
// The description component is kept as it is, and a two-component list is widened to take the mode
// text.
s_object *do_connection_to_object(s_object *obj, s_connection *con, s_evaluator *ev) {
  if (!obj || obj->mode != S_MODE_LIST || obj->length < 2) S_error("Invalid connection object");
  // The object is a snapshot: one that a frame holds is copied, never
  // changed in place, and its two changing components are made anew.
  if (obj->frame) obj = copy_lev(obj, 0, nullptr, ev);
  s_object *image = obj->value.tree[1];
  if (image->mode != S_MODE_RAW || image->length < static_cast<long>(sizeof(s_connection)))
    S_error("Invalid connection object: invalid parameters");
  image = alcvec(S_MODE_RAW, static_cast<long>(sizeof(s_connection)), ev);
  std::memcpy(image->value.Long, con, sizeof(s_connection));
  obj->value.tree[1] = image;
  if (obj->length == 2) set_length2(obj, 3, ev);
  obj->value.tree[2] = char1(con->posix_mode, ev);
  return obj;
}

s_object *connection_to_object(s_connection *con) {
  s_evaluator *ev = S_evaluator;
  s_object *obj = do_new_connection(con->type, ev);
  obj->value.tree[0] = char1(con->description, ev);
  return do_connection_to_object(obj, con, ev);
}

// Makes an object for a connection that is not open. Its image carries this process's id but both
// tags are 0, so as_s_connection finds no saved record and takes the mode text from the third
// component.
s_object *make_basic_connection(s_class *cls, const char *mode, s_evaluator *ev) {
  s_object *obj = do_new_connection(cls, ev);
  s_connection *proto = new_s_connection(ev);
  std::memcpy(obj->value.tree[1]->value.Long, proto, sizeof(s_connection));
  S_ok_free(proto, ev);
  // Tested before the mode text is stored, as the check expects the third component to be an empty
  // string still.
  if (ev->_S_options && ev->_S_options->Check &&
      (obj->length < 3 || obj->value.tree[2]->mode != S_MODE_CHARACTER || obj->value.tree[2]->value.Char[0][0]))
    S_error("new object of class \"%s\" is not a valid connection", cls && cls->name ? cls->name : "");
  if (mode && *mode) obj->value.tree[2] = char1(mode, ev);
  return obj;
}

// Number 0 stands for "no file": it is never looked up and gives slot -1. Any other number is
// itself the slot, whether or not it is entered.
s_connection *inode_lookup(long inode, long *slot, s_evaluator *) {
  if (!inode_table) inode_table = new std::unordered_map<long, s_connection *>();
  if (slot) *slot = inode ? inode : -1;
  if (inode == 0) return nullptr;
  auto it = inode_table->find(inode);
  return it == inode_table->end() ? nullptr : it->second;
}

s_connection *inode_lookup_file(const struct stat *st, s_evaluator *ev) {
  s_connection *o = inode_lookup(static_cast<long>(st->st_ino), nullptr, ev);
  if (!o) return nullptr;
  /* A file number is only unique on its device, and the number of a file
   * since removed is given to new files: the entry counts only while its
   * own path still names this very file. */
  struct stat ost;
  // A path that can no longer be examined counts as no match. The entry itself stays in the table.
  if (!o->description || stat(o->description, &ost) != 0 || ost.st_ino != st->st_ino ||
      ost.st_dev != st->st_dev)
    return nullptr;
  return o;
}

// Needs a record that has its file status filled in and is already saved in the connection table.
// A later connection on the same file number replaces the earlier entry.
void inode_enter(s_connection *con, long, s_evaluator *ev) {
  if (!con->sbuf) S_error("internal error: shouldn't enter inode until connection fully allocated");
  long inode = static_cast<long>(con->sbuf->st_ino);
  if (inode == 0) return;
  // Called for its side effect of creating the table; the result is not needed.
  inode_lookup(inode, nullptr, ev);
  // The saved record is entered, not con, which may be a working copy that its caller soon
  // releases.
  s_connection *s = lookup_connection(con);
  if (!s) {
    S_warning("internal problem: \"%s\" not open for inode_enter", con->description ? con->description : "");
    return;
  }
  (*inode_table)[inode] = s;
}

// Matches by address, so it must be given the saved record; a working copy of it would match
// nothing. Erasing returns the next position, which keeps the loop valid.
void inode_forget(s_connection *con) {
  if (!inode_table) return;
  for (auto it = inode_table->begin(); it != inode_table->end();)
    it = it->second == con ? inode_table->erase(it) : std::next(it);
}

// Removes the entry by file number, whichever record it names.
void inode_unhash(long inode, s_evaluator *) {
  if (inode_table) inode_table->erase(inode);
}

void con_err(s_connection *con, const char *message) {
  if (!con) S_error("Invalid connection object");
  S_error("%s \"%s\": %s", con_class_name(con), con->description ? con->description : "", message);
}

void con_warn(s_connection *con, const char *message) {
  S_warning("%s \"%s\": %s", con_class_name(con), con && con->description ? con->description : "", message);
}

const char *rw_string(long which) {
  switch (which & CON_BOTH) {
    case CON_READ: return r_mode;
    case CON_WRITE: return w_mode;
    case CON_BOTH: return std_mode;
    default: return no_mode;
  }
}

const char *read_write_string(long which) {
  static const char *words[] = {"<UNOPENED>", "read only", "write only", "read/write"};
  // The mask keeps the index within 0 to 3, and the order of the words follows the bits: 1 is
  // read, 2 is write, 3 is both.
  return words[which & CON_BOTH];
}

// Descriptors 0 to 2 have the flag cleared so that programs started from here inherit them; higher
// ones have it set. Negative and pseudo descriptors are skipped with result 0, and a failing fcntl
// call gives its negative result.
int set_close_on_exec(long fd) {
  if (fd == CLIPBOARD_RFILE || fd == CLIPBOARD_WFILE || fd < 0) return 0;
  int flags = fcntl(static_cast<int>(fd), F_GETFD);
  if (flags < 0) return flags;
  flags = fd > 2 ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC);
  return fcntl(static_cast<int>(fd), F_SETFD, flags);
}

namespace {

// One of the three standard connections, saved open in its direction.
s_connection *standard_connection(S_newio_FILE *stream, int fd, int which, const char *mode, s_evaluator *ev) {
  // The caller passes a single direction; the descriptor and stream of the other one keep the
  // prototype's -1 and null.
  s_connection *c = new_s_connection(ev);
  c->description = cterm_path;
  c->error_action = CONNECTION_IGNORE;
  c->type = s_terminal_class;
  if (which == CON_READ) {
    c->rfile = stream;
    c->rfd = fd;
    // The variable's presence is enough, whatever its value, to have prompting when input is not a
    // terminal.
    c->wait_on_input = std::getenv("ALWAYS_PROMPT") || isatty(fd);
    c->prompt = c->wait_on_input ? READY_FOR_PROMPT : NEVER_PROMPT;
  } else {
    c->wfile = stream;
    c->wfd = fd;
  }
  c->cur_mode = which;
  c->mode = which;
  c->posix_mode = interned(mode, ev);
  s_connection *s = update_connection(c, which, ev);
  // The table holds its own copy by now, so the working record can go; s is the saved one.
  S_ok_free(c, ev);
  return s;
}

}  // namespace

void connection_init(s_evaluator *ev) {
  // Set first, so that a connections_ready call reached during start-up does not begin it again.
  connections_initialized = true;
  // Has to precede the first new record, which is stamped with mainpid; an id of 0 would make it
  // count as stale.
  if (mainpid == 0) mainpid = getpid();
  // What is allocated from here on must outlast the current frame. The old setting is restored on
  // both ways out, including before the error below.
  long old = set_alloc(S_FRAME_PERMANENT, ev);
  r_mode = interned("r", ev);
  w_mode = interned("w", ev);
  a_mode = interned("a", ev);
  rw_mode = interned("rw", ev);
  std_mode = interned("*", ev);
  rp_mode = interned("r+", ev);
  ra_mode = interned("ra", ev);
  no_mode = interned("", ev);
  s_connection_class = make_s_class("connection", 1, ev);
  s_pipe_class = make_s_class("pipe", 1, ev);
  s_file_class = make_s_class("file", 1, ev);
  s_fifo_class = make_s_class("fifo", 1, ev);
  s_terminal_class = make_s_class("terminal", 1, ev);
  s_textConnection_class = make_s_class("textConnection", 1, ev);
  s_clipboard_class = make_s_class("clipboardConnection", 1, ev);
  s_fdConnection_class = make_s_class("fdConnection", 1, ev);
  // Must exist before the standard connections are made, since set_open searches it at once.
  if (!connection_table) connection_table = new std::unordered_map<long, s_connection *>();
  static char path[L_ctermid + 1];
  if (!ctermid(path)) {
    set_alloc(old, ev);
    S_error("This installation can't define the terminal pathname");
  }
  cterm_path = interned(path, ev);
  S_newio_FILE *streams[3] = {S_newio_stdin, S_newio_stdout, S_newio_stderr};
  const char *modes[3] = {"r", "w", "w"};
  for (int i = 0; i < 3; i++) {
    s_connection *s = standard_connection(streams[i], S_newio_fileno(streams[i]), i == 0 ? CON_READ : CON_WRITE,
                                          modes[i], ev);
    ev->_standard_connections[i] = s;
    // The bottom cell of this stream's sink stack: zeroed, so it has no next cell and is not
    // marked as opened here.
    connection_save *cell = static_cast<connection_save *>(S_ok_calloc(1, sizeof(connection_save), ev));
    cell->con = s;
    ev->_save_streams[i] = cell;
    s_object *obj = connection_to_object(s);
    set_perm_ref(obj, cons_frame, ev);
    ev->_std_connection_obj[i] = obj;
  }
  clipcon_init(ev);
  set_alloc(old, ev);
}

void connections_ready(s_evaluator *ev) {
  if (!connections_initialized) connection_init(ev);
}

// Prints, for each standard stream, its descriptor number and the description of the top of its
// sink stack. It writes to the terminal directly so that diverted output does not hide it, and
// falls back to the message stream.
void DS(s_evaluator *ev) {
  S_newio_FILE *tty = S_newio_fopen("/dev/tty", "a+");
  S_newio_FILE *out = tty;
  if (!out) {
    S_newio_fputs("DS couldn't open /dev/tty\n", ev->_S_stderr);
    out = ev->_S_stderr;
  }
  const char *labels[3] = {"stdin: %d, \"%s\"\n", "stdout: %d, \"%s\"\n", "S_stderr: %d, \"%s\"\n"};
  S_newio_FILE *streams[3] = {S_newio_stdin, S_newio_stdout, ev->_S_stderr};
  for (int i = 0; i < 3; i++) {
    connection_save *top = ev->_save_streams[i];
    const char *d = top && top->con && top->con->description ? top->con->description : "<UNSET>";
    S_newio_fprintf(out, labels[i], S_newio_fileno(streams[i]), d);
  }
  // Only the stream opened here is closed, not the fallback.
  if (tty) S_newio_fclose(tty);
}

/* Read access for the tests: the saved record under a tag. */
s_connection *connection_table_entry(long tag) {
  if (!connection_table) return nullptr;
  auto it = connection_table->find(tag);
  return it == connection_table->end() ? nullptr : it->second;
}

/* Removes the table entry of a key (closing). */
void connection_table_remove(long key) {
  // The record is not freed; that is left to the caller.
  if (connection_table) connection_table->erase(key);
}

/* Enters a saved record under a key (a partly closed record re-keyed). */
void connection_table_put(long key, s_connection *s) {
  // Replaces an entry already under this key without freeing the record it named.
  if (connection_table) (*connection_table)[key] = s;
}

/* Releases the connection table at shutdown: the descriptor tags, the
 * record prototype, the top cell of each standard stream's sink stack,
 * every saved record and the inode and connection tables.  The streams
 * themselves are left to the process's exit. */
void connection_initCleanup(void) {
  s_evaluator *ev = S_evaluator;
  // the echo fifos' records are about to go: the streams return to the sinks
  if (connections_initialized) echo_cleanup(ev);
  if (fd_tags) S_ok_free(fd_tags, ev);
  fd_tags = nullptr;
  max_tag_fd = 0;
  if (s_connection_prototype) S_ok_free(s_connection_prototype, ev);
  s_connection_prototype = nullptr;
  if (ev) {
    for (int i = 0; i < 3; i++) {
      if (ev->_save_streams[i]) S_ok_free(ev->_save_streams[i], ev);
      ev->_save_streams[i] = nullptr;
      ev->_standard_connections[i] = nullptr;
    }
  }
  if (connection_table) {
    // one record may sit under its read and its write tag
    std::vector<s_connection *> records;
    for (auto &kv : *connection_table)
      if (kv.second && std::find(records.begin(), records.end(), kv.second) == records.end()) records.push_back(kv.second);
    for (s_connection *s : records) {
      // The push-back buffer and file status belong to the saved record, although working copies
      // share the pointers, so they are released once, here, before the record.
      if (s->put_back) S_ok_free(s->put_back, ev);
      if (s->sbuf) S_ok_free(s->sbuf, ev);
      S_ok_free(s, ev);
    }
    delete connection_table;
    connection_table = nullptr;
  }
  delete inode_table;
  inode_table = nullptr;
  // These globals may point at records just freed, so they are cleared with the tables.
  clipboard_connection = nullptr;
  io_con = last_connection = last_con_ptr = nullptr;
  cur_con = nullptr;
  // Lets connections_ready start everything again. connection_tag is not reset, so new tags
  // continue from the last one and do not repeat those in older objects.
  connections_initialized = false;
}
