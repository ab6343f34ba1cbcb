// The line editor's library without a terminal: the window width, the
// displayed form of a line, the prompt capture, key sequences, the
// display's writes through signals and the history file's index (numbers,
// positions, searches, words, version 0 markers).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../../tools/lineed/edit.h"
#include "../../../tools/lineed/history.h"

// What the wrapper provides to the library.
int opt_flag = 2;
int get_editor_type() { return opt_flag; }

namespace fs = std::filesystem;

TEST(LineEdit, WindowFromColumnsOnly) {
  unsetenv("COLUMNS");
  EXPECT_EQ(e_window(0), 79);
  setenv("COLUMNS", "10", 1);
  EXPECT_EQ(e_window(0), 20);
  setenv("COLUMNS", "500", 1);
  EXPECT_EQ(e_window(0), 160);
  setenv("COLUMNS", "81", 1);
  EXPECT_EQ(e_window(0), 80);
  unsetenv("COLUMNS");
}

TEST(LineEdit, DisplayedForm) {
  char phys[520];
  opt_flag = 2;
  // "ab" as the prompt, then a tab at column 2... column 3 here: "abc" + tab
  const char *v = "abc\tx\x7f\x01";
  int c = e_virt_to_phys(v, phys, 3, 0, 0);
  EXPECT_EQ(c, 3);
  EXPECT_STREQ(phys, "abc     x^?^A");
  // in vi style the cursor stands on the last column of a tab or caret pair
  opt_flag = 8;
  EXPECT_EQ(e_virt_to_phys(v, phys, 3, 0, 0), 7);
  EXPECT_EQ(e_virt_to_phys(v, phys, 5, 0, 0), 10);
  EXPECT_EQ(e_virt_to_phys(v, phys, 9, 0, 0), 0);  // not reached: the physical start
  opt_flag = 2;
}

TEST(LineEdit, CharactersOfTheLine) {
  // bytes, length, columns: worked out from the UTF-8 encoding and the
  // characters' East Asian width
  struct Case {
    const char *text;
    int len, width;
  } cases[] = {
      {"a", 1, 1},
      {"\xc3\xa9x", 2, 1},                  // é
      {"\xe2\x82\xac", 3, 1},              // €
      {"\xe6\xbc\xa2", 3, 2},              // 漢
      {"\xf0\x9f\x98\x80", 4, 2},          // 😀
      {"e\xcc\x81", 1, 1},                  // e, then its combining acute
      {"\xc3\xa9\xcc\x81\xcc\xa3" "b", 6, 1},  // é with two marks over it
      {"\xcc\x81", 2, 0},                   // a mark with nothing under it
      {"\xc3", 1, -1},                       // a lead byte cut short
      {"\xe6\xbc", 1, -1},
      {"\xc0\xaf", 1, -1},                  // an overlong form
      {"\xed\xa0\x80", 1, -1},              // a UTF-16 surrogate
      {"\xa9", 1, -1},                       // a lone continuation byte
  };
  for (const Case &k : cases) {
    int w = 9;
    int end = static_cast<int>(std::strlen(k.text));
    EXPECT_EQ(e_charlen(k.text, 0, end, &w), k.len) << k.text;
    EXPECT_EQ(w, k.width) << k.text;
  }
  const char *t = "a\xc3\xa9\xe6\xbc\xa2" "b";  // a é 漢 b: bytes 0, 1-2, 3-5, 6
  EXPECT_EQ(e_nextchar(t, 1, 7), 3);
  EXPECT_EQ(e_prevchar(t, 6, 0), 3);
  EXPECT_EQ(e_prevchar(t, 3, 0), 1);
  EXPECT_EQ(e_charstart(t, 5, 0, 7), 3);
  EXPECT_EQ(e_charstart(t, 2, 0, 7), 1);
  EXPECT_EQ(e_charstart(t, 6, 0, 7), 6);
}

TEST(LineEdit, DisplayedFormInColumns) {
  e_cell p[300];
  int len = 0;
  opt_flag = 2;
  // a é 漢 b, a byte of no character, a control byte: the columns
  const char *t = "a\xc3\xa9\xe6\xbc\xa2" "b\xff\x01";
  EXPECT_EQ(e_to_cells(t, 0, 9, 3, p, 0, false, &len), 2);  // 漢 begins in column 2
  ASSERT_EQ(len, 8);
  EXPECT_EQ(std::string(p[1].s, p[1].n), "\xc3\xa9");
  EXPECT_EQ(std::string(p[2].s, p[2].n), "\xe6\xbc\xa2");
  EXPECT_EQ(p[2].w, 2);
  EXPECT_EQ(p[3].n, 0);  // its right half
  EXPECT_EQ(std::string(p[4].s, p[4].n), "b");
  EXPECT_EQ(std::string(p[5].s, p[5].n), "\xef\xbf\xbd");  // U+FFFD for the stray byte
  EXPECT_EQ(std::string(p[6].s, p[6].n) + std::string(p[7].s, p[7].n), "^A");
  EXPECT_EQ(e_to_cells(t, 0, 9, 6, p, 0, false, &len), 4);
  // tabs count columns, not bytes
  EXPECT_EQ(e_to_cells("\xc3\xa9\tx", 0, 4, 3, p, 0, false, &len), 8);
}

TEST(LineEdit, PromptCapture) {
  static char prompt[4096];
  editb.e_prompt = prompt;
  e_reset_prime();
  e_setup_prime("[1] 42\n> ");
  e_setup(0, 256);
  EXPECT_STREQ(prompt, "\r> ");
  EXPECT_EQ(editb.e_plen, 2);
  EXPECT_EQ(editb.e_crlf, 1);
  e_reset_prime();
  e_setup_prime("out\r\a\x1b[1mP> ");  // ESC starts the capture anew; the bell is dropped
  e_setup(0, 256);
  EXPECT_STREQ(prompt, "\r\x1b[1mP> ");
  EXPECT_EQ(editb.e_crlf, 0);  // a control character: the prompt is not rewritten
  e_reset_prime();
  e_setup(0, 256);
  EXPECT_EQ(editb.e_plen, 0);
  EXPECT_EQ(editb.e_crlf, 0);
  // 8191 bytes held and one more: the oldest 5462 go
  e_reset_prime();
  std::string big(8191, 'a');
  big[5462] = 'B';
  e_setup_prime(big.c_str());
  e_setup_prime("z");
  e_setup(0, 4000);
  EXPECT_EQ(prompt[1], 'B');
  EXPECT_EQ(editb.e_plen, 8191 - 5462 + 1);
  e_reset_prime();
  // output in packets, NUL bytes among them: the same as byte by byte
  const std::string out("line 1\nline\0 2\r\nab\0c> ", 23);
  e_setup_prime_bytes(out.data(), out.size());
  e_setup(0, 256);
  EXPECT_STREQ(prompt, "\rabc> ");
  e_setup_prime_bytes("x\0y", 3);  // no line break: appended
  e_setup(0, 256);
  EXPECT_STREQ(prompt, "\rabc> xy");
  EXPECT_STREQ(e_prime_prompt(), "abc> xy");
  e_reset_prime();
  e_setup_prime_bytes(big.data(), big.size());  // a long line without a break
  e_setup_prime_bytes("z", 1);
  e_setup(0, 4000);
  EXPECT_EQ(prompt[1], 'B');
  EXPECT_EQ(editb.e_plen, 8191 - 5462 + 1);
  e_reset_prime();
}

namespace {
// The keys e_getkey makes of bytes typed ahead (pushed back, so that no
// read of the terminal is made).
std::vector<int> keys_of(const std::string &bytes) {
  editb.e_index = 0;
  for (size_t i = bytes.size(); i-- > 0;) e_ungetchar(static_cast<unsigned char>(bytes[i]));
  std::vector<int> keys;
  while (editb.e_index > 0) keys.push_back(e_getkey(-1));
  return keys;
}
}  // namespace

TEST(LineEdit, KeySequencesAreOneKey) {
  struct Case {
    const char *bytes;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT}},  // CSI arrows
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT}},  // SS3 arrows
      {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {KEY_HOME, KEY_END, KEY_HOME, KEY_END, KEY_HOME, KEY_END, KEY_HOME, KEY_END}},
      {"\x1b[3~\x1b[1A\x1b[1H", {KEY_DELETE, KEY_UP, KEY_HOME}},
      // modifiers, Insert, PgUp, PgDn, function keys: other keys
      {"\x1b[1;5D\x1b[1;2A\x1b[3;5~\x1b[2~\x1b[5~\x1b[6~\x1bOP\x1b[15~\x1b[24~",
       {KEY_OTHER, KEY_OTHER, KEY_OTHER, KEY_OTHER, KEY_OTHER, KEY_OTHER, KEY_OTHER, KEY_OTHER, KEY_OTHER}},
      // the Linux console's function keys, rxvt's shifted and control keys
      {"\x1b[[A\x1b[2$\x1b[3^\x1b[a\x1bOd", {KEY_OTHER, KEY_OTHER, KEY_OTHER, KEY_OTHER, KEY_OTHER}},
      // the keypad in application mode: its characters
      {"\x1bOp\x1bOy\x1bOk\x1bOM", {'0', '9', '+', '\r'}},
      // ESC before anything else stays ESC, the key after it is the next
      {"\x1bx\x1b\x1b[A", {27, 'x', 27, KEY_UP}},
      // a control character ends a broken sequence and is the next key
      {"\x1b[1;\x03q", {KEY_OTHER, 3, 'q'}},
      {"ab", {'a', 'b'}},
  };
  for (const Case &c : cases) EXPECT_EQ(keys_of(c.bytes), c.keys) << c.bytes;
}

// A signal that interrupts a write of the display loses nothing of it: the
// line drawn again after the shell's fg reached the screen late, or not at
// all when the child's notice of its continuing came during the write.
TEST(LineEdit, DisplayWritesGoOnThroughSignals) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // a full pipe, so that the display's write waits for the reader
  ASSERT_EQ(fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
  std::string fill(4096, 'f');
  size_t filled = 0;
  for (ssize_t w; (w = write(p[1], fill.data(), fill.size())) > 0;) filled += static_cast<size_t>(w);
  ASSERT_EQ(fcntl(p[1], F_SETFL, 0), 0);
  int saved_err = dup(2);
  ASSERT_GE(saved_err, 0);
  ASSERT_EQ(dup2(p[1], 2), 2);
  struct sigaction sa, old;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = [](int) {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart, as lineed's handlers
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  e_stream_init();
  std::fputs("partial", stderr);
  pthread_t editor = pthread_self();
  std::string got;
  std::thread reader([&] {
    usleep(200000);
    pthread_kill(editor, SIGUSR1);  // the display's write is waiting: the signal cuts it short
    usleep(100000);
    char b[65536];
    for (;;) {
      struct pollfd q = {p[0], POLLIN, 0};
      if (poll(&q, 1, got.size() < filled ? 5000 : 1000) <= 0) break;
      ssize_t n = read(p[0], b, sizeof b);
      if (n <= 0) break;
      got.append(b, static_cast<size_t>(n));
    }
  });
  e_flush();
  reader.join();
  dup2(saved_err, 2);
  close(saved_err);
  close(p[0]);
  close(p[1]);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(got.size(), filled + 7);
  EXPECT_EQ(got.substr(got.size() < 7 ? 0 : got.size() - 7), "partial");
}

namespace {
std::string hist_path;

void open_history(const std::string &bytes, const char *size = nullptr) {
  hist_close();
  hist_path = (fs::temp_directory_path() / ("lineed_unit_" + std::to_string(getpid()))).string();
  std::remove(hist_path.c_str());
  if (!bytes.empty()) std::ofstream(hist_path, std::ios::binary) << bytes;
  setenv("S_CLHISTFILE", hist_path.c_str(), 1);
  if (size)
    setenv("S_CLHISTSIZE", size, 1);
  else
    unsetenv("S_CLHISTSIZE");
  ASSERT_EQ(hist_open(), 0);
}

std::string file_bytes() {
  std::ifstream f(hist_path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(History, RecordsCopiesAndMoves) {
  open_history("");
  EXPECT_EQ(file_bytes(), std::string("\x81\x01", 2));
  EXPECT_EQ(fc_fix->fixmask, 255);
  hist_record("one two three", 13);
  hist_record("x", 1);
  hist_record("multi\nline", 10);
  EXPECT_EQ(fc_fix->fixind, 4);
  char buf[300];
  EXPECT_EQ(hist_copy(buf, sizeof buf, 1, -1), 1);
  EXPECT_STREQ(buf, "one two three");
  EXPECT_EQ(hist_copy(buf, sizeof buf, 3, 1), 2);
  EXPECT_STREQ(buf, "line");
  EXPECT_EQ(hist_copy(buf, sizeof buf, 4, -1), 0);  // the command being entered
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(hist_copy(buf, 4, 1, -1), 0);  // bounded by the buffer: the copy ends there
  EXPECT_STREQ(buf, "one");
  histloc l = hist_locate(4, 0, -1);  // back one line: the last line of command 3
  EXPECT_EQ(l.his_command, 3);
  EXPECT_EQ(l.his_line, 1);
  l = hist_locate(3, 1, -3);
  EXPECT_EQ(l.his_command, 1);
  EXPECT_EQ(hist_locate(1, 0, -1).his_command, -1);
  EXPECT_EQ(hist_locate(2, 0, 3).his_command, 5);  // past the command being entered
  l = hist_find("two", 4, 1, -1);
  EXPECT_EQ(l.his_command, 1);
  EXPECT_EQ(hist_find("two", 4, 0, -1).his_command, -1);  // only at the start
  l = hist_find("line", 4, 1, -1);
  EXPECT_EQ(l.his_command, 3);
  EXPECT_EQ(l.his_line, 1);
  EXPECT_EQ(hist_find("x", 1, 1, 1).his_command, 2);
  hist_record("a b c", 5);
  EXPECT_STREQ(hist_word(buf, sizeof buf, 2), "b");
  EXPECT_STREQ(hist_word(buf, sizeof buf, 9), "c");
  EXPECT_STREQ(hist_word(buf, sizeof buf, 0), "c");
  hist_cancel();  // withdraws "a b c": the next command takes its number
  EXPECT_EQ(fc_fix->fixind, 4);
  hist_record("d", 1);
  EXPECT_EQ(fc_fix->fixind, 5);
  EXPECT_EQ(hist_copy(buf, sizeof buf, 4, -1), 1);
  EXPECT_STREQ(buf, "d");
  hist_close();
  open_history(file_bytes());  // a new process indexes the same commands
  EXPECT_EQ(fc_fix->fixind, 5);
  EXPECT_EQ(hist_copy(buf, sizeof buf, 4, -1), 1);
  EXPECT_STREQ(buf, "d");
  hist_close();
  std::remove(hist_path.c_str());
}

TEST(History, SizeAndMarkers) {
  open_history("", "10");
  EXPECT_EQ(fc_fix->fixmask, 15);
  std::string cmd(100, 'c');
  for (int i = 0; i < 120; i++) hist_record(cmd.c_str(), static_cast<int>(cmd.size()));
  EXPECT_EQ(fc_fix->fixind, 121);
  EXPECT_EQ(hist_locate(121, 0, -11).his_command, -1);  // 10 commands back at most
  EXPECT_EQ(hist_locate(121, 0, -10).his_command, 111);
  std::string bytes = file_bytes();
  // the first command starting beyond 8192 bytes follows its marker
  size_t at = bytes.find(std::string("\x82\0", 2));
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(at + 6, 8192u - 104);
  int number = (static_cast<unsigned char>(bytes[at + 2]) << 16) | (static_cast<unsigned char>(bytes[at + 3]) << 8) |
               static_cast<unsigned char>(bytes[at + 4]);
  EXPECT_EQ(bytes[at + 5], '\0');
  EXPECT_EQ(at % 2, 0u);
  EXPECT_GE(number, 2);
  hist_close();
  open_history(bytes, "10");  // indexed from near the end
  EXPECT_EQ(fc_fix->fixind, 121);
  char buf[300];
  EXPECT_EQ(hist_copy(buf, sizeof buf, 120, -1), 1);
  EXPECT_EQ(std::string(buf), cmd);
  hist_close();
  std::remove(hist_path.c_str());
}

TEST(History, VersionZeroMarkersAndForeignBytes) {
  // version 0: 0x82, two bytes of 7-bit number, two more, 0x00; with a
  // history size of 1 the index starts at the last marker
  std::string bytes("\x81\x00", 2);
  bytes += std::string("old\n\0", 5) + std::string(1, '\0');
  for (int i = 0; i < 99; i++) bytes += std::string(196, 'z') + std::string("\n\0", 2);
  bytes += std::string("\x82\x00\x65\x00\x00\x00", 6);  // command 101
  bytes += std::string("new\n\0\0", 6);
  open_history(bytes, "1");
  EXPECT_EQ(hist_version, 0);
  EXPECT_EQ(fc_fix->fixind, 102);
  char buf[64];
  hist_copy(buf, sizeof buf, 101, -1);
  EXPECT_STREQ(buf, "new");
  hist_close();
  // a command that starts with 0x82 and goes on with text is a command
  open_history("");
  hist_record("\x82x", 2);
  hist_record("y", 1);
  hist_close();
  open_history(file_bytes());
  EXPECT_EQ(fc_fix->fixind, 3);
  hist_close();
  std::remove(hist_path.c_str());
}
