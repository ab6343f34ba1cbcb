/*
 * packed_objects.cpp — the packed object file "__Objects": all objects of a
 * booted library chapter in one file, found through a hash table at its
 * start.
 *
 * Layout (8-byte longs, native order): at 0 an object image of an integer
 * vector of length S + 1 (element 0 the number of live entries, element
 * 1 + k the offset of the entry in slot k, 0 for an empty slot); then the
 * entries, each at a multiple of 8: the offset of its object's image (0
 * once removed), the name's probe (charmash), the name with its NUL, the
 * image when this entry is the first to name the object (aliases share
 * one image), zero padding to 8.  A slot search starts at probe mod S and
 * steps by S/2 mod S.
 *
 * An attached file is mapped read-only: look-ups read the slot table and
 * the entries in place and never trust an offset that points outside the
 * file.  Objects are read from their images with the object-file reader,
 * which checks every count against the file.  Removal zeroes the entry's
 * image offset and lowers the live count in the file itself.
 */
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/databases/fd_reserve.h"
#include "core/databases/db_table.h"
#include "core/databases/object_file.h"
#include "core/evaluator/classes/verify.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"

extern "C" {
struct s_objects_map {
  const unsigned char *base;  /* the mapping */
  size_t size;                /* bytes mapped (the file's size at attach) */
  long slots_at;              /* file offset of slot 0 of the table */
  long nslots;                /* S */
  long live;                  /* live entries */
  long entries_at_attach;
  std::string *path;
};
S_EXPORT long objects_table_size(long n);
S_EXPORT s_object *put_objects(s_object *names, s_object *aliases, s_object *objects, const char *path,
                               s_evaluator *ev);
S_EXPORT s_objects_map *db_objects_map(s_db_entry *db, const char *path, s_evaluator *ev);
S_EXPORT long object_lookup(const char *name, long probe, s_objects_map *map, long *slot);
S_EXPORT s_object *db_obj_from_map(s_objects_map *map, long image_offset, int full, s_evaluator *ev);
S_EXPORT void db_rm_from_map(const char *name, s_objects_map *map, long slot, s_evaluator *ev);
S_EXPORT void s_set_db_rm_from_map_flag(s_int *value);
S_EXPORT void objects_map_release(s_objects_map *map);
S_EXPORT s_object *object_table_strings(s_db_entry *db, s_evaluator *ev);
S_EXPORT void set_db_file_position(long pos);
}

namespace {

long rm_from_map_flag = 0;

bool is_prime(long n) {
  if (n < 2) return false;
  for (long d = 2; d * d <= n; d++)
    if (n % d == 0) return false;
  return true;
}

long get_long(const s_objects_map *m, long off) {
  s_int v;
  std::memcpy(&v, m->base + off, 8);
  return v;
}

/* An entry offset that lies inside the file with room for its fixed part. */
bool entry_ok(const s_objects_map *m, long e) {
  return e >= m->slots_at + 8 * m->nslots && e % 8 == 0 && static_cast<size_t>(e) + 17 <= m->size;
}

void pwrite_all(int fd, const void *p, size_t n, off_t at, const char *label, s_evaluator *ev) {
  const char *c = static_cast<const char *>(p);
  while (n) {
    ssize_t k = pwrite(fd, c, n, at);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) S_error_ev(ev, "Problem writing __Objects (%s): %s", label, std::strerror(errno));
    c += k;
    n -= static_cast<size_t>(k);
    at += k;
  }
}

}  // namespace

long objects_table_size(long n) {
  if (3 * n <= 16) return 17;
  long s = 3 * n;
  while (!is_prime(s)) s++;
  return s;
}

s_object *put_objects(s_object *names, s_object *aliases, s_object *objects, const char *path, s_evaluator *ev) {
  int fd = db_open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) S_error_ev(ev, "can't open file \"%s\" for Objects structure", path);
  struct closer {
    int fd;
    ~closer() { db_close(fd); }
  } c{fd};
  // A write that fails part way (a full disk, a dump out of order) leaves
  // no file: a partial one would attach as a table of no objects.
  struct partial_file {
    const char *path;
    bool whole = false;
    ~partial_file() {
      if (!whole) unlink(path);
    }
  } partial{path};
  names = coevec(names, S_MODE_CHARACTER, 1, 1, ev);
  aliases = aliases ? coevec(aliases, S_MODE_CHARACTER, 1, 1, ev) : names;
  if (aliases->length != names->length) {
    S_warning_ev(ev, "unequal number of names (%ld) and aliases (%ld); will ignore aliases", names->length,
                 aliases->length);
    aliases = names;
  }
  // The entries written: each alias once, where it first comes, naming
  // the last object given under it; an object named twice is the last
  // value given for that name.  (A boot dump that holds a name twice
  // restores it as stores would: the later value replaces the earlier.)
  // The count at the file's start is then the number of entries the slots
  // hold.
  std::unordered_map<std::string, long> last_of_alias, last_of_name;
  auto text = [](s_object *v, long j) { return std::string(v->value.Char[j] ? v->value.Char[j] : ""); };
  for (long j = 0; j < names->length; j++) {
    last_of_alias[text(aliases, j)] = j;
    last_of_name[text(names, j)] = j;
  }
  std::vector<long> entries;
  for (long j = 0; j < names->length; j++) {
    auto first = last_of_alias.find(text(aliases, j));
    if (first->second < 0) continue;  // written already, where it first came
    entries.push_back(first->second);
    first->second = -1;
  }
  long n = static_cast<long>(entries.size());
  long S = objects_table_size(n);
  std::vector<s_int> table(static_cast<size_t>(S) + 1, 0);
  table[0] = n;
  // the map object: an integer vector of length S + 1
  s_object *map = alcvec(S_MODE_INTEGER, S + 1, ev);
  for (long i = 0; i <= S; i++) map->value.Long[i] = table[static_cast<size_t>(i)];
  put_to_fd(map, fd, "__Objects", ev);
  off_t end = lseek(fd, 0, SEEK_END);
  long slots_at = static_cast<long>(end) - 8 * S;  // element 1 onwards
  std::unordered_map<std::string, long> written;
  long e = static_cast<long>(end);
  e = (e + 7) / 8 * 8;
  for (long j : entries) {
    std::string a = text(aliases, j);
    std::string m = text(names, j);
    // the slot: the first free one of the alias's probe sequence
    long probe = charmash(a.c_str());
    long k = (probe % S + S) % S;
    while (table[static_cast<size_t>(k) + 1] != 0) k = (k + S / 2) % S;
    table[static_cast<size_t>(k) + 1] = e;
    s_int zero = 0, p = probe;
    pwrite_all(fd, &zero, 8, e, "entry", ev);
    pwrite_all(fd, &p, 8, e + 8, "probe", ev);
    pwrite_all(fd, a.c_str(), a.size() + 1, e + 16, "name", ev);
    long f = e + 16 + static_cast<long>(a.size()) + 1;
    long next = f;
    auto w = written.find(m);
    if (w == written.end()) {
      long i = last_of_name[m];
      if (i >= objects->length) S_error_ev(ev, "Error in symbolic dump for __Objects: expected name \"%s\", found \"%s\"", m.c_str(), "");
      s_object *obj = objects->value.tree[i];
      const char *found = obj && obj->name ? obj->name : "";
      if (m != found)
        S_error_ev(ev, "Error in symbolic dump for __Objects: expected name \"%s\", found \"%s\"", m.c_str(), found);
      lseek(fd, f, SEEK_SET);
      put_to_fd(obj, fd, m.c_str(), ev);
      next = static_cast<long>(lseek(fd, 0, SEEK_CUR));
      written[m] = f;
      if (std::getenv("DEBUG_BOOTING")) std::printf("Object %ld (%s) mem_size is %ld\n", i, m.c_str(), 0L);
    } else {
      f = w->second;
    }
    long padded = (next + 7) / 8 * 8;
    if (padded > next) {
      char zeros[8] = {0};
      pwrite_all(fd, zeros, static_cast<size_t>(padded - next), next, "padding", ev);
    }
    s_int fv = f;
    pwrite_all(fd, &fv, 8, e, "entry", ev);
    e = padded;
  }
  pwrite_all(fd, table.data(), 8 * table.size(), slots_at - 8, "table", ev);
  partial.whole = true;
  return names;
}

s_objects_map *db_objects_map(s_db_entry *db, const char *path, s_evaluator *ev) {
  const char *dbname = db && db->name ? db->name : "<unnamed>";
  // Opened without waiting, as every object file is: a FIFO or a device in
  // the place of "__Objects" must not block the attach.
  int fd = db_open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) S_error_ev(ev, "can't open database \"%s\", file \"%s\": %s", dbname, path, std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    db_close(fd);
    S_error_ev(ev, "%s: %s", "Not an S object (not a regular file)", path);
  }
  if (st.st_size < 48) {
    db_close(fd);
    S_error_ev(ev, "%s: %s", "Not an S object", path);
  }
  size_t size = static_cast<size_t>(st.st_size);
  void *p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  db_close(fd);
  if (p == MAP_FAILED) S_error_ev(ev, "can't open database \"%s\", file \"%s\": %s", dbname, path, std::strerror(errno));
  const unsigned char *b = static_cast<const unsigned char *>(p);
  auto fail = [&](const char *msg) {
    munmap(p, size);
    S_error_ev(ev, "%s: %s", msg, path);
  };
  int width = 0;
  init_object_headers();
  if (header_eq(b, &width) < 3 || width != 8) fail("Not an S object");
  uint32_t l;
  std::memcpy(&l, b + 8, 4);
  if (l > 65536) {
    munmap(p, size);
    S_error_ev(ev, "Cannot attach database because file \"%s\" has wrong byte order", path);
  }
  long off = 12 + static_cast<long>(l);
  off = (off + 7) / 8 * 8;
  if (static_cast<size_t>(off) + 24 > size) fail("Not an S object");
  s_int mode, length;
  std::memcpy(&mode, b + off, 8);
  std::memcpy(&length, b + off + 8, 8);
  long live_at = off + 16;
  // the slots must fit in the file: compared as a count, so that a huge
  // length cannot wrap the byte total round to a small one
  if (mode != S_MODE_INTEGER || length < 2 || static_cast<size_t>(length) > (size - static_cast<size_t>(live_at)) / 8)
    fail("Not an S object");
  auto *m = new s_objects_map;
  m->base = b;
  m->size = size;
  m->slots_at = live_at + 8;
  m->nslots = length - 1;
  m->live = get_long(m, live_at);
  m->entries_at_attach = m->live;
  m->path = new std::string(path);
  return m;
}

long object_lookup(const char *name, long probe, s_objects_map *m, long *slot) {
  if (!m || m->nslots < 1) return 0;
  if (probe < 0) probe = charmash(name);
  long S = m->nslots, start = (probe % S + S) % S, k = start;
  do {
    long e = get_long(m, m->slots_at + 8 * k);
    if (e == 0) return 0;
    if (entry_ok(m, e) && get_long(m, e + 8) == probe) {
      const char *nm = reinterpret_cast<const char *>(m->base + e + 16);
      size_t room = m->size - static_cast<size_t>(e) - 16;
      if (strnlen(nm, room) < room && !std::strcmp(nm, name)) {
        if (slot) *slot = k;
        long f = get_long(m, e);
        return f > 0 && static_cast<size_t>(f) < m->size ? f : 0;
      }
    }
    k = (k + S / 2) % S;
  } while (k != start && S / 2 > 0);
  return 0;
}

s_object *object_table_strings(s_db_entry *db, s_evaluator *ev) {
  auto *m = db ? static_cast<s_objects_map *>(db->object_map) : nullptr;
  std::vector<const char *> found;
  if (m)
    for (long k = 0; k < m->nslots; k++) {
      long e = get_long(m, m->slots_at + 8 * k);
      if (!entry_ok(m, e) || get_long(m, e) == 0) continue;
      const char *nm = reinterpret_cast<const char *>(m->base + e + 16);
      size_t room = m->size - static_cast<size_t>(e) - 16;
      if (strnlen(nm, room) < room) found.push_back(nm);
    }
  long n = static_cast<long>(found.size());
  // the file's count of live entries is what its writer and removals kept;
  // a file whose slots say otherwise is damaged (or was written by an
  // older writer that counted a name given twice), and its names are those
  // the slots hold
  if (m && n != m->live)
    S_warning_ev(ev, "inconsistent objects table for database %s: expected %ld entries in data table, found %ld",
                 db->name && *db->name ? db->name : db->path, m->live, n);
  s_object *r = alcvec(S_MODE_CHARACTER, n, ev);
  for (long k = 0; k < n; k++) r->value.Char[k] = c_s_cpy(found[static_cast<size_t>(k)], ev);
  return r;
}

s_object *db_obj_from_map(s_objects_map *m, long image_offset, int full, s_evaluator *ev) {
  if (open_db_file(m->path->c_str(), "r") < 0)
    S_error_ev(ev, "can't open database file \"%s\": %s", m->path->c_str(), std::strerror(errno));
  struct popper {
    ~popper() { close_db_file(); }
  } pop;
  set_db_file_position(image_offset);
  if (full) {
    s_object *obj = read_from_file(ev);
    if (obj) verify_object_or_unclass(obj, ev->_S_options && ev->_S_options->S_verify_level < 0 ? 0 : 1);
    return obj;
  }
  s_object *obj = New_vector(ev);
  if (const char *msg = read_header(obj, ev)) S_error_ev(ev, "%s: %s", msg, m->path->c_str());
  return obj;
}

void db_rm_from_map(const char *name, s_objects_map *m, long slot, s_evaluator *ev) {
  if (!m || !m->base) S_error_ev(ev, "internal error: invalid database map for removal of \"%s\"", name);
  long e = get_long(m, m->slots_at + 8 * slot);
  if (e < m->nslots) S_error_ev(ev, "internal error: __Objects table entry too small (%ld)", e);
  m->live--;
  int fd = db_open(m->path->c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    db_close(fd);
    fd = -1;
  }
  if (fd < 0) S_error_ev(ev, "can't write on \"%s\" to remove objects; not removed", m->path->c_str());
  struct closer {
    int fd;
    ~closer() { db_close(fd); }
  } c{fd};
  s_int zero = 0;
  pwrite_all(fd, &zero, 8, e, "marking object removed in __Objects", ev);
  s_int live;
  if (pread(fd, &live, 8, m->slots_at - 8) != 8) S_error_ev(ev, "Problem reading __Objects (%s)", "decrementing no. of entries in __Objects");
  live--;
  pwrite_all(fd, &live, 8, m->slots_at - 8, "decrementing no. of entries in __Objects", ev);
  // The read-only mapping is private: it keeps the entry; the caller drops
  // the name from the database's table, and reads of the file see it gone.
}

void s_set_db_rm_from_map_flag(s_int *value) {
  long old = rm_from_map_flag;
  if (*value >= 0) rm_from_map_flag = *value;
  *value = old;
}

void objects_map_release(s_objects_map *m) {
  if (!m) return;
  if (m->base) munmap(const_cast<unsigned char *>(m->base), m->size);
  delete m->path;
  delete m;
}
