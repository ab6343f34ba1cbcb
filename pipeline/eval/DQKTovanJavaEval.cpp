// The S-transform node's evaluation into Java arrays: the transform runs
// on the rows at another node's input, and its value fills a double[],
// byte[], String[] or long[] through the caller's JNI environment.  Texts
// become Java strings from UTF-16 (NewString), since the engine's UTF-8
// need not be the modified UTF-8 that NewStringUTF expects.  The array must
// be one of the kind's element type, as the JNI array calls reach its
// elements directly; a JNI call that raises (no memory) ends the
// evaluation with 0 and leaves its exception to the Java caller.
#include <jni.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "DQKEVEngine.h"
#include "DQKProcTovanTransform.h"
#include "core/memory/object.h"

using namespace dqkev;

namespace {
enum { kDoubles = 0, kLogicals = 1, kStrings = 2, kDateTimes = 3 };

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::vector<jchar> utf16(const char *s) {
  std::vector<jchar> out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  while (*p) {
    unsigned c = *p, need = 0;
    uint32_t cp;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      need = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      need = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      need = 3;
    } else {
      out.push_back(0xFFFD);
      p++;
      continue;
    }
    unsigned k = 1;
    for (; k <= need; k++) {
      if ((p[k] & 0xC0) != 0x80)
        break;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (k <= need || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      p++;
      continue;
    }
    p += need + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back((jchar)(0xD800 + (cp >> 10)));
      out.push_back((jchar)(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back((jchar)cp);
    }
  }
  return out;
}

// Whether the object is a Java array of the kind's element type; false
// also when the array class cannot be had (its exception left pending).
bool isArrayOfKind(JNIEnv *env, jobject array, int kind) {
  static const char *const names[] = {"[D", "[B", "[Ljava/lang/String;", "[J"};
  jclass cls = env->FindClass(names[kind]);
  if (!cls || env->ExceptionCheck())
    return false;
  bool is = env->IsInstanceOf(array, cls);
  env->DeleteLocalRef(cls);
  return is;
}
}  // namespace

int DQKProcTovanTransform::tovyEvalToDoubles(DQKProc *proc, void *array, void *env, int rows) {
  return tovyEval(kDoubles, proc, array, env, rows);
}
int DQKProcTovanTransform::tovyEvalToLogicals(DQKProc *proc, void *array, void *env, int rows) {
  return tovyEval(kLogicals, proc, array, env, rows);
}
int DQKProcTovanTransform::tovyEvalToStrings(DQKProc *proc, void *array, void *env, int rows) {
  return tovyEval(kStrings, proc, array, env, rows);
}
int DQKProcTovanTransform::tovyEvalToDateTimes(DQKProc *proc, void *array, void *env, int rows) {
  return tovyEval(kDateTimes, proc, array, env, rows);
}

int DQKProcTovanTransform::tovyEvalToDoublesAux(DQKProc *proc, void *array, void *env, int rows) {
  return tovyEvalAux(kDoubles, proc, array, env, rows);
}
int DQKProcTovanTransform::tovyEvalToLogicalsAux(DQKProc *proc, void *array, void *env, int rows) {
  return tovyEvalAux(kLogicals, proc, array, env, rows);
}
int DQKProcTovanTransform::tovyEvalToStringsAux(DQKProc *proc, void *array, void *env, int rows) {
  return tovyEvalAux(kStrings, proc, array, env, rows);
}
int DQKProcTovanTransform::tovyEvalToDateTimesAux(DQKProc *proc, void *array, void *env, int rows) {
  return tovyEvalAux(kDateTimes, proc, array, env, rows);
}

// A callback: messages cleared, the worker of the kind run in a temporary frame.
int DQKProcTovanTransform::tovyEval(int kind, DQKProc *proc, void *array, void *env, int rows) {
  using Worker = int (DQKProcTovanTransform::*)(DQKProc *, void *, void *, int);
  static const Worker workers[] = {
      &DQKProcTovanTransform::tovyEvalToDoublesAux, &DQKProcTovanTransform::tovyEvalToLogicalsAux,
      &DQKProcTovanTransform::tovyEvalToStringsAux, &DQKProcTovanTransform::tovyEvalToDateTimesAux};
  clearMessages();
  bool opened = false;
  if (!openTempFrame(opened)) {
    setError("createTempFrame error");
    return 0;
  }
  int r = (this->*workers[kind])(proc, array, env, rows);
  if (!closeTempFrame(opened))
    setError("deleteTempFrame execute");
  return r;
}

const char *DQKProcTovanTransform::tovyReadAndEval(DQKProc *proc, int rows, s_object **value) {
  *value = nullptr;
  s_object *df = nullptr;
  DQKBufReader *reader = proc->getInputBufReader(0);
  bool ok = guarded([&] { df = readDataframeFromInbuf(reader, rows); });
  if ((!ok || !df) && !hasError())
    setError("error copying input to data frame");
  if (hasError())
    return getError();
  // the text is evaluated to a function also when it is a bare name
  s_object *v = callTransform(false, transform, df);
  if (isNullObject(v) && !hasError())
    setError("error executing transform");
  *value = v;
  return getError();
}

int DQKProcTovanTransform::tovyEvalAux(int kind, DQKProc *proc, void *array, void *env, int rows) {
  if (!proc || !array || !env || !transform ||
      !isArrayOfKind(static_cast<JNIEnv *>(env), static_cast<jobject>(array), kind)) {
    setError("bad tovyEval inputs");
    return 0;
  }
  // only the rows the input holds: a row beyond them is no row of the input
  // (reading it would give whatever the buffer held there before)
  DQKBufReader *reader = proc->getInputBufReader(0);
  if (reader && rows > reader->getRowsReady())
    rows = (int)std::max(0L, reader->getRowsReady());
  if (rows < 0)
    rows = 0;
  s_object *value = nullptr;
  tovyReadAndEval(proc, rows, &value);
  if (hasError())
    return 0;
  // the value's kind and its plain parts, decided by the S library
  static const char *const kinds[] = {"numeric", "logical", "character", "timeDate"};
  s_object *parts = nullptr;
  bool ok = guarded([&] { parts = evalHere(makeCall(".dqk.value.parts", {{nullptr, value}, {nullptr, chr(kinds[kind])}})); });
  if (!ok || isNullObject(parts)) {
    setError("result has wrong type");
    return 0;
  }
  s_object *v = element(parts, 0), *ms = element(parts, 1);
  long len = objectLength(v);
  if (len < 1) {
    setError("result has length==0");
    return 0;
  }
  JNIEnv *jenv = static_cast<JNIEnv *>(env);
  jarray jarr = static_cast<jarray>(array);
  long n = jenv->GetArrayLength(jarr);
  if (rows < n)
    n = rows;
  switch (kind) {
  case kDoubles: {
    jdouble *a = jenv->GetDoubleArrayElements(static_cast<jdoubleArray>(jarr), nullptr);
    if (!a)
      return 0;
    for (long k = 0; k < n; k++)
      std::memcpy(&a[k], &v->value.Double[k % len], sizeof(double));   // an NA keeps its bits
    jenv->ReleaseDoubleArrayElements(static_cast<jdoubleArray>(jarr), a, 0);
    break;
  }
  case kLogicals: {
    jbyte *a = jenv->GetByteArrayElements(static_cast<jbyteArray>(jarr), nullptr);
    if (!a)
      return 0;
    for (long k = 0; k < n; k++) {
      int64_t x = v->value.Long[k % len];
      a[k] = x == kIntNA ? -1 : x != 0 ? 1 : 0;
    }
    jenv->ReleaseByteArrayElements(static_cast<jbyteArray>(jarr), a, 0);
    break;
  }
  case kStrings:
    for (long k = 0; k < n; k++) {
      const char *s = v->value.Char[k % len];
      if (!s || !std::strcmp(s, "NA"))
        s = DQKObj::getStringNA();
      std::vector<jchar> u = utf16(s);
      jstring js = jenv->NewString(u.data(), (jsize)u.size());
      if (!js)
        return 0;  // no memory: the exception stays pending for the Java caller
      jenv->SetObjectArrayElement(static_cast<jobjectArray>(jarr), (jsize)k, js);
      jenv->DeleteLocalRef(js);
      if (jenv->ExceptionCheck())
        return 0;
    }
    break;
  case kDateTimes: {
    jlong *a = jenv->GetLongArrayElements(static_cast<jlongArray>(jarr), nullptr);
    if (!a)
      return 0;
    for (long k = 0; k < n; k++) {
      int64_t d = v->value.Long[k % len], m = k % len < objectLength(ms) ? ms->value.Long[k % len] : kIntNA;
      int64_t t;
      // a day beyond what a count of milliseconds can hold is no time either
      if (d == kIntNA || m == kIntNA || __builtin_sub_overflow(d, (int64_t)kDayOffset, &t) ||
          __builtin_mul_overflow(t, (int64_t)kMsPerDay, &t) || __builtin_add_overflow(t, m, &t))
        t = DQKObj::getTimeDateNA();
      a[k] = t;
    }
    jenv->ReleaseLongArrayElements(static_cast<jlongArray>(jarr), a, 0);
    break;
  }
  }
  return 1;
}
