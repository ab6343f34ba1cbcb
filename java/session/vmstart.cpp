/*
 * vmstart.cpp — starting a Java VM inside the engine, and strings in the
 * platform's character set.
 *
 * S code calls S_java_VM_start by name with the VM options.  The VM gets
 * the user's options in their order and, last, the heap size the options
 * settle on (the default 400 MB, or the last -Xmx given), so the VM always
 * sees one final, explicit heap size.  A new VM is checked through a helper
 * class of the engine before it is recorded for the engine's Java calls; a
 * VM that fails the check is reported as an engine error.
 *
 * The string conversion goes through java.lang.String itself (getBytes and
 * the byte-array constructor use the VM's default character set), with
 * the class and its method ids cached for the life of the process.
 */
#include <jni.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "java/session/session.h"

namespace {

constexpr long kDefaultHeap = 419430400;  // 400 MB
// The value the helper class stores and answers back in the VM check.
constexpr jint kCheckValue = -1234567;
const char *const kCheckClass = "com/dalvarin/tovan/util/ClassUtilities";

// The cached String class and its two method ids.
std::mutex string_lock;
jclass string_class = nullptr;
jmethodID string_get_bytes = nullptr;
jmethodID string_init = nullptr;

// Finds java/lang/String once; false (with any exception left pending) on failure.
bool string_class_ready(JNIEnv *env) {
  if (string_class) return true;
  jclass local = env->FindClass("java/lang/String");
  if (!local) return false;
  string_class = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return string_class != nullptr;
}

const char *jni_code_text(jint code) {
  switch (code) {
    case JNI_EVERSION: return "JNI version error";
    case JNI_ENOMEM: return "Not enough memory";
    case JNI_EEXIST: return "VM already created";
    case JNI_EINVAL: return "Invalid arguments";
    default: return "Unknown error";
  }
}

// Runs the helper class's round trip in a new VM: the empty text when it
// passes, else what failed.  Exceptions are cleared: the caller is S code.
const char *check_new_vm(JNIEnv *env) {
  jclass cls = env->FindClass(kCheckClass);
  if (!cls || env->ExceptionCheck()) {
    env->ExceptionClear();
    return "class com/dalvarin/tovan/util/ClassUtilities not found";
  }
  const char *failed = "";
  jmethodID set = env->GetStaticMethodID(cls, "testMethodSetInt", "(I)V");
  jmethodID get = set && !env->ExceptionCheck() ? env->GetStaticMethodID(cls, "testMethodDouble", "()D") : nullptr;
  if (!set || !get || env->ExceptionCheck()) {
    failed = "testMethodSetInt or testMethodDouble not found";
  } else {
    env->CallStaticVoidMethod(cls, set, kCheckValue);
    double answer = env->ExceptionCheck() ? 0 : env->CallStaticDoubleMethod(cls, get);
    if (env->ExceptionCheck() || answer != static_cast<double>(kCheckValue))
      failed = "testMethodDouble did not answer the value testMethodSetInt stored";
  }
  env->ExceptionClear();
  env->DeleteLocalRef(cls);
  return failed;
}

}  // namespace

// The size in bytes an option gives right after a prefix (k, m, g scale
// it), or 0 when it gives none, is negative or does not fit a long.
long getMemVal(const char *option, const char *prefix) {
  if (!option || !prefix) return 0;
  size_t n = std::strlen(prefix);
  if (std::strncmp(option, prefix, n) != 0) return 0;
  const char *p = option + n;
  long value = 0;
  if (std::sscanf(p, "%ld", &value) != 1 || value < 0) return 0;
  if (*p == '+') p++;
  while (*p >= '0' && *p <= '9') p++;
  long scale = 1;
  switch (*p) {
    case 'g': case 'G': scale = 1L << 30; break;
    case 'm': case 'M': scale = 1L << 20; break;
    case 'k': case 'K': scale = 1L << 10; break;
    default: break;
  }
  if (value > LONG_MAX / scale) return 0;  // the size would not fit
  return value * scale;
}

s_object *S_java_VM_start(s_object *options) {
  s_evaluator *ev = S_evaluator;
  if (TovanJava_getJavaVM()) return blt_in_NULL;
  long n = 0;
  if (options && options != blt_in_NULL && options->mode != S_MODE_NULL) {
    if (options->mode != S_MODE_CHARACTER) options = s_as_class(options, get_s_class("character", ev), 0);
    if (!options || options->mode != S_MODE_CHARACTER) S_error("VM options must be a character vector");
    n = options->length;
  }
  long heap = kDefaultHeap;
  for (long i = 0; i < n; i++)
    if (long v = getMemVal(options->value.Char[i], "-Xmx")) heap = v;
  auto *opts = static_cast<JavaVMOption *>(S_alloc(n + 1, sizeof(JavaVMOption), ev));
  for (long i = 0; i < n; i++) opts[i].optionString = options->value.Char[i];
  char *last = static_cast<char *>(S_alloc(100, 1, ev));
  std::snprintf(last, 100, "-Xmx%ld", heap);
  opts[n].optionString = last;
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_2;
  args.nOptions = static_cast<jint>(n + 1);
  args.options = opts;
  args.ignoreUnrecognized = JNI_TRUE;
  JavaVM *vm = nullptr;
  JNIEnv *env = nullptr;
  jint rc = JNI_CreateJavaVM(&vm, reinterpret_cast<void **>(&env), &args);
  if (rc < 0) S_error("Cannot start the JVM: %s (error %d)", jni_code_text(rc), static_cast<int>(rc));
  const char *failed = check_new_vm(env);
  if (*failed) {
    // The VM stays in the process (one cannot be started again) but the
    // engine's Java calls do not use it.
    TovanJava_refuseJavaVM(vm);
    S_error("Cannot start the JVM: the check of the new VM failed: %s", failed);
  }
  TovanJava_setJavaVM(vm);
  return blt_in_NULL;
}

char *TovanJava_GetStringNativeChars(JNIEnv *env, jstring string) {
  if (!env || !string) return nullptr;
  {
    std::lock_guard<std::mutex> hold(string_lock);
    if (!string_class_ready(env)) return nullptr;
    if (!string_get_bytes) string_get_bytes = env->GetMethodID(string_class, "getBytes", "()[B");
    if (!string_get_bytes) return nullptr;
  }
  if (env->EnsureLocalCapacity(2) < 0) return nullptr;
  auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(string, string_get_bytes));
  if (env->ExceptionCheck() || !bytes) {
    if (bytes) env->DeleteLocalRef(bytes);
    return nullptr;  // the exception stays pending for the Java caller
  }
  jsize len = env->GetArrayLength(bytes);
  char *text = static_cast<char *>(std::malloc(static_cast<size_t>(len) + 1));
  if (text) {
    env->GetByteArrayRegion(bytes, 0, len, reinterpret_cast<jbyte *>(text));
    text[len] = '\0';
  }
  env->DeleteLocalRef(bytes);
  return text;
}

jstring TovanJava_NewStringNative(JNIEnv *env, const char *text) {
  if (!env || !text) return nullptr;
  {
    std::lock_guard<std::mutex> hold(string_lock);
    if (!string_class_ready(env)) return nullptr;
    if (!string_init) string_init = env->GetMethodID(string_class, "<init>", "([B)V");
    if (!string_init) return nullptr;
  }
  if (env->EnsureLocalCapacity(2) < 0) return nullptr;
  size_t len = std::strlen(text);
  if (len > static_cast<size_t>(INT_MAX)) return nullptr;
  jbyteArray bytes = env->NewByteArray(static_cast<jsize>(len));
  if (!bytes) return nullptr;
  env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(len), reinterpret_cast<const jbyte *>(text));
  if (env->ExceptionCheck()) {
    env->DeleteLocalRef(bytes);
    return nullptr;
  }
  auto s = static_cast<jstring>(env->NewObject(string_class, string_init, bytes));
  env->DeleteLocalRef(bytes);
  if (env->ExceptionCheck()) return nullptr;
  return s;
}
