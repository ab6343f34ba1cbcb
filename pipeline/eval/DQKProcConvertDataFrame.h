// DQKProcConvertDataFrame: moves rows between S objects in the engine and
// a pipeline buffer.  Writing, the columns of an S data frame (handed over
// as the parts the S library takes it apart into) fill the node's output;
// reading, selected rows of the node's input are stored into S vectors
// that the S side allocated.  The S objects are named by an address text
// that the bridge handed out ("0x" and hexadecimal digits); any other
// address is refused.
#pragma once

#include <cstdint>
#include <vector>

#include "DQKProc.h"

struct s_object;

class DQK_API DQKProcConvertDataFrame : public DQKProc {
public:
  DQKProcConvertDataFrame();
  ~DQKProcConvertDataFrame() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;

  void setDataAddress(const char *text);
  const char *getDataAddress() const { return dataAddress; }
  void setDataFrameNumber(int n) { dataFrameNumber = n; }
  int getDataFrameNumber() const { return dataFrameNumber; }
  void setDoWrite(int f) { doWrite = f; }
  int getDoWrite() const { return doWrite; }
  void setTotalRows(long long n) { totalRows = n; }
  long long getTotalRows() const { return totalRows; }
  void setSelectedRows(long long start, long long end) {
    selectedRowsStart = start;
    selectedRowsEnd = end;
  }
  void setNumSelectedColumns(int n);
  void setSelectedColumn(int k, int column);

  void writeDataFrameRows(long first, long count);
  void readDataFrameRows(long first, long count);
  // Writing: one warning for each output column that cut texts to its
  // width or had no room for a factor's level, with the count.
  void warnLostValues();

  // The object at an address text, or null when the text is not "0x" and
  // hexadecimal digits or names no object the bridge handed out.
  static s_object *objectAtAddress(const char *text);

private:
  char *dataAddress = nullptr;
  int doWrite = 1;
  int64_t totalRows = 0;
  int64_t rowsDone = 0;
  int dataFrameNumber = -1;
  int64_t selectedRowsStart = -1;
  int64_t selectedRowsEnd = -1;
  std::vector<int64_t> selectedColumns;
  s_object *data = nullptr;   // the object at the address, from init on
  std::vector<int64_t> lostValues;   // writing: per output column, texts cut and levels without room
};

DQK_FACTORY(DQKProcConvertDataFrame);
