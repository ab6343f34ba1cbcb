/*
 * app_kind.cpp — the application kind and the small start-up routines
 * that S code reaches by name (see app_kind.h).
 *
 * The kind comes from two environment variables, read once on first use:
 * S_DISPLAY_MODE (unset or "console": the display is the console; any
 * other text names a GUI display, "tovan+gui" the embedding GUI client and
 * "tovan+java" the Java session) and S_INPUT_MODE ("console" when the
 * input is the console; unset: the same as the display).  The flags stay
 * fixed until S_get_mode_envars asks for a fresh reading, so a change of
 * the environment in the middle of a session changes nothing by itself.
 * These definitions replace the first ones of the stream layer
 * (host_services.cpp), which read the environment on every call.
 */
#include "core/evaluator/app_kind.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/connections/connection.h"
#include "core/connections/host_services.h"
#include "core/connections/newio.h"
#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/memory/append.h"
#include "core/memory/names.h"

extern "C" void check_frame_vars(long frame, const char *label, s_evaluator *ev);

namespace {
struct app_flags {
  bool read = false;
  bool display_console = true;  // S_DISPLAY_MODE unset or "console"
  bool input_console = true;    // S_INPUT_MODE "console", or (unset) the display's flag
  bool display_unset = true;
  bool input_unset = true;
  std::string display_mode;     // the text of S_DISPLAY_MODE
};
app_flags apps;

const app_flags &flags() {
  if (!apps.read) set_xxx_apps();
  return apps;
}

// The compaction time ratio that S code may exchange (nothing in the
// engine reads it yet; it is kept for the code that sets it).
double compact_time_ratio = 0.1;
}  // namespace

void set_xxx_apps(void) {
  const char *display = std::getenv("S_DISPLAY_MODE");
  const char *input = std::getenv("S_INPUT_MODE");
  apps.display_unset = display == nullptr;
  apps.input_unset = input == nullptr;
  apps.display_mode = display ? display : "";
  apps.display_console = display == nullptr || strcasecmp(display, "console") == 0;
  apps.input_console = input ? strcasecmp(input, "console") == 0 : apps.display_console;
  apps.read = true;
}

void S_get_mode_envars(void) { apps.read = false; }

int is_console_app(int flag) { return flag ? flags().input_console : flags().display_console; }

void S_is_console_app(s_int *flag, s_int *result) { *result = is_console_app(*flag != 0); }

int is_ui_app(const char *name) {
  const app_flags &f = flags();
  if (f.display_console || !name) return 0;
  return strcasecmp(name, "any") == 0 || strcasecmp(name, f.display_mode.c_str()) == 0;
}

void S_is_ui_app(char **name, s_int *result) { *result = is_ui_app(name ? name[0] : nullptr); }

const char *which_ui_app(void) {
  const app_flags &f = flags();
  return f.display_unset ? nullptr : f.display_mode.c_str();
}

void S_which_ui_app(char **result) {
  const char *mode = which_ui_app();
  result[0] = c_s_cpy(mode ? mode : "", S_evaluator);
}

int is_nullmode_app(int flag) { return flag ? flags().input_unset : flags().display_unset; }

void S_is_nullmode_app(s_int *flag, s_int *result) { *result = is_nullmode_app(*flag != 0); }

const char *get_app_name(int flag) {
  const char *name = flag ? "TOVAN" : "Tovan";
  // The embedding client may name the application itself: it is handed the
  // flag and the place of the name.
  if (is_ui_app("tovan+gui"))
    S_SendClientMessageVargs(500, 2, reinterpret_cast<void *>(static_cast<long>(flag)), &name);
  return name ? name : (flag ? "TOVAN" : "Tovan");
}

void S_get_appname(s_int *flag, char **result) { result[0] = c_s_cpy(get_app_name(*flag != 0), S_evaluator); }

void S_echo_string(char **text) {
  s_evaluator *ev = S_evaluator;
  if (!text || !text[0] || !ev || !ev->_S_options || !ev->_S_options->echo_on || !echo_stderr) return;
  S_newio_fputs(text[0], echo_stderr);
  S_newio_fflush(echo_stderr);
}

void S_control_floating_point(s_int *result) { *result = -1; }

int S_init_floating_point(void) { return -1; }

void S_control_floating_point_linux(s_int *value, s_int *mask) {
  unsigned short old = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(old));
  unsigned short word = static_cast<unsigned short>(*value);
  if (*mask != -1) {
    unsigned short m = static_cast<unsigned short>(*mask);
    word = static_cast<unsigned short>((old & ~m) | (word & m));
  }
  __asm__ __volatile__("fldcw %0" : : "m"(word));
  *value = old;
}

void S_set_compact_time_ratio(double *value) {
  double old = compact_time_ratio;
  compact_time_ratio = *value;
  *value = old;
}

void set_data(s_object *frame_list, s_object *value, const char *name) {
  s_evaluator *ev = S_evaluator;
  if (ev->_S_options && ev->_S_options->Check) {
    Sanity(frame_list, "frame for assignment", ev);
    s_object *list = frame_list;
    if (list && list->mode == S_MODE_STRUCTURE && list->length > 0) list = list->value.tree[0];
    if (!list || list->mode != S_MODE_LIST)
      S_error_ev(ev, "System error: assignment frame for \"%s\" not a list", name ? name : "");
    check_frame_vars(0, "before assignment in set_data", ev);
  }
  if (!name || !*name) S_error_ev(ev, "Illegal to assign to null name");
  const char *own = value && value->name && *value->name ? value->name : name;
  set_in_frame(0, value, make_name(own, ev), ev);
}
