// The Java property visitor and the Java text converter.
//
// Every typed access of a visitor calls one static boxing method of
// com/dalvarin/dqkjava/DQKObj.  After each Java call the pending exception
// is checked: with one pending, the access answers a neutral value, makes
// no further Java call and leaves the exception for the Java caller of the
// property export to receive.
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "DQKBuf.h"
#include "DQKJava.h"
#include "DQKProc.h"

JNIEnv *JavaPropertyInfo::m_env = nullptr;
jclass JavaPropertyInfo::m_cl = nullptr;

namespace {
void say(const char *text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// True when there is no environment.  A pending Java exception ends the
// property call at once: the kit object's handler is left by a C++
// exception that the export catches, so no value read from a failed Java
// call is used, and the Java exception reaches the caller.
bool failed(JNIEnv *env) {
  if (!env) return true;
  if (env->ExceptionCheck()) throw dqkjava::JavaExceptionPending();
  return false;
}
}  // namespace

void JavaPropertyInfo::setJavaPointers(JNIEnv *env) {
  m_env = env;
  if (!m_cl && env) {
    jclass local = env->FindClass("com/dalvarin/dqkjava/DQKObj");
    if (local) {
      m_cl = static_cast<jclass>(env->NewGlobalRef(local));
      env->DeleteLocalRef(local);
    }
  }
}

void JavaPropertyInfo::freeStrings() {
  for (JavaPropertyInfo *p = this; p; p = p->m_next) {
    DQKObj::releaseString(p->m_text);
    DQKObj::releaseString(p->m_name);
    p->m_text = p->m_name = nullptr;
  }
}

void JavaPropertyInfo::prepare(const char *name, jobject value) {
  DQKObj::releaseString(m_name);
  m_name = DQKObj::copyString(name);
  m_value = value;
  m_set = 0;
}

bool JavaPropertyInfo::isPropName(const char *name) {
  return name && m_name && std::strcmp(name, m_name) == 0;
}

jmethodID JavaPropertyInfo::getConvertMt(const char *name, const char *sig) {
  if (failed(m_env) || !m_cl) return nullptr;
  // The boxing class is held for the process, so its method ids stay
  // valid: each is looked up once (keyed by the name's literal).
  static std::unordered_map<const char *, jmethodID> ids;
  auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  jmethodID m = m_env->GetStaticMethodID(m_cl, name, sig);
  if (!m || m_env->ExceptionCheck()) {
    m_env->ExceptionClear();  // a missing method is reported here, not thrown
    std::printf("no method found for mt=%s, sig=%s\n", name, sig);
    std::fflush(stdout);
    return nullptr;
  }
  ids.emplace(name, m);
  return m;
}

void JavaPropertyInfo::store(jobject result) {
  if (failed(m_env)) return;
  m_value = result;
  m_set = 1;
}

long JavaPropertyInfo::getPropAsINT32() {
  jmethodID m = getConvertMt("getINT32", "(Ljava/lang/Object;)I");
  if (!m) return 0;
  jint v = m_env->CallStaticIntMethod(m_cl, m, m_value);
  return failed(m_env) ? 0 : v;
}

void JavaPropertyInfo::setPropAsINT32(long value) {
  jmethodID m = getConvertMt("setINT32", "(I)Ljava/lang/Object;");
  if (m) store(m_env->CallStaticObjectMethod(m_cl, m, static_cast<jint>(value)));
}

int64_t JavaPropertyInfo::getPropAsINT64() {
  jmethodID m = getConvertMt("getINT64", "(Ljava/lang/Object;)J");
  if (!m) return 0;
  jlong v = m_env->CallStaticLongMethod(m_cl, m, m_value);
  return failed(m_env) ? 0 : v;
}

void JavaPropertyInfo::setPropAsINT64(int64_t value) {
  jmethodID m = getConvertMt("setINT64", "(J)Ljava/lang/Object;");
  if (m) store(m_env->CallStaticObjectMethod(m_cl, m, static_cast<jlong>(value)));
}

double JavaPropertyInfo::getPropAsDouble() {
  jmethodID m = getConvertMt("getDouble", "(Ljava/lang/Object;)D");
  if (!m) return 0;
  jdouble v = m_env->CallStaticDoubleMethod(m_cl, m, m_value);
  return failed(m_env) ? 0 : v;
}

void JavaPropertyInfo::setPropAsDouble(double value) {
  jmethodID m = getConvertMt("setDouble", "(D)Ljava/lang/Object;");
  if (m) store(m_env->CallStaticObjectMethod(m_cl, m, value));
}

int JavaPropertyInfo::getPropAsLogical() {
  jmethodID m = getConvertMt("getBoolean", "(Ljava/lang/Object;)Z");
  if (!m) return 0;
  jboolean v = m_env->CallStaticBooleanMethod(m_cl, m, m_value);
  return failed(m_env) ? 0 : (v ? 1 : 0);
}

void JavaPropertyInfo::setPropAsLogical(int value) {
  jmethodID m = getConvertMt("setBoolean", "(Z)Ljava/lang/Object;");
  if (m) store(m_env->CallStaticObjectMethod(m_cl, m, static_cast<jboolean>(value & 0xff)));
}

const char *JavaPropertyInfo::getPropAsString() {
  if (!m_value) return "";
  if (m_text) return m_text;
  jmethodID m = getConvertMt("getString", "(Ljava/lang/Object;)Ljava/lang/String;");
  if (!m) return "";
  auto s = static_cast<jstring>(m_env->CallStaticObjectMethod(m_cl, m, m_value));
  if (failed(m_env)) return "";
  if (!s) {
    m_text = DQKObj::copyString("");
    return m_text;
  }
  const char *utf = m_env->GetStringUTFChars(s, nullptr);
  if (!utf) {
    m_env->DeleteLocalRef(s);
    return "";  // out of memory: the exception stays pending
  }
  m_text = DQKObj::copyString(utf);
  m_env->ReleaseStringUTFChars(s, utf);
  m_env->DeleteLocalRef(s);
  return m_text;
}

void JavaPropertyInfo::setPropAsString(const char *value) {
  jmethodID m = getConvertMt("setString", "(Ljava/lang/String;)Ljava/lang/Object;");
  if (!m) return;
  jstring s = value ? m_env->NewStringUTF(value) : nullptr;
  if (failed(m_env)) return;
  jobject r = m_env->CallStaticObjectMethod(m_cl, m, s);
  if (s) m_env->DeleteLocalRef(s);
  store(r);
}

DQKObj *JavaPropertyInfo::getTagged(const char *cls) {
  jmethodID m = getConvertMt("getDQKObj", "(Ljava/lang/Object;)J");
  if (!m) return nullptr;
  jlong tag = m_env->CallStaticLongMethod(m_cl, m, m_value);
  if (failed(m_env)) return nullptr;
  return dqkjava::lookupTaggedObject(tag, cls);
}

DQKBuf *JavaPropertyInfo::getPropAsDQKBuf() { return static_cast<DQKBuf *>(getTagged("DQKBuf")); }

DQKProc *JavaPropertyInfo::getPropAsDQKProc() { return static_cast<DQKProc *>(getTagged("DQKProc")); }

void JavaPropertyInfo::setPropAsDQKObj(DQKObj *obj, const char *const *classes) {
  jmethodID m = getConvertMt("setDQKObj", "(JLjava/lang/String;)Ljava/lang/Object;");
  if (!m) return;
  int64_t tag = dqkjava::tagForObject(obj, classes);
  jstring name = m_env->NewStringUTF(classes && classes[0] ? classes[0] : "");
  if (failed(m_env)) return;
  jobject r = m_env->CallStaticObjectMethod(m_cl, m, static_cast<jlong>(tag), name);
  m_env->DeleteLocalRef(name);
  store(r);
}

void JavaPropertyInfo::setPropAsDQKBuf(DQKBuf *value) {
  static const char *const classes[] = {"DQKBuf", "DQKObj", nullptr};
  setPropAsDQKObj(value, classes);
}

void JavaPropertyInfo::setPropAsDQKProc(DQKProc *value) {
  static const char *const classes[] = {"DQKProc", "DQKObj", nullptr};
  setPropAsDQKObj(value, classes);
}

void JavaPropertyInfo::setPropAsObject(void *value) {
  m_value = static_cast<jobject>(value);
  m_set = 1;
}

// ---- the converter -------------------------------------------------------

JavaConverter::JavaConverter(jobject obj) {
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || !obj) return;
  m_obj = env->NewGlobalRef(obj);
  jclass local = env->GetObjectClass(obj);
  m_cls = local ? static_cast<jclass>(env->NewGlobalRef(local)) : nullptr;
  if (local) env->DeleteLocalRef(local);
}

JavaConverter::~JavaConverter() {
  JNIEnv *env = dqkjava::getJNIEnv();
  if (env && m_obj) {
    env->DeleteGlobalRef(m_obj);
    if (m_cls) env->DeleteGlobalRef(m_cls);
  }
  m_obj = nullptr;
  m_cls = nullptr;
}

jmethodID JavaConverter::getConvertMt(const char *name, const char *sig) {
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || !name || !sig) {
    say("JavaConverter: bad call to getConvertMt");
    return nullptr;
  }
  if (!m_obj || !m_cls) {
    say("JavaConverter: bad fields");
    return nullptr;
  }
  if (env->ExceptionCheck()) return nullptr;  // an earlier call failed: no more Java
  jmethodID m = env->GetMethodID(m_cls, name, sig);
  if (!m || env->ExceptionCheck()) {
    env->ExceptionClear();
    std::printf("JavaConverter: no method found for mt=%s, sig=%s\n", name, sig);
    std::fflush(stdout);
    return nullptr;
  }
  return m;
}

namespace {
// Copies a Java string into the kit's buffer: 0, or 1 for a null string.
int copy_out(JNIEnv *env, jstring s, char *area, int size) {
  if (!s) {
    area[0] = '\0';
    return 1;
  }
  const char *utf = env->GetStringUTFChars(s, nullptr);
  if (!utf) {
    env->DeleteLocalRef(s);
    area[0] = '\0';
    return 1;
  }
  DQKObj::copyUTF8ToValidUTF8String(utf, area, size);
  env->ReleaseStringUTFChars(s, utf);
  env->DeleteLocalRef(s);
  return 0;
}
}  // namespace

int JavaConverter::convertDoubleToString(double *value, char *area, int size) {
  jmethodID m = getConvertMt("convertDoubleToString", "(D)Ljava/lang/String;");
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || !m || !value || !area || size <= 0) {
    say("JavaConverter: bad call to convertDoubleToString");
    return 1;
  }
  auto s = static_cast<jstring>(env->CallObjectMethod(m_obj, m, *value));
  if (env->ExceptionCheck()) {
    area[0] = '\0';
    return 1;
  }
  return copy_out(env, s, area, size);
}

int JavaConverter::convertDateToString(int64_t *value, char *area, int size) {
  jmethodID m = getConvertMt("convertDateToString", "(J)Ljava/lang/String;");
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || !m || !value || !area || size <= 0) {
    say("JavaConverter: bad call to convertDateToString");
    return 1;
  }
  auto s = static_cast<jstring>(env->CallObjectMethod(m_obj, m, static_cast<jlong>(*value)));
  if (env->ExceptionCheck()) {
    area[0] = '\0';
    return 1;
  }
  return copy_out(env, s, area, size);
}

int JavaConverter::convertStringToDouble(const char *text, double *value) {
  jmethodID m = getConvertMt("convertStringToDouble", "(Ljava/lang/String;)D");
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || !m || !text || !value) {
    say("JavaConverter: bad call to convertStringToDouble");
    return 1;
  }
  jstring s = env->NewStringUTF(text);
  if (!s || env->ExceptionCheck()) {
    *value = DQKObj::getDoubleNA();
    return 1;
  }
  jdouble v = env->CallDoubleMethod(m_obj, m, s);
  env->DeleteLocalRef(s);
  if (env->ExceptionCheck()) {
    *value = DQKObj::getDoubleNA();
    return 1;
  }
  *value = v;
  return 0;
}

int JavaConverter::convertStringToDate(const char *text, int64_t *value) {
  jmethodID m = getConvertMt("convertStringToDate", "(Ljava/lang/String;)J");
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || !m || !text || !value) {
    say("JavaConverter: bad call to convertStringToDate");
    return 1;
  }
  jstring s = env->NewStringUTF(text);
  if (!s || env->ExceptionCheck()) {
    *value = DQKObj::getTimeDateNA();
    return 1;
  }
  jlong v = env->CallLongMethod(m_obj, m, s);
  env->DeleteLocalRef(s);
  if (env->ExceptionCheck()) {
    *value = DQKObj::getTimeDateNA();
    return 1;
  }
  *value = v;
  return 0;
}
