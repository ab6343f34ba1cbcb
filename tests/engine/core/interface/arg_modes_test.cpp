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
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The dynamic symbols a library file defines (read with nm, so that the
// libraries need not be loaded into this program: the model library holds
// helpers of the engine's names).
std::set<std::string> exported_by(const std::string &file) {
  std::set<std::string> names;
  FILE *p = popen(("nm -D --defined-only " + file + " 2>/dev/null").c_str(), "r");
  if (!p) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string address, kind, name;
    if (in >> address >> kind >> name) names.insert(name);
  }
  pclose(p);
  return names;
}

// Every routine the table holds for a library is exported by that library;
// the engine's own are found in the engine, with their entries.
TEST(ArgModes, LibraryRoutinesAreInTheirLibraries) {
  std::string b = build_dir();
  const char *where[][2] = {{"libGLMX.so", "/glmx/libGLMX.so"}, {"libgrz.so", "/libgrz.so"},
                            {"libdqkbase.so", "/libdqkbase.so"}, {"libdqkeval.so", "/libdqkeval.so"},
                            {"libdqkio.so", "/libdqkio.so"},     {"libdqkjava.so", "/libdqkjava.so"},
                            {"libdqkmisc.so", "/libdqkmisc.so"}, {"libjavasession.so", "/libjavasession.so"}};
  std::vector<std::set<std::string>> names;
  for (auto &w : where) {
    names.push_back(exported_by(b + w[1]));
    EXPECT_FALSE(names.back().empty()) << w[1];
  }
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
      EXPECT_TRUE(names[f].count(e->symbol)) << e->symbol << " in " << e->file;
      per_file[f]++;
    }
    EXPECT_TRUE(known) << e->file;
  }
  for (std::size_t f = 0; f < std::size(where); f++) EXPECT_GT(per_file[f], 0) << where[f][0];
  // Found at its address in the library: the library's entry; a routine the
  // table does not hold, in a covered library: covered, no declaration.
  void *h = dlopen((b + "/glmx/libGLMX.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  bool covered = false;
  const s_routine_decl *five = s_find_routine_decl("five", dlsym(h, "five"), &covered);
  ASSERT_NE(five, nullptr);
  EXPECT_STREQ(five->file, "libGLMX.so");
  EXPECT_TRUE(covered);
  covered = false;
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
