/*
 * heap.h — the checked process-heap wrappers, the memory limit and the
 * pool of preset blocks.
 *
 * Memory that belongs to no storage frame comes from S_ok_malloc and its
 * siblings, which never return null (exhaustion is an error) and correct a
 * zero size to 1 with a warning.  The pool `s_localHeap` keeps the first
 * standard block and the first header bucket of evaluation frames 1..128 out
 * of the process heap: taking and returning them flips a flag.
 */
#ifndef VOREL_CORE_MEMORY_HEAP_H
#define VOREL_CORE_MEMORY_HEAP_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT void *S_ok_malloc(size_t bytes, struct s_evaluator *ev);
S_EXPORT void *S_ok_calloc(size_t n, size_t size, struct s_evaluator *ev);
S_EXPORT void *S_ok_realloc(void *old, size_t bytes, struct s_evaluator *ev);
S_EXPORT void S_ok_free(void *p, struct s_evaluator *ev);

/* Writes the text and a newline to the memory trace when it is open. */
S_EXPORT void memcat(char **text);
/* Tests the memory limit before a new block; calls mem_exceeded when passed. */
void s_test_memory_limit(struct s_evaluator *ev);
S_EXPORT void mem_exceeded(struct s_evaluator *ev);

/* Bytes the program break grew since start-up (the max forms: the most ever). */
S_EXPORT void mem_size(s_int *result);
S_EXPORT void S_mem_size_double(double *result);
S_EXPORT void S_max_mem_size(s_int *result);
S_EXPORT void S_max_mem_size_double(double *result);

/* The pool. Kinds: 1 spare arena header, 2 standard block, 3 bucket. */
#define S_POOL_SPARE_HEADER 1
#define S_POOL_STANDARD_BLOCK 2
#define S_POOL_BUCKET 3
#define S_POOL_SIZE 128
S_EXPORT int s_localHeap_init(int enable);
S_EXPORT void *s_localHeap_malloc(int kind, long size, void *ignored);
S_EXPORT int s_localHeap_free(int kind, long frame, void *block);

/* State of the heap layer. */
extern long mem_limit;       /* threshold that grows each time it is passed */
extern long mem_term_flag;   /* times the limit ended the session */
extern const char *mem_msg;  /* "memory limit exceeded (more than %.2f megabytes)" */
extern uintptr_t sbrk0;      /* program break at start-up */
extern uintptr_t max_sbrk0;  /* largest break recorded */
extern long mem_base;        /* the storage count the memory limit is measured from */
/* Takes the storage held now as the base of the memory limit (after a reload). */
S_EXPORT void s_set_memory_base(void);
extern int S_allocation;     /* 1 while the process heap is called */
extern int S_in_ok_calloc;   /* 1 inside S_ok_calloc */
extern int Calloc_type;      /* trace kinds: 4 new block, 5 new bucket */
extern int Free_type;        /* 1 arena alone, 2 with its frame, 3 bucket */
extern int Realloc_type;
/* Takes back the memory held for reporting an exhausted heap (each task). */
S_EXPORT void heap_reserve_renew(void);
extern long reload_flag;     /* a session reload was requested */
extern uintptr_t MemSbrk;    /* program break when the memory trace was opened */

#ifdef __cplusplus
}
#endif

#endif
