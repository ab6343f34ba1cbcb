/*
 * assign.h — assignment: local and permanent assignment, the assignment by
 * name of S_assign, replacement (f(x, ...) <- v through the replacement
 * function of f) with nested targets unfolded through holders, the table of
 * permanent assignments of the task, and the resolution of function objects.
 */
#ifndef VOREL_CORE_EVALUATOR_ASSIGN_H
#define VOREL_CORE_EVALUATOR_ASSIGN_H

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *assign_obj(s_name *name, s_object *value, s_object *old, int permanent,
                              s_evaluator *ev);
S_EXPORT void init_assign(s_evaluator *ev);
S_EXPORT void set_perm_assign(s_name *name, s_object *value, s_evaluator *ev);
S_EXPORT s_object *get_from_asgn_table(s_name *name, s_evaluator *ev);
S_EXPORT int was_set_for_perm_assign(s_name *name, s_evaluator *ev);
S_EXPORT int was_set_for_perm_removal(s_name *name, s_evaluator *ev);
S_EXPORT s_object *S_assign(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *replace_expr(s_object *assignment, s_evaluator *ev);
S_EXPORT s_object *s_replace_expression(s_object *assignment);
S_EXPORT s_object *expd_replace(s_object *assignment, s_evaluator *ev);
S_EXPORT s_object *repl_calls(s_object *call, s_object **holders, s_object *out, long depth,
                              s_evaluator *ev);
S_EXPORT long el_fun(s_object *call, s_evaluator *ev);
S_EXPORT s_object *do_replace(s_object *assignment, s_object *old, s_object *call, int permanent,
                              s_object *value, s_name *name, long index, s_evaluator *ev);
S_EXPORT s_object *do_alias(s_object *list, s_object *assignment, int top, s_evaluator *ev);
/* Whether x, the target of x[...] <- v now being written, is the innermost
 * holder of a nested replacement (l$x[i] <- v) whose data is held by that
 * holder and by the one component of the list that the result replaces
 * next, and by nothing else: the elements may then be written in place. */
S_EXPORT int s_loaned_component(s_object *x, s_evaluator *ev);
S_EXPORT s_object *find_replace_fun(s_name *name, s_object **body, s_object **method,
                                    s_name_table **table, s_name **rname, s_evaluator *ev);
S_EXPORT void set_replace_function(s_name *name, s_name *rname, s_evaluator *ev);
S_EXPORT void reset_replace_functions(s_evaluator *ev);
S_EXPORT s_object *function_and_body(s_object *obj, s_object **body, s_object **method,
                                     s_name_table **table, s_evaluator *ev);
S_EXPORT s_object *generic_and_body(s_name *name, s_object **body, s_object **extra,
                                    s_name_table **table, s_evaluator *ev);
S_EXPORT void set_C_assign(long frame, long other, s_evaluator *ev);
/* The special objects ".Random.seed" (0) and ".Options" (1): the index of
 * a name (-1 for any other); whether assigning one in a function's frame is
 * meaningful; recording one as assigned in a frame (frames below 1 count as
 * 1); and the engine's state updated after one was assigned in a frame (the
 * generator takes an assigned seed at once).  check_assign reports 0. */
S_EXPORT long find_sp_index(s_name *name);
/* Interns the two special names (done by the search-list start-up; the
 * first question of find_sp_index does it when that has not run). */
S_EXPORT void init_C_specials(void);
S_EXPORT void mark_C_item(long frame, s_name *name, s_evaluator *ev);
S_EXPORT s_object *comb_names(s_object *first, s_object *second, long *count, s_evaluator *ev);
S_EXPORT void init_o_names(long count, s_evaluator *ev);
S_EXPORT void init_replace(s_evaluator *ev);
/* Shut-down: the permanent-assignment and formal-name tables; the
 * replacement-target table and the nested-replacement holders. */
S_EXPORT void init_assignCleanup(s_evaluator *ev);
S_EXPORT void init_replaceCleanup(void);

S_EXPORT void s_set_reset_for_perm_assign(s_int *value);
S_EXPORT void s_set_fix_bug_45282(s_int *value);
S_EXPORT void S_free_pop_frame_void(s_int *value);

extern int reset_for_perm_assign;
extern int free_pop_frame_void;
extern int use_args_table;
/* Holder names ".A0" .. ".A63" of nested replacements. */
extern s_object **o_names;
extern long max_o_names;
extern s_object *unassign_name;
/* The interned special names, by index. */
extern s_name *sp_obj_names[2];
extern s_name *s_CLASSES_name, *s_COPY_name, *s_PACKAGE_name;
extern s_name_table *repl_table;
extern s_object *pasgn_call;

#ifdef __cplusplus
}

/* Runs an assignment object (modes "=", "<-" and "<<-"). */
s_object *eval_assignment(s_object *e, s_evaluator *ev);
/* The formal-name table of a function definition, made once and kept. */
s_name_table *cached_formal_table(s_object *fun, s_evaluator *ev);
/* While one lives, stores into frames are not assignments of the special
 * objects by S code (the session's objects bound again in frame 1 at the
 * start of a task): check_assign leaves the engine's state alone. */
extern int check_assign_muted;
struct check_assign_mute {
  check_assign_mute() { check_assign_muted++; }
  ~check_assign_mute() { check_assign_muted--; }
  check_assign_mute(const check_assign_mute &) = delete;
  check_assign_mute &operator=(const check_assign_mute &) = delete;
};
/* Makes the permanent replacement-call templates (set-up of the dot names). */
void make_replace_templates(s_evaluator *ev);
/* A for loop's body that is one replacement l[[v]] <- c of a list's
 * component, v the loop's own variable and c a constant number, in a
 * function's frame: the plan tells the form once for the loop and keeps
 * the slots of l and v; each pass then writes c the quick way when it can
 * (true), else the loop evaluates the body (false, nothing changed). */
struct s_loop_element_plan {
  s_object *vexpr = nullptr;
  s_name *list = nullptr, *var = nullptr;
  const s_name_table *table = nullptr;
  unsigned long tables = 0;
  long list_slot = 0, var_slot = 0;
  /* what the last pass written the quick way found: the frame's object,
   * the list and the variable's header */
  s_object *fobj = nullptr, *old = nullptr, *sub = nullptr;
};
__attribute__((visibility("hidden"))) bool s_plan_loop_element_write(s_loop_element_plan &w, s_object *body,
                                                                     s_name *var, long n, s_evaluator *ev);
__attribute__((visibility("hidden"))) bool s_loop_element_write(s_loop_element_plan &w, long n,
                                                                s_evaluator *ev);
/* The pass after one s_loop_element_write took, only the loop's own steps
 * run between them. */
__attribute__((visibility("hidden"))) bool s_loop_element_write_next(s_loop_element_plan &w, s_evaluator *ev);
#endif

#endif
