/*
 * bdl_hooks.cpp — the hooks of the outside large-data library.
 *
 * The library installs all nine hooks by one call; the engine calls them at
 * fixed points of reading, writing, removing and committing objects.  With
 * no library every hook point does nothing, and the library's cache
 * objects are written and read with an empty first component (what it
 * names lives outside the engine and means nothing without the library).
 */
#include "core/databases/bdl_hooks.h"

#include <cstring>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"

s_bdl_memref_hook g_bdl_memref_hook_fn = nullptr;
s_bdl_read_values_hook g_bdl_read_values_hook_fn = nullptr;
s_bdl_put_values_hook g_bdl_put_values_hook_fn = nullptr;
s_bdl_put_in_dir_hook g_bdl_put_in_dir_hook_fn = nullptr;
s_bdl_do_rm_hook g_bdl_do_rm_hook_fn = nullptr;
s_bdl_commit_assigns_hook g_bdl_commit_assigns_hook_fn = nullptr;
s_bdl_dump_hook g_bdl_dput_to_file_hook_fn = nullptr;
s_bdl_dump_hook g_bdl_dget_from_file_hook_fn = nullptr;
s_bdl_create_memref_hook g_bdl_create_memref_hook_fn = nullptr;

int bdl_is_enabled(void) { return g_bdl_read_values_hook_fn != nullptr; }

void bdl_set_hook_fns(s_bdl_read_values_hook read_values, s_bdl_put_values_hook put_values,
                      s_bdl_put_in_dir_hook put_in_dir, s_bdl_do_rm_hook do_rm,
                      s_bdl_commit_assigns_hook commit_assigns, s_bdl_dump_hook dput_to_file,
                      s_bdl_dump_hook dget_from_file, s_bdl_create_memref_hook create_memref,
                      s_bdl_memref_hook memref) {
  g_bdl_read_values_hook_fn = read_values;
  g_bdl_put_values_hook_fn = put_values;
  g_bdl_put_in_dir_hook_fn = put_in_dir;
  g_bdl_do_rm_hook_fn = do_rm;
  g_bdl_commit_assigns_hook_fn = commit_assigns;
  g_bdl_dput_to_file_hook_fn = dput_to_file;
  g_bdl_dget_from_file_hook_fn = dget_from_file;
  g_bdl_create_memref_hook_fn = create_memref;
  g_bdl_memref_hook_fn = memref;
}

void S_bdl_is_enabled(s_int *out) {
  if (out) *out = bdl_is_enabled() ? 1 : 0;
}

long S_bdl_create_memref(void *a, void *b, void *c, void *d) {
  return g_bdl_create_memref_hook_fn ? g_bdl_create_memref_hook_fn(a, b, c, d) : 0;
}

int bdl_is_cache_object(s_object *obj) {
  if (!obj || obj->mode != S_MODE_LIST || obj->length < 1 || !obj->value.tree) return 0;
  if (!obj->Class || !obj->Class->name || std::strcmp(obj->Class->name, "bdInternalCache")) return 0;
  s_object *first = obj->value.tree[0];
  return first && first->mode == S_MODE_CHARACTER && first->length > 0;
}

s_object *bdl_object_to_write(s_object *obj, s_evaluator *ev) {
  if (bdl_is_enabled()) {
    if (!g_bdl_put_values_hook_fn) S_error_ev(ev, "Shouldn't happen: bdl_is_enabled() && g_bdl_put_values_hook_fn==NULL");
    return g_bdl_put_values_hook_fn(obj);
  }
  s_object *copy = copy_data(obj, nullptr, ev);
  s_object *empty = alcvec(S_MODE_CHARACTER, 0, ev);
  empty->name = copy->value.tree[0]->name;
  copy->value.tree[0] = empty;
  return copy;
}

void bdl_object_was_read(s_object *obj, const char *dir, s_evaluator *ev) {
  if (bdl_is_enabled()) {
    if (!g_bdl_read_values_hook_fn) S_error_ev(ev, "Shouldn't happen: bdl_is_enabled() && g_bdl_read_values_hook_fn==NULL");
    g_bdl_read_values_hook_fn(obj, dir);
    return;
  }
  s_object *empty = alcvec(S_MODE_CHARACTER, 0, ev);
  empty->name = obj->value.tree[0]->name;
  obj->value.tree[0] = empty;
}
