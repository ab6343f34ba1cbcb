// The table of declared argument modes: routines' letters as their
// declarations give them (hidden Fortran lengths left out, a C routine's
// char * taking any data), every routine the S library names by a literal
// name in it, the shipped libraries' routines each found in its library,
// and the table as the sources give it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/interface/arg_modes.h"

TEST(ArgModes, DeclaredLetters) {
  struct {
    const char *symbol, *modes;
  } cases[] = {
      {"bvalus_", "iddiddi"},  // n, knots, coefficients, nk, x, s, order
      {"sublms_", "iiiiidddddiciididddiiidddiddiddddd"},  // 34 arguments, the length of meth hidden
      {"s_genemm_", "ddiiidiiiidiiididdiddddiddddddiiddd"},
      {"S_cov_inner_prod", "diid"},
      {"gt", "viiii"},  // the bytes of data of any mode
      {"rcopy8_", "ddi"},
      {"s_c_find_fun", "sss"},  // .Call routines: S objects
      {"time_easter", "s"},
      {"S_dbg_frames", ""},
      {"hareFit", "ss"},  // libGLMX
      {"five", "ddidi"},
      {"dqk_s_create_DQKMemoryBuf", "w"},  // the pipeline kit's factories store a pointer
      {"dqk_s_destroy_pipeline", "ss"},
  };
  for (auto &c : cases) {
    const char *m = s_declared_arg_modes(c.symbol);
    ASSERT_NE(m, nullptr) << c.symbol;
    EXPECT_STREQ(m, c.modes) << c.symbol;
  }
  EXPECT_EQ(s_declared_arg_modes("no_such_routine_"), nullptr);
  EXPECT_EQ(s_declared_arg_modes(nullptr), nullptr);
}

TEST(ArgModes, EveryLiteralRoutineOfTheLibrary) {
  namespace fs = std::filesystem;
  std::regex call(R"(\.(C|Fortran)\(\s*\"([A-Za-z0-9_.]+)\")");
  long seen = 0;
  for (auto &f : fs::recursive_directory_iterator(fs::path(VOREL_SOURCE_DIR) / "library")) {
    if (f.path().extension() != ".S") continue;
    std::ifstream in(f.path());
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) {
      std::string name = (*it)[2];
      std::string symbol = name;
      if ((*it)[1] == "Fortran") {
        for (char &ch : symbol) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        symbol += '_';
      }
      EXPECT_NE(s_declared_arg_modes(symbol.c_str()), nullptr) << symbol << " named in " << f.path();
      seen++;
    }
  }
  EXPECT_GT(seen, 200);
  // in symbol order; one symbol twice only for two files
  for (long k = 1; k < s_arg_modes_count(); k++) {
    const s_routine_decl *a = s_arg_modes_entry(k - 1), *b = s_arg_modes_entry(k);
    EXPECT_LE(std::string(a->symbol), std::string(b->symbol));
    if (std::strcmp(a->symbol, b->symbol) == 0) {
      EXPECT_STRNE(a->file ? a->file : "", b->file ? b->file : "") << a->symbol;
    }
  }
}

namespace {
std::string build_dir() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = 0;
  std::string p(exe);
  p = p.substr(0, p.rfind('/'));  // build/tests
  return p.substr(0, p.rfind('/'));
}

int user_routine(double *) { return 0; }
}  // namespace

// Every routine the table holds for a library is exported by that library,
// with the table's return kind; the engine's own are found in the engine.
TEST(ArgModes, LibraryRoutinesAreInTheirLibraries) {
  std::string b = build_dir();
  const char *where[][2] = {{"libGLMX.so", "/glmx/libGLMX.so"}, {"libgrz.so", "/libgrz.so"},
                            {"libdqkbase.so", "/libdqkbase.so"}, {"libdqkeval.so", "/libdqkeval.so"},
                            {"libdqkio.so", "/libdqkio.so"},     {"libdqkjava.so", "/libdqkjava.so"},
                            {"libdqkmisc.so", "/libdqkmisc.so"}, {"libjavasession.so", "/libjavasession.so"}};
  long per_file[std::size(where)] = {};
  for (long k = 0; k < s_arg_modes_count(); k++) {
    const s_routine_decl *e = s_arg_modes_entry(k);
    if (!e->file) {
      void *a = dlsym(RTLD_DEFAULT, e->symbol);
      ASSERT_NE(a, nullptr) << e->symbol;
      bool covered = false;
      EXPECT_EQ(s_find_routine_decl(e->symbol, a, &covered), e) << e->symbol;
      EXPECT_TRUE(covered);
      continue;
    }
    bool known = false;
    for (std::size_t f = 0; f < std::size(where); f++) {
      if (std::strcmp(e->file, where[f][0]) != 0) continue;
      known = true;
      void *h = dlopen((b + where[f][1]).c_str(), RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(h, nullptr) << dlerror();
      void *a = dlsym(h, e->symbol);
      ASSERT_NE(a, nullptr) << e->symbol << " in " << e->file;
      bool covered = false;
      EXPECT_EQ(s_find_routine_decl(e->symbol, a, &covered), e) << e->symbol;
      EXPECT_TRUE(covered);
      per_file[f]++;
    }
    EXPECT_TRUE(known) << e->file;
  }
  for (std::size_t f = 0; f < std::size(where); f++) EXPECT_GT(per_file[f], 0) << where[f][0];
  // A routine the table does not hold, in a covered library: covered, no declaration.
  void *h = dlopen((b + "/glmx/libGLMX.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr);
  bool covered = false;
  EXPECT_EQ(s_find_routine_decl("printIntVector", dlsym(h, "printIntVector"), &covered), nullptr);
  EXPECT_TRUE(covered);
}

// A routine of the user's own (here: of the test program) is not checked,
// even under the name of one the table holds.
TEST(ArgModes, UserRoutinesAreNotCovered) {
  bool covered = true;
  EXPECT_EQ(s_find_routine_decl("S_cov_inner_prod", reinterpret_cast<void *>(&user_routine), &covered), nullptr);
  EXPECT_FALSE(covered);
  covered = true;
  EXPECT_EQ(s_find_routine_decl("S_cov_inner_prod", nullptr, &covered), nullptr);
  EXPECT_FALSE(covered);
}

// The table is what the sources give: the generator, run in its checking
// mode, finds nothing to change.
TEST(ArgModes, TableIsUpToDate) {
  std::string cmd =
      std::string("cd ") + VOREL_SOURCE_DIR + " && /usr/bin/python3 tools/argmodes/gen_arg_modes.py --check";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}
