// DQKPipeline: the cooperative round-robin scheduler of kit nodes.
#include "DQKPipeline.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Every pipeline, so that a node or buffer being destroyed leaves no list
// holding it (never freed: objects may be destroyed as the process ends).
std::vector<DQKPipeline *> &livePipelines() {
  static auto *all = new std::vector<DQKPipeline *>();
  return *all;
}

} // namespace

DQKPipeline::DQKPipeline() {
  m_bufs.reserve(10);
  m_procs.reserve(10);
  livePipelines().push_back(this);
}

DQKPipeline::~DQKPipeline() {   // the members belong to their creators
  auto &all = livePipelines();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void DQKPipeline::forgetProc(DQKProc *node) {
  for (DQKPipeline *p : livePipelines())
    p->removeProc(node);
}

void DQKPipeline::forgetBuf(DQKBuf *buf) {
  for (DQKPipeline *p : livePipelines())
    p->removeBuf(buf);
}

void DQKPipeline::addProc(DQKProc *node) {
  if (!node)
    return;
  removeProc(node);
  m_procs.push_back(node);
}

void DQKPipeline::removeProc(DQKProc *node) {
  if (node)
    m_procs.erase(std::remove(m_procs.begin(), m_procs.end(), node), m_procs.end());
}

DQKProc *DQKPipeline::getProc(long i) const { return (i >= 0 && i < (long)m_procs.size()) ? m_procs[i] : nullptr; }

DQKProc *DQKPipeline::getProc(const char *name) const {
  if (!name)
    return nullptr;
  for (DQKProc *p : m_procs)
    if (p && p->getName() && !strcmp(p->getName(), name))
      return p;
  return nullptr;
}

void DQKPipeline::addBuf(DQKBuf *buf) {
  if (!buf)
    return;
  removeBuf(buf);
  m_bufs.push_back(buf);
}

void DQKPipeline::removeBuf(DQKBuf *buf) {
  if (buf)
    m_bufs.erase(std::remove(m_bufs.begin(), m_bufs.end(), buf), m_bufs.end());
}

DQKBuf *DQKPipeline::getBuf(long i) const { return (i >= 0 && i < (long)m_bufs.size()) ? m_bufs[i] : nullptr; }

DQKBuf *DQKPipeline::getBuf(const char *name) const {
  if (!name)
    return nullptr;
  for (DQKBuf *b : m_bufs)
    if (b && b->getName() && !strcmp(b->getName(), name))
      return b;
  return nullptr;
}

// Passes over the nodes, each visiting every position once from the
// cursor on, until a pass runs nothing or maxCount executions (when
// positive) have run.  An exception from a node becomes an error on it.
// The run also ends after an execution in which the host destroyed an
// object (this pipeline, a node, a buffer): such objects are freed when
// the run has returned, and nothing more runs on them.  The host's stop
// check (an interrupt typed at its prompt) ends the run before the next
// execution; the nodes keep their state, so a later run goes on.
void DQKPipeline::execute(int64_t maxCount) {
  m_last_execution_count = 0;
  long n = (long)m_procs.size();
  if (n == 0)
    return;
  if (m_cursor >= n)
    m_cursor = 0;
  int64_t count = 0;
  const int64_t destroys = getDestroyPendingCount();
  bool stopped = false;
  bool ran;
  do {
    ran = false;
    for (long k = 0; k < n; k++) {
      if (m_cursor >= n || m_cursor >= (long)m_procs.size())   // a node may have changed the list
        m_cursor = 0;
      if (m_procs.empty())
        break;
      DQKProc *p = m_procs[m_cursor];
      if (p && !p->isDone() && s_stop_check && s_stop_check()) {
        ran = false;
        stopped = true;
        break;
      }
      m_cursor++;
      if (!p || p->isDone() || !p->isReady())
        continue;
      try {
        p->execute();
      } catch (...) {
        p->addError("exception during execution");
      }
      p->incrementExecuteCount();
      ran = true;
      count++;
      if (getDestroyPendingCount() != destroys) {
        ran = false;
        break;
      }
      if (maxCount > 0 && count >= maxCount)
        break;
    }
    if (!ran && !stopped && getDestroyPendingCount() == destroys)
      reportStall();
  } while (ran && (maxCount <= 0 || count < maxCount));
  m_last_execution_count = count;
  m_total_execution_count += count;
}

// The errors a buffer holds, in order: a failure may be told in several
// messages (a short read of a row file names the file, then gives the
// position and the bytes read), and the last alone would leave out the file.
static std::string bufferErrors(DQKBuf *b) {
  std::string all;
  for (long m = 0; m < b->getNumMessages(); m++)
    if (b->getMessageSeverity(m) == 4 && b->getMessage(m))
      all += (all.empty() ? "" : " ") + std::string(b->getMessage(m));
  return all.empty() ? std::string(b->getError()) : all;
}

// A whole pass ran nothing.  When some node is not done and no node has
// an error that explains it, nothing can change that (the
// nodes wait for one another, as in a cycle, or for an input that no
// node writes): the pipeline says so, once a run, naming the first such
// node.  What the nodes answer ("done", "any.proc.ready") is unchanged.
void DQKPipeline::reportStall() {
  if (m_stall_reported)
    return;
  DQKProc *waiting = nullptr;
  long at = 0;
  for (long i = 0; i < (long)m_procs.size(); i++) {
    DQKProc *p = m_procs[i];
    if (!p || p->isDestroyPending())
      continue;
    if (p->hasError())
      return;
    if (!waiting && !p->isDone())
      waiting = p, at = i;
  }
  if (!waiting)
    return;
  auto nodeName = [&](DQKProc *p, long i) {
    return p->getName() && p->getName()[0] ? std::string("\"") + p->getName() + "\""
                                           : "number " + std::to_string(i + 1);
  };
  // A buffer in error (a full disk, a file that cannot be read, a block
  // that cannot be had) stops the nodes beside it: the pipeline names it
  // and its error rather than a wait.  (An input that no node writes is
  // the wait the stall names.)
  for (long i = 0; i < (long)m_procs.size(); i++) {
    DQKProc *p = m_procs[i];
    if (!p || p->isDone() || p->isDestroyPending())
      continue;
    for (int side = 0; side < 2; side++)
      for (long k = 0; k < (side ? p->getNumOutputs() : p->getNumInputs()); k++) {
        DQKBuf *b = side ? p->getOutputBuf(k) : p->getInputBuf(k);
        if (!b || !b->hasError() || (b->getNumWriters() == 0 && !b->isDQKBackingFileBuf()))
          continue;
        std::string which = std::string(side ? "output " : "input ") + std::to_string(k);
        if (b->getName() && b->getName()[0])
          which += std::string(" (buffer \"") + b->getName() + "\")";
        addError(("the pipeline has stopped: node " + nodeName(p, i) + " is not done, and its " + which +
                  " has the error: " + bufferErrors(b))
                     .c_str());
        m_stall_reported = true;
        return;
      }
  }
  addError(("the pipeline has stalled: no node can run, and node " + nodeName(waiting, at) +
            " is not done (its nodes wait for one another, or for an input that no node writes)")
               .c_str());
  m_stall_reported = true;
}

bool (*DQKPipeline::s_stop_check)() = nullptr;

void DQKPipeline::setStopCheck(bool (*check)()) { s_stop_check = check; }

bool DQKPipeline::getAnyProcReady() const {
  for (DQKProc *p : m_procs)
    if (p && !p->isDone() && p->isReady())
      return true;
  return false;
}

void DQKPipeline::init() {
  clearMessages();
  m_stall_reported = false;
  m_cursor = 0;
  m_last_execution_count = m_total_execution_count = 0;
  for (DQKBuf *b : m_bufs)
    if (b && !b->isDestroyPending())
      b->init();
  for (DQKProc *p : m_procs)
    if (p && !p->isDestroyPending())
      p->init();
}

void DQKPipeline::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("execute"))
    execute(info->getPropAsINT64());
  else if (info->isPropName("add.proc"))
    addProc(info->getPropAsDQKProc());
  else if (info->isPropName("remove.proc"))
    removeProc(info->getPropAsDQKProc());
  else if (info->isPropName("add.buf"))
    addBuf(info->getPropAsDQKBuf());
  else if (info->isPropName("remove.buf"))
    removeBuf(info->getPropAsDQKBuf());
  else
    DQKObj::setProperty(info);
}

void DQKPipeline::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("last.execution.count"))
    info->setPropAsINT64(getLastExecutionCount());
  else if (info->isPropName("total.execution.count"))
    info->setPropAsINT64(getTotalExecutionCount());
  else if (info->isPropName("any.proc.ready"))
    info->setPropAsLogical(getAnyProcReady());
  else if (info->isPropName("get.proc.by.number"))
    info->setPropAsDQKProc(getProc(info->getPropAsINT32()));
  else if (info->isPropName("get.proc.by.name"))
    info->setPropAsDQKProc(getProc(info->getPropAsString()));
  else if (info->isPropName("get.num.procs"))
    info->setPropAsINT32(getNumProcs());
  else if (info->isPropName("get.buf.by.number"))
    info->setPropAsDQKBuf(getBuf(info->getPropAsINT32()));
  else if (info->isPropName("get.buf.by.name"))
    info->setPropAsDQKBuf(getBuf(info->getPropAsString()));
  else if (info->isPropName("get.num.bufs"))
    info->setPropAsINT32(getNumBufs());
  else
    DQKObj::getProperty(info);
}

DQK_FACTORY(DQKPipeline) { *out = new DQKPipeline(); }
