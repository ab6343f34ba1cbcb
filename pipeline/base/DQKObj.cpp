// DQKObj: name, messages with per-severity limits, the error text, and the
// property dispatch at the end of every class's chain.
#include "DQKObj.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

// Static like the settings below, so one value holds for every object in the process. The limit
// counts per severity: an object can hold 50 warnings and 50 errors together.
int DQKObj::m_max_messages = 50;
int DQKObj::m_max_message_length = 500;
DQKConverter *DQKObj::m_default_converter = nullptr;
char *DQKObj::m_temp_convert_string = new char[1024]();
int64_t DQKObj::m_double_date_epoch = 0;
int DQKObj::m_error_on_level_overflow = 0;
int DQKObj::m_error_on_string_truncation = 0;
int DQKObj::m_use_windows_string_encoding = 0;

namespace {
// Every kit object alive in the process, so that an address coming from
// outside (S code, a host) can be checked before it is taken for one.
std::unordered_set<const DQKObj *> &liveObjects() {
  // Created on first use and never deleted, so the set exists when a static object in another
  // source file is constructed before this one's statics, and still exists when such objects are
  // destroyed at exit.
  static std::unordered_set<const DQKObj *> *live = new std::unordered_set<const DQKObj *>();
  return *live;
}

// The objects marked for destruction while kit code still runs on them.
std::unordered_set<const DQKObj *> &destroyPending() {
  static std::unordered_set<const DQKObj *> *marked = new std::unordered_set<const DQKObj *>();
  return *marked;
}
}  // namespace

DQKObj::DQKObj() { liveObjects().insert(this); }

// Only compares the address and never reads through it, so any pointer value may be asked about.
// It must be the address of the DQKObj part of an object, as that is what the constructor
// registers.
bool DQKObj::isLiveObject(const void *address) {
  return liveObjects().count(static_cast<const DQKObj *>(address)) != 0;
}

void (*DQKObj::m_destroy_hook)(DQKObj *) = nullptr;

DQKObj::~DQKObj() {
  liveObjects().erase(this);
  // A mark left behind would attach to the next object allocated at the same address. The empty()
  // test spares the lookup in the usual case.
  if (!destroyPending().empty())
    destroyPending().erase(this);
  // Runs before the messages and name are released, so the hook can still read them. The derived
  // parts are already destroyed by then and isLiveObject() returns false for this object.
  if (m_destroy_hook)
    m_destroy_hook(this);
  clearMessages();
  releaseString(m_name);
  m_name = nullptr;
  m_converter = nullptr;   // not ours to destroy
}

// Counts marks made, not objects still waiting: the destructor removes an object from the set
// without lowering this.
int64_t DQKObj::m_destroy_pending_count = 0;

void DQKObj::markDestroyPending() {
  // insert() reports false in second for an object already marked, so repeated calls add neither
  // to the count nor to the messages.
  if (!destroyPending().insert(this).second)
    return;
  m_destroy_pending_count++;
  addError("object destroyed while running");
}

bool DQKObj::isDestroyPending() const {
  return !destroyPending().empty() && destroyPending().count(this) != 0;
}

void DQKObj::init() { clearMessages(); }

void DQKObj::setName(const char *name) {
  releaseString(m_name);
  m_name = copyString(name);
}

// Null clears every message, warnings included, not just the error. Other text is added to the
// list, so earlier errors stay readable through getMessage().
void DQKObj::setError(const char *text) {
  if (!text)
    clearMessages();
  else
    addError(text);
}

void DQKObj::setError(const char *text, const char *detail) {
  // The joined text is a temporary owned here. addMessage() stores its own copy, so it can be
  // released straight after.
  char *joined = copyString(text, detail, m_max_message_length);
  setError(joined);
  releaseString(joined);
}

void DQKObj::setError(const char *text, int detail) {
  char d[32];
  snprintf(d, sizeof d, "%d", detail);
  setError(text, d);
}

void DQKObj::setError(const char *text, long detail) {
  char d[32];
  snprintf(d, sizeof d, "%ld", detail);
  setError(text, d);
}

void DQKObj::setError(const char *text, double detail) {
  char d[64];
  // %g keeps six significant digits, so 1234567 appears as 1.23457e+06.
  snprintf(d, sizeof d, "%g", detail);
  setError(text, d);
}

// Keeps at most the maximum of messages per severity; a dropped message
// still counts as added.  An error is kept whatever the maximum while the
// object has none: the error is what stops an object that must not run (a
// maximum of 0 would otherwise let a node whose slots are wrong run for
// ever, its error dropped).
void DQKObj::addMessage(const char *text, int severity) {
  if (!text)
    return;
  // Stops at the largest value instead of overflowing, which would be undefined for a signed
  // count.
  if (m_messages_added < INT64_MAX)
    m_messages_added++;
  // The total size is a cheap first test, since no severity can have reached the maximum before
  // the whole list has. With a maximum of 2 and two warnings held, a first error is kept because
  // its own count is 0, but a third warning is dropped. With a maximum of 0 the first error is
  // kept and the second dropped.
  if ((long)m_messages.size() >= m_max_messages && getNumMessagesAtLevel(severity) >= m_max_messages &&
      !(severity == 4 && !m_error))
    return;
  DQKObjMessageInfo m{severity, copyString(text, (long)m_max_message_length)};
  m_messages.push_back(m);
  // Points at the string owned by the list entry, not at a copy. Growth of the vector moves the
  // entries but not their strings, so the pointer holds until clearMessages(). A dropped error
  // doesn't get here, so m_error stays at the last one kept.
  if (severity == 4)
    m_error = m_messages.back().text;
}

void DQKObj::addMessage(const char *text, const char *detail, int severity) {
  char *joined = copyString(text, detail, m_max_message_length);
  addMessage(joined, severity);
  releaseString(joined);
}

void DQKObj::addMessage(const char *text, int detail, int severity) {
  char d[32];
  snprintf(d, sizeof d, "%d", detail);
  addMessage(text, d, severity);
}

void DQKObj::addMessage(const char *text, long detail, int severity) {
  char d[32];
  snprintf(d, sizeof d, "%ld", detail);
  addMessage(text, d, severity);
}

void DQKObj::addMessage(const char *text, double detail, int severity) {
  char d[64];
  snprintf(d, sizeof d, "%g", detail);
  addMessage(text, d, severity);
}

int DQKObj::getNumMessagesAtLevel(int severity) const {
  int n = 0;
  for (const auto &m : m_messages)
    if (m.severity == severity)
      n++;
  return n;
}

// The text still belongs to the object and is gone after clearMessages(); a caller that needs it
// longer must copy it.
const char *DQKObj::getMessage(long i) const {
  if (i < 0 || i >= (long)m_messages.size())
    return nullptr;
  return m_messages[i].text;
}

int DQKObj::getMessageSeverity(long i) const {
  if (i < 0 || i >= (long)m_messages.size())
    return 0;
  // The 0 returned above for a bad index is also what debug messages use, so severityNumToString()
  // gives "debug" for both.
  return m_messages[i].severity;
}

void DQKObj::clearMessages() {
  m_messages_added = 0;
  // m_error points into one of the strings released below, so it is reset along with them.
  m_error = nullptr;
  for (auto &m : m_messages)
    releaseString(m.text);
  m_messages.clear();
}

const char *DQKObj::severityNumToString(int severity) {
  switch (severity) {
  case 1: return "verbose";
  case 2: return "information";
  case 3: return "warning";
  case 4: return "error";
  default: return "debug";
  }
}

// The inverse of severityNumToString() for the four named levels. Null, "debug" and unknown words
// all give 0.
int DQKObj::severityStringToNum(const char *text) {
  if (!text)
    return 0;
  if (!strcmp(text, "verbose")) return 1;
  if (!strcmp(text, "information")) return 2;
  if (!strcmp(text, "warning")) return 3;
  if (!strcmp(text, "error")) return 4;
  return 0;
}

// Reached when no derived class has handled the name, so an unmatched name here is flagged as
// unknown to the caller. Settings held in static members change for all objects, whichever object
// the property is set on.
void DQKObj::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("init"))
    init();                                         // the most derived init
  else if (info->isPropName("name"))
    setName(info->getPropAsString());
  else if (info->isPropName("error"))
    addError(info->getPropAsString());
  else if (info->isPropName("warning"))
    addWarning(info->getPropAsString());
  else if (info->isPropName("information"))
    addInformation(info->getPropAsString());
  else if (info->isPropName("verbose"))
    addVerbose(info->getPropAsString());
  else if (info->isPropName("debug"))
    addDebug(info->getPropAsString());
  else if (info->isPropName("max.messages"))
    setMaxMessages(info->getPropAsINT32());
  else if (info->isPropName("max.message.length"))
    setMaxMessageLength(info->getPropAsINT32());
  else if (info->isPropName("clear.messages"))
    clearMessages();
  else if (info->isPropName("double.date.epoch"))
    setDoubleDateEpoch(info->getPropAsINT64());
  else if (info->isPropName("error.on.level.overflow"))
    setErrorOnLevelOverflow(info->getPropAsLogical() ? 1 : 0);
  else if (info->isPropName("error.on.string.truncation"))
    setErrorOnStringTruncation(info->getPropAsLogical() ? 1 : 0);
  else if (info->isPropName("use.windows.string.encoding"))
    setUseWindowsStringEncoding(info->getPropAsLogical() ? 1 : 0);
  else
    info->setPropToUnknownPropertyFlag();
}

// info carries both question and answer: for "message", "severity" and "num.messages.at.level" the
// incoming value is read first as the index or severity name, then replaced by the result.
void DQKObj::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("name"))
    info->setPropAsString(getName());
  else if (info->isPropName("error"))
    info->setPropAsString(getError());
  else if (info->isPropName("max.messages"))
    info->setPropAsINT32(getMaxMessages());
  else if (info->isPropName("max.message.length"))
    info->setPropAsINT32(getMaxMessageLength());
  else if (info->isPropName("num.messages"))
    info->setPropAsINT32(getNumMessages());
  else if (info->isPropName("num.messages.added"))
    info->setPropAsINT32((long)getNumMessagesAdded());
  else if (info->isPropName("message"))
    info->setPropAsString(getMessage(info->getPropAsINT32()));
  else if (info->isPropName("severity"))
    info->setPropAsString(severityNumToString(getMessageSeverity(info->getPropAsINT32())));
  else if (info->isPropName("num.messages.at.level"))
    info->setPropAsINT32(getNumMessagesAtLevel(severityStringToNum(info->getPropAsString())));
  else if (info->isPropName("has.error"))
    info->setPropAsLogical(hasError());
  else if (info->isPropName("double.date.epoch"))
    info->setPropAsINT64(getDoubleDateEpoch());
  else if (info->isPropName("error.on.level.overflow"))
    info->setPropAsLogical(getErrorOnLevelOverflow());
  else if (info->isPropName("error.on.string.truncation"))
    info->setPropAsLogical(getErrorOnStringTruncation());
  else if (info->isPropName("use.windows.string.encoding"))
    info->setPropAsLogical(getUseWindowsStringEncoding());
  else
    info->setPropToUnknownPropertyFlag();
}
