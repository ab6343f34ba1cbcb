/*
 * parse_util.h — helpers of the parser tests: an engine to allocate in, a
 * compact structural picture of language objects, and token lists.
 */
#ifndef VOREL_TESTS_PARSE_UTIL_H
#define VOREL_TESTS_PARSE_UTIL_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/memory/object.h"
#include "core/parse/source.h"

struct s_evaluator;

namespace parse_test {

/* The evaluator of the tests (the engine is set up on first use). */
s_evaluator *engine();

/* A structural picture of an object: names as their text, constants with
 * their mode ("i:3", "d:1.5", "c:1-2i", "s:\"a\""), calls and other
 * language objects as "(mode elements...)" with tags as "tag=". */
std::string show(const s_object *o);

struct token {
  int tok;
  std::string text;
};
/* The records of the first expression of the text (all its lines). */
std::vector<token> lex_all(const char *text);
/* Token numbers only. */
std::vector<int> tokens_of(const char *text);

/* Parses the text into one tree (the first expression). */
s_object *parse1(const char *text);
/* Parses and returns the syntax-error report ("" when it parses). */
std::string parse_error_of(const char *text);

/* Selects the lexer for a test's scope. */
class which_lexer {
 public:
  explicit which_lexer(long w) : old_(w) { S_set_which_parser(&old_); }
  ~which_lexer() { S_set_which_parser(&old_); }

 private:
  long old_;
};

}  // namespace parse_test

#endif
