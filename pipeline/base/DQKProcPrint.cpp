// The printing nodes: DQKProcPrintf prints the first rows of each chunk;
// DQKProcIdentity prints them too and copies its input to every output.
#include <cstdio>
#include <vector>

#include "DQKProcBuiltin.h"

namespace {

// Prints the header and the first rows of a chunk of n rows of a reader.
// The printf node shows NA as NA and the text of string cells; the
// identity node prints every value with "%f".
void printChunk(const char *who, DQKBufReader *reader, long n, int numToPrint, bool printfStyle) {
  DQKBuf *buf = reader->getBuf();
  long nc = buf->getNumColumns();
  int64_t pos = reader->getChunkPosition();
  printf("%s chunk pos=%ld, rows=%ld, cols=%d\n", who, (long)pos, n, (int)nc);
  for (long r = 0; r < n && r < numToPrint; r++) {
    printf("%ld: ", (long)(pos + r));
    for (long c = 0; c < nc; c++) {
      if (c > 0)
        printf(", ");
      double x = reader->getDouble(r, c);
      if (printfStyle && DQKObj::isDoubleNA(x))
        printf("NA");
      else if (x == x && x >= -2147483648.0 && x <= 2147483647.0 && (double)(int)x == x)
        printf("%d", (int)x);
      else
        printf("%f", x);
      if (buf->columnTypeIsFactor(c)) {
        const char *name = buf->mapDoubleToLevel(c, x);
        printf(" (%s)", name ? name : "");
      } else if (printfStyle && buf->columnTypeIsString(c)) {
        const char *text = reader->getString(r, c);
        printf(" (%s)", text ? text : "");
      }
    }
    printf("\n");
    fflush(stdout);
  }
}

}  // namespace

DQKProcPrintf::DQKProcPrintf() = default;
DQKProcPrintf::~DQKProcPrintf() = default;

void DQKProcPrintf::init() {
  DQKProc::init();
  checkBufs(1, 0);
}

void DQKProcPrintf::execute() {
  long n = executeRequestRows();
  if (n < 0)
    return;
  if (DQKBufReader *r = getInputBufReader(0))
    printChunk("DQKProcPrintf", r, n, m_num_to_print, true);
  executeReleaseRows(n);
}

void DQKProcPrintf::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("num.to.print"))
    m_num_to_print = (int)info->getPropAsINT32();
  else
    DQKProc::setProperty(info);
}

void DQKProcPrintf::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("num.to.print"))
    info->setPropAsINT32(m_num_to_print);
  else
    DQKProc::getProperty(info);
}

DQKProcIdentity::DQKProcIdentity() = default;
DQKProcIdentity::~DQKProcIdentity() = default;

void DQKProcIdentity::init() { DQKProc::init(); }

void DQKProcIdentity::execute() {
  long n = executeRequestRows();
  if (n < 0)
    return;
  DQKBufReader *reader = getInputBufReader(0);
  if (!reader) {
    // No input is an empty one: nothing is passed on and the node ends at
    // once, with end of data on every output (releasing the outputs' free
    // rows unwritten would send rows of nothing on, and a node that never
    // ends keeps its pipeline running for ever).
    executeReleaseRows(0);
    for (long o = 0; o < getNumOutputs(); o++)
      if (DQKBufWriter *w = getOutputBufWriter(o))
        w->setEOF();
    setDone(1);
    return;
  }
  printChunk("DQKProcIdentity", reader, n, m_num_to_print, false);
  DQKBuf *in = reader->getBuf();
  long nc = in->getNumColumns();
  for (long o = 0; o < getNumOutputs(); o++) {
    DQKBufWriter *w = getOutputBufWriter(o);
    if (!w)
      continue;
    DQKBuf *out = w->getBuf();
    for (long c = 0; c < nc; c++) {
      bool doubles = in->columnTypeIsDouble(c) && c < out->getNumColumns() && out->getColumnType(c) == DQKBuf::DOUBLE;
      if (doubles && n >= 11) {
        // A run of double columns on both sides: the same bytes moved ring
        // to ring (whole rows at a time where the columns lie side by side).
        long run = 1;
        while (c + run < nc && c + run < out->getNumColumns() && in->columnTypeIsDouble(c + run) &&
               out->getColumnType(c + run) == DQKBuf::DOUBLE)
          run++;
        w->copyBufData(reader, 0, c, 0, c, n, run);
        c += run - 1;
      } else if (doubles) {
        // Double to double: the same cells as cell-by-cell copies, in bulk.
        m_scratch.resize(n > 0 ? n : 1);
        reader->getDoubleArray(0, c, n, m_scratch.data());
        w->setDoubleArray(0, c, n, m_scratch.data());
      } else if (out->columnTypeIsFactor(c)) {
        for (long r = 0; r < n; r++)
          w->setConvertFactor(r, c, in->mapDoubleToLevel(c, reader->getDouble(r, c)));
      } else if (c < out->getNumColumns()) {
        for (long r = 0; r < n; r++)
          w->setDouble(r, c, reader->getDouble(r, c));
      }
    }
  }
  executeReleaseRows(n);
}

void DQKProcIdentity::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("num.to.print"))
    m_num_to_print = (int)info->getPropAsINT32();
  else
    DQKProc::setProperty(info);
}

void DQKProcIdentity::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("num.to.print"))
    info->setPropAsINT32(m_num_to_print);
  else
    DQKProc::getProperty(info);
}

DQK_FACTORY(DQKProcIdentity) { *out = new DQKProcIdentity(); }
DQK_FACTORY(DQKProcPrintf) { *out = new DQKProcPrintf(); }
