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
/* False when the object of a name in database slot would be read from a
 * file that does not begin as an object file does (a damaged or foreign
 * file under the name); true otherwise, read or not. */
bool object_file_begins_well(s_name *name, long slot, s_evaluator *ev);
/* A function look-up's read of name in a database: an object file that
 * cannot be read (cut short, damaged) is passed over with a warning (once
 * a session), so that it hides no definition further along. */
s_object *read_function_candidate(s_name *name, long slot, s_evaluator *ev);
/* A name from database db, or (db -2) along the search list. */
S_EXPORT s_object *read_data(s_name *name, int keep, long depth, long frame, long db, int meta,
                             s_evaluator *ev);
S_EXPORT int mode_ok(s_object *obj, long mode);
/* The warning about a function defined in two databases (slots). */
S_EXPORT void do_function_conflict(const char *name, long first_db, long new_db, s_evaluator *ev);
/* Warns about later definitions of a function found at search position
 * index found_at, as the conflicts.ok option asks. */
S_EXPORT void check_function_conflicts(s_name *name, long found_at, s_evaluator *ev);
S_EXPORT long which_comp(const char *name, s_object *list);
S_EXPORT s_object *find_comp(s_object *list, const char *name);
/* A name read from the system databases (those holding "__Objects"). */
S_EXPORT s_object *find_sysdb_data(s_name *name, long depth, int meta, s_evaluator *ev);
/* .Internal: args[0] one name, args[1] a flag: the object from the system
 * databases; missing, the text "<name> not found" (flag set) or that error. */
S_EXPORT s_object *S_get_system_object(s_object *call, s_object *args, s_evaluator *ev);
/* .Call: the class name of each named object (NA when there is none),
 * from the search list (where NULL) or one database; headers only. */
S_EXPORT s_object *s_get_object_class(s_object *names, s_object *where, s_object *meta);
/* The .Internal routine behind get (0, 1, 2) and exists (10, 11, 12). */
S_EXPORT s_object *S_get(s_object *call, s_object *args, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
