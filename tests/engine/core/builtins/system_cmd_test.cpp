// Shell commands and program facts.  Expected outputs follow from the
// commands' own definitions (printf, exit statuses as raw wait statuses).
#include "core/builtins/system_cmd.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/builtins/sinks.h"
#include "core/connections/newio.h"

#include "builtin_util.h"

// A stand-in for the Java environment's VM query: a VM is "running" while
// the flag is set.
static bool fake_vm_running = false;
static int fake_vm;
extern "C" void *TovanJava_getJavaVM(void) { return fake_vm_running ? &fake_vm : nullptr; }

namespace {

using namespace bt;

struct SystemTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  s_object *run(const char *cmd, s_int intern, s_int stop = -1) {
    s_object *a = stop < 0 ? args({chr({cmd}, ev), lgl({intern}, ev)}, ev)
                           : args({chr({cmd}, ev), lgl({intern}, ev), lgl({stop}, ev)}, ev);
    return S_system(nullptr, a, ev);
  }
};

TEST_F(SystemTest, InternAndStatus) {
  s_object *r = run("printf 'a\\nb\\n'", 1);
  ASSERT_EQ(r->mode, S_MODE_CHARACTER);
  ASSERT_EQ(r->length, 2);
  EXPECT_STREQ(r->value.Char[0], "a");
  EXPECT_STREQ(r->value.Char[1], "b");
  r = run("printf 'x'", 1);  // a last line without its newline
  ASSERT_EQ(r->length, 1);
  EXPECT_STREQ(r->value.Char[0], "x");
  std::string w = warnings_of([&] { r = run("echo out; exit 1", 1); });
  EXPECT_EQ(r->length, 1);
  EXPECT_NE(w.find("Error exit from shell command \"echo out; exit 1\""), std::string::npos);
  EXPECT_EQ(error_of([&] { run("exit 1", 1, 1); }), "Error exit (256) from shell command \"exit 1\"");
  r = run("exit 2", 0);
  ASSERT_EQ(r->mode, S_MODE_INTEGER);
  EXPECT_EQ(r->value.Long[0], 512);
  r = run("true", 0);
  EXPECT_EQ(r->value.Long[0], 0);
  EXPECT_EQ(error_of([&] { S_system(nullptr, args({chr({"true"}, ev)}, ev), ev); }),
            ".Internal expected 2 args, got 1");
}

// With a sink in effect the command's output is read through a pipe and
// goes to the sink, not to the process's standard output.
TEST_F(SystemTest, OutputFollowsSink) {
  // The file name carries the process id: several runs of the suite may share /tmp.
  std::string path = testing::TempDir() + "vorel_system_sink_" + std::to_string(getpid()) + ".txt";
  char *p = path.data();
  s_int zero = 0;
  S_sink(&p, &zero, &zero);
  S_newio_fprintf(ev->_S_stdout ? ev->_S_stdout : S_newio_stdout, "before\n");
  s_object *r = run("printf 'a\\nb\\n'", 0);
  std::string w = warnings_of([&] { r = run("echo last; exit 3", 0); });
  char empty[] = "";
  char *pe = empty;
  S_sink(&pe, &zero, &zero);
  EXPECT_EQ(r->value.Long[0], 768);  // the raw wait status, no warning without intern
  EXPECT_EQ(w, "");
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "before\na\nb\nlast\n");
  std::remove(path.c_str());
}

// A Java VM may ignore the child-exit signal; with the swap switch on, a
// command then runs with the default action (so its status can be
// collected) and the VM's action is put back afterwards.
TEST_F(SystemTest, ChildSignalSwappedForJava) {
  struct sigaction ign {}, old {}, now {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  ASSERT_EQ(sigaction(SIGCHLD, &ign, &old), 0);
  fake_vm_running = true;
  s_int on = 1, off = 0;
  S_set_try_java_swap(&on);
  s_object *r = run("exit 3", 0);
  EXPECT_EQ(r->value.Long[0], 768);
  sigaction(SIGCHLD, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);  // restored
  S_set_try_java_swap(&off);
  fake_vm_running = false;
  sigaction(SIGCHLD, &old, nullptr);
}

TEST_F(SystemTest, ProgramFacts) {
  char *out = nullptr;
  S_LoadDate(&out);
  EXPECT_STREQ(out, "Tue Nov  4 23:27:31 PST 2008");
  S_BuildNumber(&out);
  EXPECT_STREQ(out, "M8622");
  s_object *v = S_version(nullptr, nullptr, ev);
  EXPECT_STREQ(v->value.Char[0], "S Tue Nov  4 23:27:31 PST 2008");
  s_int pid = 0, ppid = 0;
  S_ProcessId(&pid, &ppid);
  EXPECT_EQ(pid, getpid());
  EXPECT_EQ(ppid, getppid());
  char name[] = "abcdefgh";
  char *names[] = {name, name};
  char *outs[2];
  s_int two = 2;
  S_S_symbols(names, outs, &two);
  EXPECT_STREQ(outs[0], "zabcde_");
  s_int v1 = 3;
  S_set_try_java_swap(&v1);
  EXPECT_EQ(v1, 0);
  s_int q = -1;
  S_set_try_java_swap(&q);
  EXPECT_EQ(q, 3);
  s_int reset = 0;
  S_set_try_java_swap(&reset);
  s_int cw = -5;
  S_set_complex_warn(&cw);
  EXPECT_EQ(cw, 1);
  S_set_complex_warn(&cw);
  EXPECT_EQ(cw, -5);
  s_int o = 7;
  S_dump_load_table(nullptr, nullptr, nullptr, &o);
  EXPECT_EQ(o, 0);
}

}  // namespace
