// The Java graphics device against the receiver stand-in: geometry from the
// settings, the attributes sent before each drawing call, the plot and clip
// rectangles, text and read-pen limits, Java exceptions, and operations on a
// second native thread.
#include <gtest/gtest.h>
#include <jni.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/startup.h"
#include "graphics/device/device.h"
#include "graphics/grz/grz.h"

extern "C" {
JNIEnv *TovanJava_getEnvInThread(int *attached);
void TovanJava_detachEnvInThread(void);
JavaVM *TovanJava_getJavaVM(void);
s_object *S_jgdevice(char **settings);
}

namespace {

const char *CLS = "com/dalvarin/gdevice/GrzDeviceReceiver";

std::string classes;

// The helper classes are built into SHOME/java/classes beside the tests.
void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char exe[PATH_MAX] = {0};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, (size_t)n) : "";
  dir = dir.substr(0, dir.rfind('/'));  // build/tests
  dir = dir.substr(0, dir.rfind('/'));  // build
  classes = dir + "/shome/java/classes";
  setenv("TOVAN_JAVA_CLASSPATH", classes.c_str(), 1);
  S_init(0, nullptr);
}

// The helper classes are built with the engine (javac is one of its packages).
bool have_classes() { return access((classes + "/com/dalvarin/gdevice/GrzDeviceReceiver.class").c_str(), R_OK) == 0; }

JNIEnv *env() {
  int attached = 0;
  return TovanJava_getEnvInThread(&attached);
}

// A Java exception raised by a call of the test's own is a failure of the
// test (cleared, so that the device's next call starts clean).
bool raised(JNIEnv *e, const char *what) {
  if (!e->ExceptionCheck()) return false;
  e->ExceptionDescribe();
  e->ExceptionClear();
  ADD_FAILURE() << "Java exception in " << what;
  return true;
}

// A static method of the receiver stand-in; its class reference is the
// caller's to delete (this thread stays attached: its local references
// last until they are deleted).
jmethodID receiver_method(JNIEnv *e, const char *method, const char *sig, jclass *c) {
  *c = e->FindClass(CLS);
  if (raised(e, CLS) || !*c) return nullptr;
  jmethodID m = e->GetStaticMethodID(*c, method, sig);
  if (raised(e, method) || !m) {
    e->DeleteLocalRef(*c);
    return nullptr;
  }
  return m;
}

std::string call_string(const char *method) {
  JNIEnv *e = env();
  jclass c;
  jmethodID m = receiver_method(e, method, "()Ljava/lang/String;", &c);
  if (!m) return "";
  jstring s = static_cast<jstring>(e->CallStaticObjectMethod(c, m));
  e->DeleteLocalRef(c);
  if (raised(e, method) || !s) return "";
  const char *t = e->GetStringUTFChars(s, nullptr);
  std::string out = t ? t : "";
  if (t) e->ReleaseStringUTFChars(s, t);
  raised(e, "GetStringUTFChars");
  e->DeleteLocalRef(s);
  return out;
}

// Calls a static void method with no argument, or with a string (and a count).
void call_void(const char *method, const char *sig, const char *arg = nullptr, int count = 0, bool with_count = true) {
  JNIEnv *e = env();
  jclass c;
  jmethodID m = receiver_method(e, method, sig, &c);
  if (!m) return;
  if (arg) {
    jstring a = e->NewStringUTF(arg);
    if (!raised(e, "NewStringUTF")) {
      if (with_count)
        e->CallStaticVoidMethod(c, m, a, (jint)count);
      else
        e->CallStaticVoidMethod(c, m, a);
      raised(e, method);
    }
    e->DeleteLocalRef(a);
  } else {
    e->CallStaticVoidMethod(c, m);
    raised(e, method);
  }
  e->DeleteLocalRef(c);
}

void set_pen(const char *pts, int count) { call_void("givePen", "(Ljava/lang/String;I)V", pts, count); }
void fail_next(const char *what) { call_void("failNext", "(Ljava/lang/String;)V", what, 0, false); }

std::vector<std::string> log_lines() {
  std::vector<std::string> out;
  std::istringstream in(call_string("log"));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  call_void("clearLog", "()V");
  return out;
}

void open(const char *settings) {
  char *s = const_cast<char *>(settings);
  S_jgdevice(&s);
}

void close_current() {
  s_int n = cur_device->number;
  S_shutdown_device(&n);
}

TEST(JavaDevice, GeometryFromSettings) {
  setup();
  ASSERT_TRUE(have_classes()) << "the Java helper classes were not built (javac: scripts/install-deps)";
  struct {
    const char *settings;
    float w, h, chw;
  } cases[] = {{"", 1024, 768, 11},
               {"width=800", 800, 800 / 1.3333f, 11 * 800 / 1024.0f},
               {"height=600", 600 * 1.3333f, 600, 11 * (600 * 1.3333f) / 1024},
               {"width=800\nheight=800", 800, 800, 11 * 0.78125f},
               {"width=10=900\nother=3", 1024, 768, 11}};
  for (auto &c : cases) {
    open(c.settings);
    EXPECT_FLOAT_EQ(bgrp_[22], c.w) << c.settings;
    EXPECT_FLOAT_EQ(bgrp_[24], c.h) << c.settings;
    // k is the smaller of H / 768 and W / 1024
    EXPECT_FLOAT_EQ(bgrp_[19], c.chw) << c.settings;
    EXPECT_EQ(bgrp_[29], -2000);
    close_current();
  }
  EXPECT_NEAR(800 / 1.3333f, 600.015f, 0.001f);
  log_lines();
}

TEST(JavaDevice, AttributesBeforeEachDrawingCall) {
  setup();
  ASSERT_TRUE(have_classes()) << "the Java helper classes were not built (javac: scripts/install-deps)";
  open("width=640");
  auto l = log_lines();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[0], "new 2.0 width=640");
  bgrp_[7] = 0;  // lty 0 goes as 1
  float x[3] = {0.1f, 0.5f, 0.9f}, y[3] = {0.1f, 0.9f, 0.3f};
  s_int n = 3;
  cur_device->ops.lines(x, y, &n, cur_device);
  l = log_lines();
  const char *order[] = {"color", "usenewcolor", "newcolorr", "newcolorg", "newcolorb", "newcolora", "bgcolorr",
                         "bgcolorg", "bgcolorb", "bgcolora", "LineDashType", "LineWidth", "PlotCharacter",
                         "FontSize", "StringRotation", "SymbolSize", "FontNumber", "ClipX1", "ClipY1", "ClipX2",
                         "ClipY2", "PlotX1", "PlotY1", "PlotX2", "PlotY2", "UsrX1", "UsrY1", "UsrX2", "UsrY2"};
  ASSERT_EQ(l.size(), 30u);
  for (int i = 0; i < 29; i++) EXPECT_EQ(l[i].rfind(std::string("setAttribute ") + order[i] + " ", 0), 0u) << l[i];
  EXPECT_EQ(l[10], "setAttribute LineDashType 1.0");
  EXPECT_EQ(l[29].rfind("Lines 3 ", 0), 0u) << l[29];
  // transparent colour: attributes only
  bgrp_[132] = 1;
  bgrp_[136] = 0;
  cur_device->ops.lines(x, y, &n, cur_device);
  l = log_lines();
  bgrp_[132] = 0;
  EXPECT_EQ(l.size(), 29u);
  close_current();
  l = log_lines();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), "Wrap");
}

// The attribute values the receiver was given, by name (the last of each).
std::map<std::string, float> attributes(const std::vector<std::string> &l) {
  std::map<std::string, float> a;
  for (auto &line : l) {
    std::istringstream in(line);
    std::string word, name;
    float v;
    if (in >> word >> name >> v && word == "setAttribute") a[name] = v;
  }
  return a;
}

void set_slots(int first, std::initializer_list<float> v) {
  for (float x : v) bgrp_[first++ - 1] = x;
}

TEST(JavaDevice, PlotAndClipRectanglesAreWhereTheDeviceDraws) {
  setup();
  ASSERT_TRUE(have_classes()) << "the Java helper classes were not built (javac: scripts/install-deps)";
  open("");  // 1024 by 768
  log_lines();
  float x[2] = {1, 9}, y[2] = {1, 4};
  s_int n = 2;
  // The figure is the lower right quarter of the page, the plot the middle
  // of the figure: x from 0.5 + 0.5 * 0.1 to 0.5 + 0.5 * 0.9 of the page,
  // y from 0.5 * 0.2 to 0.5 * 0.8 up from the bottom, that is 0.9 to 0.6
  // down from the top; the upper edge is user y 5.
  set_slots(40, {0.1f, 0.9f, 0.2f, 0.8f});
  set_slots(44, {0.5f, 1, 0, 0.5f});
  set_slots(61, {0, 10, 0, 5});
  bgrp_[64] = 0;
  zscalz_();
  cur_device->ops.lines(x, y, &n, cur_device);
  auto a = attributes(log_lines());
  struct {
    const char *name;
    float want;
  } plot[] = {{"PlotX1", 0.55f}, {"PlotX2", 0.95f}, {"PlotY1", 0.6f}, {"PlotY2", 0.9f}, {"UsrX1", 0},
              {"UsrX2", 10},     {"UsrY1", 5},      {"UsrY2", 0},     {"ClipX1", 0.55f}, {"ClipX2", 0.95f},
              {"ClipY1", 0.6f},  {"ClipY2", 0.9f}};
  for (auto &c : plot) EXPECT_NEAR(a[c.name], c.want, 1e-6) << c.name;
  // with xpd the clip is the figure: x 0.5 to 1, y 0.5 to 1 down from the top
  bgrp_[64] = 1;
  zscalz_();
  cur_device->ops.lines(x, y, &n, cur_device);
  a = attributes(log_lines());
  EXPECT_NEAR(a["ClipX1"], 0.5f, 1e-6);
  EXPECT_NEAR(a["ClipX2"], 1, 1e-6);
  EXPECT_NEAR(a["ClipY1"], 0.5f, 1e-6);
  EXPECT_NEAR(a["ClipY2"], 1, 1e-6);
  // A transformation and a clip set directly, as a displayed picture sets
  // them, with fig and plt left as they were: device x = 100 + 50 u,
  // device y = 70 + 30 u, the user limits 0 10 and 0 5 at device x 100 and
  // 600 and device y 70 and 220, and the clip box there too.
  set_slots(32, {100, 600, 70, 220, 100, 50, 70, 30});
  bgrp_[64] = 0;
  cur_device->ops.lines(x, y, &n, cur_device);
  a = attributes(log_lines());
  struct {
    const char *name;
    float want;
  } direct[] = {{"PlotX1", 100 / 1024.0f},    {"PlotX2", 600 / 1024.0f},    {"PlotY1", 1 - 220 / 768.0f},
                {"PlotY2", 1 - 70 / 768.0f},  {"UsrY1", 5},                 {"UsrY2", 0},
                {"ClipX1", 100 / 1024.0f},    {"ClipX2", 600 / 1024.0f},    {"ClipY1", 1 - 220 / 768.0f},
                {"ClipY2", 1 - 70 / 768.0f}};
  for (auto &c : direct) EXPECT_NEAR(a[c.name], c.want, 1e-6) << c.name;
  close_current();
  log_lines();
}

TEST(JavaDevice, TextIsCutAnd8BitCharactersArrive) {
  setup();
  ASSERT_TRUE(have_classes()) << "the Java helper classes were not built (javac: scripts/install-deps)";
  open("");
  log_lines();
  std::string t(2000, 'a');
  t[0] = (char)0xe9;  // é in Latin-1
  float x = 0.5f, y = 0.5f, adj = 0;
  s_int n = (s_int)t.size();
  cur_device->ops.text(&x, &y, t.data(), &n, &adj, cur_device);
  auto l = log_lines();
  EXPECT_EQ(l.back().substr(0, 10), "Text 1023 ");
  EXPECT_EQ(l.back().substr(10, 2), "\xc3\xa9");  // the log comes back as UTF-8
  // a count beyond 32 bits is not taken for its low word
  n = ((s_int)1 << 32) + 5;
  cur_device->ops.text(&x, &y, t.data(), &n, &adj, cur_device);
  l = log_lines();
  EXPECT_EQ(l.back().substr(0, 10), "Text 1023 ");
  close_current();
  log_lines();
}

TEST(JavaDevice, ReadPenLimits) {
  setup();
  ASSERT_TRUE(have_classes()) << "the Java helper classes were not built (javac: scripts/install-deps)";
  open("");
  log_lines();
  float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
  s_int count = 7, m = 0;
  cur_device->ops.readpen(x, y, &count, &m, cur_device);
  EXPECT_EQ(count, 0);
  auto l = log_lines();
  EXPECT_EQ(l.size(), 29u);  // the attributes, and no ReadPen
  // a receiver that claims more points than asked for is held to the maximum
  set_pen("1,2;3,4;5,6", 10);
  m = 2;
  cur_device->ops.readpen(x, y, &count, &m, cur_device);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x[1], 3);
  EXPECT_EQ(y[1], 4);
  EXPECT_EQ(x[2], 0);
  set_pen("", -1);
  close_current();
  log_lines();
}

TEST(JavaDevice, JavaExceptionsBecomeWarnings) {
  setup();
  ASSERT_TRUE(have_classes()) << "the Java helper classes were not built (javac: scripts/install-deps)";
  open("");
  log_lines();
  fail_next("Lines");
  float x[2] = {0.1f, 0.9f}, y[2] = {0.5f, 0.5f};
  s_int n = 2;
  testing::internal::CaptureStderr();
  cur_device->ops.lines(x, y, &n, cur_device);
  std::string err = testing::internal::GetCapturedStderr();
  char *m = get_last_message(nullptr);
  std::string msg = m ? m : "";
  std::free(m);
  EXPECT_NE((msg + err).find("asked to fail in Lines"), std::string::npos) << msg << err;
  // nothing is left pending: the next call goes through
  EXPECT_FALSE(env()->ExceptionCheck());
  cur_device->ops.lines(x, y, &n, cur_device);
  auto l = log_lines();
  EXPECT_EQ(l.back().rfind("Lines 2", 0), 0u);
  close_current();
  log_lines();
}

TEST(JavaDevice, SecondThreadIsAttachedAndDetached) {
  setup();
  ASSERT_TRUE(have_classes()) << "the Java helper classes were not built (javac: scripts/install-deps)";
  open("");
  log_lines();
  JavaVM *vm = TovanJava_getJavaVM();
  ASSERT_NE(vm, nullptr);
  int after = 0;
  std::thread t([&] {
    float x[2] = {0.1f, 0.9f}, y[2] = {0.5f, 0.5f};
    s_int n = 2;
    cur_device->ops.lines(x, y, &n, cur_device);
    void *e = nullptr;
    after = vm->GetEnv(&e, JNI_VERSION_1_8);
  });
  t.join();
  EXPECT_EQ(after, JNI_EDETACHED);
  auto l = log_lines();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back().rfind("Lines 2 ", 0), 0u);
  EXPECT_NE(l.back(), "Lines 2 main");
  close_current();
  log_lines();
}

}  // namespace
