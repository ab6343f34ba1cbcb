/*
 * evaluator.h — the evaluator record and the options record.
 *
 * An evaluator is the complete state of one interpreter context: its
 * evaluation frames and their stacks, its storage frames, its search list,
 * error buffers, standard streams, options and caches.  Every engine
 * function that can evaluate, allocate or fail takes the evaluator as its
 * last argument; the current one is `S_evaluator`.  The members are declared
 * once here, in their fixed order; the code that uses a member says what it
 * means.  The jump-buffer members are kept as plain storage: errors unwind
 * by exception (errors.h).
 */
#ifndef VOREL_CORE_EVALUATOR_EVALUATOR_H
#define VOREL_CORE_EVALUATOR_EVALUATOR_H

#include <setjmp.h>

#include "core/memory/index_table.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The engine's three-valued type. */
typedef int boolean;
#define S_FALSE 0
#define S_TRUE 1
#define S_MAYBE 2

typedef long COND_VAR;

typedef enum ThreadStatus {
  Status_UNKNOWN = 0,
  Status_ALIVE = 1,
  Status_BUSY = 2,
  Status_IDLE = 3,
  Status_FINISHED = 4,
  Status_BLOCKED = 5,
  Status_TERMINATE = 6,
  Status_CANCEL_TASK = 7,
  Status_CANCEL = 8,
  Status_CANCELLED = 9,
  Status_SUSPEND = 10,
  Status_SUSPENDED = 11,
  Status_CONTINUE = 12,
  Status_DUMP_FOR_RELOAD = 13,
  Status_SESSION_QUIT = 14,
  Status_IN_DOT_C = 15,
  Status_IN_DOT_CALL = 16,
  Status_IN_DOT_FORTRAN = 17
} ThreadStatus;

/* A lock held by an evaluator. */
typedef struct LockList_struct {
  MUTEX *lock;
  struct LockList_struct *next;
} *LockList;

struct S_newio_FILE;
struct s_connection;
struct connection_save;
struct s_old_method;
struct mtable;
struct s_f_table;
struct _EvalThread_struct;

/* One global object of an evaluator, kept in its storage frame. */
typedef struct s_global_data_struct {
  long storage_frame;
  s_name *name;
  void *value;
  long unused;
  struct s_global_data_struct *next;
} s_global_data;

/* The compiled-code view of the .Options list. */
typedef struct s_options {
  int echo_on;
  char prompt[80];
  char c_prompt[80];
  long p_width;
  long p_length;
  long data_hash;
  long Max_block;
  long Max_memory;
  long Max_audit;
  int Check;
  int Err_code;
  long N_digits;
  int Gr_show;
  long S_Compact;
  long S_scrap;
  long S_scrap_length;
  long S_free_level;
  long S_warn_level;
  long S_expr_depth;
  long S_core_dump;
  int S_verify_level;
  int S_object_depth;
  int S_audit_level;
  int S_conflicts_ok;
  long S_complete_args;
  s_object *S_Indentation;
  boolean S_Immediate;
} s_options;

struct s_evaluator {
  s_index id;
  s_object *_evalAction;
  s_object *_Frames;
  long _Nframe;
  s_object *_Local_data;
  s_object *_call_stack;
  s_object *_args_stack;
  s_object *_fun_stack;
  s_object *_match_stack;
  s_object *_Parent;
  s_object *_ret_stack;
  s_object *_break_stack;
  s_object *_next_stack;
  s_object *_On_stop;
  s_object *_C_on_stop;
  s_object *_C_assign;
  long *_parent_frame;
  s_object *_N_call_args;
  char **_call_names;
  jmp_buf **_frame_jmp;
  s_name_table **_f_tables;
  s_object **_f_args;
  s_object **_ret_vals;
  s_object **_C_specials;
  long *_breaks;
  long *_nexts;
  int _eval_open;
  long _eval_count;
  long _Nexpr;
  int _interrupt_code;
  int _saw_interrupt;
  char *_last_method_name;
  s_name_table *_Generics;
  s_name_table *_GroupGenerics;
  s_object *_GroupGenericsObject;
  char *_quick_name;
  long _quick_frame;
  long _quick_arg_frame;
  s_object *_quick_save;
  int _sys_index;
  int _Restart;
  char _jmp_buf_spacer[156];
  int _ntry;
  s_object *_last_match;
  struct s_options *_S_options;
  long _thread_storage_frame;
  long _cur_frame;
  S_arena **_evArenas;
  S_bucket **_evBuckets;
  S_arena *_cur_arena;
  S_bucket *_cur_bucket;
  char *_cur_block;
  long _cur_used;
  long *_Match_to;
  long _Mlength;
  s_index_table **_evFrame_maps;
  long _max_frames;
  int _quit_flag;
  long *_meta_data_index;
  long *_help_data_index;
  long *_search_data_index;
  long _end_search_data;
  long _max_search_data;
  long _thread_data_index;
  long _thread_meta_index;
  s_index_table *_search_db_table;
  s_name_table *_asgn_table;
  s_name_table *_objects_read;
  s_global_data *_global_data;
  int _cur_interact;
  int _clearing_frame_int;
  s_object *_clearing_frame_frame;
  s_name_table *_old_methods_table;
  struct s_old_method *_last_old_method;
  s_name_table *_frame_f_names;
  boolean _made_f_names_here;
  s_index _last_local_index;
  struct mtable *_last_mtable;
  s_name *_last_gen_name;
  long _leaving_frame;
  int _dots_position;
  int _no_quick_match;
  int _save_err_opt;
  int _save_int_opt;
  s_object *_Warn_list;
  char *_last_error_message;
  char *_error_buf;
  char *_save_error_buf;
  long _error_buf_length;
  int _error_buf_used;
  struct S_newio_FILE *_error_file;
  s_name_table *_repl_fun_table;
  double *_dvalues;
  double *_dtable_values;
  struct S_newio_FILE *_S_stdin;
  struct S_newio_FILE *_S_stdout;
  struct S_newio_FILE *_S_stderr;
  struct s_connection *_standard_connections[3];
  struct connection_save *_save_streams[3];
  s_object *_std_connection_obj[3];
  s_name_table *_expr_names_t;
  s_index_table *_f_def_table;
  s_name_table *_f_table;
  struct s_f_table *_f_defs;
  int _cur_f_table;
  int _max_f_table;
  boolean _stop_in_progress;
  MUTEX *mtx;
  COND_VAR *cond;
  ThreadStatus status;
  ThreadStatus previous_status;
  MUTEX _last_value_lock;
  s_object *_last_task_value;
  boolean owns_db_lock;
  long lock_count;
  LockList locks;
  struct _EvalThread_struct *eval_thread;
  boolean notifications_on;
  jmp_buf _S_error_jmp;
  s_object *_no_free_headers_in_any_bucket;
};
typedef struct s_evaluator s_evaluator;
typedef struct s_evaluator s_evaluator_struct;

/* The top-level evaluator. */
extern s_evaluator top_level_thread;

/* Creation and teardown. */
S_EXPORT s_evaluator *thread_init(s_evaluator *ev, s_evaluator *parent);
S_EXPORT void copy_search_lists(s_evaluator *child, s_evaluator *parent);
S_EXPORT void thread_add_global(long storage_frame, s_name *name, void *value, s_evaluator *ev);
S_EXPORT int thread_drop_global(s_name *name, s_evaluator *ev);
S_EXPORT void thread_initCleanup(s_evaluator *ev);
S_EXPORT void set_allocCleanup(void);
S_EXPORT int is_valid_header(s_object *h, s_evaluator *ev);

/* The options record in force for an evaluator (zeroed defaults until set). */
static inline s_options *s_opts(s_evaluator *ev) { return ev->_S_options; }

#ifdef __cplusplus
}
#endif

#endif
