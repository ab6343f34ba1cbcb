// DQKProc: slots, the chunk request/release protocol, slot-count checks,
// node properties and the progress callback.
#include "DQKProc.h"
#include "DQKPipeline.h"

#include <cstdio>

// One handler serves every node in the process; null, the starting value, makes doCallback a
// no-op.
void (*DQKProc::m_callback_handler)(int) = nullptr;

DQKProc::DQKProc() { addError("uninitialized"); }   // never ready before init

// The pipelines' lists drop the node first, so no run can reach it while it is taken apart. Each
// slot is popped before its reader or writer is deleted: if the buffer calls back to unlink it,
// the search finds no slot holding it and lostSlot is not raised. That call may also trim the
// array, so each loop tests for empty afresh.
DQKProc::~DQKProc() {
  DQKPipeline::forgetProc(this);
  while (!m_inputs.empty()) {
    DQKBufReader *r = m_inputs.back();
    m_inputs.pop_back();
    if (r)
      r->getBuf()->deleteBufReader(r);
  }
  while (!m_outputs.empty()) {
    DQKBufWriter *w = m_outputs.back();
    m_outputs.pop_back();
    if (w)
      w->getBuf()->deleteBufWriter(w);
  }
}

// Slots, chunk sizes and callback values survive, so a node can be run again with the same
// connections.
void DQKProc::init() {
  DQKObj::init();
  m_done = 0;
  m_execute_count = 0;
  m_rows_done = 0;
}

// Each slot answers for the chunk size last requested on it. An empty slot below the highest
// connected one keeps the node from being ready, while a node with no slots at all is ready until
// it is done or has an error.
bool DQKProc::isReady() {
  if (isDone() || hasError())
    return false;
  for (long i = 0; i < getNumInputs(); i++)
    if (!m_inputs[i] || !m_inputs[i]->isReady())
      return false;
  for (long i = 0; i < getNumOutputs(); i++)
    if (!m_outputs[i] || !m_outputs[i]->isReady())
      return false;
  return true;
}

// Returns the rows that every slot can handle at once, or -1 when the chunk cannot go ahead. With
// 1000 rows asked for, inputs holding 1000 and 400 and an output with room for 1000, the result is
// 400.
long DQKProc::executeRequestRows() {
  const long numRows = getNumRows(), outputNumRows = getOutputNumRows();   // read once: nothing below moves them
  if (numRows < 1) {   // a chunk of no rows never moves the node on: the pipeline would call it for ever
    setError("can't run a proc with fewer than 1 row in a chunk", numRows);
    return -1;
  }
  long in = numRows;
  bool ok = true;
  long nIn = getNumInputs(), nOut = getNumOutputs();
  // A negative output size stands for "same as the input size" in getOutputNumRows, so here it is
  // an explicit 0 that fails. A node with no outputs skips the test.
  if (nOut > 0 && outputNumRows < 1) {   // the same for a chunk that can write no row
    setError("can't run a proc with fewer than 1 output row in a chunk", outputNumRows);
    return -1;
  }
  for (long i = 0; i < nIn; i++) {
    DQKBufReader *r = m_inputs[i];
    if (!r) {
      ok = false;
      setError("null input buf", i);
      continue;
    }
    // The request is placed even after an earlier slot has failed, so every connected slot knows
    // the size that the next isReady will ask about; only the readiness test is skipped.
    r->setRequestRows(numRows);
    if (ok) {
      if (!r->isReady())
        ok = false;
      else if (long ready = r->getRowsReady(); ready < in)
        in = ready;
    }
  }
  long out = outputNumRows;
  for (long i = 0; i < nOut; i++) {
    DQKBufWriter *w = m_outputs[i];
    if (!w) {
      ok = false;
      setError("null output buf", i);
      continue;
    }
    w->setRequestRows(outputNumRows);
    if (ok) {
      if (!w->isReady())
        ok = false;
      else if (long ready = w->getRowsReady(); ready < out)
        out = ready;
    }
  }
  if (!ok)
    return -1;
  if (nIn > 0 && nOut > 0)
    return in < out ? in : out;
  if (nIn > 0)
    return in;
  if (nOut > 0)
    return out;
  // No slots on either side: 0 means there is nothing to move, as distinct from the -1 of a
  // failure.
  return 0;
}

// The two counts may differ, as when a node reads 1000 rows and writes 10. A node already done or
// in error releases nothing and counts no rows. Inputs come first because they decide whether the
// outputs are ended or asked for another chunk.
void DQKProc::executeReleaseRows(long in, long out) {
  if (isDone() || hasError())
    return;
  bool eof = false;
  for (long i = 0; i < getNumInputs(); i++) {
    DQKBufReader *r = m_inputs[i];
    if (!r) {
      setError("null input buf", i);
      continue;
    }
    r->releaseRows(in);
    // The end of the data counts only once no rows are left: a reader at its end with 500 rows
    // still ready gets another request. One exhausted input ends the whole node, even if others
    // have rows. With no inputs, the end is never found here, so such a node must be set done
    // elsewhere.
    if (r->getEOF() && r->getRowsReady() == 0)
      eof = true;
    else
      r->setRequestRows(getNumRows());
  }
  for (long i = 0; i < getNumOutputs(); i++) {
    DQKBufWriter *w = m_outputs[i];
    if (!w) {
      setError("null output buf", i);
      continue;
    }
    // The final rows are released before the buffer is told that no more will come.
    w->releaseRows(out);
    if (eof)
      w->setEOF();
    else
      w->setRequestRows(getOutputNumRows());
  }
  if (eof)
    setDone(1);
  // Progress counts input rows, whatever was written.
  incrementRowsDone(in);
}

// The bounds are inclusive and the first failure found is the one reported. The counts include
// gaps: slots 0 and 2 connected make three inputs, which pass a count of 3 and then fail the null
// test below.
void DQKProc::checkBufs(int minIn, int maxIn, int minOut, int maxOut) {
  long nIn = getNumInputs(), nOut = getNumOutputs();
  char msg[200];
  if (nIn < minIn || nIn > maxIn) {
    if (minIn != maxIn)
      snprintf(msg, sizeof msg, "this node expects between %d and %d inputs, but was given %d inputs", minIn, maxIn,
               (int)nIn);
    else
      snprintf(msg, sizeof msg, "this node expects %d inputs, but was given %d inputs", minIn, (int)nIn);
    setError(msg);
    return;
  }
  if (nOut < minOut || nOut > maxOut) {
    if (minOut != maxOut)
      snprintf(msg, sizeof msg, "this node expects between %d and %d outputs, but was given %d outputs", minOut,
               maxOut, (int)nOut);
    else
      snprintf(msg, sizeof msg, "this node expects %d outputs, but was given %d outputs", minOut, (int)nOut);
    setError(msg);
    return;
  }
  for (long i = 0; i < nIn; i++)
    if (!m_inputs[i]) {
      setError("NULL input buf found");
      return;
    }
  for (long i = 0; i < nOut; i++)
    if (!m_outputs[i]) {
      setError("NULL output buf found");
      return;
    }
}

// Keeps the last entry non-null, so getNumInputs is one more than the highest connected slot. Gaps
// lower down stay, since moving readers would change their slot numbers.
void DQKProc::trimInputs() {
  while (!m_inputs.empty() && !m_inputs.back())
    m_inputs.pop_back();
}

void DQKProc::trimOutputs() {
  while (!m_outputs.empty() && !m_outputs.back())
    m_outputs.pop_back();
}

// A slot above the cap is refused with an error, changing nothing.
void DQKProc::setInputBuf(long slot, DQKBuf *buf) {
  // A negative slot is ignored without an error, unlike one above the cap.
  if (slot < 0)
    return;
  if (slot > kMaxSlot) {
    setError("DQKProc::setInputBuf slot number above 20000", slot);
    return;
  }
  if (slot < (long)m_inputs.size()) {
    if (DQKBufReader *old = m_inputs[slot]) {
      // Emptied before the delete, so an unlink coming back from the buffer does not take a
      // deliberate replacement for a lost input.
      m_inputs[slot] = nullptr;
      old->getBuf()->deleteBufReader(old);   // unlinking may shrink the array
    }
  }
  if (buf) {
    // The size is read again because the delete may have trimmed the array: replacing a sole input
    // in slot 0 can leave it empty, and it then grows back to 1. Slots skipped by the growth are
    // null.
    if (slot >= (long)m_inputs.size())
      m_inputs.resize(slot + 1, nullptr);
    m_inputs[slot] = buf->createBufReader(this);
  }
  trimInputs();
}

// Works as setInputBuf does, with writers; a null buffer just disconnects the slot.
void DQKProc::setOutputBuf(long slot, DQKBuf *buf) {
  if (slot < 0)
    return;
  if (slot > kMaxSlot) {
    setError("DQKProc::setOutputBuf slot number above 20000", slot);
    return;
  }
  if (slot < (long)m_outputs.size()) {
    if (DQKBufWriter *old = m_outputs[slot]) {
      m_outputs[slot] = nullptr;
      old->getBuf()->deleteBufWriter(old);   // unlinking may shrink the array
    }
  }
  if (buf) {
    if (slot >= (long)m_outputs.size())
      m_outputs.resize(slot + 1, nullptr);
    m_outputs[slot] = buf->createBufWriter(this);
  }
  trimOutputs();
}

// A reader or writer taken from a slot the node still holds it in (its
// buffer destroyed, or the reader deleted by its buffer) leaves the node
// short of a slot it was set up with: the node takes an error, so that it
// does not run on without it (a node whose input is gone never sees the end
// of its data) until it is connected again and initialised.
void DQKProc::lostSlot(const char *side, long slot) {
  char msg[200];
  snprintf(msg, sizeof msg, "the buffer of the node's %s %ld was destroyed: connect another and init the node", side,
           slot);
  setError(msg);
}

// When the node itself let go of the reader, no slot matches and no error is set. Trimming waits
// until the loop is over, so the indexes reported stay true.
void DQKProc::unlinkBufReader(DQKBufReader *reader) {
  if (!reader)
    return;
  for (size_t i = 0; i < m_inputs.size(); i++)
    if (m_inputs[i] == reader) {
      m_inputs[i] = nullptr;
      lostSlot("input", (long)i);
    }
  trimInputs();
  reader->getBuf()->unlinkBufReader(reader);
}

void DQKProc::unlinkBufWriter(DQKBufWriter *writer) {
  if (!writer)
    return;
  for (size_t i = 0; i < m_outputs.size(); i++)
    if (m_outputs[i] == writer) {
      m_outputs[i] = nullptr;
      lostSlot("output", (long)i);
    }
  trimOutputs();
  writer->getBuf()->unlinkBufWriter(writer);
}

// The handler gets only the callback value, not the callback info. Whatever it throws is dropped
// here, so it cannot break off the node's execution.
void DQKProc::doCallback() {
  if (!m_callback_handler)
    return;
  try {
    m_callback_handler(m_callback_val);
  } catch (...) {
  }
}

// "execute" runs the node directly, without the readiness test and the execution count that a
// pipeline adds.
void DQKProc::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("num.rows"))
    setNumRows(info->getPropAsINT32());
  else if (info->isPropName("output.num.rows"))
    setOutputNumRows(info->getPropAsINT32());
  else if (info->isPropName("inbuf"))
    setInputBuf(0, info->getPropAsDQKBuf());
  else if (info->isPropName("outbuf"))
    setOutputBuf(0, info->getPropAsDQKBuf());
  else if (info->isPropName("inbuf.list")) {
    // The slot number is in this property and the buffer in the one chained after it; with none
    // chained, the slot is disconnected.
    long slot = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    setInputBuf(slot, n ? n->getPropAsDQKBuf() : nullptr);
  } else if (info->isPropName("outbuf.list")) {
    long slot = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    setOutputBuf(slot, n ? n->getPropAsDQKBuf() : nullptr);
  } else if (info->isPropName("execute"))
    execute();
  else if (info->isPropName("rows.done"))
    setRowsDone(info->getPropAsINT64());
  else if (info->isPropName("execute.count"))
    setExecuteCount(info->getPropAsINT64());
  else if (info->isPropName("callback.val"))
    setCallbackVal((int)info->getPropAsINT32());
  else if (info->isPropName("callback.info"))
    setCallbackInfo((int)info->getPropAsINT32());
  else
    DQKObj::setProperty(info);
}

void DQKProc::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("num.rows"))
    info->setPropAsINT32(getNumRows());
  else if (info->isPropName("output.num.rows"))
    info->setPropAsINT32(getOutputNumRows());
  else if (info->isPropName("num.inbufs"))
    info->setPropAsINT32(getNumInputs());
  else if (info->isPropName("num.outbufs"))
    info->setPropAsINT32(getNumOutputs());
  else if (info->isPropName("inbuf.list")) {
    // The property brings the slot number in and carries the buffer out. For an empty or
    // out-of-range slot it is left as it came.
    if (DQKBuf *b = getInputBuf(info->getPropAsINT32()))
      info->setPropAsDQKBuf(b);
  } else if (info->isPropName("outbuf.list")) {
    if (DQKBuf *b = getOutputBuf(info->getPropAsINT32()))
      info->setPropAsDQKBuf(b);
  } else if (info->isPropName("done"))
    info->setPropAsLogical(isDone());
  else if (info->isPropName("ready"))
    info->setPropAsLogical(isReady());
  else if (info->isPropName("rows.done"))
    info->setPropAsINT64(getRowsDone());
  else if (info->isPropName("execute.count"))
    info->setPropAsINT64(getExecuteCount());
  else if (info->isPropName("data.pass.count"))
    info->setPropAsINT32(1);
  else if (info->isPropName("callback.val"))
    info->setPropAsINT32(getCallbackVal());
  else if (info->isPropName("callback.info"))
    info->setPropAsINT32(getCallbackInfo());
  else
    DQKObj::getProperty(info);
}
