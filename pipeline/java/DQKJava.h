// What the files of libdqkjava share: the Java property visitor and
// converter, and the tag registry through which Java names kit objects.
#pragma once

#include <jni.h>

#include <new>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DQKObj.h"
#include "DQKPropertyInfo.h"

class DQKProc;

namespace dqkjava {
// A text buffer kept from call to call: assigning a text no longer than
// any before it copies the bytes and nothing else.
class TextBuf {
public:
  TextBuf() = default;
  TextBuf(const TextBuf &) = delete;
  TextBuf &operator=(const TextBuf &) = delete;
  ~TextBuf() { std::free(m_p); }
  void assign(const char *s, size_t n) {
    if (n + 1 > m_cap) grow(n + 1);
    std::memcpy(m_p, s, n);
    m_p[n] = '\0';
    m_len = n;
  }
  void clear() {
    m_len = 0;
    if (m_p) m_p[0] = '\0';
  }
  const char *c_str() const { return m_p ? m_p : ""; }
  size_t size() const { return m_len; }

private:
  void grow(size_t n) {
    char *p = static_cast<char *>(std::realloc(m_p, n));
    if (!p) throw std::bad_alloc();
    m_p = p;
    m_cap = n;
  }
  char *m_p = nullptr;
  size_t m_cap = 0, m_len = 0;
};
}  // namespace dqkjava

// One property value between a Java caller and a kit object.  The value
// stays a Java object; typed reads and writes go through static methods
// of com/dalvarin/dqkjava/DQKObj, which box and unbox it.  A Java
// exception raised by one of them stops the visitor's further Java calls
// and stays pending for the Java caller.  Values that are plain boxes
// (Integer, Long, Double, Boolean) are read straight from their fields,
// and logicals answered with the two Boolean constants, which is what the
// boxing methods do for them, without a call into Java.
class JavaPropertyInfo : public DQKPropertyInfo {
public:
  const char *getPropName() override { return m_name ? m_name->c_str() : nullptr; }
  bool isPropName(const char *name) override;
  long getPropAsINT32() override;
  // getPropAsINT32 for a value seldom 0 (a row count): the Integer class is
  // tried before the box of 0, which saves a test on the usual value.
  long getCountAsINT32();
  void setPropAsINT32(long value) override;
  int64_t getPropAsINT64() override;
  void setPropAsINT64(int64_t value) override;
  double getPropAsDouble() override;
  void setPropAsDouble(double value) override;
  int getPropAsLogical() override;
  void setPropAsLogical(int value) override;
  const char *getPropAsString() override;
  void setPropAsString(const char *value) override;
  DQKBuf *getPropAsDQKBuf() override;
  void setPropAsDQKBuf(DQKBuf *value) override;
  DQKProc *getPropAsDQKProc() override;
  void setPropAsDQKProc(DQKProc *value) override;
  DQKPropertyInfo *getNextProp() override { return m_next; }
  void setPropToUnknownPropertyFlag() override { setPropAsString("unknown.property.error.flag"); }
  void *getPropAsObject() override { return m_value; }
  void *getPropAsObjectEnv() override { return m_env; }
  const char *getPropAsObjectType() override { return kObjectType; }
  void setPropAsObject(void *value) override;

  // Records the environment; the first call also finds the class.
  static void setJavaPointers(JNIEnv *env) {
    m_env = env;
    if (!m_cl && env) findJavaClass(env);
  }
  void freeStrings();
  // Sets the visitor up for one call: the name (which stays put until the
  // call ends), the slot of its code (or null) and the value.
  void prepare(const std::string *name, int *code, jobject value) {
    m_name = name;
    m_code = code;
    m_has_text = false;  // the text buffer is read only once refilled
    m_value = value;
    m_set = 0;
  }
  void setNext(JavaPropertyInfo *next) { m_next = next; }
  JavaPropertyInfo *next() const { return m_next; }
  bool isSet() const { return m_set != 0; }
  // isPropName for a name of known length.
  bool nameIs(const char *name, size_t n) const {
    return m_name && m_name->size() == n && std::memcmp(m_name->data(), name, n) == 0;
  }
  jobject value() const { return m_value; }

  // The visitor of a kit call made by Java, or null for any other visitor.
  static JavaPropertyInfo *ofJava(DQKPropertyInfo *info) {
    return info->getPropAsObjectType() == kObjectType ? static_cast<JavaPropertyInfo *>(info) : nullptr;
  }
  // Where the transform node of this library keeps its code for the name
  // of the call (kCodeUnknown until it has worked it out), or null.  The
  // slot goes with the name, so the code is worked out once per name.
  int *nameCode() const { return m_code; }
  static constexpr int kCodeUnknown = -2;

  // The typed reads of a value of a Java call and the boxed answers, as
  // the visitors make them; a Java exception raised on the way throws
  // JavaExceptionPending.  An answer is false when there is none to give
  // (the boxing method is missing).
  static long intOf(jobject value);
  static long countOf(jobject value);  // as intOf, for a value seldom 0
  static int logicalOf(jobject value);
  static bool int32Answer(long value, jobject *answer);
  static bool logicalAnswer(int value, jobject *answer);
  static constexpr char kObjectType[] = "java";

  static JNIEnv *m_env;
  static jclass m_cl;

private:
  static void findJavaClass(JNIEnv *env);
  static jmethodID getConvertMt(int which);
  static jmethodID lookupConvertMt(int which);
  // The answer of a Java call becomes the value (a pending exception ends
  // the call instead); keep stores a value made without calling Java.
  void store(jobject result);
  void keep(jobject value) {
    m_value = value;
    m_set = 1;
  }
  void setPropAsDQKObj(DQKObj *obj, const char *const *classes);
  // The kit object of kind T (class-list name cls) that the value names:
  // null for a null value, a refusal for a value that names none.
  template <class T> T *getTagged(const char *cls);
  [[noreturn]] void refuseTagged(jlong tag, const char *cls);

  // The name belongs to the library's name cache; the cached text is kept
  // in a buffer reused from call to call (cleared, not freed, between calls).
  const std::string *m_name = nullptr;
  int *m_code = nullptr;
  jobject m_value = nullptr;
  dqkjava::TextBuf m_text;
  bool m_has_text = false;
  JavaPropertyInfo *m_next = nullptr;
  int m_set = 0;
};

// The kit's text converter done by a Java object's four methods.
class JavaConverter final : public DQKConverter {
public:
  explicit JavaConverter(jobject obj);
  ~JavaConverter();
  int convertDoubleToString(double *value, char *area, int size) override;
  int convertStringToDouble(const char *text, double *value) override;
  int convertDateToString(int64_t *value, char *area, int size) override;
  int convertStringToDate(const char *text, int64_t *value) override;

  // Refuses, with an IllegalArgumentException, an object that lacks one
  // of the four conversion methods (a text given for a converter, say):
  // one clear error instead of a failed conversion for every value.
  static void checkConverter(JNIEnv *env, jobject obj);

private:
  jmethodID getConvertMt(const char *name, const char *sig);
  jobject m_obj = nullptr;
  jclass m_cls = nullptr;
};

namespace dqkjava {
// Thrown by a visitor when a Java call left an exception pending; the
// property export catches it and returns with the exception pending.
struct JavaExceptionPending {};
// Whether a Java exception may be pending unseen.  A property call starts
// clean (Java called it); every visitor access that calls Java checks at
// once.  Other code that calls into Java and may return with an exception
// pending (converters, callbacks, processChunk, failed array access)
// marks it, and the next visitor access asks the VM before any JNI call.
extern bool exception_unchecked;
inline void markUnchecked() { exception_unchecked = true; }
// Marks on leaving a scope, after every Java call made in it (a nested
// property call made by that Java code starts clean again).
struct MarkOnExit {
  ~MarkOnExit() { markUnchecked(); }
};
// Throws JavaExceptionPending when a marked exception is pending.
void checkMarked(JNIEnv *env);
// Raises a Java exception of the class (a java/lang one) with the text
// and throws JavaExceptionPending: the property call ends with it.
[[noreturn]] void refuse(JNIEnv *env, const char *cls, const std::string &text);
// The name of the object's Java class ("" when it cannot be had).
std::string javaClassName(JNIEnv *env, jobject obj);
// The JNI environment of the latest property call, or null.
inline JNIEnv *getJNIEnv() { return JavaPropertyInfo::m_env; }
// The tag of an object handed to Java by a visitor: its tag, or a new,
// borrowed one (the kit owns the object) with the interned class list;
// -1 for null.
int64_t tagForObject(DQKObj *obj, const char *const *classes);
// The object of a tag when the class name is null or in its class list.
DQKObj *lookupTaggedObject(int64_t tag, const char *cls);
// The object as a Java transform node of this library, or null.
DQKProc *javaTransformOf(DQKObj *obj);
// A tag that names such a node for property calls was made, or has gone:
// the node's calls from Java by way of its chunk block go by that tag.
void javaTransformTagMade(DQKProc *node, int64_t tag);
void javaTransformTagGone(DQKProc *node, int64_t tag);
// Whether a per-chunk call from Java may be made now without the library
// (the library would make it: the hooks are set and a level is free).
bool quickChunkCalls();
// A property call of Java on such a node, made without visitors when its
// name's code (worked out by an earlier call) is one of the calls made on
// every chunk: true when made, with the answer (or null) in *answer.
bool javaTransformCall(DQKProc *node, int code, bool set, jobject v1, jobject v2, jobject v3, jobject *answer);
// The per-chunk calls that DQKObj.java makes with plain values (the
// operation numbers are DQKObj.java's): a query's answer, or a set made
// (*answer untouched).  For reading and writing doubles, a is the index, b
// the column, and the array is a double[] of the given length.
enum ChunkOp { GET_INPUT_ROWS, GET_OUTPUT_ROWS, GET_INPUT_LAST, N_CHUNK_GETS };
enum ChunkSetOp { SET_INPUT_RELEASE, SET_OUTPUT_RELEASE, SET_NEXT_DONE, SET_READ_DOUBLES, SET_WRITE_DOUBLES,
                  N_CHUNK_SETS };
int64_t javaTransformGet(DQKProc *node, int op, long index);
void javaTransformSet(DQKProc *node, int op, long a, long b);
void javaTransformDoubles(DQKProc *node, int op, long index, long column, jdoubleArray array, jsize length);
}  // namespace dqkjava
