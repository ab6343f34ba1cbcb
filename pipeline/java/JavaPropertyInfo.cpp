// The Java property visitor and the Java text converter.
//
// Every typed access of a visitor calls one static boxing method of
// com/dalvarin/dqkjava/DQKObj.  After each Java call the pending exception
// is checked: with one pending, the access answers a neutral value, makes
// no further Java call and leaves the exception for the Java caller of the
// property export to receive.
#include <cstdio>
#include <cstring>

#include "DQKBuf.h"
#include "DQKJava.h"
#include "DQKProc.h"
#include "core/connections/java_text.h"

JNIEnv *JavaPropertyInfo::m_env = nullptr;
jclass JavaPropertyInfo::m_cl = nullptr;

bool dqkjava::exception_unchecked = false;

void dqkjava::checkMarked(JNIEnv *env) {
  if (!exception_unchecked) return;
  if (env->ExceptionCheck()) throw JavaExceptionPending();
  exception_unchecked = false;
}

void dqkjava::refuse(JNIEnv *env, const char *cls, const std::string &text) {
  if (!env->ExceptionCheck()) {
    jclass c = env->FindClass(cls);
    if (c) {  // else the VM's own exception is pending instead
      env->ThrowNew(c, text.c_str());
      env->DeleteLocalRef(c);
    }
  }
  throw JavaExceptionPending();
}

std::string dqkjava::javaClassName(JNIEnv *env, jobject obj) {
  std::string name;
  if (!obj || env->ExceptionCheck()) return name;
  jclass own = env->GetObjectClass(obj);
  jclass meta = own ? env->GetObjectClass(own) : nullptr;
  jmethodID get = meta ? env->GetMethodID(meta, "getName", "()Ljava/lang/String;") : nullptr;
  auto s = get ? static_cast<jstring>(env->CallObjectMethod(own, get)) : nullptr;
  if (s && !env->ExceptionCheck()) java_text::string_text(env, s, &name);
  if (env->ExceptionCheck()) throw JavaExceptionPending();
  for (jobject r : {(jobject)s, (jobject)meta, (jobject)own})
    if (r) env->DeleteLocalRef(r);
  return name;
}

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

// The static boxing methods of com/dalvarin/dqkjava/DQKObj.  The class is
// held for the process, so each id is looked up once and kept.
enum Convert { GET_INT32, SET_INT32, GET_INT64, SET_INT64, GET_DOUBLE, SET_DOUBLE, GET_BOOLEAN, SET_BOOLEAN,
               GET_STRING, SET_STRING, GET_DQKOBJ, SET_DQKOBJ, N_CONVERT };
const char *const convert_name[N_CONVERT] = {"getINT32",  "setINT32",   "getINT64",   "setINT64",
                                             "getDouble", "setDouble",  "getBoolean", "setBoolean",
                                             "getString", "setString",  "getDQKObj",  "setDQKObj"};
const char *const convert_sig[N_CONVERT] = {
    "(Ljava/lang/Object;)I", "(I)Ljava/lang/Object;",  "(Ljava/lang/Object;)J",
    "(J)Ljava/lang/Object;", "(Ljava/lang/Object;)D",  "(D)Ljava/lang/Object;",
    "(Ljava/lang/Object;)Z", "(Z)Ljava/lang/Object;",  "(Ljava/lang/Object;)Ljava/lang/String;",
    "(Ljava/lang/String;)Ljava/lang/Object;", "(Ljava/lang/Object;)J", "(JLjava/lang/String;)Ljava/lang/Object;"};
jmethodID convert_id[N_CONVERT];

// The plain boxes, whose values are read from their fields: a Java value
// of one of these classes unboxes in the boxing methods exactly as read
// here (Integer and Long by their value, Boolean as 0 or 1).
struct Boxes {
  bool ready = false;
  jclass integer = nullptr, long_ = nullptr, double_ = nullptr, boolean = nullptr;
  jfieldID integer_value = nullptr, long_value = nullptr, double_value = nullptr, boolean_value = nullptr;
  jobject boolean_true = nullptr, boolean_false = nullptr;  // Boolean.TRUE and Boolean.FALSE
  // Integer.valueOf(0): boxing 0 always gives this one object, and 0 is
  // the commonest value (input, output and column indexes), so a value
  // that is this object needs neither a class test nor a field read.
  jobject integer_zero = nullptr;
} boxes;

jclass global_class(JNIEnv *env, const char *name) {
  jclass local = env->FindClass(name);
  if (!local) return nullptr;
  auto g = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return g;
}

jobject global_static(JNIEnv *env, jclass cls, const char *name, const char *sig) {
  jfieldID f = env->GetStaticFieldID(cls, name, sig);
  if (!f) return nullptr;
  jobject local = env->GetStaticObjectField(cls, f);
  if (!local) return nullptr;
  jobject g = env->NewGlobalRef(local);
  env->DeleteLocalRef(local);
  return g;
}

// Looks the box classes up once.  Anything missing (it never is in a
// working VM) leaves the boxes unused: every value then goes through the
// boxing methods.
void prepare_boxes(JNIEnv *env) {
  if (boxes.ready || env->ExceptionCheck()) return;
  Boxes b;
  b.integer = global_class(env, "java/lang/Integer");
  b.long_ = b.integer ? global_class(env, "java/lang/Long") : nullptr;
  b.double_ = b.long_ ? global_class(env, "java/lang/Double") : nullptr;
  b.boolean = b.double_ ? global_class(env, "java/lang/Boolean") : nullptr;
  if (b.boolean) {
    b.integer_value = env->GetFieldID(b.integer, "value", "I");
    b.long_value = b.integer_value ? env->GetFieldID(b.long_, "value", "J") : nullptr;
    b.double_value = b.long_value ? env->GetFieldID(b.double_, "value", "D") : nullptr;
    b.boolean_value = b.double_value ? env->GetFieldID(b.boolean, "value", "Z") : nullptr;
  }
  if (b.boolean_value) {
    b.boolean_true = global_static(env, b.boolean, "TRUE", "Ljava/lang/Boolean;");
    b.boolean_false = b.boolean_true ? global_static(env, b.boolean, "FALSE", "Ljava/lang/Boolean;") : nullptr;
  }
  if (b.boolean_false) {
    jmethodID value_of = env->GetStaticMethodID(b.integer, "valueOf", "(I)Ljava/lang/Integer;");
    jobject zero = value_of ? env->CallStaticObjectMethod(b.integer, value_of, static_cast<jint>(0)) : nullptr;
    b.integer_zero = zero && !env->ExceptionCheck() ? env->NewGlobalRef(zero) : nullptr;
    if (zero) env->DeleteLocalRef(zero);
  }
  if (env->ExceptionCheck()) env->ExceptionClear();  // a lookup failed: go without the boxes
  b.ready = b.integer_zero != nullptr;
  if (!b.ready) {
    for (jobject r : {(jobject)b.integer, (jobject)b.long_, (jobject)b.double_, (jobject)b.boolean, b.boolean_true,
                      b.boolean_false})
      if (r) env->DeleteGlobalRef(r);
    return;
  }
  boxes = b;
}

// Answers already boxed.  The boxes the boxing methods answer for numbers
// are immutable (Integer, Long, Double), so one made for a value serves
// every later answer of that value: the latest box per slot is kept, the
// slot chosen by the value's low bits.
struct BoxMemo {
  int64_t key = 0;
  jobject ref = nullptr;  // global reference, null when unused
};
constexpr int kMemoSlots = 64;
BoxMemo int32_memo[kMemoSlots], int64_memo[kMemoSlots], double_memo[kMemoSlots];

BoxMemo *memoSlot(BoxMemo *memo, int64_t key) {
  BoxMemo *m = &memo[static_cast<uint64_t>(key) & (kMemoSlots - 1)];
  return m->ref && m->key == key ? m : nullptr;
}

// Keeps a box just made when it is of the immutable class expected.
void memoKeep(JNIEnv *env, BoxMemo *memo, int64_t key, jobject box, jclass cls) {
  if (!box || !boxes.ready || !env->IsInstanceOf(box, cls)) return;
  jobject ref = env->NewGlobalRef(box);
  if (!ref) {
    env->ExceptionClear();  // no memory for the reference: go without keeping it
    return;
  }
  BoxMemo *m = &memo[static_cast<uint64_t>(key) & (kMemoSlots - 1)];
  if (m->ref) env->DeleteGlobalRef(m->ref);
  m->key = key;
  m->ref = ref;
}
}  // namespace

void JavaPropertyInfo::findJavaClass(JNIEnv *env) {
  dqkjava::MarkOnExit mark;
  m_cl = global_class(env, "com/dalvarin/dqkjava/DQKObj");
  if (m_cl) prepare_boxes(env);
}

void JavaPropertyInfo::freeStrings() {
  // The next call's prepare resets the rest; the name is let go here, as
  // its cache entry may be replaced once the call has ended.
  for (JavaPropertyInfo *p = this; p; p = p->m_next) {
    p->m_name = nullptr;
    p->m_code = nullptr;
  }
}

bool JavaPropertyInfo::isPropName(const char *name) {
  return name && m_name && std::strcmp(name, m_name->c_str()) == 0;
}

// The id of a boxing method; the common case (looked up, nothing to ask
// the VM) is inline, the rest out of line.
inline jmethodID JavaPropertyInfo::getConvertMt(int which) {
  if (m_env && m_cl && !dqkjava::exception_unchecked && convert_id[which]) return convert_id[which];
  return lookupConvertMt(which);
}

jmethodID JavaPropertyInfo::lookupConvertMt(int which) {
  if (!m_env || !m_cl) return nullptr;
  dqkjava::checkMarked(m_env);
  if (convert_id[which]) return convert_id[which];
  jmethodID m = m_env->GetStaticMethodID(m_cl, convert_name[which], convert_sig[which]);
  if (!m || m_env->ExceptionCheck()) {
    m_env->ExceptionClear();  // a missing method is reported here, not thrown
    std::printf("no method found for mt=%s, sig=%s\n", convert_name[which], convert_sig[which]);
    std::fflush(stdout);
    return nullptr;
  }
  convert_id[which] = m;
  return m;
}

void JavaPropertyInfo::store(jobject result) {
  if (failed(m_env)) return;
  keep(result);
}

// Each typed read first tries the plain box its boxing method unboxes the
// same way; other values (and a null one) go to the method.

long JavaPropertyInfo::intOf(jobject value) {
  jmethodID m = getConvertMt(GET_INT32);
  if (!m) return 0;
  if (boxes.ready && value) {
    if (m_env->IsSameObject(value, boxes.integer_zero)) return 0;
    if (m_env->IsInstanceOf(value, boxes.integer)) return m_env->GetIntField(value, boxes.integer_value);
    if (m_env->IsInstanceOf(value, boxes.boolean)) return m_env->GetBooleanField(value, boxes.boolean_value) ? 1 : 0;
  }
  jint v = m_env->CallStaticIntMethod(m_cl, m, value);
  return failed(m_env) ? 0 : v;
}

long JavaPropertyInfo::countOf(jobject value) {
  jmethodID m = getConvertMt(GET_INT32);
  if (!m) return 0;
  if (boxes.ready && value) {
    if (m_env->IsInstanceOf(value, boxes.integer)) return m_env->GetIntField(value, boxes.integer_value);
    if (m_env->IsInstanceOf(value, boxes.boolean)) return m_env->GetBooleanField(value, boxes.boolean_value) ? 1 : 0;
  }
  jint v = m_env->CallStaticIntMethod(m_cl, m, value);
  return failed(m_env) ? 0 : v;
}

long JavaPropertyInfo::getPropAsINT32() { return intOf(m_value); }

long JavaPropertyInfo::getCountAsINT32() { return countOf(m_value); }

bool JavaPropertyInfo::int32Answer(long value, jobject *answer) {
  jmethodID m = getConvertMt(SET_INT32);
  if (!m) return false;
  auto v = static_cast<jint>(value);
  if (BoxMemo *k = memoSlot(int32_memo, v)) {
    *answer = k->ref;
    return true;
  }
  jobject r = m_env->CallStaticObjectMethod(m_cl, m, v);
  if (failed(m_env)) return false;
  *answer = r;
  memoKeep(m_env, int32_memo, v, r, boxes.integer);
  return true;
}

void JavaPropertyInfo::setPropAsINT32(long value) {
  jobject r;
  if (int32Answer(value, &r)) keep(r);
}

int64_t JavaPropertyInfo::getPropAsINT64() {
  jmethodID m = getConvertMt(GET_INT64);
  if (!m) return 0;
  if (boxes.ready && m_value) {
    if (m_env->IsInstanceOf(m_value, boxes.long_)) return m_env->GetLongField(m_value, boxes.long_value);
    if (m_env->IsInstanceOf(m_value, boxes.integer)) return m_env->GetIntField(m_value, boxes.integer_value);
  }
  jlong v = m_env->CallStaticLongMethod(m_cl, m, m_value);
  return failed(m_env) ? 0 : v;
}

void JavaPropertyInfo::setPropAsINT64(int64_t value) {
  jmethodID m = getConvertMt(SET_INT64);
  if (!m) return;
  if (BoxMemo *k = memoSlot(int64_memo, value)) return keep(k->ref);
  jobject r = m_env->CallStaticObjectMethod(m_cl, m, static_cast<jlong>(value));
  store(r);
  memoKeep(m_env, int64_memo, value, r, boxes.long_);
}

double JavaPropertyInfo::getPropAsDouble() {
  jmethodID m = getConvertMt(GET_DOUBLE);
  if (!m) return 0;
  if (boxes.ready && m_value && m_env->IsInstanceOf(m_value, boxes.double_))
    return m_env->GetDoubleField(m_value, boxes.double_value);
  jdouble v = m_env->CallStaticDoubleMethod(m_cl, m, m_value);
  return failed(m_env) ? 0 : v;
}

void JavaPropertyInfo::setPropAsDouble(double value) {
  jmethodID m = getConvertMt(SET_DOUBLE);
  if (!m) return;
  int64_t bits;  // by bits: 0 and -0, and each NaN, keep their own boxes
  std::memcpy(&bits, &value, sizeof bits);
  if (BoxMemo *k = memoSlot(double_memo, bits)) return keep(k->ref);
  jobject r = m_env->CallStaticObjectMethod(m_cl, m, value);
  store(r);
  memoKeep(m_env, double_memo, bits, r, boxes.double_);
}

int JavaPropertyInfo::logicalOf(jobject value) {
  jmethodID m = getConvertMt(GET_BOOLEAN);
  if (!m) return 0;
  if (boxes.ready && value) {
    // Boxing a boolean gives one of the two constants.
    if (m_env->IsSameObject(value, boxes.boolean_false)) return 0;
    if (m_env->IsSameObject(value, boxes.boolean_true)) return 1;
    if (m_env->IsInstanceOf(value, boxes.boolean)) return m_env->GetBooleanField(value, boxes.boolean_value) ? 1 : 0;
    if (m_env->IsInstanceOf(value, boxes.integer)) return m_env->GetIntField(value, boxes.integer_value) != 0;
  }
  jboolean v = m_env->CallStaticBooleanMethod(m_cl, m, value);
  return failed(m_env) ? 0 : (v ? 1 : 0);
}

int JavaPropertyInfo::getPropAsLogical() { return logicalOf(m_value); }

// setBoolean answers Boolean.valueOf, that is one of the two constants.
bool JavaPropertyInfo::logicalAnswer(int value, jobject *answer) {
  jmethodID m = getConvertMt(SET_BOOLEAN);
  if (!m) return false;
  auto v = static_cast<jboolean>(value & 0xff);
  if (boxes.ready) {
    *answer = v ? boxes.boolean_true : boxes.boolean_false;
    return true;
  }
  jobject r = m_env->CallStaticObjectMethod(m_cl, m, v);
  if (failed(m_env)) return false;
  *answer = r;
  return true;
}

void JavaPropertyInfo::setPropAsLogical(int value) {
  jobject r;
  if (logicalAnswer(value, &r)) keep(r);
}

const char *JavaPropertyInfo::getPropAsString() {
  if (!m_value) return "";
  if (m_has_text) return m_text.c_str();
  jmethodID m = getConvertMt(GET_STRING);
  if (!m) return "";
  auto s = static_cast<jstring>(m_env->CallStaticObjectMethod(m_cl, m, m_value));
  if (failed(m_env)) return "";
  if (!s) {
    m_text.clear();
    m_has_text = true;
    return m_text.c_str();
  }
  std::string text;
  if (!java_text::string_text(m_env, s, &text)) {
    m_env->DeleteLocalRef(s);
    dqkjava::markUnchecked();
    return "";  // out of memory: the exception stays pending
  }
  m_text.assign(text.data(), text.size());
  m_has_text = true;
  m_env->DeleteLocalRef(s);
  return m_text.c_str();
}

void JavaPropertyInfo::setPropAsString(const char *value) {
  jmethodID m = getConvertMt(SET_STRING);
  if (!m) return;
  jstring s = value ? java_text::new_string(m_env, value) : nullptr;
  if (failed(m_env)) return;
  jobject r = m_env->CallStaticObjectMethod(m_cl, m, s);
  if (s) m_env->DeleteLocalRef(s);
  store(r);
}

// The class list is what Java said the object is when it created it; the
// object itself must be one too (a list copied from another kind's names
// would otherwise have a node used as a buffer).  Null stands for no
// object (a node's slot emptied); any other value must name one of the
// kind, else the call is refused before the kit object acts on it, which
// keeps a slot or list as it was.
template <class T> T *JavaPropertyInfo::getTagged(const char *cls) {
  if (!m_value) return nullptr;
  jmethodID m = getConvertMt(GET_DQKOBJ);
  if (!m) return nullptr;
  jlong tag = m_env->CallStaticLongMethod(m_cl, m, m_value);
  if (failed(m_env)) return nullptr;
  T *obj = dynamic_cast<T *>(dqkjava::lookupTaggedObject(tag, cls));
  if (!obj) refuseTagged(tag, cls);
  return obj;
}

void JavaPropertyInfo::refuseTagged(jlong tag, const char *cls) {
  jclass number = m_env->FindClass("java/lang/Number");
  if (!number) throw dqkjava::JavaExceptionPending();
  bool tagged = m_env->IsInstanceOf(m_value, m_cl) || m_env->IsInstanceOf(m_value, number);
  m_env->DeleteLocalRef(number);
  std::string text;
  if (tagged)
    text = "tag " + std::to_string(static_cast<long long>(tag)) + " names no " + cls;
  else
    text = std::string("a ") + cls + " property was given a " + dqkjava::javaClassName(m_env, m_value) +
           ", not a DQKObj or a tag";
  dqkjava::refuse(m_env, "java/lang/IllegalArgumentException", text);
}

DQKBuf *JavaPropertyInfo::getPropAsDQKBuf() { return getTagged<DQKBuf>("DQKBuf"); }

DQKProc *JavaPropertyInfo::getPropAsDQKProc() { return getTagged<DQKProc>("DQKProc"); }

void JavaPropertyInfo::setPropAsDQKObj(DQKObj *obj, const char *const *classes) {
  jmethodID m = getConvertMt(SET_DQKOBJ);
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
  dqkjava::markUnchecked();
  m_obj = env->NewGlobalRef(obj);
  jclass local = env->GetObjectClass(obj);
  m_cls = local ? static_cast<jclass>(env->NewGlobalRef(local)) : nullptr;
  if (local) env->DeleteLocalRef(local);
}

void JavaConverter::checkConverter(JNIEnv *env, jobject obj) {
  static const char *const methods[4][3] = {
      {"convertDoubleToString", "(D)Ljava/lang/String;", "String convertDoubleToString(double)"},
      {"convertStringToDouble", "(Ljava/lang/String;)D", "double convertStringToDouble(String)"},
      {"convertDateToString", "(J)Ljava/lang/String;", "String convertDateToString(long)"},
      {"convertStringToDate", "(Ljava/lang/String;)J", "long convertStringToDate(String)"}};
  if (!env || !obj) return;
  jclass cls = env->GetObjectClass(obj);
  if (!cls) throw dqkjava::JavaExceptionPending();
  for (const auto &m : methods) {
    if (env->GetMethodID(cls, m[0], m[1])) continue;
    env->ExceptionClear();  // NoSuchMethodError: said below
    env->DeleteLocalRef(cls);
    dqkjava::refuse(env, "java/lang/IllegalArgumentException",
                    dqkjava::javaClassName(env, obj) + " has no method " + m[2] + ": it is not a converter");
  }
  env->DeleteLocalRef(cls);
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
  std::string text;
  if (!java_text::string_text(env, s, &text)) {
    env->DeleteLocalRef(s);
    area[0] = '\0';
    return 1;
  }
  DQKObj::copyUTF8ToValidUTF8String(text.c_str(), area, size);
  env->DeleteLocalRef(s);
  return 0;
}
}  // namespace

namespace {
// Whether an exception raised by an earlier Java call is pending: the
// conversion then fails without a word (no Java call may be made, and the
// exception itself reaches the Java caller).
bool pending(JNIEnv *env) { return env && env->ExceptionCheck(); }
}  // namespace

int JavaConverter::convertDoubleToString(double *value, char *area, int size) {
  dqkjava::MarkOnExit mark;  // the Java method may raise; the exception stays pending
  JNIEnv *env = dqkjava::getJNIEnv();
  if (pending(env)) {
    if (area && size > 0) area[0] = '\0';
    return 1;
  }
  jmethodID m = getConvertMt("convertDoubleToString", "(D)Ljava/lang/String;");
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
  dqkjava::MarkOnExit mark;  // the Java method may raise; the exception stays pending
  JNIEnv *env = dqkjava::getJNIEnv();
  if (pending(env)) {
    if (area && size > 0) area[0] = '\0';
    return 1;
  }
  jmethodID m = getConvertMt("convertDateToString", "(J)Ljava/lang/String;");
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
  dqkjava::MarkOnExit mark;  // the Java method may raise; the exception stays pending
  JNIEnv *env = dqkjava::getJNIEnv();
  if (pending(env)) {
    if (value) *value = DQKObj::getDoubleNA();
    return 1;
  }
  jmethodID m = getConvertMt("convertStringToDouble", "(Ljava/lang/String;)D");
  if (!env || !m || !text || !value) {
    say("JavaConverter: bad call to convertStringToDouble");
    return 1;
  }
  jstring s = java_text::new_string(env, text);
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
  dqkjava::MarkOnExit mark;  // the Java method may raise; the exception stays pending
  JNIEnv *env = dqkjava::getJNIEnv();
  if (pending(env)) {
    if (value) *value = DQKObj::getTimeDateNA();
    return 1;
  }
  jmethodID m = getConvertMt("convertStringToDate", "(Ljava/lang/String;)J");
  if (!env || !m || !text || !value) {
    say("JavaConverter: bad call to convertStringToDate");
    return 1;
  }
  jstring s = java_text::new_string(env, text);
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
