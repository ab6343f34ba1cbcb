// The data-dump text format: exact lines worked out by hand from the format
// (class, mode, length, one value a line) and round trips of every mode.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/parse/datadump.h"
#include "core/parse/messages.h"
#include "core/parse/trees.h"
#include "parse_util.h"

using namespace parse_test;

namespace {
s_evaluator *E() { return engine(); }

s_object *dbl(std::initializer_list<double> l) {
  s_object *v = alcvec(S_MODE_NUMERIC, static_cast<long>(l.size()), E());
  long i = 0;
  for (double d : l) v->value.Double[i++] = d;
  return v;
}

s_object *chr(std::initializer_list<const char *> l) {
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(l.size()), E());
  long i = 0;
  for (const char *s : l) {
    char *c = static_cast<char *>(S_alloc(static_cast<long>(std::strlen(s)) + 1, 1, E()));
    std::strcpy(c, s);
    v->value.Char[i++] = c;
  }
  return v;
}

std::string dump1(const char *name, s_object *x) { return data_dump_text({{name, x}}, 0, E()); }

// Dump, restore and dump again: both texts must be identical.
void round_trip(s_object *x) {
  std::string first = dump1("x", x);
  auto back = data_restore_text(first, E());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].first, "x");
  EXPECT_EQ(dump1("x", back[0].second), first);
}
}  // namespace

TEST(DataDump, NumericWithNA) {
  s_object *x = dbl({1.5, dNA});
  EXPECT_EQ(dump1("x", x), "## Dump S Version 4 Dump ##\nx\nnumeric\nnumeric\n2\n1.5\nN\n");
  round_trip(x);
}

TEST(DataDump, SpecialDoubles) {
  s_object *x = dbl({dNaN, dNegInf, -0.0, 0.1, dPosInf});
  EXPECT_EQ(data_dump_object(x, E()), "numeric\nnumeric\n5\nM\nJ\n-0\n0.10000000000000001\nI\n");
  auto back = data_restore_text(dump1("x", x), E());
  s_object *y = back[0].second;
  EXPECT_TRUE(std::isnan(y->value.Double[0]));
  EXPECT_EQ(test_na(&y->value.Double[0], S_MODE_NUMERIC, E()), 2);
  EXPECT_EQ(y->value.Double[1], -INFINITY);
  EXPECT_TRUE(std::signbit(y->value.Double[2]) && y->value.Double[2] == 0);
  EXPECT_EQ(y->value.Double[3], 0.1);
  EXPECT_EQ(y->value.Double[4], INFINITY);
}

TEST(DataDump, EscapedStrings) {
  s_object *x = chr({"a\tb\\c\007\"q\""});
  EXPECT_EQ(data_dump_object(x, E()), "character\ncharacter\n1\na\\tb\\\\c\\007\"q\"\n");
  round_trip(x);
  EXPECT_EQ(dump_unescape("x\\"), "x");
  EXPECT_EQ(dump_unescape("\\q\\101"), "qA");
}

TEST(DataDump, CharacterNASurvives) {
  s_object *x = chr({"a", "b"});
  x->value.Char[1] = const_cast<char *>(S_character_NA);
  EXPECT_EQ(data_dump_object(x, E()), "character\ncharacter\n2\na\n\\N\n");
  auto back = data_restore_text(dump1("x", x), E());
  s_object *y = back[0].second;
  EXPECT_EQ(y->value.Char[1], S_character_NA);
  EXPECT_STREQ(y->value.Char[0], "a");
  // A string "<NA>" written by older dumps stays an ordinary string.
  auto old = data_restore_text("## Dump S Version 4 Dump ##\ns\ncharacter\ncharacter\n1\n<NA>\n", E());
  EXPECT_STREQ(old[0].second->value.Char[0], "<NA>");
  EXPECT_NE(old[0].second->value.Char[0], S_character_NA);
}

TEST(DataDump, Complex) {
  s_object *x = alcvec(S_MODE_COMPLEX, 4, E());
  x->value.Complex[0] = {1, -2};
  x->value.Complex[1] = {dNA, 0};
  x->value.Complex[2] = {1, INFINITY};
  x->value.Complex[3] = {INFINITY, INFINITY};
  EXPECT_EQ(data_dump_object(x, E()), "complex\ncomplex\n4\n1-2i\nN\n1Ii\nIIi\n");
  auto y = data_restore_text(dump1("z", x), E())[0].second;
  EXPECT_EQ(y->value.Complex[0].re, 1);
  EXPECT_EQ(y->value.Complex[0].im, -2);
  EXPECT_EQ(y->value.Complex[2].im, INFINITY);
  EXPECT_EQ(y->value.Complex[3].re, INFINITY);
  EXPECT_EQ(y->value.Complex[3].im, INFINITY);
}

TEST(DataDump, RawGroupsOfFour) {
  s_object *x = alcvec(S_MODE_RAW, 5, E());
  for (int i = 0; i < 5; i++) reinterpret_cast<unsigned char *>(x->value.name)[i] = static_cast<unsigned char>(i + 1);
  EXPECT_EQ(data_dump_object(x, E()), "raw\nraw\n5\n4030201\n5\n");
  round_trip(x);
}

TEST(DataDump, IntegersLogicalsAndNamedLists) {
  s_object *i = alcvec(S_MODE_INTEGER, 2, E());
  i->value.Long[0] = -7;
  i->value.Long[1] = S_INT_NA;
  EXPECT_EQ(data_dump_object(i, E()), "integer\ninteger\n2\n-7\nN\n");
  s_object *l = alcvec(S_MODE_LIST, 2, E());
  l->value.tree[0] = dbl({1});
  l->value.tree[1] = chr({"z"});
  l->value.tree[0]->name = const_cast<char *>("a");
  l->value.tree[1]->name = const_cast<char *>("b");
  std::string t = data_dump_object(l, E());
  EXPECT_EQ(t.substr(0, t.find('\n')), ".named_I");
  auto back = data_restore_text(dump1("l", l), E());
  s_object *y = back[0].second;
  ASSERT_EQ(y->mode, S_MODE_LIST);
  EXPECT_STREQ(y->value.tree[0]->name, "a");
  EXPECT_STREQ(y->value.tree[1]->name, "b");
  round_trip(l);
}

TEST(DataDump, OldFormAndErrors) {
  // no header: the first line is the first object's name, no class lines
  auto old = data_restore_text("v\nnumeric\n1\n2.5\n", E());
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].first, "v");
  EXPECT_EQ(old[0].second->value.Double[0], 2.5);
  EXPECT_THROW(data_restore_text("## Dump S Version 4 Dump ##\nv\nnumeric\nnumeric\n3\n1\n", E()), s_unwind);
  EXPECT_THROW(data_restore_text("## Dump S Version 4 Dump ##\nv\nnumeric\nnonsense\n1\n1\n", E()), s_unwind);
  EXPECT_TRUE(data_restore_text("", E()).empty());
}

// An independent reader written in Python from the format's description
// reads what the engine wrote to the same values.
TEST(DataDump, IndependentReaderAgrees) {
  ASSERT_EQ(std::system("test -x /usr/bin/python3"), 0) << "no /usr/bin/python3 (scripts/install-deps --tests)";
  s_object *l = alcvec(S_MODE_LIST, 2, E());
  l->value.tree[0] = dbl({1});
  l->value.tree[1] = chr({"z"});
  l->value.tree[0]->name = const_cast<char *>("a");
  l->value.tree[1]->name = const_cast<char *>("b");
  s_object *cx = alcvec(S_MODE_COMPLEX, 2, E());
  cx->value.Complex[0] = {1, -2};
  cx->value.Complex[1] = {0.5, 0.25};
  s_object *raw = alcvec(S_MODE_RAW, 5, E());
  for (int i = 0; i < 5; i++) reinterpret_cast<unsigned char *>(raw->value.name)[i] = static_cast<unsigned char>(i + 1);
  s_object *s = chr({"tab\there", "back\\slash", "bell\007"});
  s->value.Char[2] = const_cast<char *>(S_character_NA);
  std::string text = data_dump_text({{"x", dbl({1.5, dNA, -INFINITY, 0.1})}, {"l", l}, {"cx", cx}, {"r", raw}, {"s", s}},
                                    0, E());
  std::string path = testing::TempDir() + "dump_for_python_" + std::to_string(getpid()) + ".Sdata";
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::string cmd = std::string("/usr/bin/python3 ") + VOREL_TEST_DIR + "/read_dump.py " + path;
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  std::remove(path.c_str());
  EXPECT_EQ(out,
            "x numeric [1.5, None, -inf, 0.1]\n"
            "l list {'a': ('numeric', 'numeric', [1.0]), 'b': ('character', 'character', ['z'])}\n"
            "cx complex [(1-2j), (0.5+0.25j)]\n"
            "r raw [1, 2, 3, 4, 5]\n"
            "s character ['tab\\there', 'back\\\\slash', None]\n");
}

// ---- large-data cache objects ---------------------------------------------

#include "core/databases/bdl_hooks.h"
#include "core/evaluator/classes/class.h"

namespace {
std::vector<std::string> dump_hook_log;
s_object *dump_hook_result = nullptr;  // what the recording hooks answer
void rec_read(s_object *, const char *) {}
s_object *rec_dput(s_object *o) {
  dump_hook_log.push_back("dput " + std::to_string(o->length));
  return dump_hook_result;
}
s_object *rec_dget(s_object *o) {
  dump_hook_log.push_back(std::string("dget ") + o->value.tree[0]->value.Char[0]);
  return dump_hook_result;
}

// list("ref-1", 7) of class "bdInternalCache"
s_object *cache_object() {
  s_object *l = alcvec(S_MODE_LIST, 2, E());
  l->value.tree[0] = chr({"ref-1"});
  l->value.tree[1] = dbl({7});
  l->Class = make_s_class("bdInternalCache", 0, E());
  return l;
}

struct hooks_off {
  ~hooks_off() { bdl_set_hook_fns(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }
};
}  // namespace

TEST(DataDump, LargeDataCacheWithoutTheLibraryIsDumpedInvalid) {
  // the copy written has an empty first component; the object itself is kept
  s_object *c = cache_object();
  EXPECT_EQ(data_dump_object(c, E()),
            "bdInternalCache\nlist\n2\ncharacter\ncharacter\n0\nnumeric\nnumeric\n1\n7\n");
  EXPECT_EQ(c->value.tree[0]->length, 1);
  // such a dump restores as a plain (invalid) cache; a valid one needs the library
  auto back = data_restore_text(dump1("c", c), E());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].second->value.tree[0]->length, 0);
  std::string valid =
      "## Dump S Version 4 Dump ##\nc\nbdInternalCache\nlist\n2\ncharacter\ncharacter\n1\nref-1\nnumeric\nnumeric\n1\n7\n";
  EXPECT_THROW(data_restore_text(valid, E()), s_unwind);
}

TEST(DataDump, LargeDataCacheGoesThroughTheDumpHooks) {
  hooks_off off;
  dump_hook_log.clear();
  s_object *marker = dbl({42});
  dump_hook_result = marker;
  bdl_set_hook_fns(rec_read, nullptr, nullptr, nullptr, nullptr, rec_dput, rec_dget, nullptr, nullptr);
  // inside a list: the hook sees the component, after its normal text
  s_object *outer = alcvec(S_MODE_LIST, 1, E());
  outer->value.tree[0] = cache_object();
  std::string text = data_dump_object(outer, E());
  EXPECT_EQ(text, "list\nlist\n1\nbdInternalCache\nlist\n2\ncharacter\ncharacter\n1\nref-1\nnumeric\nnumeric\n1\n7\n");
  ASSERT_EQ(dump_hook_log.size(), 1u);
  EXPECT_EQ(dump_hook_log[0], "dput 2");
  // restoring hands the cache to the library, whose object takes its place
  auto back = data_restore_text("## Dump S Version 4 Dump ##\nc\n" + text, E());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].second->value.tree[0], marker);
  ASSERT_EQ(dump_hook_log.size(), 2u);
  EXPECT_EQ(dump_hook_log[1], "dget ref-1");
  // a failing hook is an error either way
  dump_hook_result = nullptr;
  EXPECT_THROW(data_dump_object(cache_object(), E()), s_unwind);
  EXPECT_THROW(data_restore_text("## Dump S Version 4 Dump ##\nc\n" + text, E()), s_unwind);
  // enabled, but without the dump hooks
  bdl_set_hook_fns(rec_read, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_THROW(data_dump_object(cache_object(), E()), s_unwind);
  EXPECT_THROW(data_restore_text("## Dump S Version 4 Dump ##\nc\n" + text, E()), s_unwind);
}

// The large-data library writes lines of its own after a cache object's text
// and reads them back when the object is restored.
namespace {
s_object *lines_dput(s_object *) {
  bdl_deparse_put_line("extra\tline");
  bdl_deparse_put_line("second");
  return dump_hook_result;
}
s_object *lines_dget(s_object *) {
  const char *a = bdl_deparse_get_line();
  dump_hook_log.push_back(a ? a : "(none)");
  const char *b = bdl_deparse_get_line();
  dump_hook_log.push_back(b ? b : "(none)");
  return dump_hook_result;
}
}  // namespace

TEST(DataDump, LargeDataLibraryLinesInTheDump) {
  hooks_off off;
  dump_hook_log.clear();
  s_object *marker = dbl({42});
  dump_hook_result = marker;
  bdl_set_hook_fns(rec_read, nullptr, nullptr, nullptr, nullptr, lines_dput, lines_dget, nullptr, nullptr);
  std::string text = dump1("c", cache_object());
  // the object's text, then the library's two lines (escaped as strings are)
  EXPECT_EQ(text,
            "## Dump S Version 4 Dump ##\nc\nbdInternalCache\nlist\n2\ncharacter\ncharacter\n1\nref-1\n"
            "numeric\nnumeric\n1\n7\nextra\\tline\nsecond\n");
  // reading: the hook gets the raw lines; the next object follows them
  auto back = data_restore_text(text + "y\nnumeric\nnumeric\n1\n3\n", E());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].second, marker);
  EXPECT_EQ(back[1].first, "y");
  EXPECT_EQ(back[1].second->value.Double[0], 3);
  ASSERT_EQ(dump_hook_log.size(), 2u);
  EXPECT_EQ(dump_hook_log[0], "extra\\tline");
  EXPECT_EQ(dump_hook_log[1], "second");
  // outside a dump or a restore there is no stream to write to or read from
  EXPECT_THROW(bdl_deparse_put_line("x"), s_unwind);
  EXPECT_THROW(bdl_deparse_get_line(), s_unwind);
}

// One object at a time from a stream: each read takes exactly the lines of
// its object, so the next read starts at the next object.
TEST(DataDump, ObjectsReadOneByOneFromAStream) {
  char path[] = "/tmp/vorel_dump_get_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string text = data_dump_object(dbl({1.5, 2}), E()) + data_dump_object(chr({"a\tb"}), E());
  // carriage returns are dropped, as in a file written on another system
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  ASSERT_EQ(write(fd, crlf.data(), crlf.size()), static_cast<ssize_t>(crlf.size()));
  close(fd);
  S_newio_FILE *in = S_newio_fopen(path, "r");
  ASSERT_NE(in, nullptr);
  s_object *a = dump_data_get(in, E());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->mode, S_MODE_NUMERIC);
  ASSERT_EQ(a->length, 2);
  EXPECT_EQ(a->value.Double[1], 2);
  deparse_initCleanup();  // the reader's line buffer given back: the next read makes it again
  s_object *b = dump_data_get(in, E());
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->mode, S_MODE_CHARACTER);
  EXPECT_STREQ(b->value.Char[0], "a\tb");
  EXPECT_EQ(dump_data_get(in, E()), nullptr);  // the end of the stream
  EXPECT_THROW(dump_data_get(nullptr, E()), s_unwind);
  S_newio_fclose(in);
  unlink(path);
}
