// The table of declared argument modes: routines' letters as their
// declarations give them (hidden Fortran lengths left out, a C routine's
// char * taking any data), and every routine the S library names by a
// literal name in it.
#include <gtest/gtest.h>

#include <cctype>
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
  for (long k = 1; k < s_arg_modes_count(); k++)
    EXPECT_LT(std::string(s_arg_modes_symbol(k - 1)), std::string(s_arg_modes_symbol(k)));
}
