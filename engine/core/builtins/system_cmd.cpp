/*
 * system_cmd.cpp — running shell commands (system()) and the small entry
 * points that report facts about the running program.
 *
 * A command runs through the shell by design: that is what system() is
 * for.  With intern its standard output is read through a pipe, line by
 * line, into a character vector; otherwise it writes straight to the
 * process's standard output and the raw wait status is the result; when a
 * sink is in effect the output is read through the pipe as well and written
 * to the sink.  When a Java virtual machine shares the process (and the swap
 * switch is on) the child-exit signal takes its default action while the
 * command runs.
 */
#include "core/builtins/system_cmd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/builtins/object_util.h"
#include "core/connections/newio.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/options.h"
#include "core/builtins/sinks.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/signals.h"
#include "core/memory/append.h"

// The running Java virtual machine of libTovanJavaEnv, when that library is
// part of the process (a weak reference: absent, there is no VM).
extern "C" void *TovanJava_getJavaVM(void) __attribute__((weak));

extern "C" char *ftn_symbol(const char *name, s_evaluator *ev);

long S_try_java_swap = 0;

namespace {

long complex_warn = 1;
const char load_time[] = "S Tue Nov  4 23:27:31 PST 2008";
const char build_number[] = "M8622";

[[noreturn]] void S_system_failure(const char *command, const char *reason) {
  S_error("Cannot execute shell command (%s): %s", command, reason);
}

// While a Java virtual machine shares the process and the swap switch is
// on, the child-exit signal takes its default action for the length of one
// command (the VM may ignore it, which would lose the command's status).
struct child_signal_guard {
  struct sigaction saved {};
  bool changed = false;
  explicit child_signal_guard(const char *command) {
    if (!S_try_java_swap || !TovanJava_getJavaVM || !TovanJava_getJavaVM()) return;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    if (sigaction(SIGCHLD, &dfl, &saved) != 0) S_system_failure(command, "sigaction error");
    changed = true;
  }
  void restore() {
    if (changed) sigaction(SIGCHLD, &saved, nullptr);
    changed = false;
  }
  ~child_signal_guard() { restore(); }
};

}  // namespace

s_object *S_system(s_object *call, s_object *args, s_evaluator *ev) {
  long nargs = args->length;
  if (nargs < 2) S_error(".Internal expected 2 args, got %ld", nargs);
  s_object **a = args->value.tree;
  int intern = logical_value(a[1], call, ev);
  int stop_on_error = nargs > 2 && !vsub::absent(a[2]) ? logical_value(a[2], call, ev) : 0;
  std::string command = string_value(a[0], ev);
  child_signal_guard guard(command.c_str());
  S_newio_FILE *out = ev->_S_stdout ? ev->_S_stdout : S_newio_stdout;
  std::vector<std::string> lines;
  int status;
  s_int sinks = 0;
  if (S_sink_num(&sinks) > 0 || intern || TovanJava_getDataOutputChanFD() != -1) {
    // The command's output passes through us: into the result with intern,
    // otherwise onto the evaluator's standard output (a sink, or the Java
    // data channel's stream), which the child does not share.
    S_newio_fflush(out);
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
      int e = errno;
      guard.restore();
      S_system_failure(command.c_str(), std::strerror(e));
    }
    char *line = nullptr;
    size_t cap = 0;
    ssize_t len;
    while ((len = getline(&line, &cap, pipe)) >= 0) {
      if (intern) {
        if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
        lines.emplace_back(line, static_cast<size_t>(len));
      } else {
        S_newio_fwrite(line, 1, static_cast<size_t>(len), out);
      }
    }
    std::free(line);
    status = pclose(pipe);
    if (!intern) S_newio_fflush(out);
  } else {
    S_newio_fflush(out);
    std::fflush(stdout);
    status = std::system(command.c_str());
    // system() ignores the interrupt while it waits: a command that the
    // terminal's interrupt ended hands it on to the engine
    if (status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) catchall(SIGINT);
  }
  guard.restore();
  s_object *result;
  if (intern) {
    result = alcvec(S_MODE_CHARACTER, static_cast<long>(lines.size()), ev);
    for (size_t k = 0; k < lines.size(); k++) result->value.Char[k] = c_s_cpy(lines[k].c_str(), ev);
  } else {
    result = alcvec(S_MODE_INTEGER, 1, ev);
    result->value.Long[0] = status;
  }
  if (status == 0) return result;
  if (status == -1 || stop_on_error)
    S_error("Error exit (%d) from shell command \"%s\"", status, command.c_str());
  if (intern) S_warning("Error exit from shell command \"%s\"", command.c_str());
  return result;
}

s_object *S_version(s_object *, s_object *, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = c_s_cpy(load_time, ev);
  return r;
}

s_object *s_get_version(s_object *long_form) {
  s_evaluator *ev = S_evaluator;
  static const char version[] = "4-M";
  bool full = long_form && long_form->length > 0 && logical_value(long_form, nullptr, ev) == 1;
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  if (!full) {
    r->value.Char[0] = c_s_cpy(version, ev);
  } else {
    std::string t = std::string(version) + " (" + load_time + ")";
    r->value.Char[0] = c_s_cpy(t.c_str(), ev);
  }
  return r;
}

void S_LoadDate(char **out) {
  const char *blank = std::strchr(load_time, ' ');
  *out = c_s_cpy(blank ? blank + 1 : load_time, S_evaluator);
}

void S_BuildNumber(char **out) { *out = c_s_cpy(build_number, S_evaluator); }

void S_ProgName(char **out) { *out = c_s_cpy(prog_name ? prog_name : "", S_evaluator); }

void S_ProcessId(s_int *pid, s_int *ppid) {
  *pid = getpid();
  *ppid = getppid();
}

void S_S_symbol(char **name, char **out) {
  char text[8];
  std::snprintf(text, sizeof text, "z%.5s", name[0] ? name[0] : "");
  *out = ftn_symbol(text, S_evaluator);
}

void S_S_symbols(char **names, char **out, s_int *n) {
  for (s_int k = 0; k < *n; k++) S_S_symbol(&names[k], &out[k]);
}

void S_set_try_java_swap(s_int *value) {
  long old = S_try_java_swap;
  if (*value >= 0) S_try_java_swap = *value;
  *value = old;
}

void S_set_complex_warn(s_int *value) {
  long old = complex_warn;
  complex_warn = *value;
  *value = old;
}

void S_dump_load_table(void *, void *, void *, s_int *out) { *out = 0; }
