/*
 * mmap.cpp — memory-mapped vector data.
 *
 * Design.  A map record (s_mmap_struct, on the process heap) is made by
 * alloc_mmap, which registers it in the map table of the storage frame that
 * is current (record_map add) and, for a file map, adds a counter record to
 * the chain of the file's descriptor (need_map).  A map is released
 * (no_longer_need_map) by its frame going away (free_local_maps), by
 * releasing the last counted reference when asked (decr_map_ref), or by its
 * file being given up (close_file_maps, removeAllMap).  Releasing unlinks
 * the counter record, unmaps the region, drops the frame-table entry and,
 * when no map of the descriptor remains, closes the stream; a map whose
 * counter record is gone (already unmapped) is never unmapped again.
 *
 * Every live file map is also watched in a table that the SIGBUS handler
 * reads (s_map_fault_take): a map whose file was cut short under it is
 * put under zero pages, marked dead and never mapped again (copy_mmap
 * refuses it); the record stays until its ordinary release.
 *
 * File maps are private by default: writing into mapped data never reaches
 * the file.  The reference-count code copies data of a private map before
 * any change; a copy (copy_mmap) is a fresh private map of the same file
 * pages, which is then written page by page as the system copies them.
 */
#include "core/memory/mmap.h"

#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/builtins/mode_size.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/match.h"
#include "core/evaluator/options.h"
#include "core/memory/alloc.h"
#include "core/memory/index_table.h"
#include "core/memory/names.h"
#include "core/parse/tokens.h"

long mmap_threshold = LONG_MAX;
int mmap_protection = PROT_READ | PROT_WRITE;
int mmap_flags = MAP_PRIVATE | MAP_NORESERVE; /* 16386 */
long mmap_page = 0;
s_index current_map_tag = 0;
const char *const record_actions[5] = {"add map", "drop map", "use map", "copy map", "move map"};

namespace {

/* One live map of a file descriptor. */
struct map_counter {
  S_newio_FILE *f;
  long frame;
  void *ptr;
  size_t len;
  map_counter *next;
};

map_counter **map_counters = nullptr;
long max_ctrs = 0;
bool settings_made = false;

/* A live file map as the SIGBUS handler sees it.  The handler only reads
 * the table and writes `dead` and the fault state below; the table changes
 * only in ordinary code, which never faults in a map while changing it. */
struct map_watch {
  uintptr_t lo, hi;  /* the mapped range */
  const s_mmap_struct *m;
  int dead;          /* replaced by zero pages after a fault */
  char label[240];   /* the object the map holds */
};
std::vector<map_watch> watches;
volatile sig_atomic_t faults_pending = 0;
volatile long faults_total = 0;
char fault_label[240];

void copy_label(char *to, const char *from) {
  size_t n = 0;
  if (from)
    for (; from[n] && n + 1 < sizeof(map_watch::label); n++) to[n] = from[n];
  to[n] = '\0';
}

/* Watches a new file map; its label is its file's base name until the
 * reader names the object. */
void watch_add(const s_mmap_struct *m, const char *label) {
  if (!m->f || !m->ptr || !m->len) return;
  map_watch w{};
  w.lo = reinterpret_cast<uintptr_t>(m->ptr);
  w.hi = w.lo + m->len;
  w.m = m;
  if (!label && m->path) {
    const char *slash = std::strrchr(m->path, '/');
    label = slash ? slash + 1 : m->path;
  }
  copy_label(w.label, label);
  watches.push_back(w);
}

map_watch *watch_of(const s_mmap_struct *m) {
  for (map_watch &w : watches)
    if (w.m == m) return &w;
  return nullptr;
}

void watch_drop(const s_mmap_struct *m) {
  for (size_t i = 0; i < watches.size(); i++)
    if (watches[i].m == m) {
      watches.erase(watches.begin() + static_cast<long>(i));
      return;
    }
}

void watch_drop_at(const void *ptr) {
  auto a = reinterpret_cast<uintptr_t>(ptr);
  for (size_t i = 0; i < watches.size(); i++)
    if (watches[i].lo == a) {
      watches.erase(watches.begin() + static_cast<long>(i));
      return;
    }
}

inline s_evaluator *cur_ev(s_evaluator *ev) { return ev ? ev : S_evaluator; }

inline int check_on(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }

inline long process_id() { return mainpid ? mainpid : static_cast<long>(getpid()); }

inline int map_kind(const s_mmap_struct *m) { return m->flags & 0xF; }

int map_fd(const s_mmap_struct *m) { return m->f ? S_newio_fileno(m->f) : -1; }

/* The frame's map table, made on first need (on the process heap). */
s_index_table *frame_maps(long frame, bool make, s_evaluator *ev) {
  s_index_table *t = get_frame_map(frame, ev);
  if (!t && make) {
    t = index_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
    set_frame_map(frame, t, ev);
  }
  return t;
}

void add_to_frame(s_mmap_struct *m, long frame, s_evaluator *ev) {
  s_index_table *t = frame_maps(frame, true, ev);
  s_index key = reinterpret_cast<s_index>(m->ptr);
  if (index_lookup(key, t, nullptr))
    S_error_ev(ev,
               "a new memory map made at location 0x%lx  when the same location was never "
               "unmapped from frame %ld",
               static_cast<unsigned long>(key), frame);
  index_enter(key, t, -1, reinterpret_cast<s_index>(m), ev);
}

void drop_from_frame(s_mmap_struct *m, long frame, s_evaluator *ev) {
  s_index_table *t = frame_maps(frame, true, ev);
  s_index key = reinterpret_cast<s_index>(m->ptr);
  if (!index_lookup(key, t, nullptr)) {
    S_warning_ev(ev, "trying to unmap a map at %lx that was not in the map table",
                 static_cast<unsigned long>(key));
    return;
  }
  index_unhash(key, t, ev);
}

/* Makes the counter array hold descriptor fd. */
void counters_for(int fd, s_evaluator *ev) {
  if (fd < max_ctrs) return;
  long n = max_ctrs ? max_ctrs : 50;
  while (n <= fd) n *= 2;
  auto *a = static_cast<map_counter **>(S_ok_calloc(static_cast<size_t>(n), sizeof(map_counter *), ev));
  if (map_counters) {
    std::memcpy(a, map_counters, static_cast<size_t>(max_ctrs) * sizeof(map_counter *));
    S_ok_free(map_counters, ev);
  }
  map_counters = a;
  max_ctrs = n;
}

void unmap_region(void *ptr, size_t len, s_evaluator *ev) {
  if (munmap(ptr, len) != 0) S_warning_ev(ev, "unable to unmap memory map (%s)", std::strerror(errno));
}

/* Releases a map and frees its record. */
void release_map(s_mmap_struct *m, s_evaluator *ev) {
  no_longer_need_map(m, ev);
  S_ok_free(m, ev);
}

/* Every map record of a frame's table. */
std::vector<s_mmap_struct *> maps_of(s_index_table *t) {
  std::vector<s_mmap_struct *> out;
  if (!t || !t->table) return out;
  long cursor = 0;
  s_index key, value;
  while (index_table_walk(t, &cursor, &key, &value)) out.push_back(reinterpret_cast<s_mmap_struct *>(value));
  return out;
}

/* The frames that hold maps, highest evaluation frame first. */
long highest_frame(s_evaluator *ev) {
  long n = ev->_Frames ? ev->_Frames->length : 0;
  if (n > ev->_max_frames - 1) n = ev->_max_frames - 1;
  return n;
}

const char *mode_text(long mode, s_evaluator *ev) {
  const char *t = mode >= 0 && mode <= S_LAST_TOKEN ? token_name(mode, ev) : nullptr;
  return t ? t : "<unknown>";
}

}  // namespace

/* ---- settings -------------------------------------------------------------- */

void mem_init(void) {
  if (settings_made) return;
  settings_made = true;
  mmap_threshold = LONG_MAX;
  mmap_protection = PROT_READ | PROT_WRITE;
  mmap_flags = MAP_PRIVATE | MAP_NORESERVE;
  long p = sysconf(_SC_PAGESIZE);
  mmap_page = p > 0 ? p : 4096;
}

long S_page_size(void) {
  if (!mmap_page) mem_init();
  return mmap_page;
}

void S_mmap_ctl(s_int *threshold, s_int *apply) {
  if (!threshold || !apply || *apply < 1) return;
  if (!mmap_page) mem_init();
  long old = mmap_threshold;
  if (*threshold >= 0) mmap_threshold = *threshold;
  *threshold = old;
}

long s_map_element_size(int mode) {
  // Only the number modes and raw keep their values in the data block itself.
  if (mode == S_MODE_CHARACTER || mode == S_MODE_LIST || s_has_components(mode)) return 0;
  return mode_size(mode);
}

long s_map_counters_of(int fd) {
  if (fd < 0 || fd >= max_ctrs) return 0;
  long n = 0;
  for (map_counter *c = map_counters[fd]; c; c = c->next) n++;
  return n;
}

/* ---- making and recording maps ---------------------------------------------- */

s_mmap_struct *alloc_mmap(size_t len, int prot, int flags, S_newio_FILE *file, off_t offset,
                          const char *path, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (!mmap_page) mem_init();
  int kind = flags & 0xF;
  if (kind != S_MAP_KIND_SHARED && kind != S_MAP_KIND_PRIVATE)
    S_error_ev(ev, "unknown memory map type %d", kind);
  void *ptr;
  if (file) {
    int fd = S_newio_fileno(file);
    ptr = fd < 0 || len == 0 ? MAP_FAILED : mmap(nullptr, len, prot, flags, fd, offset);
    if (ptr == MAP_FAILED)
      S_error_ev(ev, "mmap failed (%s) for %s", std::strerror(fd < 0 ? EBADF : len ? errno : EINVAL),
                 path ? path : "unspecified path");
  } else {
    ptr = const_cast<char *>(path);
  }
  auto *m = static_cast<s_mmap_struct *>(S_ok_calloc(1, sizeof(s_mmap_struct), ev));
  m->f = file;
  m->ptr = ptr;
  m->len = len;
  m->offset = offset;
  m->prot = prot;
  m->flags = flags;
  m->mtype = kind == S_MAP_KIND_SHARED ? S_M_SHARED : S_M_PRIVATE;
  const char *p = file ? (path ? path : "<unknown path>") : "<direct memory map>";
  m->path = const_cast<char *>(make_name(p, ev)->text);
  m->pid = process_id();
  m->frame = ev->_cur_frame;
  m->count = 0;
  m->tag = ++current_map_tag;
  try {
    record_map(m, S_MAP_ADD, ev);
  } catch (...) {  // never leave a region that no table knows
    if (file) munmap(ptr, len);
    S_ok_free(m, ev);
    throw;
  }
  need_map(m, ev);
  watch_add(m, nullptr);
  return m;
}

void record_map(s_mmap_struct *m, int action, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (action < S_MAP_ADD || action > S_MAP_MOVE) return;
  frame_maps(m->frame, true, ev);
  if (check_on(ev) && static_cast<long>(m->len) > mmap_threshold && S_newio_stderr)
    S_newio_fprintf(S_newio_stderr, "record_map: ptr=%lx, frame=%d, \"%s\"\n",
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m->ptr)),
                    static_cast<int>(m->frame), record_actions[action]);
  s_index key = reinterpret_cast<s_index>(m->ptr);
  switch (action) {
    case S_MAP_ADD:
      add_to_frame(m, m->frame, ev);
      break;
    case S_MAP_DROP:
      drop_from_frame(m, m->frame, ev);
      break;
    case S_MAP_USE:
      if (!index_lookup(key, frame_maps(m->frame, false, ev), nullptr))
        S_error_ev(ev, "trying to use a map at %lx that was not in the map table",
                   static_cast<unsigned long>(key));
      break;
    case S_MAP_COPY:
      if (!index_lookup(key, frame_maps(m->frame, false, ev), nullptr))
        S_error_ev(ev, "trying to copy a map at %lx that was not in the map table",
                   static_cast<unsigned long>(key));
      break;
    case S_MAP_MOVE:
      drop_from_frame(m, m->frame, ev);
      if (ev->_cur_frame < m->frame) m->frame = ev->_cur_frame;
      add_to_frame(m, m->frame, ev);
      break;
  }
}

int need_map(s_mmap_struct *m, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (!m->f) return 0;
  record_map(m, S_MAP_USE, ev);
  int fd = map_fd(m);
  if (fd < 0) S_error_ev(ev, "Invalid memory map file (fd == %d)", fd);
  counters_for(fd, ev);
  for (map_counter *c = map_counters[fd]; c; c = c->next) {
    if (c->f != m->f) S_error_ev(ev, "Internal botch: inconsistent memory map files (fd==%d)", fd);
    if (c->ptr == m->ptr) return 0;
  }
  auto *c = static_cast<map_counter *>(S_ok_calloc(1, sizeof(map_counter), ev));
  c->f = m->f;
  c->frame = m->frame;
  c->ptr = m->ptr;
  c->len = m->len;
  c->next = map_counters[fd];
  map_counters[fd] = c;
  return 1;
}

s_object *s_need_map(s_object *object) {
  if (!object || !object->map) return blt_in_FALSE;
  need_map(object->map, S_evaluator);
  return blt_in_TRUE;
}

void no_longer_need_map(s_mmap_struct *m, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (m->f) {
    int fd = map_fd(m);
    if (fd < 0 || fd >= max_ctrs) S_error_ev(ev, "Invalid memory map file (fd == %d)", fd);
    map_counter **link = &map_counters[fd];
    map_counter *found = nullptr;
    for (map_counter *c = *link; c; link = &c->next, c = c->next) {
      if (c->f != m->f)
        S_error_ev(ev, "internal error: invalid file for memory map (file descriptor %d)", fd);
      if (c->ptr == m->ptr) {
        *link = c->next;
        found = c;
        break;
      }
    }
    if (found) {  // without a counter record the region was unmapped already
      S_ok_free(found, ev);
      watch_drop(m);
      unmap_region(m->ptr, m->len, ev);
      record_map(m, S_MAP_DROP, ev);
      if (!map_counters[fd]) S_newio_fclose(m->f);
      m->f = nullptr;
    }
  } else {
    record_map(m, S_MAP_DROP, ev);
  }
  if (m->notify) m->notify(m->tag);
}

void close_file_maps(int fd, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (fd < 0 || fd >= max_ctrs) return;
  map_counter *c = map_counters[fd];
  map_counters[fd] = nullptr;
  while (c) {
    map_counter *next = c->next;
    watch_drop_at(c->ptr);
    unmap_region(c->ptr, c->len, ev);
    s_index_table *t = get_frame_map(c->frame, ev);
    if (t) index_unhash(reinterpret_cast<s_index>(c->ptr), t, ev);
    S_ok_free(c, ev);
    c = next;
  }
}

/* ---- reference counts and frames --------------------------------------------- */

void incr_map_ref(s_object *h, s_object *frame, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (!h || !h->map) S_error_ev(ev, "internal botch, incrementing a map reference for an unmapped object");
  if (frame && !h->frame) h->frame = frame;
  s_mmap_struct *m = h->map;
  if (m->count < 0) return;
  if (m->count++ == 0) need_map(m, ev);
}

int decr_map_ref(s_object *h, int release, int count, s_evaluator *ev) {
  ev = cur_ev(ev);
  s_mmap_struct *m = h ? h->map : nullptr;
  if (!m || m->count < 0) return 0;
  if (m->count > 0 && m->count < count)
    S_error_ev(ev, "request to decrement map's references by %d when there were only %d current references",
               count, m->count);
  if (m->count > 0) m->count -= count;
  if (release && m->count == 0 && m->frame >= -200001) {
    release_map(m, ev);
    h->map = nullptr;
    h->value.Long = nullptr;  // the data went with the map
    h->length = h->nalloc = 0;
    return 1;
  }
  return 0;
}

void move_mapped_data(s_object *h, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (!h || !h->map) S_error_ev(ev, "internal botch: no map");
  s_mmap_struct *m = h->map;
  int kind = map_kind(m);
  if (kind != S_MAP_KIND_SHARED && kind != S_MAP_KIND_PRIVATE)
    S_error_ev(ev, "Badly formed memory map type (%d): should be either private (%d) or shared (%d)",
               kind, S_MAP_KIND_PRIVATE, S_MAP_KIND_SHARED);
  if (ev->_cur_frame < m->frame) record_map(m, S_MAP_MOVE, ev);
}

void free_local_maps(s_index_table *t, long frame, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (!t) return;
  for (s_mmap_struct *m : maps_of(t)) {
    if (m->frame == frame) {
      release_map(m, ev);
    } else {
      S_warning_ev(ev, "internal error: map in table for frame %d belongs to frame %d",
                   static_cast<int>(frame), static_cast<int>(m->frame));
      index_unhash(reinterpret_cast<s_index>(m->ptr), t, ev);
    }
  }
  if (get_frame_map(frame, ev) == t) set_frame_map(frame, nullptr, ev);
  index_tableDelete(t, ev);
}

void removeAllMap(const char *path) {
  s_evaluator *ev = S_evaluator;
  if (!ev || !path || !ev->_evFrame_maps) return;
  for (long f = highest_frame(ev); f >= -dbStorageAllocated; f--) {
    s_index_table *t = get_frame_map(f, ev);
    for (s_mmap_struct *m : maps_of(t))
      if (m->f && m->path && std::strcmp(m->path, path) == 0) release_map(m, ev);
  }
}

/* ---- copies ------------------------------------------------------------------ */

s_mmap_struct *copy_mmap(s_mmap_struct *m, void *data, void **new_data, long count, long size,
                         s_evaluator *ev) {
  ev = cur_ev(ev);
  if (!m || !m->f || m->mtype == S_M_COPY) return nullptr;
  if (const map_watch *w = watch_of(m); w && w->dead)  // mapping the cut file again would fault again
    S_error_ev(ev, "the file of object \"%s\" was cut short while it was mapped", w->label);
  if (m->pid != process_id())
    S_error_ev(ev, "Stale memory map of \"%s\" (not from current process)", m->path ? m->path : "");
  record_map(m, S_MAP_COPY, ev);
  long d = static_cast<long>(static_cast<char *>(data) - static_cast<char *>(m->ptr));
  if (m->mtype == S_M_SHARED && d >= 0) {
    *new_data = data;
    return m;
  }
  if (count <= 0 || size <= 0) return nullptr;
  long bytes = count * size;
  if (d >= 0 && bytes / size == count && d + bytes <= static_cast<long>(m->len)) {
    if (d % size) S_error_ev(ev, "The asserted memory-mapped value pointer is not properly aligned");
    long page = S_page_size();
    long in_page = d % page;
    int flags = m->flags;
    if (map_kind(m) == S_MAP_KIND_PRIVATE) flags &= ~MAP_NORESERVE;
    // A copy is written in place, so it is writable even when the file is
    // not: a private map never writes the file.
    int prot = map_kind(m) == S_MAP_KIND_PRIVATE ? (PROT_READ | PROT_WRITE) : m->prot;
    s_mmap_struct *c = alloc_mmap(static_cast<size_t>(bytes + in_page), prot, flags, m->f,
                                  m->offset + d - in_page, m->path, ev);
    c->mtype = S_M_COPY;
    if (map_watch *w = watch_of(m)) s_map_label(c, w->label);
    *new_data = static_cast<char *>(c->ptr) + in_page;
    return c;
  }
  S_warning_ev(ev, "a mapped object points outside the mapped pages: map ignored");
  return nullptr;
}

/* ---- direct maps and shared vectors ------------------------------------------- */

s_object *s_direct_map(void *data, long mode, long count, s_map_notify notify, s_evaluator *ev) {
  ev = cur_ev(ev);
  long size = s_map_element_size(static_cast<int>(mode));
  if (!s_is_atomic_mode(static_cast<int>(mode)) || mode == S_MODE_CHARACTER || !size)
    S_error_ev(ev, "Only atomic modes can be mapped to memory, not \"%s\"", mode_text(mode, ev));
  if (count < 0 || (count && size > LONG_MAX / count)) S_error_ev(ev, "Invalid length (%ld)", count);
  s_object *v = alcvec(mode, 0, ev);
  s_mmap_struct *m = alloc_mmap(static_cast<size_t>(count * size), mmap_protection, S_MAP_KIND_PRIVATE,
                                nullptr, 0, static_cast<const char *>(data), ev);
  m->notify = notify;
  v->value.Long = static_cast<s_int *>(data);
  v->nalloc = count;
  v->length = count;
  v->map = m;
  return v;
}

s_mmap_struct *set_map_notify(s_object *h, s_map_notify notify, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (!h || !h->map) S_error_ev(ev, "can't set nofication on an unmapped object");
  h->map->notify = notify;
  return h->map;
}

s_object *unshare_direct_vector(s_object *h) {
  s_evaluator *ev = S_evaluator;
  if (!h || !h->map || h->map->mtype != S_M_SHARED || !h->map->f)
    S_error_ev(ev, "object is not a shared mmapped object");
  s_mmap_struct *m = h->map;
  s_object *c = s_copy_header(h, ev);
  c->frame = nullptr;
  s_mmap_struct *n = alloc_mmap(m->len, mmap_protection, mmap_flags, m->f, m->offset, m->path, ev);
  c->map = n;
  if (map_watch *w = watch_of(m)) s_map_label(n, w->label);
  c->value.Long = reinterpret_cast<s_int *>(static_cast<char *>(n->ptr) +
                                            (reinterpret_cast<char *>(h->value.Long) - static_cast<char *>(m->ptr)));
  return c;
}

int set_length_mapped(s_object *h, long length, s_evaluator *ev) {
  ev = cur_ev(ev);
  if (length < 0) S_error_ev(ev, "Invalid length specified to set_length_mapped: %ld", length);
  if (!h || !h->map) S_error_ev(ev, "can't use set_length_mapped: not a mapped object");
  s_mmap_struct *m = h->map;
  long size = s_map_element_size(h->mode);
  if (length > h->length) {
    if (m->mtype != S_M_SHARED || !m->f || !size) return 0;
    long added = (length - h->length) * size;
    long d = reinterpret_cast<char *>(h->value.Long) - static_cast<char *>(m->ptr);
    size_t len = m->len + static_cast<size_t>(added);
    int fd = map_fd(m);
    struct stat st;
    // the region must lie inside the file: touching pages past its end faults
    if (fd < 0 || fstat(fd, &st) != 0) return 0;
    if (st.st_size < static_cast<off_t>(m->offset + len) && ftruncate(fd, m->offset + len) != 0)
      S_error_ev(ev, "Attempt to create a new memory map for \"%s\" failed: %s", m->path, std::strerror(errno));
    void *p = mmap(m->ptr, len, m->prot, m->flags, fd, m->offset);
    if (p == MAP_FAILED)
      S_error_ev(ev, "Attempt to create a new memory map for \"%s\" failed: %s", m->path, std::strerror(errno));
    // The new region gets a record of its own in the object's frame; the
    // old one is released (its file stays open for the new one).
    auto *n = static_cast<s_mmap_struct *>(S_ok_calloc(1, sizeof(s_mmap_struct), ev));
    *n = *m;
    n->ptr = p;
    n->len = len;
    n->count = m->count;
    n->tag = ++current_map_tag;
    n->notify = nullptr;
    add_to_frame(n, n->frame, ev);
    need_map(n, ev);
    {
      map_watch *w = watch_of(m);
      std::string label = w ? w->label : "";
      watch_drop(m);
      watch_add(n, w ? label.c_str() : nullptr);
    }
    m->notify = nullptr;
    if (p != m->ptr) {
      release_map(m, ev);
    } else {  // the same address: only the old records go
      int mfd = map_fd(m);
      map_counter **link = &map_counters[mfd];
      for (map_counter *c = *link; c; link = &c->next, c = c->next)
        if (c->ptr == m->ptr && c->len == m->len) {
          *link = c->next;
          S_ok_free(c, ev);
          break;
        }
      S_ok_free(m, ev);
    }
    h->map = n;
    h->value.Long = reinterpret_cast<s_int *>(static_cast<char *>(p) + d);
    h->nalloc = length;
  }
  h->length = length;
  if (h->map->mtype == S_M_SHARED) {
    char *data = reinterpret_cast<char *>(h->value.Long);
    if (data - static_cast<char *>(h->map->ptr) >= 8) {
      s_int n = length;
      std::memcpy(data - 8, &n, 8);
    }
  }
  return 1;
}

/* ---- reports ------------------------------------------------------------------ */

s_object *s_c_mmap(s_object *h) {
  s_evaluator *ev = S_evaluator;
  s_object *r = alcvec(S_MODE_LIST, 2, ev);
  if (!h || !h->map) {
    r->value.tree[0] = alcvec(S_MODE_CHARACTER, 0, ev);
    r->value.tree[1] = alcvec(S_MODE_INTEGER, 0, ev);
    return r;
  }
  s_mmap_struct *m = h->map;
  r->value.tree[0] = STRING_VECTOR(m->path ? m->path : "", ev);
  s_object *v = alcvec(S_MODE_INTEGER, 6, ev);
  v->value.Long[0] = static_cast<s_int>(reinterpret_cast<uintptr_t>(m->ptr));
  v->value.Long[1] = static_cast<s_int>(m->len);
  v->value.Long[2] = static_cast<s_int>(m->offset);
  v->value.Long[3] = m->prot;
  v->value.Long[4] = m->flags;
  v->value.Long[5] = m->pid;
  r->value.tree[1] = v;
  return r;
}

s_object *s_dump_map(s_object *all) {
  s_evaluator *ev = S_evaluator;
  bool every = all && all->length > 0 && (all->mode == S_MODE_LOGICAL || all->mode == S_MODE_INTEGER) &&
               all->value.Long[0] != 0 && all->value.Long[0] != S_INT_NA;
  std::vector<std::string> texts;
  char buf[64];
  auto add = [&](s_mmap_struct *m) {
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(m->len));
    texts.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(m->tag));
    texts.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "%ld", m->frame);
    texts.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(m->offset));
    texts.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m->ptr)));
    texts.emplace_back(buf);
    texts.emplace_back(!m->f ? "direct" : m->mtype == S_M_SHARED ? "shared" : m->mtype == S_M_COPY ? "copy" : "private");
    texts.emplace_back(m->f && m->path ? m->path : "<Memory map>");
  };
  if (ev->_evFrame_maps) {
    long lowest = every ? -dbStorageAllocated : 1;
    for (long f = highest_frame(ev); f >= lowest; f--)
      for (s_mmap_struct *m : maps_of(get_frame_map(f, ev))) add(m);
  }
  s_object *r = alcvec(S_MODE_CHARACTER, static_cast<long>(texts.size()), ev);
  for (size_t i = 0; i < texts.size(); i++) {
    char *t = static_cast<char *>(S_alloc(static_cast<long>(texts[i].size()) + 1, 1, ev));
    std::memcpy(t, texts[i].c_str(), texts[i].size() + 1);
    r->value.Char[i] = t;
  }
  return r;
}

void need_mapCleanup(void) {
  for (long fd = 0; fd < max_ctrs; fd++) {
    map_counter *c = map_counters[fd];
    while (c) {
      map_counter *next = c->next;
      S_ok_free(c, nullptr);
      c = next;
    }
  }
  if (map_counters) S_ok_free(map_counters, nullptr);
  map_counters = nullptr;
  max_ctrs = 0;
}

void pop_brk(void) {}

/* ---- faults in file maps --------------------------------------------------------- */

void s_map_label(s_mmap_struct *m, const char *label) {
  if (map_watch *w = m ? watch_of(m) : nullptr) copy_label(w->label, label);
}

int s_map_fault_take(const void *addr) {
  auto a = reinterpret_cast<uintptr_t>(addr);
  for (map_watch &w : watches) {
    if (w.dead || a < w.lo || a >= w.hi) continue;
    // Zero pages over the whole map, at the same address: the faulting
    // read goes on and nothing of the cut file is touched again.
    void *p = mmap(reinterpret_cast<void *>(w.lo), w.hi - w.lo, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return 0;
    w.dead = 1;
    if (!faults_pending) {
      size_t n = 0;
      for (; w.label[n] && n + 1 < sizeof fault_label; n++) fault_label[n] = w.label[n];
      fault_label[n] = '\0';
    }
    faults_pending = 1;
    faults_total = faults_total + 1;
    return 1;
  }
  return 0;
}

int s_map_fault_in(const void *p, size_t n) {
  auto a = reinterpret_cast<uintptr_t>(p);
  for (const map_watch &w : watches)
    if (!w.dead && a < w.hi && a + n > w.lo) return s_map_fault_take(reinterpret_cast<const void *>(w.lo));
  return 0;
}

long s_map_kill_cut(void) {
  long n = 0;
  for (map_watch &w : watches) {
    if (w.dead || !w.m->f) continue;
    struct stat st;
    int fd = S_newio_fileno(w.m->f);
    if (fd < 0 || fstat(fd, &st) != 0) continue;
    if (static_cast<off_t>(w.m->offset + w.m->len) <= st.st_size) continue;
    void *p = mmap(reinterpret_cast<void *>(w.lo), w.hi - w.lo, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    w.dead = 1;
    n++;
  }
  return n;
}

int s_map_fault_pending(void) { return faults_pending; }

void s_map_fault_clear(char *buf, size_t size) {
  if (buf && size) {
    size_t n = 0;
    for (; fault_label[n] && n + 1 < size; n++) buf[n] = fault_label[n];
    buf[n] = '\0';
  }
  faults_pending = 0;
}

int s_map_is_dead(const s_mmap_struct *m) {
  const map_watch *w = m ? watch_of(m) : nullptr;
  return w && w->dead;
}

long s_map_fault_count(void) { return faults_total; }
