// Java calls from threads the VM does not know, the class cache and the
// routine for native callers.  One VM serves the whole program: the first
// test starts it with the helper classes of the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "conn_fixture.h"
#include "core/connections/java_jni.h"
#include "core/evaluator/errors.h"

extern "C" {
s_object *S_call_java_method(s_object *, s_object *, s_object *, s_object *, s_object *);
s_object *S_java_attach_class_path(s_object *, s_object *);
JavaVM *TovanJava_getJavaVM(void);
JNIEnv *TovanJava_getEnvInThread(int *attached);
jmethodID S_java_get_java_class_method(JNIEnv *, const char *, const char *, const char *, int, jclass *);
}

namespace {

// Fixture for the tests that call Java. When an ASSERT in SetUp fails, gtest skips the test body,
// so no test goes on to start a VM that cannot find the helper classes.
struct JavaCall : ConnFixture {
  void SetUp() override {
    ConnFixture::SetUp();
    char exe[4096];
    // readlink writes no ending NUL, so the string below is built from the returned length n.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string build(exe, static_cast<size_t>(n));
    build = build.substr(0, build.rfind('/'));   // build/tests
    build = build.substr(0, build.rfind('/'));   // build
    std::string classes = build + "/shome/java/classes";
    ASSERT_EQ(access((classes + "/com/dalvarin/tovan/util/ClassUtilities.class").c_str(), R_OK), 0)
        << "the Java helper classes were not built (javac: scripts/install-deps)";
    // Set before the test body makes a Java call, because the first such call starts the VM.
    setenv("TOVAN_JAVA_CLASSPATH", classes.c_str(), 1);
  }
  s_object *list1(s_object *x) {
    s_object *l = alcvec(S_MODE_LIST, 1, ev);
    l->value.tree[0] = x;
    return l;
  }
  s_object *flag(bool b) {
    s_object *f = alcvec(S_MODE_LOGICAL, 1, ev);
    f->value.Long[0] = b;
    return f;
  }
  // Calls the static Integer.parseInt through the engine. The signature is in JNI form: one String
  // in, an int out. The int comes back in value.Long[0], and text that is no number raises an
  // s_unwind.
  s_object *parse_int(const char *text) {
    return S_call_java_method(str("java/lang/Integer"), str("parseInt"), str("(Ljava/lang/String;)I"),
                              list1(str(text)), flag(false));
  }
  // Whether the calling thread is attached to the VM.
  static bool attached() {
    // GetEnv only reports the state and does not attach the thread, so asking leaves what is being
    // tested unchanged. The VM must already be running.
    JNIEnv *env = nullptr;
    return TovanJava_getJavaVM()->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_8) == JNI_OK;
  }
};

// A fresh thread is needed here, because the thread that starts the VM is attached to it from then
// on. Results are kept in locals and checked after the join. The main thread does nothing but wait
// meanwhile, so the two do not use ev at the same time.
TEST_F(JavaCall, AThreadAttachedForACallIsDetachedAfterItAndAfterAnError) {
  ASSERT_EQ(parse_int("41")->value.Long[0], 41);   // starts the VM on this thread
  long value = 0;
  bool before = true, after_call = true, after_error = true, threw = false;
  std::string message;
  std::thread t([&] {
    before = attached();
    value = parse_int("12")->value.Long[0];
    after_call = attached();
    try {
      parse_int("12x");
    } catch (const s_unwind &) {
      // The exception has to be caught inside the thread: one that left the thread function would
      // end the whole program.
      threw = true;
      message = ev->_save_error_buf ? ev->_save_error_buf : "";
    }
    after_error = attached();
  });
  t.join();
  EXPECT_FALSE(before);
  EXPECT_EQ(value, 12);
  EXPECT_FALSE(after_call);
  EXPECT_TRUE(threw);
  EXPECT_NE(message.find("java.lang.NumberFormatException: For input string: \"12x\""), std::string::npos)
      << message;
  EXPECT_FALSE(after_error);
}

// The cache is keyed by the class name with slashes. Attaching a class path leaves the table
// pointer null, not an empty table, so code that reads it must test for null first. The next call
// builds it again.
TEST_F(JavaCall, AttachingAClassPathEmptiesTheClassCache) {
  parse_int("1");
  ASSERT_NE(java_class_table, nullptr);
  EXPECT_EQ(java_class_table->count("java/lang/Integer"), 1u);
  S_java_attach_class_path(str(dir), flag(false));
  EXPECT_EQ(java_class_table, nullptr);
  parse_int("2");
  ASSERT_NE(java_class_table, nullptr);
  EXPECT_EQ(java_class_table->count("java/lang/Integer"), 1u);
}

TEST_F(JavaCall, ClassAndMethodForNativeCallers) {
  int was_attached = 0;
  JNIEnv *env = TovanJava_getEnvInThread(&was_attached);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(was_attached, 0);
  // Failed lookups must set the class to null as well as return null.
  jclass cls = reinterpret_cast<jclass>(&env);   // any non-null value: must be overwritten
  EXPECT_EQ(S_java_get_java_class_method(env, nullptr, "max", "(II)I", 1, &cls), nullptr);
  EXPECT_EQ(cls, nullptr);
  EXPECT_EQ(S_java_get_java_class_method(nullptr, "java/lang/Math", "max", "(II)I", 1, &cls), nullptr);
  // An unknown class leaves no Java exception pending, unlike the missing method further down.
  EXPECT_EQ(S_java_get_java_class_method(env, "no/such/Klass", "max", "(II)I", 1, &cls), nullptr);
  EXPECT_EQ(cls, nullptr);
  EXPECT_FALSE(env->ExceptionCheck());
  jmethodID max = S_java_get_java_class_method(env, "java/lang/Math", "max", "(II)I", 1, &cls);
  ASSERT_NE(max, nullptr);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(env->CallStaticIntMethod(cls, max, 3, 5), 5);
  EXPECT_FALSE(env->ExceptionCheck());
  // the same lookup again answers the cached identifier
  EXPECT_EQ(S_java_get_java_class_method(env, "java/lang/Math", "max", "(II)I", 1, nullptr), max);
  // a missing method: null, with the Java exception left pending
  EXPECT_EQ(S_java_get_java_class_method(env, "java/lang/Math", "nosuch", "()V", 1, &cls), nullptr);
  EXPECT_TRUE(env->ExceptionCheck());
  // Most JNI functions may not be called while an exception is pending, so it is cleared before
  // the next lookup.
  env->ExceptionClear();
  // an instance method
  jclass scls = nullptr;
  // The fifth argument is 0 for an instance method and 1 for a static one.
  jmethodID len = S_java_get_java_class_method(env, "java/lang/String", "length", "()I", 0, &scls);
  ASSERT_NE(len, nullptr);
  jstring s = env->NewStringUTF("four");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(env->CallIntMethod(s, len), 4);
  EXPECT_FALSE(env->ExceptionCheck());
  env->DeleteLocalRef(s);
}

}  // namespace
