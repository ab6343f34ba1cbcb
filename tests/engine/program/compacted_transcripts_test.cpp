// Transcripts whose loops and fits leave garbage in their frames, run with
// storage compaction switched on (S_USE_ALLOC_PTR) and its threshold at one
// byte, so that nearly every look compacts: each session must print exactly
// what it prints without compaction (its expected transcript).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path build_dir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a session printed (standard output and error) for `input`.
std::string session_output(const std::string &input) {
  char tmpl[] = "/tmp/vorel_compacted_XXXXXX";
  const char *made = mkdtemp(tmpl);
  if (!made) return "<no scratch directory>";
  fs::path wd = made;
  fs::create_directories(wd / ".Data");  // the working data, as for the transcripts themselves
  fs::path in = wd / "input.S", out = wd / "output.txt";
  std::ofstream(in) << input;
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(in.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || o < 0 || chdir(wd.c_str()) != 0) _exit(127);
    dup2(fd, 0);
    dup2(o, 1);
    dup2(o, 2);
    std::string shome = "SHOME=" + (build_dir() / "shome").string();
    std::string home = "HOME=" + wd.string();
    char *envp[] = {shome.data(), home.data(), const_cast<char *>("PATH=/usr/bin:/bin"),
                    const_cast<char *>("S_USE_ALLOC_PTR=1"), nullptr};
    std::string prog = (build_dir() / "Vorel").string();
    char *argv[] = {prog.data(), nullptr};
    execve(prog.c_str(), argv, envp);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::string got = read_file(out);
  fs::remove_all(wd);
  return got;
}

class CompactedTranscript : public testing::TestWithParam<const char *> {};

TEST_P(CompactedTranscript, PrintsWhatItPrintsWithoutCompaction) {
  fs::path base = fs::path(VOREL_SOURCE_DIR) / "tests/S" / GetParam();
  std::string input = "invisible(options(compact = 1))\n" + read_file(base.string() + ".S");
  std::string want = read_file(base.string() + ".Sout");
  ASSERT_FALSE(want.empty()) << base;
  EXPECT_EQ(session_output(input), want) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Loops, CompactedTranscript,
                         testing::Values("eval/compiled_loops", "eval/loops_assign", "eval/replace_loops",
                                         "eval/for_sequence_replaced", "eval/for_variable_assigned",
                                         "eval/quick_handed_back", "eval/call_frame_values",
                                         "models/nls", "models/nls_methods", "subscript/grow_in_place",
                                         "subscript/list_by_new_names", "regress/replace_temp_strings",
                                         "strings/subset", "text/long_texts"));

}  // namespace
