// KVRWrappers.cpp — the wrappers over the engine's allocation, copying and
// class functions.
#include "KVRWrappers.h"

#include <cstdio>
#include <cstring>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/object.h"
#include "core/memory/refcount.h"

KVRexception::~KVRexception() = default;

void KVRexception::Print() const {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", m_text.empty() ? "engine object error" : m_text.c_str());
}

KVRengineException::KVRengineException() : KVRexception("engine error") {}

void KVRengineException::Print() const {}   // the engine has reported the error itself

KVRobject::KVRobject(const char *className) {
  if (className)
    Attach(new_S_object(make_class_and_rep(className)), 1);
}

KVRobject::~KVRobject() { m_object = nullptr; }

void KVRobject::Attach(s_object *object, int flag) {
  m_object = object;
  m_flag = flag;
}

s_object *KVRobject::Detach(int) {
  s_object *o = m_object;
  m_object = nullptr;
  return o;
}

s_object *KVRobject::CopyForWrite(int) {
  if (!m_object)
    return nullptr;
  if (multiple_ref_count(m_object, S_evaluator))
    return copy_data(m_object, nullptr, S_evaluator);
  return m_object;
}

void KVRobject::ReAttachAndAssign(s_object *object, long) { m_object = object; }

bool KVRobject::IsValid() const { return m_object != nullptr && m_object != S_void; }

void KVRobject::Validate() const {
  if (!IsValid())
    throw KVRexception("invalid engine object");
}

long KVRvector::Length() const { return m_object ? m_object->length : 0; }

void KVRvector::SetLength(long n, int) {
  if (!m_object || n < 0)
    return;
  if (n > m_object->nalloc) {
    s_object *bigger = alcvec(m_object->mode, n, S_evaluator);
    long elem = m_object->mode == S_MODE_CHARACTER || m_object->mode == S_MODE_LIST ? (long)sizeof(void *)
                : m_object->mode == S_MODE_COMPLEX                                  ? 16L
                                                                                    : 8L;
    if (m_object->length > 0)
      std::memcpy(bigger->value.Long, m_object->value.Long, (size_t)(m_object->length * elem));
    m_object = bigger;
  }
  m_object->length = n;
}

KVRcharacter::KVRcharacter(const char *const *texts, long n) {
  Attach(alcvec(S_MODE_CHARACTER, n, S_evaluator), 1);
  for (long i = 0; i < n; i++)
    m_object->value.Char[i] = c_s_cpy(texts[i] ? texts[i] : "", S_evaluator);
}

KVRcharacter::Element &KVRcharacter::Element::operator=(const char *text) {
  s_object *o = m_v.Object();
  if (o && m_i >= 0 && m_i < o->length)
    o->value.Char[m_i] = c_s_cpy(text ? text : "", S_evaluator);
  return *this;
}

KVRcharacter::Element::operator const char *() const {
  s_object *o = m_v.Object();
  return o && m_i >= 0 && m_i < o->length ? o->value.Char[m_i] : nullptr;
}

long KVRcharacter::Find(const char *text, int validate) const {
  if (validate)
    Validate();
  if (!m_object || !text)
    return -1;
  for (long i = 0; i < m_object->length; i++)
    if (m_object->value.Char[i] && !std::strcmp(m_object->value.Char[i], text))
      return i;
  return -1;
}

bool KVRcharacter::IsValid() const { return KVRobject::IsValid() && m_object->mode == S_MODE_CHARACTER; }

KVRinteger::Element &KVRinteger::Element::operator=(long value) {
  s_object *o = m_v.Object();
  if (o && m_i >= 0 && m_i < o->length)
    o->value.Long[m_i] = value;
  return *this;
}

KVRinteger::Element::operator long() const {
  s_object *o = m_v.Object();
  return o && m_i >= 0 && m_i < o->length ? (long)o->value.Long[m_i] : 0;
}

bool KVRinteger::IsValid() const { return KVRobject::IsValid() && m_object->mode == S_MODE_INTEGER; }

long KVRlogical::operator[](long i) const {
  return m_object && i >= 0 && i < m_object->length ? (long)m_object->value.Long[i] : 0;
}

bool KVRlogical::IsValid() const { return KVRobject::IsValid() && m_object->mode == S_MODE_LOGICAL; }

KVRchkHandle::~KVRchkHandle() = default;

bool KVRchkHandle::IsValid() const {
  if (!KVRobject::IsValid())
    return false;
  s_class *handle = make_class_and_rep("dqkHandle");
  return handle && handle->index && isObjectIndex(m_object, handle->index, m_object->Class);
}

// The value of the handle's slot, or null when its class has none.
s_object *KVRchkHandle::slot(const char *name) const {
  if (!m_object)
    return nullptr;
  long p = find_slot_position(m_object, STRING_VECTOR(c_s_cpy(name, S_evaluator), S_evaluator));
  return p > 0 ? m_object->value.tree[p - 1] : nullptr;
}

int KVRchkHandle::setSlot(const char *name, s_object *value) {
  if (!slot(name))
    return 0;
  s_object *changed = S_c_set_slot(CopyForWrite(1), STRING_VECTOR(c_s_cpy(name, S_evaluator), S_evaluator), value);
  ReAttachAndAssign(changed, 1);
  return 1;
}

KVRcharacter KVRchkHandle::getValidation(bool validate) const {
  if (validate)
    Validate();
  s_object *v = slot("dqk.validation");
  return KVRcharacter(v ? v : missing_argument, 0);
}

KVRcharacter KVRchkHandle::getDQKClass(bool validate) const {
  if (validate)
    Validate();
  s_object *v = slot("dqk.obj.class");
  return KVRcharacter(v ? v : missing_argument, 0);
}

KVRinteger KVRchkHandle::getTag(bool validate) const {
  if (validate)
    Validate();
  s_object *v = slot("dqk.tag");
  return KVRinteger(v ? v : missing_argument, 0);
}

int KVRchkHandle::setValidation(const char *text, bool validate) {
  if (validate)
    Validate();
  if (!text || !*text)
    return 0;
  return setSlot("dqk.validation", KVRcharacter(&text, 1).Object());
}

namespace {
// A character vector of a class-name list's texts (the list ends at its
// null entry).
KVRcharacter classListToVector(const char *const *names) {
  long n = 0;
  while (names[n])
    n++;
  return KVRcharacter(names, n);
}
}  // namespace

int KVRchkHandle::setDQKClass(const char *const *names, bool validate) {
  if (validate)
    Validate();
  if (!names)
    return 0;
  return setSlot("dqk.obj.class", classListToVector(names).Object());
}

int KVRchkHandle::setTag(long tag, bool validate) {
  if (validate)
    Validate();
  KVRinteger v(alcvec(S_MODE_INTEGER, 1, S_evaluator), 1);
  v[0] = tag;
  return setSlot("dqk.tag", v.Object());
}

void KVRevaluator::Init() { m_opened = false; }

bool KVRevaluator::IsOpen() const { return S_evaluator && S_evaluator->_eval_open; }

void KVRevaluator::Open(int) {
  if (!IsOpen() && S_evaluator) {
    eval_init(S_evaluator);
    m_opened = true;
  }
}

s_object *KVRevaluator::CloneIfNeeded(s_object *object) const { return object; }

KVRevaluator::~KVRevaluator() {
  if (m_opened && S_evaluator && S_evaluator->_eval_open)
    eval_close(0, S_evaluator);
}
