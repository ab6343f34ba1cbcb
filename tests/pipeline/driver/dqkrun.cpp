// dqkrun: a command-line host of the pipeline kit for tests.  It opens kit
// libraries with dlopen, creates every object through its factory found by
// dlsym ("dqk_s_create_" and the class name), configures and queries the
// objects only through property visitors (indexed properties through a
// chain of visitors), and prints the answers.  Commands, one a line on
// standard input:
//   load PATH                      open a kit library
//   new OBJ CLASS                  create an object by its factory
//   set OBJ PROP [V1 [V2 ...]]     set a property (Vk: the k-th visitor's value)
//   get OBJ PROP [V1 [V2 ...]]     get a property and print the answer
//   messages OBJ                   print the object's messages
//   cells NODE SLOT ROW N COLS double|string|level   read cells of an input
//   blob NODE SLOT ROW COL         read a blob cell's data through the reader
//   delete OBJ                     destroy an object
//   echo TEXT                      print the text
// A value is a word or a double-quoted text (\xHH escapes a byte); NULL is
// the null value; an object's name designates that object.  An interrupt
// (SIGINT, SIGTERM, SIGHUP) ends the run after the command at hand, as the
// end of the input does, with the status 128 + the signal, so that what
// the kit removes at the process's end (a tree node's kept trees) goes; a
// second one ends it at once (a long command need not be waited for).
#include <dlfcn.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DQKBuf.h"
#include "DQKObj.h"
#include "DQKProc.h"
#include "DQKPropertyInfo.h"

namespace {

std::vector<void *> g_libs;
std::map<std::string, DQKObj *> g_objects;

const char *kUnknown = "unknown.property.error.flag";

std::string nameOf(const void *p) {
  if (!p)
    return "NULL";
  for (auto &kv : g_objects)
    if ((const void *)kv.second == p)
      return kv.first;
  return "<unknown object>";
}

std::string quote(const char *s) {
  if (!s)
    return "NULL";
  std::string out = "\"";
  for (const unsigned char *p = (const unsigned char *)s; *p; p++) {
    if (*p < 0x20 || *p >= 0x7F || *p == '"' || *p == '\\') {
      char b[8];
      snprintf(b, sizeof b, "\\x%02X", *p);
      out += b;
    } else {
      out += (char)*p;
    }
  }
  return out + "\"";
}

// One value of a host's world: a text (or null), read in whatever type the
// kit asks for; the answer is kept with its type.
class Visitor : public DQKPropertyInfo {
public:
  Visitor(const char *name, const std::string *value, Visitor *next)
      : m_has_name(name != nullptr), m_name(name ? name : ""), m_has_value(value != nullptr),
        m_value(value ? *value : ""), m_next(next) {}

  const char *getPropName() override { return m_has_name ? m_name.c_str() : nullptr; }
  bool isPropName(const char *n) override { return n && m_has_name && m_name == n; }
  long getPropAsINT32() override { return m_has_value ? strtol(m_value.c_str(), nullptr, 0) : 0; }
  void setPropAsINT32(long v) override { answer("int " + std::to_string(v)); }
  int64_t getPropAsINT64() override { return m_has_value ? strtoll(m_value.c_str(), nullptr, 0) : 0; }
  void setPropAsINT64(int64_t v) override { answer("int64 " + std::to_string(v)); }
  double getPropAsDouble() override { return m_has_value ? strtod(m_value.c_str(), nullptr) : 0.0; }
  void setPropAsDouble(double v) override {
    char b[64];
    snprintf(b, sizeof b, "double %.17g", v);
    answer(b);
  }
  int getPropAsLogical() override {
    if (!m_has_value)
      return 0;
    if (m_value == "TRUE" || m_value == "T")
      return 1;
    return strtol(m_value.c_str(), nullptr, 0) != 0;
  }
  void setPropAsLogical(int v) override { answer(v ? "TRUE" : "FALSE"); }
  const char *getPropAsString() override { return m_has_value ? m_value.c_str() : nullptr; }
  void setPropAsString(const char *s) override {
    m_string_answer = s ? s : "";
    m_string_answer_null = s == nullptr;
    answer("string " + quote(s));
  }
  DQKBuf *getPropAsDQKBuf() override { return dynamic_cast<DQKBuf *>(object()); }
  void setPropAsDQKBuf(DQKBuf *b) override { answer("buf " + nameOf(b)); }
  DQKProc *getPropAsDQKProc() override { return dynamic_cast<DQKProc *>(object()); }
  void setPropAsDQKProc(DQKProc *p) override { answer("proc " + nameOf(p)); }
  DQKPropertyInfo *getNextProp() override { return m_next; }
  void setPropToUnknownPropertyFlag() override {
    m_unknown_calls++;
    setPropAsString(kUnknown);
  }
  void *getPropAsObject() override { return nullptr; }
  void *getPropAsObjectEnv() override { return nullptr; }
  const char *getPropAsObjectType() override { return "dqkrun"; }
  void setPropAsObject(void *) override { answer("object"); }

  bool answered() const { return !m_answer.empty(); }
  const std::string &theAnswer() const { return m_answer; }
  bool unknown() const { return !m_string_answer_null && m_string_answer == kUnknown; }
  int unknownCalls() const { return m_unknown_calls; }

private:
  void answer(const std::string &a) { m_answer = a; }
  DQKObj *object() {
    if (!m_has_value)
      return nullptr;
    auto it = g_objects.find(m_value);
    return it == g_objects.end() ? nullptr : it->second;
  }

  bool m_has_name;
  std::string m_name;
  bool m_has_value;
  std::string m_value;
  Visitor *m_next;
  std::string m_answer;
  std::string m_string_answer;
  bool m_string_answer_null = true;
  int m_unknown_calls = 0;
};

// Splits a line into words; double-quoted texts keep blanks and take \xHH
// and \" escapes.  NULL stays a word and is turned into a null value later.
std::vector<std::pair<std::string, bool>> split(const std::string &line) {
  std::vector<std::pair<std::string, bool>> words;   // (text, quoted)
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isspace((unsigned char)line[i]))
      i++;
    if (i >= line.size())
      break;
    std::string w;
    bool quoted = false;
    if (line[i] == '"') {
      quoted = true;
      i++;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) {
          if (line[i + 1] == 'x' && i + 3 < line.size()) {
            w += (char)strtol(line.substr(i + 2, 2).c_str(), nullptr, 16);
            i += 4;
          } else {
            w += line[i + 1];
            i += 2;
          }
        } else {
          w += line[i++];
        }
      }
      i++;
    } else {
      while (i < line.size() && !isspace((unsigned char)line[i]))
        w += line[i++];
    }
    words.push_back({w, quoted});
  }
  return words;
}

DQKObj *find(const std::string &name) {
  auto it = g_objects.find(name);
  if (it == g_objects.end()) {
    printf("dqkrun: no object %s\n", name.c_str());
    return nullptr;
  }
  return it->second;
}

// Builds the chain of visitors of one property call and runs it.
void propertyCall(bool isSet, DQKObj *obj, const std::string &objName,
                  const std::vector<std::pair<std::string, bool>> &w) {
  size_t nvals = w.size() > 3 ? w.size() - 3 : 0;
  std::vector<std::unique_ptr<std::string>> values(std::max<size_t>(nvals, 1));
  for (size_t k = 0; k < nvals; k++)
    if (w[3 + k].second || w[3 + k].first != "NULL")
      values[k] = std::make_unique<std::string>(w[3 + k].first);
  std::vector<std::unique_ptr<Visitor>> chain(std::max<size_t>(nvals, 1));
  Visitor *next = nullptr;
  for (size_t k = chain.size(); k-- > 1;) {
    chain[k] = std::make_unique<Visitor>(nullptr, values[k].get(), next);
    next = chain[k].get();
  }
  chain[0] = std::make_unique<Visitor>(w[2].first.c_str(), values[0].get(), next);
  Visitor *v = chain[0].get();
  try {
    if (isSet)
      obj->setProperty(v);
    else
      obj->getProperty(v);
  } catch (...) {
    printf("%s %s: exception\n", objName.c_str(), w[2].first.c_str());
    return;
  }
  if (v->unknownCalls() > 1)
    printf("%s %s: unknown flagged %d times\n", objName.c_str(), w[2].first.c_str(), v->unknownCalls());
  if (isSet) {
    if (v->unknown())
      printf("%s %s = %s\n", objName.c_str(), w[2].first.c_str(), quote(kUnknown).c_str());
  } else {
    std::string args;
    for (size_t k = 3; k < w.size(); k++)
      args += " " + (w[k].second ? quote(w[k].first.c_str()) : w[k].first);
    printf("%s %s%s = %s\n", objName.c_str(), w[2].first.c_str(), args.c_str(),
           v->answered() ? v->theAnswer().c_str() : "(unchanged)");
  }
}

// The input reader of node w[1]'s slot w[2], or null (said) when there is none.
DQKBufReader *slotReader(const std::vector<std::pair<std::string, bool>> &w) {
  DQKProc *p = dynamic_cast<DQKProc *>(find(w[1].first));
  if (!p)
    return nullptr;
  DQKBufReader *r = p->getInputBufReader(atol(w[2].first.c_str()));
  if (!r)
    printf("dqkrun: no reader in that slot\n");
  return r;
}

void cells(const std::vector<std::pair<std::string, bool>> &w) {
  if (w.size() < 7) {
    printf("dqkrun: cells NODE SLOT ROW N COLS double|string|level\n");
    return;
  }
  DQKBufReader *r = slotReader(w);
  if (!r)
    return;
  long row = atol(w[3].first.c_str()), n = atol(w[4].first.c_str()), nc = atol(w[5].first.c_str());
  const std::string &kind = w[6].first;
  for (long i = 0; i < n; i++) {
    std::string line;
    for (long c = 0; c < nc; c++) {
      if (c)
        line += " ";
      char b[64];
      if (kind == "double") {
        snprintf(b, sizeof b, "%.17g", r->getDouble(row + i, c));
        line += b;
      } else if (kind == "level") {
        snprintf(b, sizeof b, "%ld", r->getLevelNum(row + i, c));
        line += b;
      } else {
        line += quote(r->getString(row + i, c));
      }
    }
    printf("%s\n", line.c_str());
  }
}

// Opens the blob of a cell that is not NA, reads its data in pieces of 7 bytes and closes
// it, printing each step's answer and the bytes read.
void blob(const std::vector<std::pair<std::string, bool>> &w) {
  if (w.size() < 5) {
    printf("dqkrun: blob NODE SLOT ROW COL\n");
    return;
  }
  DQKBufReader *r = slotReader(w);
  if (!r)
    return;
  long row = atol(w[3].first.c_str()), col = atol(w[4].first.c_str());
  bool na = r->isBlobNA(row, col);
  printf("blob na %d length %lld\n", na ? 1 : 0, static_cast<long long>(r->getBlobLength(row, col)));
  if (na)
    return;
  int opened = r->openBlob(row, col);
  std::string data;
  long got = 0;
  char piece[7];
  for (int i = 0; opened == 1 && i < 1000 && (got = r->readBlobData(piece, sizeof piece)) > 0; i++)
    data.append(piece, static_cast<size_t>(got));
  printf("blob open %d read %s last %ld close %d\n", opened, quote(data.c_str()).c_str(), got, r->closeBlob());
}

void messages(DQKObj *obj, const std::string &name) {
  for (int i = 0; i < obj->getNumMessages(); i++)
    printf("%s message %d [%s] %s\n", name.c_str(), i, DQKObj::severityNumToString(obj->getMessageSeverity(i)),
           quote(obj->getMessage(i)).c_str());
}

}  // namespace

static volatile sig_atomic_t g_signal = 0;
static void onSignal(int s) { g_signal = s; }

int main() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;  // no restart: a read waiting for the next command ends
  for (int s : {SIGINT, SIGTERM, SIGHUP})
    sigaction(s, &sa, nullptr);
  std::string line;
  while (!g_signal && std::getline(std::cin, line)) {
    auto w = split(line);
    if (w.empty() || w[0].first[0] == '#')
      continue;
    const std::string &cmd = w[0].first;
    if (cmd == "echo") {
      printf("%s\n", line.size() > 5 ? line.substr(5).c_str() : "");
    } else if (cmd == "load" && w.size() == 2) {
      void *h = dlopen(w[1].first.c_str(), RTLD_NOW | RTLD_GLOBAL);
      if (!h)
        printf("dqkrun: can't load %s: %s\n", w[1].first.c_str(), dlerror());
      else
        g_libs.push_back(h);
    } else if (cmd == "new" && w.size() == 3) {
      std::string sym = "dqk_s_create_" + w[2].first;
      void (*factory)(void **) = nullptr;
      for (void *h : g_libs)
        if ((factory = (void (*)(void **))dlsym(h, sym.c_str())))
          break;
      if (!factory) {
        printf("dqkrun: no factory %s\n", sym.c_str());
        continue;
      }
      void *obj = nullptr;
      factory(&obj);
      g_objects[w[1].first] = static_cast<DQKObj *>(obj);
    } else if ((cmd == "set" || cmd == "get") && w.size() >= 3) {
      if (DQKObj *o = find(w[1].first))
        propertyCall(cmd == "set", o, w[1].first, w);
    } else if (cmd == "messages" && w.size() == 2) {
      if (DQKObj *o = find(w[1].first))
        messages(o, w[1].first);
    } else if (cmd == "cells") {
      cells(w);
    } else if (cmd == "blob") {
      blob(w);
    } else if (cmd == "delete" && w.size() == 2) {
      if (DQKObj *o = find(w[1].first)) {
        delete o;
        g_objects.erase(w[1].first);
      }
    } else {
      printf("dqkrun: bad command: %s\n", line.c_str());
    }
    fflush(stdout);
  }
  for (auto &kv : g_objects)
    kv.second = nullptr;   // objects are left to the process's end: their order of destruction is the script's
  return g_signal ? 128 + g_signal : 0;
}
