/*
 * DQKProcGenerateInput.h — writes the whole input buffer as one data set
 * file of the stand-alone scoring programs (their "input.txt" format):
 * collected chunk by chunk, text columns turned into factors at the end,
 * written once through a temporary file renamed into place.
 */
#ifndef VOREL_MINING_DQKPROCGENERATEINPUT_H
#define VOREL_MINING_DQKPROCGENERATEINPUT_H

#include "DQKProc.h"
#include "containers.h"
#include "krater.h"

#include <string>
#include <vector>

class DQKProcGenerateInput : public DQKProc {
public:
  DQKProcGenerateInput();
  ~DQKProcGenerateInput() override;
  void init() override;
  void execute() override;
  void setProperty(DQKPropertyInfo* info) override;

  KraterObject dataSet;
  String outputFileName;

private:
  void finish();
  const char* unstorableText() const;
  std::vector<std::vector<std::string>> texts;  // the text columns' cells
  std::vector<bool> isText;
};

#endif
