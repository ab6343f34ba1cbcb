/*
 * dqkexception.h — the exception family of the model library: a message
 * exception, the fatal "Internal Error" and memory exhaustion with the byte
 * count, and DQK_ThrowException, the printf-style raiser.
 *
 * Static texts (the two fixed messages and the shared memory-message buffer)
 * are referred to, never copied or freed; every other text is a private copy.
 */
#ifndef VOREL_MINING_DQKEXCEPTION_H
#define VOREL_MINING_DQKEXCEPTION_H

#include <cstdarg>

class DQKException {
public:
  DQKException();
  DQKException(const char* text);
  DQKException(const DQKException& other);
  virtual ~DQKException();
  DQKException& operator=(const DQKException& other);
  DQKException& operator=(const char* text);
  DQKException& operator=(char* text);
  void copyError(const char* text);
  void freeError();
  char* error;
};

class DQKFatalException : public DQKException {
public:
  DQKFatalException();
  DQKFatalException(const DQKFatalException&);
  ~DQKFatalException() override;
};

class DQKMemoryException : public DQKException {
public:
  DQKMemoryException();
  explicit DQKMemoryException(long bytes);
  DQKMemoryException(const DQKMemoryException& other);
  ~DQKMemoryException() override;
};

// One variable argument list, passed by address.
struct VaList { va_list ap; };

// Formats a message (64-bit integers through %ld) and throws it as a DQKException.
[[noreturn]] void DQK_ThrowException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
// The formatted message in a new array sized to fit (the caller frees it), or null.
char* dqk_throw_exception_helper(const char* format, VaList* arguments);

#endif
