// The two interfaces through which hosts talk to kit objects: the property
// visitor (a property's name, its value in any of the kit's types, the
// answer, and the next visitor of an indexed property) and the text
// converter that a host may install for conversions between texts and
// doubles or dates.  Both are pure interfaces without data; their virtual
// slot orders are fixed, since hosts in other libraries implement them.
#pragma once

#include <cstdint>

#include "DQKExport.h"

class DQKBuf;
class DQKProc;

class DQK_API DQKPropertyInfo {
public:
  virtual const char *getPropName() = 0;
  virtual bool isPropName(const char *name) = 0;
  virtual long getPropAsINT32() = 0;                 // a long carrying a 32-bit value
  virtual void setPropAsINT32(long value) = 0;
  virtual int64_t getPropAsINT64() = 0;
  virtual void setPropAsINT64(int64_t value) = 0;
  virtual double getPropAsDouble() = 0;
  virtual void setPropAsDouble(double value) = 0;
  virtual int getPropAsLogical() = 0;
  virtual void setPropAsLogical(int value) = 0;
  virtual const char *getPropAsString() = 0;
  virtual void setPropAsString(const char *value) = 0;
  virtual DQKBuf *getPropAsDQKBuf() = 0;
  virtual void setPropAsDQKBuf(DQKBuf *value) = 0;
  virtual DQKProc *getPropAsDQKProc() = 0;
  virtual void setPropAsDQKProc(DQKProc *value) = 0;
  virtual DQKPropertyInfo *getNextProp() = 0;
  virtual void setPropToUnknownPropertyFlag() = 0;
  virtual void *getPropAsObject() = 0;
  virtual void *getPropAsObjectEnv() = 0;
  virtual const char *getPropAsObjectType() = 0;
  virtual void setPropAsObject(void *value) = 0;

protected:
  ~DQKPropertyInfo() = default;   // visitors are never destroyed through this interface
};

class DQK_API DQKConverter {
public:
  virtual int convertDoubleToString(double *value, char *area, int size) = 0;
  virtual int convertStringToDouble(const char *text, double *value) = 0;
  virtual int convertDateToString(int64_t *value, char *area, int size) = 0;
  virtual int convertStringToDate(const char *text, int64_t *value) = 0;

protected:
  ~DQKConverter() = default;
};
