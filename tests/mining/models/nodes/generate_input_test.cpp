// The scoring-input export node through its factory: 2500 rows in chunks
// of 1000 reach the file only at the third call, read back by the scoring
// interface with the input's values and its factor coded in order of
// first appearance; an input of unknown length is refused.
#include "krater.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace nodetest;

namespace {
bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}
}  // namespace

TEST(GenerateInput, WholeInputAtTheLastChunk) {
  DQKMemoryBuf buf;
  buf.setNumRows(2500);
  buf.setNumColumns(2);
  buf.setColumnName(0, "x");
  buf.setColumnName(1, "g");
  buf.setColumnType(1, DQKBuf::FACTOR);
  buf.addLevel(1, "b");  // the buffer's level order differs from the data's
  buf.addLevel(1, "a");
  DQKProc writer;
  writer.setNumRows(2500);
  writer.setOutputBuf(0, &buf);
  void* made = nullptr;
  factory("dqk_s_create_DQKProcGenerateInput")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  const std::string path = "/tmp/dqk_input_" + std::to_string(getpid()) + ".txt";
  set(node, "set.output.filename", path);
  set(node, "num.rows", 1000.0);
  node->setInputBuf(0, &buf);
  buf.init();
  writer.init();
  node->init();
  ASSERT_FALSE(node->hasError()) << node->getError();
  DQKBufWriter* w = writer.getOutputBufWriter(0);
  w->setRequestRows(2500);
  for (long i = 0; i < 2500; ++i) {
    w->setDouble(i, 0, 0.5 * (double)i);
    w->setString(i, 1, i == 7 ? nullptr : (i % 3 == 0 ? "a" : "b"));
  }
  w->releaseRows(2500);
  w->setEOF();
  for (int call = 1; call <= 3; ++call) {
    EXPECT_FALSE(exists(path)) << call;
    node->execute();
  }
  ASSERT_TRUE(node->isDone());
  ASSERT_FALSE(node->hasError()) << node->getError();
  ASSERT_TRUE(exists(path));
  KraterObject d;
  std::memset(&d, 0, sizeof d);
  ASSERT_EQ(KraterObject_createFromFile(&d, path.c_str()), 1);
  ASSERT_EQ(krater_nrow(&d), 2500);
  std::vector<double> x(2500), g(2500);
  ASSERT_EQ(krater_columnAsDoubles(&d, 0, x.data()), 1);
  ASSERT_EQ(krater_columnAsDoubles(&d, 1, g.data()), 1);
  for (int i = 0; i < 2500; i += 123) EXPECT_EQ(x[(size_t)i], 0.5 * i);
  // Codes by first appearance: row 0 is "a", row 1 "b"; row 7 (missing)
  // a level of its own.
  EXPECT_LT(g[0], g[1]);
  EXPECT_EQ(g[3], g[0]);
  EXPECT_EQ(g[2], g[1]);
  EXPECT_NE(g[7], g[0]);
  EXPECT_NE(g[7], g[1]);
  KraterObject_destroy(&d);
  unlink(path.c_str());
  delete node;
}

TEST(GenerateInput, UnknownLengthRefused) {
  DQKMemoryBuf buf;
  buf.setNumRows(10);
  buf.setNumColumns(1);
  DQKProc writer;
  writer.setNumRows(10);
  writer.setOutputBuf(0, &buf);
  void* made = nullptr;
  factory("dqk_s_create_DQKProcGenerateInput")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "set.output.filename", std::string("/tmp/dqk_never_written.txt"));
  set(node, "num.rows", 5.0);
  node->setInputBuf(0, &buf);
  buf.init();
  writer.init();
  node->init();
  DQKBufWriter* w = writer.getOutputBufWriter(0);
  w->setRequestRows(5);
  for (long i = 0; i < 5; ++i) w->setDouble(i, 0, (double)i);
  w->releaseRows(5);  // no end yet: the length is not known
  node->execute();
  EXPECT_TRUE(node->isDone());
  ASSERT_TRUE(node->hasError());
  EXPECT_STREQ(node->getError(), "the input's total number of rows is not known: it cannot be exported");
  EXPECT_FALSE(exists("/tmp/dqk_never_written.txt"));
  delete node;
}

// The data file stores names and texts as words: a column name or a text
// that is empty or holds white space cannot be written.  The node said only
// "failed to write the scoring input file: <path>"; now it names the text,
// and still leaves no file.
TEST(GenerateInput, NamesAndTextsTheFileCannotStore) {
  const struct {
    const char *name, *text, *shown;
  } cases[] = {
      {"a b", "x", "a b"},
      {"a\nb", "x", "a\\nb"},
      {"", "x", ""},
      {"g", "x y", "x y"},
      {"g", "", ""},
      {"g", "tab\there", "tab\\there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    DQKMemoryBuf buf;
    buf.setNumRows(3);
    buf.setNumColumns(2);
    buf.setColumnName(0, "x");
    buf.setColumnName(1, c.name);
    buf.setColumnType(1, DQKBuf::STRING);
    DQKProc writer;
    writer.setNumRows(3);
    writer.setOutputBuf(0, &buf);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcGenerateInput")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    const std::string path = "/tmp/dqk_input_words_" + std::to_string(getpid()) + ".txt";
    set(node, "set.output.filename", path);
    set(node, "num.rows", 3.0);
    node->setInputBuf(0, &buf);
    buf.init();
    writer.init();
    node->init();
    DQKBufWriter* w = writer.getOutputBufWriter(0);
    w->setRequestRows(3);
    for (long i = 0; i < 3; ++i) {
      w->setDouble(i, 0, (double)i);
      w->setString(i, 1, i == 1 ? c.text : "ok");
    }
    w->releaseRows(3);
    w->setEOF();
    node->execute();
    EXPECT_TRUE(node->isDone());
    ASSERT_TRUE(node->hasError());
    EXPECT_EQ(std::string(node->getError()), std::string("cannot export the scoring input: the name or level \"") +
                                                 c.shown + "\" is empty or holds white space, which the data file cannot store");
    EXPECT_FALSE(exists(path));
    unlink(path.c_str());
    delete node;
  }
}

// An input of no rows, or of rows without columns, cannot be a data set of
// the data file.  The node threw out of its execute, so the pipeline's
// "exception during execution" was all a user saw and the node was never
// done; now it is done with an error that says why, and a file it was to
// replace is kept.
TEST(GenerateInput, EmptyInputRefusedInWords) {
  const struct {
    long rows, columns;
    const char* error;
  } cases[] = {
      {0, 2, "cannot export the scoring input: the input has no rows"},
      {0, 0, "cannot export the scoring input: the input has no rows"},
      {3, 0, "cannot export the scoring input: the input has no columns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.columns) + " columns");
    DQKMemoryBuf buf;
    buf.setNumRows(5);
    buf.setNumColumns(c.columns);
    for (long k = 0; k < c.columns; ++k) buf.setColumnName(k, k ? "g" : "x");
    DQKProc writer;
    writer.setNumRows(5);
    writer.setOutputBuf(0, &buf);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcGenerateInput")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    const std::string path = "/tmp/dqk_input_empty_" + std::to_string(getpid()) + ".txt";
    FILE* old = fopen(path.c_str(), "w");
    ASSERT_TRUE(old != nullptr);
    fputs("kept\n", old);
    fclose(old);
    set(node, "set.output.filename", path);
    node->setInputBuf(0, &buf);
    buf.init();
    writer.init();
    node->init();
    ASSERT_FALSE(node->hasError()) << node->getError();
    DQKBufWriter* w = writer.getOutputBufWriter(0);
    w->setRequestRows(c.rows);
    for (long i = 0; i < c.rows && c.columns; ++i) w->setDouble(i, 0, (double)i);
    w->releaseRows(c.rows);
    w->setEOF();
    EXPECT_NO_THROW(node->execute());
    EXPECT_TRUE(node->isDone());
    ASSERT_TRUE(node->hasError());
    EXPECT_STREQ(node->getError(), c.error);
    char text[16] = {0};
    FILE* f = fopen(path.c_str(), "r");
    ASSERT_TRUE(f != nullptr);
    ASSERT_TRUE(fgets(text, sizeof text, f) != nullptr);
    fclose(f);
    EXPECT_STREQ(text, "kept\n");
    unlink(path.c_str());
    delete node;
  }
}
