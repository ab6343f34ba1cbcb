/*
 * jcache.cpp — the process-wide cache of Java classes and method ids.
 *
 * Classes are held through global references under their slash-form
 * names, method ids under their class, name and signature; entries are
 * never removed.  A lock keeps the tables whole when the output hook runs
 * on a thread other than the evaluation's.
 */
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "core/connections/java_text.h"
#include "java/session/session.h"

namespace jsession {
namespace {
std::mutex cache_lock;
std::map<std::string, jclass> classes;
std::map<std::tuple<jclass, std::string, std::string, int>, jmethodID> methods;
}  // namespace

jclass get_java_class(JNIEnv *env, const char *name) {
  if (!env || !name) return nullptr;
  std::lock_guard<std::mutex> hold(cache_lock);
  auto it = classes.find(name);
  if (it != classes.end()) return it->second;
  jclass local = env->FindClass(name);
  if (!local || env->ExceptionCheck()) return nullptr;  // the exception stays pending
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (global) classes.emplace(name, global);
  return global;
}

jmethodID get_java_method(JNIEnv *env, jclass cls, const char *name, const char *sig, int is_static) {
  if (!env || !cls || !name || !sig) return nullptr;
  if (is_static != 0 && is_static != 1) {
    java_throw_runtime_exception(env, "Error in get_java_method().  Improper isStatic value.");
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(cache_lock);
  auto key = std::make_tuple(cls, std::string(name), std::string(sig), is_static);
  auto it = methods.find(key);
  if (it != methods.end()) return it->second;
  jmethodID id = is_static ? env->GetStaticMethodID(cls, name, sig) : env->GetMethodID(cls, name, sig);
  if (!id || env->ExceptionCheck()) return nullptr;
  methods.emplace(key, id);
  return id;
}

jmethodID get_static_method(JNIEnv *env, jclass cls, const char *name, const char *sig) {
  return get_java_method(env, cls, name, sig, 1);
}

jmethodID get_instance_method(JNIEnv *env, jclass cls, const char *name, const char *sig) {
  return get_java_method(env, cls, name, sig, 0);
}

namespace {
void java_throw(JNIEnv *env, const char *cls_name, const char *message) {
  if (!env || env->ExceptionCheck()) return;  // never replace a pending exception
  jclass cls = env->FindClass(cls_name);
  if (!cls) return;
  env->ThrowNew(cls, message);
  env->DeleteLocalRef(cls);
}
}  // namespace

void java_throw_runtime_exception(JNIEnv *env, const char *message) {
  java_throw(env, "java/lang/RuntimeException", message);
}

void java_throw_illegal_state(JNIEnv *env, const char *message) {
  java_throw(env, "java/lang/IllegalStateException", message);
}

char *jstring_to_chars(JNIEnv *env, jstring s) {
  if (!env || !s) return nullptr;
  std::string text;
  if (!java_text::string_text(env, s, &text)) return nullptr;
  char *copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace jsession
