/*
 * session.cpp — the engine inside a Java GUI: start and end, output to
 * the GUI, input lines from the GUI, and interrupts.
 *
 * The engine runs in the Java process through a WinjavaEngineConnect.
 * Its standard output and error streams write through
 * tovjava_newio_write, which hands the bytes to the static Java method
 * handleOutput([BI): writes up to 5000 bytes reuse one Java array, longer
 * ones get an array of their own, and the GUI always takes the count as
 * the number of valid bytes.  Input requests poll getPendingInput every
 * 100 ms until it answers a non-empty line; a line that does not fit the
 * engine's buffer is held back and the engine is told the shortfall, so
 * it grows its buffer and asks again.  raiseInterrupt, which may come from
 * any thread, only sets an atomic flag that the engine's interrupt poll
 * takes; an input wait takes it too, so the GUI can end a wait for a line
 * it will not give.  An interrupt belongs to the call it came during: one
 * raised while nothing runs, or after the call's last poll, is dropped when
 * the next call starts or the call ends, so it never stops a later one.
 * The GUI's calls run one at a time (session_call).
 */
#include <jni.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/connections/host_services.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/options.h"
#include "core/evaluator/signals.h"
#include "java/session/com_dalvarin_tovan_TovanWinSessionImpl.h"
#include "java/session/session.h"
#include "platform/kvrlink/kvrlink.h"

namespace {

constexpr jsize kOutputArray = 5000;

// The connection subclass: input requests and interrupt polls.
class WinjavaEngineConnect : public KVRengineConnect {
 public:
  WinjavaEngineConnect() = default;
  WinjavaEngineConnect(int argc, char **argv, const char **libraries) : KVRengineConnect(argc, argv, libraries) {}
  ~WinjavaEngineConnect() override = default;
  long OnOutput(long) override { return 1; }
  long OnEvalInput(long code, long count, void **arguments) override;
};

std::atomic<bool> interrupt_requested{false};
jbyteArray output_array = nullptr;  // global reference, made at the first short write
std::mutex output_lock;
char *pending_line = nullptr;       // a line that did not fit the engine's buffer (new[])

// The thread's environment, detaching on scope exit only what it attached.
struct thread_env {
  int attached = 0;
  JNIEnv *env = TovanJava_getEnvInThread(&attached);
  thread_env() = default;
  thread_env(const thread_env &) = delete;
  thread_env &operator=(const thread_env &) = delete;
  ~thread_env() {
    if (attached) TovanJava_detachEnvInThread();
  }
};

// Sends the bytes to handleOutput([BI); the count sent, 0 when nothing was.
long send_output(JNIEnv *env, const char *bytes, long count) {
  jclass cls = jsession::get_java_class(env, jsession::kSessionClass);
  jmethodID m = cls ? jsession::get_static_method(env, cls, "handleOutput", "([BI)V") : nullptr;
  if (!m) {
    env->ExceptionClear();  // engine output has no Java caller to receive it
    return 0;
  }
  if (count > 0x7fffffffL) count = 0x7fffffffL;
  jbyteArray array = nullptr;
  bool own = count > kOutputArray;
  std::unique_lock<std::mutex> hold(output_lock, std::defer_lock);
  if (own) {
    array = env->NewByteArray(static_cast<jsize>(count));
  } else {
    hold.lock();  // the shared array serves one write at a time
    if (!output_array) {
      jbyteArray local = env->NewByteArray(kOutputArray);
      if (local) {
        output_array = static_cast<jbyteArray>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
      }
    }
    array = output_array;
  }
  if (!array || env->ExceptionCheck()) {
    env->ExceptionClear();
    return 0;
  }
  env->SetByteArrayRegion(array, 0, static_cast<jsize>(count), reinterpret_cast<const jbyte *>(bytes));
  long sent = count;
  if (!env->ExceptionCheck()) env->CallStaticVoidMethod(cls, m, array, static_cast<jint>(count));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    sent = 0;
  }
  if (own) env->DeleteLocalRef(array);
  return sent;
}

extern "C" ssize_t tovjava_newio_write(S_newio_FILE *, const char *bytes, size_t n) {
  long count = static_cast<long>(n);
  if (count <= 0 || !bytes) return 0;
  CallWhileEvaluatingCallback();
  thread_env te;
  if (!te.env) return 0;
  return static_cast<ssize_t>(send_output(te.env, bytes, count));
}

extern "C" int tovjava_newio_should_write(S_newio_FILE *, const char *, size_t) { return 1; }

// Copies a line with its NUL into the engine's buffer of size bytes.
void deliver(const char *line, long length, char *buffer, int *result) {
  std::memcpy(buffer, line, static_cast<size_t>(length) + 1);
  *result = static_cast<int>(length);
}

long WinjavaEngineConnect::OnEvalInput(long code, long, void **arguments) {
  if (code == 531) {
    int *answer = static_cast<int *>(arguments[0]);
    *answer = interrupt_requested.exchange(false) ? -4 : -2;
    return 0;
  }
  if (code != 530) return 0;
  char *buffer = static_cast<char *>(arguments[0]);
  long size = reinterpret_cast<long>(arguments[1]);
  int *result = static_cast<int *>(arguments[3]);
  jsession::tovjava_newio_flush();
  if (pending_line) {
    long len = static_cast<long>(std::strlen(pending_line));
    if (len >= size) return 0;
    deliver(pending_line, len, buffer, result);
    delete[] pending_line;
    pending_line = nullptr;
    return size;
  }
  thread_env te;
  JNIEnv *env = te.env;
  // Without Java there is no input to wait for: a read error, not the end
  // of the input (which would end the session).
  if (!env) S_error("Cannot read input: no Java environment in this thread");
  jclass cls = jsession::get_java_class(env, jsession::kSessionClass);
  jmethodID poll = cls ? jsession::get_static_method(env, cls, "getPendingInput", "()Ljava/lang/String;") : nullptr;
  if (!poll) {
    env->ExceptionClear();
    S_error("Cannot read input: %s.getPendingInput not found", jsession::kSessionClass);
  }
  try {
    for (;;) {
      // an interrupt ends the wait as it ends a computation
      if (interrupt_requested.exchange(false)) S_error("User interrupt requested.");
      usleep(100000);
      auto s = static_cast<jstring>(env->CallStaticObjectMethod(cls, poll));
      if (env->ExceptionCheck()) {
        env->ExceptionClear();
        S_error("Cannot read input: getPendingInput failed");
      }
      char *text = jsession::jstring_to_chars(env, s);
      if (s) env->DeleteLocalRef(s);
      if (env->ExceptionCheck()) {  // no memory for the line's text
        env->ExceptionClear();
        S_error("Cannot read input: getPendingInput failed");
      }
      long len = text ? static_cast<long>(std::strlen(text)) : 0;
      if (len == 0) {
        delete[] text;
        continue;
      }
      if (len < size) {
        deliver(text, len, buffer, result);
        delete[] text;
      } else {
        delete[] pending_line;
        pending_line = text;
        *result = static_cast<int>(size - len - 1);  // the shortfall: grow and ask again
      }
      return 0;
    }
  } catch (s_unwind &) {
    throw;
  } catch (...) {
    return 0;
  }
}

}  // namespace

namespace jsession {

KVRengineConnect *connection = KVRobject::GetEngineConnection();
bool created_here = false;

void tovjava_newio_flush() {
  thread_env te;
  if (!te.env) return;
  JNIEnv *env = te.env;
  jclass cls = get_java_class(env, kSessionClass);
  jmethodID m = cls ? get_static_method(env, cls, "handleOutput", "(Ljava/lang/String;)V") : nullptr;
  jstring empty = m ? env->NewStringUTF("") : nullptr;
  if (empty) {
    env->CallStaticVoidMethod(cls, m, empty);
    env->DeleteLocalRef(empty);
  }
  env->ExceptionClear();
}

namespace {
// The thread whose call runs in the engine, and whether one runs; guarded
// by gate_lock.
std::mutex gate_lock;
std::thread::id gate_owner;
bool gate_taken = false;
}  // namespace

session_call::session_call(JNIEnv *env) {
  std::thread::id me = std::this_thread::get_id();
  const char *refusal = nullptr;
  {
    std::lock_guard<std::mutex> hold(gate_lock);
    if (gate_taken && gate_owner != me) {
      refusal = "The engine is busy with a call from another thread: the session takes one call at a time";
    } else if (gate_taken) {
      refusal = "The engine is busy with the call this handler was called from: the session takes one call at a time";
    } else {
      admitted_ = true;
      gate_owner = me;
      gate_taken = true;
    }
  }
  if (!admitted_) {
    java_throw_illegal_state(env, refusal);
    return;
  }
  interrupt_requested.store(false);
  S_stack_probe_this_thread();
}

session_call::~session_call() {
  if (!admitted_) return;
  interrupt_requested.store(false);
  std::lock_guard<std::mutex> hold(gate_lock);
  gate_taken = false;
}

bool session_call_running() {
  std::lock_guard<std::mutex> hold(gate_lock);
  return gate_taken;
}

}  // namespace jsession

using jsession::connection;

JNIEXPORT jint JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_createEngineConnect(JNIEnv *env, jclass,
                                                                                      jobjectArray args) {
  if (!TovanJava_getJavaVM()) {
    JavaVM *vm = nullptr;
    if (env->GetJavaVM(&vm) == 0) TovanJava_setJavaVM(vm);
  }
  if (connection) return 1;
  jsession::session_call call(env);  // a second thread would start a second engine
  if (!call.admitted()) return 0;
  if (connection) return 1;
  S_putenv("ALWAYS_PROMPT=T");
  S_putenv("S_DISPLAY_MODE=tovan+java");
  S_putenv("S_INTERACTIVE_STATES=yes");
  jsize n = args ? env->GetArrayLength(args) : 0;
  char **argv = new char *[static_cast<size_t>(n) + 1]();
  bool ok = true;
  for (jsize i = 0; i < n && ok; i++) {
    auto s = static_cast<jstring>(env->GetObjectArrayElement(args, i));
    if (env->ExceptionCheck()) break;
    argv[i] = s ? TovanJava_GetStringNativeChars(env, s) : nullptr;
    ok = argv[i] != nullptr;
    if (s) env->DeleteLocalRef(s);
  }
  jint started = 0;
  if (ok && !env->ExceptionCheck()) {
    auto *c = new WinjavaEngineConnect();
    connection = c;
    S_newio_initialize();
    S_newio_set_funs(S_newio_stdout, tovjava_newio_write, tovjava_newio_should_write, nullptr);
    S_newio_set_funs(S_newio_stderr, tovjava_newio_write, tovjava_newio_should_write, nullptr);
    static const char *libraries[] = {"libkvrlink.so", "libVorel.so", nullptr};
    try {
      started = static_cast<jint>(c->Create(static_cast<int>(n), argv, libraries, 0, 1));
    } catch (...) {
      started = 0;
    }
    if (started) {
      jsession::created_here = true;
    } else {
      // A connection whose engine did not start is not kept: a later call
      // tries afresh instead of reaching an engine that is not there.
      delete c;
      connection = nullptr;
      TovanJava_setJavaVM(nullptr);
    }
  }
  for (jsize i = 0; i < n; i++) std::free(argv[i]);
  delete[] argv;
  return started;
}

JNIEXPORT void JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_destroyEngineConnect(JNIEnv *env, jclass) {
  if (jsession::session_call_running()) {
    // the running call would go on with a connection that is gone
    jsession::java_throw_runtime_exception(env, "The session cannot end while a call runs in the engine");
    return;
  }
  if (jsession::created_here && connection) {
    delete connection;
    connection = nullptr;
    jsession::created_here = false;
  }
}

JNIEXPORT void JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_requestOutput(JNIEnv *, jclass, jint) {
  if (connection) connection->OnOutput(0);
}

JNIEXPORT void JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_raiseInterrupt(JNIEnv *, jclass) {
  interrupt_requested.store(true);
}

JNIEXPORT jboolean JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_isWindowsGUILoaded(JNIEnv *, jclass) {
  return JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_isWindowsGUIClosing(JNIEnv *, jclass) {
  return JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_setExecutingScriptThreaded(JNIEnv *, jclass,
                                                                                             jboolean) {}
JNIEXPORT void JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_setDialogRegister(JNIEnv *, jclass, jboolean) {}
JNIEXPORT void JNICALL Java_com_dalvarin_tovan_TovanWinSessionImpl_setDialogActivated(JNIEnv *, jclass, jboolean) {}
