/*
 * registry.h — the entry-point registry: one record per compiled routine
 * that S code names, with its symbol, address and what is known of its
 * interface (argument count, per-argument classes, copy and NA flags).
 */
#ifndef VOREL_CORE_INTERFACE_REGISTRY_H
#define VOREL_CORE_INTERFACE_REGISTRY_H

#include "core/s_types.h"

struct s_evaluator;
struct s_object;
struct s_class;

typedef int boolean;

enum s_interface_type { INTF_INTERNAL = 0, INTF_FORTRAN = 1, INTF_C = 2, INTF_CALL = 3 };

enum { ep_found_DIDNT_LOOK = 0, ep_found_LOOKED_NOT_FOUND = 1, ep_found_FOUND = 2 };

struct s_entry_point {
  const char *ep_func_name;        // the routine's name as S code gives it (the key)
  s_interface_type ep_type;        // the kind of its first use
  const char *ep_symbol_name;      // its linker symbol by the kind's rule
  s_int ep_nargs;                  // argument count; -1 while unknown
  struct s_class **ep_Classes;        // per argument, the class its data must have
  boolean *ep_copy;                // per argument, copy shared data (null: copy all)
  boolean *ep_naok;                // per argument, NA allowed (null: none)
  long ep_found_interface_data;    // whether the declaration was looked for / found
  void *ep_func;                   // the routine's address; null until resolved
  s_int ep_trace;                  // .Call trace level
  /* The argument-mode table's declaration of the routine at ep_decl_address
   * (null when the table holds none for it), looked up on the first call
   * at that address; ep_decl_covered: the address lies in a file the table
   * covers. */
  const struct s_routine_decl *ep_decl;
  const void *ep_decl_address;
  int ep_decl_covered;
};

S_EXPORT s_entry_point *register_entry_point(const char *name, s_interface_type kind, s_evaluator *ev);
S_EXPORT s_entry_point *s_get_entry_point(const char *name, s_interface_type kind, s_evaluator *ev);
S_EXPORT void s_clear_entry_points(void);
/* How many times the records' addresses were forgotten (every load or close
 * of a library, and the session's clean-up). */
extern "C" unsigned long s_entry_point_resets;
S_EXPORT void s_trace_entry_point(char **names, char **language, s_int *level);
S_EXPORT void init_interfaceCleanup(void);

/* Settings that one call gives, over the declaration; each may be absent. */
struct intf_call_settings {
  const s_int *copy;        // logical values, repeated from the start when shorter
  long ncopy;
  const s_int *naok;
  long nnaok;
  const char *const *classes;   // class aliases (class names for .Call)
  long nclasses;
};

/* Checks the argument count and merges a call's settings over the record;
 * returns the record itself, or a per-call copy when the call gives settings. */
s_entry_point *s_merge_call_settings(s_entry_point *ep, s_interface_type kind, long nargs,
                                     const intf_call_settings *call, s_evaluator *ev);
/* Looks up or makes the record and merges the call's settings. */
s_entry_point *s_find_interface_settings(const char *name, s_interface_type kind, long nargs,
                                         const intf_call_settings *call, s_evaluator *ev);
/* Frees a per-call copy made by s_merge_call_settings (never the registered record). */
void s_release_call_record(s_entry_point *merged, s_entry_point *registered);

S_EXPORT int init_interface(s_evaluator *ev);
S_EXPORT void init_class_aliases(s_evaluator *ev);
S_EXPORT struct s_class *get_class_from_alias(const char *alias, long index, s_evaluator *ev);
S_EXPORT int add_interface_info_to_entry_point(s_entry_point *ep, s_evaluator *ev);
/* The same merge with the call's controls as S vectors (each null when not given). */
S_EXPORT s_entry_point *s_merge_interface_info(s_entry_point *ep, s_interface_type kind, long nargs,
                                               s_object *copy, s_object *classes, s_object *naok,
                                               s_evaluator *ev);
S_EXPORT s_entry_point *s_find_interface(const char *name, s_interface_type kind, long nargs, s_object *copy,
                                         s_object *classes, s_object *naok, s_evaluator *ev);

/* The class each interface alias stands for; null for an unknown alias. */
const char *intf_alias_class_name(const char *alias);

#endif
