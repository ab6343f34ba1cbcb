/*
 * errors.cpp — raising errors and warnings.
 *
 * Recover reports an error ("Problem in f(x): text"), lets the S-level
 * error action run, clears the frames above the innermost restart (running
 * their exit actions) and unwinds by throwing s_unwind: to the outermost
 * running evaluation of the restart frame when a restart is set, otherwise
 * to the catch of the task or of the event loop (frame 0).  All cleanup
 * that users can see happens in do_stop before the throw, never in
 * destructors.
 *
 * Warning either ignores, prints, converts or collects a warning; collected
 * warnings are reported when the evaluation closes or an error unwinds.
 */
#include "core/evaluator/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/connections/host_services.h"
#include "core/connections/newio.h"
#include "core/databases/db_write.h"
#include "core/databases/lookup.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/match.h"
#include "core/evaluator/restart.h"
#include "core/evaluator/substitute.h"
#include "core/evaluator/tasks.h"
#include "graphics/device/signalled.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/index_table.h"
#include "core/memory/refcount.h"
#include "core/parse/deparse.h"
#include "core/parse/tokens.h"
#include "core/evaluator/debug/source_debug.h"

long db_level = 0;
long n_session_errors = 0, n_session_warnings = 0;
int Warn_max = 50;
int in_warning = 0;
int check_reset = 0;
int last_signal = 0;
int S_terminating = 0;
int in_error_message = 0;
char *last_sub_name = nullptr;
int do_stop_clear_frame_one_flag = 0;
int unfix_bug_31514 = 0;
int undo_fix_49721 = 0;

std::string s_vformat(const char *format, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return std::string(format);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, ap);
  out.resize(static_cast<size_t>(n));
  return out;
}

namespace {

std::string last_error_message; /* when there is no evaluator at hand */
int doing_message = 0;
s_object *C_wrapup = nullptr;
s_object *error_code_call = nullptr;
// Set while the option "error"'s expression runs as the error action.
bool error_option_running = false;
// The frames in use when an error inside an error's handling was reported:
// the clean-up that failed had opened those above its own frame.
long wrapup_frames_top = 0;


s_evaluator *current(s_evaluator *ev) { return ev ? ev : S_evaluator; }

bool check_on(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }

/* Copies a text into the save buffer, growing both buffers when needed. */
void put_save_buffer(const std::string &text, s_evaluator *ev) {
  set_error_buf_length(static_cast<long>(text.size()) + 1, ev);
  std::memcpy(ev->_save_error_buf, text.c_str(), text.size() + 1);
}

/* The line width of messages (auto bit off). */
long line_width(s_evaluator *ev) {
  long w = ev && ev->_S_options ? ev->_S_options->p_width & ~0x80000000L : 80;
  return w > 0 ? w : 80;
}

/* Whether frame f carries the frame attribute "name.caller" set to TRUE: a
 * function that does the work of the function calling it (the graphics
 * library's plotting functions behind plot, pie, legend...) sets it, so
 * that its errors and warnings name the call the user typed.  Read without
 * evaluating anything or making f current. */
bool names_caller(long f, s_evaluator *ev) {
  long kept = ev->_last_local_index;
  s_object *attrs = local_value_in(Dot_frame_attrs, f, ev);
  ev->_last_local_index = kept;
  if (!attrs || attrs->mode != S_MODE_LIST) return false;
  for (long i = 0; i < attrs->length; i++) {
    s_object *a = s_el(attrs, i);
    if (a && a->name && std::strcmp(a->name, "name.caller") == 0)
      return a->mode == S_MODE_LOGICAL && a->length > 0 && a->value.Long[0] == 1;
  }
  return false;
}

/* The frame whose call a message names: the allocation frame, or its parent
 * when that frame's function is `caller`; then, for as long as that frame
 * names its caller (above), the caller's frame, when that is a function's. */
long message_frame(const char *caller, s_evaluator *ev) {
  if (!ev->_call_names || !ev->_call_stack || !ev->_Frames) return 0;
  long f = ev->_cur_frame;
  if (!ev->_Frames || f < 1 || f > ev->_Frames->length) f = ev->_Nframe;
  if (f < 1 || !ev->_Frames || f > ev->_Frames->length) return 0;
  const char *nm = cur_fun_name(f, 0, ev);
  if (nm && caller && std::strcmp(nm, caller) == 0) f = ev->_parent_frame[f];
  // the frame whose call is shown for f: a frame of stop shows its parent's
  long g = f;
  for (long steps = ev->_Frames->length; steps > 0 && g > 1 && g <= ev->_Frames->length; steps--) {
    const char *own = ev->_quick_name && ev->_quick_name[0] && ev->_quick_frame == g ? ev->_quick_name
                                                                                       : ev->_call_names[g - 1];
    if (!own || std::strcmp(own, "stop") != 0) break;
    g = ev->_parent_frame[g];
  }
  if (g <= 1 || g > ev->_Frames->length || !names_caller(g, ev)) return f;
  for (long steps = ev->_Frames->length; steps > 0 && names_caller(g, ev); steps--) {
    long p = ev->_parent_frame[g];
    if (p <= 1 || p > ev->_Frames->length) break;
    g = p;
  }
  return g;
}

/* Text of the error action's message: the save buffer without its final newline. */
s_object *find_error_action(s_evaluator *ev) {
  s_name *nm = make_name("doErrorAction", ev);
  return find_fun(nm, nullptr, nullptr, nullptr, ev);
}

// Messages go to the stream layer's standard error (which an embedding
// client may have routed elsewhere), after what is pending on the output;
// a caller's own stdio stream other than stderr is written directly.
void put_err(const char *s, void *stream = nullptr) {
  std::fflush(stdout);
  S_newio_initialize();
  S_newio_fflush(S_newio_stdout);
  if (stream && stream != stderr) {
    std::fputs(s, static_cast<FILE *>(stream));
    return;
  }
  S_newio_fputs(s, S_newio_stderr);
  S_newio_fflush(S_newio_stderr);
}

void print_err(const std::string &s) { put_err(s.c_str()); }

}  // namespace

const char *deparse_first_line(s_object *x, s_evaluator *ev) {
  // the first line of the deparsed text (a call with a braced argument
  // takes several lines: "ff({")
  std::vector<std::string> lines = deparse_lines(x, ev);
  std::string out = lines.empty() ? std::string() : lines[0];
  char *r = static_cast<char *>(S_alloc(static_cast<long>(out.size()) + 1, 1, ev));
  std::memcpy(r, out.c_str(), out.size() + 1);
  return r;
}

/* ---- Buffers and flags ---------------------------------------------------- */

void set_error_buf_length(long n, s_evaluator *ev) {
  if (n <= ev->_error_buf_length && ev->_error_buf && ev->_save_error_buf) return;
  long len = ev->_error_buf_length > 0 ? ev->_error_buf_length : 256;
  while (len < n) len *= 2;
  ev->_error_buf = static_cast<char *>(ev->_error_buf ? S_ok_realloc(ev->_error_buf, len, ev)
                                                      : S_ok_calloc(len, 1, ev));
  ev->_save_error_buf = static_cast<char *>(
      ev->_save_error_buf ? S_ok_realloc(ev->_save_error_buf, len, ev) : S_ok_calloc(len, 1, ev));
  if (ev->_error_buf_length <= 0) {
    ev->_error_buf[0] = '\0';
    ev->_save_error_buf[0] = '\0';
  }
  ev->_error_buf_length = len;
}

int set_doing_error_message(void) {
  doing_message = 1;
  in_error_message = 1;
  return doing_message;
}

int unset_doing_error_message(void) {
  int was = doing_message;
  doing_message = 0;
  in_error_message = 0;
  return was;
}

void stop_doing_error_message(void) { unset_doing_error_message(); }

int doing_error_message(void) { return doing_message; }

char *one_line(const char *text, s_evaluator *ev) {
  if (!text || text[0] == '\n') return c_s_cpy("", ev);
  const char *nl = std::strchr(text, '\n');
  if (!nl) return const_cast<char *>(text);
  size_t n = static_cast<size_t>(nl - text);
  char *r = static_cast<char *>(S_alloc(static_cast<long>(n) + 1, 1, ev));
  std::memcpy(r, text, n);
  r[n] = '\0';
  return r;
}

void audit_print_buf(void) {
  s_evaluator *ev = S_evaluator;
  if (audit_file && ev && ev->_save_error_buf) std::fprintf(audit_file, "#~%s\n", ev->_save_error_buf);
}

void S_n_problems(long *errors, long *warnings) {
  if (errors) *errors = n_session_errors;
  if (warnings) *warnings = n_session_warnings;
}

long S_incr_n_session_errors(void) { return ++n_session_errors; }

void S_report_problem_summary(void *stream) {
  char line[160];
  std::snprintf(line, sizeof line, "There were %ld errors and %ld warnings in this session\n", n_session_errors,
                n_session_warnings);
  put_err(line, stream);
}

void s_set_unfix_bug_31514(s_int *value) {
  long old = unfix_bug_31514;
  if (*value >= 0) unfix_bug_31514 = static_cast<int>(*value);
  *value = old;
}

void s_set_undo_fix_49721(s_int *value) {
  long old = undo_fix_49721;
  if (*value >= 0) undo_fix_49721 = static_cast<int>(*value);
  *value = old;
}

void S_set_do_stop_clear_frame_one_flag(s_int *value) {
  long old = do_stop_clear_frame_one_flag;
  if (*value >= 0) do_stop_clear_frame_one_flag = static_cast<int>(*value);
  *value = old;
}

/* ---- Messages ------------------------------------------------------------- */

void do_error_message(const char *kind, const char *text, s_object *expr, const char *caller,
                      void *stream, s_evaluator *ev) {
  set_doing_error_message();
  std::string out = kind;
  long f = ev->_Frames ? message_frame(caller, ev) : 0;
  bool show_expr = expr && expr != S_void && expr->mode != S_MODE_MISSING;
  if (f >= 1) {
    const char *call = cur_fun_name(f, show_expr ? 0 : 1, ev);
    if (call && *call) {
      std::string c = call;
      long h = line_width(ev) / 2;
      if (static_cast<long>(c.size()) > h + 1) c = c.substr(0, h + 1) + "..";
      out += " in ";
      out += c;
    }
  }
  out += ": ";
  out += text;
  if (show_expr) {
    out += ": ";
    std::string d = deparse_one_line(expr, ev);
    if (!s_has_components(expr->mode) && static_cast<long>(d.size()) > line_width(ev))
      d.resize(line_width(ev));
    out += d;
  }
  if (last_sub_name) {
    out += ", while calling subroutine ";
    out += last_sub_name;
  }
  out += "\n";
  if (stream) {
    put_err(out.c_str(), stream);
  } else {
    put_save_buffer(out, ev);
  }
  ev->_error_buf_used = 0;
}

void S_show_message(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = s_vformat(format, ap);
  va_end(ap);
  print_err(msg + "\n");
}

void S_show_message_ev(s_evaluator *, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = s_vformat(format, ap);
  va_end(ap);
  print_err(msg + "\n");
}

/* ---- Recover and do_stop -------------------------------------------------- */

namespace {
// Set by Recover_user_text for the Recover it calls.
bool user_text_error = false;
}  // namespace

void Recover_user_text(const char *message, s_object *expr, s_evaluator *ev) {
  user_text_error = true;
  Recover(message, expr, ev);
}

void Recover(const char *message, s_object *expr, s_evaluator *ev) {
  const bool user_text = user_text_error;
  user_text_error = false;
  ev = current(ev);
  // the source debugger may pause at the failing call before it is reported
  if (s_do_debugging_work && ev) s_do_debug_error_warning_pause(expr, message ? message : "", ev);
  n_session_errors++;
  db_level++;
  if (S_terminating) S_terminate(nullptr);
  if (db_level > 3) S_terminate("Infinite loop in error");
  std::string msg = message ? message : "";
  last_error_message = msg;
  if (!ev) {
    /* No evaluator exists yet: unwind to whoever catches. */
    db_level = 0;
    throw s_unwind{1000, 0};
  }
  free(ev->_last_error_message);
  ev->_last_error_message = strdup(msg.c_str());
  // An error without a message has been reported by its routine: the text
  // still waiting in the message buffer (a warning's) is not this error's.
  if (msg.empty() && !user_text && ev->_save_error_buf && !ev->_error_buf_used) ev->_save_error_buf[0] = '\0';
  if (ev->_cur_frame <= 0 && ev->_Frames && ev->_Frames->length >= 1) set_alloc(1, ev);
  if (check_on(ev)) {
    // An error without a message (one already reported, such as a Fortran
    // routine's) stays silent.
    if (!msg.empty()) msg += " (check option turned off)";
    ev->_S_options->Check = 0;
  }
  if (!Initialized) {
    std::fputs("Terminating because of error in initialization\n", stderr);
    S_terminate(msg.c_str());
  }
  if (last_signal == 0) last_signal = 1000;
  if (audit_file && !msg.empty()) std::fprintf(audit_file, "#~error: %s\n", one_line(msg.c_str(), ev));
  if ((!msg.empty() || user_text) && db_level <= 1) do_error_message("Problem", msg.c_str(), expr, "stop", nullptr, ev);
  if (ev->_Warn_list && (!ev->_Restart || !skip_error_handler || unfix_bug_31514)) warn_message(ev);
  do_stop(last_signal, ev);
}

s_object *make_error_code(long status, s_evaluator *ev) {
  if (!error_code_call) {
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    error_code_call = alcvec(S_MODE_CALL, 3, ev);
    error_code_call->value.tree[0] = make_name_object(make_name("doErrorAction", ev), ev);
    error_code_call->value.tree[1] = alcvec(S_MODE_CHARACTER, 1, ev);
    error_code_call->value.tree[2] = alcvec(S_MODE_INTEGER, 1, ev);
    set_perm_ref(error_code_call, cons_frame, ev);
    set_alloc(prev, ev);
  }
  s_object *msg = s_el(error_code_call, 1);
  s_object *code = s_el(error_code_call, 2);
  code->value.Long[0] = status;
  std::string text = ev->_save_error_buf ? ev->_save_error_buf : "";
  if (!text.empty() && text.back() == '\n') text.pop_back();
  char *copy = static_cast<char *>(S_ok_malloc(text.size() + 1, ev));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  msg->value.Char[0] = copy;
  ev->_error_buf_used = 1;
  return error_code_call;
}

namespace {

/* Runs one clean-up of frame n while an error unwinds.  An error inside it
 * is reported as an error during the wrap-up (that unwinding resets the
 * frame lists and the error level); the lists are put back and the
 * unwinding taken up again in frame n, so the clean-ups still to run, of
 * this frame and of the frames below it, are not dropped with them.  A
 * restart no longer applies after such an error: the unwinding goes to the
 * top. */
void run_unwind_exit_actions(long n, s_evaluator *ev);

template <class F> void guarded_exit_action(long n, F &&run, s_evaluator *ev) {
  long on_stop_len = ev->_On_stop->length, c_on_stop_len = ev->_C_on_stop->length;
  long c_assign_len = ev->_C_assign->length, frames_len = ev->_Frames->length;
  wrapup_frames_top = 0;
  try {
    run();
  } catch (s_unwind &u) {
    if (u.frame != 0) throw;  // not the wrap-up's own error: let it go on
    db_level = 1;
    ev->_stop_in_progress = S_TRUE;
    quick_close(ev);
    // The frames the clean-up had opened end with it as every frame an
    // error leaves ends: their own exit actions run and their storage is
    // released (left behind, they held their storage and records until the
    // frame numbers were used again, and some of it for good).
    long top = wrapup_frames_top;
    wrapup_frames_top = 0;
    if (top > frames_len) {
      if (top > ev->_Frames->nalloc) top = ev->_Frames->nalloc;
      auto cover = [top](s_object *stack) {
        if (stack->length < top) stack->length = top;
      };
      ev->_Frames->length = top;
      cover(ev->_On_stop);
      cover(ev->_C_on_stop);
      cover(ev->_C_assign);
      for (long r = top; r > frames_len; r--) {
        s_object *fo = s_frame_obj(ev, r);
        if (fo->nalloc != 0) {
          ev->_Nframe = 0;
          set_frame(r, ev);
          run_unwind_exit_actions(r, ev);
          eval_clear(r, ev);
          deref_frame_object(r, fo, ev);
          clear_alloc(r, ev);
          *fo = *blt_in_NULL;
          fo->frame = nullptr;
        }
        ev->_Frames->length = r - 1;
      }
    }
    ev->_On_stop->length = on_stop_len;
    ev->_C_on_stop->length = c_on_stop_len;
    ev->_C_assign->length = c_assign_len;
    ev->_Frames->length = frames_len;
    ev->_Nframe = 0;  // frame n is made current again in full
    set_frame(n, ev);
  }
}

/* Frame n's exit actions while an error unwinds: the S expression first,
 * then those of compiled code, last registered first, as when any frame
 * ends.  Each is taken out of its place before it runs, so none runs
 * twice, and an error inside one leaves the others to run. */
void run_unwind_exit_actions(long n, s_evaluator *ev) {
  s_object *act = nullptr;
  if (ev->_On_stop->length >= n) {
    act = ev->_On_stop->value.tree[n - 1];
    ev->_On_stop->value.tree[n - 1] = S_void;
  }
  std::vector<s_exit_action> fns;
  if (ev->_C_on_stop->length >= n) {
    s_object *list = ev->_C_on_stop->value.tree[n - 1];
    ev->_C_on_stop->value.tree[n - 1] = S_void;
    if (list && list != S_void && list->mode == S_MODE_INTEGER)
      for (long i = 0; i < list->length; i++) fns.push_back(reinterpret_cast<s_exit_action>(list->value.Long[i]));
  }
  // a stack overflow runs no S code on the way out
  if (act && act != S_void && act->mode != S_MODE_MISSING && act->mode != S_MODE_NULL &&
      !g_stack_probe_error_occurred)
    guarded_exit_action(n, [&] { run_exit_chain(act, n, ev); }, ev);
  for (size_t i = fns.size(); i-- > 0;) guarded_exit_action(n, [&] { fns[i](ev); }, ev);
}

}  // namespace

/* Clears the frames of an unwinding, marks the evaluator reset, and throws. */
void do_stop(long status, s_evaluator *ev) {
  ev = current(ev);
  long nframe = ev->_Nframe;
  ev->_stop_in_progress = S_TRUE;
  SignalPending = 0;
  if (MemCheckFile && ev->_last_error_message)
    std::fprintf(MemCheckFile, "#~message %ld 1 %.255s\n", db_level, ev->_last_error_message);
  std::fflush(stderr);
  S_SendClientMessageVargs(-1, 0);
  if (ev->_eval_open && db_level <= 1) {
    bool pushed = false;
    if (ev->_quick_name && ev->_quick_frame == ev->_Nframe && ev->_quick_save) {
      new_frame(blt_in_empty, ev->_quick_save, nullptr, ev);
      pushed = true;
    }
    bool shown;
    if (g_stack_probe_error_occurred) {
      shown = g_stack_probe_error_occurred > 1 || (ev->_Restart && skip_error_handler);
    } else if (ev->_Restart && skip_error_handler) {
      shown = true;
    } else {
      shown = false;
      if (find_error_action(ev)) {
        Eval(make_error_code(status, ev), ev->_Nframe, ev);
        shown = ev->_error_buf_used;
      } else if (ev->_S_options && ev->_S_options->Err_code) {
        // No S error action is defined: the expression of the option
        // "error" is the action, run in the frame of the error once the
        // message is shown (an error inside it ends as an error in the
        // wrap-up of this one).
        print_err(ev->_save_error_buf ? ev->_save_error_buf : "");
        ev->_error_buf_used = 1;
        shown = true;
        struct running_flag {
          running_flag() { error_option_running = true; }
          ~running_flag() { error_option_running = false; }
        } running;
        S_do_options_expression("error", ev);
      }
    }
    if (pushed) pop_frame(nullptr, ev);
    if (shown) ev->_error_buf_used = 1;
    if (db_level == 0) {
      /* A stop without a message, or a stack overflow.  The original could
       * return to its caller here; the unwinding goes to the task instead. */
      ev->_ntry--;
      if (ev->_ntry <= 0) S_terminate("Too many errors in a row (with attempts to recover)");
      if (!ev->_Restart && check_on(ev))
        Warning("resetting the error level to zero ignored because no restart frame was in effect",
                nullptr, ev);
      db_level++;
    }
    if (!(fix_bug18805 && ev->_Restart)) flush_data(status, ev);
    gr_signalled();
    if (!ev->_error_buf_used) {
      print_err(ev->_save_error_buf ? ev->_save_error_buf : "");
      ev->_error_buf_used = 1;
    }
    last_sub_name = nullptr;
    quick_close(ev);
    for (long r = ev->_Frames->length; r >= 1; r--) {
      s_object *fo = s_frame_obj(ev, r);
      if (fo->nalloc == 0) {
        if (ev->_Frames->length >= r) ev->_Frames->length = r - 1;
        continue;
      }
      set_frame(r, ev);
      if (ev->_Restart && ev->_Restart >= r && s_frame_active(ev)[r] > 0) {
        ev->_Frames->length = r;
        db_level = 0;
        g_stack_probe_error_occurred = 0;
        S_set_Restart(0, r, ev);
        ev->_stop_in_progress = S_FALSE;
        unset_doing_error_message();
        throw s_unwind{status, r};
      }
      // The frame's exit actions, frame 1's included: it ends with the
      // task, and what a call typed at the prompt registered there (a file
      // to close, a sink to end, settings to put back) runs now, before
      // the frame lists are emptied below.
      run_unwind_exit_actions(r, ev);
      if (r == 1) break;
      eval_clear(r, ev);
      // The frame's variables let go of what they hold, as when a call
      // returns: kept, the counts they put on a caller's data made the
      // caller's next change copy it (a whole vector passed to a function
      // that failed, copied at the next big[1] <- 1).
      deref_frame_object(r, fo, ev);
      clear_alloc(r, ev);
      *fo = *blt_in_NULL;
      fo->frame = nullptr;
      ev->_Frames->length = r - 1;
    }
    flush_data(g_stack_probe_error_occurred ? status : 0, ev);
    if (do_stop_clear_frame_one_flag && !g_stack_probe_error_occurred) eval_close(status, ev);
  } else if (!ev->_eval_open && db_level <= 1) {
    /* An error in the event loop itself: report it and go back to the loop.
     * An evaluator whose frames were never set up runs no session, and its
     * caller reports the error itself. */
    if (ev->_call_stack && !ev->_error_buf_used && ev->_save_error_buf)
      print_err(ev->_save_error_buf);
    ev->_error_buf_used = 0;
  } else {
    // an error raised without a text (the nesting limit, stop("")) has
    // nothing to name here
    const char *last = ev->_last_error_message && *ev->_last_error_message ? ev->_last_error_message
                                                                            : "<unknown error>";
    // The message of the error being handled is shown already when the
    // "error" option's action failed.
    std::string t = error_option_running
                        ? std::string("Error during wrapup: ") + last + "\n"
                        : std::string(ev->_save_error_buf ? ev->_save_error_buf : "") + "\nError during wrapup: " + last + "\n";
    put_err(t.c_str());
    wrapup_frames_top = ev->_Frames ? ev->_Frames->length : 0;
    if (db_level > 3) S_terminate("Can't reset evaluation");
    if (nframe >= 1) S_set_Restart(0, nframe, ev);
    flush_data(status, ev);
  }
  if (MemCheckFile && ev->_last_error_message)
    std::fprintf(MemCheckFile, "#~message %ld 0 %.255s\n", db_level, ev->_last_error_message);
  ev->_Restart = 0;
  if (ev->_On_stop) ev->_On_stop->length = 0;
  if (ev->_C_on_stop) ev->_C_on_stop->length = 0;
  if (ev->_C_assign) ev->_C_assign->length = 0;
  skip_error_handler = 0;
  g_stack_probe_error_occurred = 0;
  std::fflush(stderr);
  unset_doing_error_message();
  errno = 0;
  if (ev->_eval_open) {
    if (ev->_Frames && ev->_Frames->length > 1) ev->_Frames->length = 1;
    ev->_Nframe = 1;
  }
  db_level = 0;
  ev->_stop_in_progress = S_FALSE;
  throw s_unwind{status, 0};
}

/* ---- Warnings ------------------------------------------------------------- */

void reset_warning(s_evaluator *) {
  in_warning = 0;
  if (check_reset) {
    std::fflush(stdout);
    std::fputs("options check reset from error (during Warning)\n", stderr);
    std::fflush(stderr);
    check_reset = 0;
  }
}

void Warning(const char *message, s_object *expr, s_evaluator *ev) {
  ev = current(ev);
  std::string msg = message ? message : "";
  if (!Initialized || !ev || !ev->_S_options) {
    put_err(("Warning: " + msg + "\n").c_str());
    return;
  }
  s_options *op = ev->_S_options;
  if (op->S_warn_level < 0) return;
  if (s_do_debugging_work) s_do_debug_error_warning_pause(expr, nullptr, ev);
  n_session_warnings++;
  if (op->Check) {
    check_reset = op->Check;
    op->Check = 0;
  }
  if (op->S_warn_level > 1) {
    // the whole text, however long: it is the error's message now
    std::string converted = "(warning converted to error) " + msg + "\n";
    Recover(converted.c_str(), expr, ev);
  }
  // While an error is being reported or unwound (its action or its exit
  // actions run), the message buffer holds that error's text, still to be
  // shown or handed on (none for a stop without a message): a warning
  // raised meanwhile must not take its place, or the warning's text would
  // be shown as the error.
  struct error_text_kept {
    s_evaluator *ev;
    bool held;
    std::string text;
    int used;
    explicit error_text_kept(s_evaluator *e)
        : ev(e), held((db_level > 0 || e->_stop_in_progress) && e->_save_error_buf), used(e->_error_buf_used) {
      if (held) text = e->_save_error_buf;
    }
    ~error_text_kept() {
      if (!held) return;
      put_save_buffer(text, ev);
      ev->_error_buf_used = used;
    }
  } kept(ev);
  in_warning++;
  bool evaluating = ev->_eval_open && ev->_Frames && ev->_Frames->length >= 1;
  if (in_warning == 1) {
    put_save_buffer(msg, ev);
    ev->_error_buf_used = 0;
    if (evaluating) {
      add_error(reset_warning, ev);
      if (S_do_options_expression("warning.expression", ev)) {
        del_error(reset_warning, ev);
        in_warning--;
        return;
      }
    }
  }
  if (op->S_warn_level > 0 || db_level > 0 || !evaluating) {
    if (in_warning > 1) {
      in_warning = 0;
      Recover("Apparent loop in warning()", expr, ev);
    }
    do_error_message("Warning", msg.c_str(), expr, "warning", stderr, ev);
    std::fflush(stderr);
    unset_doing_error_message();
  } else {
    long f = message_frame("warning", ev);
    long prev = set_alloc(1, ev);
    s_object *list = ev->_Warn_list;
    long n = list ? list->length : 0;
    if (n < Warn_max) {
      s_object *item = nullptr;
      if (expr && expr != S_void) {
        item = copy_data(expr, nullptr, ev);
      } else {
        s_object *c = f >= 1 ? cur_call(f, ev) : nullptr;
        item = (c && c != S_void && c != blt_in_NULL) ? copy_data(c, nullptr, ev) : alcvec(S_MODE_NULL, 0, ev);
      }
      if (item->frame == cons_frame || item == blt_in_NULL) {
        s_object *h = New_vector(ev);
        *h = *item;
        h->frame = nullptr;
        h->Type = S_HDR_ORDINARY;
        item = h;
      }
      item->name = c_s_cpy(msg.c_str(), ev);
      s_object *grown = alcvec(S_MODE_LIST, n + 1, ev);
      for (long i = 0; i < n; i++) grown->value.tree[i] = s_el(list, i);
      grown->value.tree[n] = item;
      grown->name = const_cast<char *>(make_name("warnings", ev)->text);
      ev->_Warn_list = grown;
    }
    set_alloc(prev, ev);
  }
  in_warning--;
  if (in_warning == 0 && check_reset) {
    op->Check = check_reset;
    check_reset = 0;
  }
}

const char *warn_title(long count, s_evaluator *ev) {
  static char buf[128];
  if (ev->_cur_interact && count > 5) {
    std::snprintf(buf, sizeof buf, "There were %ld warnings (use warnings() to see them)\n", count);
    return buf;
  }
  return "Warning messages:\n";
}

s_object *warn_format(s_object *list, void *stream, s_evaluator *ev) {
  long n = list->length;
  s_object *texts = stream ? nullptr : alcvec(S_MODE_CHARACTER, n, ev);
  for (long i = 0; i < n; i++) {
    s_object *w = s_el(list, i);
    std::string line;
    if (n == 1) {
      line = "  ";
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%ld: ", i + 1);
      line = buf;
    }
    line += w->name ? w->name : "";
    if (w->mode != S_MODE_NULL && w != S_void && w->mode != S_MODE_MISSING) {
      std::vector<std::string> lines = deparse_lines(w, ev);
      std::string d;
      for (size_t k = 0; k < lines.size(); k++) d += (k ? "\n" : "") + lines[k];
      size_t nl = d.find('\n');
      line += " in: ";
      line += d.substr(0, nl);
      if (nl != std::string::npos) line += " ....";
    }
    if (stream) {
      line += "\n";
      put_err(line.c_str(), stream);
    } else {
      texts->value.Char[i] = c_s_cpy(line.c_str(), ev);
    }
  }
  return stream ? blt_in_NULL : texts;
}

void warn_message(s_evaluator *ev) {
  int set_here = !doing_error_message();
  if (set_here) set_doing_error_message();
  s_object *list = ev->_Warn_list;
  if (list && list->length > 0) {
    const char *title = warn_title(list->length, ev);
    std::fflush(stdout);
    if (std::strcmp(title, "Warning messages:\n") != 0) {
      ev->_Warn_list = nullptr;
      put_err(title);
      put_data("last.warning", 1, list, ev);
    } else {
      put_err(title);
      warn_format(list, stderr, ev);
      ev->_Warn_list = nullptr;
    }
  }
  std::fflush(stderr);
  if (set_here) unset_doing_error_message();
}

/* ---- Exit actions of compiled code ----------------------------------------- */

namespace {

s_object **c_on_stop_slot(long frame, s_evaluator *ev) {
  if (frame == -2) return &C_wrapup;
  return &ev->_C_on_stop->value.tree[frame - 1];
}

}  // namespace

void add_exit(s_exit_action fn, long frame, s_evaluator *ev) {
  ev = current(ev);
  long prev = ev->_cur_frame;
  if (frame == -2) {
    set_alloc(S_FRAME_PERMANENT, ev);
  } else {
    long nf = ev->_Frames ? ev->_Frames->length : 0;
    if (check_on(ev) && frame < ev->_cur_frame)
      S_warning_ev(ev, "using storage frame %ld to set exit for frame %ld", ev->_cur_frame, frame);
    if (frame < 1 || frame > nf) {
      if (ev->_eval_open)
        S_error_ev(ev,
                   "internal error: trying to set internal exit action in frame %ld, must be "
                   "between 1 and %ld",
                   frame, nf);
      S_error_ev(ev, "Trying to set internal exit action in frame %ld when the S evaluator is not running",
                 frame);
    }
    if (frame < prev) set_alloc(frame, ev);
  }
  s_object **slot = c_on_stop_slot(frame, ev);
  s_object *list = *slot;
  long n = (list && list != S_void && list->mode == S_MODE_INTEGER) ? list->length : 0;
  for (long i = 0; i < n; i++)
    if (list->value.Long[i] == reinterpret_cast<long>(fn)) {
      set_alloc(prev, ev);
      return;
    }
  s_object *grown = alcvec(S_MODE_INTEGER, n + 1, ev);
  for (long i = 0; i < n; i++) grown->value.Long[i] = list->value.Long[i];
  grown->value.Long[n] = reinterpret_cast<long>(fn);
  if (frame == -2) set_perm_ref(grown, cons_frame, ev);
  *slot = grown;
  set_alloc(prev, ev);
}

void add_error(s_exit_action fn, s_evaluator *ev) {
  ev = current(ev);
  long f = ev->_cur_frame >= 1 ? ev->_cur_frame : 1;
  if (ev->_Frames && f > ev->_Frames->length) f = ev->_Nframe;
  add_exit(fn, f, ev);
}

int has_error(s_exit_action fn, s_evaluator *ev) {
  ev = current(ev);
  long f = ev->_cur_frame >= 1 ? ev->_cur_frame : 1;
  if (!ev->_C_on_stop || f > ev->_C_on_stop->length) return 0;
  s_object *list = ev->_C_on_stop->value.tree[f - 1];
  if (!list || list == S_void || list->mode != S_MODE_INTEGER) return 0;
  for (long i = 0; i < list->length; i++)
    if (list->value.Long[i] == reinterpret_cast<long>(fn)) return 1;
  return 0;
}

void del_error(s_exit_action fn, s_evaluator *ev) {
  ev = current(ev);
  long f = ev->_cur_frame >= 1 ? ev->_cur_frame : 1;
  s_object *list = (ev->_C_on_stop && f <= ev->_C_on_stop->length) ? ev->_C_on_stop->value.tree[f - 1] : nullptr;
  if (list && list != S_void && list->mode == S_MODE_INTEGER) {
    for (long i = 0; i < list->length; i++) {
      if (list->value.Long[i] == reinterpret_cast<long>(fn)) {
        for (long j = i + 1; j < list->length; j++) list->value.Long[j - 1] = list->value.Long[j];
        list->length--;
        return;
      }
    }
  }
  S_warning_ev(ev, "C error code to be deleted wasn't set");
}

void do_C_stop(long frame, s_evaluator *ev) {
  ev = current(ev);
  if (check_on(ev) && (frame < 1 || frame > ev->_C_on_stop->length))
    S_error_ev(ev, "Invalid frame number (%ld) given to do_C_stop", frame);
  if (frame < 1 || frame > ev->_C_on_stop->length) return;
  s_object *list = ev->_C_on_stop->value.tree[frame - 1];
  ev->_C_on_stop->value.tree[frame - 1] = S_void;
  if (!list || list == S_void || list->mode != S_MODE_INTEGER) return;
  for (long i = list->length - 1; i >= 0; i--) reinterpret_cast<s_exit_action>(list->value.Long[i])(ev);
}

void end_of_session_actions(void) {
  s_object *list = C_wrapup;
  C_wrapup = nullptr;
  if (!list || list->mode != S_MODE_INTEGER) return;
  for (long i = list->length - 1; i >= 0; i--)
    reinterpret_cast<s_exit_action>(list->value.Long[i])(S_evaluator);
}

/* ---- Printf-style entries ---------------------------------------------------- */

void S_error(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = s_vformat(format, ap);
  va_end(ap);
  Recover(msg.c_str(), nullptr, S_evaluator);
}

void S_warning(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = s_vformat(format, ap);
  va_end(ap);
  Warning(msg.c_str(), nullptr, S_evaluator);
}

void S_error_ev(s_evaluator *ev, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = s_vformat(format, ap);
  va_end(ap);
  Recover(msg.c_str(), nullptr, ev);
}

void S_warning_ev(s_evaluator *ev, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = s_vformat(format, ap);
  va_end(ap);
  Warning(msg.c_str(), nullptr, ev);
}

/* ---- Ending the session ---------------------------------------------------- */

// A standard descriptor on a terminal that has hung up (closed window,
// dropped connection) fails every write and read with EIO, and the S
// connections report that as an error, which would cut the wrap-up short:
// such a descriptor is given /dev/null instead, so what the wrap-up writes
// goes nowhere and a read finds the end of the input, and the errors the
// streams have seen on it are forgotten.  A terminal still there, a file
// or a pipe is kept.
int s_hung_up_terminal(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  int saved = errno;
  errno = 0;
  int gone = !isatty(fd) && errno == EIO;  // a hung-up terminal answers every request with EIO
  errno = saved;
  return gone;
}

void s_leave_hung_up_terminal(void) {
  int null_fd = -1;
  for (int fd = 0; fd <= 2; fd++) {
    if (!s_hung_up_terminal(fd)) continue;
    if (null_fd < 0) null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) return;
    if (null_fd != fd) dup2(null_fd, fd);
  }
  if (null_fd < 0) return;
  if (null_fd > 2) close(null_fd);
  for (S_newio_FILE *s : {S_newio_stdin, S_newio_stdout, S_newio_stderr}) {
    if (!s) continue;
    S_newio_clearerr(s);
    S_newio_take_write_failure(s);
  }
  std::clearerr(stdin);
  std::clearerr(stdout);
  std::clearerr(stderr);
}

void S_terminate(const char *message) {
  if (S_terminating++) std::_Exit(1);
  // The wrap-up must not stop or end half way on its own output: with the
  // terminal gone or the reader of a pipe gone, a write fails instead of
  // raising a broken pipe (an interrupt here, which would end the process
  // before the log's closing lines) or stopping the process for terminal
  // access (which nobody would ever continue).
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  s_leave_hung_up_terminal();
  db_level++;
  std::fflush(stdout);
  if (message && *message) put_err((std::string("Terminating S Session: ") + message + "\n").c_str());
  if (audit_file) std::fflush(audit_file);
  no_restart_warning = 1;
  std::fflush(stderr);
  std::fflush(stdout);
  s_evaluator *ev = S_evaluator;
  if (ev && ev->_S_options && ev->_S_options->S_core_dump) std::abort();
  if (!ev || !ev->_On_stop) std::exit(1);
  // The session's wrap-up as at q(): .Last, the exit actions, the audit
  // file's and the log's closing lines.  The task that was running did not
  // end, so its assignments are dropped first, as an error drops them; an
  // error or a second fatal signal during the wrap-up ends the process at
  // once (step 1 above).
  commit_assigns(1, ev);
  quit_session(1, ev);
  std::exit(1);
}

void fabort_(void) { S_terminate("serious problem in SV2 code"); }

void s_do_terminate(s_object *value) {
  const char *msg = nullptr;
  if (value && value->mode == S_MODE_CHARACTER && value->length > 0) msg = value->value.Char[0];
  S_terminate(msg);
}

/* ---- The last message ------------------------------------------------------- */

char *get_last_message(char **out) {
  s_evaluator *ev = S_evaluator;
  const char *text = "";
  if (ev && ev->_save_error_buf && ev->_save_error_buf[0])
    text = ev->_last_error_message ? ev->_last_error_message : "";
  else if (!ev)
    text = last_error_message.c_str();
  char *copy = strdup(text);
  if (out) *out = copy;
  return copy;
}

char *get_last_message2(char **out, int used) {
  s_evaluator *ev = S_evaluator;
  char *copy = strdup(ev && ev->_save_error_buf ? ev->_save_error_buf : "");
  if (ev) ev->_error_buf_used = used;
  if (out) *out = copy;
  return copy;
}

s_object *s_get_last_message2(s_object *replacement, s_object *strip, s_object *keep) {
  s_evaluator *ev = S_evaluator;
  s_object *r = replacement ? coevec(replacement, S_MODE_CHARACTER, 0, 1, ev) : nullptr;
  if (replacement && (!r || r->mode != S_MODE_CHARACTER))
    Recover("Can't interpret message argument as a character string", nullptr, ev);
  std::string repl = r && r->length > 0 && r->value.Char[0] ? r->value.Char[0] : "";
  bool k = keep && keep->length > 0 && logical_value(keep, nullptr, ev);
  std::string answer;
  if (k || !ev->_error_buf_used) answer = ev->_save_error_buf ? ev->_save_error_buf : "";
  if (!repl.empty()) put_save_buffer(repl + "\n", ev);
  if (!k) ev->_error_buf_used = repl.empty() ? 1 : 0;
  if (strip && strip->length > 0 && logical_value(strip, nullptr, ev) && !answer.empty() &&
      answer.back() == '\n')
    answer.pop_back();
  return STRING_VECTOR(c_s_cpy(answer.c_str(), ev), ev);
}

s_object *s_get_last_message(s_object *replacement, s_object *strip) {
  return s_get_last_message2(replacement, strip, nullptr);
}

/* ---- Internal object checks -------------------------------------------------- */

const char *Sanity(s_object *value, const char *what, s_evaluator *ev) {
  ev = current(ev);
  std::string problem;
  char buf[256];
  if (!value) {
    problem = "Null pointer not expected";
  } else if (value->Type == S_HDR_FREED) {
    std::snprintf(buf, sizeof buf, "tried to use freed vector of mode \"%s\"", token_name(value->mode, ev));
    problem = buf;
  } else if (value->Type == S_HDR_ORDINARY || value->Type == S_HDR_REFERENCE) {
    if (value->length > value->nalloc && value->mode != S_MODE_NAME) {
      std::snprintf(buf, sizeof buf, "length, %d, > allocated, %d\n", static_cast<int>(value->length),
                    static_cast<int>(value->nalloc));
      problem = buf;
    } else if (value->length < 0) {
      std::snprintf(buf, sizeof buf, "length== %ld", value->length);
      problem = buf;
    } else if (!value->Class) {
      problem = "class pointer in object unset";
    } else {
      char *rc = bad_ref_count(value, what, ev);
      if (rc) problem = rc;
    }
  } else {
    std::snprintf(buf, sizeof buf, "overwritten object header? ( %ld, %ld..)\n",
                  static_cast<long>(value->Type), static_cast<long>(value->mode));
    problem = buf;
  }
  if (problem.empty()) return nullptr;
  if (what) S_error_ev(ev, "Invalid internal object %s: %s", what, problem.c_str());
  return c_s_cpy(problem.c_str(), ev);
}

/* The reference-count check of an object header.  Headers share data
 * freely: a header that no frame holds (a list's component, an argument's
 * copy) over data that a frame's slot or a stored list counts is the usual
 * state, so a count on a header without a frame object says nothing.  What
 * is always a fault is counted data that no longer lies in a live storage
 * arena: data given back while a header still points at it. */
char *bad_ref_count(s_object *value, const char *, s_evaluator *ev) {
  if (value->map || !s_has_counted_data(value)) return nullptr;
  const S_arena *a = s_data_arena(value->value.Long);
  if (a && a->Type == S_ARENA_TYPE) return nullptr;
  char buf[128];
  std::snprintf(buf, sizeof buf, "data for ref. count didn't point to a valid arena (0x%lx)",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a)));
  return c_s_cpy(buf, ev);
}

void check_globals(s_evaluator *ev) {
  static bool kept = false;
  static s_object copies[6];
  s_object *objs[6] = {missing_argument, blt_in_TRUE, blt_in_FALSE, blt_in_NA, blt_in_NULL, blt_in_Inf};
  static const char *labels[6] = {"MISSING", "TRUE", "FALSE", "NA", "NULL", "Inf"};
  if (!Initialized) return;
  if (!kept) {
    for (int i = 0; i < 6; i++)
      if (objs[i]) copies[i] = *objs[i];
    kept = true;
    return;
  }
  for (int i = 0; i < 6; i++) {
    if (!objs[i]) continue;
    if (std::memcmp(&copies[i], objs[i], sizeof(s_object)) != 0) {
      std::fprintf(stderr, "%s constant overwritten:\n", labels[i]);
      (void)ev;
      S_terminate("overwritten internal object");
    }
  }
}
