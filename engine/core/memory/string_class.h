/*
 * string_class.h — the compact "string" representation of character data.
 *
 * A string object is an object of class "string" whose components are its
 * slots: "offsets" (integer, the 1-based byte position of each string's
 * text in the text buffer, NA for a missing string), "text" (raw, the texts
 * one after another with their terminating zeros), "stringTable" (class
 * "indexLookup": a hash table of the distinct texts of the buffer) and
 * "levelsTable" (class "levelsLookup": text offset to level number).
 *
 * Both tables are integer vectors with a small header and slots of two
 * words, so they persist inside the objects that hold them:
 *
 *   word  string table          levels table
 *   0     9 (header length)     8
 *   1     number of slots       same
 *   2     number of entries     same
 *   3     8 (open ratio 1.5)    same
 *   4     4                     same
 *   5     removed slots         same
 *   6     2 (words per slot)    same
 *   7     1                     0
 *   8     0                     first slot
 *   slots (offset, probe)       (offset, level)
 *
 * An offset of 0 marks an empty slot, -1 a removed one.  Source:
 * string_class.cpp.
 */
#ifndef VOREL_CORE_MEMORY_STRING_CLASS_H
#define VOREL_CORE_MEMORY_STRING_CLASS_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;

/* Slot positions (from 1) of the string class, found by name. */
extern long offsets_slot, text_slot, string_table_slot, levels_table_slot;
extern s_object *empty_string_table, *empty_levels_table;
extern struct s_class *s_string_class, *s_indexLookup_class, *s_levelsLookup_class;

/* Class and slots. */
S_EXPORT void init_string_class(struct s_evaluator *ev);
S_EXPORT int is_string_object(s_object *x, struct s_evaluator *ev);
S_EXPORT void get_string_slots(s_object *object, s_object **offsets, s_object **text,
                               s_object **string_table, s_object **levels_table);
S_EXPORT s_object *set_string_slots(s_object *object, s_object *offsets, s_object *text,
                                    s_object *string_table, s_object *levels_table,
                                    struct s_evaluator *ev);
S_EXPORT void s_set_string_slot(s_object *object, long slot, s_object *value,
                                struct s_evaluator *ev);
S_EXPORT s_object *new_string_object(s_object *offsets, s_object *text, s_object *string_table,
                                     s_object *levels_table);

/* String tables. */
S_EXPORT s_object *s_table_alloc(long size, long storage_frame, struct s_evaluator *ev,
                                 double ratio, long header);
S_EXPORT s_object *string_table_alloc(long size, long storage_frame, struct s_evaluator *ev,
                                      double ratio);
S_EXPORT s_int char_string_lookup(const char *text, long *probe, s_object *table, s_object *buffer,
                                  long *position, struct s_evaluator *ev);
S_EXPORT s_object *char_string_enter(s_object *table, s_object *buffer, const char *text,
                                     long probe, long position, s_int offset,
                                     struct s_evaluator *ev);
S_EXPORT int string_table_expand(s_object *table, struct s_evaluator *ev);
S_EXPORT s_object *text_buffer_to_table(s_object *buffer, struct s_evaluator *ev);
S_EXPORT s_int add_to_text(s_object *buffer, const char *text, struct s_evaluator *ev);

/* Levels tables. */
S_EXPORT s_object *levels_table_alloc(long size, long storage_frame, struct s_evaluator *ev,
                                      double ratio);
S_EXPORT s_int levels_lookup(s_int offset, s_object *table, long *position,
                             struct s_evaluator *ev);
S_EXPORT s_object *levels_enter(s_object *table, long position, s_int offset, s_int level,
                                struct s_evaluator *ev);
S_EXPORT int levels_table_expand(s_object *table, struct s_evaluator *ev);
S_EXPORT s_object *add_level_if_new(s_int offset, s_object *table, s_object *object, int *unshared,
                                    struct s_evaluator *ev);
S_EXPORT s_object *text_to_levels(s_object *buffer, struct s_evaluator *ev);
S_EXPORT s_object *offsets_to_levels(s_object *offsets, int distinct, struct s_evaluator *ev);
S_EXPORT s_object *character_to_levels(s_object *object, s_object *levels,
                                       struct s_evaluator *ev);
S_EXPORT s_object *levels_to_character(s_object *table, s_object *buffer);

/* Conversions, levels and matching. */
S_EXPORT s_object *s_character_to_string(s_object *x, s_object *unique, s_object *levels,
                                         s_object *na_text);
S_EXPORT s_object *s_string_to_character(s_object *x);
S_EXPORT s_object *s_string_data_to_character(s_object *x);
S_EXPORT s_object *s_any_to_string(s_object *x);
S_EXPORT s_object *s_factor_to_string(s_object *x);
S_EXPORT s_object *set_string_table(s_object *x);
S_EXPORT s_object *set_string_levels(s_object *object, s_object *levels);
S_EXPORT s_object *do_new_levels(s_object *object, s_object *levels, long kind,
                                 struct s_evaluator *ev);
S_EXPORT s_object *do_standard_levels(s_object *object, struct s_evaluator *ev);
S_EXPORT s_object *get_string_levels(s_object *object);
S_EXPORT s_object *s_match_strings(s_object *object, s_object *other, s_object *add);
S_EXPORT s_object *s_match_char_string(s_object *x, s_object *table, s_object *nomatch);
S_EXPORT s_object *do_subset_string(s_object *offsets, s_object *object);
S_EXPORT void subset_string_text(s_object *offsets, s_object **text, s_object **table,
                                 struct s_evaluator *ev);
S_EXPORT s_object *s_levels_index(s_object *x, s_object *with_levels);
S_EXPORT s_object *s_maybe_levels_index(s_object *x, int with_levels, int make,
                                        struct s_evaluator *ev);
S_EXPORT long count_string_offsets(s_object *x, struct s_evaluator *ev);

/* .Call entries of the S library: string tables and levels on demand. */
S_EXPORT s_object *s_set_string_table(s_object *x);
S_EXPORT s_object *s_set_string_levels(s_object *x, s_object *levels);
S_EXPORT s_object *s_get_string_levels(s_object *x);
S_EXPORT s_object *s_string_length(s_object *x);

#ifdef __cplusplus
}
#endif

#endif
