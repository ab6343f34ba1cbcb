// What compiled callers reach of the helper processes and handle slots: a
// pipe-error callback in place of the warning, and the dump of the handle
// tables on the standard error stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <string>
#include <unistd.h>

#include "conn_fixture.h"
#include "core/connections/handles.h"
#include "core/connections/newio.h"
#include "core/connections/process.h"
#include "core/evaluator/errors.h"

namespace {

int pipe_calls = 0;
void on_pipe() { pipe_calls++; }

std::string build_dir() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string b(exe, n > 0 ? static_cast<size_t>(n) : 0);
  b = b.substr(0, b.rfind('/'));
  return b.substr(0, b.rfind('/'));
}

struct ProcessCallback : ConnFixture {};

TEST_F(ProcessCallback, PipeErrorCallsTheCallbackAndFreesTheSlot) {
  std::string cmd = "exec " + build_dir() + "/fixtures/prochelper";
  char *command = cmd.data();
  char option[] = "";
  char *opt = option;
  s_int status = -1, handle = 0;
  S_process_start(&command, &opt, &status, &handle);
  ASSERT_EQ(status, 0);
  S_process_onpipe_cb(&handle, on_pipe);
  char shortc[] = "short\n", late[] = "echo late\n";
  char *t = shortc;
  s_int no = 0, yes = 1;
  S_process_send(&handle, &t, &no, &no);
  char *reply = nullptr;
  EXPECT_THROW(S_process_receive(&handle, &reply), s_unwind);   // 3 bytes of 10, then the end
  EXPECT_EQ(pipe_calls, 0);
  t = late;
  S_process_send(&handle, &t, &yes, &no);                       // the helper is gone: broken pipe
  EXPECT_EQ(pipe_calls, 1);
  S_process_status(&handle, &status);
  EXPECT_EQ(status, 2);
  EXPECT_THROW(S_process_flush(&handle), s_unwind);             // the slot was released
}

TEST_F(ProcessCallback, HandleDumpListsTypesAndSlots) {
  long h = Shandle_new();
  int datum = 0;
  Shandle_settype(h, "dumped-kind");
  Shandle_setdata(h, &datum);
  long types = Shandle_ntypes(), slots = Shandle_nslots();

  std::fflush(stderr);
  std::string file = dir + "/dump.txt";
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  int saved = dup(2);
  dup2(fd, 2);
  S_handle_dump();
  dup2(saved, 2);
  close(saved);
  close(fd);
  Shandle_free(h);

  std::string text;
  if (FILE *f = std::fopen(file.c_str(), "r")) {
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) text.append(b, n);
    std::fclose(f);
  }
  std::smatch m;
  EXPECT_TRUE(std::regex_search(text, m, std::regex("^S_handle_dump: nhandle_types=(\\d+); handle_types=0x[0-9a-f]+\n")));
  EXPECT_EQ(m.size() > 1 ? std::stol(m[1]) : -1, types);
  EXPECT_TRUE(std::regex_search(text, m, std::regex("\nS_handle_dump: nhandles=(\\d+); handles=0x[0-9a-f]+\n")));
  EXPECT_EQ(m.size() > 1 ? std::stol(m[1]) : -1, slots);
  // one line per type entry (empty ones as <NULL>) and one per slot
  auto count = [&](const char *pattern) {
    std::regex re(pattern);
    return static_cast<long>(std::distance(std::sregex_iterator(text.begin(), text.end(), re),
                                           std::sregex_iterator()));
  };
  EXPECT_EQ(count("\n  handle_types\\[\\d+\\] = "), types);
  EXPECT_EQ(count("\nhandles\\[\\d+\\] = \\{ inuse=[01]; "), slots);
  EXPECT_TRUE(std::regex_search(text, std::regex("\n  handle_types\\[\\d+\\] = \\(nil\\)/\"<NULL>\"\n")));
  // the type entry of our name, and our slot: in use, that type, our datum
  ASSERT_TRUE(std::regex_search(text, m, std::regex("\n  handle_types\\[(\\d+)\\] = 0x[0-9a-f]+/\"dumped-kind\"\n")));
  std::string type = m[1];
  char addr[32];
  std::snprintf(addr, sizeof addr, "%p", static_cast<void *>(&datum));
  EXPECT_NE(text.find("{ inuse=1; type=" + type + "; data=" + addr + "; }\n"), std::string::npos) << text;
}

}  // namespace
