/*
 * java_call.cpp — calling Java from S.
 *
 * S code calls static methods of Java classes, reads their static fields
 * and extends the class path of the Java virtual machine that runs in the
 * process.  The VM, the calling thread's JNI environment and the data
 * input channel come from the Java environment library; classes are found
 * through the helper class ClassUtilities (whose loader also sees the
 * attached class path) and then JNI FindClass, and are cached with their
 * methods for the life of the process.  A call is local (JNI on the class
 * itself) or, for a client session (client flag TRUE while the property
 * "tovan.session.id" is set), remote: an object of ClientUtilitiesReceiver
 * is handed the names and the arguments and does the work.
 *
 * Every routine works inside a JNI local frame of its own, popped on every
 * way out (a normal return and every engine error), and detaches the
 * thread when it attached it; so a Java error leaves no local references
 * behind and no thread attached.  A pending Java exception becomes an
 * engine error whose message is the exception's text.
 */
#include <cstdint>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/builtins/na.h"
#include "core/connections/java_interrupt.h"
#include "core/connections/java_jni.h"
#include "core/connections/java_text.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"

extern "C" {
JNIEnv *TovanJava_getEnvInThread(int *attached);
void TovanJava_detachEnvInThread(void);
JavaVM *TovanJava_getJavaVM(void);
int TovanJava_getDataInputChanFD(void);

S_EXPORT s_object *S_call_java_method(s_object *cls, s_object *method, s_object *descriptor,
                                      s_object *args, s_object *client_flag);
S_EXPORT s_object *S_get_java_field(s_object *cls, s_object *field, s_object *descriptor,
                                    s_object *client_flag);
S_EXPORT s_object *S_java_attach_class_path(s_object *paths, s_object *client_flag);
S_EXPORT s_object *S_java_VM_exists(void);
S_EXPORT s_object *S_get_java_input_channel(void);
S_EXPORT void S_set_java_printStackTrace(int64_t *value);
S_EXPORT jmethodID S_java_get_java_class_method(JNIEnv *env, const char *class_name,
                                                const char *method_name, const char *descriptor,
                                                int is_static, jclass *class_out);
}

const char *javaSigs[22] = {"V", "Z", "B", "C", "S", "I", "J", "F", "D",
                            "Ljava/lang/String;", "Ljava/lang/Object;",
                            "[Z", "[B", "[C", "[S", "[I", "[J", "[F", "[D",
                            "[Ljava/lang/String;", "[Ljava/lang/Object;", nullptr};
int strlenJavaSig[21];
int init_strlen = 0;

int64_t g_javaPrintStackTraceFlag = 0;
int checked_remote_client = 0;
java_class_table_type *java_class_table = nullptr;
int is_remote_client = 0;

namespace {

const char *const UTILITIES = "com/dalvarin/tovan/util/ClassUtilities";
const char *const RECEIVER = "com/dalvarin/tovan/ClientUtilitiesReceiver";
const char *const PRIMITIVE = "com/dalvarin/tovan/util/JavaPrimitive";
const int ILLEGAL = -1;

void initSizeofJavaSig() {
  for (int i = 0; i <= JAVA_OBJECT_ARRAY; i++) strlenJavaSig[i] = static_cast<int>(std::strlen(javaSigs[i]));
  init_strlen = 1;
}

/* The frame of one call: a JNI local frame, popped on every way out, and
 * the detaching of a thread that the call attached.  A routine that ends
 * normally calls finish, which raises an interrupt of the GUI client that
 * the call took (its flag is gone: nothing else would stop the
 * evaluation); on an error's way out the interrupt has nothing more to do. */
struct java_call_frame {
  JNIEnv *env;
  int attached = 0;
  bool pushed = false;
  bool ended = false;
  java_call_frame() {
    if (!init_strlen) initSizeofJavaSig();
    env = TovanJava_getEnvInThread(&attached);
    if (!env) S_error("No Java Virtual Machine.");
    if (env->PushLocalFrame(32) == 0) {
      pushed = true;
      java_interrupt_begin(env, attached != 0);
    } else {
      env->ExceptionClear();
      if (attached) TovanJava_detachEnvInThread();
      S_error("No Java Virtual Machine.");
    }
  }
  ~java_call_frame() {
    if (pushed && !ended) java_interrupt_end(env);
    if (pushed) env->PopLocalFrame(nullptr);
    if (attached) TovanJava_detachEnvInThread();
  }
  void finish() {
    if (!pushed || ended) return;
    ended = true;
    if (java_interrupt_end(env)) S_error("User interrupt requested.");
  }
  java_call_frame(const java_call_frame &) = delete;
  java_call_frame &operator=(const java_call_frame &) = delete;
};

// The class name of an exception (dotted), or a fixed text when even that
// cannot be had.
std::string exception_class_name(JNIEnv *env, jthrowable exc) {
  std::string name;
  jclass cls = env->GetObjectClass(exc);
  jclass class_class = cls ? env->FindClass("java/lang/Class") : nullptr;
  jmethodID get_name = class_class ? env->GetMethodID(class_class, "getName", "()Ljava/lang/String;") : nullptr;
  jstring s = get_name ? static_cast<jstring>(env->CallObjectMethod(cls, get_name)) : nullptr;
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    s = nullptr;
  }
  if (s) {
    if (!java_text::string_text(env, s, &name)) {
      name.clear();
      env->ExceptionClear();
    }
    env->DeleteLocalRef(s);
  }
  if (class_class) env->DeleteLocalRef(class_class);
  if (cls) env->DeleteLocalRef(cls);
  return name.empty() ? "a Java exception without a text" : name;
}

// The text of a pending exception (cleared), or "" when none is pending.
std::string clear_exception_get_msg(JNIEnv *env) {
  if (!env->ExceptionCheck()) return "";
  jthrowable exc = env->ExceptionOccurred();
  if (g_javaPrintStackTraceFlag > 0) env->ExceptionDescribe();
  env->ExceptionClear();
  std::string text;
  jclass throwable = env->FindClass("java/lang/Throwable");
  if (!throwable) {
    env->ExceptionClear();
    text = "<can't find Thowable>";
  } else {
    jmethodID to_string = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
    if (!to_string) {
      env->ExceptionClear();
      text = "<can't find Thowable.toString>";
    } else {
      jstring s = static_cast<jstring>(env->CallObjectMethod(exc, to_string));
      env->ExceptionClear();
      if (s) {
        if (!java_text::string_text(env, s, &text)) {
          text.clear();
          env->ExceptionClear();  // no memory for the text: the message goes without it
        }
        env->DeleteLocalRef(s);
      }
    }
    env->DeleteLocalRef(throwable);
  }
  // An exception whose toString() failed or gave nothing (its own
  // override, or a stack too full for one more Java call) is named by its
  // class, so that the error never reads as an empty message.
  if (text.empty()) text = exception_class_name(env, exc);
  env->DeleteLocalRef(exc);
  return text;
}

[[noreturn]] void broken(JNIEnv *env, const char *format) {
  std::string msg = clear_exception_get_msg(env);
  S_error(format, msg.c_str());
}

// A Java string of an engine text; a failure (no memory) is an engine error.
jstring new_string(JNIEnv *env, const char *text) {
  jstring s = java_text::new_string(env, text);
  if (!s) {
    tovan_error_if_exception(env);
    S_error("Not enough memory to create a Java String.");
  }
  return s;
}

// The class found through the helper's class loader, else through FindClass.
jclass get_java_class_using_classloader(JNIEnv *env, const char *name) {
  jclass util = env->FindClass(UTILITIES);
  if (!util) broken(env, "Java connection broken (ClassUtilities==NULL [%s])");
  if (env->ExceptionCheck()) broken(env, "Java connection broken (ClassUtilities exception [%s])");
  jmethodID get = env->GetStaticMethodID(util, "getClassForName", "(Ljava/lang/String;)Ljava/lang/Class;");
  if (!get) broken(env, "Java connection broken (ClassUtilities.getClassForName==NULL [%s])");
  if (env->ExceptionCheck())
    broken(env, "Java connection broken (ClassUtilities.getClassForName: exception [%s])");
  jstring jname = java_text::new_string(env, name);
  jclass found = jname ? static_cast<jclass>(env->CallStaticObjectMethod(util, get, jname)) : nullptr;
  env->ExceptionClear();
  if (jname) env->DeleteLocalRef(jname);
  env->DeleteLocalRef(util);
  if (found) return found;
  found = env->FindClass(name);
  env->ExceptionClear();
  return found;
}

jmethodID get_java_method(JNIEnv *env, java_class_struct *rec, const char *name,
                          const char *descriptor, int is_static) {
  std::string key = std::string(name) + descriptor;
  if (rec->method_table) {
    auto it = rec->method_table->find(key);
    if (it != rec->method_table->end()) return it->second;
  }
  jmethodID id = is_static ? env->GetStaticMethodID(rec->class_ref, name, descriptor)
                           : env->GetMethodID(rec->class_ref, name, descriptor);
  if (!id) return nullptr;
  if (!rec->method_table) rec->method_table = new std::unordered_map<std::string, jmethodID>(1);
  rec->method_table->emplace(std::move(key), id);
  return id;
}

void empty_class_cache(JNIEnv *env) {
  if (!java_class_table) return;
  for (auto &e : *java_class_table) {
    env->DeleteGlobalRef(e.second->class_ref);
    delete e.second->method_table;
    delete e.second;
  }
  delete java_class_table;
  java_class_table = nullptr;
}

// The first string of an argument that must be character (or of a class
// that extends it); null when it is not character.
bool is_character(s_object *x) {
  if (!x) return false;
  if (!x->Class) return x->mode == S_MODE_CHARACTER;
  s_class *ch = get_s_class("character", S_evaluator);
  if (x->Class == ch) return true;
  return ch && ch->index && isObjectIndex(x, ch->index, x->Class);
}

s_object *as_character(s_object *x) {
  return x->mode == S_MODE_CHARACTER ? x : coevec(x, S_MODE_CHARACTER, 0, 1, S_evaluator);
}

const char *first_text(s_object *x) {
  x = as_character(x);
  return x->length > 0 && x->value.Char[0] ? x->value.Char[0] : "";
}

// The type code of a descriptor that is not an array, or ILLEGAL.
int element_descriptor(const char *t, bool allow_void, bool allow_object) {
  switch (*t) {
    case 'Z': return JAVA_BOOLEAN;
    case 'B': return JAVA_BYTE;
    case 'C': return JAVA_CHAR;
    case 'S': return JAVA_SHORT;
    case 'I': return JAVA_INT;
    case 'J': return JAVA_LONG;
    case 'F': return JAVA_FLOAT;
    case 'D': return JAVA_DOUBLE;
    case 'V': return allow_void ? JAVA_VOID : ILLEGAL;
    case 'L':
      if (std::strncmp(t, javaSigs[JAVA_STRING], 18) == 0) return JAVA_STRING;
      return allow_object ? JAVA_OBJECT : ILLEGAL;
    default: return ILLEGAL;
  }
}

// The type code of a descriptor by its first characters, or ILLEGAL: each
// "[" adds 10 to the code of what follows it, which must be neither void
// nor illegal.  The brackets are counted, not recursed into, so that any
// depth is classified in constant stack.
int verifyDescriptor(const char *t, bool allow_void, bool allow_object) {
  long depth = 0;
  while (t[depth] == '[') depth++;
  int c = element_descriptor(t + depth, allow_void, allow_object);
  if (depth == 0) return c;
  if (c <= JAVA_VOID) return ILLEGAL;
  if (depth > (INT_MAX - c) / 10) return ILLEGAL;  // no code can stand for it
  return c + static_cast<int>(10 * depth);
}

// The number of arguments of a method descriptor (their codes, then the
// result's, recorded in codes[0..count]), or ILLEGAL.
int verifyMethodDescriptor(const char *text, int *codes, long count) {
  if (text[0] != '(') return ILLEGAL;
  size_t len = std::strlen(text), p = 1;
  long n = 0;
  for (;;) {
    if (p >= len) return ILLEGAL;
    if (text[p] == ')') break;
    int c = verifyDescriptor(text + p, false, true);
    if (c < 0 || c > JAVA_OBJECT_ARRAY) return ILLEGAL;
    if (p + static_cast<size_t>(strlenJavaSig[c]) > len) return ILLEGAL;
    if (n < count) codes[n] = c;
    n++;
    p += static_cast<size_t>(strlenJavaSig[c]);
  }
  p++;
  int r = verifyDescriptor(text + p, true, true);
  if (r < 0 || r > JAVA_OBJECT_ARRAY) return ILLEGAL;
  if (r != JAVA_OBJECT && r != JAVA_OBJECT_ARRAY && p + static_cast<size_t>(strlenJavaSig[r]) != len)
    return ILLEGAL;
  if (n <= count) codes[n] = r;
  return static_cast<int>(n);
}

int get_is_remote(JNIEnv *env, s_object *client_flag) {
  if (checked_remote_client && !is_remote_client) return 0;
  s_object *f = client_flag ? coevec(client_flag, S_MODE_LOGICAL, 0, 1, S_evaluator) : nullptr;
  if (!f || f->length < 1 || static_cast<uint64_t>(f->value.Long[0]) == S_NA_BITS)
    S_error("client_flag must equal S_TRUE or S_FALSE in get_is_remote()");
  if (!f->value.Long[0]) return 0;
  java_class_struct *sys = get_java_class(env, "java/lang/System");
  jmethodID get = sys ? get_static_method(env, sys, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;")
                      : nullptr;
  if (!get) {
    tovan_error_if_exception(env);
    S_error("Java class \"%s\" not found.", "java/lang/System");
  }
  jstring key = new_string(env, "tovan.session.id");
  jstring value = static_cast<jstring>(env->CallStaticObjectMethod(sys->class_ref, get, key));
  tovan_error_if_exception(env);
  is_remote_client = value && env->GetStringUTFLength(value) != 0;
  checked_remote_client = 1;
  if (value) env->DeleteLocalRef(value);
  env->DeleteLocalRef(key);
  return is_remote_client;
}

// A new receiver for a remote call, with its class record.
jobject new_receiver(JNIEnv *env, java_class_struct **rec_out) {
  java_class_struct *rec = get_java_class(env, RECEIVER);
  if (!rec) {
    tovan_error_if_exception(env);
    S_error("Java class \"%s\" not found.", RECEIVER);
  }
  jmethodID init = get_instance_method(env, rec, "<init>", "()V");
  if (!init) {
    tovan_error_if_exception(env);
    S_error("Java class \"%s\" has no constructor ()V.", RECEIVER);
  }
  jobject r = env->NewObject(rec->class_ref, init);
  tovan_error_if_exception(env);
  if (!r) S_error("Cannot create an object of Java class \"%s\".", RECEIVER);
  *rec_out = rec;
  return r;
}

jmethodID receiver_method(JNIEnv *env, java_class_struct *rec, const char *name, const char *sig) {
  jmethodID m = get_instance_method(env, rec, name, sig);
  if (!m) {
    tovan_error_if_exception(env);
    S_error("Java method ClientUtilitiesReceiver.%s not found.", name);
  }
  return m;
}

// The class argument's name; checks that the class exists (through the
// receiver when remote) and gives its record when local.
const char *checked_class(JNIEnv *env, s_object *cls, const char *empty_message, jobject receiver,
                          java_class_struct *recv, java_class_struct **rec_out) {
  if (!is_character(cls)) S_error("First argument must be the Java class.");
  const char *name = first_text(cls);
  if (!*name) S_error("%s", empty_message);
  bool found;
  if (receiver) {
    jmethodID exists = receiver_method(env, recv, "classExists", "(Ljava/lang/String;)Z");
    jstring jname = new_string(env, name);
    found = env->CallBooleanMethod(receiver, exists, jname) != 0;
    bool thrown = env->ExceptionCheck();
    env->DeleteLocalRef(jname);
    if (thrown) tovan_error_if_exception(env);
  } else {
    *rec_out = get_java_class(env, name);
    found = *rec_out != nullptr;
  }
  if (!found) {
    tovan_error_if_exception(env);
    S_error("Java class \"%s\" not found.", name);
  }
  tovan_error_if_exception(env);
  return name;
}

jobject class_for_name(JNIEnv *env, const char *name) {
  java_class_struct *cc = get_java_class(env, "java/lang/Class");
  jmethodID for_name = cc ? get_static_method(env, cc, "forName", "(Ljava/lang/String;)Ljava/lang/Class;")
                          : nullptr;
  if (!for_name) {
    tovan_error_if_exception(env);
    S_error("Java class \"%s\" not found.", "java/lang/Class");
  }
  jstring s = new_string(env, name);
  jobject c = env->CallStaticObjectMethod(cc->class_ref, for_name, s);
  env->DeleteLocalRef(s);
  tovan_error_if_exception(env);
  return c;
}

// The parameter classes and argument objects of a remote call.
void fillJavaArgsArrays(JNIEnv *env, const int *codes, jvalue *args, long count,
                        jobjectArray classes, jobjectArray objects) {
  static const char *const ctor_sigs[] = {"", "(Z)V", "(B)V", "(C)V", "(S)V",
                                          "(I)V", "(J)V", "(F)V", "(D)V"};
  for (long i = 0; i < count; i++) {
    int c = codes[i];
    jsize k = static_cast<jsize>(i);
    if (c >= JAVA_BOOLEAN && c <= JAVA_DOUBLE) {
      java_class_struct *prim = get_java_class(env, PRIMITIVE);
      jmethodID init = prim ? get_instance_method(env, prim, "<init>", ctor_sigs[c]) : nullptr;
      if (!init) {
        tovan_error_if_exception(env);
        S_error("Java class \"%s\" not found.", PRIMITIVE);
      }
      jobject o = env->NewObjectA(prim->class_ref, init, &args[i]);
      tovan_error_if_exception(env);
      env->SetObjectArrayElement(classes, k, prim->class_ref);
      tovan_error_if_exception(env);
      env->SetObjectArrayElement(objects, k, o);
      env->DeleteLocalRef(o);
    } else {
      const char *name = c == JAVA_STRING         ? "java.lang.String"
                         : c == JAVA_STRING_ARRAY ? "[Ljava.lang.String;"
                         : c == JAVA_OBJECT_ARRAY ? "[Ljava.lang.Object;"
                                                  : javaSigs[c];
      jobject k_class = class_for_name(env, name);
      env->SetObjectArrayElement(objects, k, args[i].l);
      tovan_error_if_exception(env);
      env->SetObjectArrayElement(classes, k, k_class);
      env->DeleteLocalRef(k_class);
    }
    tovan_error_if_exception(env);
  }
}

jobjectArray new_object_array(JNIEnv *env, const char *element_class, long n) {
  java_class_struct *rec = get_java_class(env, element_class);
  jobjectArray a = rec ? env->NewObjectArray(static_cast<jsize>(n), rec->class_ref, nullptr) : nullptr;
  if (!a) {
    tovan_error_if_exception(env);
    S_error("Cannot create Java Object array of length=%d.", static_cast<int>(n));
  }
  return a;
}

s_object *logical1(bool b) {
  s_object *r = alcvec(S_MODE_LOGICAL, 1, S_evaluator);
  r->value.Long[0] = b ? 1 : 0;
  return r;
}

}  // namespace

/* ---- Caches and exceptions ----------------------------------------------------- */

java_class_struct *get_java_class(JNIEnv *env, const char *name) {
  if (java_class_table) {
    auto it = java_class_table->find(name);
    if (it != java_class_table->end()) return it->second;
  }
  jclass local = get_java_class_using_classloader(env, name);
  if (!local) return nullptr;
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (!global) {  // no memory for the reference: not found, as the callers report it
    env->ExceptionClear();
    return nullptr;
  }
  if (!java_class_table) java_class_table = new java_class_table_type(1);
  auto *rec = new java_class_struct{global, nullptr};
  java_class_table->emplace(name, rec);
  return rec;
}

jmethodID get_instance_method(JNIEnv *env, java_class_struct *rec, const char *name, const char *descriptor) {
  return get_java_method(env, rec, name, descriptor, 0);
}

jmethodID get_static_method(JNIEnv *env, java_class_struct *rec, const char *name, const char *descriptor) {
  return get_java_method(env, rec, name, descriptor, 1);
}

void tovan_error_if_exception(JNIEnv *env) {
  // an interrupt of the GUI client taken during the call ends it, whatever
  // the call answered (an exception it caused gives way to it)
  if (java_interrupt_from_client()) {
    env->ExceptionClear();
    S_error("User interrupt requested.");
  }
  if (!env->ExceptionCheck()) return;
  // an exception that an interrupt caused gives way to the interrupt
  if (java_interrupt_delivered() && SignalPending) {
    env->ExceptionClear();
    process_signal();
    S_error("Interrupt");  // (a signal that is left alone: the call still ends)
  }
  std::string msg = clear_exception_get_msg(env);
  S_error("%s", msg.c_str());
}

/* ---- S-callable routines ---------------------------------------------------------- */

s_object *S_call_java_method(s_object *cls, s_object *method, s_object *descriptor, s_object *args,
                             s_object *client_flag) {
  java_call_frame frame;
  JNIEnv *env = frame.env;
  int remote = get_is_remote(env, client_flag);
  java_class_struct *recv = nullptr, *rec = nullptr;
  jobject receiver = remote ? new_receiver(env, &recv) : nullptr;
  const char *class_name = checked_class(env, cls, "no Java class name specified", receiver, recv, &rec);

  if (!is_character(method)) S_error("Second argument must be the name of a Java class method.");
  const char *method_name = first_text(method);
  if (!*method_name) S_error("no Java method specified");
  if (!is_character(descriptor)) S_error("Third argument must be a Java method descriptor.");
  const char *desc = first_text(descriptor);
  if (!*desc) S_error("A legal Java method descriptor (signature) must be specified.");
  if (args && args->mode != S_MODE_LIST && args->mode != S_MODE_NULL)
    S_error("Fourth argument must be a list of the Java arguments.");
  long count = args && args->mode == S_MODE_LIST ? args->length : 0;
  int *codes = static_cast<int *>(S_alloc(count + 1, sizeof(int), S_evaluator));
  int n = verifyMethodDescriptor(desc, codes, count);
  if (n == ILLEGAL) S_error("Illegal method descriptor \"%s\".", desc);
  if (n != count)
    S_error("Number of args(%d) in method descriptor \"%s\" does not equal number of args in call(%d).", n,
            desc, static_cast<int>(count));

  jmethodID mid = nullptr;
  if (!remote) {
    mid = get_static_method(env, rec, method_name, desc);
    if (!mid) {
      tovan_error_if_exception(env);
      S_error("static method \"%s\" of class \"%s\" with signature \"%s\" not found.", method_name,
              class_name, desc);
    }
  }
  jvalue *jargs = count > 0 ? makeJavaArgs(env, codes, args->value.tree, count) : nullptr;

  s_object *result;
  if (!remote) {
    result = call_static_java_method(env, rec->class_ref, mid, codes[count], jargs);
  } else {
    jmethodID invoke = receiver_method(
        env, recv, "invokeStaticMethod",
        "(Ljava/lang/String;Ljava/lang/String;[Ljava/lang/Class;[Ljava/lang/Object;)Ljava/lang/Object;");
    jstring jc = new_string(env, class_name);
    jstring jm = new_string(env, method_name);
    jobjectArray classes = nullptr, objects = nullptr;
    if (count > 0) {
      classes = new_object_array(env, "java/lang/Class", count);
      objects = new_object_array(env, "java/lang/Object", count);
      fillJavaArgsArrays(env, codes, jargs, count, classes, objects);
    }
    jobject answer = env->CallObjectMethod(receiver, invoke, jc, jm, classes, objects);
    tovan_error_if_exception(env);
    result = answer ? jobject_to_s_object(env, answer) : blt_in_NULL;
    if (answer) env->DeleteLocalRef(answer);
    if (classes) env->DeleteLocalRef(classes);
    if (objects) env->DeleteLocalRef(objects);
    env->DeleteLocalRef(jc);
    env->DeleteLocalRef(jm);
  }
  tovan_error_if_exception(env);
  for (long i = 0; i < count; i++)
    if (codes[i] >= JAVA_STRING && jargs[i].l) env->DeleteLocalRef(jargs[i].l);
  if (receiver) env->DeleteLocalRef(receiver);
  tovan_error_if_exception(env);
  frame.finish();
  return result ? result : blt_in_NULL;
}

s_object *S_get_java_field(s_object *cls, s_object *field, s_object *descriptor, s_object *client_flag) {
  java_call_frame frame;
  JNIEnv *env = frame.env;
  int remote = get_is_remote(env, client_flag);
  java_class_struct *recv = nullptr, *rec = nullptr;
  jobject receiver = remote ? new_receiver(env, &recv) : nullptr;
  const char *class_name = checked_class(env, cls, "no Java class specified", receiver, recv, &rec);

  if (!is_character(field)) S_error("Second argument must be a Java class field name.");
  const char *field_name = first_text(field);
  if (!*field_name) S_error("No Java field specified");
  if (!is_character(descriptor)) S_error("Third argument must be a Java type descriptor.");
  const char *desc = first_text(descriptor);
  if (!*desc) S_error("A legal Java type descriptor (signature) must be specified.");
  int code = verifyDescriptor(desc, false, true);
  if (code == ILLEGAL) S_error("Illegal Java type descriptor \"%s\".", desc);

  s_object *value;
  if (remote) {
    jstring jc = new_string(env, class_name);
    jstring jf = new_string(env, field_name);
    jmethodID exists = receiver_method(env, recv, "fieldExists", "(Ljava/lang/String;Ljava/lang/String;)Z");
    jboolean has = env->CallBooleanMethod(receiver, exists, jc, jf);
    tovan_error_if_exception(env);
    if (!has) S_error("No field \"%s\" in class \"%s\".", field_name, class_name);
    jmethodID get = receiver_method(env, recv, "getStaticFieldValue",
                                    "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;");
    jobject v = env->CallObjectMethod(receiver, get, jc, jf);
    tovan_error_if_exception(env);
    value = v ? jobject_to_s_object(env, v) : blt_in_NULL;
    if (v) env->DeleteLocalRef(v);
    env->DeleteLocalRef(jc);
    env->DeleteLocalRef(jf);
  } else {
    jfieldID fid = env->GetStaticFieldID(rec->class_ref, field_name, desc);
    if (!fid) {
      tovan_error_if_exception(env);
      S_error("No field \"%s\" in class \"%s\" with descriptor \"%s\".", field_name, class_name, desc);
    }
    value = get_static_java_field(env, rec->class_ref, fid, code);
  }
  tovan_error_if_exception(env);
  if (receiver) env->DeleteLocalRef(receiver);
  frame.finish();
  return value ? value : blt_in_NULL;
}

s_object *S_java_attach_class_path(s_object *paths, s_object *client_flag) {
  java_call_frame frame;
  JNIEnv *env = frame.env;
  int remote = get_is_remote(env, client_flag);
  if (!is_character(paths)) S_error("First argument must be the class path.");
  s_object *p = as_character(paths);
  if (p->length < 1) S_error("no class path specified");
  jobjectArray arr = create_javaStringArray(env, p);
  bool threw = false;
  if (remote) {
    java_class_struct *recv = nullptr;
    jobject receiver = new_receiver(env, &recv);
    jmethodID attach = receiver_method(env, recv, "attachClassPath", "([Ljava/lang/String;)V");
    env->CallVoidMethod(receiver, attach, arr);
    threw = env->ExceptionCheck();
    env->DeleteLocalRef(receiver);
  } else {
    java_class_struct *util = get_java_class(env, UTILITIES);
    if (!util) {
      tovan_error_if_exception(env);
      S_error("Java class ClassUtilities not found.");
    }
    jmethodID attach = get_static_method(env, util, "attachClassPath", "([Ljava/lang/String;)V");
    if (!attach) {
      tovan_error_if_exception(env);
      S_error("Java method ClassUtilities.attachClassPath not found.");
    }
    env->CallStaticVoidMethod(util->class_ref, attach, arr);
    threw = env->ExceptionCheck();
  }
  // The class cache goes also when the call threw, before its exception is
  // raised.
  empty_class_cache(env);
  if (threw) tovan_error_if_exception(env);
  frame.finish();
  return blt_in_NULL;
}

s_object *S_java_VM_exists(void) { return logical1(TovanJava_getJavaVM() != nullptr); }

s_object *S_get_java_input_channel(void) {
  s_object *r = alcvec(S_MODE_INTEGER, 1, S_evaluator);
  r->value.Long[0] = TovanJava_getDataInputChanFD();
  return r;
}

void S_set_java_printStackTrace(int64_t *value) {
  int64_t old = g_javaPrintStackTraceFlag;
  if (*value >= 0) g_javaPrintStackTraceFlag = *value;
  *value = old;
}

jmethodID S_java_get_java_class_method(JNIEnv *env, const char *class_name, const char *method_name,
                                       const char *descriptor, int is_static, jclass *class_out) {
  if (class_out) *class_out = nullptr;
  if (!env || !class_name || !method_name || !descriptor) return nullptr;
  java_class_struct *rec = get_java_class(env, class_name);
  if (!rec) return nullptr;
  if (class_out) *class_out = rec->class_ref;
  return get_java_method(env, rec, method_name, descriptor, is_static);
}
