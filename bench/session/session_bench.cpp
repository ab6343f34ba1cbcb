// Start-up to the first prompt and exit (`echo 'q()' | Vorel`), averaged
// over 20 runs (goal: under 50 ms), and the processor time an idle engine
// uses while it waits at the prompt for 10 seconds (goal: 0).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../common/bench_support.h"

int main() {
  std::string b = bench::build_dir();
  // the sessions start in (and keep their working data in) the run's own
  // directory
  const std::string dir = bench::scratch_dir("vorel_session_bench_");
  std::string env = "SHOME=" + b + "/shome HOME=" + dir + " ";
  const int runs = 20;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; i++) {
    int rc = std::system(("cd " + dir + " && echo 'q()' | " + env + b + "/Vorel >/dev/null 2>&1").c_str());
    if (rc != 0) {
      std::printf("session: the engine failed to start (%d)\n", rc);
      return 1;
    }
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / runs;
  std::printf("session: start-up and quit %.1f ms (goal < 50 ms)\n", ms);

  int in[2];
  if (pipe(in) != 0) return 1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[1]);
    setenv("SHOME", (b + "/shome").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl((b + "/Vorel").c_str(), "Vorel", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(in[0]);
  sleep(1);  // start-up done
  auto cpu = [&]() {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string tok;
    long total = 0;
    for (int i = 1; f >> tok && i <= 15; i++)
      if (i == 14 || i == 15) total += std::stol(tok);
    return total;
  };
  long before = cpu();
  sleep(10);
  long after = cpu();
  close(in[1]);
  int st;
  waitpid(pid, &st, 0);
  std::printf("session: idle at the prompt for 10 s used %ld clock ticks of CPU (goal 0)\n", after - before);
  bench::remove_scratch(dir);
  return 0;
}
