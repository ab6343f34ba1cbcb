/*
 * packed_objects.h — the packed object file "__Objects" of booted library
 * chapters (see packed_objects.cpp for its layout).
 */
#ifndef VOREL_CORE_DATABASES_PACKED_OBJECTS_H
#define VOREL_CORE_DATABASES_PACKED_OBJECTS_H

#include "core/databases/db_table.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_objects_map;
/* The slot count for n entries: 17, or the smallest prime not below 3n. */
S_EXPORT long objects_table_size(long n);
/* Writes an "__Objects" file at path: objects[j] (named names[j]) under the
 * alias aliases[j] (null: the names); returns the names.  An alias given
 * twice is one entry, for the last name given under it; a name given twice
 * is one object, the last given. */
S_EXPORT s_object *put_objects(s_object *names, s_object *aliases, s_object *objects, const char *path,
                               s_evaluator *ev);
/* Maps the "__Objects" file of a directory database. */
S_EXPORT struct s_objects_map *db_objects_map(s_db_entry *db, const char *path, s_evaluator *ev);
/* The image offset of a name (probe -1: computed), 0 when absent or removed;
 * *slot receives its slot. */
S_EXPORT long object_lookup(const char *name, long probe, struct s_objects_map *map, long *slot);
S_EXPORT s_object *db_obj_from_map(struct s_objects_map *map, long image_offset, int full, s_evaluator *ev);
S_EXPORT void db_rm_from_map(const char *name, struct s_objects_map *map, long slot, s_evaluator *ev);
/* True when an object of a directory database has an object file of its own. */
S_EXPORT int has_own_file(const char *name, long slot, s_db_entry *d, s_evaluator *ev);
S_EXPORT void objects_map_release(struct s_objects_map *map);
/* The names of the live entries of a database's map, in slot order, as a
 * character vector (length 0 without a map); a count of live entries that
 * the slots do not bear out is warned of. */
S_EXPORT s_object *object_table_strings(s_db_entry *db, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
