// The token and mode tables.
#include <gtest/gtest.h>

#include <string>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/startup.h"
#include "core/parse/tokens.h"

namespace {
// Runs S_init on each call, unlike the parser helpers' engine, so the tests here repeat it within
// one process.
s_evaluator *engine() {
  S_init(0, nullptr);
  return S_evaluator;
}
}  // namespace

TEST(Tokens, Names) {
  s_evaluator *ev = engine();
  EXPECT_STREQ(token_name(300, ev), "call");
  EXPECT_STREQ(token_name(4, ev), "numeric");
  EXPECT_STREQ(token_name(277, ev), "&|");
  EXPECT_STREQ(token_name(302, ev), "?");
  // Tokens 302 and 318 share the name "?", so a name does not identify its token; mode_lookup
  // answers 302 for it.
  EXPECT_STREQ(token_name(318, ev), "?");
  const char *t8 = token_name(8, ev);
  EXPECT_STREQ(t8, "(token(8))");
  // Compares addresses, not text: the second call must return the very string made by the first.
  EXPECT_EQ(token_name(8, ev), t8);  // kept
  EXPECT_STREQ(token_name(-1, ev), "(token(-1))");
  // The table has 325 names, 0 to 324, so 325 is the first number past it and gets a made-up name
  // instead of an error.
  EXPECT_STREQ(token_name(325, ev), "(token(325))");
  EXPECT_EQ(n_tok_names, 325);
}

TEST(Tokens, ModeLookup) {
  s_evaluator *ev = engine();
  // Several names may lead to one mode: "double" gives 4, whose own name is "numeric". An unknown
  // name gives 305, the same answer as "string", so 305 alone does not show that a name was found.
  const std::pair<const char *, long> cases[] = {
      {"double", 4},    {"null", 0},    {"NULL", 0},       {"function call", 300},
      {"?", 302},       {"string", 305}, {"<-", 279},      {"no such mode", 305},
      {"call", 300},    {"{", 265},     {"comparison", 305}, {"(", 261},   {"internal", 315},
      {"character", 5}, {"structure", 21}};
  for (auto &c : cases) EXPECT_EQ(mode_lookup(c.first, ev), c.second) << c.first;
  // A name found by the search is cached and found again.
  EXPECT_EQ(mode_lookup("evaluation.frame", ev), 321);
  EXPECT_EQ(mode_lookup("evaluation.frame", ev), 321);
}

TEST(Tokens, OldNames) {
  s_evaluator *ev = engine();
  EXPECT_STREQ(old_token_name(268, ev), "=");
  EXPECT_STREQ(old_token_name(296, ev), "end.of.file");
  EXPECT_EQ(old_mode_lookup("=", ev), 268);
  EXPECT_EQ(old_mode_lookup("end.of.file", ev), 296);
  // The spellings with dots and with hyphens both find 296, though old_token_name gives back only
  // the dotted one.
  EXPECT_EQ(old_mode_lookup("end-of-file", ev), 296);
  EXPECT_EQ(old_mode_lookup("zzz", ev), 305);
}

TEST(Tokens, Classes) {
  s_evaluator *ev = engine();
  s_class *call = token_class(300, ev);
  ASSERT_NE(call, nullptr);
  EXPECT_STREQ(call->name, "call");
  EXPECT_STREQ(call->meta_name, "C#call");
  ASSERT_NE(call->prototype, nullptr);
  EXPECT_EQ(call->prototype->mode, 300);
  EXPECT_EQ(call->prototype->length, 1);
  EXPECT_EQ(token_class_mode(call, ev), 300);
  // token_class_mode does not undo token_class for every token: 300 and 4 come back, while the
  // class of 279 gives -1.
  EXPECT_EQ(token_class_mode(token_class(279, ev), ev), -1);
  // A class may have no prototype, so callers have to check before reading its mode.
  EXPECT_EQ(token_class(258, ev)->prototype, nullptr);
  // Token 257 yields the shared s_name_class object itself, not an equal copy.
  EXPECT_EQ(token_class(257, ev), &s_name_class);
  EXPECT_EQ(token_class_mode(s_virtual_class, ev), -1);
  EXPECT_EQ(token_class_mode(token_class(4, ev), ev), 4);
}

TEST(Tokens, Flags) {
  // The table starts at token 257, so token 300 sits at index 43. The entry for 327, index 70,
  // holds -1.
  EXPECT_EQ(S_token_info[257 - 257], 3);
  EXPECT_EQ(S_token_info[301 - 257], 4);
  EXPECT_EQ(S_token_info[326 - 257], 11);
  EXPECT_EQ(S_token_info[327 - 257], -1);
  EXPECT_TRUE(s_has_components(300));
  EXPECT_FALSE(s_has_components(257));
  // A mode of 400 still counts as having components, although token_class unwinds for the same
  // number.
  EXPECT_TRUE(s_has_components(400));
  EXPECT_TRUE(s_is_counted_mode(21));
  EXPECT_FALSE(s_is_counted_mode(299));
}

TEST(Tokens, OutOfRangeClassIsAParseError) {
  s_evaluator *ev = engine();
  EXPECT_THROW(token_class(400, ev), s_unwind);
  char *m = get_last_message(nullptr);
  // Looks for a part of the message only, so text around it may change; the upper bound 324 must
  // stay in step with n_tok_names.
  EXPECT_NE(std::string(m).find("numeric token (400) not in range 0 to 324"), std::string::npos) << m;
  free(m);
}
