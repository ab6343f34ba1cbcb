// Shared by the model-node tests: a map-free property visitor holding one
// value of any of the kit's kinds, property helpers, and the factories of
// libdqkmisc.so found through dlsym, as a host finds them.
#ifndef VOREL_TEST_NODE_UTIL_H
#define VOREL_TEST_NODE_UTIL_H

#include "DQKBuf.h"
#include "DQKProc.h"
#include "DQKPropertyInfo.h"

#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace nodetest {
// One property: a name and a value of one of the kit's kinds.
class Prop : public DQKPropertyInfo {
public:
  explicit Prop(const char* name) : name_(name) {}
  const char* getPropName() override { return name_.c_str(); }
  bool isPropName(const char* n) override { return name_ == n; }
  long getPropAsINT32() override { return (long)num; }
  void setPropAsINT32(long v) override { num = (double)v; }
  int64_t getPropAsINT64() override { return (int64_t)num; }
  void setPropAsINT64(int64_t v) override { num = (double)v; }
  double getPropAsDouble() override { return num; }
  void setPropAsDouble(double v) override { num = v; }
  int getPropAsLogical() override { return (int)num; }
  void setPropAsLogical(int v) override { num = v; }
  const char* getPropAsString() override { return text.c_str(); }
  void setPropAsString(const char* v) override {
    text = v ? v : "";
    hasText = true;
  }
  DQKBuf* getPropAsDQKBuf() override { return buf; }
  void setPropAsDQKBuf(DQKBuf* v) override { buf = v; }
  DQKProc* getPropAsDQKProc() override { return nullptr; }
  void setPropAsDQKProc(DQKProc*) override {}
  DQKPropertyInfo* getNextProp() override { return nullptr; }
  void setPropToUnknownPropertyFlag() override { unknown = true; }
  void* getPropAsObject() override { return nullptr; }
  void* getPropAsObjectEnv() override { return nullptr; }
  const char* getPropAsObjectType() override { return ""; }
  void setPropAsObject(void*) override {}

  std::string name_, text;
  double num = 0;
  DQKBuf* buf = nullptr;
  bool hasText = false, unknown = false;
};

// A property followed by another (for properties that take two or three
// values: "define.output", "set.factor.column.levels", ...).
class Linked : public Prop {
public:
  Linked(const char* name, Prop* next) : Prop(name), next_(next) {}
  DQKPropertyInfo* getNextProp() override { return next_; }

private:
  Prop* next_;
};

inline void set(DQKObj* o, const char* name, const std::string& text) {
  Prop p(name);
  p.text = text;
  o->setProperty(&p);
}
inline void set(DQKObj* o, const char* name, double v) {
  Prop p(name);
  p.num = v;
  o->setProperty(&p);
}
inline std::string getText(DQKObj* o, const char* name) {
  Prop p(name);
  o->getProperty(&p);
  return p.text;
}

typedef void (*Factory)(void**);

inline Factory factory(const char* name) {
  char exe[PATH_MAX];
  ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
  exe[k > 0 ? k : 0] = 0;
  std::string dir(exe);
  dir = dir.substr(0, dir.find_last_of('/'));
  static void* lib = dlopen((dir + "/../libdqkmisc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(lib, nullptr) << dlerror();
  return lib ? (Factory)dlsym(lib, name) : nullptr;
}

// The error of a node that passes over its data several times when the
// input in the slot cannot be read again: a buffer in memory, or (written)
// a file-backed buffer being written.
inline std::string notReadAgain(long slot, bool written = false) {
  return "input " + std::to_string(slot) + " must be read several times, which a " +
         (written ? "file-backed buffer being written" : "buffer in memory") +
         " cannot do: this node needs a file-backed buffer reading its row file";
}

}  // namespace nodetest

#endif
