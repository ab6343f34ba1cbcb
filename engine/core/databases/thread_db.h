/*
 * thread_db.h — the databases of a child evaluator and the use counts of
 * databases on a search list.
 */
#ifndef VOREL_CORE_DATABASES_THREAD_DB_H
#define VOREL_CORE_DATABASES_THREAD_DB_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gives a child evaluator its own database storage frame and indices. */
S_EXPORT void init_thread_db(s_evaluator *ev, s_evaluator *parent);
/* Raises by one the use count of each of the n databases listed. */
void add_database_users(const long *indices, long n, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
