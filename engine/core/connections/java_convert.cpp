/*
 * java_convert.cpp — values between S and Java.
 *
 * S arguments become JNI argument values by the type code of their place
 * in the method descriptor: scalars take the first element of the
 * (coerced) vector, arrays take the whole vector, character vectors become
 * String[] and lists Object[].  Java results come back by their declared
 * type, or, for objects, by the name of their run-time class: the wrappers
 * of java.lang, strings, primitive arrays, arrays of objects, collections
 * (anything with iterator() and size()) and, for everything else, the text
 * of toString().
 *
 * Values pass bit for bit, narrowed or widened; no NA translation is made.
 * An integer bound for a Java int or short must fit it (NA aside, which
 * goes as its low bits): a wider one is refused, never cut to its low
 * bits.  Texts cross as UTF-16 (java_text.h), not as JNI's modified UTF-8.
 * Where the element types have the same width and form (raw and byte,
 * integer and long, single and float, numeric and double) a vector crosses
 * in one region copy; otherwise elements are converted one by one in the
 * JNI element buffer.
 */
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/builtins/slots.h"
#include "core/connections/java_interrupt.h"
#include "core/connections/java_jni.h"
#include "core/connections/java_text.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/coerce.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/signals.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"

namespace {

unsigned char *raw_data(s_object *x) { return reinterpret_cast<unsigned char *>(x->value.Long); }

bool atomic_mode(long m) {
  return m == S_MODE_LOGICAL || m == S_MODE_INTEGER || m == S_MODE_SINGLE || m == S_MODE_NUMERIC ||
         m == S_MODE_CHARACTER || m == S_MODE_RAW || m == S_MODE_COMPLEX;
}

// The value coerced to the class when both its mode and its class differ
// from the target's; the caller checks the mode of the answer.  A class
// coercion that only relabels (an integer-stored number becomes "numeric"
// and keeps its integer storage) is followed by a coercion of the data to
// the target's mode, so whole numbers reach double parameters.
s_object *coerce_to_target(s_object *x, long mode, const char *klass) {
  if (!x) x = blt_in_NULL;
  s_class *k = get_s_class(klass, S_evaluator);
  if (x->mode != mode && x->Class != k) {
    x = as_class(x, k, 0);
    if (x && x->mode != mode && atomic_mode(mode) && atomic_mode(x->mode))
      x = coevec(x, mode, 0, 1, S_evaluator);
  }
  return x ? x : blt_in_NULL;
}

const char *target_class(int code) {
  switch (code) {
    case JAVA_BOOLEAN: case JAVA_BOOLEAN_ARRAY: return "logical";
    case JAVA_BYTE: case JAVA_BYTE_ARRAY: return "raw";
    case JAVA_CHAR: case JAVA_CHAR_ARRAY: case JAVA_STRING: case JAVA_STRING_ARRAY: return "character";
    case JAVA_SHORT: case JAVA_INT: case JAVA_LONG:
    case JAVA_SHORT_ARRAY: case JAVA_INT_ARRAY: case JAVA_LONG_ARRAY: return "integer";
    case JAVA_FLOAT: case JAVA_FLOAT_ARRAY: return "single";
    case JAVA_DOUBLE: case JAVA_DOUBLE_ARRAY: return "numeric";
    default: return "list";
  }
}

long target_mode(int code) {
  switch (code) {
    case JAVA_BOOLEAN: case JAVA_BOOLEAN_ARRAY: return S_MODE_LOGICAL;
    case JAVA_BYTE: case JAVA_BYTE_ARRAY: return S_MODE_RAW;
    case JAVA_CHAR: case JAVA_CHAR_ARRAY: case JAVA_STRING: case JAVA_STRING_ARRAY: return S_MODE_CHARACTER;
    case JAVA_SHORT: case JAVA_INT: case JAVA_LONG:
    case JAVA_SHORT_ARRAY: case JAVA_INT_ARRAY: case JAVA_LONG_ARRAY: return S_MODE_INTEGER;
    case JAVA_FLOAT: case JAVA_FLOAT_ARRAY: return S_MODE_SINGLE;
    case JAVA_DOUBLE: case JAVA_DOUBLE_ARRAY: return S_MODE_NUMERIC;
    default: return S_MODE_LIST;
  }
}

// The value coerced for an array of the code, or null when it does not
// become the target mode.
s_object *array_source(s_object *x, int code) {
  x = coerce_to_target(x, target_mode(code), target_class(code));
  return x->mode == target_mode(code) ? x : nullptr;
}

// The length of a Java array for a vector; longer vectors cannot cross.
jsize java_length(s_object *x, const char *type) {
  if (x->length > INT32_MAX) S_error("Cannot create Java %s array of length=%ld.", type, x->length);
  return static_cast<jsize>(x->length);
}

[[noreturn]] void cannot(JNIEnv *env, const char *what, const char *type, long n) {
  tovan_error_if_exception(env);
  S_error("Cannot %s Java %s array of length=%d.", what, type, static_cast<int>(n));
}

// Bulk copies of primitive arrays go through the array's own storage with
// memcpy: the VM's region calls move one element at a time, about half as
// fast for long arrays. Nothing else runs while the storage is held.
void copy_to_java(JNIEnv *env, jarray a, const void *from, size_t bytes, const char *type, long n) {
  void *to = env->GetPrimitiveArrayCritical(a, nullptr);
  if (!to) cannot(env, "populate", type, n);
  std::memcpy(to, from, bytes);
  env->ReleasePrimitiveArrayCritical(a, to, 0);
}

void copy_from_java(JNIEnv *env, jarray a, void *to, size_t bytes, const char *type, long n) {
  void *from = env->GetPrimitiveArrayCritical(a, nullptr);
  if (!from) cannot(env, "get", type, n);
  std::memcpy(to, from, bytes);
  env->ReleasePrimitiveArrayCritical(a, from, JNI_ABORT);
}

// The argument being converted, for the messages of the array makers.
thread_local int current_argument = 1;

// Objects inside objects (arrays of objects, collections, S lists) are
// converted level by level, each level in a JNI local frame of its own: the
// references a level holds while it converts its elements go when the level
// is done, so they do not pile up in the call's frame however deep the
// nesting.  A Java object that holds itself (a list added to itself) would
// nest without end, and every level takes stack (about 1 KB, four in an
// address-checked build) that the VM's own calls need too: once the levels
// of one conversion have taken 512 KB of stack (some 500 levels, far more
// than any data has), the conversion stops with an error rather than
// meet the VM's stack overflow, whose exception cannot even be described.
constexpr uintptr_t kNestingStack = 512 * 1024;
thread_local int nesting = 0;
thread_local uintptr_t nesting_base = 0;  // the stack where the outermost level began

// Long conversions (arrays of many strings or objects, big collections)
// run without the evaluator's safe points: an interrupt is looked for
// every 4096 elements, so that Ctrl-C, or a GUI's interrupt that the call
// took, stops them as it stops S code.
inline void poll_interrupt(long i) {
  if ((i & 4095) != 4095) return;
  if (SignalPending) process_signal();
  if (java_interrupt_from_client()) S_error("User interrupt requested.");
}

struct nested_level {
  JNIEnv *env;
  explicit nested_level(JNIEnv *e) : env(e) {
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (nesting == 0) nesting_base = here;
    else if (nesting_base - here > kNestingStack || !stack_probe_ok())
      S_error("Java object with components nested too deeply");
    if (env->PushLocalFrame(16) < 0) {
      tovan_error_if_exception(env);
      S_error("Not enough memory for Java references");
    }
    nesting++;
  }
  ~nested_level() {
    nesting--;
    env->PopLocalFrame(nullptr);
  }
  nested_level(const nested_level &) = delete;
  nested_level &operator=(const nested_level &) = delete;
};

// An S integer (64 bits) reaches a Java int or short only when it fits:
// a value outside the Java type's range is refused rather than cut to its
// low bits.  NA goes over as its low bits, as it always has (2147483647
// for an int, -1 for a short).
bool fits(s_int v, s_int lo, s_int hi) { return v == S_INT_NA || (v >= lo && v <= hi); }

void check_elements_fit(s_object *x, jsize n, s_int lo, s_int hi, const char *type) {
  for (jsize i = 0; i < n; i++) {
    s_int v = x->value.Long[i];
    if (!fits(v, lo, hi))
      S_error("Argument #%d cannot be converted to Java %s[]: element %ld, %ld, lies outside the range of a Java %s",
              current_argument, type, static_cast<long>(i) + 1, static_cast<long>(v), type);
  }
}

const char *first_string(s_object *x) {
  return x->length > 0 && x->value.Char[0] ? x->value.Char[0] : "";
}

// An S string holding n bytes.
char *frame_text(const char *p, size_t n) {
  char *s = static_cast<char *>(S_alloc(static_cast<long>(n + 1), 1, S_evaluator));
  if (n) std::memcpy(s, p, n);
  s[n] = '\0';
  return s;
}

s_object *one_string(const char *p, size_t n) {
  s_object *r = alcvec(S_MODE_CHARACTER, 1, S_evaluator);
  r->value.Char[0] = frame_text(p, n);
  return r;
}

s_object *one_char(jchar c) {
  char b = static_cast<char>(c & 0xff);
  return one_string(&b, b ? 1 : 0);
}

s_object *one_long(long mode, s_int v) {
  s_object *r = alcvec(mode, 1, S_evaluator);
  r->value.Long[0] = v;
  return r;
}

s_object *one_raw(jbyte b) {
  s_object *r = alcvec(S_MODE_RAW, 1, S_evaluator);
  raw_data(r)[0] = static_cast<unsigned char>(b);
  return r;
}

s_object *one_single(float v) {
  s_object *r = alcvec(S_MODE_SINGLE, 1, S_evaluator);
  r->value.Float[0] = v;
  return r;
}

s_object *one_double(double v) {
  s_object *r = alcvec(S_MODE_NUMERIC, 1, S_evaluator);
  r->value.Double[0] = v;
  return r;
}

const char *const scalar_names[] = {"", "boolean", "byte", "char", "short", "int",
                                    "long", "float", "double", "String"};
const char *const array_names[] = {"boolean[]", "byte[]", "char[]", "short[]", "int[]",
                                   "long[]", "float[]", "double[]", "String[]", "Object[]"};

jobject create_array(JNIEnv *env, int code, s_object *x) {
  switch (code) {
    case JAVA_BOOLEAN_ARRAY: return create_jbooleanArray(env, x);
    case JAVA_BYTE_ARRAY: return create_jbyteArray(env, x);
    case JAVA_CHAR_ARRAY: return create_jcharArray(env, x);
    case JAVA_SHORT_ARRAY: return create_jshortArray(env, x);
    case JAVA_INT_ARRAY: return create_jintArray(env, x);
    case JAVA_LONG_ARRAY: return create_jlongArray(env, x);
    case JAVA_FLOAT_ARRAY: return create_jfloatArray(env, x);
    case JAVA_DOUBLE_ARRAY: return create_jdoubleArray(env, x);
    case JAVA_STRING_ARRAY: return create_javaStringArray(env, x);
    default: return create_javaObjectArray(env, x);
  }
}

// The run-time class name of an object (dotted, as Class.getName gives it).
std::string class_name_of(JNIEnv *env, jobject obj) {
  java_class_struct *object_class = get_java_class(env, "java/lang/Object");
  java_class_struct *class_class = get_java_class(env, "java/lang/Class");
  if (!object_class || !class_class) {
    tovan_error_if_exception(env);
    S_error("Java class \"%s\" not found.", object_class ? "java/lang/Class" : "java/lang/Object");
  }
  jmethodID get_class = get_instance_method(env, object_class, "getClass", "()Ljava/lang/Class;");
  tovan_error_if_exception(env);
  jmethodID get_name = get_instance_method(env, class_class, "getName", "()Ljava/lang/String;");
  tovan_error_if_exception(env);
  if (!get_class || !get_name) S_error("Cannot locate the Java methods getClass() and getName()");
  jobject cls = env->CallObjectMethod(obj, get_class);
  tovan_error_if_exception(env);
  jstring name = static_cast<jstring>(env->CallObjectMethod(cls, get_name));
  tovan_error_if_exception(env);
  std::string text;
  if (name) {
    jsize n = env->GetStringUTFLength(name);
    text.resize(static_cast<size_t>(n));
    env->GetStringUTFRegion(name, 0, env->GetStringLength(name), text.data());  // the whole string
    env->DeleteLocalRef(name);
    tovan_error_if_exception(env);
  }
  env->DeleteLocalRef(cls);
  return text;
}

// The type code of a run-time class name, or -1.
int code_of_class_name(const std::string &name) {
  if (name.size() == 2 && name[0] == '[') {
    const char *letters = "ZBCSIJFD";
    const char *p = std::strchr(letters, name[1]);
    if (p && *p) return JAVA_BOOLEAN_ARRAY + static_cast<int>(p - letters);
  }
  if (name == "[Ljava.lang.String;") return JAVA_STRING_ARRAY;
  if (!name.empty() && name[0] == '[') return JAVA_OBJECT_ARRAY;
  static const char *const wrappers[] = {"Void", "Boolean", "Byte", "Character", "Short",
                                         "Integer", "Long", "Float", "Double", "String"};
  if (name.compare(0, 10, "java.lang.") == 0) {
    std::string rest = name.substr(10);
    for (int c = 0; c <= JAVA_STRING; c++)
      if (rest == wrappers[c]) return c;
  }
  return -1;
}

}  // namespace

/* ---- S to Java ----------------------------------------------------------- */

jvalue *makeJavaArgs(JNIEnv *env, const int *codes, s_object **elements, long count) {
  if (count <= 0) return nullptr;
  jvalue *args = static_cast<jvalue *>(S_alloc(count, sizeof(jvalue), S_evaluator));
  for (long i = 0; i < count; i++) {
    int code = codes[i];
    int n = static_cast<int>(i + 1);
    s_object *x = elements[i];
    if (code >= JAVA_BOOLEAN && code <= JAVA_STRING) {
      x = coerce_to_target(x, target_mode(code), target_class(code));
      if (x->mode != target_mode(code) || x->length < 1)
        S_error("Argument #%d cannot be converted to Java %s", n, scalar_names[code]);
      switch (code) {
        case JAVA_BOOLEAN: args[i].z = x->value.Long[0] != 0 ? JNI_TRUE : JNI_FALSE; break;
        case JAVA_BYTE: args[i].b = static_cast<jbyte>(raw_data(x)[0]); break;
        case JAVA_CHAR:
          args[i].c = static_cast<jchar>(static_cast<jshort>(static_cast<signed char>(first_string(x)[0])));
          break;
        case JAVA_SHORT:
          if (!fits(x->value.Long[0], INT16_MIN, INT16_MAX))
            S_error("Argument #%d cannot be converted to Java short: %ld lies outside its range", n,
                    static_cast<long>(x->value.Long[0]));
          args[i].s = static_cast<jshort>(static_cast<uint64_t>(x->value.Long[0]) & 0xffff);
          break;
        case JAVA_INT:
          if (!fits(x->value.Long[0], INT32_MIN, INT32_MAX))
            S_error("Argument #%d cannot be converted to Java int: %ld lies outside its range", n,
                    static_cast<long>(x->value.Long[0]));
          args[i].i = static_cast<jint>(static_cast<uint64_t>(x->value.Long[0]) & 0xffffffffu);
          break;
        case JAVA_LONG: args[i].j = static_cast<jlong>(x->value.Long[0]); break;
        case JAVA_FLOAT: args[i].f = x->value.Float[0]; break;
        case JAVA_DOUBLE: args[i].d = x->value.Double[0]; break;
        default: {
          jstring s = java_text::new_string(env, first_string(x));
          if (!s) {
            tovan_error_if_exception(env);
            S_error("Argument #%d, error creating Java string", n);
          }
          args[i].l = s;
        }
      }
    } else if (code >= JAVA_BOOLEAN_ARRAY && code <= JAVA_OBJECT_ARRAY) {
      current_argument = n;
      jobject a = create_array(env, code, x);
      if (!a) S_error("Argument #%d cannot be converted to Java %s", n, array_names[code - JAVA_BOOLEAN_ARRAY]);
      args[i].l = a;
    } else {
      S_error("Argument #%d, cannot handle Java descriptor \"%s\"", n,
              code >= 0 && code <= JAVA_OBJECT_ARRAY ? javaSigs[code] : javaSigs[JAVA_OBJECT]);
    }
  }
  return args;
}

jbooleanArray create_jbooleanArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_BOOLEAN_ARRAY);
  if (!x) return nullptr;
  jsize n = java_length(x, "boolean");
  jbooleanArray a = env->NewBooleanArray(n);
  if (!a) cannot(env, "create", "boolean", n);
  if (n == 0) return a;
  jboolean *e = env->GetBooleanArrayElements(a, nullptr);
  if (!e) {
    env->DeleteLocalRef(a);
    cannot(env, "populate", "boolean", n);
  }
  for (jsize i = 0; i < n; i++) e[i] = x->value.Long[i] == 1 ? JNI_TRUE : JNI_FALSE;
  env->ReleaseBooleanArrayElements(a, e, 0);
  return a;
}

jbyteArray create_jbyteArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_BYTE_ARRAY);
  if (!x) return nullptr;
  jsize n = java_length(x, "byte");
  jbyteArray a = env->NewByteArray(n);
  if (!a) cannot(env, "create", "byte", n);
  if (n > 0) copy_to_java(env, a, raw_data(x), static_cast<size_t>(n), "byte", n);
  return a;
}

jcharArray create_jcharArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_CHAR_ARRAY);
  if (!x) return nullptr;
  const char *s = first_string(x);
  size_t len = std::strlen(s);
  if (len > INT32_MAX) S_error("Cannot create Java char array of length=%ld.", static_cast<long>(len));
  jsize n = static_cast<jsize>(len);
  jcharArray a = env->NewCharArray(n);
  if (!a) cannot(env, "create", "char", n);
  if (n == 0) return a;
  jchar *e = env->GetCharArrayElements(a, nullptr);
  if (!e) {
    env->DeleteLocalRef(a);
    cannot(env, "populate", "char", n);
  }
  for (jsize i = 0; i < n; i++) e[i] = static_cast<jchar>(static_cast<jshort>(static_cast<signed char>(s[i])));
  env->ReleaseCharArrayElements(a, e, 0);
  return a;
}

jshortArray create_jshortArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_SHORT_ARRAY);
  if (!x) return nullptr;
  jsize n = java_length(x, "short");
  check_elements_fit(x, n, INT16_MIN, INT16_MAX, "short");
  jshortArray a = env->NewShortArray(n);
  if (!a) cannot(env, "create", "short", n);
  if (n == 0) return a;
  jshort *e = env->GetShortArrayElements(a, nullptr);
  if (!e) {
    env->DeleteLocalRef(a);
    cannot(env, "populate", "short", n);
  }
  for (jsize i = 0; i < n; i++) e[i] = static_cast<jshort>(static_cast<uint64_t>(x->value.Long[i]) & 0xffff);
  env->ReleaseShortArrayElements(a, e, 0);
  return a;
}

jintArray create_jintArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_INT_ARRAY);
  if (!x) return nullptr;
  jsize n = java_length(x, "int");
  check_elements_fit(x, n, INT32_MIN, INT32_MAX, "int");
  jintArray a = env->NewIntArray(n);
  if (!a) cannot(env, "create", "int", n);
  if (n == 0) return a;
  jint *e = env->GetIntArrayElements(a, nullptr);
  if (!e) {
    env->DeleteLocalRef(a);
    cannot(env, "populate", "int", n);
  }
  for (jsize i = 0; i < n; i++) e[i] = static_cast<jint>(static_cast<uint64_t>(x->value.Long[i]) & 0xffffffffu);
  env->ReleaseIntArrayElements(a, e, 0);
  return a;
}

jlongArray create_jlongArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_LONG_ARRAY);
  if (!x) return nullptr;
  jsize n = java_length(x, "long");
  jlongArray a = env->NewLongArray(n);
  if (!a) cannot(env, "create", "long", n);
  if (n > 0) copy_to_java(env, a, x->value.Long, static_cast<size_t>(n) * sizeof(jlong), "long", n);
  return a;
}

jfloatArray create_jfloatArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_FLOAT_ARRAY);
  if (!x) return nullptr;
  jsize n = java_length(x, "float");
  jfloatArray a = env->NewFloatArray(n);
  if (!a) cannot(env, "create", "float", n);
  if (n > 0) copy_to_java(env, a, x->value.Float, static_cast<size_t>(n) * sizeof(jfloat), "float", n);
  return a;
}

jdoubleArray create_jdoubleArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_DOUBLE_ARRAY);
  if (!x) return nullptr;
  jsize n = java_length(x, "double");
  jdoubleArray a = env->NewDoubleArray(n);
  if (!a) cannot(env, "create", "double", n);
  if (n > 0) copy_to_java(env, a, x->value.Double, static_cast<size_t>(n) * sizeof(jdouble), "double", n);
  return a;
}

jobjectArray create_javaStringArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_STRING_ARRAY);
  if (!x) return nullptr;
  jsize n = java_length(x, "String");
  java_class_struct *string_class = get_java_class(env, "java/lang/String");
  jobjectArray a = string_class ? env->NewObjectArray(n, string_class->class_ref, nullptr) : nullptr;
  if (!a) cannot(env, "create", "String", n);
  for (jsize i = 0; i < n; i++) {
    poll_interrupt(i);
    const char *s = x->value.Char[i] ? x->value.Char[i] : "";
    jstring js = java_text::new_string(env, s);
    if (!js) {
      env->DeleteLocalRef(a);
      tovan_error_if_exception(env);
      S_error("Not enough memory to create a Java String.");
    }
    env->SetObjectArrayElement(a, i, js);
    env->DeleteLocalRef(js);
    tovan_error_if_exception(env);
  }
  return a;
}

jobjectArray create_javaObjectArray(JNIEnv *env, s_object *value) {
  s_object *x = array_source(value, JAVA_OBJECT_ARRAY);
  if (!x) return nullptr;
  jsize n = java_length(x, "Object");
  java_class_struct *object_class = get_java_class(env, "java/lang/Object");
  jobjectArray a = object_class ? env->NewObjectArray(n, object_class->class_ref, nullptr) : nullptr;
  if (!a) cannot(env, "create", "Object", n);
  for (jsize i = 0; i < n; i++) {
    poll_interrupt(i);
    s_object *el = x->value.tree[i] ? x->value.tree[i] : blt_in_NULL;
    int code;
    switch (el->mode) {
      case S_MODE_NULL: continue;
      case S_MODE_LOGICAL: code = JAVA_BOOLEAN_ARRAY; break;
      case S_MODE_INTEGER: code = JAVA_INT_ARRAY; break;
      case S_MODE_SINGLE: code = JAVA_FLOAT_ARRAY; break;
      case S_MODE_NUMERIC: code = JAVA_DOUBLE_ARRAY; break;
      case S_MODE_CHARACTER: code = JAVA_STRING_ARRAY; break;
      case S_MODE_LIST: code = JAVA_OBJECT_ARRAY; break;
      case S_MODE_RAW: code = JAVA_BYTE_ARRAY; break;
      default: S_error("S_MODE not recognized when converting list element.");
    }
    if (code == JAVA_OBJECT_ARRAY) {
      nested_level level(env);  // the inner list's references go with its level
      jvalue *v = makeJavaArgs(env, &code, &el, 1);
      env->SetObjectArrayElement(a, i, v[0].l);
      tovan_error_if_exception(env);
      continue;
    }
    jvalue *v = makeJavaArgs(env, &code, &el, 1);
    env->SetObjectArrayElement(a, i, v[0].l);
    env->DeleteLocalRef(v[0].l);
    tovan_error_if_exception(env);
  }
  return a;
}

/* ---- Java to S by declared type -------------------------------------------- */

namespace {

s_object *object_by_code(JNIEnv *env, jobject obj, int code) {
  if (code == JAVA_STRING) return javaString_to_character(env, static_cast<jstring>(obj));
  if (!obj) return blt_in_NULL;
  switch (code) {
    case JAVA_BOOLEAN_ARRAY: return jbooleanArray_to_logicalVector(env, static_cast<jbooleanArray>(obj));
    case JAVA_BYTE_ARRAY: return jbyteArray_to_rawVector(env, static_cast<jbyteArray>(obj));
    case JAVA_CHAR_ARRAY: return jcharArray_to_characterVector(env, static_cast<jcharArray>(obj));
    case JAVA_SHORT_ARRAY: return jshortArray_to_integerVector(env, static_cast<jshortArray>(obj));
    case JAVA_INT_ARRAY: return jintArray_to_integerVector(env, static_cast<jintArray>(obj));
    case JAVA_LONG_ARRAY: return jlongArray_to_integerVector(env, static_cast<jlongArray>(obj));
    case JAVA_FLOAT_ARRAY: return jfloatArray_to_singleVector(env, static_cast<jfloatArray>(obj));
    case JAVA_DOUBLE_ARRAY: return jdoubleArray_to_numericVector(env, static_cast<jdoubleArray>(obj));
    case JAVA_STRING_ARRAY: return javaStringArray_to_characterVector(env, static_cast<jobjectArray>(obj));
    default: return jobject_to_s_object(env, obj);
  }
}

}  // namespace

s_object *call_static_java_method(JNIEnv *env, jclass cls, jmethodID m, int code, jvalue *args) {
  s_object *r;
  switch (code) {
    case JAVA_VOID: env->CallStaticVoidMethodA(cls, m, args); r = blt_in_NULL; break;
    case JAVA_BOOLEAN: {
      jboolean v = env->CallStaticBooleanMethodA(cls, m, args);
      tovan_error_if_exception(env);
      return one_long(S_MODE_LOGICAL, v != 0);
    }
    case JAVA_BYTE: {
      jbyte v = env->CallStaticByteMethodA(cls, m, args);
      tovan_error_if_exception(env);
      return one_raw(v);
    }
    case JAVA_CHAR: {
      jchar v = env->CallStaticCharMethodA(cls, m, args);
      tovan_error_if_exception(env);
      return one_char(v);
    }
    case JAVA_SHORT: {
      jshort v = env->CallStaticShortMethodA(cls, m, args);
      tovan_error_if_exception(env);
      return one_long(S_MODE_INTEGER, v);
    }
    case JAVA_INT: {
      jint v = env->CallStaticIntMethodA(cls, m, args);
      tovan_error_if_exception(env);
      return one_long(S_MODE_INTEGER, v);
    }
    case JAVA_LONG: {
      jlong v = env->CallStaticLongMethodA(cls, m, args);
      tovan_error_if_exception(env);
      return one_long(S_MODE_INTEGER, static_cast<s_int>(v));
    }
    case JAVA_FLOAT: {
      jfloat v = env->CallStaticFloatMethodA(cls, m, args);
      tovan_error_if_exception(env);
      return one_single(v);
    }
    case JAVA_DOUBLE: {
      jdouble v = env->CallStaticDoubleMethodA(cls, m, args);
      tovan_error_if_exception(env);
      return one_double(v);
    }
    default: {
      jobject o = env->CallStaticObjectMethodA(cls, m, args);
      tovan_error_if_exception(env);
      r = object_by_code(env, o, code);
      if (o) env->DeleteLocalRef(o);
      return r;
    }
  }
  tovan_error_if_exception(env);
  return r;
}

s_object *get_static_java_field(JNIEnv *env, jclass cls, jfieldID f, int code) {
  switch (code) {
    case JAVA_BOOLEAN: return one_long(S_MODE_LOGICAL, env->GetStaticBooleanField(cls, f) != 0);
    case JAVA_BYTE: return one_raw(env->GetStaticByteField(cls, f));
    case JAVA_CHAR: return one_char(env->GetStaticCharField(cls, f));
    case JAVA_SHORT: return one_long(S_MODE_INTEGER, env->GetStaticShortField(cls, f));
    case JAVA_INT: return one_long(S_MODE_INTEGER, env->GetStaticIntField(cls, f));
    case JAVA_LONG: return one_double(static_cast<double>(env->GetStaticLongField(cls, f)));
    case JAVA_FLOAT: return one_single(env->GetStaticFloatField(cls, f));
    case JAVA_DOUBLE: return one_double(env->GetStaticDoubleField(cls, f));
    default:
      if (code < JAVA_STRING || code > JAVA_OBJECT_ARRAY) S_error("Illegal return type for field: %d", code);
      jobject o = env->GetStaticObjectField(cls, f);
      tovan_error_if_exception(env);
      s_object *r = object_by_code(env, o, code);
      if (o) env->DeleteLocalRef(o);
      return r;
  }
}

/* ---- Strings and arrays to S ----------------------------------------------- */

s_object *javaString_to_character(JNIEnv *env, jstring s) {
  if (!s) return alcvec(S_MODE_CHARACTER, 0, S_evaluator);
  s_object *r = nullptr;
  if (!java_text::with_string_text(env, s, [&r](const char *p, size_t n) { r = one_string(p, n); })) {
    tovan_error_if_exception(env);
    S_error("Error converting from Java String to Tovan character");
  }
  return r;
}

s_object *javaStringArray_to_characterVector(JNIEnv *env, jobjectArray a) {
  if (!a) return blt_in_NULL;
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec(S_MODE_CHARACTER, n, S_evaluator);
  for (jsize i = 0; i < n; i++) {
    poll_interrupt(i);
    r->value.Char[i] = frame_text("", 0);
    jstring s = static_cast<jstring>(env->GetObjectArrayElement(a, i));
    tovan_error_if_exception(env);
    if (!s) continue;
    char **slot = &r->value.Char[i];
    if (!java_text::with_string_text(env, s, [slot](const char *p, size_t n) { *slot = frame_text(p, n); }))
      env->ExceptionClear();
    env->DeleteLocalRef(s);
  }
  return r;
}

s_object *jbooleanArray_to_logicalVector(JNIEnv *env, jbooleanArray a) {
  if (!a) return blt_in_NULL;
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec_u(S_MODE_LOGICAL, n, S_evaluator);
  if (n == 0) return r;
  jboolean *e = env->GetBooleanArrayElements(a, nullptr);
  if (!e) cannot(env, "get", "boolean", n);
  for (jsize i = 0; i < n; i++) r->value.Long[i] = e[i] == 1;
  env->ReleaseBooleanArrayElements(a, e, 0);
  return r;
}

s_object *jbyteArray_to_rawVector(JNIEnv *env, jbyteArray a) {
  if (!a) return blt_in_NULL;
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec_u(S_MODE_RAW, n, S_evaluator);
  if (n > 0) copy_from_java(env, a, raw_data(r), static_cast<size_t>(n), "byte", n);
  return r;
}

s_object *jcharArray_to_characterVector(JNIEnv *env, jcharArray a) {
  if (!a) return blt_in_NULL;
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec(S_MODE_CHARACTER, 1, S_evaluator);
  char *s = static_cast<char *>(S_alloc(static_cast<long>(n) + 1, 1, S_evaluator));
  s[n] = '\0';
  if (n > 0) {
    jchar *e = env->GetCharArrayElements(a, nullptr);
    if (!e) cannot(env, "get", "char", n);
    for (jsize i = 0; i < n; i++) s[i] = static_cast<char>(e[i] & 0xff);
    env->ReleaseCharArrayElements(a, e, 0);
  }
  r->value.Char[0] = s;
  return r;
}

s_object *jshortArray_to_integerVector(JNIEnv *env, jshortArray a) {
  if (!a) return blt_in_NULL;
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec_u(S_MODE_INTEGER, n, S_evaluator);
  if (n == 0) return r;
  jshort *e = env->GetShortArrayElements(a, nullptr);
  if (!e) cannot(env, "get", "short", n);
  for (jsize i = 0; i < n; i++) r->value.Long[i] = e[i];
  env->ReleaseShortArrayElements(a, e, 0);
  return r;
}

s_object *jintArray_to_integerVector(JNIEnv *env, jintArray a) {
  if (!a) return blt_in_NULL;
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec_u(S_MODE_INTEGER, n, S_evaluator);
  if (n == 0) return r;
  jint *e = env->GetIntArrayElements(a, nullptr);
  if (!e) cannot(env, "get", "int", n);
  for (jsize i = 0; i < n; i++) r->value.Long[i] = e[i];
  env->ReleaseIntArrayElements(a, e, 0);
  return r;
}

s_object *jlongArray_to_integerVector(JNIEnv *env, jlongArray a) {
  if (!a) return blt_in_NULL;
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec_u(S_MODE_INTEGER, n, S_evaluator);
  if (n > 0) copy_from_java(env, a, r->value.Long, static_cast<size_t>(n) * sizeof(jlong), "long", n);
  return r;
}

s_object *jfloatArray_to_singleVector(JNIEnv *env, jfloatArray a) {
  if (!a) return blt_in_NULL;
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec_u(S_MODE_SINGLE, n, S_evaluator);
  if (n > 0) copy_from_java(env, a, r->value.Float, static_cast<size_t>(n) * sizeof(jfloat), "float", n);
  return r;
}

s_object *jdoubleArray_to_numericVector(JNIEnv *env, jdoubleArray a) {
  if (!a) return blt_in_NULL;
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec_u(S_MODE_NUMERIC, n, S_evaluator);
  if (n > 0) copy_from_java(env, a, r->value.Double, static_cast<size_t>(n) * sizeof(jdouble), "double", n);
  return r;
}

s_object *javaObjectArray_to_list(JNIEnv *env, jobjectArray a) {
  if (!a) return blt_in_NULL;
  nested_level level(env);
  jsize n = env->GetArrayLength(a);
  s_object *r = alcvec(S_MODE_LIST, n, S_evaluator);
  for (jsize i = 0; i < n; i++) {
    poll_interrupt(i);
    jobject o = env->GetObjectArrayElement(a, i);
    tovan_error_if_exception(env);
    s_object *el = jobject_to_s_object(env, o);
    if (o) env->DeleteLocalRef(o);
    tovan_error_if_exception(env);
    s_set_element(r, i, el, S_evaluator);
  }
  return r;
}

/* ---- Objects by run-time class ---------------------------------------------- */

s_object *jobject_to_s_object(JNIEnv *env, jobject obj) {
  if (!obj) return blt_in_NULL;
  std::string name = class_name_of(env, obj);
  jclass cls = env->GetObjectClass(obj);
  int code = code_of_class_name(name);
  s_object *r = nullptr;
  auto value_method = [&](const char *m, const char *sig) {
    jmethodID id = env->GetMethodID(cls, m, sig);
    if (!id) tovan_error_if_exception(env);
    return id;
  };
  switch (code) {
    case JAVA_VOID: r = blt_in_NULL; break;
    case JAVA_BOOLEAN: r = one_long(S_MODE_LOGICAL, env->CallBooleanMethod(obj, value_method("booleanValue", "()Z")) != 0); break;
    case JAVA_BYTE: r = one_raw(env->CallByteMethod(obj, value_method("byteValue", "()B"))); break;
    case JAVA_CHAR: r = one_char(env->CallCharMethod(obj, value_method("charValue", "()C"))); break;
    case JAVA_SHORT: r = one_long(S_MODE_INTEGER, env->CallShortMethod(obj, value_method("shortValue", "()S"))); break;
    case JAVA_INT: r = one_long(S_MODE_INTEGER, env->CallIntMethod(obj, value_method("intValue", "()I"))); break;
    case JAVA_LONG: r = one_long(S_MODE_INTEGER, env->CallLongMethod(obj, value_method("longValue", "()J"))); break;
    case JAVA_FLOAT: r = one_single(env->CallFloatMethod(obj, value_method("floatValue", "()F"))); break;
    case JAVA_DOUBLE: r = one_double(env->CallDoubleMethod(obj, value_method("doubleValue", "()D"))); break;
    case JAVA_OBJECT_ARRAY: r = javaObjectArray_to_list(env, static_cast<jobjectArray>(obj)); break;
    case -1: break;
    default: r = object_by_code(env, obj, code); break;
  }
  if (r) {
    env->DeleteLocalRef(cls);
    tovan_error_if_exception(env);
    return r;
  }
  // A collection: anything with iterator() and size().
  jmethodID iterator = env->GetMethodID(cls, "iterator", "()Ljava/util/Iterator;");
  jmethodID size = iterator ? env->GetMethodID(cls, "size", "()I") : nullptr;
  if (iterator && size) {
    {
      nested_level level(env);
      java_class_struct *it_class = get_java_class(env, "java/util/Iterator");
      jmethodID next = it_class ? get_instance_method(env, it_class, "next", "()Ljava/lang/Object;") : nullptr;
      if (!next) {
        tovan_error_if_exception(env);
        S_error("Java class \"%s\" not found.", "java/util/Iterator");
      }
      jobject it = env->CallObjectMethod(obj, iterator);
      tovan_error_if_exception(env);
      jint n = env->CallIntMethod(obj, size);
      tovan_error_if_exception(env);
      r = alcvec(S_MODE_LIST, n > 0 ? n : 0, S_evaluator);
      for (jint i = 0; i < n; i++) {
        poll_interrupt(i);
        jobject o = env->CallObjectMethod(it, next);
        tovan_error_if_exception(env);
        s_object *el = jobject_to_s_object(env, o);
        if (o) env->DeleteLocalRef(o);
        s_set_element(r, i, el, S_evaluator);
      }
      if (it) env->DeleteLocalRef(it);
    }
    env->DeleteLocalRef(cls);
    tovan_error_if_exception(env);
    return r;
  }
  env->ExceptionClear();
  jmethodID to_string = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
  if (!to_string) {
    tovan_error_if_exception(env);
    S_error("Cannot locate toString() method for class %s", name.c_str());
  }
  jstring text = static_cast<jstring>(env->CallObjectMethod(obj, to_string));
  tovan_error_if_exception(env);
  if (!text) S_error("Error converting %s object to string", name.c_str());
  r = javaString_to_character(env, text);
  env->DeleteLocalRef(text);
  env->DeleteLocalRef(cls);
  return r;
}
