/*
 * subscript.h — index records and the subscripting entry points.
 *
 * Every subscripting call first compiles its subscripts into an index record
 * (`ix`): positions counted from 1, consecutive ascending positions stored as
 * runs (-count, start), NA positions kept.  Extraction and replacement then
 * walk the record.  Array subscripts keep one record per dimension in `d`.
 *
 * Records live on the heap; `ix_holder` (C++) releases a record when the
 * scope that built it ends, on an error unwind as well.
 *
 * Sources: subscript_index.cpp (records and vector subscripts),
 * subscript_matrix.cpp (matrix and array subscripts), extract.cpp
 * (S_extract, subset, extract, vextract) and replace.cpp (S_replace,
 * replace).
 */
#ifndef VOREL_CORE_BUILTINS_SUBSCRIPT_H
#define VOREL_CORE_BUILTINS_SUBSCRIPT_H

#include "core/memory/object.h"

#ifdef __cplusplus
#include <exception>
#endif

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;

typedef struct ix {
  s_int len;          /* positions selected, NA included */
  s_int max;          /* extent the positions need */
  s_object *i;        /* integer vector of entries; S_void when unset */
  int allocd;         /* i belongs to this record */
  s_object *names;    /* names matched against, extended; S_void when unset */
  struct ix **d;      /* per-dimension records of an array subscript */
  s_int nd;
  int scalar;         /* one positive position taken from a one-element subscript */
  int names_copied;   /* names is a private copy extended with unmatched names */
} ix;

extern ix null_ix;
S_EXPORT_VAR s_int int_index_shortcut;
S_EXPORT_VAR int arr_index_shortcut;
S_EXPORT_VAR s_int always_use_set_name_text;
S_EXPORT_VAR long OnlyMissing;
extern const char *const Extract_names[];
extern const int Any_obj_ok[];

S_EXPORT s_int s_set_int_index_shortcut(s_int *setting);
S_EXPORT int s_set_arr_index_shortcut(s_int *setting);
S_EXPORT s_int s_set_always_use_set_name_text(s_int *setting);

S_EXPORT ix *alcix(struct s_evaluator *ev);
S_EXPORT void dealc_ix(ix *record, long count, struct s_evaluator *ev);
S_EXPORT ix *make_index(s_object *x, s_object **subscripts, long count, int replacing,
                        int use_names, int no_dim, struct s_evaluator *ev);
S_EXPORT ix *full_index(long n, struct s_evaluator *ev);
S_EXPORT ix *vec_index(s_object *subscript, long n, s_object *names, int replacing, s_object *x,
                       struct s_evaluator *ev);
S_EXPORT ix *lgl_index(s_object *subscript, long n, struct s_evaluator *ev);
S_EXPORT ix *char_index(s_object *subscript, long n, s_object *names, int exact,
                        struct s_evaluator *ev);
S_EXPORT ix *int_index(s_object *subscript, long n, struct s_evaluator *ev);
S_EXPORT ix *neg_index(ix *record, long n, struct s_evaluator *ev);
S_EXPORT long find_match(const char *text, s_object *names, int exact);
S_EXPORT int int_cmp(const void *a, const void *b);
S_EXPORT void DIX(ix *record);
S_EXPORT ix *mat_index(long n, s_object *dim, s_object *subscript, struct s_evaluator *ev);
S_EXPORT ix *arr_index(s_object **subscripts, long k, s_object *dim, s_object *dimnames,
                       int replacing, struct s_evaluator *ev);
S_EXPORT s_object *extend_names_for_replace(ix *record, struct s_evaluator *ev);

S_EXPORT s_object *S_extract(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_replace(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *subset(s_object *x, s_object **subscripts, long count, s_object *value,
                          struct s_evaluator *ev);
S_EXPORT s_object *extract(s_object *x, ix *record, int drop, int is_string, s_object *dim,
                           struct s_evaluator *ev);
S_EXPORT s_object *vextract(s_object *data, ix *record, struct s_evaluator *ev);
S_EXPORT int one_span(s_object *positions, long *count, long *start);
S_EXPORT s_object *replace(s_object *x, ix *record, s_object *value, struct s_evaluator *ev);

#ifdef __cplusplus
}

/* Subscripts of at least this many entries (512 KB, a core's second-level
 * cache) are read with non-temporal prefetches by x[i] <- v (its range pass
 * and its write loop): their lines pass through the first-level cache only,
 * instead of settling in the outer caches and pushing out lines of x that
 * the random writes would find there. */
constexpr long subscript_stream_entries = 65536;

/* x[i] for a plain vector of numbers (no attributes, no class but the basic
 * class of its mode, not mapped) and positive whole positions i inside it, i
 * a plain integer or numeric vector: the elements as a new vector, as x[i]
 * gives them; null for anything else. */
s_object *extract_one_plain(s_object *x, s_object *i, struct s_evaluator *ev);

/* m[, j] dropping to a vector, for a plain matrix of numbers m (its data
 * and its dim only, not mapped, at least two rows; its class no method of
 * "[" applies to, which the caller has settled) and one whole column number
 * j inside it, a plain integer or numeric scalar: the column as a new
 * vector, as m[, j] gives it; null for anything else. */
s_object *column_plain(s_object *m, s_object *j, struct s_evaluator *ev);

/* x[[i]] (index 3, i one whole position inside x or a name tagging one of
 * its components exactly) or x$name (index 7) for a
 * plain list (no attributes, no class but the basic class of lists, not
 * mapped): the component S_extract would give, when it is of an atomic mode
 * and not a structure; null for anything else. */
s_object *component_plain(s_object *x, s_object *i, int index, struct s_evaluator *ev);

/* Frees an index record and its sub-records without touching the vectors
 * they point to. */
void dealc_ix_record(ix *record);

/* Releases an index record when the scope that built it ends.  When an S
 * error unwinds through the scope, the frames have already been cleared
 * before the throw, and with them the index vectors the record points to:
 * only the record itself is released then, its vectors are not touched. */
struct ix_holder {
  ix *r;
  struct s_evaluator *ev;
  int unwinding_at_start;
  ix_holder(ix *record, struct s_evaluator *e)
      : r(record), ev(e), unwinding_at_start(std::uncaught_exceptions()) {}
  ~ix_holder() {
    if (std::uncaught_exceptions() > unwinding_at_start)
      dealc_ix_record(r);
    else
      dealc_ix(r, 1, ev);
  }
  ix_holder(const ix_holder &) = delete;
  ix_holder &operator=(const ix_holder &) = delete;
};
#endif

#endif
