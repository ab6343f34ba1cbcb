// Starting the built engine program from a test: where it was built, the
// environment every session gets, its argument and environment vectors,
// and a forked child's standard descriptors.  Header only: the program
// tests and the robustness tests are separate test programs.
#ifndef VOREL_TESTS_START_VOREL_H
#define VOREL_TESTS_START_VOREL_H

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace start_vorel {

namespace fs = std::filesystem;

// The build folder: the test program lives in its tests/ folder.
inline fs::path build_dir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

// The engine program of the build.
inline std::string program() { return (build_dir() / "Vorel").string(); }

// The environment of a session at home in `home`: the build's SHOME and
// a plain PATH, nothing of the test's own environment.
inline std::vector<std::string> session_env(const fs::path &home) {
  return {"SHOME=" + (build_dir() / "shome").string(), "HOME=" + home.string(), "PATH=/usr/bin:/bin"};
}

// A null-ended vector of the texts (`first`, when given, before them) for
// execve; it points into the strings, which must outlive it.
inline std::vector<char *> c_strings(const std::vector<std::string> &v, const std::string *first = nullptr) {
  std::vector<char *> p;
  if (first) p.push_back(const_cast<char *>(first->c_str()));
  for (const std::string &s : v) p.push_back(const_cast<char *>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

// In a forked child: the read end of `in` becomes standard input, the
// write end of `out` standard output and error, the four pipe ends are
// closed, and the child moves to `dir` (or ends with status 127).
inline void child_stdio(const int in[2], const int out[2], const fs::path &dir) {
  dup2(in[0], 0);
  dup2(out[1], 1);
  dup2(out[1], 2);
  close(in[0]);
  close(in[1]);
  close(out[0]);
  close(out[1]);
  if (chdir(dir.c_str()) != 0) _exit(127);
}

}  // namespace start_vorel

#endif
