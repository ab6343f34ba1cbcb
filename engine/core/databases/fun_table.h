/*
 * fun_table.h — the evaluator's function table: names to the functions the
 * search list gives for them, with where each was found, and the
 * invalidation done when databases are attached, detached or changed.
 */
#ifndef VOREL_CORE_DATABASES_FUN_TABLE_H
#define VOREL_CORE_DATABASES_FUN_TABLE_H

#include "core/memory/names.h"
#include "core/memory/object.h"

struct s_evaluator;

/* One entry (numbered from 1); `function` is null once invalidated. */
typedef struct s_f_table {
  s_object *function;
  s_object *body;
  s_object *method;
  s_name_table *arg_table;
  int position; /* search position index where found */
  int db;       /* database slot where found */
} s_f_table;

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the table (100 entries) or doubles it. */
S_EXPORT void expand_f_table(struct s_evaluator *ev);
/* The cached function of a name, or null; the outputs get its parts. */
S_EXPORT s_object *get_f_from_table(s_name *name, s_object **body, s_object **method, s_name_table **arg_table,
                                    struct s_evaluator *ev);
/* Caches a function found at a search position in a database. */
S_EXPORT void put_f_in_table(s_name *name, s_object *function, s_object *body, s_object *method,
                             s_name_table *arg_table, long db, long position, struct s_evaluator *ev);
/* The entry number of a name (0: none). */
S_EXPORT long f_table_entry(s_name *name, struct s_evaluator *ev);
/* Checks every cached function against its database. */
S_EXPORT void check_f_table(struct s_evaluator *ev);
S_EXPORT void unlock_f_table(void);
/* Empties the function of every entry. */
S_EXPORT void S_clear_function_cache_table(void);
/* Invalidation for the search position of a slot on attach or detach;
 * returns the position (-3 when the slot is not on the search list). */
S_EXPORT long adjust_f_table(long slot, int attaching, struct s_evaluator *ev);
/* The same for a known search position index. */
S_EXPORT void adjust_f_table_at(long position, int attaching, struct s_evaluator *ev);
/* A function stored (action 1) or removed (action 2) under a name in a
 * database; action 0: another object stored there (no warning). */
S_EXPORT void db_function_action(const char *name, long slot, int action, struct s_evaluator *ev);
/* Drops the entries of functions found in a database slot. */
S_EXPORT void f_table_forget_db(long slot, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
