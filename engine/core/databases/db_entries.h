/*
 * db_entries.h — database entry points that S code reaches by name: the
 * default read and write methods of user-defined databases, direct access
 * to an object's file data, and the listing of a directory's object files.
 */
#ifndef VOREL_CORE_DATABASES_DB_ENTRIES_H
#define VOREL_CORE_DATABASES_DB_ENTRIES_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
#include <string>
#include <vector>
extern "C" {
#endif

/* Internal routine, args (database, name): a list or structure gives its
 * component of that name; a directory path (not attached) gives the object
 * of that name read from its file (NULL when it has none). */
S_EXPORT s_object *db_read_default(s_object *call, s_object *args, s_evaluator *ev);
/* Internal routine, args (database, name, value): a directory path gets
 * the object file (the void object is returned); a list gets the component
 * of that name set, and the new list is returned. */
S_EXPORT s_object *db_write_default(s_object *call, s_object *args, s_evaluator *ev);
/* The object named by a string, read from the database `where` (the
 * search list when empty) with its vectors mapped from its file for
 * reading and writing and shared with the file: changing them changes it. */
S_EXPORT s_object *get_direct(s_object *name, s_object *where);
/* The names of the object files in a directory (entries whose names are
 * usable object names for its naming kind; subdirectories and the packed
 * "__Objects" file are no object files); fs_type 0 finds the kind first. */
S_EXPORT s_object *s_c_dirnames(const char *path, int fs_type, s_evaluator *ev);
/* The same for a character vector of length 1. */
S_EXPORT s_object *s_dbobjects_directory(s_object *directory);
/* True when a data database of the search list holds exactly this object
 * (the same header) under this name in its table, the first position
 * winning; *slot_out (when given) receives its slot.  A null object, an
 * empty name or a database without a table gives false. */
S_EXPORT int db_find_named(long *slot_out, s_object *object, const char *name, s_evaluator *ev);
/* When db_find_named finds it, removes the name from that database. */
S_EXPORT int db_remove_named(long *slot_out, s_object *object, const char *name, s_evaluator *ev);
/* Whether an object of that name exists (its header is read, not its
 * values): where1 - 1 is the where code, 0 the session data database, a
 * positive k the data database at search position k, -1 the whole search
 * list and -3 the system databases. */
S_EXPORT int S_do_search(const char *name, long where1);
/* With S_LOGFILE set, a data frame read from (verb "Reading") or stored
 * into (verb "Storing") database slot db is noted in the session log:
 * its rows and columns, its name and the database's name. */
S_EXPORT void log_database(s_object *object, const char *name, const char *verb, long db, s_evaluator *ev);

#ifdef __cplusplus
}

/* s_c_dirnames's listing as strings. */
std::vector<std::string> dir_object_names(const std::string &dir, int fs_type, s_evaluator *ev);
#endif

#endif
