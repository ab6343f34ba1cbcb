/*
 * options.h — the engine's command line, the options record's copy of the
 * `.Options` list, the session log's opening lines and the small start-up
 * routines that S code reaches by name.
 */
#ifndef VOREL_CORE_EVALUATOR_OPTIONS_H
#define VOREL_CORE_EVALUATOR_OPTIONS_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The command line as the session reads it. */
struct s_cmd_args {
  char *reload_file;  /* session dump named with -r, or null */
  char *init_file;    /* initialisation file, or null when none is run */
  char **argv;
  int argc;
};
extern struct s_cmd_args CmdArgs;
extern int silent_startup;
extern int booting_S;
extern int gui_interactive;
extern char *prog_name;
extern long mainpid;

S_EXPORT int process_command_line(struct s_cmd_args *record, char **argv, int argc, s_evaluator *ev);
S_EXPORT void init_command_line_options(struct s_cmd_args *record, s_evaluator *ev);
S_EXPORT int S_putenv(const char *text);
S_EXPORT void set_options(s_object *list, s_evaluator *ev);
S_EXPORT s_object *s_set_options(s_object *list);
S_EXPORT int is_auto_pagesize(s_object *value, int look_in_components);
S_EXPORT long S_prepare_to_start(void);
S_EXPORT void S_log_start(void);
S_EXPORT s_object *s_program_args(void);
S_EXPORT s_object *s_interactive(s_object *value);
S_EXPORT void interactive(s_int *result, s_evaluator *ev);
S_EXPORT int S_startup_is_silent(s_int *result);
S_EXPORT const char *S_platform(char **result);
S_EXPORT const char *get_na_string(void);
S_EXPORT int gui_interactive_set(int value);
S_EXPORT void set_interactive_states(const char **texts, int count);
S_EXPORT void mem_check_init(void);
S_EXPORT s_object *S_options(s_object *call, s_object *args, s_evaluator *ev);
/* The values the options record starts with (the environment's S_DEBUG,
 * S_SCRAP and S_NOAUDIT read); nothing else is changed. */
S_EXPORT void option_start_values(s_options *o);
/* The options the environment sets over the libraries' stored ones. */
S_EXPORT void options_from_environment(s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
