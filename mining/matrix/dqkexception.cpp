/*
 * dqkexception.cpp — the exception family and the message formatter.
 *
 * Messages are measured by a first vsnprintf into no buffer and formatted
 * by a second one from a copy of the argument list, so no message is cut
 * whatever its conversions; 64-bit positions are formatted as 64-bit.
 */
#include "dqkexception.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
char internalError[] = "Internal Error";
char noMemory[] = "Insufficient memory available";
// Room for "Insufficient memory available for %ld bytes" with any 64-bit count.
char memoryMessage[64];

bool isStatic(const char* t) { return t == internalError || t == noMemory || t == memoryMessage; }
}  // namespace

DQKException::DQKException() : error(nullptr) {}
DQKException::DQKException(const char* text) : error(nullptr) { copyError(text); }
DQKException::DQKException(const DQKException& other) : error(nullptr) { copyError(other.error); }
DQKException::~DQKException() { freeError(); }
DQKException& DQKException::operator=(const DQKException& other) {
  copyError(other.error);
  return *this;
}
DQKException& DQKException::operator=(const char* text) {
  copyError(text);
  return *this;
}
DQKException& DQKException::operator=(char* text) {
  copyError(text);
  return *this;
}

// The duplicate is made before the old text goes, so a text inside it survives.
void DQKException::copyError(const char* text) {
  char* next = nullptr;
  if (text) next = isStatic(text) ? const_cast<char*>(text) : strdup(text);
  if (error && !isStatic(error)) free(error);
  error = next;
}

void DQKException::freeError() {
  if (error && !isStatic(error)) free(error);
  error = nullptr;
}

DQKFatalException::DQKFatalException() { error = internalError; }
DQKFatalException::DQKFatalException(const DQKFatalException&) : DQKException() {
  error = internalError;
}
DQKFatalException::~DQKFatalException() {}

DQKMemoryException::DQKMemoryException() { error = noMemory; }
DQKMemoryException::DQKMemoryException(long bytes) {
  snprintf(memoryMessage, sizeof memoryMessage, "Insufficient memory available for %ld bytes",
           bytes);
  error = memoryMessage;
}
DQKMemoryException::DQKMemoryException(const DQKMemoryException& other) : DQKException() {
  copyError(other.error);
}
DQKMemoryException::~DQKMemoryException() {}

char* dqk_throw_exception_helper(const char* format, VaList* arguments) {
  va_list measure;
  va_copy(measure, arguments->ap);
  int n = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n < 0) return nullptr;
  char* text = static_cast<char*>(malloc((size_t)n + 1));
  if (!text) return nullptr;
  va_list fill;
  va_copy(fill, arguments->ap);
  vsnprintf(text, (size_t)n + 1, format, fill);
  va_end(fill);
  return text;
}

void DQK_ThrowException(const char* format, ...) {
  VaList args;
  va_start(args.ap, format);
  char* text = dqk_throw_exception_helper(format, &args);
  va_end(args.ap);
  DQKException e(text);  // holds its own copy
  free(text);
  throw e;
}
