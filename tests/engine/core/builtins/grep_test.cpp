// Search, substitution, splitting and balanced spans over POSIX regular
// expressions.  The extended-pattern search table comes from
// LC_ALL=C grep -E -o -b (make_posix_table.sh over cases.tsv); the other
// expectations are worked out by hand.
#include "core/builtins/grep.h"

#include "builtin_util.h"
#include "core/builtins/lists.h"
#include "core/builtins/regex_posix.h"

namespace {

using namespace bt;
using V = std::vector<std::string>;

// Drives the regular expression entry points for search, substitution, splitting and balanced
// delimiters, and the compiler beneath them. The fixture's helpers build the positional argument
// lists from C++ values and unwrap the results, which may be plain vectors or structures whose
// first component is the data. Match positions count from 1, and -1 marks no match in both the
// start and the "match.length" component. Errors and warnings are compared by their text, so a
// change of wording in the engine shows up here.
struct Case {
  const char *pattern, *text;
  s_int start, length;
};
const Case grep_table[] = {
#include "posix_grep_table.inc"
};

struct GrepPosixTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  // The last parameter, sub, picks what is reported: 0 the whole match, a positive number that
  // parenthesized group, and -1 the whole match plus a "subpatterns" component covering every
  // group.
  s_object *regexpr(const char *pat, std::initializer_list<const char *> texts, s_int ext = 1,
                    s_int fixed = 0, s_int icase = 0, s_int sub = 0) {
    return S_internal_grep3(nullptr, args({chr({pat}, ev), chr(texts, ev), ints({ext}, ev), ints({fixed}, ev),
                                           ints({icase}, ev), ints({sub}, ev)}, ev), ev);
  }
  std::vector<s_int> longs(s_object *x) {
    // A result with attributes is a structure; its data is component 0.
    if (x->mode == S_MODE_STRUCTURE) x = x->value.tree[0];
    return std::vector<s_int>(x->value.Long, x->value.Long + x->length);
  }
  V strs(s_object *x) {
    if (x->mode == S_MODE_STRUCTURE) x = x->value.tree[0];
    V out;
    for (long i = 0; i < x->length; i++) out.push_back(x->value.Char[i]);
    return out;
  }
  V sub(const char *pat, const char *repl, std::initializer_list<const char *> texts, s_int global,
        s_int ext = 1, s_int fixed = 0) {
    return strs(S_internal_regex_replace(nullptr, args({chr({pat}, ev), chr({repl}, ev), chr(texts, ev),
                                                        ints({global}, ev), ints({0}, ev), ints({ext}, ev),
                                                        ints({fixed}, ev)}, ev), ev));
  }
  // Gives one vector of pieces per text. With extract set the pieces are the matches themselves
  // instead of the text between them.
  std::vector<V> split(std::initializer_list<const char *> texts, std::initializer_list<const char *> pats,
                       s_int extract = 0, s_object *subpattern = nullptr) {
    s_object *r = S_internal_strsplit(
        nullptr, args({chr(texts, ev), chr(pats, ev), ints({1}, ev), ints({0}, ev), ints({0}, ev), ints({0}, ev),
                       ints({extract}, ev), subpattern ? subpattern : ints({0}, ev)}, ev), ev);
    if (r->mode == S_MODE_STRUCTURE) r = r->value.tree[0];
    std::vector<V> out;
    for (long i = 0; i < r->length; i++) out.push_back(strs(r->value.tree[i]));
    return out;
  }
  std::string compile_error(const char *pattern, int flags) {
    regex_t re;
    int rc = S_kelvo_regcomp(&re, pattern, flags);
    if (rc == 0) {
      // Only a successful compile leaves something to free; after a failure the code goes to
      // S_kelvo_regerror for its message.
      S_kelvo_regfree(&re);
      return "";
    }
    char buf[4096];
    S_kelvo_regerror(rc, &re, buf, sizeof buf);
    return buf;
  }
};

TEST_F(GrepPosixTest, AgreesWithGrep) {
  for (const Case &c : grep_table) {
    s_object *r = regexpr(c.pattern, {c.text});
    EXPECT_EQ(longs(r), std::vector<s_int>{c.start}) << c.pattern << " in " << c.text;
    EXPECT_EQ(longs(comp(r, "match.length")), std::vector<s_int>{c.length}) << c.pattern;
  }
}

TEST_F(GrepPosixTest, Subpatterns) {
  s_object *r = regexpr("(a)(b)?", {"ac", "zz"}, 1, 0, 0, -1);
  EXPECT_EQ(longs(r), (std::vector<s_int>{1, -1}));
  EXPECT_EQ(longs(comp(r, "match.length")), (std::vector<s_int>{1, -1}));
  s_object *subs = comp(r, "subpatterns");
  ASSERT_TRUE(subs);
  // The component is ordered by group first and by text second: two groups, each with a start for
  // "ac" and one for "zz".
  ASSERT_EQ(subs->length, 2);
  EXPECT_EQ(longs(subs->value.tree[0]), (std::vector<s_int>{1, -1}));
  EXPECT_EQ(longs(comp(subs->value.tree[0], "match.length")), (std::vector<s_int>{1, -1}));
  // Group 2 took no part in the match of "ac", so it is -1 there even though the whole pattern
  // matched.
  EXPECT_EQ(longs(subs->value.tree[1]), (std::vector<s_int>{-1, -1}));
  r = regexpr("x(b+)", {"axbbc"}, 1, 0, 0, 1);
  // The whole match starts at 2, but group 1, "bb", starts at 3 and has length 2.
  EXPECT_EQ(longs(r), std::vector<s_int>{3});
  EXPECT_EQ(longs(comp(r, "match.length")), std::vector<s_int>{2});
  EXPECT_EQ(error_of([&] { regexpr("(a)", {"a"}, 1, 0, 0, 2); }),
            "subpattern out of range.  There are 1 parenthesized subpatterns in \"(a)\"");
  // Fixed and case-blind searches.
  EXPECT_EQ(longs(regexpr("a.b", {"xa.b", "aab"}, 0, 1)), (std::vector<s_int>{2, -1}));
  EXPECT_EQ(longs(regexpr("AB", {"xab"}, 1, 0, 1)), std::vector<s_int>{2});
  // The b at 2 follows a letter and so does not begin a word; the one at 4 does.
  EXPECT_EQ(longs(regexpr("[[:<:]]b", {"ab b"}, 1)), std::vector<s_int>{4});
  // An underscore belongs to a word, which rules out the a at 4 as well as the one at 1.
  EXPECT_EQ(longs(regexpr("a[[:>:]]", {"ab a_ a"}, 1)), std::vector<s_int>{7});
  EXPECT_EQ(longs(regexpr("a.b", {"a\nb"}, 1)), std::vector<s_int>{1});
  // In a basic pattern the backslashed parentheses group and \1 repeats the group, so "aa" matches
  // at 2.
  EXPECT_EQ(longs(regexpr("\\(a\\)\\1", {"xaa"}, 0)), std::vector<s_int>{2});
  EXPECT_EQ(longs(regexpr("\\1", {"x1"}, 1)), std::vector<s_int>{2});  // extended: an ordinary "1"
}

TEST_F(GrepPosixTest, ErrorTexts) {
  EXPECT_EQ(error_of([&] { regexpr("", {"a"}); }), "empty (sub)expression in regular expression \"\"");
  EXPECT_EQ(error_of([&] { sub("", "x", {"a"}, 1); }), "empty (sub)expression in regular expression \"\"");
  // Flags of 0 mean basic syntax, where a leading star is an ordinary character. In extended
  // syntax a brace with no digit after it is ordinary too, but "a{1" must be closed, and a count
  // may go up to 255.
  struct {
    const char *pattern;
    int flags;
    const char *text;
  } table[] = {
      {"a||b", REG_EXTENDED, "empty (sub)expression"},
      {"a|", REG_EXTENDED, "empty (sub)expression"},
      {"()", REG_EXTENDED, "empty (sub)expression"},
      {"\\(\\)", 0, "empty (sub)expression"},
      {"*a", REG_EXTENDED, "repetition-operator operand invalid"},
      {"a**", REG_EXTENDED, "repetition-operator operand invalid"},
      {"(+a)", REG_EXTENDED, "repetition-operator operand invalid"},
      {"^*", REG_EXTENDED, "repetition-operator operand invalid"},
      {"*a", 0, ""},
      {"a{", REG_EXTENDED, ""},
      {"a{256}", REG_EXTENDED, "invalid repetition count(s)"},
      {"a{255}", REG_EXTENDED, ""},
      {"a{3,2}", REG_EXTENDED, "invalid repetition count(s)"},
      {"[ab", REG_EXTENDED, "brackets ([ ]) not balanced"},
      {"(ab", REG_EXTENDED, "parentheses not balanced"},
      {"ab\\", REG_EXTENDED, "trailing backslash (\\)"},
      {"a{1", REG_EXTENDED, "braces not balanced"},
      {"[[:nope:]]", REG_EXTENDED, "invalid character class"},
      {"[z-a]", REG_EXTENDED, "invalid character range"},
      {"\\(a\\)\\2", 0, "invalid backreference number"},
      {"a", REG_EXTENDED | S_REG_LITERAL, "invalid argument to regex routine"},
  };
  for (auto &t : table) EXPECT_EQ(compile_error(t.pattern, t.flags), t.text) << t.pattern;
  char buf[8];
  // The return value is the size needed for the full message with its terminating null, whatever
  // the buffer holds. The 8-byte buffer gets seven characters and the null.
  EXPECT_EQ(S_kelvo_regerror(99, nullptr, buf, sizeof buf), std::strlen("*** unknown regexp error code ***") + 1);
  EXPECT_STREQ(buf, "*** unk");
  EXPECT_EQ(error_of([&] { regexpr("ab", {}); }), "");
  s_object *two = chr({"a", "b"}, ev);
  EXPECT_EQ(error_of([&] {
              // The sixth argument, the group number, may be left out.
              S_internal_grep3(nullptr, args({two, chr({"x"}, ev), ints({1}, ev), ints({0}, ev), ints({0}, ev)}, ev), ev);
            }),
            "pattern should be a single character string, length is 2");
}

TEST_F(GrepPosixTest, Substitution) {
  // An empty match is replaced before each character and once more at the end.
  EXPECT_EQ(sub("x*", "-", {"abc"}, 1), V{"-a-b-c-"});
  // No empty match is taken directly after a real one: b becomes a dash, c follows at once, and
  // the last dash comes from the end of the text.
  EXPECT_EQ(sub("b*", "-", {"abc"}, 1), V{"-a-c-"});
  // Without the global flag only the first match is replaced, here the empty one before a.
  EXPECT_EQ(sub("b*", "-", {"abc"}, 0), V{"-abc"});
  EXPECT_EQ(sub("o", "0", {"foo", "bar"}, 1), (V{"f00", "bar"}));
  // The anchor holds only at the start of the text, not where the search resumes after a
  // replacement.
  EXPECT_EQ(sub("^a", "A", {"aaa"}, 1), V{"Aaa"});
  EXPECT_EQ(sub("([a-z]+)-([0-9]+)", "\\2:\\1", {"ab-12 cd-3"}, 1), V{"12:ab 3:cd"});
  // A group that matched nothing puts in nothing.
  EXPECT_EQ(sub("(x)?b", "[\\1]", {"ab"}, 1), V{"a[]"});
  EXPECT_EQ(sub("a", "\\\\", {"xa"}, 1), V{"x\\"});
  EXPECT_EQ(sub("a", "\\1\\\\", {"a"}, 1, 1, 1), V{"\\1\\\\"});  // fixed: literal replacement
  // \0 is not a back reference, so its backslash is dropped and the 0 kept. Three matches in two
  // texts still give a single warning.
  std::string w = warnings_of([&] { EXPECT_EQ(sub("a", "\\0", {"aa", "a"}, 1), (V{"00", "0"})); });
  EXPECT_EQ(count_of(w, "hence backslash is omitted"), 1);
  s_int off = 0;
  S_want_substringString_backslash_warnings(&off);
  // The previous setting comes back through the pointer: it was on.
  EXPECT_EQ(off, 1);
  w = warnings_of([&] { EXPECT_EQ(sub("a", "\\0", {"a"}, 1), V{"0"}); });
  EXPECT_EQ(count_of(w, "backslash"), 0);
  s_int on = 1;
  // The switch outlives the call, so it is turned on again for whatever runs later.
  S_want_substringString_backslash_warnings(&on);
  s_int query = -1;
  S_want_substringString_backslash_warnings(&query);
  EXPECT_EQ(query, 1);
  // The replacement is checked against the pattern's group count even though "zzz" has no match.
  EXPECT_EQ(error_of([&] { sub("(a)(b)", "\\3", {"zzz"}, 1); }),
            "Out of range back reference \\3 in replacement, only 2 parenthesised subpatterns were seen in the pattern (a)(b)");
  // A held object is never changed; a structure keeps its attributes.
  s_object *x = chr({"aa"}, ev);
  x->frame = frame0;
  s_object *r = S_internal_regex_replace(nullptr, args({chr({"a"}, ev), chr({"b"}, ev), x, ints({1}, ev), ints({0}, ev),
                                                        ints({1}, ev), ints({0}, ev)}, ev), ev);
  x->frame = nullptr;
  EXPECT_STREQ(x->value.Char[0], "aa");
  EXPECT_EQ(strs(r), V{"bb"});
  s_object *st = structure(chr({"ab"}, ev), {{"names", chr({"n"}, ev)}}, ev);
  r = S_internal_regex_replace(nullptr, args({chr({"a"}, ev), chr({"z"}, ev), st, ints({1}, ev), ints({0}, ev),
                                              ints({1}, ev), ints({0}, ev)}, ev), ev);
  EXPECT_EQ(r->mode, S_MODE_STRUCTURE);
  EXPECT_EQ(strs(r), V{"zb"});
  EXPECT_TRUE(comp(r, "names"));
}

TEST_F(GrepPosixTest, Splitting) {
  // A separator at the start gives an empty first piece, but one at the end adds no empty last
  // piece.
  EXPECT_EQ(split({",a", "a,", ""}, {","}), (std::vector<V>{{"", "a"}, {"a"}, {}}));
  EXPECT_EQ(split({"abc"}, {""}), (std::vector<V>{{"a", "b", "c"}}));
  // With no pattern at all the text is split into single characters.
  EXPECT_EQ(split({"abc"}, {}), (std::vector<V>{{"a", "b", "c"}}));
  // Each remainder is searched as a new text, so the anchor matches three times, unlike in
  // substitution, where it matches once.
  EXPECT_EQ(split({"aaa"}, {"^a"}), (std::vector<V>{{"", "", ""}}));
  EXPECT_EQ(split({"abc"}, {""}, 1), (std::vector<V>{{"", "", ""}}));
  // When nothing matches, extraction gives no pieces, while plain splitting gives the whole text
  // as one.
  EXPECT_EQ(split({"xyz"}, {"q"}, 1), (std::vector<V>{{}}));
  EXPECT_EQ(split({"xyz"}, {"q"}), (std::vector<V>{{"xyz"}}));
  EXPECT_EQ(split({"a1b22c"}, {"[0-9]+"}, 1), (std::vector<V>{{"1", "22"}}));
  // Patterns pair with texts: the first is split at the space, the second at the dash.
  EXPECT_EQ(split({"a b", "c-d"}, {" ", "-"}), (std::vector<V>{{"a", "b"}, {"c", "d"}}));
  // Subpattern 1: pieces run to the subpattern's start and resume after its end.
  EXPECT_EQ(split({"a<b>c"}, {"<(b)>"}, 0, ints({1}, ev)), (std::vector<V>{{"a<", ">c"}}));
  EXPECT_EQ(error_of([&] { split({"a"}, {"(a)"}, 0, ints({2}, ev)); }),
            "subpattern=2 out of range.  There are 1 parenthesized subpatterns in \"(a)\"");
  std::string many = "(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)";
  // Asking for group 10 fails although the pattern has ten groups.
  EXPECT_EQ(error_of([&] { split({"a"}, {many.c_str()}, 0, ints({10}, ev)); }),
            "subpattern=10 out of range.  There are 10 parenthesized subpatterns in \"" + many + "\"");
  // Two patterns accept one group number or two, not three.
  EXPECT_EQ(error_of([&] { split({"a"}, {"a", "b"}, 0, ints({0, 0, 0}, ev)); }),
            "length(subpattern) must be either 1 or length(split)");
  EXPECT_EQ(error_of([&] { split({"a"}, {"(a"}); }), "parentheses not balanced in regular expression \"(a\"");
  // Names carry over.
  s_object *t = structure(chr({"a,b"}, ev), {{".Names", chr({"first"}, ev)}}, ev);
  s_object *r = S_internal_strsplit(nullptr, args({t, chr({","}, ev), ints({1}, ev), ints({0}, ev), ints({0}, ev),
                                                   ints({0}, ev)}, ev), ev);
  s_object *nm = get_names(r);
  ASSERT_TRUE(nm && nm->mode == S_MODE_CHARACTER);
  EXPECT_STREQ(nm->value.Char[0], "first");
}

TEST_F(GrepPosixTest, BalancedSpans) {
  // Returns all starts followed by all lengths, so three texts give six numbers.
  auto span = [&](std::initializer_list<const char *> texts) {
    s_object *r = S_match_delimiters(nullptr, args({chr(texts, ev), chr({"(", ")"}, ev), chr({"\\"}, ev),
                                                    chr({"#"}, ev)}, ev), ev);
    std::vector<s_int> out = longs(r), len = longs(comp(r, "match.length"));
    out.insert(out.end(), len.begin(), len.end());
    return out;
  };
  // In the first text the escaped parenthesis is skipped and (c) nests, so the span from 2 ends at
  // 10, length 9. The second never closes. In the third, # hides the rest of its line, and the
  // parenthesis after the newline closes a span of 8.
  EXPECT_EQ(span({"x(a\\)b(c))", "(a", "(a # )\n)"}), (std::vector<s_int>{2, -1, 1, 9, -1, 8}));
  // Equal opening and closing delimiters do not nest: the second quote ends the span, so 'hi'
  // starts at 5 with length 4.
  s_object *q = S_match_delimiters(nullptr, args({chr({"say 'hi' now"}, ev), chr({"'", "'"}, ev), chr({""}, ev),
                                                  chr({""}, ev)}, ev), ev);
  EXPECT_EQ(longs(q), std::vector<s_int>{5});
  EXPECT_EQ(longs(comp(q, "match.length")), std::vector<s_int>{4});
  EXPECT_EQ(error_of([&] { S_match_delimiters(nullptr, args({chr({"a"}, ev)}, ev), ev); }),
            ".Internal error: expect 4 arguments, got 1");
  EXPECT_EQ(error_of([&] {
              S_match_delimiters(nullptr, args({chr({"a"}, ev), chr({"("}, ev), chr({""}, ev), chr({""}, ev)}, ev), ev);
            }),
            "length(delims) is not 2");
}

}  // namespace
