// KVRWrappers.h — wrappers of engine objects for the pipeline bridge
// (inside libdqkeval, hidden like the rest of it): a wrapper holds one engine object and
// offers the reads and writes the bridge needs; KVRexception and
// KVRengineException report failures, the latter standing for an engine
// error that the bridge's guard stopped.  A thin layer over the engine's
// own object functions: nothing here evaluates S code.
#pragma once

#include <string>

struct s_object;

class KVRexception {
public:
  KVRexception() = default;
  explicit KVRexception(std::string text) : m_text(std::move(text)) {}
  virtual ~KVRexception();
  virtual void Print() const;                 // the text on standard error
  const std::string &Text() const { return m_text; }

protected:
  std::string m_text;
};

class KVRengineException : public KVRexception {
public:
  KVRengineException();
  void Print() const override;
};

class KVRobject {
public:
  KVRobject() = default;
  explicit KVRobject(const char *className);  // a new object of the class
  virtual ~KVRobject();
  void Attach(s_object *object, int flag);
  s_object *Detach(int flag);
  s_object *CopyForWrite(int flag);           // safe to change in place (a copy when shared)
  void ReAttachAndAssign(s_object *object, long flag);
  virtual bool IsValid() const;
  virtual void Validate() const;              // throws KVRexception when not valid
  s_object *Object() const { return m_object; }

protected:
  s_object *m_object = nullptr;
  int m_flag = 0;
};

class KVRvector : public KVRobject {
public:
  using KVRobject::KVRobject;
  KVRvector(s_object *object, int flag) { Attach(object, flag); }
  long Length() const;
  void SetLength(long n, int flag);
};

class KVRcharacter : public KVRvector {
public:
  KVRcharacter(s_object *object, int flag) : KVRvector(object, flag) {}
  KVRcharacter(const char *const *texts, long n);
  class Element {
  public:
    Element(KVRcharacter &v, long i) : m_v(v), m_i(i) {}
    Element &operator=(const char *text);     // stores a copy of the text
    operator const char *() const;

  private:
    KVRcharacter &m_v;
    long m_i;
  };
  Element operator[](long i) { return Element(*this, i); }
  long Find(const char *text, int validate) const;   // position, -1 when absent
  bool IsValid() const override;
};

class KVRinteger : public KVRvector {
public:
  KVRinteger(s_object *object, int flag) : KVRvector(object, flag) {}
  explicit KVRinteger(const KVRobject &other) : KVRvector(other.Object(), 0) {}
  class Element {
  public:
    Element(KVRinteger &v, long i) : m_v(v), m_i(i) {}
    Element &operator=(long value);
    operator long() const;

  private:
    KVRinteger &m_v;
    long m_i;
  };
  Element operator[](long i) { return Element(*this, i); }
  bool IsValid() const override;
};

class KVRlogical : public KVRvector {
public:
  KVRlogical(s_object *object, int flag) : KVRvector(object, flag) {}
  long operator[](long i) const;
  bool IsValid() const override;
};

// A handle on a pipeline kit object as S code holds it: an object of the
// class "dqkHandle" with the slots "dqk.validation" (character),
// "dqk.tag" (integer, the registry's key) and "dqk.obj.class" (the kit
// object's class names).  A getter or setter given `validate` first
// throws KVRexception when the object is no such handle; a setter changes
// a copy of the object and holds the copy from then on.
class KVRchkHandle : public KVRobject {
public:
  KVRchkHandle() = default;
  KVRchkHandle(const KVRchkHandle &other) : KVRobject() { Attach(other.m_object, other.m_flag); }
  explicit KVRchkHandle(const KVRobject &other) { Attach(other.Object(), 0); }
  explicit KVRchkHandle(const char *className) : KVRobject(className) {}
  KVRchkHandle(s_object *object, int flag) { Attach(object, flag); }
  KVRchkHandle &operator=(const KVRchkHandle &other) {
    Attach(other.m_object, 1);
    return *this;
  }
  KVRchkHandle &operator=(const KVRobject &other) {
    Attach(other.Object(), 1);
    return *this;
  }
  KVRchkHandle &operator=(s_object *object) {
    Attach(object, 1);
    return *this;
  }
  ~KVRchkHandle() override;
  // A valid object whose class is or extends "dqkHandle".
  bool IsValid() const override;
  // The slot's value; the engine's missing-argument object when the handle has no such slot.
  KVRcharacter getValidation(bool validate) const;
  KVRcharacter getDQKClass(bool validate) const;
  KVRinteger getTag(bool validate) const;
  // 1 when the slot was set; 0 for an empty text (or null names) or no such slot.
  int setValidation(const char *text, bool validate);
  int setDQKClass(const char *const *names, bool validate);
  int setTag(long tag, bool validate);

private:
  s_object *slot(const char *name) const;
  int setSlot(const char *name, s_object *value);
};

class KVRevaluator {
public:
  void Init();
  bool IsOpen() const;
  void Open(int mode);                        // opens an evaluation when none is open
  s_object *CloneIfNeeded(s_object *object) const;
  ~KVRevaluator();

private:
  bool m_opened = false;
};
