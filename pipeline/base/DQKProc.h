// DQKProc: the base of every processing node.  Numbered input slots hold
// readers of buffers and numbered output slots hold writers; the node
// requests one chunk from all of them, processes it and releases it.  The
// class keeps the chunk sizes, the counters and the done flag, checks the
// slot counts, answers the node properties and calls the process-wide
// progress callback.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "DQKBuf.h"
#include "DQKObj.h"

class DQK_API DQKProc : public DQKObj {
public:
  // The highest slot number a node accepts: slot arrays never grow beyond it.
  static const long kMaxSlot = 20000;

  DQKProc();
  ~DQKProc() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  virtual void execute() {}
  virtual bool isReady();
  virtual void setDone(int done) { m_done = done; }
  virtual int isDone() { return m_done; }
  virtual int64_t getExecuteCount() { return m_execute_count; }
  virtual void setExecuteCount(int64_t n) { m_execute_count = n; }
  virtual void incrementExecuteCount() { m_execute_count++; }
  virtual int64_t getRowsDone() { return m_rows_done; }
  virtual void setRowsDone(int64_t n) { m_rows_done = n; }
  virtual void incrementRowsDone(long n) { m_rows_done += n; }
  virtual void setNumRows(long n) { m_num_rows = n; }
  virtual long getNumRows() { return m_num_rows; }
  virtual void setOutputNumRows(long n) { m_output_num_rows = n; }
  virtual long getOutputNumRows() { return m_output_num_rows < 0 ? getNumRows() : m_output_num_rows; }
  virtual long executeRequestRows();
  virtual void executeReleaseRows(long n) { executeReleaseRows(n, n); }
  virtual void executeReleaseRows(long in, long out);
  virtual void checkBufs(int nIn, int nOut) { checkBufs(nIn, nIn, nOut, nOut); }
  virtual void checkBufs(int minIn, int maxIn, int minOut, int maxOut);

  void setInputBuf(long slot, DQKBuf *buf);
  void setOutputBuf(long slot, DQKBuf *buf);
  // The slot accessors are inline: nodes call them many times a chunk.
  DQKBufReader *getInputBufReader(long slot) const {
    return (slot >= 0 && slot < (long)m_inputs.size()) ? m_inputs[slot] : nullptr;
  }
  DQKBufWriter *getOutputBufWriter(long slot) const {
    return (slot >= 0 && slot < (long)m_outputs.size()) ? m_outputs[slot] : nullptr;
  }
  DQKBuf *getInputBuf(long slot) const {
    DQKBufReader *r = getInputBufReader(slot);
    return r ? r->getBuf() : nullptr;
  }
  DQKBuf *getOutputBuf(long slot) const {
    DQKBufWriter *w = getOutputBufWriter(slot);
    return w ? w->getBuf() : nullptr;
  }
  // A node that passes over its data several times rewinds its input to
  // row 0 between passes, which only a file-backed buffer reading its row
  // file allows: a buffer in memory keeps just the rows of its ring, and a
  // file-backed buffer with a writer is read as it is written.  True when
  // the input in the slot can be read again (or the slot is empty);
  // otherwise false, with the node's error saying why.  Nodes ask at init,
  // before they read a row, and again at each rewind.
  bool requireMultiPassInput(long slot) {
    DQKBufReader *r = getInputBufReader(slot);
    if (!r || r->isMultiPass()) return true;
    char text[200];
    snprintf(text, sizeof text,
             "input %ld must be read several times, which a %s cannot do: this node needs a file-backed buffer "
             "reading its row file",
             slot, r->getBuf()->isDQKBackingFileBuf() ? "file-backed buffer being written" : "buffer in memory");
    setError(text);
    return false;
  }
  // Back to row 0 of the input in the slot for another pass; false when it
  // cannot be read again (the error of requireMultiPassInput) or refused.
  bool rewindInput(long slot) {
    if (!requireMultiPassInput(slot)) return false;
    if (DQKBufReader *r = getInputBufReader(slot)) r->setChunkPosition(0);
    return !hasError();
  }
  long getNumInputs() const { return (long)m_inputs.size(); }
  long getNumOutputs() const { return (long)m_outputs.size(); }
  void unlinkBufReader(DQKBufReader *reader);
  void unlinkBufWriter(DQKBufWriter *writer);

  static void setCallbackHandler(void (*handler)(int)) { m_callback_handler = handler; }
  void setCallbackVal(int v) { m_callback_val = v; }
  int getCallbackVal() const { return m_callback_val; }
  void setCallbackInfo(int v) { m_callback_info = v; }
  int getCallbackInfo() const { return m_callback_info; }
  void doCallback();

private:
  void trimInputs();
  void lostSlot(const char *side, long slot);
  void trimOutputs();

  int m_done = 0;
  int64_t m_execute_count = 0;
  std::vector<DQKBufReader *> m_inputs;
  std::vector<DQKBufWriter *> m_outputs;
  int64_t m_rows_done = 0;
  long m_num_rows = 1000;
  long m_output_num_rows = -1;
  int m_callback_val = -1;
  int m_callback_info = 0;

  static void (*m_callback_handler)(int);
};
