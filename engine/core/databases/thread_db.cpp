/*
 * thread_db.cpp — the databases of a child evaluator.
 *
 * A child evaluator gets a database storage frame of its own; the database
 * records themselves ("Thread_DB_%ld", "Thread_Meta_DB_%ld") come with the
 * database table.
 */
#include "core/databases/thread_db.h"

#include "core/memory/alloc.h"

void init_thread_db(s_evaluator *ev, s_evaluator *parent) {
  // The first database frame without storage.
  long index = 2;
  while (index < dbStorageAllocated && dbArenas[index]) index++;
  long frame = -(index + 1);
  long old = set_alloc(frame, parent);
  S_malloc(1, parent);  // the frame is now in use
  if (index > max_db_storage_used) max_db_storage_used = index;
  set_alloc(old, parent);
  ev->_thread_storage_frame = frame;
  ev->_thread_data_index = -1;
  ev->_thread_meta_index = -1;
}

void add_database_users(const long *, long, s_evaluator *) {
  // Use counts are kept by the database table.
}
