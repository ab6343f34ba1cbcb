// The parse driver: expression counts, end of input, parse_lines results.
#include <unistd.h>
#include <gtest/gtest.h>

#include "core/connections/connection.h"
#include "core/connections/newio.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/parse/driver.h"
#include "core/parse/input.h"
#include "core/parse/trees.h"
#include "parse_util.h"

using namespace parse_test;

TEST(Driver, CountsOfExpressions) {
  s_object *all = parse_text("a\nb\nc\n", -1, engine());
  EXPECT_EQ(all->mode, 297);
  EXPECT_EQ(all->length, 3);
  EXPECT_EQ(parse_text("a\nb\n", 1, engine())->length, 1);
  EXPECT_EQ(parse_text("a\nb\n", 0, engine())->length, 0);
  // empty statements are not collected
  EXPECT_EQ(parse_text("\n\na\n\n", -1, engine())->length, 1);
}

TEST(Driver, EndOfInput) {
  parse_source src;
  src.is_stdin = true;
  s_object *e = parse_source_exprs(src, 1, engine());
  ASSERT_EQ(e->length, 1);
  EXPECT_EQ(e->value.tree[0]->mode, 307);  // a quit object at the prompt
  s_object *f = parse_text("", -1, engine());
  ASSERT_EQ(f->length, 1);
  EXPECT_EQ(f->value.tree[0]->mode, 296);
}

TEST(Driver, ParseLinesResults) {
  s_evaluator *ev = engine();
  parse_lines_result r = parse_lines({}, {"f(a,"}, ev);
  EXPECT_EQ(r.result, "incomplete");
  r = parse_lines({}, {"x <- \"abc"}, ev);
  EXPECT_EQ(r.result, "continue string");
  // the last line keeps its newline: it is part of the string that goes on
  EXPECT_EQ(r.text, (std::vector<std::string>{"x <- \"abc\n"}));
  r = parse_lines(r.text, {"def\""}, ev);
  EXPECT_EQ(r.result, "complete");
  EXPECT_EQ(r.text, (std::vector<std::string>{"def\""}));
  r = parse_lines({}, {"x <- )"}, ev);
  EXPECT_EQ(r.result, "error");
  EXPECT_NE(r.message.find("No opening parenthesis"), std::string::npos);
  // a line ending in a character no rule knows is an error, not a
  // statement waiting for more lines
  r = parse_lines({}, {"x <- 1\x10"}, ev);
  EXPECT_EQ(r.result, "error");
  EXPECT_NE(r.message.find("illegal unknown expression (\"\\020\") after \"1\" on input line 1"), std::string::npos)
      << r.message;
  // an error raised while building the tree unwinds the call as any
  // error does (its restart has cleared the caller's frame), and a later
  // parse starts afresh
  EXPECT_THROW(parse_lines({}, {"T <- 1"}, ev), s_unwind);
  EXPECT_THROW(parse_lines({}, {std::string(9000, 'a')}, ev), s_unwind);
  r = parse_lines({}, {"f(a,", "b)"}, ev);
  EXPECT_EQ(r.result, "complete");
  EXPECT_EQ(show(r.expr), "(300 f a b)");
  EXPECT_EQ(r.text, (std::vector<std::string>{"f(a,", "b)"}));
  // earlier lines are read first
  r = parse_lines({"f(a,"}, {"b)"}, ev);
  EXPECT_EQ(r.result, "complete");
  EXPECT_EQ(show(r.expr), "(300 f a b)");
  EXPECT_EQ(r.text, (std::vector<std::string>{"b)"}));
}

TEST(Driver, ParseLinesObject) {
  s_evaluator *ev = engine();
  s_object *src = tree_char_vector({"f(a,"}, ev);
  s_object *o = do_parse_lines(src, nullptr, nullptr, nullptr, nullptr);
  // Without class definitions the slots come in their own order: expr,
  // text, message; an incomplete parse has no tree and no message.
  ASSERT_EQ(o->length, 3);
  ASSERT_NE(o->Class, nullptr);
  EXPECT_STREQ(o->Class->name, "parse");
  EXPECT_EQ(o->value.tree[0]->length, 0);
  EXPECT_STREQ(o->value.tree[1]->value.Char[0], "f(a,");
  EXPECT_EQ(o->value.tree[2]->length, 0);
}

TEST(Driver, ParseEntryPointPromptIsTruncated) {
  s_evaluator *ev = engine();
  std::string long_prompt(120, 'p');
  s_object *args = alcvec(S_MODE_LIST, 3, ev);
  args->value.tree[0] = create_textConnection(tree_char_vector({"1 + 2"}, ev));  // a source is a connection
  args->value.tree[1] = S_INTEGER_VECTOR(-1, ev);
  args->value.tree[2] = tree_char_vector({long_prompt}, ev);
  std::string before = parse_primary_prompt();
  s_object *e = S_parse(nullptr, args, ev);
  EXPECT_EQ(parse_primary_prompt(), before);  // put back after the parse
  ASSERT_EQ(e->length, 1);
  EXPECT_EQ(show(e->value.tree[0]), "(300 + i:1 i:2)");
}

TEST(Driver, LongPromptIsCutTo79Characters) {
  std::vector<std::string> prompts;
  parse_source src;
  src.add_text("1\n");
  src.interactive = true;
  src.reader_data = &prompts;
  src.prompt_hook = [](void *d, const char *text) { static_cast<std::vector<std::string> *>(d)->push_back(text); };
  std::string before = parse_primary_prompt();
  parse_source_exprs(src, 1, engine(), std::string(120, 'p').c_str());
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], std::string(79, 'p'));
  EXPECT_EQ(parse_primary_prompt(), before);
}

TEST(Driver, AuditFileRecordsTopLevelExpressions) {
  s_evaluator *ev = engine();
  std::string path = testing::TempDir() + "/parse_audit_" + std::to_string(getpid()) + ".txt";
  S_newio_FILE *saved = S_newio_audit_file;
  long frame = ev->_Nframe;
  S_newio_audit_file = S_newio_fopen(path.c_str(), "w");
  ASSERT_NE(S_newio_audit_file, nullptr);
  ev->_Nframe = 1;
  parse_text("x <- 1\n\n", -1, ev);
  ev->_Nframe = frame;
  S_newio_fclose(S_newio_audit_file);
  S_newio_audit_file = saved;
  FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[256] = {0};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  std::remove(path.c_str());
  // a marker before each parse, the deparsed expression after a real one
  EXPECT_EQ(std::string(buf, n), "#~\nx <- 1\n#~\n#~\n");
}
