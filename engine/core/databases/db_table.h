/*
 * db_table.h — the process-wide table of databases, the search list of an
 * evaluator, resolving a where argument, attaching and detaching.
 *
 * Every database known to the process is a record in `db_table`, valid for
 * slots -1 (the session data database) to max_db - 1.  The search list of
 * an evaluator is the pair of arrays _search_data_index/_meta_data_index
 * (position 1 first) with _end_search_data entries.
 */
#ifndef VOREL_CORE_DATABASES_DB_TABLE_H
#define VOREL_CORE_DATABASES_DB_TABLE_H

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"

#ifdef __cplusplus
extern "C" {
#endif

#define S_DB_NONE (-3)

/* Database kinds. */
#define S_DB_UNUSED 0
#define S_DB_DIRECTORY 1
#define S_DB_OBJECT 2
#define S_DB_USER 3
#define S_DB_TABLE 4
#define S_DB_THREADLOCK 5

/* Status values. */
#define S_DB_UNMODIFIED 0
#define S_DB_READ 1
#define S_DB_READWRITE 2
#define S_DB_MODIFIED 3
#define S_DB_DETACHED 4

typedef struct s_db_entry {
  char *name;                 /* database name ("#tag" when none given) */
  int type;                   /* S_DB_* kind */
  int reserved;
  s_object *object;           /* the database object */
  char *path;                 /* directory of a directory database, else "" */
  s_name_table *objects;      /* object name -> object read, or dummy_db_ptr */
  long frame;                 /* storage frame */
  int status;                 /* S_DB_UNMODIFIED .. S_DB_DETACHED */
  int inuse;                  /* searches skip it, stores are dropped */
  s_object *non_files;        /* name-mapping pairs once read (see pairs) */
  int fs_type;                /* 1 Unix, 2 DOS, 0 unknown */
  int has_dictionary;
  char *owner;                /* the database whose meta-data this one is */
  int purpose;                /* 0 regular .. 6 temporary */
  void *library;              /* shared library opened on attach */
  int sync_pending;
  s_name_table *method_tables;
  long tag;                   /* attach tag */
  long pid;                   /* process that attached it */
  s_name *id_name;            /* identity name */
  void *object_map;           /* "__Objects" map, or null */
  int attach_count;
  int temporary;              /* attached for one lookup */
  s_object *frame_object;
  void *cells[6];
  int required;               /* a standard library: detaching is refused */
  void *pairs;                /* engine-private: the mapping pairs as text */
} s_db_entry;

extern s_db_entry **db_table;  /* db_table[-1] is valid */
extern long n_db_alloc;        /* one more than the highest slot in use */
extern long max_db;            /* capacity */
extern long session_data_index;
extern long session_meta_index;
extern long db_attach_tags;    /* the last attach tag handed out */
extern s_object *dummy_db_ptr; /* marker: in the database, not yet read */
extern const char *s_db_type_strings[6];
extern const char *s_db_purpose_strings[7];
extern const char *s_db_status_strings[5];

/* The record of a slot, or null when the slot is outside the table or unused. */
S_EXPORT s_db_entry *db_entry(long slot);
S_EXPORT void alloc_db_table(long n);
/* A new, zeroed record on the heap. */
S_EXPORT s_db_entry *new_d_b(int full, s_evaluator *ev);
/* Completes a record and enters it in the table; returns the slot. */
S_EXPORT long set_new_db(s_object *object, const char *name, int purpose, long slot,
                         s_db_entry *record, long table_size, s_evaluator *ev);
/* Puts a completed heap record (the table keeps it) into a slot: the given
 * one when it is free, else the highest free one or a new one; registers it
 * in the look-up tables and returns the slot. */
S_EXPORT long set_new_db_table(s_db_entry *record, long slot, s_evaluator *ev);
/* The process-wide look-up tables of records (slot + 2 by attach tag, by
 * identity name and by name): entering a record, taking it out, and the
 * slot of a database name (checked against the record), or S_DB_NONE. */
S_EXPORT void db_table_enter(s_db_entry *record, long slot, int flag, s_evaluator *ev);
S_EXPORT void db_table_forget(s_db_entry *record, long slot, s_evaluator *ev);
S_EXPORT long db_slot_named(const char *name, s_evaluator *ev);
/* Detaches every data-frame database of the search list but position 1
 * (before a session dump). */
S_EXPORT void detach_data_frame(s_evaluator *ev);
/* Shut-down: the three look-up tables; every record and the slot table. */
S_EXPORT void init_searchCleanup(void);
S_EXPORT void alloc_db_tableCleanup(void);
/* Releases a slot's record and marks the slot unused. */
S_EXPORT void delete_d_b(long slot, s_evaluator *ev);
/* A retired routine kept for callers that still name it: it only warns
 * that it was called. */
S_EXPORT void compact_frame0(void);
/* Kept for compiled code that still calls them: they do nothing. */
S_EXPORT void DB_UnLock(void);
S_EXPORT void re_set_precious(s_object *obj, int flag);
/* Start-up: the table, the session databases and the standard search list. */
S_EXPORT void init_search(s_evaluator *ev);
S_EXPORT void init_session_db(s_evaluator *ev);
S_EXPORT void set_search(s_evaluator *ev);
/* Rebuilds the database table and the search list from a session dump
 * (read by reload_init); an inconsistent dump ends the session. */
S_EXPORT void reload_search(s_evaluator *ev);
/* Inserts data and meta-data slots at 0-based position pos (-1: session). */
S_EXPORT void insert_search_index(long pos, long data_slot, long meta_slot, s_evaluator *ev);
/* Removes 0-based position pos from the search list. */
S_EXPORT void remove_search_index(long pos, s_evaluator *ev);
/* The reverse table of the search list (slot + 2 -> position + 2): shifts
 * the positions from `first` on by delta, rebuilds it from the list, and
 * finds the 0-based position of a slot (data_only: as a data database), or
 * S_DB_NONE. */
S_EXPORT void shift_search_table(long first, long delta, s_evaluator *ev);
S_EXPORT void rebuild_search_table(s_evaluator *ev);
S_EXPORT long search_table_position(long slot, int data_only, s_evaluator *ev);
/* The cache work when the databases of a search position (0-based) come
 * (attaching 1) or go (0); and the same for one slot on the search list. */
S_EXPORT void db_position_actions(long pos, long data_slot, long meta_slot, int attaching, s_evaluator *ev);
S_EXPORT void db_attach_actions(long slot, s_evaluator *ev);
S_EXPORT void db_detach_actions(long slot, s_evaluator *ev);
/* The 0-based search position holding a data slot, or -1. */
S_EXPORT long pos_search(long slot, s_evaluator *ev);
/* Resolves a where argument; 1-based slot (0 = session data) or -3. */
S_EXPORT long database_position(s_object *where, int mode, int purpose, s_evaluator *ev);
/* Attaches a chapter directory (and its "__Meta"); result[0..1] data and
 * meta slots; returns 0 on failure. */
S_EXPORT int chapter_attach(s_object *what, const char *name, long slot_preference,
                            const char *library_argument, int quiet, s_object *names,
                            long *result, s_evaluator *ev);
/* Attaches a directory at 1-based search position `position` (beyond the
 * end: appended); returns the data slot. */
S_EXPORT long attach_directory(const char *path, const char *name, long position,
                               s_evaluator *ev);
/* Detaches 1-based search position `position`. */
S_EXPORT void detach_position(long position, s_evaluator *ev);
/* The .Internal routine of attach (0), detach (1), search names (3). */
S_EXPORT s_object *S_database(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_module(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *attached_object(long slot, s_evaluator *ev);
/* Temporary databases: attached for one use, detached at the end of the task. */
S_EXPORT void set_temp_db(long slot, s_evaluator *ev);
S_EXPORT int S_is_temp_db(long slot);
S_EXPORT void check_temp_db(s_evaluator *ev);
/* The end-of-task pass of the databases. */
S_EXPORT void data_clear(long no_resync, s_evaluator *ev);
S_EXPORT void set_db_status(long db, int status, s_evaluator *ev);

/* Name translation (file_names.cpp): the file that holds name in database
 * db (or, db negative, in directory dir of kind fs_type).  action 0 look
 * up, 1 create a mapping when needed, 2 remove the mapping.  Returns a
 * string of the current storage frame, or null. */
S_EXPORT char *true_file_name_x(const char *name, long db, const char *dir, int fs_type,
                                int action, s_evaluator *ev);
S_EXPORT char *true_file_name(const char *name, long db, int action, s_evaluator *ev);

#ifdef __cplusplus
}

/* Calls f(name, value) for each entry of a database's object table. */
template <typename F>
void walk_objects(s_db_entry *d, F f, s_evaluator *ev) {
  if (!d->objects) return;
  long pos = 0;
  s_name *nm;
  s_index v;
  while (true) {
    name_table_walk(d->objects, &pos, &nm, &v, ev);
    if (pos < 0) break;
    if (nm) f(nm, reinterpret_cast<s_object *>(v));
  }
}
#endif

#endif
