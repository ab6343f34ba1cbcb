/*
 * mmap.h — memory-mapped vector data: the map record, its bookkeeping and
 * the routines that make, share, copy, move, count and release maps.
 *
 * A vector whose data lives in a region of a file mapped into memory (or in
 * memory owned by outside code, a "direct" map) carries an s_mmap_struct in
 * its header's `map` member (object.h).  Two tables keep every map released
 * exactly once:
 *   - each storage frame has a table (index table keyed by the map address)
 *     of the maps that belong to it; releasing the frame releases them, and
 *     moving a value to an older frame moves its map to that frame's table;
 *   - each file descriptor has a chain of counter records, one per live map
 *     of that file; the map's stream is closed when its last map goes.
 * A file map owns its stream: the readers hand over a stream of their own.
 */
#ifndef VOREL_CORE_MEMORY_MMAP_H
#define VOREL_CORE_MEMORY_MMAP_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;
struct s_index_table;
struct S_newio_FILE;

/* Actions of record_map. */
#define S_MAP_ADD 0
#define S_MAP_DROP 1
#define S_MAP_USE 2
#define S_MAP_COPY 3
#define S_MAP_MOVE 4

/* The low four bits of a map's flags give its kind. */
#define S_MAP_KIND_SHARED 1
#define S_MAP_KIND_PRIVATE 2

/* Process-wide settings (set by mem_init). */
extern long mmap_threshold;   /* least bytes worth mapping */
extern int mmap_protection;   /* protection of new maps */
extern int mmap_flags;        /* flags of new maps (private, no swap reservation) */
extern long mmap_page;        /* the system page size */
extern s_index current_map_tag;
extern const char *const record_actions[5];

S_EXPORT void mem_init(void);
S_EXPORT long S_page_size(void);
/* .C: when *apply >= 1, returns the threshold in *threshold and, when the
 * value passed was not negative, makes it the new threshold. */
S_EXPORT void S_mmap_ctl(s_int *threshold, s_int *apply);

S_EXPORT s_mmap_struct *alloc_mmap(size_t len, int prot, int flags, struct S_newio_FILE *file,
                                   off_t offset, const char *path, struct s_evaluator *ev);
S_EXPORT s_mmap_struct *copy_mmap(s_mmap_struct *map, void *data, void **new_data, long count,
                                  long size, struct s_evaluator *ev);
S_EXPORT int need_map(s_mmap_struct *map, struct s_evaluator *ev);
S_EXPORT s_object *s_need_map(s_object *object);
S_EXPORT void no_longer_need_map(s_mmap_struct *map, struct s_evaluator *ev);
S_EXPORT void close_file_maps(int fd, struct s_evaluator *ev);
S_EXPORT void record_map(s_mmap_struct *map, int action, struct s_evaluator *ev);
S_EXPORT void incr_map_ref(s_object *object, s_object *frame, struct s_evaluator *ev);
S_EXPORT int decr_map_ref(s_object *object, int release, int count, struct s_evaluator *ev);
S_EXPORT void move_mapped_data(s_object *object, struct s_evaluator *ev);
S_EXPORT void free_local_maps(struct s_index_table *table, long frame, struct s_evaluator *ev);
S_EXPORT void removeAllMap(const char *path);

S_EXPORT s_object *s_direct_map(void *data, long mode, long count, s_map_notify notify,
                                struct s_evaluator *ev);
S_EXPORT s_mmap_struct *set_map_notify(s_object *object, s_map_notify notify,
                                       struct s_evaluator *ev);
S_EXPORT s_object *unshare_direct_vector(s_object *object);
S_EXPORT int set_length_mapped(s_object *object, long length, struct s_evaluator *ev);

S_EXPORT s_object *s_c_mmap(s_object *object);
S_EXPORT s_object *s_dump_map(s_object *all);
S_EXPORT void need_mapCleanup(void);
S_EXPORT void pop_brk(void);

/* Bytes per element of an atomic mode that can be mapped; 0 for others. */
long s_map_element_size(int mode);
/* Number of counter records now held for a descriptor (for checks). */
long s_map_counters_of(int fd);

/* Faults in file maps.  A file that is cut short while it is mapped (by
 * another session, truncate(1), a full disk) leaves pages of the map with
 * no file behind them, and touching one raises SIGBUS.  Every live file
 * map is watched in a table the signal handler can read; a fault inside
 * one replaces the whole map with zero pages (so the instruction can go
 * on), marks the map dead and leaves the fault pending for the evaluator
 * to report as an error naming the object.  A dead map is never read as
 * data again: objects holding one are dropped from their databases. */
/* The name of the object a file map holds, for the fault's message. */
void s_map_label(s_mmap_struct *map, const char *label);
/* Called by the SIGBUS handler (async-signal-safe): 1 when addr lies in a
 * live file map, which is then replaced and marked dead; else 0. */
int s_map_fault_take(const void *addr);
/* For a system call that refused a buffer (EFAULT): when [p, p + n)
 * overlaps a live file map, that map is taken as faulted (as the handler
 * does) and 1 is returned; else 0. */
int s_map_fault_in(const void *p, size_t n);
/* Marks dead every live file map that reaches past the end of its file
 * now (the other maps of a file that was cut); returns how many. */
long s_map_kill_cut(void);
/* Faults taken and not yet reported. */
int s_map_fault_pending(void);
/* Takes the pending fault: copies the label of its map (the first one,
 * when several faulted) into buf and clears it. */
void s_map_fault_clear(char *buf, size_t size);
/* Whether a map was replaced after a fault. */
int s_map_is_dead(const s_mmap_struct *map);
/* Faults taken since start (never lowered). */
long s_map_fault_count(void);

#ifdef __cplusplus
}
#endif

#endif
