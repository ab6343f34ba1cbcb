// Round trips: parse -> deparse -> parse gives the identical tree, over a
// corpus of constructs and every pairing of the binary operators.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/parse/deparse.h"
#include "core/parse/driver.h"
#include "parse_util.h"

using namespace parse_test;

namespace {

/* Checks one tree: its deparsed text parses back to the same tree. */
void round_trip(s_object *tree, const std::string &label) {
  std::string text = deparse_to_string(tree, engine()) + "\n";
  s_object *again = nullptr;
  try {
    s_object *e = parse_text(text.c_str(), -1, engine());
    ASSERT_EQ(e->length, 1) << label << "\n deparsed as:\n" << text;
    again = e->value.tree[0];
  } catch (...) {
    ADD_FAILURE() << label << "\n deparsed as:\n" << text << "\n which does not parse: " << parse_error_of(text.c_str());
    return;
  }
  EXPECT_EQ(show(again), show(tree)) << label << "\n deparsed as:\n" << text;
}

}  // namespace

TEST(RoundTrip, Corpus) {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/data/roundtrip.S");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  ASSERT_FALSE(all.empty());
  testing::internal::CaptureStderr();  // the corpus has function bodies that warn
  s_object *exprs = parse_text(all.c_str(), -1, engine());
  ASSERT_GE(exprs->length, 180);
  for (long i = 0; i < exprs->length; i++) round_trip(exprs->value.tree[i], "expression " + std::to_string(i + 1));
  testing::internal::GetCapturedStderr();
}

TEST(RoundTrip, OperatorPairs) {
  const char *ops[] = {"=", "<-", "<<-", "->", "~", "&", "&&", "|", "||", "==", "!=", "<", ">=",
                       "+", "-", "?", "*", "/", "%in%", ":", "^", "$", "@"};
  const char *unary[] = {"-", "+", "!", "~", "?"};
  long n = 0;
  for (const char *a : ops) {
    for (const char *b : ops) {
      // assigning to an assignment reads back differently; it has no meaning
      bool lhs_assign = (!std::strcmp(a, "->") && (!std::strcmp(b, "<-") || !std::strcmp(b, "<<-") || !std::strcmp(b, "="))) ||
                        (!std::strcmp(a, "<<-") && !std::strcmp(b, "->"));
      for (int form = 0; form < 3; form++) {
        std::string s;
        if (form == 0) s = std::string("x ") + a + " y " + b + " z";
        else if (form == 1) s = std::string("(x ") + a + " y) " + b + " z";
        else s = std::string("x ") + a + " (y " + b + " z)";
        if ((!std::strcmp(a, "$") || !std::strcmp(a, "@")) && form == 2) continue;  // "$" takes a name
        if ((!std::strcmp(b, "$") || !std::strcmp(b, "@")) && form == 2) continue;
        if (lhs_assign && form == 0) continue;
        s += "\n";
        s_object *t;
        try {
          t = parse1(s.c_str());
        } catch (...) {
          continue;  // not every pairing is an expression (x = y -> z is)
        }
        round_trip(t, s);
        n++;
      }
    }
    for (const char *u : unary) {
      std::string s = std::string(u) + "x " + a + " y\n";
      if (!std::strcmp(a, "->")) continue;
      try {
        s_object *t = parse1(s.c_str());
        round_trip(t, s);
        n++;
      } catch (...) {
      }
    }
  }
  EXPECT_GE(n, 1400);
}
