/*
 * db_read.h — reading objects through the search list, and the lookups by
 * name behind get and exists.
 */
#ifndef VOREL_CORE_DATABASES_DB_READ_H
#define VOREL_CORE_DATABASES_DB_READ_H

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The message of the last header read that was not an object file. */
extern const char *last_header_message;

/* The object of a name in database slot (read from its file on first use);
 * depth 0 reads only the header; keep caches a full read. */
S_EXPORT s_object *read_in_db(s_name *name, long slot, long depth, int keep, s_evaluator *ev);
/* A name from database db, or (db -2) along the search list. */
S_EXPORT s_object *read_data(s_name *name, int keep, long depth, long frame, long db, int meta,
                             s_evaluator *ev);
S_EXPORT int mode_ok(s_object *obj, long mode);
S_EXPORT long which_comp(const char *name, s_object *list);
S_EXPORT s_object *find_comp(s_object *list, const char *name);
/* The .Internal routine behind get (0, 1, 2) and exists (10, 11, 12). */
S_EXPORT s_object *S_get(s_object *call, s_object *args, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
