// DQKProcJavaTransform: a pipeline node whose work per chunk is Java code.
//
// Before each chunk the node describes every input and output (rows,
// positions, whether this is an input's last chunk) and calls the Java
// object's processChunk().  During that call Java reads and writes the
// chunk through property calls on this node (column transfers, block
// copies, NA writes) and says how the chunk is consumed (rows to release,
// a position to go back to, whether the node is done); the node applies
// that after the call.  A node whose Java code sets nothing consumes one
// chunk and is done.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "DQKBuf.h"
#include "DQKJava.h"
#include "DQKProc.h"
#include "core/connections/java_text.h"

namespace {

// Every field a 64-bit word: the entries of the first inputs and outputs
// are read and written by DQKObj.java as well (see ChunkBlock).
struct ChunkInfo {
  int64_t input_rows = 0;
  int64_t output_rows = 0;
  int64_t input_pos = 0;
  int64_t output_pos = 0;
  int64_t input_last = 0;
  int64_t input_release = 0;
  int64_t output_release = 0;
  int64_t next_input_pos = -1;
  int64_t input_release_all = 0;
};

// The chunk entries of inputs and outputs 0 to kBlockSlots - 1 and the
// done flag, in memory that Java sees as a LongBuffer: while processChunk
// runs, the per-chunk queries and settings Java makes on the node (rows,
// last chunk, releases, done) are read and written there by DQKObj.java
// with no call into the library, where each was a JNI call.  The node's
// own code reads and writes the same words, so both ways see one state.
// tag is the node's tag when Java may take that way (its calls on that
// tag, from the running thread), else -1; the word offsets are
// DQKObj.java's.
constexpr long kBlockSlots = 4;
struct alignas(64) ChunkBlock {
  int64_t tag = -1;
  int64_t next_done = 0;
  ChunkInfo slot[kBlockSlots];
};
static_assert(sizeof(ChunkInfo) == 9 * 8 && offsetof(ChunkInfo, input_rows) == 0 &&
              offsetof(ChunkInfo, output_rows) == 8 && offsetof(ChunkInfo, input_last) == 32 &&
              offsetof(ChunkInfo, input_release) == 40 && offsetof(ChunkInfo, output_release) == 48 &&
              offsetof(ChunkBlock, next_done) == 8 && offsetof(ChunkBlock, slot) == 16,
              "the word offsets DQKObj.java reads");

class DQKProcJavaTransform : public DQKProc {
public:
  DQKProcJavaTransform() = default;
  ~DQKProcJavaTransform() override {
    deleteGlobalRef(m_object);
    deleteGlobalRef(m_object_class);
    deleteGlobalRef(m_view);
    m_object = nullptr;
    m_object_class = nullptr;
    m_view = nullptr;
    JNIEnv *env = dqkjava::getJNIEnv();
    if (env && m_array.ref) env->DeleteWeakGlobalRef(m_array.ref);
  }

  // An object that is not a com/dalvarin/dqkjava/DQKProcJavaTransform has
  // no processChunk to call: the node has no Java transform object then.
  void init() override {
    DQKProc::init();
    if (!m_object || !m_process) setError("no java transform object");
  }

  void execute() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  bool directCall(int code, bool set, jobject v1, jobject v2, jobject v3, jobject *answer);

  // The chunk description of input and output i (entries made on demand,
  // none for a negative index or one above the largest slot a node can
  // have, which names no input or output: a getter then answers 0, or -1
  // for the next input position, and a setter does nothing).
  ChunkInfo *getChunkInfo(long i) {
    if (i < 0 || i > DQKProc::kMaxSlot) return nullptr;
    return &entry(i);
  }
  void setChunkInputRows(long i, int64_t n) { if (ChunkInfo *c = getChunkInfo(i)) c->input_rows = n; }
  int64_t getChunkInputRows(long i) { ChunkInfo *c = getChunkInfo(i); return c ? c->input_rows : 0; }
  void setChunkOutputRows(long i, int64_t n) { if (ChunkInfo *c = getChunkInfo(i)) c->output_rows = n; }
  int64_t getChunkOutputRows(long i) { ChunkInfo *c = getChunkInfo(i); return c ? c->output_rows : 0; }
  void setChunkInputPos(long i, int64_t p) { if (ChunkInfo *c = getChunkInfo(i)) c->input_pos = p; }
  int64_t getChunkInputPos(long i) { ChunkInfo *c = getChunkInfo(i); return c ? c->input_pos : 0; }
  void setChunkOutputPos(long i, int64_t p) { if (ChunkInfo *c = getChunkInfo(i)) c->output_pos = p; }
  int64_t getChunkOutputPos(long i) { ChunkInfo *c = getChunkInfo(i); return c ? c->output_pos : 0; }
  void setChunkInputLast(long i, int f) { if (ChunkInfo *c = getChunkInfo(i)) c->input_last = f; }
  int getChunkInputLast(long i) { ChunkInfo *c = getChunkInfo(i); return c ? c->input_last : 0; }
  void setChunkInputRelease(long i, int64_t n) { if (ChunkInfo *c = getChunkInfo(i)) c->input_release = n; }
  int64_t getChunkInputRelease(long i) { ChunkInfo *c = getChunkInfo(i); return c ? c->input_release : 0; }
  void setChunkOutputRelease(long i, int64_t n) { if (ChunkInfo *c = getChunkInfo(i)) c->output_release = n; }
  int64_t getChunkOutputRelease(long i) { ChunkInfo *c = getChunkInfo(i); return c ? c->output_release : 0; }
  void setChunkNextInputPos(long i, int64_t p) { if (ChunkInfo *c = getChunkInfo(i)) c->next_input_pos = p; }
  int64_t getChunkNextInputPos(long i) { ChunkInfo *c = getChunkInfo(i); return c ? c->next_input_pos : -1; }
  void setChunkInputReleaseAll(long i, int f) { if (ChunkInfo *c = getChunkInfo(i)) c->input_release_all = f; }
  int getChunkInputReleaseAll(long i) { ChunkInfo *c = getChunkInfo(i); return c ? c->input_release_all : 0; }
  // Node-wide: the rows-done count set after the chunk, whether the node is
  // done after it, and that Java re-laid the output columns.
  void setChunkNextRowsDone(int64_t n) { m_next_rows_done = n; }
  int64_t getChunkNextRowsDone() const { return m_next_rows_done; }
  void setChunkNextDone(int f) { m_block.next_done = f; }
  int getChunkNextDone() const { return (int)m_block.next_done; }
  void resetDynamicOutputs() { m_dynamic_outputs_reset = 1; }
  void setJavaTransformObject(jobject obj);
  // The node's tag for Java's calls by way of the block (the tag that
  // names it for property calls), or -1 when it has none.
  void setTag(int64_t tag) {
    if (m_tag < 0) m_tag = tag;
  }
  void forgetTag(int64_t tag) {
    if (tag != m_tag) return;
    m_tag = -1;
    m_block.tag = -1;  // a running chunk's later calls take the full way, which finds no object
  }
  jobject getJavaTransformObject() const { return m_object; }

  // Column transfers between rows 0..n-1 of the chunk and Java arrays.
  // length: the array's length when known to be a double array of it, else -1.
  void readInputDoubles(long index, long column, jobject array, jsize length = -1);
  void writeOutputDoubles(long index, long column, jobject array, jsize length = -1);
  void readInputLevelNums(long index, long column, jobject array);
  void writeOutputLevelNums(long index, long column, jobject array);
  void readInputTimeDates(long index, long column, jobject array) { readInputLongs(index, column, array, 0); }
  void writeOutputTimeDates(long index, long column, jobject array) { writeOutputLongs(index, column, array, 0); }
  void readInputBlobOffsets(long index, long column, jobject array) { readInputLongs(index, column, array, 1); }
  void writeOutputBlobOffsets(long index, long column, jobject array) { writeOutputLongs(index, column, array, 1); }
  void readInputBlobLengths(long index, long column, jobject array) { readInputLongs(index, column, array, 2); }
  void writeOutputBlobLengths(long index, long column, jobject array) { writeOutputLongs(index, column, array, 2); }
  void readInputStrings(long index, long column, jobject array);
  void writeOutputStrings(long index, long column, jobject array);
  void writeOutputAllNA(long output);
  void writeOutputColumnNA(long output, long column);
  // Block copies from the copy input's (index, column, row) to the copy output's.
  void setCopyDataInput(long index, long column, long row) {
    m_copy_in = index;
    m_copy_in_col = column;
    m_copy_in_row = row;
  }
  void setCopyDataOutput(long index, long column, long row) {
    m_copy_out = index;
    m_copy_out_col = column;
    m_copy_out_row = row;
  }
  void copyData(long rows, long columns);
  void copyDataInputRowArray(long count, long columns, jobject array);

  // Blobs of the chunk's cells, one open cell per direction, and a column's
  // blobs read, or an output's blob file written, as one byte stream.
  int getBlobNA(long input, long column, long row);
  int64_t getBlobLength(long input, long column, long row);
  int openReadBlob(long input, long column, long row);
  long readBlobData(jobject array, long offset, long length);
  int closeReadBlob();
  void setBlobNA(long output, long column, long row);
  int openWriteBlob(long output, long column, long row);
  long writeBlobData(jobject array, long offset, long length);
  int closeWriteBlob();
  int openBatchReadBlob(long input, long column);
  long readBatchBlobData(jobject array, long offset, long length);
  long batchReadFailed(const char *what, long row);
  int closeBatchReadBlob() { return 1; }
  int openBatchWriteBlob(long output);
  long writeBatchBlobData(jobject array, long offset, long length);
  int closeBatchWriteBlob();
  int64_t getBatchWriteBlobOffset();

private:
  static jobject newGlobalRef(jobject obj) {
    JNIEnv *env = dqkjava::getJNIEnv();
    return env && obj ? env->NewGlobalRef(obj) : nullptr;
  }
  static void deleteGlobalRef(jobject ref) {
    JNIEnv *env = dqkjava::getJNIEnv();
    if (env && ref) env->DeleteGlobalRef(ref);
  }
  void executeChunk();
  // Entry i, made on demand past the block's.
  ChunkInfo &entry(long i) {
    if (i < kBlockSlots) return m_block.slot[i];
    size_t k = (size_t)(i - kBlockSlots);
    if (k >= m_chunks.size()) m_chunks.resize(k + 1);
    return m_chunks[k];
  }

  jsize arrayLength(JNIEnv *env, jobject array, int kind);
  // known: the array's length when the caller knows it is of the kind, else -1.
  // (In line: a chunk's transfers go through them several times.)
  [[gnu::always_inline]] DQKBufReader *inputColumn(long index, long column, jobject array, int kind, long *n,
                                                   DQKBuf **buf = nullptr, jsize known = -1);
  [[gnu::always_inline]] DQKBufWriter *outputColumn(long index, long column, jobject array, int kind, long *n,
                                                    DQKBuf **buf = nullptr, jsize known = -1);
  // what: 0 time dates, 1 blob offsets, 2 blob lengths.
  void readInputLongs(long index, long column, jobject array, int what);
  void writeOutputLongs(long index, long column, jobject array, int what);

  jobject m_object = nullptr;
  jmethodID m_process = nullptr;
  // The object's own class and its processChunk: the object's class never
  // changes, so calling that method directly is the virtual call, without
  // the VM looking the method up in the class on every chunk.
  jclass m_object_class = nullptr;
  jmethodID m_process_own = nullptr;
  // The array of the latest transfer (a weak reference: the node does not
  // keep it alive), its element kind and its length.  Java code passes the
  // same arrays chunk after chunk, and an array's class and length never
  // change, so one identity test stands for the class test and the length.
  struct KnownArray {
    jweak ref = nullptr;
    int kind = -1;
    jsize length = 0;
  } m_array;
  ChunkBlock m_block;
  std::vector<ChunkInfo> m_chunks;  // the entries past the block's
  int64_t m_tag = -1;
  jobject m_view = nullptr;  // the block as a Java LongBuffer (a global reference), or null
  int64_t m_next_rows_done = 0;
  int m_dynamic_outputs_reset = 0;
  bool m_in_chunk = false;  // processChunk is running
  // Block copies: unset (-1) until "copy.data.input" and "copy.data.output".
  int64_t m_copy_in = -1, m_copy_in_col = -1, m_copy_in_row = -1;
  int64_t m_copy_out = -1, m_copy_out_col = -1, m_copy_out_row = -1;

  // Blobs (see the blob section below).
  bool readCell(long input, long column, long row);
  bool writeCell(long output, long column, long row);
  long byteArrayCall(jobject array, long offset, long length, bool read, DQKBufReader *rd, DQKBufWriter *wr);
  bool getBlobProperty(DQKPropertyInfo *info, int code);
  int64_t m_read_blob_input = -1;
  int64_t m_write_blob_output = -1;
  int64_t m_batch_input = -1, m_batch_column = -1, m_batch_row = 0, m_batch_done = 0;
  int64_t m_batch_output = -1, m_batch_offset = 0;
};

// DQKObj.runChunk, which calls processChunk with the node's block as the
// running chunk's, and DQKObj.chunkView; looked up once.
jmethodID run_chunk = nullptr, chunk_view = nullptr;

// The block as a LongBuffer in the machine's byte order, held by a global
// reference; null when it cannot be had (the node then calls processChunk
// itself, and Java's per-chunk calls reach the library as before).
jobject blockView(JNIEnv *env, ChunkBlock *block) {
  jclass cl = JavaPropertyInfo::m_cl;
  if (!cl) return nullptr;
  if (!run_chunk) {
    chunk_view = env->GetStaticMethodID(cl, "chunkView", "(Ljava/nio/ByteBuffer;)Ljava/nio/LongBuffer;");
    if (chunk_view)
      run_chunk = env->GetStaticMethodID(cl, "runChunk",
                                         "(Lcom/dalvarin/dqkjava/DQKProcJavaTransform;Ljava/nio/LongBuffer;)V");
    if (!run_chunk) {
      env->ExceptionClear();
      return nullptr;
    }
  }
  jobject bytes = env->NewDirectByteBuffer(block, sizeof *block);
  jobject view = bytes ? env->CallStaticObjectMethod(cl, chunk_view, bytes) : nullptr;
  if (env->ExceptionCheck()) {
    env->ExceptionClear();  // no memory for it: go without
    view = nullptr;
  }
  jobject held = view ? env->NewGlobalRef(view) : nullptr;
  if (bytes) env->DeleteLocalRef(bytes);
  if (view) env->DeleteLocalRef(view);
  return held;
}

void DQKProcJavaTransform::setJavaTransformObject(jobject obj) {
  dqkjava::MarkOnExit mark;
  deleteGlobalRef(m_object);
  deleteGlobalRef(m_object_class);
  m_object = nullptr;
  m_process = nullptr;
  m_object_class = nullptr;
  m_process_own = nullptr;
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || !obj) return;
  m_object = newGlobalRef(obj);
  jclass cls = env->FindClass("com/dalvarin/dqkjava/DQKProcJavaTransform");
  if (!cls) return;  // the exception stays pending for the caller
  if (env->IsInstanceOf(obj, cls)) m_process = env->GetMethodID(cls, "processChunk", "()V");
  env->DeleteLocalRef(cls);
  if (!m_process || env->ExceptionCheck()) return;
  jclass own = env->GetObjectClass(obj);
  if (!own) return;
  jmethodID m = env->GetMethodID(own, "processChunk", "()V");
  auto held = m ? static_cast<jclass>(env->NewGlobalRef(own)) : nullptr;
  env->DeleteLocalRef(own);
  if (held) {
    m_object_class = held;
    m_process_own = m;
  }  // else (out of memory) the virtual call serves; the exception stays pending for the caller
  if (held && !m_view) m_view = blockView(env, &m_block);
}

void DQKProcJavaTransform::execute() {
  try {
    executeChunk();
  } catch (dqkjava::JavaExceptionPending &) {
    addError("exception executing java transform");
  } catch (...) {
    setError("DQKProcJavaTransform: unknown error");
  }
}

void DQKProcJavaTransform::executeChunk() {
  long r = executeRequestRows();
  if (r < 0) return;
  if (m_object && !m_process) {  // replaced during the run by an object that is not a transform
    setError("no java transform object");
    return;
  }
  long n = getNumRows(), m = getOutputNumRows();
  long nin = getNumInputs(), nout = getNumOutputs();
  // An entry for every input and output, made at once (as the entries
  // made one by one on demand would be).
  if (std::max(nin, nout) > kBlockSlots) entry(std::max(nin, nout) - 1);
  for (long i = 0; i < nin; i++) {
    DQKBufReader *rd = getInputBufReader(i);
    ChunkInfo &c = entry(i);
    long ready = rd ? rd->getRowsReady() : 0;
    c.input_last = rd && rd->getEOF() && ready <= n ? 1 : 0;
    c.input_rows = std::min(ready, n);
    c.input_pos = rd ? rd->getChunkPosition() : 0;
    c.next_input_pos = -1;
    c.input_release = c.input_rows;
    c.input_release_all = 0;
  }
  for (long j = 0; j < nout; j++) {
    DQKBufWriter *wr = getOutputBufWriter(j);
    ChunkInfo &c = entry(j);
    c.output_release = m;
    c.output_rows = m;
    c.output_pos = wr ? wr->getChunkPosition() : 0;
  }
  m_next_rows_done = getRowsDone() + (int64_t)r * nin;
  m_block.next_done = 1;
  m_dynamic_outputs_reset = 0;
  JNIEnv *env = dqkjava::getJNIEnv();
  if (m_object && m_process && env) {
    dqkjava::checkMarked(env);  // no Java call with an exception pending
    {
      struct InChunk {
        bool &flag;
        explicit InChunk(bool &f) : flag(f) { flag = true; }
        ~InChunk() { flag = false; }
      } running(m_in_chunk);
      if (m_view) {  // processChunk by way of DQKObj.runChunk, the block the running chunk's
        m_block.tag = m_tag >= 0 && dqkjava::quickChunkCalls() ? m_tag : -1;
        jvalue args[2];
        args[0].l = m_object;
        args[1].l = m_view;
        env->CallStaticVoidMethodA(JavaPropertyInfo::m_cl, run_chunk, args);
      } else if (m_process_own) {  // no arguments: no list to walk
        env->CallNonvirtualVoidMethodA(m_object, m_object_class, m_process_own, nullptr);
      } else {
        env->CallVoidMethodA(m_object, m_process, nullptr);
      }
    }
    if (env->ExceptionCheck()) {
      dqkjava::markUnchecked();
      addError("exception executing java transform");
      return;  // nothing consumed; the exception is the Java caller's
    }
    dqkjava::exception_unchecked = false;  // just asked: nothing is pending
  }
  if (hasError()) return;
  if (m_dynamic_outputs_reset) {
    for (long j = 0; j < nout; j++) {
      DQKBuf *b = getOutputBuf(j);
      DQKBufWriter *wr = getOutputBufWriter(j);
      if (!b || !wr) continue;
      b->init();
      wr->setRequestRows(m);
      if (wr->getRowsReady() < m) {
        setError("too few rows after dynamic init", wr->getRowsReady());
        return;
      }
    }
    return;  // the same input rows come again
  }
  for (long i = 0; i < nin; i++) {
    DQKBufReader *rd = getInputBufReader(i);
    const ChunkInfo &c = entry(i);
    if (!rd) continue;
    if (c.input_release_all) {
      rd->setRequestRows(0);
      rd->releaseAll();
    } else if (c.next_input_pos >= 0) {
      rd->setRequestRows(0);
      rd->setChunkPosition(c.next_input_pos);
      rd->setRequestRows(n);
    } else {
      rd->releaseRows((long)c.input_release);
      rd->setRequestRows(n);
    }
  }
  for (long j = 0; j < nout; j++) {
    DQKBufWriter *wr = getOutputBufWriter(j);
    if (!wr) continue;
    wr->releaseRows((long)entry(j).output_release);
    if (m_block.next_done)
      wr->setEOF();
    else
      wr->setRequestRows(m);
  }
  setRowsDone(m_next_rows_done);
  if (m_block.next_done) setDone(1);
}

// The Java array classes of the transfers, looked up once and held: a
// transfer is made only into or from an array of its own element type,
// since the elements are reached directly.
enum ArrayKind { DOUBLES, INTS, LONGS, STRINGS, BYTES, N_ARRAY_KINDS };

bool isArrayOf(JNIEnv *env, jobject array, int kind) {
  static const char *const names[N_ARRAY_KINDS] = {"[D", "[I", "[J", "[Ljava/lang/String;", "[B"};
  static jclass classes[N_ARRAY_KINDS];
  if (!classes[kind]) {
    jclass local = env->FindClass(names[kind]);
    if (!local) throw dqkjava::JavaExceptionPending();
    classes[kind] = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (!classes[kind]) throw dqkjava::JavaExceptionPending();
  }
  return env->IsInstanceOf(array, classes[kind]);
}

// The length of an array of the kind, -1 for anything else.
jsize DQKProcJavaTransform::arrayLength(JNIEnv *env, jobject array, int kind) {
  if (m_array.ref && m_array.kind == kind && env->IsSameObject(array, m_array.ref)) return m_array.length;
  if (!isArrayOf(env, array, kind)) return -1;
  jsize length = env->GetArrayLength(static_cast<jarray>(array));
  jweak ref = env->NewWeakGlobalRef(array);
  if (!ref) {
    env->ExceptionClear();  // no memory for the reference: go without keeping it
    return length;
  }
  if (m_array.ref) env->DeleteWeakGlobalRef(m_array.ref);
  m_array = {ref, kind, length};
  return length;
}

inline DQKBufReader *DQKProcJavaTransform::inputColumn(long index, long column, jobject array, int kind, long *n,
                                                DQKBuf **buf, jsize known) {
  JNIEnv *env = dqkjava::getJNIEnv();
  DQKBufReader *rd = getInputBufReader(index);
  DQKBuf *b = rd ? rd->getBuf() : nullptr;
  if (!env || !array || !b || column < 0 || column >= b->getNumColumns()) return nullptr;
  jsize length = known >= 0 ? known : arrayLength(env, array, kind);
  if (length < 0) return nullptr;
  *n = std::min<long>(length, (long)getChunkInfo(index)->input_rows);
  if (buf) *buf = b;
  return rd;
}

inline DQKBufWriter *DQKProcJavaTransform::outputColumn(long index, long column, jobject array, int kind, long *n,
                                                 DQKBuf **buf, jsize known) {
  JNIEnv *env = dqkjava::getJNIEnv();
  DQKBufWriter *wr = getOutputBufWriter(index);
  DQKBuf *b = wr ? wr->getBuf() : nullptr;
  if (!env || !array || !b || column < 0 || column >= b->getNumColumns()) return nullptr;
  jsize length = known >= 0 ? known : arrayLength(env, array, kind);
  if (length < 0) return nullptr;
  *n = std::min<long>(length, (long)getChunkInfo(index)->output_release);
  if (buf) *buf = b;
  return wr;
}

// The elements of a Java double array for one transfer.  A double column
// is a plain copy that calls nothing, so the array is reached in place (a
// critical region, no copy of the array); any other column converts each
// value, possibly through a Java converter, which a critical region does
// not allow, so the elements are copied out and back.
class DoubleElements {
public:
  DoubleElements(JNIEnv *env, jdoubleArray a, bool in_place) : m_env(env), m_a(a), m_in_place(in_place) {
    m_e = in_place ? static_cast<jdouble *>(env->GetPrimitiveArrayCritical(a, nullptr))
                   : env->GetDoubleArrayElements(a, nullptr);
    if (!m_e) dqkjava::markUnchecked();  // out of memory: pending for the Java caller
  }
  DoubleElements(const DoubleElements &) = delete;
  DoubleElements &operator=(const DoubleElements &) = delete;
  ~DoubleElements() { release(JNI_ABORT); }
  jdouble *get() const { return m_e; }
  // mode 0 copies back (reads), JNI_ABORT does not (writes).
  void release(jint mode) {
    if (!m_e) return;
    if (m_in_place)
      m_env->ReleasePrimitiveArrayCritical(m_a, m_e, mode);
    else
      m_env->ReleaseDoubleArrayElements(m_a, m_e, mode);
    m_e = nullptr;
  }

private:
  JNIEnv *m_env;
  jdoubleArray m_a;
  bool m_in_place;
  jdouble *m_e;
};

void DQKProcJavaTransform::readInputDoubles(long index, long column, jobject array, jsize length) {
  long n = 0;
  DQKBuf *b = nullptr;
  DQKBufReader *rd = inputColumn(index, column, array, DOUBLES, &n, &b, length);
  if (!rd || n <= 0) return;
  JNIEnv *env = dqkjava::getJNIEnv();
  DoubleElements e(env, static_cast<jdoubleArray>(array), b->getColumnType(column) == DQKBuf::DOUBLE);
  if (!e.get()) return;
  rd->getDoubleArray(0, column, n, e.get());
  e.release(0);
}

void DQKProcJavaTransform::writeOutputDoubles(long index, long column, jobject array, jsize length) {
  long n = 0;
  DQKBuf *b = nullptr;
  DQKBufWriter *wr = outputColumn(index, column, array, DOUBLES, &n, &b, length);
  if (!wr || n <= 0) return;
  JNIEnv *env = dqkjava::getJNIEnv();
  DoubleElements e(env, static_cast<jdoubleArray>(array), b->getColumnType(column) == DQKBuf::DOUBLE);
  if (!e.get()) return;
  wr->setDoubleArray(0, column, n, e.get());
  e.release(JNI_ABORT);
}

void DQKProcJavaTransform::readInputLevelNums(long index, long column, jobject array) {
  long n = 0;
  DQKBufReader *rd = inputColumn(index, column, array, INTS, &n);
  if (!rd || n <= 0) return;
  JNIEnv *env = dqkjava::getJNIEnv();
  auto a = static_cast<jintArray>(array);
  jint *e = env->GetIntArrayElements(a, nullptr);
  if (!e) {
    dqkjava::markUnchecked();  // out of memory: pending for the Java caller
    return;
  }
  for (long i = 0; i < n; i++) e[i] = (jint)rd->getLevelNum(i, column);
  env->ReleaseIntArrayElements(a, e, 0);
}

void DQKProcJavaTransform::writeOutputLevelNums(long index, long column, jobject array) {
  long n = 0;
  DQKBufWriter *wr = outputColumn(index, column, array, INTS, &n);
  if (!wr || n <= 0) return;
  JNIEnv *env = dqkjava::getJNIEnv();
  auto a = static_cast<jintArray>(array);
  jint *e = env->GetIntArrayElements(a, nullptr);
  if (!e) {
    dqkjava::markUnchecked();  // out of memory: pending for the Java caller
    return;
  }
  for (long i = 0; i < n; i++) wr->setLevelNum(i, column, e[i]);
  env->ReleaseIntArrayElements(a, e, JNI_ABORT);
}

void DQKProcJavaTransform::readInputLongs(long index, long column, jobject array, int what) {
  long n = 0;
  DQKBufReader *rd = inputColumn(index, column, array, LONGS, &n);
  if (!rd || n <= 0) return;
  JNIEnv *env = dqkjava::getJNIEnv();
  auto a = static_cast<jlongArray>(array);
  jlong *e = env->GetLongArrayElements(a, nullptr);
  if (!e) {
    dqkjava::markUnchecked();  // out of memory: pending for the Java caller
    return;
  }
  for (long i = 0; i < n; i++)
    e[i] = what == 0 ? rd->getTimeDate(i, column) : what == 1 ? rd->getBlobOffset(i, column) : rd->getBlobLength(i, column);
  env->ReleaseLongArrayElements(a, e, 0);
}

void DQKProcJavaTransform::writeOutputLongs(long index, long column, jobject array, int what) {
  long n = 0;
  DQKBufWriter *wr = outputColumn(index, column, array, LONGS, &n);
  if (!wr || n <= 0) return;
  JNIEnv *env = dqkjava::getJNIEnv();
  auto a = static_cast<jlongArray>(array);
  jlong *e = env->GetLongArrayElements(a, nullptr);
  if (!e) {
    dqkjava::markUnchecked();  // out of memory: pending for the Java caller
    return;
  }
  for (long i = 0; i < n; i++) {
    if (what == 0)
      wr->setTimeDate(i, column, e[i]);
    else if (what == 1)
      wr->setBlobOffset(i, column, e[i]);
    else
      wr->setBlobLength(i, column, e[i]);
  }
  env->ReleaseLongArrayElements(a, e, JNI_ABORT);
}

void DQKProcJavaTransform::readInputStrings(long index, long column, jobject array) {
  dqkjava::MarkOnExit mark;
  long n = 0;
  DQKBufReader *rd = inputColumn(index, column, array, STRINGS, &n);
  if (!rd || n <= 0) return;
  JNIEnv *env = dqkjava::getJNIEnv();
  DQKBuf *b = getInputBuf(index);
  long type = b->getColumnType(column);
  auto a = static_cast<jobjectArray>(array);
  for (long i = 0; i < n; i++) {
    const char *text = nullptr;
    if (type == DQKBuf::DOUBLE)
      text = convertDoubleToString(rd->getDouble(i, column));
    else if (type == DQKBuf::FACTOR)
      text = b->mapLevelNumToString(column, rd->getLevelNum(i, column));
    else if (type == DQKBuf::STRING)
      text = rd->getString(i, column);
    // A Java converter behind the conversion may have raised: no further
    // JNI call with its exception pending.
    if (env->ExceptionCheck()) throw dqkjava::JavaExceptionPending();
    if (!text) text = DQKObj::getStringNA();
    jstring s = java_text::new_string(env, text);
    if (!s) throw dqkjava::JavaExceptionPending();
    env->SetObjectArrayElement(a, (jsize)i, s);
    env->DeleteLocalRef(s);
    if (env->ExceptionCheck()) throw dqkjava::JavaExceptionPending();
  }
}

void DQKProcJavaTransform::writeOutputStrings(long index, long column, jobject array) {
  dqkjava::MarkOnExit mark;
  long n = 0;
  DQKBufWriter *wr = outputColumn(index, column, array, STRINGS, &n);
  if (!wr || n <= 0) return;
  JNIEnv *env = dqkjava::getJNIEnv();
  DQKBuf *b = getOutputBuf(index);
  long type = b->getColumnType(column);
  auto a = static_cast<jobjectArray>(array);
  for (long i = 0; i < n; i++) {
    auto s = static_cast<jstring>(env->GetObjectArrayElement(a, (jsize)i));
    if (env->ExceptionCheck()) throw dqkjava::JavaExceptionPending();
    std::string text;
    if (s && !java_text::string_text(env, s, &text)) throw dqkjava::JavaExceptionPending();
    const char *utf = s ? text.c_str() : nullptr;
    if (type == DQKBuf::DOUBLE)
      wr->setDouble(i, column, convertStringToDouble(utf));
    else if (type == DQKBuf::FACTOR)
      wr->setLevelNum(i, column, b->mapStringToLevelNum(column, utf));
    else if (type == DQKBuf::STRING)
      wr->setString(i, column, utf);
    if (s) env->DeleteLocalRef(s);
    if (env->ExceptionCheck()) throw dqkjava::JavaExceptionPending();
  }
}

void DQKProcJavaTransform::writeOutputAllNA(long output) {
  DQKBuf *b = getOutputBuf(output);
  DQKBufWriter *wr = getOutputBufWriter(output);
  if (b && wr) wr->setRectNA(0, 0, (long)getChunkInfo(output)->output_rows, b->getNumColumns());
}

void DQKProcJavaTransform::writeOutputColumnNA(long output, long column) {
  DQKBuf *b = getOutputBuf(output);
  DQKBufWriter *wr = getOutputBufWriter(output);
  if (b && wr && column >= 0 && column < b->getNumColumns()) wr->setColumnNA(column);
}

void DQKProcJavaTransform::copyData(long rows, long columns) {
  if (rows < 1 || columns < 1) return;
  DQKBufReader *rd = getInputBufReader((long)m_copy_in);
  DQKBufWriter *wr = getOutputBufWriter((long)m_copy_out);
  if (!rd) {
    setError("copyData: bad input number", (long)m_copy_in);
    return;
  }
  if (!wr) {
    setError("copyData: bad output number", (long)m_copy_out);
    return;
  }
  DQKBuf *ib = rd->getBuf(), *ob = wr->getBuf();
  bool ok = m_copy_in_row >= 0 && m_copy_out_row >= 0 && m_copy_in_col >= 0 && m_copy_out_col >= 0 &&
            m_copy_in_col + columns <= ib->getNumColumns() && m_copy_out_col + columns <= ob->getNumColumns() &&
            m_copy_in_row + rows <= rd->getRowsReady() && m_copy_in_row + rows <= rd->getRequestRows() &&
            m_copy_out_row + rows <= wr->getRowsReady() && m_copy_out_row + rows <= wr->getRequestRows();
  if (!ok) {
    addError("copyData: bad copy specs");
    return;
  }
  wr->copyBufData(rd, (long)m_copy_in_row, (long)m_copy_in_col, (long)m_copy_out_row, (long)m_copy_out_col, rows,
                  columns);
}

void DQKProcJavaTransform::copyDataInputRowArray(long count, long columns, jobject array) {
  dqkjava::MarkOnExit mark;
  if (count < 1 || columns < 1 || !array) return;
  DQKBufReader *rd = getInputBufReader((long)m_copy_in);
  DQKBufWriter *wr = getOutputBufWriter((long)m_copy_out);
  if (!rd) {
    setError("copyData: bad input number", (long)m_copy_in);
    return;
  }
  if (!wr) {
    setError("copyData: bad output number", (long)m_copy_out);
    return;
  }
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env) return;
  if (!isArrayOf(env, array, INTS)) return;
  auto a = static_cast<jintArray>(array);
  count = std::min<long>(count, env->GetArrayLength(a));
  DQKBuf *ib = rd->getBuf(), *ob = wr->getBuf();
  bool ok = m_copy_out_row >= 0 && m_copy_in_col >= 0 && m_copy_out_col >= 0 &&
            m_copy_in_col + columns <= ib->getNumColumns() && m_copy_out_col + columns <= ob->getNumColumns() &&
            m_copy_out_row + count <= wr->getRowsReady();
  jint *e = env->GetIntArrayElements(a, nullptr);
  if (!e) {
    dqkjava::markUnchecked();  // out of memory: pending for the Java caller
    return;
  }
  if (ok) {
    long ready = rd->getRowsReady();
    for (long i = 0; i < count; i++) {
      long r = e[i];
      if (r >= 0 && r < ready)
        wr->copyBufData(rd, r, (long)m_copy_in_col, (long)m_copy_out_row + i, (long)m_copy_out_col, 1, columns);
    }
  } else {
    addError("copyDataInputRowArray: bad copy specs");
  }
  env->ReleaseIntArrayElements(a, e, JNI_ABORT);
}

// The node's own property names.  A call's name is looked up once in a
// hash table and the handlers compare small codes (pc("...") is worked
// out when compiling, and fails to compile for a name not in the table).
constexpr std::string_view prop_names[] = {
    "batch.write.blob.offset",
    "blob.length",
    "blob.na",
    "chunk.input.last",
    "chunk.input.pos",
    "chunk.input.release",
    "chunk.input.release.all",
    "chunk.input.rows",
    "chunk.next.done",
    "chunk.next.input.pos",
    "chunk.next.rows.done",
    "chunk.output.pos",
    "chunk.output.release",
    "chunk.output.rows",
    "close.batch.read.blob",
    "close.batch.write.blob",
    "close.read.blob",
    "close.write.blob",
    "copy.data",
    "copy.data.input",
    "copy.data.input.row.array",
    "copy.data.output",
    "java.transform.object",
    "open.batch.read.blob",
    "open.batch.write.blob",
    "open.read.blob",
    "open.write.blob",
    "read.batch.blob.data",
    "read.blob.data",
    "read.input.blob.lengths",
    "read.input.blob.offsets",
    "read.input.doubles",
    "read.input.level.nums",
    "read.input.strings",
    "read.input.time.dates",
    "reset.dynamic.outputs",
    "write.batch.blob.data",
    "write.blob.data",
    "write.output.all.na",
    "write.output.blob.lengths",
    "write.output.blob.offsets",
    "write.output.column.na",
    "write.output.doubles",
    "write.output.level.nums",
    "write.output.strings",
    "write.output.time.dates",
};
constexpr int n_prop_names = static_cast<int>(sizeof prop_names / sizeof prop_names[0]);

consteval int pc(std::string_view name) {
  for (int i = 0; i < n_prop_names; i++)
    if (prop_names[i] == name) return i;
  throw "not a property of the node";
}

// The code of the visitor's name, -1 for a name the node does not know:
// an open-addressed table of the codes by a hash of the name, the entry
// found confirmed by comparing the names.  The hash mixes the length with
// the last eight bytes (the names share their first words, not their
// last), so it costs a few instructions.
uint32_t nameHash(const char *name, size_t n) {
  uint64_t tail = 0;
  if (n >= 8)
    std::memcpy(&tail, name + n - 8, 8);
  else
    for (size_t i = 0; i < n; i++) tail = tail << 8 | static_cast<unsigned char>(name[i]);
  uint64_t h = (tail ^ (n * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
  return static_cast<uint32_t>(h >> 32);
}

constexpr int kCodeSlots = 256;  // a power of 2, well above the number of names
static_assert(n_prop_names < kCodeSlots / 2);

int propCode(DQKPropertyInfo *info) {
  static const auto table = [] {
    std::vector<int16_t> t(kCodeSlots, -1);
    for (int i = 0; i < n_prop_names; i++) {
      uint32_t h = nameHash(prop_names[i].data(), prop_names[i].size());
      while (t[h & (kCodeSlots - 1)] >= 0) h++;
      t[h & (kCodeSlots - 1)] = static_cast<int16_t>(i);
    }
    return t;
  }();
  // A Java call's name carries the code worked out the first time.
  int *kept = nullptr;
  if (JavaPropertyInfo *j = JavaPropertyInfo::ofJava(info)) {
    kept = j->nameCode();
    if (kept && *kept != JavaPropertyInfo::kCodeUnknown) return *kept;
  }
  const char *name = info->getPropName();
  if (!name) return -1;
  size_t n = std::strlen(name);
  int code = -1;
  for (uint32_t h = nameHash(name, n);; h++) {
    int c = table[h & (kCodeSlots - 1)];
    if (c < 0) break;
    if (prop_names[c].size() == n && std::memcmp(prop_names[c].data(), name, n) == 0) {
      code = c;
      break;
    }
  }
  if (kept) *kept = code;
  return code;
}

// The three values of a property: the visitor and the next two.
struct values3 {
  DQKPropertyInfo *a, *b, *c;
  explicit values3(DQKPropertyInfo *info) : a(info), b(info->getNextProp()), c(b ? b->getNextProp() : nullptr) {}
  long i1() { return a->getPropAsINT32(); }
  long i2() { return b ? b->getPropAsINT32() : 0; }
  long i3() { return c ? c->getPropAsINT32() : 0; }
  // The second value as a row count (seldom 0).
  long count2() {
    if (!b) return 0;
    JavaPropertyInfo *j = JavaPropertyInfo::ofJava(b);
    return j ? j->getCountAsINT32() : b->getPropAsINT32();
  }
  jobject o3() { return c ? static_cast<jobject>(c->getPropAsObject()) : nullptr; }
};

void DQKProcJavaTransform::setProperty(DQKPropertyInfo *info) {
  values3 v(info);
  switch (propCode(info)) {
  case pc("java.transform.object"): setJavaTransformObject(static_cast<jobject>(info->getPropAsObject())); break;
  case pc("read.input.doubles"): readInputDoubles(v.i1(), v.i2(), v.o3()); break;
  case pc("write.output.doubles"): writeOutputDoubles(v.i1(), v.i2(), v.o3()); break;
  case pc("read.input.level.nums"): readInputLevelNums(v.i1(), v.i2(), v.o3()); break;
  case pc("write.output.level.nums"): writeOutputLevelNums(v.i1(), v.i2(), v.o3()); break;
  case pc("read.input.time.dates"): readInputTimeDates(v.i1(), v.i2(), v.o3()); break;
  case pc("write.output.time.dates"): writeOutputTimeDates(v.i1(), v.i2(), v.o3()); break;
  case pc("read.input.blob.offsets"): readInputBlobOffsets(v.i1(), v.i2(), v.o3()); break;
  case pc("write.output.blob.offsets"): writeOutputBlobOffsets(v.i1(), v.i2(), v.o3()); break;
  case pc("read.input.blob.lengths"): readInputBlobLengths(v.i1(), v.i2(), v.o3()); break;
  case pc("write.output.blob.lengths"): writeOutputBlobLengths(v.i1(), v.i2(), v.o3()); break;
  case pc("read.input.strings"): readInputStrings(v.i1(), v.i2(), v.o3()); break;
  case pc("write.output.strings"): writeOutputStrings(v.i1(), v.i2(), v.o3()); break;
  case pc("chunk.input.release"): {
    long i = v.i1();
    setChunkInputRelease(i, v.count2());
    break;
  }
  case pc("chunk.input.release.all"): setChunkInputReleaseAll(v.i1(), 1); break;
  case pc("chunk.next.input.pos"): {
    long i = v.i1();
    int64_t pos = v.b ? v.b->getPropAsINT64() : -1;
    setChunkNextInputPos(i, pos);
    break;
  }
  case pc("chunk.output.release"): {
    long i = v.i1();
    setChunkOutputRelease(i, v.count2());
    break;
  }
  case pc("chunk.next.rows.done"): setChunkNextRowsDone(info->getPropAsINT64()); break;
  case pc("chunk.next.done"): setChunkNextDone(info->getPropAsLogical()); break;
  case pc("copy.data.input"): {
    long index = v.i1(), column = v.i2(), row = v.i3();
    setCopyDataInput(index, column, row);
    break;
  }
  case pc("copy.data.output"): {
    long index = v.i1(), column = v.i2(), row = v.i3();
    setCopyDataOutput(index, column, row);
    break;
  }
  case pc("copy.data"): copyData(v.i1(), v.i2()); break;
  case pc("copy.data.input.row.array"): copyDataInputRowArray(v.i1(), v.i2(), v.o3()); break;
  case pc("reset.dynamic.outputs"): resetDynamicOutputs(); break;
  case pc("write.output.column.na"): writeOutputColumnNA(v.i1(), v.i2()); break;
  case pc("write.output.all.na"): writeOutputAllNA(v.i1()); break;
  case pc("blob.na"): {
    long j = v.i1(), col = v.i2(), row = v.i3();
    setBlobNA(j, col, row);
    break;
  }
  default:
    // The chunk's rows were asked of the buffers the node had when it
    // started: a buffer set in their place while the chunk runs would take
    // the rows written so far away from where they belong (they were lost)
    // or get rows released that it never held (garbage rows, or NaN read
    // from an empty input and passed on).  The change is refused at once,
    // the slots keep their buffers, and the node ends its chunk with the
    // error, releasing nothing.
    if (m_in_chunk && (info->isPropName("inbuf") || info->isPropName("outbuf") || info->isPropName("inbuf.list") ||
                       info->isPropName("outbuf.list"))) {
      char msg[200];
      snprintf(msg, sizeof msg, "DQKProcJavaTransform: \"%s\" can't change a buffer while the node runs its chunk",
               info->getPropName());
      setError(msg);
      return;
    }
    DQKProc::setProperty(info);
  }
}

// ---- blobs -----------------------------------------------------------------
// A cell is valid when its column is one of the buffer's and its row one of
// the chunk's.  The kit's openBlob and closeBlob answer a positive count on success
// and 0 (or a negative count) on failure; an invalid cell is a failure in both directions (and
// has no bytes).

bool DQKProcJavaTransform::readCell(long input, long column, long row) {
  DQKBuf *b = getInputBuf(input);
  ChunkInfo *c = getChunkInfo(input);
  return b && c && getInputBufReader(input) && column >= 0 && column < b->getNumColumns() && row >= 0 &&
         row < c->input_rows;
}

bool DQKProcJavaTransform::writeCell(long output, long column, long row) {
  DQKBuf *b = getOutputBuf(output);
  ChunkInfo *c = getChunkInfo(output);
  return b && c && getOutputBufWriter(output) && column >= 0 && column < b->getNumColumns() && row >= 0 &&
         row < c->output_rows;
}

// The shared checks and transfer of the byte-array calls: bytes moved, or 0.
long DQKProcJavaTransform::byteArrayCall(jobject array, long offset, long length, bool read, DQKBufReader *rd,
                                         DQKBufWriter *wr) {
  dqkjava::MarkOnExit mark;
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || !array || (read ? !rd : !wr) || offset < 0 || length < 0) return 0;
  if (!isArrayOf(env, array, BYTES)) return 0;  // a byte[] only: its elements are reached directly
  auto a = static_cast<jbyteArray>(array);
  if (env->GetArrayLength(a) < offset + length) return 0;
  jbyte *e = env->GetByteArrayElements(a, nullptr);
  if (!e) return 0;
  long r = read ? rd->readBlobData(reinterpret_cast<char *>(e) + offset, length)
                : wr->writeBlobData(reinterpret_cast<const char *>(e) + offset, length);
  env->ReleaseByteArrayElements(a, e, read ? 0 : JNI_ABORT);
  return r;
}

long DQKProcJavaTransform::readBatchBlobData(jobject array, long offset, long length) {
  dqkjava::MarkOnExit mark;
  DQKBufReader *rd = getInputBufReader((long)m_batch_input);
  JNIEnv *env = dqkjava::getJNIEnv();
  if (!env || !array || !rd || offset < 0 || length < 0) return 0;
  if (!isArrayOf(env, array, BYTES)) return 0;
  auto a = static_cast<jbyteArray>(array);
  if (env->GetArrayLength(a) < offset + length) return 0;
  ChunkInfo *c = getChunkInfo((long)m_batch_input);
  long col = (long)m_batch_column;
  long placed = 0;
  jbyte *e = env->GetByteArrayElements(a, nullptr);
  if (!e) return 0;
  while (placed < length && c && m_batch_row < c->input_rows) {
    long row = (long)m_batch_row;
    int64_t boff = rd->getBlobOffset(row, col), blen = rd->getBlobLength(row, col);
    if (blen < 1 || boff < 0 || rd->isBlobNA(row, col)) {  // an empty or NA blob
      m_batch_row++;
      m_batch_done = 0;
      continue;
    }
    if (m_batch_done == 0 && rd->openBlob(row, col) <= 0) {
      rd->closeBlob();
      placed = batchReadFailed("open", row);
      break;
    }
    long want = (long)std::min<int64_t>(blen - m_batch_done, length - placed);
    long got = rd->readBlobData(reinterpret_cast<char *>(e) + offset + placed, want);
    // No bytes before the blob's length is reached: its file ends early.
    if (got < 0 || (got == 0 && want > 0)) {
      placed = batchReadFailed("read", row);
      break;
    }
    placed += got;
    m_batch_done += got;
    if (m_batch_done >= blen) {
      if (rd->closeBlob() <= 0) {
        placed = batchReadFailed("close", row);
        break;
      }
      m_batch_row++;
      m_batch_done = 0;
    }
  }
  env->ReleaseByteArrayElements(a, e, 0);
  return placed;
}

// A batch read that cannot open, read or close a blob answers 0, which is
// also what the end of the column answers: the node's error says which
// blob failed, so the run stops there instead of the stream looking ended.
long DQKProcJavaTransform::batchReadFailed(const char *what, long row) {
  char text[160];
  std::snprintf(text, sizeof text, "read.batch.blob.data could not %s the blob of input %lld, column %lld, row %ld",
                what, (long long)m_batch_input, (long long)m_batch_column, row);
  setError(text);
  return 0;
}

// ---- the blob operations ----------------------------------------------------

int DQKProcJavaTransform::getBlobNA(long input, long column, long row) {
  return readCell(input, column, row) ? getInputBufReader(input)->isBlobNA(row, column) : 1;
}

// An invalid cell has no bytes.
int64_t DQKProcJavaTransform::getBlobLength(long input, long column, long row) {
  return readCell(input, column, row) ? getInputBufReader(input)->getBlobLength(row, column) : 0;
}

// 1 when the cell's blob is open for reading; an invalid cell opens nothing
// and is a failure.
int DQKProcJavaTransform::openReadBlob(long input, long column, long row) {
  if (!readCell(input, column, row)) return 0;
  m_read_blob_input = input;
  return getInputBufReader(input)->openBlob(row, column) > 0 ? 1 : 0;
}

long DQKProcJavaTransform::readBlobData(jobject array, long offset, long length) {
  return byteArrayCall(array, offset, length, true, getInputBufReader((long)m_read_blob_input), nullptr);
}

int DQKProcJavaTransform::closeReadBlob() {
  DQKBufReader *rd = getInputBufReader((long)m_read_blob_input);
  m_read_blob_input = -1;
  return rd && rd->closeBlob() > 0 ? 1 : 0;
}

void DQKProcJavaTransform::setBlobNA(long output, long column, long row) {
  if (writeCell(output, column, row)) getOutputBufWriter(output)->setBlobNA(row, column);
}

int DQKProcJavaTransform::openWriteBlob(long output, long column, long row) {
  if (!writeCell(output, column, row)) return 0;
  m_write_blob_output = output;
  return getOutputBufWriter(output)->openBlob(row, column) > 0 ? 1 : 0;
}

long DQKProcJavaTransform::writeBlobData(jobject array, long offset, long length) {
  return byteArrayCall(array, offset, length, false, nullptr, getOutputBufWriter((long)m_write_blob_output));
}

int DQKProcJavaTransform::closeWriteBlob() {
  DQKBufWriter *wr = getOutputBufWriter((long)m_write_blob_output);
  m_write_blob_output = -1;
  return wr && wr->closeBlob() > 0 ? 1 : 0;
}

int DQKProcJavaTransform::openBatchReadBlob(long input, long column) {
  DQKBuf *b = getInputBuf(input);
  if (!getInputBufReader(input) || !b || column < 0 || column >= b->getNumColumns()) return 0;
  m_batch_input = input;
  m_batch_column = column;
  m_batch_row = 0;
  m_batch_done = 0;
  return 1;
}

int DQKProcJavaTransform::openBatchWriteBlob(long output) {
  DQKBufWriter *wr = getOutputBufWriter(output);
  if (!wr) return 0;
  m_batch_output = output;
  m_batch_offset = wr->getBlobFileOffset();
  return 1;
}

// Each write of the stream is one blob record of the output's blob file (a
// file-backed buffer frames bytes written outside a record so): the offset
// that "batch.write.blob.offset" gives before the write and the byte count
// it answers are the cell the Java side stores.  The stream's offset follows
// the file's next record; a short write is a failure and leaves it.
long DQKProcJavaTransform::writeBatchBlobData(jobject array, long offset, long length) {
  DQKBufWriter *wr = getOutputBufWriter((long)m_batch_output);
  if (!wr) return 0;
  long r = byteArrayCall(array, offset, length, false, nullptr, wr);
  if (r < length) return 0;
  m_batch_offset = wr->getBlobFileOffset();
  return r;
}

// The stream's offset goes to the writer; a record written since the last
// write of the stream (a cell blob) is never written over.
int DQKProcJavaTransform::closeBatchWriteBlob() {
  DQKBufWriter *wr = getOutputBufWriter((long)m_batch_output);
  if (!wr) return 0;
  DQKBuf *b = getOutputBuf((long)m_batch_output);
  int64_t at = m_batch_offset;
  if (b && b->isDQKBackingFileBuf()) at = std::max<int64_t>(at, wr->getBlobFileOffset());
  wr->setBlobFileOffset(at);
  return 1;
}

int64_t DQKProcJavaTransform::getBatchWriteBlobOffset() {
  DQKBufWriter *wr = getOutputBufWriter((long)m_batch_output);
  return wr ? wr->getBlobFileOffset() : 0;
}

// The blob properties got; false when the name is none of them.  The
// values are read from the visitors in their order before the call.
bool DQKProcJavaTransform::getBlobProperty(DQKPropertyInfo *info, int code) {
  values3 v(info);
  auto cell = [&](long *index, long *column, long *row) {
    *index = v.i1();
    *column = v.i2();
    *row = v.i3();
  };
  long i, col, row;
  if (code == pc("blob.na")) {
    cell(&i, &col, &row);
    info->setPropAsLogical(getBlobNA(i, col, row));
  } else if (code == pc("blob.length")) {
    cell(&i, &col, &row);
    info->setPropAsINT64(getBlobLength(i, col, row));
  } else if (code == pc("open.read.blob")) {
    cell(&i, &col, &row);
    info->setPropAsLogical(openReadBlob(i, col, row));
  } else if (code == pc("read.blob.data")) {
    jobject a = static_cast<jobject>(info->getPropAsObject());
    long off = v.i2(), len = v.i3();
    info->setPropAsINT32(readBlobData(a, off, len));
  } else if (code == pc("close.read.blob")) {
    info->setPropAsLogical(closeReadBlob());
  } else if (code == pc("open.write.blob")) {
    cell(&i, &col, &row);
    info->setPropAsLogical(openWriteBlob(i, col, row));
  } else if (code == pc("write.blob.data")) {
    jobject a = static_cast<jobject>(info->getPropAsObject());
    long off = v.i2(), len = v.i3();
    info->setPropAsINT32(writeBlobData(a, off, len));
  } else if (code == pc("close.write.blob")) {
    info->setPropAsLogical(closeWriteBlob());
  } else if (code == pc("open.batch.read.blob")) {
    i = v.i1();
    col = v.i2();
    info->setPropAsLogical(openBatchReadBlob(i, col));
  } else if (code == pc("read.batch.blob.data")) {
    jobject a = static_cast<jobject>(info->getPropAsObject());
    long off = v.i2(), len = v.i3();
    info->setPropAsINT32(readBatchBlobData(a, off, len));
  } else if (code == pc("close.batch.read.blob")) {
    info->setPropAsLogical(closeBatchReadBlob());
  } else if (code == pc("open.batch.write.blob")) {
    info->setPropAsLogical(openBatchWriteBlob(v.i1()));
  } else if (code == pc("write.batch.blob.data")) {
    jobject a = static_cast<jobject>(info->getPropAsObject());
    long off = v.i2(), len = v.i3();
    info->setPropAsINT32(writeBatchBlobData(a, off, len));
  } else if (code == pc("close.batch.write.blob")) {
    info->setPropAsLogical(closeBatchWriteBlob());
  } else if (code == pc("batch.write.blob.offset")) {
    info->setPropAsINT64(getBatchWriteBlobOffset());
  } else {
    return false;
  }
  return true;
}

void DQKProcJavaTransform::getProperty(DQKPropertyInfo *info) {
  int code = propCode(info);
  auto index = [&]() -> long { return info->getPropAsINT32(); };
  switch (code) {
  case -1: DQKProc::getProperty(info); break;
  case pc("java.transform.object"): info->setPropAsObject(getJavaTransformObject()); break;
  case pc("chunk.input.rows"): info->setPropAsINT32((long)getChunkInputRows(index())); break;
  case pc("chunk.output.rows"): info->setPropAsINT32((long)getChunkOutputRows(index())); break;
  case pc("chunk.input.pos"): info->setPropAsINT64(getChunkInputPos(index())); break;
  case pc("chunk.output.pos"): info->setPropAsINT64(getChunkOutputPos(index())); break;
  case pc("chunk.input.last"): info->setPropAsLogical(getChunkInputLast(index())); break;
  default:
    if (!getBlobProperty(info, code)) DQKProc::getProperty(info);
  }
}

// The calls Java makes on every chunk, made without the visitors: the
// values are read and the answer boxed as the visitors do it, in the same
// order, so the node sees the same values and Java the same answers.
bool DQKProcJavaTransform::directCall(int code, bool set, jobject v1, jobject v2, jobject v3, jobject *answer) {
  using J = JavaPropertyInfo;
  *answer = nullptr;
  if (set) {
    switch (code) {
    case pc("read.input.doubles"): {
      long i = J::intOf(v1), col = J::intOf(v2);
      readInputDoubles(i, col, v3);
      return true;
    }
    case pc("write.output.doubles"): {
      long i = J::intOf(v1), col = J::intOf(v2);
      writeOutputDoubles(i, col, v3);
      return true;
    }
    case pc("chunk.input.release"): {
      long i = J::intOf(v1);
      setChunkInputRelease(i, J::countOf(v2));
      return true;
    }
    case pc("chunk.output.release"): {
      long i = J::intOf(v1);
      setChunkOutputRelease(i, J::countOf(v2));
      return true;
    }
    case pc("chunk.next.done"): setChunkNextDone(J::logicalOf(v1)); return true;
    default: return false;
    }
  }
  switch (code) {
  case pc("chunk.input.rows"): J::int32Answer((long)getChunkInputRows(J::intOf(v1)), answer); return true;
  case pc("chunk.output.rows"): J::int32Answer((long)getChunkOutputRows(J::intOf(v1)), answer); return true;
  case pc("chunk.input.last"): J::logicalAnswer(getChunkInputLast(J::intOf(v1)), answer); return true;
  default: return false;
  }
}

}  // namespace

DQKProc *dqkjava::javaTransformOf(DQKObj *obj) { return dynamic_cast<DQKProcJavaTransform *>(obj); }

void dqkjava::javaTransformTagMade(DQKProc *node, int64_t tag) { static_cast<DQKProcJavaTransform *>(node)->setTag(tag); }

void dqkjava::javaTransformTagGone(DQKProc *node, int64_t tag) {
  static_cast<DQKProcJavaTransform *>(node)->forgetTag(tag);
}

bool dqkjava::javaTransformCall(DQKProc *node, int code, bool set, jobject v1, jobject v2, jobject v3,
                                jobject *answer) {
  return static_cast<DQKProcJavaTransform *>(node)->directCall(code, set, v1, v2, v3, answer);
}

int64_t dqkjava::javaTransformGet(DQKProc *node, int op, long index) {
  auto *t = static_cast<DQKProcJavaTransform *>(node);
  switch (op) {
  case GET_INPUT_ROWS: return static_cast<int32_t>(t->getChunkInputRows(index));  // answered as INT32
  case GET_OUTPUT_ROWS: return static_cast<int32_t>(t->getChunkOutputRows(index));
  default: return t->getChunkInputLast(index) ? 1 : 0;
  }
}

void dqkjava::javaTransformSet(DQKProc *node, int op, long a, long b) {
  auto *t = static_cast<DQKProcJavaTransform *>(node);
  switch (op) {
  case SET_INPUT_RELEASE: t->setChunkInputRelease(a, b); break;
  case SET_OUTPUT_RELEASE: t->setChunkOutputRelease(a, b); break;
  default: t->setChunkNextDone(a ? 1 : 0); break;
  }
}

void dqkjava::javaTransformDoubles(DQKProc *node, int op, long index, long column, jdoubleArray array,
                                   jsize length) {
  auto *t = static_cast<DQKProcJavaTransform *>(node);
  if (op == SET_READ_DOUBLES)
    t->readInputDoubles(index, column, array, length);
  else
    t->writeOutputDoubles(index, column, array, length);
}

DQK_FACTORY(DQKProcJavaTransform) { *out = new DQKProcJavaTransform(); }
