/*
 * jgdevice.cpp — the Java graphics device: plots drawn by a Java object,
 * the receiver, in the engine's own process.
 *
 * The device's operations call methods of a com/dalvarin/gdevice/
 * GrzDeviceReceiver object through JNI.  Drawing calls carry user
 * coordinates as float arrays; before each one the live graphics parameters
 * go to the receiver as named float attributes, so the Java side does its
 * own mapping to the page.  Any thread that runs the engine may call an
 * operation: the thread is attached to the Java VM for the operation when it
 * is not attached already, and detached again afterwards.  Every JNI call is
 * followed by a check for a pending Java exception, which is cleared and
 * reported as a warning; a receiver class without one of the methods is
 * refused at open.
 */
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/tasks.h"
#include "core/memory/object.h"
#include "core/utf8.h"
#include "graphics/device/device.h"
#include "graphics/grz/grz.h"

extern "C" {
JNIEnv *TovanJava_getEnvInThread(int *attached);
void TovanJava_detachEnvInThread(void);
JavaVM *TovanJava_getJavaVM(void);

S_EXPORT s_object *S_jgdevice(char **settings);
S_EXPORT void S_java_dev_cpp_setup(s_int *number, char **settings);
S_EXPORT s_object *S_java_dev_printgraph(void);
}

namespace {

const char *const RECEIVER = "com/dalvarin/gdevice/GrzDeviceReceiver";

struct jg_state {
  jobject receiver;  // global reference; null before open and after close
  int background_sent;
};

/* The receiver class and its methods, shared by every Java device. */
struct jg_methods {
  jclass cls = nullptr;
  jmethodID ctor, clear, background, wrap, lines, segments, polygon, points, readpen, image, image_rgba, hook,
      text, attribute;
  jstring names[29];
};
jg_methods M;
long last_java_top_level_counter = 0;

const char *const attribute_names[29] = {
    "color",     "usenewcolor", "newcolorr", "newcolorg",    "newcolorb",  "newcolora", "bgcolorr", "bgcolorg",
    "bgcolorb",  "bgcolora",    "LineDashType", "LineWidth", "PlotCharacter", "FontSize", "StringRotation",
    "SymbolSize", "FontNumber", "ClipX1",    "ClipY1",       "ClipX2",     "ClipY2",    "PlotX1",   "PlotY1",
    "PlotX2",    "PlotY2",      "UsrX1",     "UsrY1",        "UsrX2",      "UsrY2"};

jg_state *state() { return static_cast<jg_state *>(cur_device->private_state); }
inline float slot(int n) { return bgrp_[n - 1]; }

/* The JNI environment of the calling thread for one operation, with a local
 * frame for the references it makes; the thread is detached at the end when
 * the operation attached it. */
struct java_op {
  JNIEnv *env = nullptr;
  int attached = 0;
  bool pushed = false;
  java_op() {
    env = TovanJava_getEnvInThread(&attached);
    if (!env) S_error("Bad call to TovanJava_getEnvInThread");
    if (env->PushLocalFrame(64) == 0) {
      pushed = true;
    } else {
      env->ExceptionClear();
      if (attached) TovanJava_detachEnvInThread();
      S_error("Out of memory for Java references");
    }
  }
  ~java_op() {
    if (pushed) env->PopLocalFrame(nullptr);
    if (attached) TovanJava_detachEnvInThread();
  }
  java_op(const java_op &) = delete;
  java_op &operator=(const java_op &) = delete;

  /* The text of a pending exception, cleared; "" when none is pending. */
  std::string take_exception() {
    if (!env->ExceptionCheck()) return "";
    jthrowable e = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = "a Java exception";
    jclass tc = env->FindClass("java/lang/Throwable");
    jmethodID ts = tc ? env->GetMethodID(tc, "toString", "()Ljava/lang/String;") : nullptr;
    if (ts && e) {
      jstring s = static_cast<jstring>(env->CallObjectMethod(e, ts));
      if (!env->ExceptionCheck() && s) {
        const char *c = env->GetStringUTFChars(s, nullptr);
        if (c) {
          text = c;
          env->ReleaseStringUTFChars(s, c);
        }
      }
    }
    env->ExceptionClear();
    return text;
  }
  /* After every call into Java: a pending exception becomes a warning. */
  bool check(const char *what) {
    std::string t = take_exception();
    if (t.empty()) return true;
    S_warning("Java graphics receiver failed in %s: %s", what, t.c_str());
    return false;
  }
};

/* A Java string of the engine's text, which is UTF-8, through UTF-16 (so
 * characters beyond the first plane become surrogate pairs, which the
 * modified UTF-8 of NewStringUTF cannot take as they stand).  A byte that
 * does not begin a well-formed sequence is taken as a Latin-1 character,
 * so no text is refused or lost. */
jstring text_string(JNIEnv *env, const char *s, size_t n) {
  std::vector<jchar> u;
  u.reserve(n);
  const unsigned char *b = reinterpret_cast<const unsigned char *>(s);
  for (size_t i = 0; i < n;) {
    uint32_t cp;
    size_t len = utf8::next_char(b + i, n - i, &cp);
    if (len <= 1) {
      u.push_back((jchar)b[i]);
      i += 1;
    } else if (cp < 0x10000) {
      u.push_back((jchar)cp);
      i += len;
    } else {
      cp -= 0x10000;
      u.push_back((jchar)(0xD800 + (cp >> 10)));
      u.push_back((jchar)(0xDC00 + (cp & 0x3FF)));
      i += len;
    }
  }
  return env->NewString(u.data(), (jsize)u.size());
}

jfloatArray floats(java_op &op, const float *v, s_int n) {
  if (n < 0) n = 0;
  jfloatArray a = op.env->NewFloatArray((jsize)n);
  if (!a) {
    op.check("NewFloatArray");
    S_error("Cannot make a Java array of %ld values", (long)n);
  }
  if (n > 0) op.env->SetFloatArrayRegion(a, 0, (jsize)n, v);
  return a;
}

bool check_top_level_counter() {
  long c = S_get_top_level_counter();
  bool changed = c != last_java_top_level_counter;
  last_java_top_level_counter = c;
  return changed;
}

/* The rectangles go in fractions of the device with y measured downward
 * from the top.  They are read from where the plotting layer draws, not
 * worked out again from the figure and plot regions: the transformation
 * (slots 36 to 39) and the clip box (slots 32 to 35) in device units, which
 * the plot layout sets from fig, plt, usr and xpd, and which a displayed
 * picture or an S-level transformation or clip sets directly while fig and
 * plt stay as they were.  The plot corners are where the user limits (usr)
 * land, so the receiver's mapping from user units is the device's own. */
void send_parameters(java_op &op, jobject r) {
  float dx0 = slot(22), dw = slot(23) - slot(22), dy0 = slot(24), dh = slot(25) - slot(24);
  float UX1 = slot(61), UX2 = slot(62), UY1 = slot(63), UY2 = slot(64);
  float X1 = (UX1 * slot(37) + slot(36) - dx0) / dw, X2 = (UX2 * slot(37) + slot(36) - dx0) / dw;
  float Y1 = 1 - (UY1 * slot(39) + slot(38) - dy0) / dh, Y2 = 1 - (UY2 * slot(39) + slot(38) - dy0) / dh;
  float cx1 = (slot(32) - dx0) / dw, cx2 = (slot(33) - dx0) / dw;
  float cy1 = 1 - (slot(34) - dy0) / dh, cy2 = 1 - (slot(35) - dy0) / dh;
  if (cx1 > cx2) std::swap(cx1, cx2);
  if (cy1 > cy2) std::swap(cy1, cy2);
  if (X1 > X2) std::swap(X1, X2), std::swap(UX1, UX2);
  if (Y1 > Y2) std::swap(Y1, Y2), std::swap(UY1, UY2);
  float lty = slot(8);
  float csc = slot(89);
  float v[29] = {slot(10),  slot(133), slot(134), slot(135), slot(136), slot(137), slot(158), slot(159),
                 slot(160), slot(161), lty == 0 ? 1.0f : lty,  slot(9),   slot(15),  csc != 0 ? slot(18) / csc : 0,
                 slot(14),  slot(128), slot(79),  cx1,       cy1,       cx2,       cy2,       X1,
                 Y1,        X2,        Y2,        UX1,       UY1,       UX2,       UY2};
  for (int i = 0; i < 29; i++) {
    op.env->CallVoidMethod(r, M.attribute, M.names[i], (jfloat)v[i]);
    if (!op.check("setAttribute")) return;
  }
}

void update_bgrp(java_op &op, jobject r) {
  check_top_level_counter();
  send_parameters(op, r);
}

bool using_newgraph_transparent() { return slot(133) != 0 && slot(137) < 0.5f; }

void send_background(java_op &op, jg_state *s) {
  update_bgrp(op, s->receiver);
  op.env->CallVoidMethod(s->receiver, M.background);
  op.check("SetBackgroundColor");
}

void background_on_first_command(java_op &op, jg_state *s) {
  if (s->background_sent) return;
  s->background_sent = 1;
  if (slot(133) != 0) send_background(op, s);
}

/* lines, polygon and points: one method taking x and y. */
void xy_call(jmethodID m, const char *what, float *x, float *y, s_int *n) {
  jg_state *s = state();
  if (!s->receiver) return;
  java_op op;
  background_on_first_command(op, s);
  update_bgrp(op, s->receiver);
  if (using_newgraph_transparent()) return;
  jfloatArray ax = floats(op, x, *n), ay = floats(op, y, *n);
  op.env->CallVoidMethod(s->receiver, m, ax, ay);
  op.check(what);
  op.env->DeleteLocalRef(ax);
  op.env->DeleteLocalRef(ay);
}

void jg_lines(float *x, float *y, s_int *n, gr_device *) { xy_call(M.lines, "Lines", x, y, n); }
void jg_polygon(float *x, float *y, s_int *n, gr_device *) { xy_call(M.polygon, "Polygon", x, y, n); }
void jg_points(float *x, float *y, s_int *n, gr_device *) { xy_call(M.points, "Points", x, y, n); }

void jg_segments(float *x0, float *y0, float *x1, float *y1, s_int *n, gr_device *) {
  jg_state *s = state();
  if (!s->receiver) return;
  java_op op;
  background_on_first_command(op, s);
  update_bgrp(op, s->receiver);
  if (using_newgraph_transparent()) return;
  jfloatArray a = floats(op, x0, *n), b = floats(op, y0, *n), c = floats(op, x1, *n), d = floats(op, y1, *n);
  op.env->CallVoidMethod(s->receiver, M.segments, a, b, c, d);
  op.check("Segments");
}

void jg_text(float *x, float *y, char *chars, s_int *n, float *adj, gr_device *) {
  jg_state *s = state();
  if (!s->receiver) return;
  java_op op;
  background_on_first_command(op, s);
  int64_t count = *n;
  if (count < 0) count = 0;
  if (count > 1023) {
    count = 1023;
    // a character cut at the limit goes whole
    while (count > 0 && ((unsigned char)chars[count] & 0xC0) == 0x80) count--;
  }
  char buf[1024];
  std::memcpy(buf, chars, (size_t)count);
  buf[count] = 0;
  update_bgrp(op, s->receiver);
  if (using_newgraph_transparent()) return;
  jstring str = text_string(op.env, buf, (size_t)count);
  if (!str) {
    op.check("NewString");
    return;
  }
  op.env->CallVoidMethod(s->receiver, M.text, (jfloat)*x, (jfloat)*y, str, (jfloat)*adj);
  op.check("Text");
  op.env->DeleteLocalRef(str);
}

void jg_image(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlo, float *zhi, float *missing) {
  jg_state *s = state();
  if (!s->receiver) return;
  java_op op;
  background_on_first_command(op, s);
  update_bgrp(op, s->receiver);
  jfloatArray ax = floats(op, x, *nx), ay = floats(op, y, *ny), az = floats(op, z, *nz);
  op.env->CallVoidMethod(s->receiver, M.image, ax, ay, az, (jfloat)*zlo, (jfloat)*zhi, (jfloat)*missing);
  op.check("FloatImage");
}

void jg_image_rgba(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlo, float *zhi,
                   float *missing, s_int *red, s_int *green, s_int *blue, s_int *alpha, s_int *k) {
  jg_state *s = state();
  if (!s->receiver) return;
  if (slot(133) == 0) {
    jg_image(x, y, z, nx, ny, nz, zlo, zhi, missing);
    return;
  }
  java_op op;
  background_on_first_command(op, s);
  update_bgrp(op, s->receiver);
  jfloatArray ax = floats(op, x, *nx), ay = floats(op, y, *ny), az = floats(op, z, *nz);
  s_int len = *k < 0 ? 0 : *k;
  s_int *tables[4] = {red, green, blue, alpha};
  jbyteArray b[4];
  for (int t = 0; t < 4; t++) {
    b[t] = op.env->NewByteArray((jsize)len);
    if (!b[t]) {
      op.check("NewByteArray");
      S_error("Cannot make a Java array of %ld values", (long)len);
    }
    if (len == 0) continue;
    jbyte *e = op.env->GetByteArrayElements(b[t], nullptr);
    if (!e) {
      op.check("GetByteArrayElements");
      S_error("Cannot make a Java array of %ld values", (long)len);
    }
    for (s_int i = 0; i < len; i++) {
      s_int v = tables[t][i];
      e[i] = (jbyte)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    op.env->ReleaseByteArrayElements(b[t], e, 0);
  }
  op.env->CallVoidMethod(s->receiver, M.image_rgba, ax, ay, az, (jfloat)*zlo, (jfloat)*zhi, (jfloat)*missing, b[0],
                         b[1], b[2], b[3]);
  op.check("FloatImageRGBA");
}

void jg_readpen(float *x, float *y, s_int *count, s_int *m, gr_device *) {
  *count = 0;
  jg_state *s = state();
  if (!s->receiver) return;
  java_op op;
  background_on_first_command(op, s);
  update_bgrp(op, s->receiver);
  if (*m <= 0) return;
  jfloatArray ax = op.env->NewFloatArray((jsize)*m);
  jfloatArray ay = ax ? op.env->NewFloatArray((jsize)*m) : nullptr;
  if (!ax || !ay) {
    op.check("NewFloatArray");
    return;
  }
  jint got = op.env->CallIntMethod(s->receiver, M.readpen, ax, ay);
  if (!op.check("ReadPen")) return;
  // The receiver's count is held to what the arrays hold.
  s_int c = got < 0 ? 0 : got > *m ? *m : got;
  if (c > 0) {
    op.env->GetFloatArrayRegion(ax, 0, (jsize)c, x);
    op.env->GetFloatArrayRegion(ay, 0, (jsize)c, y);
    if (!op.check("ReadPen")) return;
  }
  *count = c;
}

s_int jg_hook(s_int *type, float *x, s_int *n, float *y, s_int *m, gr_device *) {
  jg_state *s = state();
  if (!s->receiver) return 0;
  java_op op;
  background_on_first_command(op, s);
  jfloatArray ax = floats(op, x, *n), ay = floats(op, y, *m);
  op.env->CallVoidMethod(s->receiver, M.hook, (jint)*type, ax, ay);
  op.check("Hook");
  return 0;
}

s_object *jg_clear() {
  jg_state *s = state();
  if (!s->receiver) return S_void;
  java_op op;
  bool changed = check_top_level_counter();
  update_bgrp(op, s->receiver);
  static jstring name = nullptr;
  if (!name) {
    jstring local = op.env->NewStringUTF("NewTopLevelExpression");
    if (local) name = static_cast<jstring>(op.env->NewGlobalRef(local));
    if (!name) {
      op.check("NewStringUTF");
      S_error("Out of memory for Java references");
    }
  }
  op.env->CallVoidMethod(s->receiver, M.attribute, name, (jfloat)(changed ? 1 : 0));
  op.check("setAttribute");
  op.env->CallVoidMethod(s->receiver, M.clear);
  op.check("Clear");
  s->background_sent = 1;
  if (slot(133) != 0) send_background(op, s);
  return S_void;
}

s_object *jg_flush() {
  jg_state *s = state();
  if (!s->receiver) return S_void;
  java_op op;
  background_on_first_command(op, s);
  update_bgrp(op, s->receiver);
  return S_void;
}

void jg_axis(s_int *, float *, float *, float *, float *, char **, s_int *, s_int *, s_int *, s_int *done) {
  *done = 0;
  jg_state *s = state();
  if (!s->receiver) return;
  java_op op;
  background_on_first_command(op, s);
  update_bgrp(op, s->receiver);
}

s_object *jg_wrap() {
  jg_state *s = state();
  if (!s->receiver) return S_void;
  java_op op;
  jobject r = s->receiver;
  s->receiver = nullptr;
  op.env->CallVoidMethod(r, M.wrap);
  op.check("Wrap");
  op.env->DeleteGlobalRef(r);
  return S_void;
}

void jg_brush(float *, s_int *, s_int *, s_int *, s_int *, s_int *, char *, s_int *, char *, s_int *, s_int *,
              s_int *) {}
void jg_spin(float *, s_int *, s_int *, s_int *, char *, char *, s_int *) {}

gr_device make_template() {
  static jg_state local_template{};
  gr_device d{};
  d.n_private = sizeof(jg_state);
  d.private_state = &local_template;
  d.ops.wrap = jg_wrap;
  d.ops.flush = jg_flush;
  d.ops.signalled = jg_flush;
  d.ops.points = jg_points;
  d.ops.lines = jg_lines;
  d.ops.polygon = jg_polygon;
  d.ops.text = jg_text;
  d.ops.segments = jg_segments;
  d.ops.clear = jg_clear;
  d.ops.readpen = jg_readpen;
  d.ops.hook = jg_hook;
  d.ops.image = jg_image;
  d.ops.brush = jg_brush;
  d.ops.spin = jg_spin;
  d.ops.axis = jg_axis;
  d.ops.image_rgba = jg_image_rgba;
  return d;
}

/* Finds the receiver class and every method once; an error when one is missing. */
void find_methods(java_op &op) {
  if (M.cls) return;
  JNIEnv *env = op.env;
  jclass c = env->FindClass(RECEIVER);
  if (!c) {
    op.take_exception();
    S_error("Cannot find the Java class %s", RECEIVER);
  }
  struct {
    jmethodID *id;
    const char *name, *sig;
  } table[] = {{&M.ctor, "<init>", "(FLjava/lang/String;)V"},
               {&M.clear, "Clear", "()V"},
               {&M.background, "SetBackgroundColor", "()V"},
               {&M.wrap, "Wrap", "()V"},
               {&M.lines, "Lines", "([F[F)V"},
               {&M.segments, "Segments", "([F[F[F[F)V"},
               {&M.polygon, "Polygon", "([F[F)V"},
               {&M.points, "Points", "([F[F)V"},
               {&M.readpen, "ReadPen", "([F[F)I"},
               {&M.image, "FloatImage", "([F[F[FFFF)V"},
               {&M.image_rgba, "FloatImageRGBA", "([F[F[FFFF[B[B[B[B)V"},
               {&M.hook, "Hook", "(I[F[F)V"},
               {&M.text, "Text", "(FFLjava/lang/String;F)V"},
               {&M.attribute, "setAttribute", "(Ljava/lang/String;F)V"}};
  for (auto &t : table) {
    *t.id = env->GetMethodID(c, t.name, t.sig);
    if (!*t.id) {
      op.take_exception();
      S_error("The Java class %s has no method %s %s", RECEIVER, t.name, t.sig);
    }
  }
  for (int i = 0; i < 29; i++) {
    jstring s = env->NewStringUTF(attribute_names[i]);
    M.names[i] = s ? static_cast<jstring>(env->NewGlobalRef(s)) : nullptr;
    if (!M.names[i]) {
      op.take_exception();
      S_error("Out of memory for Java references");
    }
  }
  M.cls = static_cast<jclass>(env->NewGlobalRef(c));
}

/* The decimal value of a setting, as strtol reads it. */
long setting_value(const std::string &v) { return v.empty() ? 0 : std::strtol(v.c_str(), nullptr, 10); }

}  // namespace

extern "C" const gr_device d_jgdevice = make_template();

s_object *S_java_dev_printgraph(void) { return S_void; }

void S_java_dev_cpp_setup(s_int *number, char **settings) {
  // The receiver belongs to a Java device: any other device's state is of
  // another layout, and there may be no device at all.
  gr_device *d = number ? get_devicep(*number) : nullptr;
  if (!d || d->ops.wrap != jg_wrap || !d->private_state)
    S_error("S_java_dev_cpp_setup: device %ld is not a Java graphics device", number ? (long)*number : 0L);
  java_op op;
  find_methods(op);
  const char *text = settings && *settings ? *settings : "";
  jstring js = text_string(op.env, text, std::strlen(text));
  if (!js) {
    op.take_exception();
    S_error("Cannot make the Java graphics receiver");
  }
  jobject r = op.env->NewObject(M.cls, M.ctor, (jfloat)*number, js);
  std::string e = op.take_exception();
  if (!r || !e.empty()) S_error("Cannot make the Java graphics receiver: %s", e.empty() ? "no object" : e.c_str());
  jobject g = op.env->NewGlobalRef(r);
  if (!g) S_error("Out of memory for Java references");
  jg_state *s = static_cast<jg_state *>(d->private_state);
  if (s->receiver) op.env->DeleteGlobalRef(s->receiver); /* a receiver made again replaces the old */
  s->receiver = g;
  s->background_sent = 0;
}

s_object *S_jgdevice(char **settings) {
  const char *text = settings && *settings ? *settings : "";
  long width = -1, height = -1;
  for (const char *line = text; *line;) {
    const char *end = std::strchr(line, '\n');
    size_t len = end ? (size_t)(end - line) : std::strlen(line);
    std::string l(line, len);
    size_t eq = l.rfind('=');
    if (eq != std::string::npos && l.find('=') != 0) {
      std::string name = l.substr(0, eq).substr(0, 19), value = l.substr(eq + 1).substr(0, 99);
      if (name == "width") width = setting_value(value);
      if (name == "height") height = setting_value(value);
    }
    line += len;
    if (*line == '\n') line++;
  }
  float W, H;
  if (width <= 0) {
    if (height <= 0) {
      W = 1024;
      H = 768;
    } else {
      H = (float)height;
      W = (float)(height * 1.3333);
    }
  } else {
    W = (float)width;
    H = height <= 0 ? (float)(width / 1.3333) : (float)height;
  }
  float k = H / 768 < W * 0.0009765625f ? H / 768 : W * 0.0009765625f;
  // With no Java VM in the process the engine is not inside a Java
  // application: the VM started now for the device has no window to show
  // what the receiver draws, which the user is told once the device is open.
  bool hosted = TovanJava_getJavaVM() != nullptr;
  {
    // The receiver class and its methods are checked before a device is made.
    java_op op;
    find_methods(op);
  }
  gr_device *d = new_device(&d_jgdevice, 0);
  set_device(d->number);
  for (int i = 1; i <= 39; i++) bgrp_[i - 1] = 0;
  bgrp_[0] = 2;
  bgrp_[19] = 11 * k;
  bgrp_[20] = 21 * k;
  bgrp_[21] = 0;
  bgrp_[22] = W;
  bgrp_[23] = 0;
  bgrp_[24] = H;
  bgrp_[25] = 1.0f / 6;
  bgrp_[26] = 0.25f;
  bgrp_[27] = bgrp_[28] = 0.01f;
  bgrp_[29] = -2000;
  bgrp_[30] = 1;
  defltz_();
  s_int number = d->number;
  try {
    S_java_dev_cpp_setup(&number, settings);
  } catch (...) {
    // no receiver: the record goes again rather than stay half made
    S_shutdown_device(&number);
    throw;
  }
  if (!hosted)
    S_warning("The engine is not running inside a Java application: no window shows what the Java graphics "
              "device draws");
  return S_void;
}
