/*
 * object.h — the value record of the engine and the records of its storage.
 *
 * Every value is reached through one fixed-size header, `s_object` (also
 * called `vector`).  The header carries mode, lengths, class, name and the
 * frame object that holds it, and points to the data, which lives in its own
 * block ("arena") of the storage frame that was current when the data was
 * made.  The word two machine words before a vector's first element points
 * to that arena, so the reference count, frame and kind of any vector's data
 * are reached from the data pointer alone.
 *
 * Headers are not allocated one by one: each storage frame owns a chain of
 * header buckets of 75 cells, each cell a header followed by a pointer back
 * to its bucket.
 *
 * This header holds only the records and the mode classification; the
 * operations are declared in alloc.h (storage frames and vectors),
 * refcount.h, move.h, names.h, index_table.h and append.h.
 */
#ifndef VOREL_CORE_MEMORY_OBJECT_H
#define VOREL_CORE_MEMORY_OBJECT_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_object;
struct s_class;
struct s_mmap_struct;
struct S_apiPersistPath;
struct s_entry_point;
struct s_evaluator;

/* One complex element: real part then imaginary part. */
typedef struct s_complex_struct {
  double re;
  double im;
} s_complex_struct;

/* The data word of a header, one machine word seen through its mode. */
typedef union s_pointer {
  s_int *Long;                         /* logical and integer elements */
  float *Float;                        /* single elements */
  char **Char;                         /* character elements */
  double *Double;                      /* numeric elements */
  s_complex_struct *Complex;           /* complex elements */
  char *name;                          /* text of a name object (mode 257) */
  uint64_t offset;                     /* an offset (mapped data) */
  struct s_entry_point *entry_point;   /* internal routine */
  struct s_object **tree;              /* components of recursive modes */
} s_pointer;

/* The object header.  Field order is fixed: the first four words double as
 * an interned name record (see names.h). */
typedef struct s_object {
  s_pointer value;                 /* the data, or null */
  long nalloc;                     /* elements the data block has room for */
  struct s_class *Class;           /* class of the object */
  long length;                     /* elements in use */
  struct s_mmap_struct *map;       /* memory-map record of mapped data */
  struct s_object *frame;          /* frame object whose reference the count includes */
  int Type;                        /* header kind: S_HDR_* */
  char *name;                      /* name as a component or binding */
  int mode;                        /* the mode (data mode or token number) */
  struct S_apiPersistPath *p_path; /* persistent path of a database object */
} s_object;

typedef s_object vector;

/* Header kinds, stored in Type; also the opening words of the storage records. */
#define S_HDR_ORDINARY 310  /* every header starts as one */
#define S_HDR_REFERENCE 279 /* the header a frame slot holds for a bound name */
#define S_HDR_FREED 305     /* on its bucket's free list */
#define S_ARENA_TYPE 265    /* opens a live arena */
#define S_BUCKET_TYPE 261   /* opens a header bucket */

/* Data modes.  Modes from 257 up are the parser's token numbers (tokens.h). */
#define S_MODE_NULL 0
#define S_MODE_LOGICAL 1
#define S_MODE_INTEGER 2
#define S_MODE_SINGLE 3
#define S_MODE_NUMERIC 4
#define S_MODE_CHARACTER 5
#define S_MODE_LIST 6
#define S_MODE_COMPLEX 7
#define S_MODE_RAW 9
#define S_MODE_ANY 11
#define S_MODE_STRUCTURE 21
/* Language modes the memory code tests by number. */
#define S_MODE_NAME 257
#define S_MODE_PAREN 261
#define S_MODE_BRACE 265
#define S_MODE_BREAK 286
#define S_MODE_NEXT 288
#define S_MODE_SYSTEM 295
#define S_MODE_EXPRESSION 297
#define S_MODE_SYSTEM_FUNCTION 298
#define S_MODE_MISSING 299
#define S_MODE_CALL 300
#define S_MODE_FUNCTION 301
#define S_MODE_UNKNOWN 305
#define S_MODE_CONTINUE 308
#define S_MODE_INTERNAL 315
#define S_FIRST_TOKEN 257
#define S_LAST_TOKEN 326

/* Frame numbers with a meaning of their own. */
#define S_FRAME_SESSION 0
#define S_FRAME_META (-1)
#define S_FRAME_PERMANENT (-2)
#define S_FRAME_NULL_POINTER (-200004) /* which_frame of a null pointer */
#define S_FRAME_NOT_KNOWN (-200005)    /* frame not known / not one of ours */
#define S_FRAME_DEFAULT_TARGET (-200002)
#define S_MOVE_MARK_LIMIT (-200002)    /* arena frames below this carry the move mark */

/* An arena: the header of every block of frame storage.  The data begins
 * right behind it; `self` and the spare word put the arena's address two
 * words before the first element. */
typedef struct S_arena {
  int Type;              /* S_ARENA_TYPE for a live arena */
  char *block;           /* the data start; the freed-block marker once freed */
  long used;             /* bytes handed out */
  struct S_arena *next;  /* newer neighbour in the frame's chain */
  struct S_arena *prev;  /* older neighbour */
  long size;             /* bytes of the data area */
  int frame;             /* storage frame number (below -200002: move-marked) */
  int ref_count;         /* count of the vector data; negative: not counted */
  int why;               /* S_WHY_*: what the block holds */
  struct S_arena *self;  /* in blocks made for one vector, the arena itself */
  void *spare;           /* kept blocks of a call frame: the next kept list block */
} S_arena;

#define S_WHY_UNSET 0
#define S_WHY_STANDARD 1
#define S_WHY_ATOMIC 2
#define S_WHY_RECURSIVE 3
#define S_WHY_PACKED_STRINGS 4

#define S_STANDARD_BLOCK_SIZE 4008
#define S_BUCKET_CELLS 75

/* One cell of a bucket: a header and the bucket that holds it. */
typedef struct S_bucket_cell {
  s_object header;
  struct S_bucket *bucket;
} S_bucket_cell;

/* A header bucket of one storage frame. */
typedef struct S_bucket {
  int Type;                          /* S_BUCKET_TYPE */
  S_bucket_cell cells[S_BUCKET_CELLS];
  s_object *free_list;               /* first freed header; value word links on */
  long n_free;                       /* headers on the free list */
  long next_cell;                    /* first cell never handed out */
  struct S_bucket *next_bucket;      /* next (older) bucket of the frame */
  struct S_bucket *prev_bucket;      /* bucket made after this one */
  long frame;                        /* storage frame number */
} S_bucket;

/* The arena of a vector's data: two words before the first element. */
static inline S_arena *s_data_arena(const void *data) {
  return ((S_arena *const *)data)[-2];
}

/* The memory-map record of data mapped from a file. */
typedef enum s_map_type { S_M_PRIVATE = 0, S_M_SHARED = 1, S_M_COPY = 2 } s_map_type;
struct S_newio_FILE;
typedef void (*s_map_notify)(s_index tag);
typedef struct s_mmap_struct {
  struct S_newio_FILE *f;  /* stream of the mapped file; null for a direct map */
  void *ptr;               /* start of the mapping */
  size_t len;              /* length in bytes */
  off_t offset;            /* file offset */
  int prot;                /* protection flags */
  int flags;               /* mapping flags */
  s_map_type mtype;
  char *path;              /* interned text of the file path */
  long pid;                /* the process that made the map */
  long frame;              /* the storage frame the map belongs to */
  int count;               /* references; negative: not counted */
  s_index tag;             /* sequence number */
  s_map_notify notify;     /* called with the tag on release, or null */
} s_mmap_struct;

/* Classification of modes.  S_atomic_types: 0 to 5, 7 and 9.
 * ref_count_modes: 1 to 7 and 9.  S_token_info (tokens.h): a flag word per
 * token 257..326. */
extern const char S_atomic_types[21];
extern const char ref_count_modes[21];
extern int S_token_info[];

#define S_TOKEN_EXPRESSION 1   /* flag 1: code; fresh slots get S_void */
#define S_TOKEN_NO_COMPONENTS 2 /* flag 2: not recursive */
#define S_TOKEN_FLAG4 4
#define S_TOKEN_SKIP_BY_NAME 8  /* flag 8: never the answer of a name search */

/* The two tables as bit masks (bit m for mode m), tested without a load on
 * the hot paths; the unit tests check that they agree with the tables. */
#define S_ATOMIC_MODE_BITS 0x2bfu   /* 0 to 5, 7 and 9 */
#define S_COUNTED_MODE_BITS 0x2feu  /* 1 to 7 and 9 */
/* The modes below 32 with components (lists and structures), and those with
 * a count (S_COUNTED_MODE_BITS and structures): one test answers for every
 * data mode. */
#define S_COMPONENT_MODE_BITS ((1u << S_MODE_LIST) | (1u << S_MODE_STRUCTURE))
#define S_COUNTED_DATA_MODE_BITS (S_COUNTED_MODE_BITS | (1u << S_MODE_STRUCTURE))

/* True for the atomic modes 0..20 with the atomic flag. */
static inline int s_is_atomic_mode(int mode) {
  return (unsigned)mode <= 20u && ((S_ATOMIC_MODE_BITS >> mode) & 1u);
}

/* True when objects of the mode hold component headers. */
static inline int s_has_components(int mode) {
  if ((unsigned)mode < 32u) return (S_COMPONENT_MODE_BITS >> mode) & 1u;
  if (mode > S_LAST_TOKEN) return 1;
  if (mode >= S_FIRST_TOKEN) return !(S_token_info[mode - S_FIRST_TOKEN] & S_TOKEN_NO_COMPONENTS);
  return 0;
}

/* True when data of the mode carries a reference count. */
static inline int s_is_counted_mode(int mode) {
  if ((unsigned)mode < 32u) return (S_COUNTED_DATA_MODE_BITS >> mode) & 1u;
  if (mode >= S_FIRST_TOKEN && mode <= S_LAST_TOKEN)
    return !(S_token_info[mode - S_FIRST_TOKEN] & S_TOKEN_NO_COMPONENTS);
  return 0;
}

/* True when fresh component slots of the mode are filled with S_void. */
static inline int s_fills_with_void(int mode) {
  return mode >= S_FIRST_TOKEN && mode <= S_LAST_TOKEN &&
         (S_token_info[mode - S_FIRST_TOKEN] & S_TOKEN_EXPRESSION);
}

/* True when the header has data with a reference count in an arena. */
static inline int s_has_counted_data(const s_object *h) {
  return h && h->value.Long && s_is_counted_mode(h->mode);
}

/* Process-wide objects and frame objects.  `cons_frame` holds permanent
 * objects; `frame0` is the session frame and `meta0` the meta-data frame;
 * `alias_frame` and `loop_variable_frame` stand for the current frame. */
extern s_object *cons_frame;
extern s_object *alias_frame;
extern s_object *loop_variable_frame;
extern s_object *frame0;
extern s_object *meta0;
extern s_object *blt_in_NULL;      /* the NULL object */
extern s_object *S_void;           /* "nothing" (mode 299) */
extern s_object *missing_argument; /* a formal without an actual */
extern s_object *unset_variable;   /* a local slot with no value yet */
extern s_object *blt_in_empty;     /* an empty list, permanent */
extern char *s_na_string;          /* the NA string "<NA>", compared by pointer */
extern char s_empty_string[];      /* the shared empty string of fresh slots */
/* (hidden: read by the engine on every new header without the symbol
 * table's indirection) */
extern __attribute__((visibility("hidden"))) s_object init_vector; /* the template copied into new headers */
extern __attribute__((visibility("hidden"))) int v_init;           /* the template is complete */

/* The current evaluator. */
extern struct s_evaluator *S_evaluator;

#ifdef __cplusplus
}
#endif

#endif
