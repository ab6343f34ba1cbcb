/*
 * bdl_hooks.h — the hooks through which an outside large-data library
 * takes part in the life of its raw blocks (blocks that begin with the
 * marker bytes "!Z9a").  The library installs them; without it they are
 * null and the engine does without.
 */
#ifndef VOREL_CORE_DATABASES_BDL_HOOKS_H
#define VOREL_CORE_DATABASES_BDL_HOOKS_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* (data, -1): a marked block is released; (data, 0): is it one of the
 * library's (non-zero: yes); (copy's data, 1): a marked block was copied. */
typedef long (*s_bdl_memref_hook)(void *data, long what);
/* (cache object, directory of the database read or null). */
typedef void (*s_bdl_read_values_hook)(s_object *obj, const char *dir);
/* (cache object): the object to write in its place. */
typedef s_object *(*s_bdl_put_values_hook)(s_object *obj);
/* (file name, directory, 0 before the write / 1 after it). */
typedef void (*s_bdl_put_in_dir_hook)(const char *file, const char *dir, long after);
/* (file name, directory) of an object file being removed. */
typedef void (*s_bdl_do_rm_hook)(const char *file, const char *dir);
/* (commit flag): what the commit returns. */
typedef long (*s_bdl_commit_assigns_hook)(long flag);
/* (object) written to or read from a data-dump file. */
typedef s_object *(*s_bdl_dump_hook)(s_object *obj);
/* The arguments of S_bdl_create_memref, passed on. */
typedef long (*s_bdl_create_memref_hook)(void *a, void *b, void *c, void *d);

extern s_bdl_memref_hook g_bdl_memref_hook_fn;
extern s_bdl_read_values_hook g_bdl_read_values_hook_fn;
extern s_bdl_put_values_hook g_bdl_put_values_hook_fn;
extern s_bdl_put_in_dir_hook g_bdl_put_in_dir_hook_fn;
extern s_bdl_do_rm_hook g_bdl_do_rm_hook_fn;
extern s_bdl_commit_assigns_hook g_bdl_commit_assigns_hook_fn;
extern s_bdl_dump_hook g_bdl_dput_to_file_hook_fn;
extern s_bdl_dump_hook g_bdl_dget_from_file_hook_fn;
extern s_bdl_create_memref_hook g_bdl_create_memref_hook_fn;

/* 1 when the large-data library has installed its hooks. */
S_EXPORT int bdl_is_enabled(void);
/* Installs all nine hooks at once (null uninstalls). */
S_EXPORT void bdl_set_hook_fns(s_bdl_read_values_hook read_values, s_bdl_put_values_hook put_values,
                               s_bdl_put_in_dir_hook put_in_dir, s_bdl_do_rm_hook do_rm,
                               s_bdl_commit_assigns_hook commit_assigns, s_bdl_dump_hook dput_to_file,
                               s_bdl_dump_hook dget_from_file, s_bdl_create_memref_hook create_memref,
                               s_bdl_memref_hook memref);
/* By reference: 1 or 0 (enabled). */
S_EXPORT void S_bdl_is_enabled(s_int *out);
S_EXPORT long S_bdl_create_memref(void *a, void *b, void *c, void *d);
/* True for a large-data cache object: a list of class "bdInternalCache"
 * whose first component is a non-empty character vector. */
S_EXPORT int bdl_is_cache_object(s_object *obj);
/* What is written for a cache object: the put-values hook's result when
 * the library is enabled, else a copy with an empty first component. */
S_EXPORT s_object *bdl_object_to_write(s_object *obj, struct s_evaluator *ev);
/* After a cache object was read: the read-values hook, or an empty first
 * component. */
S_EXPORT void bdl_object_was_read(s_object *obj, const char *dir, struct s_evaluator *ev);

/* True when a raw block begins with the large-data marker bytes. */
static inline int s_bdl_marked(const void *data, long bytes) {
  const unsigned char *b = (const unsigned char *)data;
  return data && bytes >= 4 && b[0] == 0x21 && b[1] == 0x5A && b[2] == 0x39 && b[3] == 0x61;
}

#ifdef __cplusplus
}
#endif

#endif
