// Handles from S: the registry from tags to kit objects, the property
// visitor whose values are S objects, and the entry points that S code
// calls with .Call.  A handle is an S object of class "dqkHandle" whose
// "dqk.tag" slot keys the registry; which kit class an object is decided
// from the object itself, never from the handle's class slot, and only
// live kit objects are registered.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "DQKBuf.h"
#include "DQKEVEngine.h"
#include "DQKPipeline.h"
#include "DQKProc.h"
#include "KVRWrappers.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"

using namespace dqkev;

namespace {

std::map<int64_t, DQKObj *> &registry() {
  static std::map<int64_t, DQKObj *> *r = new std::map<int64_t, DQKObj *>();
  return *r;
}
// Tags count up from a number drawn once a process: a multiple of 2^32
// from 2^32 to 2^52.  Handles live on in the working data after their
// session has ended; with tags counted from 0 in every session an old
// handle would name whichever object of the new session took its number
// (and a destroy through it destroy that object).  Numbers from another
// session now (all but certainly) name nothing.
int64_t firstTag() {
  std::random_device rd;
  const uint64_t r = ((uint64_t)rd() << 32 | rd()) ^ (uint64_t)getpid() ^
                     (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
  return (int64_t)((r % (1u << 20)) + 1) << 32;
}
int64_t nextTag = firstTag();
char *validationString = nullptr;

// Calls from S into the kit still running (a property call: a pipeline's
// run, a node's chunk, which may run S code that calls back), and the
// objects S destroyed during them.  Those are unregistered at once, so no
// handle reaches them, and marked, so the run ends; they are freed when
// the outermost call has returned, as the code on the stack may still be
// using them.
int callDepth = 0;
std::vector<DQKObj *> destroyPending;

int64_t registerObject(DQKObj *obj) {
  registry()[nextTag] = obj;
  return nextTag++;
}

int64_t findTagOfObject(const DQKObj *obj) {
  for (auto &e : registry())
    if (e.second == obj)
      return e.first;
  return -1;
}

// Removes every tag of the object, so that no handle is left on freed memory.
void unregisterObject(const DQKObj *obj) {
  for (auto it = registry().begin(); it != registry().end();)
    it = it->second == obj ? registry().erase(it) : std::next(it);
}

// The kit object of a handle, or null when the value is no "dqkHandle" or
// its tag is not registered.
DQKObj *lookupHandle(s_object *handle) {
  KVRchkHandle h(handle, 0);
  if (!h.IsValid())
    return nullptr;
  KVRinteger tag = h.getTag(false);
  if (!tag.IsValid() || tag.Length() < 1)
    return nullptr;
  auto it = registry().find((int64_t)(long)tag[0]);
  return it == registry().end() ? nullptr : it->second;
}

// A new handle on the object (registered first when it is not yet), with
// the validation string, its tag and the class names; the engine's NULL
// for a null object.
s_object *makeHandleForObject(DQKObj *obj, std::initializer_list<const char *> classNames) {
  if (!obj || obj->isDestroyPending())   // a destroyed object gets no handle again
    return blt_in_NULL;
  int64_t tag = findTagOfObject(obj);
  if (tag < 0)
    tag = registerObject(obj);
  std::vector<const char *> names(classNames);
  names.push_back(nullptr);
  KVRevaluator ev;
  ev.Init();
  if (!ev.IsOpen())
    ev.Open(1);
  try {
    KVRchkHandle h("dqkHandle");
    h.setValidation(validationString, true);
    h.setTag((long)tag, true);
    h.setDQKClass(names.data(), true);
    return ev.CloneIfNeeded(h.Detach(0));
  } catch (KVRexception &e) {
    e.Print();
    return blt_in_NULL;
  }
}

// Frees the objects destroyed while calls were running, in the order they
// were destroyed (a pipeline's buffers, then its nodes, then itself).
[[gnu::noinline, gnu::cold]] void freeDestroyPending() {
  std::vector<DQKObj *> objs;
  objs.swap(destroyPending);
  for (DQKObj *obj : objs) {
    unregisterObject(obj);
    delete obj;
  }
}

// Counts a call from S into the kit; the outermost one frees on return what
// was destroyed during it.  A call left by an unwind (an interrupt, the
// session ending) keeps them for the next outermost call, so that no S code
// is run from a destructor while the stack unwinds.
class CallLevel {
public:
  CallLevel() : unwinding(std::uncaught_exceptions()) {
    if (callDepth == 0 && !destroyPending.empty())
      freeDestroyPending();
    callDepth++;
  }
  ~CallLevel() {
    if (--callDepth == 0 && !destroyPending.empty() && std::uncaught_exceptions() == unwinding)
      freeDestroyPending();
  }
  CallLevel(const CallLevel &) = delete;
  CallLevel &operator=(const CallLevel &) = delete;

private:
  int unwinding;
};

// Unregisters and deletes a node or buffer (null: nothing); during a call
// into the kit it is unregistered and marked, and freed after the call.
// One already marked is left to that (a pipeline may still list it).
void destroyObject(DQKObj *obj) {
  if (!obj || obj->isDestroyPending())
    return;
  unregisterObject(obj);
  if (callDepth > 0) {
    obj->markDestroyPending();
    destroyPending.push_back(obj);
    return;
  }
  delete obj;
}
void destroyProcObject(DQKProc *proc) { destroyObject(proc); }
void destroyBufObject(DQKBuf *buf) { destroyObject(buf); }

// Unregisters and deletes a pipeline; with `deep` its buffers and then its
// nodes first (each unregistered and deleted).  Without it the nodes and
// buffers stay alive and registered.
void destroyPipelineObject(DQKPipeline *p, long deep) {
  if (!p)
    return;
  unregisterObject(p);
  if (deep) {
    std::vector<DQKBuf *> bufs;
    std::vector<DQKProc *> procs;
    for (long i = 0; i < p->getNumBufs(); i++)
      bufs.push_back(p->getBuf(i));
    for (long i = 0; i < p->getNumProcs(); i++)
      procs.push_back(p->getProc(i));
    for (DQKBuf *b : bufs)
      destroyBufObject(b);
    for (DQKProc *n : procs)
      destroyProcObject(n);
  }
  destroyObject(p);
}

// The kit kind of an object, as a handle's class names give it.
const char *kindOf(DQKObj *obj) {
  if (dynamic_cast<DQKBuf *>(obj))
    return "DQKBuf";
  if (dynamic_cast<DQKProc *>(obj))
    return "DQKProc";
  if (dynamic_cast<DQKPipeline *>(obj))
    return "DQKPipeline";
  return "DQKObj";
}

// The property visitor over S values.
class TovanPropertyInfo : public DQKPropertyInfo {
public:
  const char *propName = nullptr;
  s_object *propValue = nullptr;
  TovanPropertyInfo *nextProp = nullptr;

  const char *getPropName() override { return propName; }
  bool isPropName(const char *name) override { return name && propName && !std::strcmp(name, propName); }
  // Refuses the value: an error of the call naming the property.  Thrown
  // before the kit object acts on the value, so what it had stays.
  [[noreturn]] void refuse(const std::string &what) const {
    throw std::invalid_argument(std::string("the value of property \"") + (propName ? propName : "") + "\" " + what);
  }
  // The value coerced to a mode.  Only data (or NULL) is coerced: the
  // coercion of a function or a list of such would stop with an engine
  // error, and that error's unwinding must not pass through the kit's own
  // handlers (which would swallow it and leave the engine's state half
  // unwound).  Anything else is refused with an error of the call.
  s_object *coerced(int mode, const char *what) const {
    if (propValue) {
      const long m = propValue->mode;
      if (!(m == S_MODE_NULL || m == S_MODE_LOGICAL || m == S_MODE_INTEGER || m == S_MODE_SINGLE ||
            m == S_MODE_NUMERIC || m == S_MODE_CHARACTER || m == S_MODE_COMPLEX))
        refuse(std::string("must be ") + what);
    }
    s_object *v = asMode(propValue, mode, what);
    // A text that reads as no number (or no logical value) is a value of
    // the wrong kind, not a missing one: refused rather than handed on as NA.
    if (propValue && propValue->mode == S_MODE_CHARACTER && mode != S_MODE_CHARACTER && objectLength(v) > 0 &&
        (mode == S_MODE_NUMERIC ? std::isnan(v->value.Double[0]) : v->value.Long[0] == S_INT_NA))
      refuse(std::string("must be ") + what + " (a text that is no " +
             (mode == S_MODE_LOGICAL ? "logical value" : "number") + " was given)");
    return v;
  }
  // ", not NA" or ", not NaN" when the value given is one, else nothing:
  // what a refused number is named by.
  std::string givenMissing() const {
    if (!propValue || objectLength(propValue) < 1)
      return "";
    const long m = propValue->mode;
    if ((m == S_MODE_INTEGER || m == S_MODE_LOGICAL) && propValue->value.Long[0] == S_INT_NA)
      return ", not NA";
    if (m == S_MODE_NUMERIC && std::isnan(propValue->value.Double[0])) {
      uint64_t bits;
      std::memcpy(&bits, &propValue->value.Double[0], sizeof bits);
      return bits == (uint64_t)S_INT_NA ? ", not NA" : ", not NaN";   // numeric NA has the integer NA's bits
    }
    return "";
  }
  // The kit's INT32 is a 32-bit value (a Java client cannot give another):
  // NA and numbers beyond 32 bits are refused rather than handed on as
  // counts or indexes of billions.
  long getPropAsINT32() override {
    s_object *v = coerced(S_MODE_INTEGER, "integer");
    if (objectLength(v) < 1)
      return 0;
    const long x = (long)v->value.Long[0];
    if (x == (long)S_INT_NA || x < INT32_MIN || x > INT32_MAX)
      refuse("must be an integer from -2147483648 to 2147483647" + givenMissing());
    return x;
  }
  void setPropAsINT32(long value) override { propValue = newIntegerScalar(value); }
  // NA, NaN and infinite values have no whole number, nor do numbers beyond
  // 64 bits: refused (they read as 0 before, and an "execute" of 0 runs a
  // pipeline to its end).
  int64_t getPropAsINT64() override {
    const double d = getPropAsDouble();
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
      refuse("must be a whole number from -2^63 to 2^63" + givenMissing());
    return (int64_t)std::trunc(d);
  }
  void setPropAsINT64(int64_t value) override { setPropAsDouble((double)value); }
  double getPropAsDouble() override {
    s_object *v = coerced(S_MODE_NUMERIC, "numeric");
    return objectLength(v) > 0 ? v->value.Double[0] : 0.0;
  }
  void setPropAsDouble(double value) override { propValue = newNumericScalar(value); }
  int getPropAsLogical() override {
    s_object *v = coerced(S_MODE_LOGICAL, "logical");
    return objectLength(v) > 0 ? (int)(v->value.Long[0] & 0xffffffff) : 0;
  }
  void setPropAsLogical(int value) override { propValue = newLogicalScalar(value); }
  const char *getPropAsString() override {
    s_object *v = coerced(S_MODE_CHARACTER, "character");
    return objectLength(v) > 0 ? v->value.Char[0] : nullptr;
  }
  void setPropAsString(const char *value) override { propValue = chr(value ? value : ""); }
  // The kit object of the kind that the value designates.  NULL stands for
  // none (a node's slot emptied); anything else must be a handle on a live
  // object of the kind, else the call is refused, so that a slot or list
  // keeps what it had instead of being emptied.
  template <class T> T *handleValue(const char *kind) const {
    if (!propValue || propValue->mode == S_MODE_NULL)
      return nullptr;
    if (!KVRchkHandle(propValue, 0).IsValid())
      refuse(std::string("must be a handle on a ") + kind + " or NULL");
    DQKObj *obj = lookupHandle(propValue);
    if (!obj)
      refuse(std::string("is a handle whose object no longer exists (a ") + kind + " was wanted)");
    T *t = dynamic_cast<T *>(obj);
    if (!t)
      refuse(std::string("must be a handle on a ") + kind + ", not on a " + kindOf(obj));
    return t;
  }
  DQKBuf *getPropAsDQKBuf() override { return handleValue<DQKBuf>("DQKBuf"); }
  void setPropAsDQKBuf(DQKBuf *value) override { propValue = makeHandleForObject(value, {"DQKBuf", "DQKObj"}); }
  DQKProc *getPropAsDQKProc() override { return handleValue<DQKProc>("DQKProc"); }
  void setPropAsDQKProc(DQKProc *value) override { propValue = makeHandleForObject(value, {"DQKProc", "DQKObj"}); }
  DQKPropertyInfo *getNextProp() override { return nextProp; }
  void setPropToUnknownPropertyFlag() override { setPropAsString("unknown.property.error.flag"); }
  void *getPropAsObject() override { return propValue; }
  void *getPropAsObjectEnv() override { return nullptr; }
  const char *getPropAsObjectType() override { return "tovan"; }
  void setPropAsObject(void *value) override { propValue = static_cast<s_object *>(value); }
};

// The pipeline's stop check: an interrupt typed during a run that a call
// from S started ends it (runs driven from elsewhere are left alone).
bool stopRun() { return callDepth > 0 && interruptPending(); }

s_object *propertyCall(bool set, s_object *handle, s_object *name, s_object *v1, s_object *v2, s_object *v3) {
  if (callDepth == 0)
    takeInterrupt();   // one stopped outside any call from S is not this call's
  CallLevel level;
  DQKPipeline::setStopCheck(stopRun);
  DQKObj *obj = lookupHandle(handle);
  s_object *nm = asMode(name, S_MODE_CHARACTER, "character");
  if (!obj || objectLength(nm) < 1)
    return S_void;
  TovanPropertyInfo head, second, third;   // one chain per call: a property may run S code that calls back
  head.nextProp = &second;
  second.nextProp = &third;
  for (TovanPropertyInfo *p : {&head, &second, &third})
    p->propName = nm->value.Char[0];
  head.propValue = v1;
  second.propValue = v2;
  third.propValue = v3;
  std::string refused;
  try {
    if (set)
      obj->setProperty(&head);
    else
      obj->getProperty(&head);
  } catch (const std::invalid_argument &e) {
    refused = e.what();
  }
  if (takeInterrupt())
    raiseTakenInterrupt();   // S code the call ran was interrupted: so is the call
  if (!refused.empty())
    S_error("%s", refused.c_str());
  return head.propValue ? head.propValue : S_void;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) s_object *dqk_s_make_new_obj_tag(s_object *address, s_object *classes) {
  (void)classes;
  void *p = nullptr;
  if (address && (address->mode == S_MODE_NUMERIC || address->mode == S_MODE_INTEGER) && address->length >= 1)
    std::memcpy(&p, address->value.Double, sizeof p);
  if (!p || !DQKObj::isLiveObject(p) || static_cast<DQKObj *>(p)->isDestroyPending())
    S_error("dqk_s_make_new_obj_tag: the address is not that of a live pipeline kit object");
  KVRinteger tag(newIntegerScalar(0), 1);
  tag[0] = (long)registerObject(static_cast<DQKObj *>(p));
  return tag.Object();
}

__attribute__((visibility("default"))) s_object *dqk_s_get_validation_string() {
  return validationString ? chr(validationString) : S_void;
}

__attribute__((visibility("default"))) s_object *dqk_s_set_validation_string(s_object *text) {
  KVRcharacter v(asMode(text, S_MODE_CHARACTER, "character"), 0);
  DQKObj::releaseString(validationString);
  validationString = v.IsValid() && v.Length() > 0 ? DQKObj::copyString(v[0]) : nullptr;
  return S_void;
}

__attribute__((visibility("default"))) s_object *dqk_s_set_tovan_property(s_object *h, s_object *name, s_object *v1,
                                                                          s_object *v2, s_object *v3) {
  return propertyCall(true, h, name, v1, v2, v3);
}

__attribute__((visibility("default"))) s_object *dqk_s_get_tovan_property(s_object *h, s_object *name, s_object *v1,
                                                                          s_object *v2, s_object *v3) {
  return propertyCall(false, h, name, v1, v2, v3);
}

__attribute__((visibility("default"))) s_object *dqk_s_is_obj_valid(s_object *h) {
  return newLogicalScalar(lookupHandle(h) ? 1 : 0);
}

__attribute__((visibility("default"))) s_object *dqk_s_destroy_proc(s_object *h) {
  if (DQKProc *p = dynamic_cast<DQKProc *>(lookupHandle(h)))
    destroyProcObject(p);
  return S_void;
}

__attribute__((visibility("default"))) s_object *dqk_s_destroy_buf(s_object *h) {
  if (DQKBuf *b = dynamic_cast<DQKBuf *>(lookupHandle(h)))
    destroyBufObject(b);
  return S_void;
}

__attribute__((visibility("default"))) s_object *dqk_s_destroy_pipeline(s_object *h, s_object *deep) {
  DQKPipeline *p = dynamic_cast<DQKPipeline *>(lookupHandle(h));
  if (!p)
    return S_void;
  s_object *d = asMode(deep, S_MODE_LOGICAL, "logical");
  destroyPipelineObject(p, objectLength(d) > 0 && d->value.Long[0] == 1 ? 1 : 0);
  return S_void;
}

}  // extern "C"
