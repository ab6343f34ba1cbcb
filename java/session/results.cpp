/*
 * results.cpp — the parse and evaluate calls of the Java GUI session and
 * the conversion of the engine's result list into Java result objects.
 *
 * Each call runs under one guard: it opens a top-level evaluation when
 * none is open (so the call's storage goes with it), catches the engine's
 * error unwinding, closes what it opened, and lets no C++ exception reach
 * the VM.  createDataResult evaluates a call of the S function
 * sjava.send.results, which answers a list whose components are named
 * "javaResult", "javaOutput", "javaWarnings", "javaError" and "javaExpr";
 * the kind of a component is read from the fifth and sixth characters of
 * its name.
 */
#include <jni.h>

#include <cstring>
#include <string>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/tasks.h"
#include "java/session/com_dalvarin_tovan_TovanWinSessionImpl.h"
#include "core/connections/java_text.h"
#include "java/session/session.h"
#include "platform/kvrlink/kvrlink.h"

using jsession::connection;

namespace {

// Closes the evaluation after an error; closing runs the engine's
// interrupt poll, which may unwind again: that is caught too.
void close_after_error(s_evaluator *ev, long code) {
  try {
    if (ev && ev->_eval_open) eval_close(code, ev);
  } catch (...) {
    if (ev) ev->_eval_open = 0;
  }
}

// Runs body under the evaluation guard; false after an engine error.  No
// C++ exception leaves it.
template <class Body>
bool guarded(Body body) {
  s_evaluator *ev = connection->GetCurrentEvaluator();
  bool opened = false;
  bool ok = true;
  try {
    opened = ev && !ev->_eval_open && connection->OpenTopLevelEval() >= 0;
    body();
  } catch (s_unwind &u) {
    KVRobject::UnnamedObjectMap_RemoveAll();
    close_after_error(ev, u.status ? u.status : 1000);
    ok = false;
  } catch (...) {
    close_after_error(ev, 1000);
    ok = false;
  }
  if (opened) {
    try {
      connection->CloseTopLevelEval();
    } catch (s_unwind &u) {
      close_after_error(ev, u.status ? u.status : 1000);
      ok = false;
    } catch (...) {
      close_after_error(ev, 1000);
      ok = false;
    }
  }
  return ok;
}

// Whether the engine asks to quit, taken once: the flag is the engine's
// request, and a GUI that goes on (its user did not want to quit after
// all) is not asked again after every later call.
bool take_quit_request() {
  s_evaluator *ev = connection ? connection->GetCurrentEvaluator() : nullptr;
  if (!ev || !ev->_quit_flag) return false;
  ev->_quit_flag = 0;
  return true;
}

// Tells the GUI that the engine asks to quit.  Called once the call has
// left the engine, so that the GUI may end the session from its handler.
void check_and_set_quit_flags(JNIEnv *env) {
  jclass cls = jsession::get_java_class(env, jsession::kSessionClass);
  jmethodID m = cls ? jsession::get_static_method(env, cls, "setQuitFlag", "(Z)V") : nullptr;
  if (!m) {
    env->ExceptionClear();
    return;
  }
  env->CallStaticVoidMethod(cls, m, JNI_TRUE);
  env->ExceptionCheck();  // an exception of the handler stays pending for the Java caller
}

s_class *engine_class(const char *name) { return get_s_class(name, S_evaluator); }

// The object as the named basic class of the mode, or null.
s_object *as_mode(s_object *x, int mode, const char *cls) {
  if (!x) return nullptr;
  if (x->mode != mode) {
    s_class *k = engine_class(cls);
    if (x->Class != k) x = s_as_class(x, k, 0);
  }
  return x && x->mode == mode ? x : nullptr;
}

jstring create_jstring(JNIEnv *env, s_object *x) {
  s_class *chr = engine_class("character");
  if (!x || !chr || !(x->Class == chr || isObjectIndex(x, chr->index, x->Class))) return nullptr;
  long n = x->Class && x->Class->nslots > 0 ? get_length2(x, S_evaluator) : x->length;
  if (n <= 0 || !x->value.Char || x->mode != S_MODE_CHARACTER) return nullptr;
  return java_text::new_string(env, x->value.Char[0] ? x->value.Char[0] : "");
}

jdoubleArray create_jdoubleArray(JNIEnv *env, s_object *x) {
  x = as_mode(x, S_MODE_NUMERIC, "numeric");
  if (!x) return nullptr;
  jdoubleArray a = env->NewDoubleArray(static_cast<jsize>(x->length));
  if (a) env->SetDoubleArrayRegion(a, 0, static_cast<jsize>(x->length), x->value.Double);
  return a;
}

jfloatArray create_jfloatArray(JNIEnv *env, s_object *x) {
  x = as_mode(x, S_MODE_SINGLE, "single");
  if (!x) return nullptr;
  jfloatArray a = env->NewFloatArray(static_cast<jsize>(x->length));
  if (a) env->SetFloatArrayRegion(a, 0, static_cast<jsize>(x->length), x->value.Float);
  return a;
}

jlongArray create_jlongArray(JNIEnv *env, s_object *x) {
  x = as_mode(x, S_MODE_INTEGER, "integer");
  if (!x) return nullptr;
  jlongArray a = env->NewLongArray(static_cast<jsize>(x->length));
  static_assert(sizeof(s_int) == sizeof(jlong), "engine integers are 64-bit");
  if (a) env->SetLongArrayRegion(a, 0, static_cast<jsize>(x->length), reinterpret_cast<const jlong *>(x->value.Long));
  return a;
}

jbooleanArray create_jbooleanArray(JNIEnv *env, s_object *x) {
  x = as_mode(x, S_MODE_LOGICAL, "logical");
  if (!x) return nullptr;
  jbooleanArray a = env->NewBooleanArray(static_cast<jsize>(x->length));
  if (!a) return nullptr;
  jboolean *e = env->GetBooleanArrayElements(a, nullptr);
  if (!e) return a;
  for (long i = 0; i < x->length; i++) e[i] = x->value.Long[i] == 1 ? JNI_TRUE : JNI_FALSE;  // NA is false
  env->ReleaseBooleanArrayElements(a, e, 0);
  return a;
}

jbyteArray create_jbyteArray(JNIEnv *env, s_object *x) {
  x = as_mode(x, S_MODE_RAW, "raw");
  if (!x) return nullptr;
  jbyteArray a = env->NewByteArray(static_cast<jsize>(x->length));
  if (a) env->SetByteArrayRegion(a, 0, static_cast<jsize>(x->length), reinterpret_cast<const jbyte *>(x->value.Long));
  return a;
}

jobjectArray create_javaStringArray(JNIEnv *env, s_object *x) {
  x = as_mode(x, S_MODE_CHARACTER, "character");
  if (!x) return nullptr;
  jclass str = jsession::get_java_class(env, "java/lang/String");
  if (!str) return nullptr;
  jobjectArray a = env->NewObjectArray(static_cast<jsize>(x->length), str, nullptr);
  if (!a) return nullptr;
  for (long i = 0; i < x->length; i++) {
    jstring s = java_text::new_string(env, x->value.Char[i] ? x->value.Char[i] : "");
    if (!s) return nullptr;
    env->SetObjectArrayElement(a, static_cast<jsize>(i), s);
    env->DeleteLocalRef(s);
    if (env->ExceptionCheck()) return nullptr;  // the exception goes to the Java caller
  }
  return a;
}

struct typed_class {
  int mode;
  const char *name;
  const char *sig;
};
const typed_class kTyped[] = {
    {S_MODE_LOGICAL, "com/dalvarin/tovan/TovanBooleanDataResult", "[Z"},
    {S_MODE_INTEGER, "com/dalvarin/tovan/TovanLongDataResult", "[J"},
    {S_MODE_SINGLE, "com/dalvarin/tovan/TovanFloatDataResult", "[F"},
    {S_MODE_NUMERIC, "com/dalvarin/tovan/TovanDoubleDataResult", "[D"},
    {S_MODE_CHARACTER, "com/dalvarin/tovan/TovanStringDataResult", "[Ljava/lang/String;"},
    {S_MODE_RAW, "com/dalvarin/tovan/TovanByteDataResult", "[B"},
};

jobject s_to_java_data_result(JNIEnv *env, s_object *list) {
  const char *fail = nullptr;
  if (!list || list == blt_in_NULL || list->mode == S_MODE_NULL) fail = "Result info is NULL";
  else if (list->mode != S_MODE_LIST) fail = "Result info is not a list";
  else if (list->length < 1 || !list->value.tree) fail = "Result info list has negative length or a NULL list pointer";
  if (fail) {
    jsession::java_throw_runtime_exception(env, fail);
    return nullptr;
  }
  s_object *out = nullptr, *err = nullptr, *expr = nullptr, *warn = nullptr, *value = nullptr;
  for (long i = 0; i < list->length; i++) {
    s_object *c = list->value.tree[i];
    const char *nm = c ? c->name : nullptr;
    if (!c || c->length == 0 || !nm || std::strlen(nm) < 5) continue;
    char k5 = nm[4], k6 = nm[5];
    if (k5 == 'O') out = c;
    else if (k5 == 'E' && k6 == 'r') err = c;
    else if (k5 == 'E' && k6 == 'x') expr = c;
    else if (k5 == 'W') warn = c;
    else if (k5 == 'R') value = c;
  }
  jstring jout = nullptr, jerr = nullptr, jexpr = nullptr;
  jobjectArray jwarn = nullptr;
  if (out && !(jout = create_jstring(env, out))) return nullptr;
  if (err && !(jerr = create_jstring(env, err))) return nullptr;
  if (expr && !(jexpr = create_jstring(env, expr))) return nullptr;
  if (warn && !(jwarn = create_javaStringArray(env, warn))) return nullptr;
  if (value && value->mode == S_MODE_STRUCTURE) {
    if (value->Class && value->Class->Virtual) {
      long zero = 0;
      value = x_data_slot(value, &zero, S_evaluator);
    } else {
      value = value->length > 0 && value->value.tree ? value->value.tree[0] : nullptr;
    }
  }
  const typed_class *typed = nullptr;
  jarray values = nullptr;
  if (value && value->mode <= 20 && S_atomic_types[value->mode] && value->length > 0) {
    for (const typed_class &t : kTyped)
      if (t.mode == value->mode) typed = &t;
    if (typed) {
      switch (value->mode) {
        case S_MODE_LOGICAL: values = create_jbooleanArray(env, value); break;
        case S_MODE_INTEGER: values = create_jlongArray(env, value); break;
        case S_MODE_SINGLE: values = create_jfloatArray(env, value); break;
        case S_MODE_NUMERIC: values = create_jdoubleArray(env, value); break;
        case S_MODE_CHARACTER: values = create_javaStringArray(env, value); break;
        default: values = create_jbyteArray(env, value); break;
      }
      if (!values && !env->ExceptionCheck())
        jsession::java_throw_runtime_exception(env, "Result value could not be converted");
    }
  }
  if (env->ExceptionCheck()) return nullptr;
  const char *cname = typed ? typed->name : "com/dalvarin/tovan/TovanDataResult";
  std::string sig = typed ? std::string("(Ljava/lang/String;Ljava/lang/String;[Ljava/lang/String;Ljava/lang/String;") +
                                typed->sig + ")V"
                          : "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;[Ljava/lang/String;)V";
  jclass cls = jsession::get_java_class(env, cname);
  jmethodID init = cls ? jsession::get_instance_method(env, cls, "<init>", sig.c_str()) : nullptr;
  if (!init) return nullptr;
  jobject r = typed ? env->NewObject(cls, init, jexpr, jout, jwarn, jerr, values)
                    : env->NewObject(cls, init, jout, jerr, jexpr, jwarn);
  if (env->ExceptionCheck()) {  // the constructor threw: the exception goes to the caller
    if (r) env->DeleteLocalRef(r);
    return nullptr;
  }
  return r;
}

// Escapes backslash and double quote for the inside of an S string literal.
std::string s_string_literal(const char *text) {
  std::string s = "\"";
  for (const char *p = text; *p; p++) {
    if (*p == '\\' || *p == '"') s += '\\';
    s += *p;
  }
  return s + "\"";
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_parseTest(JNIEnv *env, jclass, jstring text) {
  if (!connection || !text) return -1;
  jsession::session_call call(env);
  if (!call.admitted() || !connection) return -1;
  char *copy = jsession::jstring_to_chars(env, text);
  if (!copy) return -1;
  long length = static_cast<long>(std::strlen(copy));
  int status = -1;
  if (!guarded([&] { status = connection->ParseTest(copy, &length); })) status = -1;
  delete[] copy;
  return status;
}

JNIEXPORT jint JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_syncParseEval(JNIEnv *env, jclass, jstring text) {
  if (!connection || !text) return -1;
  int status = -1;
  bool quit = false;
  {
    jsession::session_call call(env);
    if (!call.admitted() || !connection) return -1;
    S_increment_top_level_counter();
    char *copy = jsession::jstring_to_chars(env, text);
    if (!copy) return -1;
    if (!guarded([&] { status = connection->SyncParseEval(copy, nullptr); })) status = -1;
    delete[] copy;
    quit = take_quit_request();
  }
  if (quit) check_and_set_quit_flags(env);
  return status;
}

JNIEXPORT jobject JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_createDataResult(
    JNIEnv *env, jclass, jstring expression, jboolean f1, jboolean f2, jboolean f3, jboolean f4, jboolean f5) {
  if (!connection || !expression) return nullptr;
  jobject result = nullptr;
  bool quit = false;
  {
    jsession::session_call gate(env);
    if (!gate.admitted() || !connection) return nullptr;
    char *expr = jsession::jstring_to_chars(env, expression);
    if (!expr) return nullptr;
    // The expression arrives plain and is quoted here, so no text of the
    // caller can end the string and run outside the capture.
    std::string call = "sjava.send.results(" + s_string_literal(expr);
    delete[] expr;
    for (jboolean f : {f1, f2, f3, f4, f5}) call += f ? ",T" : ",F";
    call += ",F)\n";
    S_increment_top_level_counter();
    bool ok = guarded([&] {
      s_object *list = connection->SyncParseEvalResult(call.c_str(), nullptr);
      result = s_to_java_data_result(env, list);
    });
    if (!ok && result) {
      env->DeleteLocalRef(result);
      result = nullptr;
    }
    quit = take_quit_request();
  }
  if (quit) check_and_set_quit_flags(env);
  return result;
}
