/*
 * object_cache.h — the lists that let objects read from databases be freed
 * again: the removable-object cache (objects a directory database read
 * from its files and keeps in its table) and the unhashed-object list
 * (objects dropped from a table while something may still use them).
 */
#ifndef VOREL_DATABASES_OBJECT_CACHE_H
#define VOREL_DATABASES_OBJECT_CACHE_H

#include "core/evaluator/evaluator.h"

extern "C" {
S_EXPORT void s_cached_objects_init(void);
/* Records an object that database `slot` read and keeps under `name`;
 * returns its index, or -1 when it is not one that can be freed. */
S_EXPORT long s_cached_objects_add(long slot, s_name *name, s_object *object);
/* Frees every recorded object its database still holds and puts the
 * not-yet-read marker back, so the next use reads the file again. */
S_EXPORT void s_cached_objects_removeAll(void);
S_EXPORT void s_unhashed_init(void);
S_EXPORT long s_unhashed_add(s_object *object);
/* Frees the unhashed objects, then empties the removable-object cache. */
S_EXPORT void s_unhashed_removeAll(void);
S_EXPORT int s_is_mmap(s_object *object);
S_EXPORT int s_is_local_frame(s_object *object);
}

#endif
