/*
 * lexer.h — the two lexers of the language.
 *
 * The lexer turns the characters of one input expression into a list of
 * token records for the grammar.  Characters come one at a time from the
 * parse driver (next_parse_char); after each newline the lexer decides
 * whether the expression is complete, continues on the next line, or ends a
 * statement inside braces.  The second lexer (names may hold "_", plain
 * digit strings are numeric, hexadecimal constants, separate and/or tokens)
 * shares all code with the first one and differs only by its rule switches
 * and its own copy of the state.  The entry points of the first lexer
 * forward to the second one's twins (S_newflex_*) while the driver has it
 * selected.
 */
#ifndef VOREL_CORE_PARSE_LEXER_H
#define VOREL_CORE_PARSE_LEXER_H

#include <string>
#include <vector>

#include "core/s_types.h"

struct s_object;
struct s_evaluator;
struct s_connection;

/* Token numbers used by the lexers and the grammar. */
enum {
  TK_END = 0, TK_NAME = 257, TK_STRING = 258, TK_LITERAL = 259, TK_LPAREN = 261, TK_RPAREN = 262,
  TK_LBRACKET = 263, TK_RBRACKET = 264, TK_LBRACE = 265, TK_RBRACE = 266, TK_COMMA = 267,
  TK_NOT = 268, TK_COLON = 269, TK_ADDOP = 270, TK_MULOP = 271, TK_POWER = 273, TK_DOLLAR = 275,
  TK_COMPARE = 276, TK_LOGOP = 277, TK_EQ_ASSIGN = 278, TK_ASSIGN = 279, TK_RIGHT_ASSIGN = 280,
  TK_SPECIAL = 281, TK_AT = 282, TK_REPEAT = 283, TK_IF = 284, TK_ELSE = 285, TK_BREAK = 286,
  TK_SEMI = 287, TK_NEXT = 288, TK_WHILE = 289, TK_FOR = 290, TK_IN = 291, TK_DOTCALL = 292,
  TK_RETURN = 293, TK_SYSTEM = 295, TK_EOF = 296, TK_EXPRESSION = 297, TK_MISSING = 299,
  TK_CALL = 300, TK_FUNCTION = 301, TK_QUESTION = 302, TK_UNBALANCED = 303, TK_LBB = 304,
  TK_UNKNOWN = 305, TK_RBB = 306, TK_QUIT = 307, TK_CONTINUE = 308, TK_DOTS_CALL = 311,
  TK_SUPER_ASSIGN = 312, TK_COMMENT = 314, TK_INTERNAL = 315, TK_S_CALL = 316, TK_TILDE = 318,
  TK_CONTINUE_STRING = 320, TK_NS = 323, TK_NS3 = 324, TK_AND2 = 325, TK_OR2 = 326
};

/* One token record of the expression being parsed.  Number tokens carry
 * their constant; it is made into a length-1 vector when the grammar takes
 * the token (num_kind 2 integer, 4 numeric, 7 complex). */
struct lex_token {
  int token;
  const char *text;   // the token's text (lexer-owned until the next expression)
  int line;           // input line, counted from 0 since the lexer start
  int position;       // tokens returned since the last newline
  s_object *value;    // grammar value (number constant, kept-comment vector), else null
  int num_kind;       // 0 when not a number
  long ival;
  double re, im;
  const std::vector<std::string> *comments;  // comment lines of a 314 or "function" record
  struct s_name *nm;  // the interned name of a name or operator token (its text is the name's text)
};

/* Exported switch: trace each token on the standard error stream. */
S_EXPORT int S_lex_debug;

/* The grammar's value for the token last handed out by S_lex: the record's
 * value object, or its text when it has none. */
struct lex_value {
  s_object *obj;
  const char *text;
};
extern lex_value Syylval;

/* Pending comments (one element per comment line), shared by both lexers. */
std::vector<std::string> &lex_pending_comments();
void lex_clear_comments();

/* ---- entry points of the first lexer (forwarding to the second when selected) */
S_EXPORT int S_lex(s_evaluator *ev);
S_EXPORT int get_token_list(int mode, int keep, s_evaluator *ev);
S_EXPORT int next_lex_item(int *out, s_evaluator *ev);
S_EXPORT int main_yylex(s_evaluator *ev);
S_EXPORT int main_yywrap(void);
S_EXPORT void Slexinit(s_evaluator *ev);
S_EXPORT void Syyerror(const char *message, s_evaluator *ev);
S_EXPORT void prompt_for_lex(s_connection *con, s_evaluator *ev);
S_EXPORT void do_after_each_reduction(s_object *expr, s_evaluator *ev);
S_EXPORT void parse_warning(const char *text, s_evaluator *ev);
S_EXPORT int S_set_parse_file_name(const char *name);
S_EXPORT void expand_tokensCleanup(void);

/* ---- the second lexer's twins */
S_EXPORT int S_newflex_lex(s_evaluator *ev);
S_EXPORT int S_newflex_get_token_list(int mode, int keep, s_evaluator *ev);
S_EXPORT int S_newflex_yylex(s_evaluator *ev);
S_EXPORT int S_newflex_yywrap(void);
S_EXPORT void S_newflex_lexinit(s_evaluator *ev);
S_EXPORT void S_newflex_yyerror(const char *message, s_evaluator *ev);
S_EXPORT void S_newflex_prompt_for_lex(s_connection *con, s_evaluator *ev);
S_EXPORT void S_newflex_do_after_each_reduction(s_object *expr, s_evaluator *ev);
S_EXPORT void S_newflex_expand_tokensCleanup(void);

/* ---- used by the grammar and the driver */
int lex_ltoken();
void lex_set_ltoken(int t);
/* Records of the expression collected so far (of the selected lexer). */
const lex_token *lex_tokens(int *n);
/* The record last handed to the grammar (null when none). */
const lex_token *lex_current_token();
/* The syntax-error report last built by Syyerror. */
const std::string &lex_error_report();
/* The length-1 vector of a number token (made on first use). */
s_object *lex_number_value(const lex_token *t, s_evaluator *ev);
/* The interned name of a string literal's text, cached by the literal's
 * address for as long as the lexer's names may be kept. */
struct s_name *lex_name_of(const char *literal, s_evaluator *ev);
/* The count of records handed to the grammar so far. */
int lex_handed_count();
/* A grammar that reads the records in place instead of through S_lex keeps
 * its count of records handed out in *count while it runs; the lexer reads
 * the count from there (for the error report and the reduction checks),
 * and takes it over when the grammar detaches with the pointer this
 * returned (null when none was attached). */
const long *lex_attach_grammar(const long *count);
/* Whether every reduction must be reported to do_after_each_reduction:
 * the option "check" is on, or the source debugger has its hook set. */
bool lex_reduction_hooks_on(s_evaluator *ev);
/* The source debugger's breakpoint check, called with each expression the
 * grammar builds and the input line it ends on; null when no debugger is
 * attached.  The debugger sets it while debugging is on. */
extern void (*parse_breakpoint_hook)(s_object *expr, long line, s_evaluator *ev);
/* 1 while a parse error raised by tree building is being reported. */
void lex_set_error_prefix_is_buffer(bool on);

#endif
