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
