// Message wrapping, locale categories and the locale conventions.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <string>

#include "core/evaluator/errors.h"
#include "core/parse/messages.h"
#include "parse_util.h"

using namespace parse_test;

namespace {
// Always hands wrap_message a place for the end column, so tests that look only at the text can
// leave end out.
std::string wrap(const char *text, long col, long width, long indent, long *end = nullptr) {
  long e;
  std::string s = wrap_message(text, col, width, indent, &e);
  if (end) *end = e;
  return s;
}
}  // namespace

TEST(Messages, ShortTextUnchanged) {
  long end;
  EXPECT_EQ(wrap("short message", 10, 80, 8, &end), "short message");
  // The end column counts from the starting one: 10 + 13 characters = 23.
  EXPECT_EQ(end, 23);
}

TEST(Messages, StartNearTheEdgeBreaksFirst) {
  long end;
  // Three characters from column 79 would pass 80, so the break comes before any text. The tab
  // stands for the indent of 8, and 8 + 3 gives the end column 11.
  EXPECT_EQ(wrap("abc", 79, 80, 8, &end), "\n\tabc");
  EXPECT_EQ(end, 11);
}

TEST(Messages, BreaksAtNewlinesAndBlanks) {
  EXPECT_EQ(wrap("first part\nsecond", 0, 80, 8), "first part\n\tsecond");
  // 30 columns: "aaaa bbbb cccc dddd eeee ffff" is 29, one more word breaks
  EXPECT_EQ(wrap("aaaa bbbb cccc dddd eeee ffff gggg", 0, 30, 8), "aaaa bbbb cccc dddd eeee ffff\n\tgggg");
}

TEST(Messages, LongWordsSplitWithBackslash) {
  // a word 10 past the width at column 0 of a 20-column line: 18 characters, a backslash
  std::string word(30, 'x');
  // The 12 characters left over start at column 8 and end exactly at 20, so no second split is
  // needed.
  EXPECT_EQ(wrap(word.c_str(), 0, 20, 8), std::string(18, 'x') + "\\\n\t" + std::string(12, 'x'));
  // overshooting by fewer than 8 columns: written whole
  std::string w2(25, 'y');
  EXPECT_EQ(wrap(w2.c_str(), 0, 20, 8), w2);
}

TEST(Messages, IndentNotBelowWidthIsZero) {
  // An indent of 8 is not below the width of 8, so the new line starts without a tab.
  EXPECT_EQ(wrap("aaa bbb ccc", 0, 8, 8), "aaa bbb\nccc");
}

TEST(Locale, CategoriesAndQueries) {
  char cat[] = "LC_NUMERIC", get[] = "GET_LOCALE";
  char *c = cat, *l = get;
  // The answer comes back through the second argument, so l must be pointed at the query text
  // again before the next call.
  S_setlocale(&c, &l);
  EXPECT_STREQ(l, std::setlocale(LC_NUMERIC, nullptr));
  char bad[] = "LC_FOO";
  char *b = bad;
  l = get;
  try {
    S_setlocale(&b, &l);
    ADD_FAILURE() << "no error";
  } catch (const s_unwind &) {
    // The text belongs to the caller, which has to free it after the comparison.
    char *msg = get_last_message(nullptr);
    EXPECT_STREQ(msg, "locale category must be LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, LC_MESSAGES, or LC_ALL");
    free(msg);
  }
}

TEST(Locale, ConventionsOfTheCLocaleMatchLocaleCommand) {
  // Copied into a string because later setlocale calls may overwrite the storage the returned
  // pointer refers to.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  std::string v[18];
  locale_conventions(v);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(v[0], ".");
  EXPECT_EQ(v[1], "");
  for (int i = 10; i < 18; i++) EXPECT_EQ(v[i], "127") << localeconv_names[i];
  // the same from the system's locale program: -1 stands for "unspecified"
  // (CHAR_MAX, written 127 here) and for an empty grouping
  FILE *p = popen("LC_ALL=C locale -k LC_NUMERIC LC_MONETARY 2>/dev/null", "r");
  ASSERT_NE(p, nullptr) << "the locale program cannot be run";
  std::map<std::string, std::string> sys;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    size_t eq = s.find('=');
    if (eq == std::string::npos) continue;
    std::string val = s.substr(eq + 1);
    // Strips the quotes around text values, so decimal_point="." is stored as a bare point;
    // numbers come unquoted and stay as they are.
    if (val.size() >= 2 && val.front() == '"') val = val.substr(1, val.size() - 2);
    sys[s.substr(0, eq)] = val;
  }
  pclose(p);
  // popen succeeds as long as a shell starts, even if that shell finds no locale program. Its
  // complaint goes to /dev/null, so empty output is the sign of that case.
  ASSERT_FALSE(sys.empty()) << "no output of the locale program (libc-bin)";
  for (int i = 0; i < 18; i++) {
    std::string expect = sys[localeconv_names[i]];
    // Items 2 and 7 are the two groupings, where -1 becomes the empty string; elsewhere it becomes
    // "127".
    if (expect == "-1") expect = (i == 2 || i == 7) ? "" : "127";
    EXPECT_EQ(v[i], expect) << localeconv_names[i];
  }
}

TEST(Locale, LocaleconvObject) {
  // Called only to have the engine set up before the object is built; the result is not needed.
  engine();
  s_object *o = S_localeconv();
  ASSERT_EQ(o->length, 2);
  EXPECT_EQ(o->value.tree[0]->length, 18);
  // Element 0 holds the 18 values and element 1 their names in the same order, so index 17 is the
  // last name.
  EXPECT_STREQ(o->value.tree[1]->value.Char[17], "n_sign_posn");
}
