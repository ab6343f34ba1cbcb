/*
 * java_interrupt.cpp — interrupts while S code waits for a Java call.
 *
 * A Java method runs without the engine's safe points, so an interrupt
 * typed while it runs would only be seen when the method returns, and a
 * method that never returns would keep the session from its prompt.  While
 * any Java call of S code runs, a watcher thread of our own (attached to
 * the VM as a daemon) looks every 50 ms for an interrupt that the engine
 * has recorded, and passes it on to the Java thread that makes the call:
 *   - the first interrupt interrupts that thread (Thread.interrupt), which
 *     ends a sleep, a wait or an interruptible read at once;
 *   - the third not yet processed stops it (JVMTI StopThread with a
 *     ThreadDeath), as the engine unwinds from compiled code that has no
 *     safe points of its own at the third interrupt.
 * When the call then comes back with a Java exception, the exception is
 * dropped and the interrupt is processed in its place, so the user sees
 * the interrupt, not a Java error.  At the end of a call that was
 * interrupted the thread's interrupt status is cleared, so a later call is
 * not met by an old interrupt.
 *
 * Under a GUI client, whose interrupts are not signals but answers to the
 * engine's interrupt poll (client message 531), the watcher also polls the
 * client every 50 ms while a call runs, and each interrupt it is given
 * counts as an interrupt typed at a terminal: the first interrupts the
 * thread, the third stops it.  The client's flag is taken by the poll, so
 * the call's end raises the client's error "User interrupt requested." in
 * its place, whether the call then came back with an exception or with a
 * value (java_interrupt_end answers that it must, and the exception checks
 * of the call raise it at once).  Interrupting the thread is safe as it is
 * for Ctrl-C: the call's own thread sees it at its next wait and the call
 * unwinds through its own code, so nothing is left running behind the
 * session's back.
 */
#include "core/connections/java_interrupt.h"

#include <jvmti.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/connections/host_services.h"
#include "core/evaluator/hooks.h"

extern "C" JavaVM *TovanJava_getJavaVM(void);
// The signals recorded since the last one was processed (signals.cpp).
int s_signals_recorded(void);

namespace {

// Made once and never destroyed: the watcher waits on them until the
// process ends, and destroying a condition variable that a thread waits on
// at exit would block the exit.
std::mutex &lock = *new std::mutex;
std::condition_variable &wake = *new std::condition_variable;
int active = 0;               // Java calls running (nested calls count)
jobject target = nullptr;     // global reference to the Thread of the outermost call
bool target_owned = false;    // made for this call (a thread attached for it): deleted at its end
int delivered = 0;            // 0 none, 1 interrupted, 2 stopped (for the running call)
bool watcher_started = false;
bool poll_client = false;     // the engine runs under a GUI client, whose interrupts are polled
int client_taken = 0;         // the client's interrupts taken during the running call

// Runs one JNI step of the watcher; a Java exception it raises is cleared.
void clear(JNIEnv *env) {
  if (env->ExceptionCheck()) env->ExceptionClear();
}

void interrupt_thread(JNIEnv *env, jobject thread) {
  jclass cls = env->FindClass("java/lang/Thread");
  if (!cls) return clear(env);
  jmethodID m = env->GetMethodID(cls, "interrupt", "()V");
  if (m) env->CallVoidMethod(thread, m);
  clear(env);
  env->DeleteLocalRef(cls);
}

void stop_thread(JNIEnv *env, JavaVM *vm, jobject thread) {
  jvmtiEnv *ti = nullptr;
  if (vm->GetEnv(reinterpret_cast<void **>(&ti), JVMTI_VERSION_1_2) != JNI_OK || !ti) return;
  jvmtiCapabilities caps{};
  caps.can_signal_thread = 1;
  if (ti->AddCapabilities(&caps) == JVMTI_ERROR_NONE) {
    jclass cls = env->FindClass("java/lang/ThreadDeath");
    jmethodID init = cls ? env->GetMethodID(cls, "<init>", "()V") : nullptr;
    jobject death = init ? env->NewObject(cls, init) : nullptr;
    clear(env);
    if (death) ti->StopThread(static_cast<jthread>(thread), death);
    if (death) env->DeleteLocalRef(death);
    if (cls) env->DeleteLocalRef(cls);
  }
  ti->DisposeEnvironment();
}

// Whether the GUI client asks to interrupt: its answer to the interrupt
// poll, which takes the request.
bool client_interrupt() {
  int reply = 0;
  S_SendClientMessageVargs(531, 4, &reply, nullptr, nullptr, nullptr);
  return reply == -4;
}

void watch(JavaVM *vm) {
  JNIEnv *env = nullptr;
  if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void **>(&env), nullptr) != JNI_OK) return;
  std::unique_lock<std::mutex> hold(lock);
  for (;;) {
    wake.wait(hold, [] { return active > 0; });
    wake.wait_for(hold, std::chrono::milliseconds(50));
    if (active == 0 || !target) continue;
    int count;  // interrupts not yet processed
    if (*static_cast<volatile int *>(&SignalPending) == SIGINT) {
      count = s_signals_recorded();
    } else {
      if (poll_client && client_interrupt()) client_taken++;
      if (client_taken == 0) continue;
      count = client_taken;
    }
    if (delivered == 0) {
      delivered = 1;
      interrupt_thread(env, target);
    } else if (delivered == 1 && count >= 3) {
      delivered = 2;
      stop_thread(env, vm, target);
    }
  }
}

// The calling thread's java.lang.Thread, as a new global reference (null on failure).
jobject current_thread(JNIEnv *env) {
  jclass cls = env->FindClass("java/lang/Thread");
  jmethodID m = cls ? env->GetStaticMethodID(cls, "currentThread", "()Ljava/lang/Thread;") : nullptr;
  jobject t = m ? env->CallStaticObjectMethod(cls, m) : nullptr;
  clear(env);
  jobject g = t ? env->NewGlobalRef(t) : nullptr;
  if (t) env->DeleteLocalRef(t);
  if (cls) env->DeleteLocalRef(cls);
  return g;
}

// Clears the calling thread's interrupt status (Thread.interrupted()).
void clear_interrupt_status(JNIEnv *env) {
  jclass cls = env->FindClass("java/lang/Thread");
  jmethodID m = cls ? env->GetStaticMethodID(cls, "interrupted", "()Z") : nullptr;
  if (m) env->CallStaticBooleanMethod(cls, m);
  clear(env);
  if (cls) env->DeleteLocalRef(cls);
}

}  // namespace

void java_interrupt_begin(JNIEnv *env, bool attached) {
  std::lock_guard<std::mutex> hold(lock);
  if (active++ > 0) return;
  poll_client = is_ui_app("any") != 0;
  client_taken = 0;
  if (!watcher_started) {
    JavaVM *vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK || !vm) return;
    watcher_started = true;
    // The watcher takes no signals: they go to the engine's threads, where
    // the handler may have to act on the interrupted code.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    std::thread(watch, vm).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  // The thread object is found once per thread that stays attached; a
  // thread attached for this call alone is a new Thread each time.
  thread_local jobject self = nullptr;
  if (attached) {
    target = current_thread(env);
    target_owned = true;
  } else {
    if (!self) self = current_thread(env);
    target = self;
    target_owned = false;
  }
  delivered = 0;
  wake.notify_one();
}

bool java_interrupt_end(JNIEnv *env) {
  bool was = false, from_client = false;
  jobject owned = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (active > 0 && --active == 0) {
      was = delivered != 0;
      from_client = client_taken > 0;
      delivered = 0;
      client_taken = 0;
      if (target_owned) owned = target;
      target = nullptr;
      target_owned = false;
    }
  }
  if (owned) env->DeleteGlobalRef(owned);
  if (was) {
    // a pending ThreadDeath that arrived after the call returned is not
    // handed to the next call
    if (env->ExceptionCheck()) env->ExceptionClear();
    clear_interrupt_status(env);
  }
  return from_client;
}

bool java_interrupt_delivered(void) {
  std::lock_guard<std::mutex> hold(lock);
  return delivered != 0;
}

bool java_interrupt_from_client(void) {
  std::lock_guard<std::mutex> hold(lock);
  return client_taken > 0;
}
