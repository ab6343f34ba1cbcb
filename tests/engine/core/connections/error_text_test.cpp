// Capturing error texts from an evaluator's scratch error file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/connections/error_text.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"

namespace {
// The top-level evaluator with a fresh scratch error file.
struct error_file_fixture : testing::Test {
  s_evaluator *ev = nullptr;
  S_newio_FILE *saved = nullptr;
  // The streams are initialized before S_init, and S_evaluator is read only after it. The
  // evaluator's own error file is set aside so that TearDown can put it back.
  void SetUp() override {
    S_newio_initialize();
    S_init(0, nullptr);
    ev = S_evaluator;
    saved = ev->_error_file;
    ev->_error_file = s_make_temp_file(ev);
  }
  void TearDown() override {
    // Closes whatever _error_file holds at this point, so a test that swaps the stream must
    // restore the scratch file before it ends.
    S_newio_fclose(ev->_error_file);
    ev->_error_file = saved;
  }
};
using ErrorText = error_file_fixture;
}  // namespace

TEST_F(ErrorText, ScratchFileIsPrefilledAndRewound) {
  S_newio_FILE *f = ev->_error_file;
  EXPECT_EQ(S_newio_ftell(f), 0);
  char head[8];
  ASSERT_EQ(S_newio_fread(head, 1, 8, f), 8u);
  EXPECT_EQ(std::string(head, 8), "%%%%%%%%");
  S_newio_fseek(f, 0, SEEK_END);
  EXPECT_EQ(S_newio_ftell(f), 4096);
  S_newio_fseek(f, 0, SEEK_SET);
}

TEST_F(ErrorText, OnlyTheLatestMessageIsCaptured) {
  S_newio_fprintf(ev->_error_file, "a rather long first message");
  EXPECT_EQ(set_error_buf(ev), 0);
  EXPECT_STREQ(ev->_error_buf, "a rather long first message");
  EXPECT_EQ(S_newio_ftell(ev->_error_file), 0);
  // The file is rewound but still holds the longer text. Without an end mark after the new
  // message, the capture would read "shorther long first message".
  S_newio_fprintf(ev->_error_file, "short");
  set_error_buf(ev);
  EXPECT_STREQ(ev->_error_buf, "short");
}

TEST_F(ErrorText, LongMessageGrowsTheBuffer) {
  // The message is 5003 bytes, beyond the 4096 of prefill, so the buffer must grow to at least
  // 5005.
  std::string text(5000, 'x');  // longer than the buffer and the prefill
  text += "end";
  S_newio_fprintf(ev->_error_file, "%s", text.c_str());
  set_error_buf(ev);
  EXPECT_GE(ev->_error_buf_length, static_cast<long>(text.size()) + 2);
  EXPECT_EQ(std::string(ev->_error_buf), text);
  S_newio_fprintf(ev->_error_file, "next");
  set_error_buf(ev);
  EXPECT_STREQ(ev->_error_buf, "next");
}

// When the error file is the shared message stream there is no scratch text to read back, so the
// old buffer content must be cleared rather than reported again.
TEST_F(ErrorText, GlobalMessageStreamGivesAnEmptyBuffer) {
  S_newio_FILE *scratch = ev->_error_file;
  ev->_error_file = S_newio_stderr;
  strcpy(ev->_error_buf, "old");
  set_error_buf(ev);
  EXPECT_STREQ(ev->_error_buf, "");
  ev->_error_file = scratch;
}

TEST_F(ErrorText, GetMessageReturnsANewString) {
  S_newio_fprintf(ev->_error_file, "value %d is bad", 7);
  // Unlike set_error_buf, the text comes back as a separate string, which a later message does not
  // overwrite. The file is rewound here too.
  char *m = s_get_message(ev);
  EXPECT_STREQ(m, "value 7 is bad");
  EXPECT_EQ(S_newio_ftell(ev->_error_file), 0);
  S_newio_fprintf(ev->_error_file, "two");
  EXPECT_STREQ(s_get_message(ev), "two");
  EXPECT_STREQ(m, "value 7 is bad");  // the first string is untouched
}

// The order matters: the text is printed to the scratch file, captured into _error_buf, then
// passed to Recover, which leaves by throwing s_unwind. get_last_message returns it without a
// "Problem: " prefix.
TEST_F(ErrorText, RaisingAnErrorTheEngineWay) {
  bool raised = false;
  try {
    S_newio_fprintf(ev->_error_file, "Invalid argument %ld", 3L);
    set_error_buf(ev);
    Recover(ev->_error_buf, nullptr, ev);
  } catch (const s_unwind &) {
    raised = true;
  }
  ASSERT_TRUE(raised);
  char *m = get_last_message(nullptr);
  EXPECT_STREQ(m, "Invalid argument 3");
  free(m);
}
