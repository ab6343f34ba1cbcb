/*
 * reload.h — dumping the session to a file and starting a fresh copy of
 * the program on it ("-r"): the dump writer, the dump's reader and the
 * objects it leaves for the start-up steps that rebuild the session.
 *
 * The dump file "__D<pid>" holds nine objects one after another in the
 * object file format: the codes, the database identities, the names, the
 * database objects, the search index, the connections, the sinks, the
 * event-loop tasks and the values waiting to be stored (see reload.cpp for
 * the layout).
 */
#ifndef VOREL_CORE_DATABASES_RELOAD_H
#define VOREL_CORE_DATABASES_RELOAD_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The objects read back from a dump (null until reload_init has run). */
extern s_object *reload_codes;
extern s_object *reload_ids;
extern s_object *reload_names;
extern s_object *reload_objects;
extern s_object *reload_indexes;

/* The code of a database in the dump: 96 + 48 * slot + 6 * purpose + type
 * (slot from -1, purpose below 8, type below 6). */
S_EXPORT long db_dump_code(long slot, int purpose, int type);
/* The slot, purpose and type a positive dump code stands for. */
S_EXPORT void db_dump_decode(long code, long *slot, int *purpose, int *type);

/* Fills the dump entries of index `index` for the database in `slot`:
 * its code, identity (tag and process id), name and object. */
S_EXPORT void set_db_dump_codes(long slot, long index, s_object *codes, long n, s_object *names,
                                s_object *objects, s_object *identities, s_evaluator *ev);
/* Writes the nine objects of the session dump to fd, from its current position. */
S_EXPORT void dump_for_reload(int fd, s_evaluator *ev);
/* Closes what the databases hold open before the program is replaced. */
S_EXPORT void close_search_for_reload(s_evaluator *ev);
/* Reads and checks the dump named after "-r"; any failure ends the session. */
S_EXPORT void reload_init(s_evaluator *ev);
/* Reads and checks the dump at path, keeping its objects for the start-up
 * steps; the file is deleted once read.  Null on success, else the message
 * that ends the session (made in a static buffer). */
S_EXPORT const char *reload_read(const char *path, s_evaluator *ev);
/* In the new process, once the search list is made: the values the old
 * one kept because the working data could not store them are kept again,
 * waiting for the next commit. */
S_EXPORT void reload_waiting_values(s_evaluator *ev);
/* The main process id as an integer vector of length 1. */
S_EXPORT s_object *s_get_mainpid(void);

#ifdef __cplusplus
}
#endif

#endif
