/*
 * debugging.cpp — the engine's source debugger and profiler for the Java
 * GUI.
 *
 * The exports of TovanDebugHandler set the debugger's pending command (the
 * running evaluation acts on it at its next stop) and its breakpoints; the
 * exports of TovanProfileHandler switch the profiler.  Reports go to static
 * methods of the same two classes through the engine's own Java call
 * (S_call_java_method), so the engine converts the arguments and turns a
 * Java failure into an engine error.  The profiler reports calls as
 * differences between the call stack it saw last and the current one.
 */
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/evaluator/debug/profile.h"
#include "core/evaluator/debug/source_debug.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "java/session/com_dalvarin_tovan_TovanDebugHandler.h"
#include "java/session/com_dalvarin_tovan_TovanProfileHandler.h"
#include "java/session/session.h"

extern "C" s_object *S_call_java_method(s_object *cls, s_object *method, s_object *descriptor, s_object *args,
                                        s_object *client_flag);

namespace {

constexpr const char *kDebugClass = "com/dalvarin/tovan/TovanDebugHandler";
constexpr const char *kProfileClass = "com/dalvarin/tovan/TovanProfileHandler";

s_object *chars(const char *text) {
  s_evaluator *ev = S_evaluator;
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  v->value.Char[0] = c_s_cpy(text ? text : "", ev);
  return v;
}

s_object *list_of(std::initializer_list<s_object *> items) {
  s_object *l = alcvec(S_MODE_LIST, static_cast<long>(items.size()), S_evaluator);
  long i = 0;
  for (s_object *x : items) l->value.tree[i++] = x;
  return l;
}

// Calls a static method of a Java class through the engine's Java call;
// one value that is not a list is passed as a list of one.
void s_debug_java_call(const char *cls, const char *method, const char *sig, s_object *args, bool is_list) {
  s_evaluator *ev = S_evaluator;
  s_object *local = alcvec(S_MODE_LOGICAL, 1, ev);
  local->value.Long[0] = 0;
  if (!args) args = alcvec(S_MODE_LIST, 0, ev);
  else if (!is_list) args = list_of({args});
  S_call_java_method(chars(cls), chars(method), chars(sig), args, local);
}

void s_debug_java_output_handler(long frame, long code, s_object *obj, s_object *expr) {
  s_evaluator *ev = S_evaluator;
  switch (code) {
    case S_DEBUG_OBJECTS:
      if (obj && obj->mode == S_MODE_LIST && obj->length == 7)
        s_debug_java_call(kDebugClass, "setObjectsInfo",
                          "([Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;"
                          "[Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;)V",
                          obj, true);
      break;
    case S_DEBUG_WHERE: {
      long a = ev->_Nframe;
      s_object *names = alcvec(S_MODE_CHARACTER, a + 2, ev);
      s_object *outer = alcvec(S_MODE_CHARACTER, a + 2, ev);
      for (s_int i = 0; i < a + 2; i++) {
        const char *n = i < a && ev->_call_names && ev->_call_names[i] ? ev->_call_names[i] : "";
        names->value.Char[i] = c_s_cpy(n, ev);
        const char *o = s_get_outer_function(&i);
        outer->value.Char[i] = c_s_cpy(o ? o : "", ev);
      }
      s_debug_java_call(kDebugClass, "setCallStackInfo", "([Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;)V",
                        list_of({names, outer, obj ? obj : alcvec(S_MODE_CHARACTER, 0, ev)}), true);
      break;
    }
    case S_DEBUG_EVAL: {
      s_object *name = chars(obj && obj->name ? obj->name : "");
      s_object *text = obj ? coevec(obj, S_MODE_CHARACTER, 0, 1, ev) : alcvec(S_MODE_CHARACTER, 0, ev);
      s_debug_java_call(kDebugClass, "setEvalInfo", "(Ljava/lang/String;[Ljava/lang/String;)V", list_of({name, text}),
                        true);
      break;
    }
    case 8: case 9: case 10: case 11: case 12:
      break;
    default: {
      s_object *f = alcvec(S_MODE_INTEGER, 1, ev);
      f->value.Long[0] = frame;
      s_object *where = obj && obj->mode == S_MODE_CHARACTER ? obj : chars("");
      s_debug_java_call(kDebugClass, "setBreakInfo", "(Ljava/lang/String;[J)V",
                        list_of({where, s_get_current_address(f, expr)}), true);
      break;
    }
  }
}

// ---- the profiler ----------------------------------------------------------

std::vector<const char *> saved_stack;  // the call-name texts last reported

void report_name(const char *method, const char *name) {
  s_debug_java_call(kProfileClass, method, "(Ljava/lang/String;)V", chars(name), false);
}

void s_do_profile_java_work_for_functions(long n, const char *, s_object *) {
  s_reset_profile_mode();
  s_evaluator *ev = S_evaluator;
  char **names = ev->_call_names;
  if (n < 0) n = 0;
  long m = std::min<long>(n, static_cast<long>(saved_stack.size()));
  bool changed = false;
  try {
    long i = 0;
    while (i < m && saved_stack[i] == names[i]) i++;  // the same engine text, not equal text
    if (i < m) {
      for (long k = i; k < static_cast<long>(saved_stack.size()); k++) report_name("endFunctionCall", saved_stack[k]);
      for (long k = i; k < n; k++) report_name("makeFunctionCall", names[k]);
      changed = true;
    } else if (static_cast<long>(saved_stack.size()) < n) {
      report_name("makeFunctionCall", names[n - 1]);
      changed = true;
    }
  } catch (...) {
    s_set_profile_mode();
    throw;
  }
  if (changed) saved_stack.assign(names, names + n);
  s_set_profile_mode();
}

const char *allocation_type(long type) {
  switch (type) {
    case 1: return "logical";
    case 2: return "integer";
    case 3: return "real";
    case 4: return "double";
    case 5: return "character";
    case 6: return "list";
    case 7: return "complex";
    case 8: return "";
    case 9: return "raw";
    case 20: return "atomic";
    case 21: return "structure";
    default: return nullptr;
  }
}

void s_do_profile_java_work_for_allocation(long, long size, long type) {
  s_reset_profile_mode();
  try {
    s_object *sz = alcvec(S_MODE_INTEGER, 1, S_evaluator);
    sz->value.Long[0] = size;
    if (const char *t = allocation_type(type))
      s_debug_java_call(kProfileClass, "addTypeAllocation", "(Ljava/lang/String;J)V", list_of({chars(t), sz}), true);
    else
      s_debug_java_call(kProfileClass, "addByteAllocation", "(J)V", sz, false);
  } catch (...) {
    s_set_profile_mode();
    throw;
  }
  s_set_profile_mode();
}

// Adds or removes a breakpoint at an expression address of a function.
// Breakpoints belong to a running engine: before the session has started
// one there are no functions to look a breakpoint up in (a removal
// looked up the function in no engine and ended the VM), so the call is
// refused with an IllegalStateException.
void s_add_or_remove_breakpoint(JNIEnv *env, jstring fname, jstring mapping, jlongArray address, jlong count,
                                bool add) {
  if (!S_evaluator) {
    jsession::java_throw_illegal_state(env,
                                       "No engine runs in this process: start the session before setting breakpoints");
    return;
  }
  if (!fname || !address) return;
  jsize have = env->GetArrayLength(address);
  // at most the array's length: the count comes from the caller
  jlong n = count < 0 ? 0 : count > have ? have : count;
  std::vector<s_int> buffer(static_cast<size_t>(n) + 1);
  if (n > 0) env->GetLongArrayRegion(address, 0, static_cast<jsize>(n), reinterpret_cast<jlong *>(buffer.data()));
  if (env->ExceptionCheck()) return;
  char *f = jsession::jstring_to_chars(env, fname);
  if (!f) return;  // no memory for the text: the exception is the Java caller's
  char *m = jsession::jstring_to_chars(env, mapping);
  if (mapping && !m) {
    delete[] f;
    return;
  }
  s_int sn = static_cast<s_int>(n);
  if (add) {
    char *outer = m && *m ? m : nullptr;
    s_add_breakpoint(&f, outer ? &outer : nullptr, buffer.data(), &sn);
  } else {
    s_remove_breakpoint(&f, buffer.data(), &sn);
  }
  delete[] f;
  delete[] m;
}

// Runs an engine call from a Java thread: an engine error is reported by
// the engine and goes no further.
template <class F>
void engine_call(F f) {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

JS_EXPORT void S_set_java_profile_mode(void) {
  s_set_profile_function_handler_by_ptr(s_do_profile_java_work_for_functions);
  s_set_profile_allocation_handler_by_ptr(s_do_profile_java_work_for_allocation);
  s_set_profile_mode();
}

JS_EXPORT void S_reset_java_profile_mode(void) {
  saved_stack.clear();
  saved_stack.shrink_to_fit();
  s_reset_profile_mode();
  s_set_profile_function_handler_command_line();
  s_set_profile_allocation_handler_command_line();
}

#define DEBUG_EXPORT(name) JNIEXPORT void JNICALL Java_com_dalvarin_tovan_TovanDebugHandler_##name

DEBUG_EXPORT(doNativeSetCommandLine)(JNIEnv *, jobject, jboolean flag) {
  engine_call([&] {
    if (flag == 1) {
      s_set_debug_from_command_line();
    } else {
      static int on = 1;
      s_use_event_control(&on);  // any non-null flag: commands come as events
      s_set_output_handler_by_ptr(s_debug_java_output_handler);
    }
  });
}
DEBUG_EXPORT(doNativeStepIn)(JNIEnv *, jobject) { engine_call(s_debug_step_in); }
DEBUG_EXPORT(doNativeStep)(JNIEnv *, jobject) { engine_call(s_debug_step); }
DEBUG_EXPORT(doNativeStepOut)(JNIEnv *, jobject) { engine_call(s_debug_step_out); }
DEBUG_EXPORT(doNativePause)(JNIEnv *, jobject) { engine_call(s_debug_pause); }
DEBUG_EXPORT(doNativeResume)(JNIEnv *, jobject) { engine_call(s_debug_continue); }
DEBUG_EXPORT(doNativeObjects)(JNIEnv *, jobject) { engine_call(s_debug_objects); }
DEBUG_EXPORT(doNativeCallStack)(JNIEnv *, jobject) { engine_call(s_debug_where); }
DEBUG_EXPORT(doNativeEvaluate)(JNIEnv *env, jobject, jobject, jstring expr) {
  char *text = jsession::jstring_to_chars(env, expr);
  if (!text) return;
  engine_call([&] { s_debug_eval(&text); });
  delete[] text;
}
JNIEXPORT jint JNICALL Java_com_dalvarin_tovan_TovanDebugHandler_doNativeParse(JNIEnv *, jobject) { return 1; }
JNIEXPORT jint JNICALL Java_com_dalvarin_tovan_TovanDebugHandler_doNativeStart(JNIEnv *, jobject) { return 0; }
DEBUG_EXPORT(doNativeStop)(JNIEnv *, jobject) { engine_call(s_debug_quit); }
DEBUG_EXPORT(doNativeFrameUp)(JNIEnv *, jobject) {}
DEBUG_EXPORT(doNativeFrameDown)(JNIEnv *, jobject) {}
DEBUG_EXPORT(doNativeSetDebugMode)(JNIEnv *, jobject, jboolean flag) {
  engine_call([&] {
    if (flag == 1)
      s_set_debug_mode();
    else
      s_reset_debug_mode();
  });
}
DEBUG_EXPORT(doNativeSetErrorBreakpoint)(JNIEnv *, jobject, jboolean flag) {
  engine_call([&] {
    s_int which = 1;
    static int on = 1;
    s_add_remove_error_warning_breakpoint(flag == 1 ? &on : nullptr, &which);  // non-null: on
  });
}
DEBUG_EXPORT(doNativeSetWarningBreakpoint)(JNIEnv *, jobject, jboolean flag) {
  engine_call([&] {
    s_int which = 0;
    static int on = 1;
    s_add_remove_error_warning_breakpoint(flag == 1 ? &on : nullptr, &which);  // non-null: on
  });
}
DEBUG_EXPORT(doNativeAddBreakpoint)(JNIEnv *env, jobject, jstring f, jstring m, jlongArray a, jlong n) {
  engine_call([&] { s_add_or_remove_breakpoint(env, f, m, a, n, true); });
}
DEBUG_EXPORT(doNativeRemoveBreakpoint)(JNIEnv *env, jobject, jstring f, jstring m, jlongArray a, jlong n) {
  engine_call([&] { s_add_or_remove_breakpoint(env, f, m, a, n, false); });
}

JNIEXPORT void JNICALL Java_com_dalvarin_tovan_TovanProfileHandler_doStartProfiling(JNIEnv *, jobject) {
  engine_call(S_set_java_profile_mode);
}
JNIEXPORT void JNICALL Java_com_dalvarin_tovan_TovanProfileHandler_doStopProfiling(JNIEnv *, jobject) {
  engine_call(S_reset_java_profile_mode);
}
