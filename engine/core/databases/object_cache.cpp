/*
 * object_cache.cpp — the removable-object cache and the unhashed-object
 * list.
 *
 * A directory database reads an object from its file on first use and
 * keeps it in its table, in permanent storage.  Each such object is
 * recorded here; when the task ends (the evaluator closes) the records are
 * walked from the last back, each object its database still holds is freed
 * and the table gets the not-yet-read marker again, so a later use reads
 * the file anew.  Functions are never recorded (the function look-up keeps
 * them), nor are objects of temporary databases, objects that some frame
 * counts, or mapped data.  Objects dropped from a table while something
 * may still use them go on the unhashed list and are freed at the same
 * point, before the cache is emptied.
 */
#include "core/databases/object_cache.h"
#include "core/databases/packed_objects.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/databases/db_table.h"
#include "core/evaluator/embed.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"

namespace {

struct cached_entry {
  long slot;
  s_name *name;
  s_object *object;
};

bool cache_ready = false;
bool cache_refused = false;
std::vector<cached_entry> cached;   // capacity grows by 256 as the Part's arrays do
std::vector<s_object *> unhashed;

bool freeable_mode(const s_object *x) {
  if (!x) return false;
  if (x->mode == S_MODE_STRUCTURE) return true;
  if (s_has_components(x->mode)) return x->length > 0;
  return s_is_counted_mode(x->mode);
}

// In an evaluation frame (storage frame 1 or above)?
bool in_evaluation_frame(s_object *x, s_evaluator *ev) {
  long f = get_storage_frame(x, ev);
  return f >= 1 && f != S_FRAME_NOT_KNOWN;
}

void free_object(s_object *x, s_evaluator *ev) {
  x->frame = nullptr;
  try_to_free(x, -1, S_FRAME_PERMANENT, ev);
}

bool file_exists(const std::string &p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

extern "C" {

void s_cached_objects_init(void) {
  const char *off = std::getenv("S_NO_REMOVABLE_CACHE");
  if (off && *off) {
    cache_refused = true;
    return;
  }
  cached.clear();
  cached.reserve(256);
  cache_ready = true;
}

int s_is_mmap(s_object *x) {
  if (!x) return 0;
  if (x->map) return 1;
  if (s_has_components(x->mode))
    for (long i = 0; x->value.tree && i < x->length; i++)
      if (s_is_mmap(x->value.tree[i])) return 1;
  return 0;
}

int s_is_local_frame(s_object *x) {
  s_evaluator *ev = S_evaluator;
  if (!x) return 1;
  if (in_evaluation_frame(x, ev)) return 1;
  if (s_has_counted_data(x) && get_ref_count(x, ev) >= 0) return 1;
  if (s_has_components(x->mode))
    for (long i = 0; x->value.tree && i < x->length; i++)
      if (s_is_local_frame(x->value.tree[i])) return 1;
  return 0;
}

long s_cached_objects_add(long slot, s_name *name, s_object *object) {
  if (!cache_ready) {
    if (cache_refused) return -1;
    s_cached_objects_init();
    if (!cache_ready) return -1;
  }
  if (!object || object == dummy_db_ptr || object->mode == S_MODE_FUNCTION) return -1;
  s_db_entry *d = db_entry(slot);
  if (!d || d->temporary) return -1;
  if (s_is_local_frame(object) || s_is_mmap(object)) return -1;
  for (long i = static_cast<long>(cached.size()) - 1; i >= 0; i--)
    if (cached[i].object == object) return i;
  if (cached.size() == cached.capacity()) cached.reserve(cached.capacity() + 256);
  cached.push_back({slot, name, object});
  return static_cast<long>(cached.size()) - 1;
}

void s_cached_objects_removeAll(void) {
  s_evaluator *ev = S_evaluator;
  while (!cached.empty()) {
    cached_entry e = cached.back();
    cached.pop_back();
    s_db_entry *d = db_entry(e.slot);
    if (!d || !d->objects || !e.name) continue;
    s_object *held = reinterpret_cast<s_object *>(name_lookup(e.name, d->objects, nullptr));
    // Only the object recorded, still in its table (a later assignment has
    // replaced or marked the entry otherwise).
    if (held != e.object || !freeable_mode(held) || in_evaluation_frame(held, ev)) continue;
    if (ev && ev->notifications_on) {
      void *args[2] = {const_cast<char *>(e.name->text), held};
      if (S_SendClientMessage(7, 2, args) != 0) continue;
    }
    std::string file;
    if (d->type == S_DB_DIRECTORY && d->path) {
      char *fn = true_file_name(e.name->text, e.slot, 0, ev);
      if (fn) file = std::string(d->path) + "/" + fn;
    }
    free_object(held, ev);
    if (!file.empty() && file_exists(file)) {
      name_enter(e.name, d->objects, -1, reinterpret_cast<s_index>(dummy_db_ptr), ev);
    } else if (d->object_map &&
               object_lookup(e.name->text, -1, static_cast<s_objects_map *>(d->object_map), nullptr) > 0) {
      // read again from the packed file on next use
      name_enter(e.name, d->objects, -1, reinterpret_cast<s_index>(dummy_db_ptr), ev);
    } else {
      // No file to read it from again: the name must not point at freed
      // storage, so it leaves the table.
      name_unhash(e.name, d->objects, ev);
      const char *dbg = std::getenv("S_TEST_DB_BUG");
      if (dbg && std::strcmp(dbg, "yes") == 0)
        std::fprintf(stderr, "cached object \"%s\" freed, but its file \"%s\" is not in \"%s\"\n", e.name->text,
                     file.c_str(), d->path ? d->path : "");
    }
  }
}

void s_unhashed_init(void) {
  unhashed.clear();
  unhashed.reserve(128);
}

long s_unhashed_add(s_object *object) {
  if (unhashed.capacity() == 0) s_unhashed_init();
  if (!object || object == dummy_db_ptr || s_is_local_frame(object) || s_is_mmap(object)) return -1;
  for (long i = static_cast<long>(unhashed.size()) - 1; i >= 0; i--)
    if (unhashed[i] == object) return i;
  if (unhashed.size() == unhashed.capacity()) unhashed.reserve(unhashed.capacity() + 128);
  unhashed.push_back(object);
  return static_cast<long>(unhashed.size()) - 1;
}

void s_unhashed_removeAll(void) {
  s_evaluator *ev = S_evaluator;
  while (!unhashed.empty()) {
    s_object *x = unhashed.back();
    unhashed.pop_back();
    if (freeable_mode(x) && !in_evaluation_frame(x, ev)) free_object(x, ev);
  }
  s_cached_objects_removeAll();
}

}  // extern "C"
