/*
 * db_write.h — storing objects into databases, committing permanent
 * assignments, removing objects and backing up object files.
 */
#ifndef VOREL_CORE_DATABASES_DB_WRITE_H
#define VOREL_CORE_DATABASES_DB_WRITE_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes value as the object file of name in directory dir (database db,
 * or a bare directory when db is negative). */
S_EXPORT void put_in_dir(const char *name, const char *dir, s_object *value, long db,
                         s_evaluator *ev);
/* Puts the file of an object into "__init" or "__prev" of its directory;
 * with keep_original the file stays where it is (a hard link is made).
 * True when a backup directory took it. */
S_EXPORT int S_backup_datafile(const char *kind, const char *name, long db, const char *directory,
                               const char *file, int keep_original, s_evaluator *ev);
/* Removes name from database db; true when removed. */
S_EXPORT int do_rm(const char *name, long db, int quiet, s_evaluator *ev);
/* Removes a local variable from evaluation frame f (1 or above): its slot
 * is unset and the name stays in the frame's table.  A name not bound
 * there is warned of (false); an argument of the frame's call is refused. */
S_EXPORT int S_remove_from_frame(long f, s_name *name, s_evaluator *ev);
/* The store step of an object database: the table and the database's list
 * get a copy of the value; returns the copy. */
S_EXPORT s_object *put_db_object_component(const char *name, long db, s_object *value, s_evaluator *ev);
/* Assigns a copy of the object permanently to the name (committed with the task). */
S_EXPORT void assign_for_dbsave(const char *name, s_object *object, s_evaluator *ev);
/* Saves a modified database: an object database's list goes to the working
 * data under name (made up as ".Save.<name>.<slot>" when null). */
S_EXPORT void db_save(long slot, const char *name, s_evaluator *ev);
/* At the end of the session: saves every modified database but the
 * working data, as detaching it would (an object database is committed
 * to the working data as ".Save.<name>.<slot>"). */
S_EXPORT void data_wrap(s_evaluator *ev);
/* Commits (0) or discards (nonzero) the pending permanent assignments. */
S_EXPORT void commit_assigns(int discard, s_evaluator *ev);
S_EXPORT s_object *S_remove(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_put(s_object *call, s_object *args, s_evaluator *ev);
/* The old form of element names, for the old dump format: the elements of
 * a structure's list data part take the names of its names component (the
 * second component of class "named", else ".Names") on their own headers.
 * Changes the object in place; a structure whose data part is not a list,
 * or that has no names, is left alone. */
S_EXPORT void make_old_names(s_object *object);

#ifdef __cplusplus
}

#include <string>

/* Removes, once per directory and session, the temporary files of object
 * writes in dir whose writers have since died (a live writer's are kept). */
void remove_stale_temporaries(const std::string &dir);

/* A store into a directory that could not write the disk (full, past the
 * file-size limit, not writable).  While store_failures_soft is above 0
 * such a failure is thrown as this, with its message, instead of stopping:
 * the commit then keeps the value in the session and goes on with the
 * others.  Nothing is left half written either way. */
struct s_store_failure {
  std::string message;
  int error = 0;  // the system's error number of the failed write, 0 when none
};
extern int store_failures_soft;
[[noreturn]] void store_failed(s_evaluator *ev, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* At the end of the session: says which values of the session could not
 * be stored in the working data and so end with it. */
void report_unsaved_at_exit(s_evaluator *ev);

#include <vector>
/* The names whose values wait for a commit that can store them (kept in
 * the session only), in the order they failed; and the entry of a name
 * whose value a new process took over from a session dump. */
const std::vector<std::string> &waiting_values(void);
void waiting_value_add(const char *name);
#endif

#endif
