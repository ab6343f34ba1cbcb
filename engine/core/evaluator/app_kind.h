/*
 * app_kind.h — what kind of application the engine runs as (console or a
 * GUI display, and the input's kind), and the small start-up queries and
 * switches that S code reaches by name: the echo of a text, the x87
 * control word, the compaction time ratio and the session-frame
 * assignment of compiled code.
 */
#ifndef VOREL_CORE_EVALUATOR_APP_KIND_H
#define VOREL_CORE_EVALUATOR_APP_KIND_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads S_DISPLAY_MODE and S_INPUT_MODE into the application-kind flags
 * (done on first use; the flags then stay until S_get_mode_envars). */
S_EXPORT void set_xxx_apps(void);
/* Makes the next application-kind question read the environment again. */
S_EXPORT void S_get_mode_envars(void);
/* flag non-zero: is the input the console; zero: is the display. */
S_EXPORT int is_console_app(int flag);
S_EXPORT void S_is_console_app(s_int *flag, s_int *result);
/* 1 when the display is a GUI and the name is "any" or the display mode
 * (both compared without case). */
S_EXPORT int is_ui_app(const char *name);
S_EXPORT void S_is_ui_app(char **name, s_int *result);
/* The display-mode text, null when S_DISPLAY_MODE is unset. */
S_EXPORT const char *which_ui_app(void);
/* A copy of the display mode (the empty text when unset). */
S_EXPORT void S_which_ui_app(char **result);
/* flag non-zero: is S_INPUT_MODE unset; zero: is S_DISPLAY_MODE unset. */
S_EXPORT int is_nullmode_app(int flag);
S_EXPORT void S_is_nullmode_app(s_int *flag, s_int *result);
/* "TOVAN" for a non-zero flag, "Tovan" otherwise; a "tovan+gui" client is
 * asked first (message 500) and may give another name. */
S_EXPORT const char *get_app_name(int flag);
S_EXPORT void S_get_appname(s_int *flag, char **result);

/* With echo on and an echo stream open, writes the text there and flushes it. */
S_EXPORT void S_echo_string(char **text);
/* Stores -1 in *result: the engine exercises no control over the
 * floating-point unit on this platform. */
S_EXPORT void S_control_floating_point(s_int *result);
/* The hook run after a foreign call when the floating-point check is on:
 * -1, since there is nothing to find or restore here (1 would report a
 * control word found altered and put back). */
S_EXPORT int S_init_floating_point(void);
/* Replaces the x87 control word by *value (mask -1) or only its bits in
 * *mask; *value receives the previous 16-bit word. */
S_EXPORT void S_control_floating_point_linux(s_int *value, s_int *mask);
/* Exchanges the compaction time ratio (0.1 at start) with *value. */
S_EXPORT void S_set_compact_time_ratio(double *value);
/* Assigns value in the session frame under its own name (name, when it
 * has none), after the checks of the option check. */
S_EXPORT void set_data(s_object *frame_list, s_object *value, const char *name);

#ifdef __cplusplus
}
#endif

#endif
