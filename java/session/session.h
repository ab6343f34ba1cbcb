/*
 * session.h — what the files of libjavasession share: the Java environment
 * library's calls, the exports S code reaches by name, the engine
 * connection, and the cache of Java classes and methods.
 */
#ifndef VOREL_JAVA_SESSION_SESSION_H
#define VOREL_JAVA_SESSION_SESSION_H

#include <jni.h>

#include "core/memory/object.h"

#define JS_EXPORT extern "C" __attribute__((visibility("default")))

class KVRengineConnect;

extern "C" {
// The Java environment of the process (platform stand-in in libVorel).
JavaVM *TovanJava_getJavaVM(void);
void TovanJava_setJavaVM(JavaVM *vm);
void TovanJava_refuseJavaVM(JavaVM *vm);
JNIEnv *TovanJava_getEnvInThread(int *attached);
void TovanJava_detachEnvInThread(void);
}

// Reached by S code and by other libraries by name.
JS_EXPORT s_object *S_java_VM_start(s_object *options);
JS_EXPORT long getMemVal(const char *option, const char *prefix);
JS_EXPORT char *TovanJava_GetStringNativeChars(JNIEnv *env, jstring string);
JS_EXPORT jstring TovanJava_NewStringNative(JNIEnv *env, const char *text);

namespace jsession {

// The engine connection in use (null when none) and whether it was made here.
extern KVRengineConnect *connection;
extern bool created_here;

// The session class whose static methods the library calls.
inline constexpr const char *kSessionClass = "com/dalvarin/tovan/TovanWinSessionImpl";

// The cached global reference of a class (slash form), or null with the
// Java exception left pending.
jclass get_java_class(JNIEnv *env, const char *name);
// Cached method ids; null with an exception pending when there is none.
jmethodID get_static_method(JNIEnv *env, jclass cls, const char *name, const char *sig);
jmethodID get_instance_method(JNIEnv *env, jclass cls, const char *name, const char *sig);
jmethodID get_java_method(JNIEnv *env, jclass cls, const char *name, const char *sig, int is_static);
// Throws a java.lang.RuntimeException with the message.
void java_throw_runtime_exception(JNIEnv *env, const char *message);
// Throws a java.lang.IllegalStateException with the message.
void java_throw_illegal_state(JNIEnv *env, const char *message);
// A new[]-allocated copy of the string's UTF-8 bytes; null for null.
char *jstring_to_chars(JNIEnv *env, jstring s);

// Sends an empty string to handleOutput (a flush before each input request).
void tovjava_newio_flush();

// One call of the GUI into the engine at a time.  A call from a second
// thread while one runs is refused with a Java IllegalStateException (a
// thread waiting here could be the one the running call waits on: for an
// input line, or for the debugger's next command), and so is a call made
// from within the running one, from a handler of the GUI that the engine
// called (its output, input or debugger handler): the inner call's text
// took the place of the outer call's text, which was still being
// evaluated, and an error in it closed the outer call's evaluation, each
// of which ended the VM.  A call clears an interrupt left from before it
// and one that came too late for it, and points the engine's stack check
// at the calling thread.
class session_call {
 public:
  explicit session_call(JNIEnv *env);
  ~session_call();
  session_call(const session_call &) = delete;
  session_call &operator=(const session_call &) = delete;
  // False when refused (the Java exception is pending).
  bool admitted() const { return admitted_; }

 private:
  bool admitted_ = false;
};

// True while a call of the GUI runs in the engine (on any thread).
bool session_call_running();

}  // namespace jsession

#endif
