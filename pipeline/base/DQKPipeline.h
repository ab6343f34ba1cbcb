// DQKPipeline: runs its listed nodes round-robin on the caller's thread,
// giving each ready node one execution per pass, until a pass runs nothing
// or a limit of executions is reached.  It owns neither its nodes nor its
// buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "DQKObj.h"
#include "DQKProc.h"

class DQK_API DQKPipeline : public DQKObj {
public:
  DQKPipeline();
  ~DQKPipeline() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;

  void addProc(DQKProc *node);
  void removeProc(DQKProc *node);
  long getNumProcs() const { return (long)m_procs.size(); }
  DQKProc *getProc(long i) const;
  DQKProc *getProc(const char *name) const;
  void addBuf(DQKBuf *buf);
  void removeBuf(DQKBuf *buf);
  long getNumBufs() const { return (long)m_bufs.size(); }
  DQKBuf *getBuf(long i) const;
  DQKBuf *getBuf(const char *name) const;
  void execute(int64_t maxCount);
  int64_t getLastExecutionCount() const { return m_last_execution_count; }
  int64_t getTotalExecutionCount() const { return m_total_execution_count; }
  bool getAnyProcReady() const;
  // Removes a node (a buffer) being destroyed from every pipeline's list.
  static void forgetProc(DQKProc *node);
  static void forgetBuf(DQKBuf *buf);
  // A check the host installs (null: none) that says, before each node's
  // execution, whether a run must end now (an interrupt at its prompt).
  static void setStopCheck(bool (*check)());
  // The check's answer now (false with none installed), for work inside
  // one node's execution that would otherwise run on for long.
  static bool stopRequested() { return s_stop_check && s_stop_check(); }

private:
  std::vector<DQKBuf *> m_bufs;
  std::vector<DQKProc *> m_procs;
  long m_cursor = 0;
  int64_t m_last_execution_count = 0;
  int64_t m_total_execution_count = 0;
  bool m_stall_reported = false;  // the stall error was given since init
  static bool (*s_stop_check)();
  void reportStall();
};

DQK_FACTORY(DQKPipeline);
