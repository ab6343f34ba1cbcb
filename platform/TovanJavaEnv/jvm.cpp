/*
 * jvm.cpp — the Java virtual machine of the Java environment stand-in.
 *
 * The engine reaches Java through three questions: which VM runs in the
 * process, which JNI environment the calling thread has (attaching the
 * thread when it has none), and detaching a thread again.  When no VM runs
 * yet, the first request for an environment starts one: libjvm.so is
 * loaded with dlopen (so the engine starts and runs without Java) from
 *   - the directory TOVAN_JAVA_HOME names, when it is set (and only there);
 *   - otherwise /usr/lib/jvm/default-java, /usr/lib/jvm/java-17-openjdk-amd64
 *     and then JAVA_HOME.
 * When a VM already runs in the process (the engine loaded by a Java
 * program), that VM is used and none is started, unless it is one that
 * S_java_VM_start made and refused for failing its check: then the
 * process has no VM for the engine (a VM cannot be started twice).
 *
 * The VM's class path holds the engine's Java helper classes
 * (TOVAN_JAVA_CLASSPATH, else $SHOME/java/classes) followed by CLASSPATH
 * when that is set.  It runs with reduced signal use (-Xrs), so the
 * engine keeps its own interrupt and termination handling.
 */
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#define TJ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using create_vm_fn = jint (*)(JavaVM **, void **, void *);
using created_vms_fn = jint (*)(JavaVM **, jsize, jsize *);

JavaVM *the_vm = nullptr;
// A VM started in the process that failed its check: it is never taken as
// the process's VM (the engine's Java calls find none).
JavaVM *refused_vm = nullptr;

std::string env_text(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "";
}

// A VM that already runs in the process (libjvm.so loaded by someone else).
JavaVM *running_vm() {
  void *lib = dlopen("libjvm.so", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  auto created = reinterpret_cast<created_vms_fn>(dlsym(lib, "JNI_GetCreatedJavaVMs"));
  JavaVM *vm = nullptr;
  jsize n = 0;
  if (!created || created(&vm, 1, &n) != JNI_OK || n < 1 || vm == refused_vm) vm = nullptr;
  dlclose(lib);
  return vm;
}

void *load_jvm_library() {
  std::vector<std::string> homes;
  std::string own = env_text("TOVAN_JAVA_HOME");
  if (!own.empty()) {
    homes.push_back(own);
  } else {
    homes = {"/usr/lib/jvm/default-java", "/usr/lib/jvm/java-17-openjdk-amd64"};
    std::string jh = env_text("JAVA_HOME");
    if (!jh.empty()) homes.push_back(jh);
  }
  for (const std::string &h : homes) {
    std::string path = h + "/lib/server/libjvm.so";
    if (void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) return lib;
  }
  return nullptr;
}

// True when transparent huge pages are "always" or "madvise" (not "never").
bool huge_pages_offered() {
  std::FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
  if (!f) return false;
  char line[128] = {0};
  bool ok = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  return ok && (std::strstr(line, "[always]") || std::strstr(line, "[madvise]"));
}

JavaVM *start_vm() {
  void *lib = load_jvm_library();
  if (!lib) return nullptr;
  auto create = reinterpret_cast<create_vm_fn>(dlsym(lib, "JNI_CreateJavaVM"));
  if (!create) return nullptr;
  std::string helpers = env_text("TOVAN_JAVA_CLASSPATH");
  if (helpers.empty()) helpers = env_text("SHOME") + "/java/classes";
  std::string user = env_text("CLASSPATH");
  std::string cp = "-Djava.class.path=" + helpers + (user.empty() ? "" : ":" + user);
  // A young generation of fixed, modest size is collected and reused soon, so
  // the arrays made for value conversion land in memory already paged in
  // instead of fresh pages of a large initial heap (a first touch of each
  // page costs more than the copy).  Huge pages cut the faults that remain;
  // the flag is given only where the kernel offers them, as the VM warns on
  // its output otherwise.
  std::vector<std::string> texts = {cp, "-Xrs", "-XX:+UseSerialGC", "-Xmn32m"};
  if (huge_pages_offered()) texts.push_back("-XX:+UseTransparentHugePages");
  std::vector<JavaVMOption> opts(texts.size());
  for (size_t i = 0; i < texts.size(); i++) {
    opts[i].optionString = texts[i].data();
    opts[i].extraInfo = nullptr;
  }
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(opts.size());
  args.options = opts.data();
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM *vm = nullptr;
  JNIEnv *env = nullptr;
  if (create(&vm, reinterpret_cast<void **>(&env), &args) != JNI_OK) return nullptr;
  return vm;
}

}  // namespace

// The process's VM, or null when none has been started.
TJ_EXPORT JavaVM *TovanJava_getJavaVM(void) {
  if (!the_vm) the_vm = running_vm();
  return the_vm;
}

// Records the process's VM (null: there is none).
TJ_EXPORT void TovanJava_setJavaVM(JavaVM *vm) { the_vm = vm; }

// Records that a VM running in the process is not to be used (it failed
// the check made when it was started).
TJ_EXPORT void TovanJava_refuseJavaVM(JavaVM *vm) {
  refused_vm = vm;
  if (the_vm == vm) the_vm = nullptr;
}

// The calling thread's JNI environment (starting the VM when none runs),
// or null when Java cannot be had.  *attached becomes 1 when the thread was
// attached for this request, else 0.
TJ_EXPORT JNIEnv *TovanJava_getEnvInThread(int *attached) {
  if (attached) *attached = 0;
  JavaVM *vm = TovanJava_getJavaVM();
  if (!vm) vm = the_vm = start_vm();
  if (!vm) return nullptr;
  JNIEnv *env = nullptr;
  jint rc = vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_8);
  if (rc == JNI_OK) return env;
  if (rc != JNI_EDETACHED) return nullptr;
  if (vm->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr) != JNI_OK) return nullptr;
  if (attached) *attached = 1;
  return env;
}

// Detaches the calling thread from the VM.
TJ_EXPORT void TovanJava_detachEnvInThread(void) {
  if (JavaVM *vm = TovanJava_getJavaVM()) vm->DetachCurrentThread();
}
