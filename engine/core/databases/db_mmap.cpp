/*
 * db_mmap.cpp — mapping the data of object files into memory.
 *
 * A mapped vector's data is a private map of the pages of its file that
 * hold it: writing into it never changes the file, and the region stays
 * valid when the file is replaced (files are replaced by renaming a new
 * file over them) or removed.  Every region is checked against the size of
 * the file before it is mapped, so no page past the end is ever touched.
 */
#include "core/databases/fd_reserve.h"
#include "core/databases/db_mmap.h"

#include <climits>
#include <cstdio>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/builtins/mode_size.h"
#include "core/connections/newio.h"
#include "core/databases/db_read.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/match.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/mmap.h"
#include "core/memory/names.h"
#include "core/parse/tokens.h"

s_data_objects_struct S_data_objects = {nullptr, 0, 0, 0, nullptr, 0, 8};
int db_attaching = 0;
const char *cur_path = nullptr;
int s_writing_direct_vector = 0;

void *db_open_mmap(long count, long size, S_newio_FILE *stream, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (!stream || count <= 0 || size <= 0 || count > LONG_MAX / size) return nullptr;
  if (!mmap_page) mem_init();
  long pos = S_newio_ftell(stream);
  if (pos < 0) return nullptr;
  if (size > 1 && pos % size) {
    if (S_data_objects.map_mode < 2) return nullptr;
    pos += size - pos % size;
    if (S_newio_fseek(stream, pos, SEEK_SET) != 0) return nullptr;
  }
  long bytes = count * size;
  struct stat st;
  int fd = S_newio_fileno(stream);
  // Only data wholly inside the file are mapped: a page past its end
  // cannot be touched.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || pos > st.st_size ||
      bytes > st.st_size - pos)
    return nullptr;
  long in_page = pos % mmap_page;
  int prot = cur_path && access(cur_path, W_OK) != 0 ? PROT_READ : mmap_protection;
  s_mmap_struct *m = alloc_mmap(static_cast<size_t>(bytes + in_page), prot, mmap_flags, stream,
                                pos - in_page, cur_path, ev);
  S_data_objects.map = m;
  S_data_objects.offset = in_page + bytes;
  return static_cast<char *>(m->ptr) + in_page;
}

void *db_maybe_mmap(long count, long size, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (!S_data_objects.stream || count <= 0 || size <= 0 || count > LONG_MAX / size) return nullptr;
  if (count * size < mmap_threshold) return nullptr;
  if (S_data_objects.swap || S_data_objects.width != 8 || in_error_message) return nullptr;
  void *p = db_open_mmap(count, size, S_data_objects.stream, ev);
  if (p) S_data_objects.keep = 1;
  return p;
}

s_object *s_map_data(S_newio_FILE *stream, long mode, long length, const char *path, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (!stream) S_error_ev(ev, "Null file pointer given to s_map_data");
  if (mode > 20 || !s_is_atomic_mode(static_cast<int>(mode)) || mode == S_MODE_CHARACTER) {
    const char *name = mode >= 0 && mode <= S_LAST_TOKEN ? token_name(mode, ev) : nullptr;
    S_error_ev(ev, "Only atomic modes can be mapped to files, not \"%s\"", name ? name : "<unknown>");
  }
  long size = mode_size(mode);
  s_object *v = alcvec(mode, 0, ev);
  if (length == 0) return v;
  if (length < 0) S_error_ev(ev, "Invalid length (%ld)", length);
  // The map owns a stream of its own over the same open file, so closing
  // the caller's stream leaves the map intact and the map's last release
  // closes only its own.
  long pos = S_newio_ftell(stream);
  int fd = S_newio_fileno(stream);
  int own_fd = fd >= 0 && pos >= 0 ? dup(fd) : -1;
  S_newio_FILE *own = own_fd >= 0 ? S_newio_fdopen(own_fd, "r") : nullptr;
  if (own_fd >= 0 && !own) close(own_fd);
  if (own && S_newio_fseek(own, pos, SEEK_SET) != 0) {
    S_newio_fclose(own);
    own = nullptr;
  }
  s_data_objects_struct saved = S_data_objects;
  const char *saved_path = cur_path;
  cur_path = path;
  void *p = nullptr;
  s_mmap_struct *m = nullptr;
  try {
    p = own ? db_open_mmap(length, size, own, ev) : nullptr;
    m = S_data_objects.map;
  } catch (...) {
    S_data_objects = saved;
    cur_path = saved_path;
    if (own) S_newio_fclose(own);
    throw;
  }
  S_data_objects = saved;
  cur_path = saved_path;
  if (!p) {
    // Asking for more than the file holds is the caller's mistake, not the
    // engine's: say how much there is.
    struct stat st;
    long have = -1;
    if (fd >= 0 && pos >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
      have = st.st_size > pos ? static_cast<long>(st.st_size) - pos : 0;
    if (own) S_newio_fclose(own);
    const char *name = token_name(mode, ev);
    if (have >= 0 && (length > LONG_MAX / size || length * size > have))
      S_error_ev(ev,
                 "can't map %ld items of mode \"%s\" (%ld bytes each) from file \"%s\": it holds %ld bytes from "
                 "the current position",
                 length, name ? name : "", size, path ? path : "", have);
    S_error_ev(ev, "internal error: failed to map to file (mode \"%s\", length %ld)", name ? name : "", length);
  }
  v->value.Long = static_cast<s_int *>(p);
  v->map = m;
  v->nalloc = length;
  v->length = length;
  return v;
}

/* ---- direct vectors: vectors whose data are their file ------------------------- */

shared_mapping::shared_mapping() : threshold(mmap_threshold), flags(mmap_flags), prot(mmap_protection) {
  mmap_threshold = 0;
  mmap_flags = MAP_SHARED;
  mmap_protection = PROT_READ | PROT_WRITE;
}

shared_mapping::~shared_mapping() {
  mmap_threshold = threshold;
  mmap_flags = flags;
  mmap_protection = prot;
}

namespace {

const char *mode_text(long mode, s_evaluator *ev) {
  const char *t = mode >= 0 && mode <= S_LAST_TOKEN ? token_name(mode, ev) : nullptr;
  return t ? t : "<unknown>";
}

long search_slot(long position, s_evaluator *ev) {
  if (position < 1 || position > ev->_end_search_data || !ev->_search_data_index) return S_DB_NONE;
  long slot = ev->_search_data_index[position - 1];
  return db_entry(slot) ? slot : S_DB_NONE;
}

}  // namespace

s_object *do_direct_vector(const char *name, long mode, long length, long db, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (mode < 0 || mode > 9 || !mappable_modes[mode]) {
    if (S_newio_stderr) S_newio_fprintf(S_newio_stderr, "Only non-pointer modes can be mmaped, not \"%s\"\n", mode_text(mode, ev));
    return nullptr;
  }
  if (length < 0) S_error_ev(ev, "Invalid length (%ld)", length);
  s_object *v = alcvec(mode, 0, ev);
  v->value.Long = nullptr;  // no data: the file holds them
  v->length = v->nalloc = length;
  v->name = const_cast<char *>(make_name(name, ev)->text);
  {
    struct writing {
      writing() { s_writing_direct_vector = 1; }
      ~writing() { s_writing_direct_vector = 0; }
    } w;
    db_put_data(name, db, v, ev);
  }
  s_object *obj;
  {
    shared_mapping shared;
    obj = read_in_db(make_name(name, ev), db, 1, 1, ev);
  }
  if (!obj || (length > 0 && !obj->map))
    S_error_ev(ev, "internal error: failed to map to file (mode \"%s\", length %ld)", mode_text(mode, ev), length);
  return obj;
}

s_object *get_s_data(const char *name, const char *mode_name, long length, long db, long frame, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  long mode = mode_lookup(mode_name, ev);
  if (mode == S_MODE_UNKNOWN || mode < 0) {
    if (S_newio_stderr) S_newio_fprintf(S_newio_stderr, "Mode \"%s\" unknown\n", mode_name ? mode_name : "");
    return nullptr;
  }
  long old = set_alloc(frame, ev);
  struct restore {
    long old;
    s_evaluator *ev;
    ~restore() { set_alloc(old, ev); }
  } r{old, ev};
  s_object *v = do_direct_vector(name, mode, length, db, ev);
  if (v && v->map) move_mapped_data(v, ev);
  return v;
}

s_object *direct_vector(s_object *name, s_object *length, s_object *init, s_object *keep, s_object *database) {
  s_evaluator *ev = S_evaluator;
  (void)keep;  // the map stays with the database's object (see db_mmap.h)
  if (!name || name->mode != S_MODE_CHARACTER || name->length != 1 || !name->value.Char[0][0])
    S_error_ev(ev, "invalid name for memory mapped object");
  long n = long_value(length, nullptr, ev);
  if (n < 0) S_error_ev(ev, "Invalid length (%ld)", n);
  if (init && init->mode == S_MODE_STRUCTURE && init->length > 0) init = init->value.tree[0];
  long mode = init ? init->mode : S_MODE_NULL;
  long size = mode >= 0 && mode <= 9 && mappable_modes[mode] ? s_map_element_size(static_cast<int>(mode)) : 0;
  long slot = search_slot(long_value(database, nullptr, ev), ev);
  if (slot == S_DB_NONE) S_error_ev(ev, "invalid database for memory mapped object");
  if (!size) {
    do_direct_vector(name->value.Char[0], mode, n, slot, ev);  // reports the mode
    return blt_in_NULL;
  }
  if (n > LONG_MAX / size) S_error_ev(ev, "Invalid length (%ld)", n);
  long bytes = n * size;
  s_object *v;
  bool mapped = bytes >= mmap_threshold;
  if (!mapped) {
    S_warning_ev(ev, "Object will not be memory mapped (%ld bytes, less than %ld)", bytes, mmap_threshold);
    v = alcvec(mode, n, ev);
  } else {
    v = do_direct_vector(name->value.Char[0], mode, n, slot, ev);
    if (!v) return blt_in_NULL;
  }
  // init's values repeated: its bytes first, then the filled part doubled
  char *data = reinterpret_cast<char *>(v->value.Long);
  long filled = init->value.Long ? std::min(bytes, init->length * size) : 0;
  if (filled > 0) std::memcpy(data, init->value.Long, static_cast<size_t>(filled));
  while (filled > 0 && filled < bytes) {
    long c = std::min(filled, bytes - filled);
    std::memcpy(data + filled, data, static_cast<size_t>(c));
    filled += c;
  }
  if (!mapped) {
    long first = search_slot(1, ev);
    if (first != S_DB_NONE) db_put_data(name->value.Char[0], first, v, ev);
  }
  return v;
}

/* ---- faults in mapped objects ------------------------------------------------- */

namespace {

// Whether an object or one of its components holds a map made dead by a
// fault.
bool holds_dead_map(const s_object *x, int depth) {
  if (!x || x == dummy_db_ptr || depth > 64) return false;
  if (x->map && s_map_is_dead(x->map)) return true;
  if (s_has_components(x->mode) && x->value.tree)
    for (long i = 0; i < x->length; i++)
      if (holds_dead_map(x->value.tree[i], depth + 1)) return true;
  return false;
}

bool holds_dead(const s_object *x) { return holds_dead_map(x, 0); }

bool file_there(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

void s_map_fault_report(s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  char label[256];
  s_map_fault_clear(label, sizeof label);
  // The objects read from a cut file are read again (or found damaged)
  // at their next use; the dead maps themselves go with their frames.
  s_map_kill_cut();  // the other maps of a cut file go too
  session_objects_forget(holds_dead);
  for (long slot = -1; slot < n_db_alloc; slot++) {
    s_db_entry *d = db_entry(slot);
    if (!d || !d->objects) continue;
    std::vector<s_name *> dead;
    walk_objects(d, [&](s_name *name, s_object *x) {
      if (holds_dead_map(x, 0)) dead.push_back(name);
    }, ev);
    for (s_name *name : dead) {
      std::string file;
      if (d->type == S_DB_DIRECTORY && d->path) {
        char *fn = true_file_name(name->text, slot, 0, ev);
        if (fn) file = std::string(d->path) + "/" + fn;
      }
      if (!file.empty() && file_there(file))
        name_enter(name, d->objects, -1, reinterpret_cast<s_index>(dummy_db_ptr), ev);
      else
        name_unhash(name, d->objects, ev);
    }
  }
  // Raised from the call that read the data when the handler could unwind
  // from there, else at the next safe point (then the call is gone).
  std::string msg = std::string("the file of object \"") + label + "\" was cut short while it was mapped";
  Recover(msg.c_str(), nullptr, ev);
}
