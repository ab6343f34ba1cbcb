// Deparser layouts: number formats, quoting, parentheses, braces, limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/parse/deparse.h"
#include "core/parse/driver.h"
#include "core/parse/trees.h"
#include "parse_util.h"

using namespace parse_test;

namespace {
s_evaluator *E() { return engine(); }
std::string D(s_object *o) { return deparse_to_string(o, E()); }
// Parses the text and deparses the tree. Such trees hold the parentheses the source had, so tests
// of added parentheses build their trees with C() instead.
std::string DP(const char *text) { return D(parse1(text)); }
s_object *N(const char *s) { return alc_name(s, E()); }
// Builds the call f(a), or f(a, b) when b is given, so C("-", x) is unary minus and C("-", x, y)
// is subtraction. No parenthesis nodes go into the tree; any parentheses in the output are the
// deparser's own.
s_object *C(const char *f, s_object *a, s_object *b = nullptr) {
  s_object *c = alcf(f, a, E());
  if (b) append_el(c, -1, b, E());
  return c;
}
s_object *dbl(std::initializer_list<double> v) {
  s_object *o = alcvec(S_MODE_NUMERIC, static_cast<long>(v.size()), E());
  long i = 0;
  for (double d : v) o->value.Double[i++] = d;
  return o;
}
double na_real() {
  double d;
  // All exponent bits are set and the fraction is not zero, so this is a NaN to the hardware. Only
  // the exact bit pattern sets it apart from std::nan(""), which must print as NaN and not NA.
  // memcpy moves the bits without converting the integer to a number.
  uint64_t bits = 0x7fffffff7fffffffULL;
  std::memcpy(&d, &bits, 8);
  return d;
}
}  // namespace

TEST(Deparse, Numbers) {
  // A whole number of numeric mode keeps a trailing "." so that it differs from the integer 1 on
  // the next line.
  EXPECT_EQ(D(dbl({1})), "1.");
  EXPECT_EQ(D(S_INTEGER_VECTOR(1, E())), "1");
  EXPECT_EQ(D(dbl({1.5, na_real()})), "c(1.5, NA)");
  EXPECT_EQ(D(dbl({std::nan("")})), "NaN");
  EXPECT_EQ(D(dbl({2.5e20})), "2.5e+20");
  // The sign of negative zero is lost here: -0.0 gives "0.".
  EXPECT_EQ(D(dbl({100, -0.0, 0.1})), "c(100., 0., 0.1)");
  EXPECT_EQ(D(dbl({INFINITY, -INFINITY})), "c(Inf, -Inf)");
  s_object *z = alcvec(S_MODE_COMPLEX, 3, E());
  z->value.Complex[0] = {0, 2};
  z->value.Complex[1] = {1, -2};
  // An NA in the real part makes the whole element print as NA; the imaginary 1 is not shown. In
  // the first element a zero real part is left out, giving 2i.
  z->value.Complex[2] = {na_real(), 1};
  EXPECT_EQ(D(z), "c(2i, 1-2i, NA)");
  EXPECT_EQ(D(alcvec(S_MODE_CHARACTER, 0, E())), "character(0)");
  s_object *raw = alcvec(S_MODE_RAW, 5, E());
  // Bytes are written in hexadecimal, four to a string, with the last byte of a group first. Bytes
  // 1, 2, 3, 4 become "4030201", without a leading zero, and the fifth byte stands alone as "5".
  for (int i = 0; i < 5; i++) reinterpret_cast<unsigned char *>(raw->value.Long)[i] = static_cast<unsigned char>(i + 1);
  EXPECT_EQ(D(raw), "rawData(5,c(\"4030201\",\"5\"))");
  EXPECT_EQ(D(alcvec(S_MODE_RAW, 0, E())), "rawData(0,c(\"\"))");
}

// Numbers with a short decimal form are written without the C library's
// formatter; their text must be the one "%.15g" gives (a whole number with
// a trailing "."), which the C library's own formatting checks here.
TEST(Deparse, ShortDecimalsAsTheFormatterWritesThem) {
  auto expected = [](double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.15g", v);
    std::string s = b;
    // The "." is added only to plain digits: 1e9 formats as "1000000000" and gets one, while 1e15
    // formats as "1e+15" and stays as it is.
    if (s.find('.') == std::string::npos && s.find('e') == std::string::npos) s += ".";
    return s;
  };
  std::vector<double> cases = {0.001, 1e-4, 9.9999e-5, 0.1, 0.3, 0.1 + 0.2, 12.5, -12.5, 1e-3 * 3, 123456.789012,
                               999999999.5, 1e9, 1e9 + 0.5, 0.123456, 0.1234567, 2.675, 1.0 / 3, 5e-324, 1e15,
                               123456789012345.0, 0.5, 7.0, -0.25, 100.01, 33.000001};
  // A fixed seed makes every run test the same values. The generator relies on unsigned arithmetic
  // wrapping around on overflow.
  unsigned long seed = 12345;
  for (int i = 0; i < 2000; i++) {  // decimals m / 10^k, and their neighbours
    seed = seed * 6364136223846793005UL + 1442695040888963407UL;
    double m = static_cast<double>((seed >> 20) % 1000000000000UL);
    // m has at most 12 digits and the power runs from 0 to 8, so these values have a short decimal
    // form.
    double v = m / std::pow(10.0, static_cast<double>((seed >> 8) % 9));
    cases.push_back(v);
    // The next double upward is not the short decimal itself but usually rounds to the same 15
    // digits, which tests the border between the short path and the general one.
    cases.push_back(std::nextafter(v, 1e300));
  }
  for (double v : cases) EXPECT_EQ(D(dbl({v})), expected(v)) << v;
}

TEST(Deparse, LogicalSpellingSwitch) {
  s_object *l = alcvec(S_MODE_LOGICAL, 3, E());
  l->value.Long[0] = 1;
  l->value.Long[1] = 0;
  l->value.Long[2] = S_INT_NA;
  EXPECT_EQ(D(l), "c(TRUE, FALSE, NA)");
  s_int v = 0;
  // The setter stores the new value and writes the old one back through the pointer, so v goes
  // from 0 to 1.
  s_set_deparse_TRUE_as_TRUE_not_T(&v);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(D(l), "c(T, F, NA)");
  v = -1;
  s_set_deparse_TRUE_as_TRUE_not_T(&v);
  EXPECT_EQ(v, 0);  // a negative value only reads
  EXPECT_EQ(D(l), "c(T, F, NA)");
  // Puts the default spelling back. The switch outlives this test, and later expectations such as
  // the TRUE in the .Internal layout depend on it.
  v = 1;
  s_set_deparse_TRUE_as_TRUE_not_T(&v);
  EXPECT_EQ(D(l), "c(TRUE, FALSE, NA)");
}

TEST(Deparse, Parentheses) {
  // Minus groups to the left, so a right operand of equal precedence needs parentheses; without
  // them the text would read back as (a - b) - c.
  EXPECT_EQ(D(C("-", N("a"), C("-", N("b"), N("c")))), "a - (b - c)");
  EXPECT_EQ(D(C("-", C("-", N("a"), N("b")), N("c"))), "a - b - c");
  // Power groups to the right, so here it is the left operand that needs the parentheses, the
  // reverse of minus.
  EXPECT_EQ(D(C("^", C("^", N("a"), N("b")), N("c"))), "(a^b)^c");
  EXPECT_EQ(D(C("^", N("a"), C("^", N("b"), N("c")))), "a^b^c");
  EXPECT_EQ(D(C("-", C("+", N("a"), N("b")))), " - (a + b)");
  EXPECT_EQ(D(C("*", C("+", N("a"), N("b")), N("c"))), "(a + b) * c");
  s_object *tilde = C("+", C("~", N("y"), N("x")), N("z"));
  EXPECT_EQ(D(tilde), "y ~ x + z");
  s_int v = 0;
  S_set_deparse_tilde_flag(&v);
  // With the flag at 0 the text keeps the tree's grouping. The form without parentheses above
  // reads back as y ~ (x + z), since ~ binds more loosely than +.
  EXPECT_EQ(D(tilde), "(y ~ x) + z");
  S_set_deparse_tilde_flag(&v);
  EXPECT_EQ(D(C("f", C("-", N("x")))), "f( - x)");
  EXPECT_EQ(D(C("-", N("x"), parse1("2i\n"))), "x - (2i)");
  // parse trees keep their parentheses as they were written
  EXPECT_EQ(DP("(a - b) - c\n"), "(a - b) - c");
}

TEST(Deparse, Quoting) {
  // The same odd name is put in double quotes as the function of a call, but in backquotes when it
  // stands alone as a name.
  EXPECT_EQ(D(C("my f", N("x"))), "\"my f\"(x)");
  EXPECT_EQ(D(N("my f")), "`my f`");
  EXPECT_EQ(D(N("if")), "`if`");
  EXPECT_EQ(D(N("in")), "`in`");
  EXPECT_EQ(D(N("function")), "`function`");
  // Not every reserved word is quoted: else, TRUE and NULL come out bare even when they are names.
  EXPECT_EQ(D(N("else")), "else");
  EXPECT_EQ(D(N("TRUE")), "TRUE");
  EXPECT_EQ(D(N("NULL")), "NULL");
  EXPECT_EQ(D(alcchar("a\tb\310", E())), "\"a\\tb\\310\"");
  // After $ a backquoted name comes back in double quotes.
  EXPECT_EQ(DP("x$`a b`\n"), "x$\"a b\"");
  EXPECT_EQ(DP("f(\"a b\" = 1)\n"), "f(\"a b\" = 1)");
}

TEST(Deparse, Layouts) {
  EXPECT_EQ(deparse_lines(parse1("function(x) x + y\n"), E()), (std::vector<std::string>{"function(x)", "x + y"}));
  EXPECT_EQ(deparse_lines(parse1("{a}\n"), E()), (std::vector<std::string>{"{", " a", "}"}));
  EXPECT_EQ(deparse_lines(parse1("f({a})\n"), E()), (std::vector<std::string>{"f({", " a", "}", ")"}));
  // Inside braces the if is spread over several lines. At top level, as in the DP case below, it
  // stays on one line, because a line break before else would end the statement there.
  EXPECT_EQ(deparse_lines(parse1("{ if (a) b else c }\n"), E()),
            (std::vector<std::string>{"{", " if(a)", "  b", " else c", "}"}));
  EXPECT_EQ(DP("if (a) b else c\n"), "if(a) b else c");
  EXPECT_EQ(deparse_lines(parse1("for (i in x) f(i)\n"), E()), (std::vector<std::string>{"for(i in x)", " f(i)"}));
  EXPECT_EQ(DP("while (a) { b }\n"), "while(a) {\n b\n}");
  EXPECT_EQ(DP("repeat break\n"), "repeat break");
  EXPECT_EQ(DP("x[1, ]\n"), "x[1, ]");
  EXPECT_EQ(DP("x[[\"a\"]] <- 1\n"), "x[[\"a\"]] <- 1");
  EXPECT_EQ(DP("switch(x, a = 1, 2)\n"), "switch(x,\n a = 1,\n 2)");
  EXPECT_EQ(DP("a::b\n"), "a::b");
  // The assignment inside .Internal is rewritten as a call of the replacement function, with the
  // value as last argument, and T comes out as TRUE.
  EXPECT_EQ(DP(".Internal(f(x) <- v, \"r\", T, 3)\n"), ".Internal(\"f<-\"(x, v), \"r\", TRUE, 3)");
  // The CLASSES argument was not in the source; the deparser adds it as NULL.
  EXPECT_EQ(DP(".Call(\"r\", a, COPY = TRUE)\n"), ".Call(\"r\", a, COPY = TRUE, CLASSES = NULL)");
  EXPECT_EQ(DP("return(a, b)\n"), "return(a, b)");
  EXPECT_EQ(DP("f(...)\n"), "f(...)");
}

TEST(Deparse, LongLinesBreakAfterOperators) {
  // "x <- " takes 5 columns and each operand with its " + " takes 13, so five operands end at 5 +
  // 65 = 70.
  std::string text = "x <- aaaaaaaaaa + bbbbbbbbbb + cccccccccc + dddddddddd + eeeeeeeeee + ffffffffff + gggggggggg + hhhhhhhhhh\n";
  std::vector<std::string> lines = deparse_lines(parse1(text.c_str()), E(), 80);
  ASSERT_EQ(lines.size(), 2u);
  // "ffffffffff" would start at column 70 and reach 80, the page width:
  // the line breaks before it (after the blank that follows the "+"), and
  // the continuation is indented one level
  EXPECT_EQ(lines[0], "x <- aaaaaaaaaa + bbbbbbbbbb + cccccccccc + dddddddddd + eeeeeeeeee + ");
  EXPECT_EQ(lines[1], " ffffffffff + gggggggggg + hhhhhhhhhh");
}

TEST(Deparse, Limits) {
  s_object *v = alcvec(S_MODE_INTEGER, 10, E());
  for (int i = 0; i < 10; i++) v->value.Long[i] = i + 1;
  // dp_limit is global, so the old value is put back before the next deparse.
  long saved = dp_limit;
  dp_limit = 3;
  EXPECT_EQ(D(v), "c(1, 2, 3) <truncated from 10 items> ");
  dp_limit = saved;
  std::string s = deparse_one_line(parse1("function(x) {\n y <- x + 1\n z <- y * 2\n z }\n"), E(), 20);
  // A text that is too long is cut to exactly the limit, dots included: 16 characters of code and
  // 4 dots. One that fits is returned unchanged.
  EXPECT_EQ(s.size(), 20u);
  EXPECT_EQ(s.substr(16), "....");
  EXPECT_EQ(deparse_one_line(parse1("f(x)\n"), E(), 20), "f(x)");
}

TEST(Deparse, UnlexAndNames) {
  EXPECT_STREQ(do_unlex("a\"b\\", E()), "\"a\\\"b\\\\\"");
  EXPECT_STREQ(do_unlex2("it's", '\'', E()), "'it's'");
  EXPECT_STREQ(name_unlex("a.b1", '"', E()), "a.b1");
  EXPECT_STREQ(name_unlex("1a", '"', E()), "\"1a\"");
  EXPECT_STREQ(name_unlex("while", '`', E()), "`while`");
  // The second argument counts the operator along with its operands: 3 is binary plus, 2 is unary
  // plus. A larger result binds tighter, and 0 means the name is no operator.
  EXPECT_EQ(op_action("+", 3), 15);
  EXPECT_EQ(op_action("+", 2), 20);
  EXPECT_EQ(op_action("%in%", 3), 18);
  EXPECT_EQ(op_action("f", 3), 0);
}

TEST(Deparse, FunctionComments) {
  s_object *f = parse1("function(x) {\n # adds one\n x + 1 }\n");
  s_object *c = function_comments(f, E());
  ASSERT_EQ(c->mode, S_MODE_CHARACTER);
  ASSERT_EQ(c->length, 1);
  // The comment sign and the blank after it are stripped from the text.
  EXPECT_STREQ(c->value.Char[0], "adds one");
}

TEST(Deparse, IndentationTable) {
  s_object *previous = s_set_indent(tree_char_vector({"  ", "\t"}, E()), E());
  // level 1 uses the first string, level 2 the second, deeper ones the last
  EXPECT_EQ(deparse_lines(parse1("{ if (a) { b } }\n"), E()),
            (std::vector<std::string>{"{", "  if(a) {", "  \tb", "  }", "}"}));
  // The setter reports an unset table as the NULL object, while the option field itself uses a
  // null pointer, hence the translation.
  E()->_S_options->S_Indentation = previous == blt_in_NULL ? nullptr : previous;
  // without the option the default table (one blank) is back
  EXPECT_EQ(deparse_lines(parse1("{ if (a) { b } }\n"), E()),
            (std::vector<std::string>{"{", " if(a) {", "  b", " }", "}"}));
  // Assigned directly to the field, a table that is not of character mode is refused when a
  // deparse uses it. It must be taken out again afterwards, or later deparses would throw too.
  E()->_S_options->S_Indentation = alcvec(S_MODE_INTEGER, 1, E());
  EXPECT_THROW(deparse_lines(parse1("a\n"), E()), s_unwind);
  E()->_S_options->S_Indentation = previous == blt_in_NULL ? nullptr : previous;
}

TEST(Deparse, InternalRoutine) {
  s_evaluator *ev = E();
  s_object *args = alcvec(S_MODE_LIST, 2, ev);
  args->value.tree[0] = parse1("function(x) {\n x + 1\n}\n");
  args->value.tree[1] = S_LOGICAL_VECTOR(0, ev);
  int saved = ev->_sys_index;
  ev->_sys_index = 0;
  s_object *lines = S_deparse(nullptr, args, ev);
  ASSERT_EQ(lines->length, 4);
  EXPECT_STREQ(lines->value.Char[0], "function(x)");
  EXPECT_STREQ(lines->value.Char[3], "}");
  // A true second argument asks for a single string instead of one string per line. The blank
  // after "{" in the result is the indent of the line " x + 1" itself.
  args->value.tree[1] = S_LOGICAL_VECTOR(1, ev);
  s_object *one = S_deparse(nullptr, args, ev);
  ASSERT_EQ(one->length, 1);
  // the lines joined, two blanks before each line that does not follow "{" or start with "}"
  EXPECT_STREQ(one->value.Char[0], "function(x)  { x + 1}");
  ev->_sys_index = saved;
}

// A language object shorter than its mode needs is refused with the
// deparser's message; with the option "check" on, the check of the object
// itself comes first, in its own words.
TEST(Deparse, TooShortForItsMode) {
  s_object *w = alcvec(289, 1, E());  // a while with only its condition
  w->value.tree[0] = N("a");
  // Stays empty if nothing is thrown, so the search for the message below then fails the test.
  std::string msg;
  try {
    D(w);
  } catch (const s_unwind &) {
    char *m = get_last_message(nullptr);
    msg = m ? m : "";
    // The message is a copy that the caller must free.
    std::free(m);
  }
  EXPECT_NE(msg.find("Object of mode \"while\" should have length 2, has length 1"), std::string::npos) << msg;
  int old = E()->_S_options->Check;
  E()->_S_options->Check = 1;
  bool raised = false;
  try {
    // Only the fact of an error is tested here, not its text. Catching it also lets the option be
    // restored below.
    D(w);
  } catch (const s_unwind &) {
    raised = true;
  }
  E()->_S_options->Check = old;
  EXPECT_TRUE(raised);
  E()->_S_options->Check = 1;
  EXPECT_EQ(DP("while (a) b"), "while(a) b");  // a sound object passes the checks
  E()->_S_options->Check = old;
}
