// Long loops run in bounded memory: the temporary values of each pass go
// back as the pass ends instead of staying until the task or the frame ends.
// Each case runs the built Vorel twice, with a short and a long loop, and
// compares the peak resident memory of the two sessions.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path build_dir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

// Peak resident kilobytes of a session reading `input`, with `extra_env`
// (NAME=value or empty) in its environment; -1 when it failed.
long peak_kb(const std::string &input, const std::string &extra_env = "") {
  fs::path wd = fs::temp_directory_path() / ("vorel_loop_memory_" + std::to_string(getpid()));
  fs::create_directories(wd / ".Data");
  fs::path in = wd / "input.S";
  std::ofstream(in) << input;
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(in.c_str(), O_RDONLY);
    int nul = open("/dev/null", O_WRONLY);
    if (fd < 0 || nul < 0 || chdir(wd.c_str()) != 0) _exit(127);
    dup2(fd, 0);
    dup2(nul, 1);
    dup2(nul, 2);
    std::string shome = "SHOME=" + (build_dir() / "shome").string();
    std::string home = "HOME=" + wd.string();
    std::string extra = extra_env;
#ifdef __SANITIZE_ADDRESS__
    // The address sanitizer holds freed storage back for a while (its
    // quarantine): without one the peak is the session's own again.
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=0";
#else
    std::string sanitizer = "";
#endif
    char *envp[] = {shome.data(), home.data(), const_cast<char *>("PATH=/usr/bin:/bin"),
                    sanitizer.empty() ? nullptr : sanitizer.data(), extra.empty() ? nullptr : extra.data(),
                    nullptr};
    if (!envp[3]) envp[3] = envp[4], envp[4] = nullptr;
    std::string prog = (build_dir() / "Vorel").string();
    char *argv[] = {prog.data(), nullptr};
    execve(prog.c_str(), argv, envp);
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) != pid) return -1;
  fs::remove_all(wd);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return ru.ru_maxrss;
}

// The smaller peaks of up to three pairs of sessions, a short one and a
// long one: a peak is sometimes a few pages higher when the machine is
// busy, never lower, so a pair is measured again only when the first
// growth is not below `bound`.
std::pair<long, long> peaks(const std::string &short_run, const std::string &long_run, long bound,
                            const std::string &extra_env = "") {
  long small = -1, large = -1;
  for (int tries = 0; tries < 3; tries++) {
    long s = peak_kb(short_run, extra_env), l = peak_kb(long_run, extra_env);
    if (s <= 0 || l <= 0) return {s, l};
    small = small < 0 ? s : std::min(small, s);
    large = large < 0 ? l : std::min(large, l);
    if (large - small < bound) break;
  }
  return {small, large};
}

struct Case {
  const char *loop;   // %ld stands for the number of passes
  long growth_kb;     // the most the longer session may take beyond the shorter
};

class LoopMemory : public testing::TestWithParam<Case> {};

std::string with_passes(const char *loop, long n) {
  char buf[512];
  std::snprintf(buf, sizeof buf, loop, n);
  return std::string(buf) + "\n";
}

TEST_P(LoopMemory, DoesNotGrowWithThePasses) {
  auto [small, large] = peaks(with_passes(GetParam().loop, 20000), with_passes(GetParam().loop, 400000),
                              GetParam().growth_kb);
  ASSERT_GT(small, 0) << GetParam().loop;
  ASSERT_GT(large, 0) << GetParam().loop;
  // 380,000 more passes: a value of a few dozen bytes kept per pass would
  // take tens of megabytes.
  EXPECT_LT(large - small, GetParam().growth_kb) << GetParam().loop;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopMemory,
    testing::Values(
        // an operator's value used as the operand of another
        Case{"s <- 0; for (i in 1:%ld) s <- s + i * 2", 12 * 1024},
        Case{"f <- function(n) { s <- 0; for (i in 1:n) s <- s - (i %%%% 7) / 2; s }; f(%ld)", 12 * 1024},
        Case{"for (i in 1:%ld) y <- -(i * 2)", 12 * 1024},
        // a whole number converted for a vector of doubles
        Case{"x <- numeric(100); for (i in 1:%ld) x[1] <- 2", 12 * 1024},
        // a loop variable written into a vector: no header kept for it
        Case{"x <- numeric(100); for (i in 1:%ld) x[1] <- i", 12 * 1024},
        // a named subset thrown away goes with its data and names
        Case{"v <- c(a = 1, b = 2, c = 3); for (i in 1:%ld) v[\"b\"]", 12 * 1024},
        // a name the vector lacks: the subscript's copy of the names goes
        Case{"v <- c(a = 1, b = 2, c = 3); for (i in 1:%ld) v[\"zz\"]", 12 * 1024},
        // a number into a list's component that only the list holds: the
        // old component takes it, no header or block is kept per pass
        Case{"f <- function(n) { l <- as.list(1:100); for (i in 1:n) l[[1]] <- 0; length(l) }; f(%ld)",
             12 * 1024},
        Case{"f <- function(n) { l <- as.list(c(1.5, 2)); for (i in 1:n) l[[2]] <- l[[1]] * i; l[[2]] }; f(%ld)",
             12 * 1024},
        Case{"l <- as.list(1:100); for (i in 1:%ld) l[[1]] <- l[[2]] * 2", 12 * 1024}));

// A vector grown one element a pass by x[i] <- v past its end: the session
// with 6000 passes may take only a little more than the one with 1000 (the
// longer vector and its spare room).  Were each pass to keep the vector it
// replaced, the longer session would keep about 6000^2 / 2 elements, over
// a hundred megabytes.
class GrowingLoop : public testing::TestWithParam<Case> {};

TEST_P(GrowingLoop, TakesMemoryInProportionToTheLength) {
  auto [small, large] = peaks(with_passes(GetParam().loop, 1000), with_passes(GetParam().loop, 6000),
                              GetParam().growth_kb);
  ASSERT_GT(small, 0) << GetParam().loop;
  ASSERT_GT(large, 0) << GetParam().loop;
  EXPECT_LT(large - small, GetParam().growth_kb) << GetParam().loop;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, GrowingLoop,
    testing::Values(
        Case{"x <- numeric(0); for (i in 1:%ld) x[i] <- i", 4 * 1024},
        Case{"f <- function(n) { x <- numeric(0); for (i in 1:n) x[i] <- i; length(x) }; f(%ld)",
             4 * 1024},
        Case{"x <- integer(0); for (i in 1:%ld) x[length(x) + 1] <- i", 4 * 1024},
        Case{"x <- logical(0); for (i in 1:%ld) x[i] <- i %%%% 2 == 0", 4 * 1024},
        Case{"s <- character(0); for (i in 1:%ld) s[i] <- \"a\"", 4 * 1024},
        // the first pass makes the vector one of doubles
        Case{"x <- integer(0); for (i in 1:%ld) x[i] <- i / 2", 4 * 1024},
        // a named vector: its data and names grow
        Case{"x <- c(a = 1); for (i in 1:%ld) x[i] <- i", 4 * 1024},
        Case{"f <- function(n) { x <- c(a = 1L); for (i in 1:n) x[i] <- i; x }; y <- f(%ld)",
             4 * 1024},
        // by a new name each pass (each pass still copies the names once
        // for the subscript, which leaves the heap a little fragmented)
        Case{"x <- c(a = 1); for (i in 1:%ld) x[paste(\"n\", i, sep = \"\")] <- i", 16 * 1024},
        Case{"l <- list(); for (i in 1:%ld) l[[paste(\"n\", i, sep = \"\")]] <- i", 16 * 1024}));

}  // namespace

namespace {

// With storage compaction switched on (S_USE_ALLOC_PTR), loops whose passes
// leave garbage that nothing frees at once (the operands of a built-in call,
// a function's value) keep their storage bounded: 180,000 more passes would
// otherwise keep about 70 megabytes.  The longer session's own sequence
// 1:n takes 1.4 megabytes more.
class CompactedLoop : public testing::TestWithParam<Case> {};

TEST_P(CompactedLoop, DoesNotGrowWithThePasses) {
  auto [small, large] = peaks(with_passes(GetParam().loop, 20000), with_passes(GetParam().loop, 200000),
                              GetParam().growth_kb, "S_USE_ALLOC_PTR=1");
  ASSERT_GT(small, 0) << GetParam().loop;
  ASSERT_GT(large, 0) << GetParam().loop;
  EXPECT_LT(large - small, GetParam().growth_kb) << GetParam().loop;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, CompactedLoop,
    testing::Values(
        Case{"f <- function(n) for (i in 1:n) { x <- c(i, i+1, i+2); y <- paste(\"a\", i) }; f(%ld)",
             8 * 1024},
        Case{"for (i in 1:%ld) { x <- c(i, i+1, i+2) }", 8 * 1024},
        Case{"f <- function(n) { i <- 0; while (i < n) { i <- i + 1; x <- c(i, -i) } }; f(%ld)",
             8 * 1024},
        Case{"f <- function(n) { i <- 0; repeat { i <- i + 1; x <- c(i, c(i, i)); if (i >= n) break } }; "
             "f(%ld)",
             8 * 1024}));

}  // namespace
