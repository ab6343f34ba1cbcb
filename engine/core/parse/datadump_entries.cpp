/*
 * datadump_entries.cpp — the routines through which S code writes and reads
 * data dumps: data_dump and S_data_dump2 (objects of a database to a file),
 * data_restore (a dump file into a database), s_data_put and s_data_get
 * (one object without a name line).
 *
 * The text itself is made and read by datadump.cpp; here the arguments are
 * checked, the objects found in or assigned to the database, and the file
 * written or read whole.  The file argument is a file name; the empty name
 * means the standard output (for writing).
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/connections/newio.h"
#include "core/databases/db_read.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/datadump.h"

extern "C" {
S_EXPORT s_object *data_dump(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_data_dump2(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *data_restore(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *s_data_put(s_object *obj, s_object *file);
S_EXPORT s_object *s_data_get(s_object *file, s_object *eof_ok, s_object *deflt);
}

namespace {

s_object *arg(s_object *args, long i) {
  return args && i < args->length && args->value.tree[i] ? args->value.tree[i] : blt_in_NULL;
}

bool flag(s_object *x, s_evaluator *ev) {
  return x && x->mode != S_MODE_NULL && x->length > 0 && logical_value(x, nullptr, ev) == 1;
}

std::string file_name(s_object *file, s_evaluator *ev) {
  if (!file || file->mode != S_MODE_CHARACTER || file->length < 1 || !file->value.Char[0])
    S_error_ev(ev, "need a file name (a character string) for the dump");
  return file->value.Char[0];
}

// Writes all of text to the descriptor; false (errno set) when a write fails.
bool write_all(int fd, const std::string &text) {
  const char *p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t k = ::write(fd, p, left);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    left -= static_cast<size_t>(k);
  }
  return true;
}

[[noreturn]] void write_failed(const std::string &name, int e, s_evaluator *ev) {
  S_error_ev(ev, "flushing buffer on file connection \"%s\": %s", name.c_str(), std::strerror(e));
}

// Writes the whole text to the file (or the standard output for "").
//
// A file that exists is replaced only by a complete dump: the text goes to
// a temporary file in the same directory, which is renamed over the old one
// when every byte is written, so a full disk or a failed write leaves the
// old file as it was.  That is done for a plain file of the user's own with
// no other links (a symbolic link's target is replaced, the link kept); a
// device, a pipe, a file with other links or of another owner is written
// in place, as are new files, which are removed again when the write fails.
void write_text(const std::string &name, const std::string &text, s_evaluator *ev) {
  if (name.empty()) {
    S_newio_initialize();
    S_newio_fwrite(text.data(), 1, text.size(), S_newio_stdout);
    S_newio_fflush(S_newio_stdout);
    return;
  }
  struct stat st;
  bool exists = ::stat(name.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) S_error_ev(ev, "Failed to open the connection \"%s\"", name.c_str());
  if (exists && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()) {
    char *real = ::realpath(name.c_str(), nullptr);
    if (real) {
      std::string target = real;
      std::free(real);
      size_t slash = target.rfind('/');
      std::string tmp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
      int fd = ::mkstemp(tmp.data());
      if (fd >= 0) {
        bool same_group = st.st_gid == ::getegid() || ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
        if (same_group && ::fchmod(fd, st.st_mode & 07777) == 0) {
          bool ok = write_all(fd, text);
          int e = errno;
          if (::close(fd) != 0 && ok) {
            ok = false;
            e = errno;
          }
          if (ok && ::rename(tmp.c_str(), target.c_str()) == 0) return;
          if (ok) e = errno;
          ::unlink(tmp.c_str());
          write_failed(name, e, ev);
        }
        ::close(fd);
        ::unlink(tmp.c_str());
      }
    }
  }
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) S_error_ev(ev, "Failed to open the connection \"%s\"", name.c_str());
  bool ok = write_all(fd, text);
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok) return;
  if (!exists) ::unlink(name.c_str());
  write_failed(name, e, ev);
}

bool read_text(const std::string &name, std::string &text) {
  // a directory opens as a stream but reads nothing: it is not a file to read
  struct stat st;
  if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

bool is_function(s_object *x) {
  while (x && x->mode == S_MODE_STRUCTURE && x->length > 0) x = x->value.tree[0];
  return x && x->mode == S_MODE_FUNCTION;
}

s_object *dump(s_object *call, s_object *args, bool noheader, s_evaluator *ev) {
  std::string name = file_name(arg(args, 0), ev);
  s_object *objects = arg(args, 1);
  s_object *where = arg(args, 2);
  long meta = arg(args, 3)->length > 0 ? long_value(arg(args, 3), call, ev) : 0;
  bool old = flag(arg(args, 4), ev);
  bool single = flag(arg(args, 5), ev);
  s_object *test = arg(args, 6);
  if (single) {
    write_text(name, old ? data_dump_object_old(objects, ev) : data_dump_object(objects, ev), ev);
    return S_void;
  }
  if (!old && meta != 0 && meta != 1)
    S_error_ev(ev, "Invalid code for meta-data: %d (must be 0=regular or 1=meta)", static_cast<int>(meta));
  if (objects->mode != S_MODE_CHARACTER) objects = coevec(objects, S_MODE_CHARACTER, 0, 1, ev);
  long pos = database_position(where, 0, meta == 1 ? 1 : 0, ev);
  std::string text;
  if (!old && !noheader) text = std::string(data_dump_headers[meta == 1 ? 1 : 0]) + "\n";
  s_object *test_call = nullptr;
  if (is_function(test)) {
    test_call = alcvec(S_MODE_CALL, 2, ev);
    test_call->value.tree[0] = test;
  }
  for (long i = 0; i < objects->length; i++) {
    if (pos == S_DB_NONE)
      S_error_ev(ev, "The requested %s database does not exist", meta == 0 ? "" : meta == 1 ? "meta-data" : "help");
    const char *nm = objects->value.Char[i] ? objects->value.Char[i] : "";
    s_object *obj = read_in_db(make_name(nm, ev), pos - 1, 1, 0, ev);
    // objects of the session not yet committed (those of the initialisation
    // file) belong to the working data
    if (!obj && meta == 0 && ev->_end_search_data > 0 && pos - 1 == ev->_search_data_index[0])
      obj = session_object(nm);
    if (!obj) {
      S_warning_ev(ev, "Couldn't find \"%s\" to dump", nm);
      continue;
    }
    if (test_call) {
      // the object as the call's one unnamed argument: a header of its own without the name
      s_object *h = New_vector(ev);
      *h = *obj;
      h->Type = S_HDR_ORDINARY;
      h->frame = nullptr;
      h->name = const_cast<char *>(Empty_name->text);
      test_call->value.tree[1] = h;
      s_object *keep = Eval(test_call, ev->_Nframe, ev);
      if (logical_value(keep, call, ev) == 0) continue;
    }
    text += dump_escape(nm);
    text += '\n';
    // the old form knows only old-style classes and element names: a copy
    // of the object is converted (the database's object stays as it is)
    text += old ? data_dump_object_old(make_old(copy_data(obj, nullptr, ev)), ev) : data_dump_object(obj, ev);
  }
  write_text(name, text, ev);
  return S_void;
}

}  // namespace

s_object *data_dump(s_object *call, s_object *args, s_evaluator *ev) { return dump(call, args, false, ev); }

s_object *S_data_dump2(s_object *call, s_object *args, s_evaluator *ev) {
  return dump(call, args, flag(arg(args, 7), ev), ev);
}

s_object *data_restore(s_object *call, s_object *args, s_evaluator *ev) {
  s_object *file = arg(args, 0);
  std::string name = file_name(file, ev);
  bool print = flag(arg(args, 1), ev);
  s_object *where = arg(args, 2);
  std::string text;
  if (!read_text(name, text)) S_error_ev(ev, "Failed to open the connection \"%s\"", name.c_str());
  if (text.empty()) {
    S_warning_ev(ev, "Empty restore file \"%s\"", name.c_str());
    return S_void;
  }
  int meta = 0;
  // the objects are made in the session's storage frame, which outlives this call
  long prev = set_alloc(1, ev);
  std::vector<std::pair<std::string, s_object *>> objects;
  try {
    objects = data_restore_text(text, print, &meta, ev);
  } catch (...) {
    set_alloc(prev, ev);
    throw;
  }
  set_alloc(prev, ev);
  long pos = database_position(where, 0, meta, ev);
  if (pos == S_DB_NONE) S_error_ev(ev, "The requested %s database does not exist", meta ? "meta-data" : "");
  // The working database's objects are also bound in the session frame,
  // which is searched first: a restored object replaces that binding too.
  bool working = meta == 0 && ev->_end_search_data > 0 && pos - 1 == ev->_search_data_index[0];
  for (auto &o : objects) {
    db_put_data(o.first.c_str(), pos - 1, o.second, ev);
    if (working && ev->_eval_open) set_in_frame(1, o.second, make_name(o.first.c_str(), ev), ev);
  }
  (void)call;
  return file;
}

s_object *s_data_put(s_object *obj, s_object *file) {
  s_evaluator *ev = S_evaluator;
  write_text(file_name(file, ev), data_dump_object(obj, ev), ev);
  return S_void;
}

s_object *s_data_get(s_object *file, s_object *eof_ok, s_object *deflt) {
  s_evaluator *ev = S_evaluator;
  std::string name = file_name(file, ev);
  std::string text;
  if (!read_text(name, text)) S_error_ev(ev, "Failed to open the connection \"%s\"", name.c_str());
  if (text.empty()) {
    if (flag(eof_ok, ev)) return deflt;
    S_error_ev(ev, "end of file getting object from \"%s\"", name.c_str());
  }
  // one object without a name line: read it as the dump of an object named ""
  auto objects = data_restore_text(std::string(data_dump_headers[0]) + "\n\n" + text, ev);
  if (objects.empty()) {
    if (flag(eof_ok, ev)) return deflt;
    S_error_ev(ev, "end of file getting object from \"%s\"", name.c_str());
  }
  return objects.front().second;
}
