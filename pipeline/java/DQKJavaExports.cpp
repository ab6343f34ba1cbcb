// The JNI exports of libdqkjava: kit libraries registered by file name,
// kit objects created by class name and named by 64-bit tags, their
// properties read and written through chains of Java visitors, text
// converters done by Java objects, and node callbacks forwarded to Java.
//
// Tags are never reused.  An object Java created is owned by Java, which
// destroys it; an object a visitor handed to Java (a node's buffer, a
// pipeline's node) gets a borrowed tag: the kit owns it, so Java may not
// destroy it, and the tag goes when the kit destroys the object (the kit
// core's destroy hook).  Property calls nest (a node callback or a Java
// converter may make another): each depth has its own chain of three
// visitors.  No C++ exception reaches the VM.
//
// The library serves one Java thread at a time: its state, and the JNI
// environment that visitors, converters and nodes use, belong to the
// thread whose call is under way.  A call from another thread meanwhile
// is refused with an IllegalStateException; once the call has returned,
// any thread may make the next.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DQKJava.h"
#include "DQKProc.h"
#include "core/connections/java_text.h"
#include "com_dalvarin_dqkjava_DQKObj.h"

namespace {

constexpr int kMaxLibraries = 999;
constexpr int kMaxDepth = 25;

struct JavaObjectInfo {
  DQKObj *obj;
  int classes;  // index of its class list
  bool owned;   // made by create_dqk_object: Java destroys it
};

std::vector<std::string> library_names;
void *library_handles[kMaxLibraries];
std::vector<std::vector<std::string>> class_lists;
std::vector<char> class_list_kit;  // per class list: it holds "DQKObj"
std::map<int64_t, JavaObjectInfo> tags;
int64_t next_tag = 0;
JavaPropertyInfo *levels[kMaxDepth + 1][3];
int depth = 0;
int deepest = 0;
bool callback_installed = false;
bool verbose = false;
std::set<JavaConverter *> converters;  // the converters this library made

void say(const char *text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// The JNI environment of the thread whose call into the library is under
// way (an environment belongs to one thread), or null between calls.
std::atomic<JNIEnv *> call_owner{nullptr};

[[gnu::noinline, gnu::cold]] void refuseCall(JNIEnv *env) {
  if (env->ExceptionCheck()) return;
  jclass cls = env->FindClass("java/lang/IllegalStateException");
  if (!cls) return;  // its exception is pending instead
  env->ThrowNew(cls, "The kit is busy with a call from another thread: libdqkjava takes one call at a time");
  env->DeleteLocalRef(cls);
}

// Whether the calling thread is the one whose call is under way: every
// export tests this in line (a transform's calls inside a pipeline's run
// are nested calls, the usual case).  Only the holding thread ever stores
// its own environment, so it alone can read it back.
inline bool holdsLibrary(JNIEnv *env) { return call_owner.load(std::memory_order_relaxed) == env; }

// A call of any other thread: between calls it takes the library until
// the call returns and makes it; while another thread's call is under way
// it is refused (the answer `refused`, the exception pending).
template <class R, class F>
[[gnu::noinline]] R outermostCall(JNIEnv *env, R refused, F &&call) {
  JNIEnv *none = nullptr;
  if (!call_owner.compare_exchange_strong(none, env, std::memory_order_acq_rel)) {
    refuseCall(env);
    return refused;
  }
  struct Release {
    ~Release() { call_owner.store(nullptr, std::memory_order_release); }
  } release;
  return call();
}

int internClassList(const std::vector<std::string> &list) {
  for (size_t i = 0; i < class_lists.size(); i++)
    if (class_lists[i] == list) return static_cast<int>(i);
  class_lists.push_back(list);
  class_list_kit.push_back(std::find(list.begin(), list.end(), "DQKObj") != list.end());
  return static_cast<int>(class_lists.size() - 1);
}

bool classListHas(int i, const char *name) {
  if (!name || i < 0 || i >= static_cast<int>(class_lists.size())) return false;
  for (const std::string &c : class_lists[i])
    if (c == name) return true;
  return false;
}

int64_t newObjectTag(DQKObj *obj, int classes, bool owned) {
  int64_t tag = next_tag++;
  tags[tag] = {obj, classes, owned};
  if (classes >= 0 && classes < static_cast<int>(class_list_kit.size()) && class_list_kit[static_cast<size_t>(classes)])
    if (DQKProc *t = dqkjava::javaTransformOf(obj)) dqkjava::javaTransformTagMade(t, tag);
  return tag;
}

// A tag of a live object leaves the registry.
void eraseTag(std::map<int64_t, JavaObjectInfo>::iterator it) {
  if (DQKProc *t = dqkjava::javaTransformOf(it->second.obj)) dqkjava::javaTransformTagGone(t, it->first);
}

// lookupTaggedObject with the class name "DQKObj", as every per-object
// property call asks.  The answers for recent tags are kept, a slot per
// tag's low bits (Java works on a few nodes in turn, many times each),
// until a tag is removed.
struct alignas(32) KitLookup {  // a slot never straddles two cache lines
  int64_t tag = -1;
  DQKObj *obj = nullptr;
  DQKProc *transform = nullptr;  // the object as a Java transform node, or null
};
constexpr int kLookupSlots = 8;
KitLookup kit_lookup[kLookupSlots];

// The registry's answer for a tag not in its slot, kept in the slot.
[[gnu::noinline]] DQKObj *lookupKitObjectSlow(int64_t tag, DQKProc **transform) {
  KitLookup &k = kit_lookup[tag & (kLookupSlots - 1)];
  auto it = tags.find(tag);
  if (it == tags.end()) return nullptr;
  int i = it->second.classes;
  if (i < 0 || i >= static_cast<int>(class_list_kit.size()) || !class_list_kit[static_cast<size_t>(i)]) return nullptr;
  k.tag = tag;
  k.obj = it->second.obj;
  k.transform = dqkjava::javaTransformOf(k.obj);
  *transform = k.transform;
  return k.obj;
}

inline DQKObj *lookupKitObject(int64_t tag, DQKProc **transform) {
  *transform = nullptr;
  if (tag < 0) return nullptr;
  const KitLookup &k = kit_lookup[tag & (kLookupSlots - 1)];
  if (tag == k.tag) {
    *transform = k.transform;
    return k.obj;
  }
  return lookupKitObjectSlow(tag, transform);
}

void forgetKitLookup() {
  for (KitLookup &k : kit_lookup) k = KitLookup();
}

int64_t findObjectTag(DQKObj *obj) {
  for (const auto &e : tags)
    if (e.second.obj == obj) return e.first;
  return -1;
}

// Objects Java destroyed that are still to be freed (destroy_DQKObj).
std::vector<DQKObj *> destroy_pending;

// The kit destroys an object: its tags go (owned ones too, should the kit
// destroy what Java made, so no tag ever names a freed object).
void objectDestroyed(DQKObj *obj) {
  if (!destroy_pending.empty())  // the kit may have got there first
    destroy_pending.erase(std::remove(destroy_pending.begin(), destroy_pending.end(), obj), destroy_pending.end());
  for (auto it = tags.begin(); it != tags.end();) {
    if (it->second.obj == obj) {
      forgetKitLookup();  // (the object's destructor is under way: as a node it has gone already)
      it = tags.erase(it);
    } else {
      ++it;
    }
  }
}

void deleteObjectConverter(DQKObj *obj) {
  auto *c = static_cast<JavaConverter *>(nullptr);
  DQKConverter *had = obj->getConverter();
  obj->setConverter(nullptr);
  for (JavaConverter *j : converters)
    if (static_cast<DQKConverter *>(j) == had) c = j;
  if (c) {  // a converter made elsewhere is not ours to delete
    converters.erase(c);
    delete c;
  }
}

JavaConverter *newConverter(jobject obj) {
  auto *c = new JavaConverter(obj);
  converters.insert(c);
  return c;
}

void destroyTaggedObject(int64_t tag, DQKObj *obj) {
  if (!obj) return;
  forgetKitLookup();
  auto it = tags.find(tag);
  if (it != tags.end()) {
    eraseTag(it);
    tags.erase(it);
  }
  deleteObjectConverter(obj);
  delete obj;
}

// Objects Java destroyed while a call into the library was still running
// (from a transform's processChunk, a converter or a node callback): the
// code on the stack may still be using them (the node's chunk, the
// pipeline's run, a buffer's rows, the converter), so their tags go at
// once and they are freed when the outermost call returns.
[[gnu::noinline, gnu::cold]] void destroyPendingObjects() {
  while (!destroy_pending.empty()) {
    DQKObj *obj = destroy_pending.back();
    destroy_pending.pop_back();  // before the destructor, so the hook finds it gone
    deleteObjectConverter(obj);
    delete obj;
  }
}

// Leaving a call level: the last one frees what was destroyed during it.
inline void leaveLevel() {
  if (--depth == 0 && !destroy_pending.empty()) destroyPendingObjects();
}

void forwardNodeCallback(int value) {
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || env->ExceptionCheck()) return;
  jclass cls = env->FindClass("com/dalvarin/dqkjava/DQKProc");
  if (!cls) {
    dqkjava::markUnchecked();
    return;  // the exception stays pending for the Java caller
  }
  dqkjava::MarkOnExit mark;  // the handler may raise; the exception stays pending
  jmethodID m = env->GetStaticMethodID(cls, "handleCallback", "(I)V");
  if (m) env->CallStaticVoidMethod(cls, m, static_cast<jint>(value));
  env->DeleteLocalRef(cls);
}

// A call nested deeper than the levels of visitors answers null without
// reaching any object; as null is also a set call's answer when it went
// well, the call raises an IllegalStateException too, which reaches the
// outermost Java caller (each level between ends with it pending).
JavaPropertyInfo *pushPropertyLevel(JNIEnv *env) {
  depth++;
  if (depth > kMaxDepth) {
    std::printf("prop_info_stack_overflow: %d\n", depth);
    std::fflush(stdout);
    if (!env->ExceptionCheck()) {
      jclass c = env->FindClass("java/lang/IllegalStateException");
      if (c) {
        env->ThrowNew(c, "property calls nested deeper than 25 levels");
        env->DeleteLocalRef(c);
      }
    }
    dqkjava::markUnchecked();
    return nullptr;
  }
  if (depth > deepest) {
    for (int i = 0; i < 3; i++) levels[depth][i] = new JavaPropertyInfo();
    levels[depth][0]->setNext(levels[depth][1]);
    levels[depth][1]->setNext(levels[depth][2]);
    deepest = depth;
  }
  return levels[depth][0];
}

void popPropertyLevel() {
  leaveLevel();
  if (depth < 0) {
    std::printf("prop_info_stack_underflow: %d\n", depth);
    std::fflush(stdout);
  }
}

// What every property call sets up first: the callback and destroy hooks
// and the JNI environment.
void prepareCall(JNIEnv *env) {
  if (!callback_installed) {
    DQKProc::setCallbackHandler(forwardNodeCallback);
    callback_installed = true;
  }
  DQKObj::setDestroyHook(objectDestroyed);
  JavaPropertyInfo::setJavaPointers(env);
}

void preparePropertyLevel(JNIEnv *env, JavaPropertyInfo *first, const std::string *name, int *code, jobject v1,
                          jobject v2, jobject v3) {
  prepareCall(env);
  // Each visitor's name and cached text are replaced here (the chain was
  // freed at the end of its previous call).
  jobject values[3] = {v1, v2, v3};
  JavaPropertyInfo *p = first;
  for (int i = 0; i < 3 && p; i++, p = p->next()) p->prepare(name, code, values[i]);
}

void dispatchGetProperty(DQKObj *obj, JavaPropertyInfo *info, bool global) {
  if (obj) {
    obj->getProperty(info);
  } else if (!global) {
    info->setPropAsString("unknown.object.error.flag");
  } else if (info->isPropName("debug.dll.flag")) {
    info->setPropAsLogical(verbose ? 1 : 0);
  } else if (info->isPropName("num.tags")) {
    info->setPropAsINT32(static_cast<long>(next_tag));
  } else if (info->isPropName("tag.map.size")) {
    info->setPropAsINT32(static_cast<long>(class_lists.size()));
  }
}

void dispatchSetProperty(DQKObj *obj, JavaPropertyInfo *info, bool global) {
  if (obj) {
    if (info->nameIs("converter", 9)) {
      JavaConverter::checkConverter(dqkjava::getJNIEnv(), info->value());  // refused: the old one stays
      deleteObjectConverter(obj);
      if (info->value()) obj->setConverter(newConverter(info->value()));
    } else {
      obj->setProperty(info);
    }
  } else if (!global) {
    info->setPropAsString("unknown.object.error.flag");
  } else if (info->isPropName("converter")) {
    JavaConverter::checkConverter(dqkjava::getJNIEnv(), info->value());  // refused: the old one stays
    DQKConverter *old = DQKObj::getDefaultConverter();
    DQKObj::setDefaultConverter(nullptr);
    for (JavaConverter *j : converters)
      if (static_cast<DQKConverter *>(j) == old) {
        converters.erase(j);
        delete j;
        break;
      }
    if (info->value()) DQKObj::setDefaultConverter(newConverter(info->value()));
  } else if (info->isPropName("debug.dll.flag")) {
    verbose = info->getPropAsLogical() != 0;
  }
}

// The UTF-8 texts of recent property names, by the identity of their Java
// strings.  Names are nearly always literals, that is the same String
// objects call after call, and a String never changes: a name seen before
// is found by identity tests instead of a conversion.  Two entries per
// slot, the slot chosen by the string's length; an entry holds a global
// reference to its string.  Java code repeats its calls in the same order
// chunk after chunk, so each entry also remembers two entries used after
// it, each with the tag of the call that used it, and those are tried
// first, the one last used with the call's own tag before the other: a
// name followed by different names on different nodes (a read followed by
// a write on one node, by a query on another) finds its successor at the
// first test.  The visitors of a call read the
// name from its entry, which is pinned until the call ends (a nested call
// does not replace it), and the entry keeps the name's code for the
// transform node of this library.
// What a call on the quick way reads comes first, and an entry starts a
// cache line, so that part of it is one line: the rows a chunk moves
// evict these entries between calls, and each line fetched again costs.
struct alignas(64) CachedName {
  jobject ref = nullptr;
  int follow[2] = {-1, -1};          // entries used next
  int64_t follow_tag[2] = {-2, -2};  // the tag of the call that used each last
  int follow_recent = 0;             // the one of the two used last
  int code = JavaPropertyInfo::kCodeUnknown;
  int pins = 0;  // property calls under way with this name
  std::string text;
};
constexpr int kNameSlots = 32;
CachedName name_cache[2 * kNameSlots];
unsigned char name_recent[kNameSlots];  // per slot: the way used last
int name_last = -1;                     // the entry used by the latest call

// Whether the entry holds the string s.
bool holds(JNIEnv *env, int at, jstring s) {
  return at >= 0 && name_cache[at].ref && env->IsSameObject(s, name_cache[at].ref);
}

// The entry of a property name, or -1 when it cannot be had; a name that
// finds both ways of its slot pinned gets its text in *spare instead
// (spare_used true).
int nameEntry(JNIEnv *env, jstring s, int64_t tag, std::string *spare, bool *spare_used) {
  *spare_used = false;
  int at = -1;
  if (name_last >= 0) {
    CachedName &last = name_cache[name_last];
    int first = last.follow_tag[1] == tag ? 1 : 0;
    for (int i = 0; i < 2 && at < 0; i++) {
      int k = first ^ i;
      if (holds(env, last.follow[k], s)) {
        at = last.follow[k];
        last.follow_recent = k;
        last.follow_tag[k] = tag;
      }
    }
  }
  if (at < 0) {
    jsize chars = env->GetStringLength(s);
    int base = 2 * (chars & (kNameSlots - 1));
    for (int i = 0; i < 2 && at < 0; i++)
      if (holds(env, base + i, s)) at = base + i;
    if (at < 0) {
      jsize bytes = env->GetStringUTFLength(s);
      std::string text(static_cast<size_t>(bytes), '\0');
      env->GetStringUTFRegion(s, 0, chars, text.data());  // the whole string: nothing to raise
      int way = name_recent[base / 2] ^ 1;  // the way not used last, unless a call holds it
      if (name_cache[base + way].pins > 0) way ^= 1;
      if (name_cache[base + way].pins > 0) {
        *spare = std::move(text);
        *spare_used = true;
        return -1;
      }
      jobject ref = env->NewGlobalRef(s);
      if (!ref) {  // out of memory: the exception is the Java caller's
        dqkjava::markUnchecked();
        return -1;
      }
      at = base + way;
      CachedName &e = name_cache[at];
      if (e.ref) env->DeleteGlobalRef(e.ref);
      e.ref = ref;
      e.text = std::move(text);
      e.follow[0] = e.follow[1] = -1;
      e.follow_tag[0] = e.follow_tag[1] = -2;
      e.follow_recent = 0;
      e.code = JavaPropertyInfo::kCodeUnknown;
    }
    if (name_last >= 0) {  // the new successor replaces the one used less recently
      CachedName &last = name_cache[name_last];
      int k = last.follow[0] < 0 ? 0 : last.follow_recent ^ 1;
      last.follow[k] = at;
      last.follow_tag[k] = tag;
      last.follow_recent = k;
    }
  }
  name_recent[at / 2] = static_cast<unsigned char>(at & 1);
  name_last = at;
  return at;
}

// Unpins a name entry when its call ends, however it ends.
struct NamePin {
  int at = -1;
  void pin(int e) {
    at = e;
    if (at >= 0) name_cache[at].pins++;
  }
  ~NamePin() {
    if (at >= 0) name_cache[at].pins--;
  }
};

// Names that found no free entry, one per depth.
std::string spare_names[kMaxDepth + 1];

// The calls a Java transform makes on every chunk, on the way that costs
// least: the node's tag found in its slot, the name found as the
// predicted successor of the latest one with one identity test, and the
// name's code (worked out by an earlier call) one the node makes without
// visitors.  Such a call reads no name text and uses no visitors, so it
// neither pins the name nor takes a level of visitors; it still counts in
// the depth, as Java code reached from it (a boxing method) may make
// property calls of its own.  Answers whether the call was made, with the
// answer in *answer; when it was not, *at is the name's entry if the test
// found it (-1 otherwise), for the full call to go on from.
bool quickCall(JNIEnv *env, jlong tag, jstring name, jobject v1, jobject v2, jobject v3, bool set, jobject *answer,
               int *at) {
  *at = -1;
  const KitLookup &k = kit_lookup[tag & (kLookupSlots - 1)];
  if (tag < 0 || k.tag != tag || !k.transform || name_last < 0 || depth >= kMaxDepth) return false;
  CachedName &last = name_cache[name_last];
  int f = last.follow_tag[1] == tag ? 1 : 0;  // the successor last used by this node's calls
  int e = last.follow[f];
  if (e < 0 || !holds(env, e, name)) return false;
  last.follow_recent = f;
  last.follow_tag[f] = tag;
  name_recent[e / 2] = static_cast<unsigned char>(e & 1);
  name_last = e;
  *at = e;
  int code = name_cache[e].code;
  if (code < 0) return false;
  depth++;
  JavaPropertyInfo::setJavaPointers(env);  // the hooks were set by the call that found the code
  bool made;
  try {
    made = dqkjava::javaTransformCall(k.transform, code, set, v1, v2, v3, answer);
  } catch (...) {
    made = true;  // ended by a Java exception, left pending for the caller
    *answer = nullptr;
  }
  leaveLevel();
  return made;
}

// One property call: a fresh level of visitors, the dispatch, the answer.
jobject propertyCall(JNIEnv *env, bool has_tag, jlong tag, jstring name, jobject v1, jobject v2, jobject v3,
                     bool set) {
  if (!holdsLibrary(env)) [[unlikely]]
    return outermostCall(env, jobject(nullptr), [=] { return propertyCall(env, has_tag, tag, name, v1, v2, v3, set); });
  jobject answer = nullptr;
  dqkjava::exception_unchecked = false;  // called from Java: nothing is pending
  int found = -1;
  if (has_tag && name && quickCall(env, tag, name, v1, v2, v3, set, &answer, &found)) {
    if (dqkjava::exception_unchecked && env->ExceptionCheck()) return nullptr;  // pending for the Java caller
    return answer;
  }
  JavaPropertyInfo *first = pushPropertyLevel(env);
  if (first) {
    NamePin pin;
    try {
      DQKProc *transform = nullptr;
      DQKObj *obj = has_tag ? lookupKitObject(tag, &transform) : nullptr;
      const std::string *text = nullptr;
      int *code = nullptr;
      if (name) {
        bool spare = false;
        pin.pin(found >= 0 ? found : nameEntry(env, name, has_tag ? tag : -1, &spare_names[depth], &spare));
        if (pin.at >= 0) {
          text = &name_cache[pin.at].text;
          code = &name_cache[pin.at].code;
        } else if (spare) {
          text = &spare_names[depth];
        }
      }
      // A call on a Java transform node that the quick way missed (its
      // name not the predicted one) may still be one the node makes
      // without visitors.
      bool direct = false;
      if (transform && code && *code >= 0 && found < 0) {
        JavaPropertyInfo::setJavaPointers(env);  // the hooks were set by the call that found the code
        direct = dqkjava::javaTransformCall(transform, *code, set, v1, v2, v3, &answer);
      }
      if (!direct && (text || !name)) {
        preparePropertyLevel(env, first, text, code, v1, v2, v3);
        if (set)
          dispatchSetProperty(obj, first, !has_tag);
        else
          dispatchGetProperty(obj, first, !has_tag);
        first->freeStrings();
        if (first->isSet()) answer = first->value();
      }
    } catch (...) {
      first->freeStrings();
      answer = nullptr;
    }
  }
  popPropertyLevel();
  if (dqkjava::exception_unchecked && env->ExceptionCheck()) return nullptr;  // pending for the Java caller
  return answer;
}

std::string utf_text(JNIEnv *env, jstring s) {
  if (!s) return std::string();
  std::string t;
  if (!java_text::string_text(env, s, &t)) return std::string();
  return t;
}

}  // namespace

namespace dqkjava {

bool quickChunkCalls() { return callback_installed && depth < kMaxDepth; }

int64_t tagForObject(DQKObj *obj, const char *const *classes) {
  if (!obj) return -1;
  int64_t t = findObjectTag(obj);
  if (t >= 0) return t;
  std::vector<std::string> list;
  for (const char *const *c = classes; c && *c; c++) list.emplace_back(*c);
  return newObjectTag(obj, internClassList(list), false);
}

DQKObj *lookupTaggedObject(int64_t tag, const char *cls) {
  if (tag < 0) return nullptr;
  auto it = tags.find(tag);
  if (it == tags.end()) return nullptr;
  if (cls && !classListHas(it->second.classes, cls)) return nullptr;
  return it->second.obj;
}

}  // namespace dqkjava

JNIEXPORT jstring JNICALL Java_com_dalvarin_dqkjava_DQKObj_register_1library_1file_1get_1status(JNIEnv *env, jclass,
                                                                                              jstring file) {
  if (!holdsLibrary(env))
    return outermostCall(env, jstring(nullptr), [=] {
      return Java_com_dalvarin_dqkjava_DQKObj_register_1library_1file_1get_1status(env, nullptr, file);
    });
  try {
    if (verbose) say("calling register library\n");
    // The path as the file system names it: UTF-8, as Linux file names
    // are (a conversion to a single-byte code page would name another
    // file, or none, for any character beyond ASCII).
    std::string name = utf_text(env, file);
    if (env->ExceptionCheck()) return nullptr;
    if (name.empty()) {
      if (verbose) say("null library string\n");
      return env->NewStringUTF("null library string");
    }
    if (verbose) {
      std::printf("num registered libraries: %d\n", static_cast<int>(library_names.size()));
      std::fflush(stdout);
    }
    for (const std::string &n : library_names)
      if (n == name) {
        if (verbose) {
          std::printf("library already registered: %s\n", name.c_str());
          std::fflush(stdout);
        }
        return env->NewStringUTF("library already registered");
      }
    if (verbose) {
      std::printf("register library: new library %s\n", name.c_str());
      std::fflush(stdout);
    }
    size_t slot = library_names.size();
    if (slot >= static_cast<size_t>(kMaxLibraries)) return env->NewStringUTF("too many libraries registered");
    library_handles[slot] = dlopen(name.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    if (!library_handles[slot]) {
      const char *why = dlerror();
      std::printf("error loading library %s\n", name.c_str());
      std::printf("Error was: %s\n", why ? why : "");
      std::fflush(stdout);
      return env->NewStringUTF("error loading library");
    }
    if (verbose) {
      std::printf("loaded library %s\n", name.c_str());
      std::fflush(stdout);
    }
    library_names.push_back(name);
    return env->NewStringUTF("");
  } catch (...) {
    return nullptr;
  }
}

JNIEXPORT jstring JNICALL Java_com_dalvarin_dqkjava_DQKObj_register_1library_1file(JNIEnv *env, jclass cls,
                                                                                  jstring file) {
  return Java_com_dalvarin_dqkjava_DQKObj_register_1library_1file_1get_1status(env, cls, file);
}

JNIEXPORT jstring JNICALL Java_com_dalvarin_dqkjava_DQKObj_set_1up_1library_1path(JNIEnv *env, jclass, jstring) {
  return env->NewStringUTF("");
}

JNIEXPORT jlong JNICALL Java_com_dalvarin_dqkjava_DQKObj_create_1dqk_1object(JNIEnv *env, jclass, jobjectArray names) {
  if (!holdsLibrary(env))
    return outermostCall(env, jlong(-1), [=] { return Java_com_dalvarin_dqkjava_DQKObj_create_1dqk_1object(env, nullptr, names); });
  try {
    jsize n = names ? env->GetArrayLength(names) : 0;
    if (n <= 0) return -1;
    std::vector<std::string> list;
    for (jsize i = 0; i < n; i++) {
      auto s = static_cast<jstring>(env->GetObjectArrayElement(names, i));
      if (env->ExceptionCheck()) return -1;
      list.push_back(utf_text(env, s));
      if (s) env->DeleteLocalRef(s);
      if (env->ExceptionCheck()) return -1;
    }
    int classes = internClassList(list);
    std::string factory = "dqk_s_create_" + list[0];
    int tried = 0;
    void *fn = nullptr;
    for (size_t i = 0; i < library_names.size() && !fn; i++) {
      if (!library_handles[i]) continue;
      tried++;
      fn = dlsym(library_handles[i], factory.c_str());
    }
    if (!fn) {
      std::printf("Can't find creation function %s (%d libraries, %d handles)\n", factory.c_str(),
                  static_cast<int>(library_names.size()), tried);
      std::fflush(stdout);
      return -1;
    }
    DQKObj::setDestroyHook(objectDestroyed);
    void *obj = nullptr;
    reinterpret_cast<void (*)(void **)>(fn)(&obj);
    if (!obj) return -1;
    return newObjectTag(static_cast<DQKObj *>(obj), classes, true);
  } catch (...) {
    return -1;
  }
}

// The property exports of the Java methods get_property and set_property.
// DQKObj.java's own get_property and set_property are Java methods that
// reach them through full_get_property and full_set_property (below), so
// the header does not declare them.
extern "C" {
JNIEXPORT jobject JNICALL Java_com_dalvarin_dqkjava_DQKObj_get_1property(JNIEnv *, jclass, jlong, jstring, jobject,
                                                                        jobject, jobject);
JNIEXPORT jobject JNICALL Java_com_dalvarin_dqkjava_DQKObj_set_1property(JNIEnv *, jclass, jlong, jstring, jobject,
                                                                        jobject, jobject);
}

JNIEXPORT jobject JNICALL Java_com_dalvarin_dqkjava_DQKObj_get_1property(JNIEnv *env, jclass, jlong tag, jstring name,
                                                                        jobject v1, jobject v2, jobject v3) {
  return propertyCall(env, true, tag, name, v1, v2, v3, false);
}

JNIEXPORT jobject JNICALL Java_com_dalvarin_dqkjava_DQKObj_set_1property(JNIEnv *env, jclass, jlong tag, jstring name,
                                                                        jobject v1, jobject v2, jobject v3) {
  return propertyCall(env, true, tag, name, v1, v2, v3, true);
}

JNIEXPORT jobject JNICALL Java_com_dalvarin_dqkjava_DQKObj_full_1get_1property(JNIEnv *env, jclass cls, jlong tag,
                                                                             jstring name, jobject v1, jobject v2,
                                                                             jobject v3) {
  return Java_com_dalvarin_dqkjava_DQKObj_get_1property(env, cls, tag, name, v1, v2, v3);
}

JNIEXPORT jobject JNICALL Java_com_dalvarin_dqkjava_DQKObj_full_1set_1property(JNIEnv *env, jclass cls, jlong tag,
                                                                             jstring name, jobject v1, jobject v2,
                                                                             jobject v3) {
  return Java_com_dalvarin_dqkjava_DQKObj_set_1property(env, cls, tag, name, v1, v2, v3);
}

// The per-chunk calls of a Java transform, made by DQKObj.java with plain
// values when the values are plain boxes: the node gets the values the
// full call would read from the boxes, and Java boxes the answer as the
// visitor would.  No value has to be asked of the VM and no name read.
// Each answers that it was not made (NOT_MADE, false) unless the tag
// names a Java transform node of this library and a full call has been
// made before (which sets the hooks); Java then makes the full call.
namespace {
constexpr jlong kNotMade = INT64_MIN;  // DQKObj.NOT_MADE

inline DQKProc *chunkNode(JNIEnv *env, jlong tag) {
  dqkjava::exception_unchecked = false;  // called from Java: nothing is pending
  if (!callback_installed || depth >= kMaxDepth) return nullptr;
  DQKProc *node;
  lookupKitObject(tag, &node);
  if (node) JavaPropertyInfo::setJavaPointers(env);
  return node;
}
}  // namespace

JNIEXPORT jlong JNICALL Java_com_dalvarin_dqkjava_DQKObj_chunk_1get(JNIEnv *env, jclass, jlong tag, jint op,
                                                                    jint index) {
  if (op < 0 || op >= dqkjava::N_CHUNK_GETS) return kNotMade;
  if (!holdsLibrary(env)) [[unlikely]]  // refused: the exception reaches the Java caller
    return outermostCall(env, jlong(0), [=] { return Java_com_dalvarin_dqkjava_DQKObj_chunk_1get(env, nullptr, tag, op, index); });
  try {
    DQKProc *node = chunkNode(env, tag);
    return node ? dqkjava::javaTransformGet(node, op, index) : kNotMade;
  } catch (...) {
    return kNotMade;  // no memory for the chunk entry: the full call answers
  }
}

JNIEXPORT jboolean JNICALL Java_com_dalvarin_dqkjava_DQKObj_chunk_1set(JNIEnv *env, jclass, jlong tag, jint op, jint a,
                                                                       jint b) {
  if (op != dqkjava::SET_INPUT_RELEASE && op != dqkjava::SET_OUTPUT_RELEASE && op != dqkjava::SET_NEXT_DONE)
    return JNI_FALSE;
  if (!holdsLibrary(env)) [[unlikely]]  // refused: the exception reaches the Java caller
    return outermostCall(env, jboolean(JNI_TRUE), [=] { return Java_com_dalvarin_dqkjava_DQKObj_chunk_1set(env, nullptr, tag, op, a, b); });
  try {
    DQKProc *node = chunkNode(env, tag);
    if (!node) return JNI_FALSE;
    dqkjava::javaTransformSet(node, op, a, b);
    return JNI_TRUE;
  } catch (...) {
    return JNI_FALSE;  // no memory for the chunk entry: the full call answers
  }
}

JNIEXPORT jboolean JNICALL Java_com_dalvarin_dqkjava_DQKObj_chunk_1doubles(JNIEnv *env, jclass, jlong tag, jint op,
                                                                           jint index, jint column, jdoubleArray x,
                                                                           jint length) {
  if (op != dqkjava::SET_READ_DOUBLES && op != dqkjava::SET_WRITE_DOUBLES) return JNI_FALSE;
  if (!holdsLibrary(env)) [[unlikely]]  // refused: the exception reaches the Java caller
    return outermostCall(env, jboolean(JNI_TRUE), [=] {
      return Java_com_dalvarin_dqkjava_DQKObj_chunk_1doubles(env, nullptr, tag, op, index, column, x, length);
    });
  DQKProc *node = chunkNode(env, tag);
  if (!node) return JNI_FALSE;
  // Counted in the depth, as Java code reached from it (a converter) may
  // make property calls of its own.
  depth++;
  try {
    dqkjava::javaTransformDoubles(node, op, index, column, x, length);
  } catch (...) {
    // ended by a Java exception, left pending for the caller
  }
  leaveLevel();
  return JNI_TRUE;
}

JNIEXPORT jobject JNICALL Java_com_dalvarin_dqkjava_DQKObj_get_1global_1property(JNIEnv *env, jclass, jstring name,
                                                                                jobject v1, jobject v2, jobject v3) {
  return propertyCall(env, false, -1, name, v1, v2, v3, false);
}

JNIEXPORT jobject JNICALL Java_com_dalvarin_dqkjava_DQKObj_set_1global_1property(JNIEnv *env, jclass, jstring name,
                                                                                jobject v1, jobject v2, jobject v3) {
  return propertyCall(env, false, -1, name, v1, v2, v3, true);
}

JNIEXPORT jboolean JNICALL Java_com_dalvarin_dqkjava_DQKObj_is_1tag_1valid(JNIEnv *env, jclass, jlong tag) {
  if (!holdsLibrary(env))
    return outermostCall(env, jboolean(JNI_FALSE), [=] { return Java_com_dalvarin_dqkjava_DQKObj_is_1tag_1valid(env, nullptr, tag); });
  return dqkjava::lookupTaggedObject(tag, "DQKObj") ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_com_dalvarin_dqkjava_DQKObj_get_1first_1class_1from_1tag(JNIEnv *env, jclass, jlong tag) {
  if (!holdsLibrary(env))
    return outermostCall(env, jstring(nullptr), [=] {
      return Java_com_dalvarin_dqkjava_DQKObj_get_1first_1class_1from_1tag(env, nullptr, tag);
    });
  auto it = tag >= 0 ? tags.find(tag) : tags.end();
  const char *name = "";
  if (it != tags.end() && it->second.classes >= 0 && it->second.classes < static_cast<int>(class_lists.size()) &&
      !class_lists[it->second.classes].empty())
    name = class_lists[it->second.classes][0].c_str();
  return env->NewStringUTF(name);
}

JNIEXPORT void JNICALL Java_com_dalvarin_dqkjava_DQKObj_destroy_1DQKObj(JNIEnv *env, jclass, jlong tag) {
  if (!holdsLibrary(env)) {
    outermostCall(env, 0, [=] {
      Java_com_dalvarin_dqkjava_DQKObj_destroy_1DQKObj(env, nullptr, tag);
      return 0;
    });
    return;
  }
  try {
    // Any object Java made, whatever its class list: one whose list lacks
    // "DQKObj" is no valid tag for property calls, but Java still owns it.
    DQKObj *obj = dqkjava::lookupTaggedObject(tag, nullptr);
    if (!obj) return;
    if (!tags[tag].owned) {
      // The kit owns it (a node's buffer, a pipeline's node): destroying it
      // here would leave the kit holding a freed object.
      std::printf("destroy_DQKObj: tag %ld names an object the kit owns\n", static_cast<long>(tag));
      std::fflush(stdout);
      return;
    }
    JavaPropertyInfo::setJavaPointers(env);  // converters let go of their references
    if (depth > 0) {
      if (!obj->isDestroyPending()) {
        destroy_pending.push_back(obj);
        obj->markDestroyPending();
      }
      forgetKitLookup();
      eraseTag(tags.find(tag));
      tags.erase(tag);
      return;
    }
    destroyTaggedObject(tag, obj);
  } catch (...) {
  }
}

JNIEXPORT jlong JNICALL Java_com_dalvarin_dqkjava_DQKObj_get_1data_1storage(JNIEnv *, jclass) { return -1; }
