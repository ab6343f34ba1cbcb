/*
 * lookup.h — what the evaluator asks of the object databases: assignment
 * into a frame, the non-local look-up of names and functions, committing
 * a task's assignments, and the caches of function definitions.
 *
 * Assignment into frames and the small services are in lookup.cpp; the
 * look-ups along the search list are in db_read.cpp, storing and
 * committing in db_write.cpp.
 */
#ifndef VOREL_CORE_DATABASES_LOOKUP_H
#define VOREL_CORE_DATABASES_LOOKUP_H

#include "core/evaluator/evaluator.h"
#include "core/memory/index_table.h"
#include "core/memory/names.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Assigns `value` to `name` in storage frame `frame`; returns the object stored. */
S_EXPORT s_object *set_in_frame(long frame, s_object *value, s_name *name, s_evaluator *ev);
/* set_in_frame for a name already known to have slot i (1-based, within
 * the frame object's length) in the frame's name table. */
s_object *set_in_frame_slot(long frame, long i, s_object *value, s_name *name, s_evaluator *ev);
/* set_in_frame for a local assignment in the current frame n, the way
 * eval_assignment assigns: a name that already has a slot in the frame's
 * table is stored without the look-ups of the general way. */
s_object *set_local(long n, s_object *value, s_name *name, s_evaluator *ev);
/* The non-local look-up of a name; null when nothing is found. */
S_EXPORT s_object *find_data(s_name *name, long frame, int local, s_evaluator *ev);
/* The first function of that name along the search list, or null. */
S_EXPORT s_object *read_fun(s_name *name, s_object **body, s_object **fun_record,
                            s_name_table **table, s_evaluator *ev, int flag);
/* Commits the task's pending assignments. */
S_EXPORT void flush_data(long code, s_evaluator *ev);
/* Clears the task's per-database state. */
S_EXPORT void data_clear(long code, s_evaluator *ev);
S_EXPORT void lock_db_list(s_evaluator *ev);
S_EXPORT void unlock_db_list(s_evaluator *ev);
S_EXPORT void s_unhashed_removeAll(void);
/* A name table of a list's component names (slot = 1-based position). */
S_EXPORT s_name_table *list_name_table(s_object *list, s_evaluator *ev);
/* The cached formal-name table of a function definition, or null. */
S_EXPORT s_name_table *get_f_def_table(s_object *fun, s_evaluator *ev);
S_EXPORT void put_f_def_in_table(s_object *fun, s_object *body, s_object *fun_record,
                                 s_name_table *table, long frame, s_evaluator *ev);
/* The object of that name in the database at a search position, or null. */
S_EXPORT s_object *find_in_search_db(const char *name, long position, s_evaluator *ev);
S_EXPORT void db_put_data(const char *name, long db, s_object *value, s_evaluator *ev);
S_EXPORT void put_data(const char *name, long position, s_object *value, s_evaluator *ev);
/* Null when the object is sound, else a message. */
S_EXPORT char *check_obj(s_object *obj, s_evaluator *ev);
S_EXPORT int check_assign(long frame, s_name *name, s_object *value, s_evaluator *ev);
S_EXPORT int temp_C_assign(s_name *name);
S_EXPORT s_object *db_table_lookup(s_name *name, long db, s_evaluator *ev);
S_EXPORT s_object *get_data(const char *name, s_evaluator *ev);
/* The interned name of the group generic of a generic, or the empty name. */
S_EXPORT s_name *get_group(s_name *name, s_evaluator *ev);
S_EXPORT void dump_and_reload(void);
/* One-time set-up of the object store: the built-in constants. */
S_EXPORT void first_init_data(s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
