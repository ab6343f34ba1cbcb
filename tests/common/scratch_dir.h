/*
 * scratch_dir.h — scratch folders for tests, removed when the test process
 * exits, so that a run of the suite leaves nothing behind in /tmp.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel_test {

// Never destroyed: the exit handler that reads it may run after static
// objects made later than its registration are gone.
inline std::vector<std::string> &scratch_dirs_made() {
  static auto *made = new std::vector<std::string>;
  return *made;
}

inline void remove_scratch_dirs() {
  std::error_code ec;
  for (const std::string &d : scratch_dirs_made()) std::filesystem::remove_all(d, ec);
}

// A new folder /tmp/<prefix>XXXXXX, its name made unique by mkdtemp.
inline std::string scratch_dir(const std::string &prefix) {
  std::string tmpl = "/tmp/" + prefix + "XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(remove_scratch_dirs); });
  scratch_dirs_made().push_back(tmpl);
  return tmpl;
}

}  // namespace vorel_test
