/*
 * db_mmap.h — mapping the data of object files into memory.
 *
 * While an object file is read, the reader describes it in the current-file
 * record `S_data_objects` (its stream for mapping, byte order, long width
 * and whether its data are aligned); a large vector's values are then not
 * read but mapped in place (db_maybe_mmap), each vector with a map of its
 * own so that its reference count and its frame are its own.  The binary
 * input routines map a vector straight from an open stream (s_map_data).
 */
#ifndef VOREL_CORE_DATABASES_DB_MMAP_H
#define VOREL_CORE_DATABASES_DB_MMAP_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;
struct S_newio_FILE;

/* The mapping side of the current object file. */
typedef struct s_data_objects_struct {
  s_mmap_struct *map;          /* the last map made from the current file, or null */
  long offset;                 /* offset of the next data within that map */
  int keep;                    /* a vector points into a map of the file: keep its stream */
  int map_mode;                /* 0 or 1: data not aligned in the file; 2 or more: aligned */
  struct S_newio_FILE *stream; /* stream maps are made from (owned by the maps once used) */
  int swap;                    /* the file is of the other byte order */
  int width;                   /* bytes of a long in the file */
} s_data_objects_struct;

extern s_data_objects_struct S_data_objects;
/* Above 0 while a database is being attached, detached or re-read.  Kept
 * apart from S_data_objects, which each object file read saves, resets
 * and restores. */
extern int db_attaching;
/* Set while do_direct_vector stores its vector: the writer then stores a
 * vector without data as zeros held by the file, to be mapped. */
extern int s_writing_direct_vector;
/* The path of the file being mapped (for the map record and its access test). */
extern const char *cur_path;

/* Maps count × element_size bytes of the stream from its current position
 * (moved up to the element size when the data are aligned); the new map
 * becomes S_data_objects.map.  Returns the address of the data, or null
 * when they cannot be mapped (unaligned data, past the end of the file). */
S_EXPORT void *db_open_mmap(long count, long element_size, struct S_newio_FILE *stream,
                            struct s_evaluator *ev);
/* The address of the next count × element_size bytes of the current file,
 * mapped, or null when they are to be read instead. */
S_EXPORT void *db_maybe_mmap(long count, long element_size, struct s_evaluator *ev);
/* A vector of the atomic mode and length whose data are mapped from the
 * stream's current position. */
S_EXPORT s_object *s_map_data(struct S_newio_FILE *stream, long mode, long length, const char *path,
                              struct s_evaluator *ev);

/* Direct vectors: vectors whose data are a shared map of their object file
 * in a database, so that writing the data writes the file.  do_direct_vector
 * stores a vector of the mode and length (zeros, written without memory)
 * under the name in database slot db and returns it read back mapped; a mode
 * that cannot be mapped is reported on the standard error stream and gives
 * null.  get_s_data does the same for a mode name with the given storage
 * frame current.  direct_vector (from S: name, length, init, keep, database
 * position) fills the new vector with init's values repeated; below the
 * mapping threshold it warns and stores an ordinary vector in database 1.
 * The map stays with the database's object whatever keep says, so that the
 * object the database holds never outlives its data. */
S_EXPORT s_object *do_direct_vector(const char *name, long mode, long length, long db,
                                    struct s_evaluator *ev);
S_EXPORT s_object *get_s_data(const char *name, const char *mode_name, long length, long db, long frame,
                              struct s_evaluator *ev);
S_EXPORT s_object *direct_vector(s_object *name, s_object *length, s_object *init, s_object *keep,
                                 s_object *database);

/* Reports the pending fault of a mapped object whose file was cut short
 * (mmap.h): every database object that holds a dead map goes back to
 * "not yet read", so its next use reads its file again, and the error
 * "the file of object "%s" was cut short while it was mapped" unwinds the
 * task. */
S_EXPORT void s_map_fault_report(struct s_evaluator *ev);

#ifdef __cplusplus
}

/* Marks a database as being attached for the life of the object:
 * the search list and database tables are in flux meanwhile, so nothing
 * found is cached in the function table. */
struct db_attaching_mark {
  db_attaching_mark() { db_attaching++; }
  ~db_attaching_mark() { db_attaching--; }
  db_attaching_mark(const db_attaching_mark &) = delete;
  db_attaching_mark &operator=(const db_attaching_mark &) = delete;
};

/* For the reads made during the life of the object: every mappable vector
 * is mapped, for reading and writing and shared with its file. */
struct shared_mapping {
  long threshold;
  int flags, prot;
  shared_mapping();
  ~shared_mapping();
  shared_mapping(const shared_mapping &) = delete;
  shared_mapping &operator=(const shared_mapping &) = delete;
};
#endif

#endif
