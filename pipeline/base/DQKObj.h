// DQKObj: the base of every kit object.  It holds the object's name, its
// list of messages with severities (bounded per severity), the error text
// that blocks the object while set, an optional text converter, and the
// property dispatch that ends every class's chain.  Its static part holds
// the process-wide settings and the kit's NA values, conversions between
// value kinds, bounded text copies and text encodings.
#pragma once

#include <cstdint>
#include <vector>

#include "DQKExport.h"
#include "DQKPropertyInfo.h"

struct DQKObjMessageInfo {
  int severity;
  char *text;
};

class DQK_API DQKObj {
public:
  DQKObj();
  virtual ~DQKObj();
  virtual void init();
  virtual void setProperty(DQKPropertyInfo *info);
  virtual void getProperty(DQKPropertyInfo *info);
  // True when `address` is a kit object that has been built and not yet destroyed.
  static bool isLiveObject(const void *address);

  // Name and error.
  void setName(const char *name);
  const char *getName() const { return m_name; }
  void setError(const char *text);
  void setError(const char *text, const char *detail);
  void setError(const char *text, int detail);
  void setError(const char *text, long detail);
  void setError(const char *text, double detail);
  const char *getError() const { return m_error; }
  bool hasError() const { return m_error != nullptr; }

  // Messages.
  void addMessage(const char *text, int severity);
  void addMessage(const char *text, const char *detail, int severity);
  void addMessage(const char *text, int detail, int severity);
  void addMessage(const char *text, long detail, int severity);
  void addMessage(const char *text, double detail, int severity);
  void addError(const char *text) { addMessage(text, 4); }
  void addWarning(const char *text) { addMessage(text, 3); }
  void addInformation(const char *text) { addMessage(text, 2); }
  void addVerbose(const char *text) { addMessage(text, 1); }
  void addDebug(const char *text) { addMessage(text, 0); }
  int getNumMessages() const { return (int)m_messages.size(); }
  int64_t getNumMessagesAdded() const { return m_messages_added; }
  int getNumMessagesAtLevel(int severity) const;
  const char *getMessage(long i) const;
  int getMessageSeverity(long i) const;
  void clearMessages();
  static void setMaxMessages(int64_t n) { m_max_messages = (int)n; }
  static int getMaxMessages() { return m_max_messages; }
  static void setMaxMessageLength(int64_t n) { m_max_message_length = (int)n; }
  static int getMaxMessageLength() { return m_max_message_length; }
  static const char *severityNumToString(int severity);
  static int severityStringToNum(const char *text);

  // Settings.
  static void setDoubleDateEpoch(int64_t e) { m_double_date_epoch = e; }
  static int64_t getDoubleDateEpoch() { return m_double_date_epoch; }
  static void setErrorOnLevelOverflow(int f) { m_error_on_level_overflow = f; }
  static int getErrorOnLevelOverflow() { return m_error_on_level_overflow; }
  static void setErrorOnStringTruncation(int f) { m_error_on_string_truncation = f; }
  static int getErrorOnStringTruncation() { return m_error_on_string_truncation; }
  static void setUseWindowsStringEncoding(int f) { m_use_windows_string_encoding = f; }
  static int getUseWindowsStringEncoding() { return m_use_windows_string_encoding; }
  // A process-wide hook told of every object as its destruction begins (a
  // host that keeps references to kit objects drops them there); null: none.
  static void setDestroyHook(void (*hook)(DQKObj *)) { m_destroy_hook = hook; }
  static void setDefaultConverter(DQKConverter *c) { m_default_converter = c; }
  static DQKConverter *getDefaultConverter() { return m_default_converter; }
  void setConverter(DQKConverter *c) { m_converter = c; }
  DQKConverter *getConverter() const { return m_converter; }

  // An object whose host destroys it while kit code still runs on it (a
  // node's execution, a pipeline's run) is only marked: it takes the error
  // "object destroyed while running", so a node stops its chunk and is
  // never ready again, and the count of such marks moves, so a pipeline
  // ends its run; the host frees it once that code has returned.
  // (The marks are kept aside, so objects keep their layout.)
  void markDestroyPending();
  bool isDestroyPending() const;
  static int64_t getDestroyPendingCount() { return m_destroy_pending_count; }

  // NA values.
  static double getDoubleNA() { return m_double_na; }
  static bool isDoubleNA(double x) { return x != x; }
  static double getDoubleNaN() { return m_double_na; }
  static bool isDoubleNaN(double x) { return x != x; }
  static long getLevelNumNA() { return -1; }
  static bool isLevelNumNA(long n) { return n < 0; }
  static const char *getStringNA();
  static bool isStringNA(const char *s);
  static int64_t getTimeDateNA() { return INT64_MAX; }
  static bool isTimeDateNA(int64_t t) { return t > (int64_t)0x7FFFFFFFFFFFFFF0LL; }

  // Conversions between kinds; the four that involve texts and doubles or
  // dates consult this object's converter.
  double convertStringToDouble(const char *text);
  const char *convertDoubleToString(double value);
  int64_t convertStringToTimeDate(const char *text);
  const char *convertTimeDateToString(int64_t value);
  static double convertLevelNumToDouble(long n);
  static long convertDoubleToLevelNum(double value);
  static const char *convertLevelNumToString(long n);
  static long convertStringToLevelNum(const char *text);
  static int64_t convertLevelNumToTimeDate(long n);
  static long convertTimeDateToLevelNum(int64_t t);
  static int64_t convertDoubleToTimeDate(double days);
  static double convertTimeDateToDouble(int64_t t);

  // Text copies (free them with releaseString).
  static char *copyString(const char *text);
  static char *copyString(const char *text, long maxLen);
  static char *copyString(const char *first, const char *second);
  static char *copyString(const char *first, const char *second, long maxLen);
  static void releaseString(char *text);

  // Encodings.
  static void copyPlainToUTF8String(const char *src, char *dst, long size);
  static void copyPlainToUTFString(const char *src, char *dst, long size) { copyPlainToUTF8String(src, dst, size); }
  static void copyUTF8ToPlainString(const char *src, char *dst, long size);
  static void copyUTFToPlainString(const char *src, char *dst, long size) { copyUTF8ToPlainString(src, dst, size); }
  static void copyUTF8ToValidUTF8String(const char *src, char *dst, long size);
  static void copyWideCharToUTFString(const int32_t *src, char *dst, long size);
  static void copyUTFToWideCharString(const char *src, int32_t *dst, long size);
  static void copyNAToUTF8String(char *dst, long size);
  static bool isValidUnicodeChar(long code);

  static char *m_temp_convert_string;          // the shared 1024-byte result area
  static DQKConverter *m_default_converter;
  static int64_t m_double_date_epoch;
  static int m_error_on_level_overflow;
  static int m_error_on_string_truncation;
  static int m_use_windows_string_encoding;

private:
  DQKConverter *chosenConverter() const { return m_converter ? m_converter : m_default_converter; }

  char *m_name = nullptr;
  const char *m_error = nullptr;
  std::vector<DQKObjMessageInfo> m_messages;
  int64_t m_messages_added = 0;
  DQKConverter *m_converter = nullptr;
  static int64_t m_destroy_pending_count;

  static int m_max_messages;
  static int m_max_message_length;
  static void (*m_destroy_hook)(DQKObj *);
  static double m_double_na;
};

// A factory stores a new object through `out`; the caller owns it.
#define DQK_FACTORY(Class) \
  extern "C" DQK_API void dqk_s_create_##Class(void **out)
