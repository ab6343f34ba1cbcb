// KVRWrappers.cpp — the wrappers over the engine's allocation, copying and
// class functions.
#include "KVRWrappers.h"

#include <cstdio>
#include <cstring>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/objects.h"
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
