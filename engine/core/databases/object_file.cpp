/*
 * object_file.cpp — reading and writing object files.
 *
 * Layout of a file: an 8-byte header (00 "S V4-M" and a version byte whose
 * bit 0x40 says longs are 8 bytes), the class name (int32 size, then the
 * NUL-terminated text), the mode and the length, then the values by mode.
 * Recursive objects hold a component block: class names, names, modes,
 * lengths and the absolute file offset of each component's values.  The
 * writer always writes version 3 with 8-byte longs in native order; the
 * reader also takes older versions, 4-byte longs and the other byte order
 * (recognised from the first 4-byte count being above 65536).
 *
 * Design: each open file is a record on a stack (reads nest).  Reads go
 * through a 64 KiB window for the small items and straight into the data
 * block for large vectors, so a big numeric vector costs one read.  Every
 * count and offset is checked against the file size before use; component
 * nesting is bounded by S_READ_MAX_DEPTH.  The writer buffers small items
 * and writes large vectors straight from memory; the table of value
 * positions is patched in the buffer or, once flushed, in the file.
 */
#include "core/evaluator/signals.h"
#include "core/databases/fd_reserve.h"
#include "core/databases/object_file.h"
#include "core/databases/object_header.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "core/connections/newio.h"
#include "core/databases/db_mmap.h"
#include "core/databases/db_write.h"
#include "core/databases/object_validate.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/verify.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/mmap.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

unsigned char data_header[8];
unsigned char odata_header[8];
unsigned char deleted_header[8];
const char *deleted_message = "apparently deleted S object";
const char mappable_modes[10] = {0, 1, 1, 1, 1, 0, 0, 1, 1, 0};

namespace {

bool headers_made = false;

/* One open object file. */
struct rfile {
  int fd = -1;
  off_t size = 0;
  off_t pos = 0;
  bool swap = false;
  int width = 8;
  int version = 3;
  std::string path;
  std::string name;            /* object name for messages */
  std::vector<char> win;       /* read window */
  off_t win_off = 0;
  long nest = 0;               /* component nesting */
  off_t consumed = 0;          /* bytes taken so far, counting each reading */
  S_newio_FILE *stream = nullptr;     /* stream for maps of large vectors, made on first need */
  s_data_objects_struct saved{};      /* the mapping state of the file below */
};

std::vector<rfile *> file_stack;

}  // namespace

int read_failures_soft = 0;

void read_failed(s_evaluator *ev, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = s_vformat(format, ap);
  va_end(ap);
  if (read_failures_soft > 0) throw s_read_failure{msg};
  S_error_ev(ev, "%s", msg.c_str());
}

namespace {

rfile *cur() { return file_stack.empty() ? nullptr : file_stack.back(); }

[[noreturn]] void badread(const char *label, int err = 0) {
  rfile *r = cur();
  const char *who = r ? (!r->name.empty() ? r->name.c_str() : r->path.c_str()) : "<unknown>";
  if (err)
    read_failed(S_evaluator, "Error in reading: \"%s\" (object or file %s): %s", label, who,
                std::strerror(err));
  read_failed(S_evaluator, "Error in reading: \"%s\" (object or file %s)", label, who);
}

/* A large destination not yet touched is faulted in 2 MB pages where the
 * system allows it: far fewer page faults while the values are read. */
void prefer_huge_pages(char *d, off_t n) {
  const uintptr_t huge = uintptr_t(1) << 21;
  uintptr_t a = (reinterpret_cast<uintptr_t>(d) + huge - 1) & ~(huge - 1);
  uintptr_t e = (reinterpret_cast<uintptr_t>(d) + static_cast<uintptr_t>(n)) & ~(huge - 1);
  if (e > a) madvise(reinterpret_cast<void *>(a), e - a, MADV_HUGEPAGE);
}

/* Bytes left after the current position. */
off_t remaining(rfile *r) { return r->size - r->pos; }

/* Reads n bytes at the current position; the count is checked first. */
void read_bytes(rfile *r, void *dst, off_t n, const char *label) {
  if (n < 0 || n > remaining(r)) badread(label);
  if (n == 0) return;
  r->consumed += n;
  char *d = static_cast<char *>(dst);
  const off_t wsz = static_cast<off_t>(r->win.size());
  if (r->pos >= r->win_off && r->pos + n <= r->win_off + wsz) {
    std::memcpy(d, r->win.data() + (r->pos - r->win_off), n);
    r->pos += n;
    return;
  }
  if (n >= 65536) { /* large blocks go straight to their destination */
    if (n >= (off_t(4) << 20)) prefer_huge_pages(d, n);
    off_t done = 0;
    while (done < n) {
      off_t chunk = std::min<off_t>(n - done, off_t(1) << 30);
      ssize_t k = pread(r->fd, d + done, chunk, r->pos + done);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) badread(label, k < 0 ? errno : 0);
      done += k;
    }
    r->pos += n;
    return;
  }
  off_t want = std::min<off_t>(65536, r->size - r->pos);
  r->win.resize(want);
  off_t got = 0;
  while (got < want) {
    ssize_t k = pread(r->fd, r->win.data() + got, want - got, r->pos + got);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    got += k;
  }
  r->win.resize(got);
  r->win_off = r->pos;
  if (got < n) badread(label, errno);
  std::memcpy(d, r->win.data(), n);
  r->pos += n;
}

uint32_t bswap32(uint32_t v) { return __builtin_bswap32(v); }

/* Widens n 4-byte longs held at src into 64-bit integers at dst: sign
 * extension, and the 4-byte NA becomes the 8-byte one.  src may lie inside
 * dst at dst + 4 * n (the values read into the upper half of their own
 * storage): item i is read before dst[i] is written, and dst[i] ends at
 * byte 8 * i + 8, never past the start of the items not yet read. */
void read_32(rfile *r, const char *src, s_int *dst, long n) {
  for (long i = 0; i < n; i++) {
    uint32_t v;
    std::memcpy(&v, src + 4 * i, 4);
    if (r->swap) v = bswap32(v);
    s_int w = v == 0x7FF00001u ? S_INT_NA : static_cast<s_int>(static_cast<int32_t>(v));
    std::memcpy(dst + i, &w, 8);
  }
}

/* Reads count items of size bytes from the file into dst, each item's
 * bytes reversed when the file's byte order is not ours; returns count (a
 * file too short for them fails the read with the label). */
long TovFRead(void *dst, long size, long count, rfile *r, const char *label) {
  read_bytes(r, dst, static_cast<off_t>(size) * count, label);
  if (r->swap && size > 1) swap_bytes(dst, size, count);
  return count;
}

/* Reads n 8-byte longs, swapped when the file's byte order is not ours. */
void read_native_size(rfile *r, long n, s_int *dst, const char *label) { TovFRead(dst, 8, n, r, label); }

void read_longs(rfile *r, long n, s_int *dst, const char *label) {
  if (r->width != 4 && r->width != 8)
    S_error_ev(S_evaluator, "Internal error in read_longs: sizeofLongInFile=%ld", (long)r->width);
  if (n < 0 || n > remaining(r) / r->width) badread(label);
  if (r->width == 8) {
    read_native_size(r, n, dst, label);
    return;
  }
  char *half = reinterpret_cast<char *>(dst) + 4 * n; /* read into the upper half, widen in place */
  read_bytes(r, half, n * 4, label);
  read_32(r, half, dst, n);
}

s_int read_long(rfile *r, const char *label) {
  s_int v;
  read_longs(r, 1, &v, label);
  return v;
}

/* Skips alignment padding in files of version 2 or more. */
void align_for_size(rfile *r, long size) {
  if (r->version < 2) return;
  off_t rem = r->pos % size;
  if (!rem) return;
  off_t skip = size - rem;
  if (skip > remaining(r)) badread("file for reading object");
  r->pos += skip;
}

/* A mode the reader can build an object of. */
bool known_mode(s_int m) {
  return (m >= 0 && m <= 7) || m == 9 || m == S_MODE_STRUCTURE ||
         (m >= S_FIRST_TOKEN && m <= S_LAST_TOKEN);
}

s_class *class_from_name(const char *nm, int mode, s_evaluator *ev) {
  if (nm && *nm) return make_s_class(nm, 1, ev);
  return token_class(mode, ev);
}

/* Splits a block of NUL-terminated strings into n pointers, never past end. */
void split_strings(char *block, long total, long n, char **out) {
  char *p = block, *end = block + total;
  for (long i = 0; i < n; i++) {
    if (p >= end) {
      out[i] = s_empty_string;
      continue;
    }
    out[i] = p;
    char *z = static_cast<char *>(std::memchr(p, '\0', end - p));
    p = z ? z + 1 : end;
  }
}

/* Element size of the values of an atomic mode (as the maps count them); 0
   for the others. */
long elsize(int mode) { return s_map_element_size(mode); }

void read_values_r(rfile *r, s_object *obj, long depth, s_evaluator *ev);

/* The address of n values of es bytes at the current position, mapped from
 * the file, or null when they are to be read.  The file gets a stream of
 * its own for its maps; once a map holds it, the maps close it. */
void *map_values(rfile *r, long n, long es, s_evaluator *ev) {
  if (r->swap || r->width != 8) return nullptr;
  if (!r->stream) {
    /* a shared map writes its file: it needs the file open for writing */
    int d = (mmap_flags & 0xF) == S_MAP_KIND_SHARED ? db_open(r->path.c_str(), O_RDWR | O_CLOEXEC) : dup(r->fd);
    if (d < 0) return nullptr;
    r->stream = S_newio_fdopen(d, "r");
    if (!r->stream) {
      db_close(d);
      return nullptr;
    }
  }
  if (S_newio_fseek(r->stream, r->pos, SEEK_SET) != 0) return nullptr;
  S_data_objects.stream = r->stream;
  S_data_objects.swap = r->swap;
  S_data_objects.width = r->width;
  S_data_objects.map_mode = r->version >= 2 ? 2 : 0;
  const char *saved = cur_path;
  cur_path = r->path.c_str();
  struct restore {
    const char *p;
    ~restore() { cur_path = p; }
  } rs{saved};
  void *p = db_maybe_mmap(n, es, ev);
  if (p) r->consumed += static_cast<off_t>(n) * es;
  if (p && !r->name.empty()) s_map_label(S_data_objects.map, r->name.c_str());
  /* the reader has aligned already: the data must start where it stands */
  if (p && S_newio_ftell(r->stream) != r->pos) badread("data values");
  return p;
}

/* Reads or skips the values of an atomic vector. */
void read_atomic(rfile *r, s_object *obj, long depth, s_evaluator *ev) {
  long n = obj->length;
  int mode = obj->mode;
  if (mode == S_MODE_CHARACTER) {
    s_int total = read_long(r, "string lengths");
    if (total < 0 || total > remaining(r)) badread("string lengths");
    if (n > total) badread("string lengths"); /* cannot hold n strings */
    if (depth < 1) {
      r->pos += total;
      return;
    }
    char **ptrs = static_cast<char **>(S_alloc_values_u(S_MODE_CHARACTER, n > 0 ? n : 1, ev));
    char *block = static_cast<char *>(S_alloc(total + 1, 1, ev));
    read_bytes(r, block, total, "character data");
    block[total] = '\0';
    split_strings(block, total, n, ptrs);
    obj->value.Char = ptrs;
    obj->nalloc = n > 0 ? n : 1;
    return;
  }
  long es = elsize(mode);
  long width = (mode == S_MODE_LOGICAL || mode == S_MODE_INTEGER) ? r->width : es;
  if (mode == S_MODE_LOGICAL || mode == S_MODE_INTEGER)
    align_for_size(r, r->width);
  else if (mode != S_MODE_RAW)
    align_for_size(r, es);
  if (n < 0 || n > remaining(r) / width) badread("data values");
  if (depth < 1) {
    r->pos += n * width;
    return;
  }
  /* A large vector of native layout is mapped from the file instead. */
  if (n > 0 && width == es && static_cast<double>(n) * es >= static_cast<double>(mmap_threshold)) {
    if (void *p = map_values(r, n, es, ev)) {
      obj->value.Long = static_cast<s_int *>(p);
      obj->map = S_data_objects.map;
      obj->nalloc = n;
      r->pos += n * es;
      return;
    }
  }
  /* One read of the whole block straight into the vector's storage; only
   * a file of the other byte order or of 4-byte longs is then converted,
   * in place. */
  void *data = S_alloc_values_u(mode, n > 0 ? n : 1, ev);
  if (width == es) {
    TovFRead(data, es, n, r, "data values");
  } else { /* 4-byte longs into 8-byte integers */
    read_longs(r, n, static_cast<s_int *>(data), "data values");
  }
  obj->value.Long = static_cast<s_int *>(data);
  obj->nalloc = n > 0 ? n : 1;
}

/* The name of component i as the class's slots give it, else its own. */
const char *component_name(s_object *obj, long i) {
  s_class *c = obj->Class;
  if (c && c->slot_names && c->slot_names->mode == S_MODE_CHARACTER &&
      c->slot_names->length == obj->length && c->slot_names->value.Char)
    return c->slot_names->value.Char[i];
  s_object *el = obj->value.tree[i];
  return el->name ? el->name : "";
}

void read_components(rfile *r, s_object *obj, long depth, s_evaluator *ev) {
  long n = obj->length;
  /* every component takes at least its mode, length and position */
  if (n > remaining(r) / (3 * r->width)) badread("modes");
  s_object **tree = static_cast<s_object **>(S_alloc_values_u(S_MODE_LIST, n, ev));
  obj->value.tree = tree;
  obj->nalloc = n;
  for (long i = 0; i < n; i++) tree[i] = New_vector(ev);
  std::vector<char *> classes(n, nullptr), names(n, s_empty_string);
  if (r->version >= 1) {
    s_int k = read_long(r, "class lengths");
    if (k < 0 || k > remaining(r)) badread("class lengths");
    char *block = static_cast<char *>(S_alloc(k + 1, 1, ev));
    read_bytes(r, block, k, "component classes");
    block[k] = '\0';
    split_strings(block, k, n, classes.data());
  }
  s_int m = read_long(r, "name lengths");
  if (m < 0 || m > remaining(r)) badread("name lengths");
  if (m > 0) {
    char *block = static_cast<char *>(S_alloc(m + 1, 1, ev));
    read_bytes(r, block, m, "component names");
    block[m] = '\0';
    split_strings(block, m, n, names.data());
  }
  std::vector<s_int> modes(n), lengths(n), ptrs(n);
  read_longs(r, n, modes.data(), "modes");
  read_longs(r, n, lengths.data(), "lengths");
  read_longs(r, n, ptrs.data(), "value ptrs");
  s_class *sc = obj->Class;
  bool slot_names = m == 0 && sc && sc->slot_names && sc->slot_names->mode == S_MODE_CHARACTER &&
                    sc->slot_names->length == n && sc->slot_names->value.Char;
  for (long i = 0; i < n; i++) {
    s_object *c = tree[i];
    if (!known_mode(modes[i])) badread("modes");
    if (lengths[i] < 0 || lengths[i] > r->size) badread("lengths");
    if (ptrs[i] < 0 || ptrs[i] > r->size) badread("value ptrs");
    c->mode = static_cast<int>(modes[i]);
    c->length = lengths[i];
    c->nalloc = 0;
    c->value.Long = nullptr;
    c->Class = class_from_name(classes[i], c->mode, ev);
    c->name = slot_names ? sc->slot_names->value.Char[i] : names[i];
  }
  for (long i = 0; i < n; i++) {
    s_object *c = tree[i];
    r->pos = ptrs[i];
    long d;
    if (depth >= 1) {
      d = depth;
    } else if (obj->mode > S_MODE_STRUCTURE) {
      continue; /* language objects: left unread */
    } else if (c->mode == S_MODE_NAME) {
      d = 1;
    } else {
      const char *nm = component_name(obj, i);
      if (!std::strcmp(nm, "class")) {
        d = 1;
      } else if (depth == 0) {
        continue;
      } else if (!std::strcmp(nm, ".Data")) {
        d = depth;
      } else if (!std::strcmp(nm, ".Names") || !std::strcmp(nm, ".Dim") ||
                 !std::strcmp(nm, ".Tsp") || !std::strcmp(nm, "column.lengths")) {
        d = 1;
      } else if (s_has_components(c->mode)) {
        d = depth + 1;
      } else {
        continue;
      }
    }
    read_values_r(r, c, d, ev);
    if (c->value.Long) incr_ref_count(c, 0, nullptr, ev);
  }
}

void read_values_r(rfile *r, s_object *obj, long depth, s_evaluator *ev) {
  if (++r->nest > S_READ_MAX_DEPTH) badread("components nested too deeply");
  /* A file the writer made holds each value once, so reading it takes no
   * more than its size.  Components that share their values' positions
   * would expand a small file without end (a list of two whose values lie
   * at one place, that place holding the same again, ...). */
  if (r->consumed > 2 * r->size + 65536)
    read_failed(ev, "Bad object in file \"%s\": components share the positions of their values",
                r->path.c_str());
  if (SignalPending) { /* a long read can be interrupted; what the signal runs reads as usual */
    struct hard_reads {
      int saved = read_failures_soft;
      hard_reads() { read_failures_soft = 0; }
      ~hard_reads() { read_failures_soft = saved; }
    } h;
    process_signal();
  }
  struct guard {
    rfile *r;
    ~guard() { r->nest--; }
  } g{r};
  if (depth == 0 && obj->Class != s_common_class) return;
  if (depth == 0) depth = -1;
  int mode = obj->mode;
  if (mode == S_MODE_NAME) {
    s_int n = read_long(r, "name length");
    if (n < 1 || n > remaining(r) || n > 65536) badread("name length");
    std::string text(static_cast<size_t>(n), '\0');
    read_bytes(r, text.data(), n, "name data");
    text.resize(std::strlen(text.c_str()));
    s_name *nm = make_name(text.c_str(), ev);
    obj->value.name = const_cast<char *>(nm->text);
    obj->nalloc = nm->probe;
    obj->length = 1;
    return;
  }
  if (s_is_atomic_mode(mode) && mode != S_MODE_NULL) {
    read_atomic(r, obj, depth, ev);
    return;
  }
  if (obj->length > 0 && s_has_components(mode)) {
    read_components(r, obj, depth, ev);
    return;
  }
  /* every other mode stores no values */
  if (mode == S_MODE_NULL || s_has_components(mode)) obj->length = 0;
  obj->value.Long = nullptr;
  obj->nalloc = 0;
}

/* ---- Writer --------------------------------------------------------- */

struct wfile {
  int fd;
  std::string name;
  std::string buf;
  off_t flushed = 0;
  s_evaluator *ev;
};

[[noreturn]] void badwrite(wfile *w, const char *label) {
  store_failed(w->ev, "Can't write object %s (%s)\n\tMaybe out of file space?", w->name.c_str(), label);
}

void write_all(wfile *w, const char *p, size_t n, const char *label) {
  while (n) {
    ssize_t k = ::write(w->fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    /* the values of a mapped object whose file was cut short */
    if (k < 0 && errno == EFAULT && s_map_fault_in(p, n)) s_map_fault_check();
    if (k <= 0) badwrite(w, label);
    p += k;
    n -= static_cast<size_t>(k);
  }
}

void flush(wfile *w, const char *label) {
  write_all(w, w->buf.data(), w->buf.size(), label);
  w->flushed += static_cast<off_t>(w->buf.size());
  w->buf.clear();
}

off_t wpos(wfile *w) { return w->flushed + static_cast<off_t>(w->buf.size()); }

void put(wfile *w, const void *p, size_t n, const char *label) {
  if (n >= 65536) {
    flush(w, label);
    write_all(w, static_cast<const char *>(p), n, label);
    w->flushed += static_cast<off_t>(n);
    return;
  }
  w->buf.append(static_cast<const char *>(p), n);
  if (w->buf.size() >= (1u << 20)) flush(w, label);
}

void put_long(wfile *w, s_int v, const char *label) { put(w, &v, 8, label); }

void pad(wfile *w, long size) {
  static const char zeros[16] = {0};
  off_t rem = wpos(w) % size;
  if (rem) put(w, zeros, static_cast<size_t>(size - rem), "padding");
}

/* Writes bytes over an earlier part of the file. */
void patch(wfile *w, off_t at, const void *p, size_t n) {
  if (at >= w->flushed) {
    std::memcpy(w->buf.data() + (at - w->flushed), p, n);
    return;
  }
  flush(w, "value ptrs");
  if (pwrite(w->fd, p, n, at) != static_cast<ssize_t>(n)) badwrite(w, "value ptrs");
}

const char *class_name_of(s_object *obj, s_evaluator *ev) {
  s_class *c = obj->Class;
  if (!c && obj->mode >= 0 && obj->mode <= S_LAST_TOKEN) c = token_class(obj->mode, ev);
  return c && c->name ? c->name : "";
}

off_t put_values_w(wfile *w, s_object *obj, long nest) {
  stack_guard("put_values_w");
  s_evaluator *ev = w->ev;
  if (nest > S_READ_MAX_DEPTH) S_error_ev(ev, "Can't write object %s (nested too deeply)", w->name.c_str());
  int mode = obj->mode;
  long n = obj->length;
  if (mode == S_MODE_CHARACTER) {
    off_t at = wpos(w);
    if (n > 0 && !obj->value.Char) S_error_ev(ev, "null children ptr in put_values");
    s_int total = 0;
    for (long i = 0; i < n; i++) total += static_cast<s_int>(std::strlen(obj->value.Char[i] ? obj->value.Char[i] : "")) + 1;
    put_long(w, total, "lengths");
    for (long i = 0; i < n; i++) {
      const char *s = obj->value.Char[i] ? obj->value.Char[i] : "";
      put(w, s, std::strlen(s) + 1, "char. data");
    }
    return at;
  }
  if (mode == S_MODE_NAME) {
    off_t at = wpos(w);
    const char *s = obj->value.name ? obj->value.name : "";
    put_long(w, static_cast<s_int>(std::strlen(s)) + 1, "lengths");
    put(w, s, std::strlen(s) + 1, "name data");
    return at;
  }
  long es = elsize(mode);
  if (es) {
    if (mode != S_MODE_RAW) pad(w, es);
    off_t at = wpos(w);
    if (n > 0 && !obj->value.Long) {
      /* A direct vector being made has no data: its values are zeros that
       * the file holds without writing them, to be mapped.  Any other vector
       * without data is refused (its values would silently become zeros). */
      if (!s_writing_direct_vector || mode > 9 || !mappable_modes[mode] || n > (LONG_MAX - at) / es)
        S_error_ev(ev, "Can't write object %s (its data are not in memory)", w->name.c_str());
      flush(w, "growing file map");
      off_t end = at + static_cast<off_t>(n) * es;
      if (ftruncate(w->fd, end) != 0 || lseek(w->fd, end, SEEK_SET) != end) badwrite(w, "growing file map");
      w->flushed = end;
      return at;
    }
    if (n > 0) put(w, obj->value.Long, static_cast<size_t>(n) * es, "data values");
    return at;
  }
  off_t at = wpos(w);
  if (n <= 0) return at;
  if (!s_has_components(mode)) {
    const char *tn = mode >= S_FIRST_TOKEN ? token_name(mode, ev) : nullptr;
    char buf[32];
    if (!tn) {
      std::snprintf(buf, sizeof buf, "%d", mode);
      tn = buf;
    }
    S_error_ev(ev, "Why are we trying to write the elements of mode \"%s\"?", tn);
  }
  if (!obj->value.tree) S_error_ev(ev, "null children ptr in put_values");
  for (long i = 0; i < n; i++)
    if (!obj->value.tree[i]) S_error_ev(ev, "null children ptr in put_values");
  std::string block;
  for (long i = 0; i < n; i++) {
    block += class_name_of(obj->value.tree[i], ev);
    block += '\0';
  }
  put_long(w, static_cast<s_int>(block.size()), "lengths");
  put(w, block.data(), block.size(), "component classes");
  s_class *c = obj->Class;
  if (!c || c->Virtual || c->nslots == 0) {
    block.clear();
    for (long i = 0; i < n; i++) {
      const char *nm = obj->value.tree[i]->name;
      block += nm ? nm : "";
      block += '\0';
    }
    put_long(w, static_cast<s_int>(block.size()), "lengths");
    put(w, block.data(), block.size(), "component names");
  } else {
    put_long(w, 0, "lengths");
  }
  for (long i = 0; i < n; i++) put_long(w, obj->value.tree[i]->mode, "modes & lengths");
  for (long i = 0; i < n; i++) put_long(w, obj->value.tree[i]->length, "modes & lengths");
  off_t table = wpos(w);
  std::vector<s_int> ptrs(n, 0);
  put(w, ptrs.data(), static_cast<size_t>(n) * 8, "value ptrs");
  for (long i = 0; i < n; i++) ptrs[i] = put_values_w(w, obj->value.tree[i], nest + 1);
  patch(w, table, ptrs.data(), static_cast<size_t>(n) * 8);
  return at;
}

}  // namespace

/* ---- Exported routines ------------------------------------------------ */

void init_object_headers(void) {
  if (headers_made) return;
  std::memcpy(data_header, s_objhdr_new, 8);
  std::memcpy(odata_header, s_objhdr_old, 8);
  std::memcpy(deleted_header, s_objhdr_deleted, 8);
  headers_made = true;
}

int header_eq(const unsigned char *b, int *width) {
  init_object_headers();
  return s_objhdr_version(b, width);
}

void swap_bytes(void *p, long size, long count) {
  unsigned char *b = static_cast<unsigned char *>(p);
  if (size == 16) {
    size = 8;
    count *= 2;
  }
  switch (size) { /* whole words through the byte-swap instructions */
    case 8:
      for (long i = 0; i < count; i++, b += 8) {
        uint64_t v;
        std::memcpy(&v, b, 8);
        v = __builtin_bswap64(v);
        std::memcpy(b, &v, 8);
      }
      return;
    case 4:
      for (long i = 0; i < count; i++, b += 4) {
        uint32_t v;
        std::memcpy(&v, b, 4);
        v = __builtin_bswap32(v);
        std::memcpy(b, &v, 4);
      }
      return;
  }
  for (long i = 0; i < count; i++, b += size)
    for (long j = 0; j < size / 2; j++) std::swap(b[j], b[size - 1 - j]);
}

unsigned TovSetCurrFileSwapFlag(unsigned v) {
  rfile *r = cur();
  if (r && !r->swap && s_objhdr_reversed(v)) {
    r->swap = true;
    return bswap32(v);
  }
  return v;
}

int open_db_file(const char *path, const char *) {
  /* Opened without waiting: a FIFO (or a device) under an object's name
   * would otherwise block the look-up until someone writes to it.  Only a
   * regular file is an object file; it is then read in blocking mode. */
  int fd = db_open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    db_close(fd);
    errno = EISDIR;
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  rfile *r = new rfile;
  r->saved = S_data_objects;
  S_data_objects = s_data_objects_struct{nullptr, 0, 0, 0, nullptr, 0, 8};
  r->fd = fd;
  r->size = st.st_size;
  r->path = path;
  file_stack.push_back(r);
  return fd;
}

void close_db_file(void) {
  rfile *r = cur();
  if (!r) return;
  /* the stream of the file's maps stays open while a map keeps it */
  if (r->stream && !S_data_objects.keep) S_newio_fclose(r->stream);
  r->stream = nullptr;
  pop_file_stack();
}

void pop_file_stack(void) {
  if (file_stack.empty()) return;
  rfile *r = file_stack.back();
  file_stack.pop_back();
  db_fd_reserve_fill();
  S_data_objects = r->saved;
  if (r->fd >= 0) db_close(r->fd);
  delete r;
}

int db_file_at_end(void) {
  rfile *r = cur();
  return !r || r->size - r->pos <= 0;
}

const char *read_header(s_object *obj, s_evaluator *ev) {
  rfile *r = cur();
  if (obj->frame) S_error_ev(ev, "Internal error: trying to read into a precious object");
  if (!r) S_error_ev(ev, "System error: null file for reading");
  r->swap = false;
  if (r->size - r->pos <= 0) return "Not an S object";
  unsigned char h[8];
  read_bytes(r, h, 8, "data_header");
  int width;
  int version = header_eq(h, &width);
  if (version == 0) {
    init_object_headers();
    return std::memcmp(h, deleted_header, 8) ? "Not an S object" : deleted_message;
  }
  r->width = width;
  r->version = version < 0 ? 0 : version;
  std::string cls;
  if (r->version >= 1) {
    uint32_t l;
    read_bytes(r, &l, 4, "class length");
    l = TovSetCurrFileSwapFlag(l);
    if (l > static_cast<uint32_t>(remaining(r))) badread("class length");
    cls.resize(l);
    read_bytes(r, cls.data(), l, "object's class");
    cls.resize(std::strlen(cls.c_str()));
  }
  s_int mode;
  if (r->version <= 2) {
    uint32_t m;
    read_bytes(r, &m, 4, "mode");
    if (r->swap) m = bswap32(m);
    m = TovSetCurrFileSwapFlag(m);
    mode = static_cast<int32_t>(m);
  } else {
    align_for_size(r, r->width);
    bool was = r->swap;
    s_int m = read_long(r, "mode");
    TovSetCurrFileSwapFlag(static_cast<uint32_t>(m));
    mode = !was && r->swap ? static_cast<s_int>(__builtin_bswap64(static_cast<uint64_t>(m))) : m;
  }
  if (!known_mode(mode)) badread("mode");
  s_int length = read_long(r, "length");
  if (length < 0 || length > r->size) badread("length"); /* no value is shorter than a byte */
  obj->mode = static_cast<int>(mode);
  /* The old layout names no class: its structures keep theirs as a
   * "class" component, so a list or structure of that layout reads as an
   * old-style object whose classes are worked out once it is read in full. */
  bool old_style = r->version == 0 && (mode == S_MODE_STRUCTURE || mode == S_MODE_LIST) && s_common_class;
  obj->Class = old_style ? s_common_class : class_from_name(cls.c_str(), obj->mode, ev);
  obj->length = length;
  obj->nalloc = length;
  obj->value.Long = nullptr;
  return nullptr;
}

void read_values(s_object *obj, long depth, s_evaluator *ev) {
  rfile *r = cur();
  if (!r) S_error_ev(ev, "System error: null file for reading");
  read_values_r(r, obj, depth, ev);
}

s_object *read_from_file(s_evaluator *ev) {
  s_object *obj = New_vector(ev);
  const char *msg = read_header(obj, ev);
  if (msg) S_error_ev(ev, "%s: %s", msg, cur() ? cur()->path.c_str() : "");
  read_values(obj, 1, ev);
  /* an image inside a packed file gets the shape checks a file of its own
   * gets: a call without its function would reach the evaluator */
  std::string why = validate_read_object(obj);
  if (!why.empty()) read_failed(ev, "Bad object in file \"%s\": %s", cur() ? cur()->path.c_str() : "", why.c_str());
  return obj;
}

s_object *read_object_path(const char *path, const char *name, long depth, const char **msg,
                           s_evaluator *ev) {
  if (open_db_file(path, "r") < 0) {
    // no file: nothing there, and no header to report on; a FIFO, device
    // or directory under the object's name is said to be no object
    *msg = errno == EISDIR ? "Not an S object (not a regular file)" : nullptr;
    return nullptr;
  }
  struct closer {
    ~closer() { close_db_file(); }
  } c;
  cur()->name = name ? name : "";
  s_object *obj = New_vector(ev);
  const char *m = read_header(obj, ev);
  if (m) {
    *msg = m;
    return nullptr;
  }
  read_values(obj, depth, ev);
  std::string why = validate_read_object(obj);
  if (!why.empty()) read_failed(ev, "Bad object in file \"%s\": %s", path, why.c_str());
  /* an old-style object gets its real class from its components: a data
   * frame of the old layout becomes a data frame like the engine's own */
  const s_options *o = ev->_S_options;
  if (depth >= 1 && obj->Class == s_common_class && !(o && o->S_verify_level < 0)) {
    /* the class's validity method is S code: its errors are its own */
    struct hard_reads {
      int saved = read_failures_soft;
      hard_reads() { read_failures_soft = 0; }
      ~hard_reads() { read_failures_soft = saved; }
    } h;
    verify_object_or_unclass(obj, 2);
  }
  *msg = nullptr;
  return obj;
}

void put_to_fd(s_object *obj, int fd, const char *name, s_evaluator *ev) {
  init_object_headers();
  /* Offsets in the file are absolute: an object written after others in
   * the same file (a session dump) starts where the descriptor stands. */
  off_t start = lseek(fd, 0, SEEK_CUR);
  wfile w{fd, name ? name : "", {}, start > 0 ? start : 0, ev};
  const char *cls = class_name_of(obj, ev);
  put(&w, data_header, 8, "data_header");
  int32_t l = static_cast<int32_t>(std::strlen(cls) + 1);
  put(&w, &l, 4, "class length");
  put(&w, cls, static_cast<size_t>(l), "class");
  pad(&w, 8);
  put_long(&w, obj->mode, "mode");
  put_long(&w, obj->length, "length");
  put_values_w(&w, obj, 0);
  flush(&w, "flushing data");
}

void put_to_file(s_object *obj, const char *path, s_evaluator *ev) {
  int fd = db_open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0)
    S_error_ev(ev, "Can't create file for assigning \"%s\" (\"%s\")", obj->name ? obj->name : "",
               path);
  struct closer {
    int fd;
    ~closer() { db_close(fd); }
  } c{fd};
  put_to_fd(obj, fd, obj->name, ev);
}

s_int s_default_sizeofLongInFile(s_int *value) {
  static s_int width = 0;
  if (!width) {
    width = 8;
    if (const char *e = std::getenv("S_SIZEOFLONGINFILE")) {
      if (!std::strcmp(e, "4") || !std::strcmp(e, "8"))
        width = std::atoi(e);
      else
        S_warning_ev(S_evaluator, "S_SIZEOFLONGINFILE is not 4 or 8, ignored");
    }
  }
  s_int old = width;
  if (value) {
    if (*value == 4 || *value == 8) {
      width = *value;
      *value = old;
    } else {
      S_warning_ev(S_evaluator, "must be 4 or 8 bytes/long");
    }
  }
  return old;
}

/* Moves the read position of the current object file, for an image that
 * starts inside a larger file (the packed "__Objects" file). */
void set_db_file_position(long pos) {
  rfile *r = cur();
  if (!r) return;
  r->pos = pos < 0 ? 0 : (pos > r->size ? r->size : pos);
  r->win.clear();
  r->win_off = 0;
}
