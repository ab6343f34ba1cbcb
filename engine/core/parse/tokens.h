/*
 * tokens.h — the token and mode tables.
 *
 * One number space says what an object is: data modes 0..21 and the
 * parser's token numbers 257..326.  S_token_info holds one flag word per
 * token (bit 1: code whose value evaluation computes; bit 2: no components;
 * bit 8: skipped when a mode is looked up by name).  The run-time tables map
 * numbers to names and classes and back.
 */
#ifndef VOREL_CORE_PARSE_TOKENS_H
#define VOREL_CORE_PARSE_TOKENS_H

#include "core/memory/index_table.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Token numbers. */
enum s_token {
  TOK_NAME = 257, TOK_STRING, TOK_LITERAL, TOK_COMPILED, TOK_LPAREN, TOK_RPAREN,
  TOK_LBRACKET, TOK_RBRACKET, TOK_LBRACE, TOK_RBRACE, TOK_COMMA, TOK_NOT, TOK_COLON,
  TOK_ADDOP, TOK_MULOP, TOK_DUMMY, TOK_POWER, TOK_MINUS, TOK_DOLLAR, TOK_COMPARISON,
  TOK_LOGOP, TOK_EQ_ASSIGN, TOK_ASSIGN, TOK_RIGHT_ASSIGN, TOK_SPECIAL_OP, TOK_AT,
  TOK_REPEAT, TOK_IF, TOK_ELSE, TOK_BREAK, TOK_SEMICOLON, TOK_NEXT, TOK_WHILE, TOK_FOR,
  TOK_IN, TOK_DOTCALL, TOK_RETURN, TOK_ARGUMENT, TOK_SYSTEM, TOK_EOF, TOK_EXPRESSION,
  TOK_SYSTEM_FUNCTION, TOK_MISSING, TOK_CALL, TOK_FUNCTION, TOK_HELP, TOK_UNBALANCED,
  TOK_LBB, TOK_UNKNOWN, TOK_RBB, TOK_QUIT, TOK_CONTINUE, TOK_OLD_COMMENT_EXPR, TOK_VECTOR,
  TOK_CALL_DOTS, TOK_SUPER_ASSIGN, TOK_GRAPHICS, TOK_COMMENT_EXPR, TOK_INTERNAL,
  TOK_S_CALL, TOK_S_DATA, TOK_TILDE, TOK_OLD_COMMENT, TOK_CONTINUE_STRING,
  TOK_EVALUATION_FRAME, TOK_DESTINATION, TOK_NS_GET, TOK_NS_GET_INT, TOK_AND2, TOK_OR2
};

extern const char *parser_tok_names[];        /* names of tokens 257..324, null-ended */
extern const char *old_parser_tok_names[];    /* old data-dump names of 257..322 */
extern char **tok_names;                      /* run-time names of modes and tokens */
extern long n_tok_names;
extern struct s_class **tok_classes;       /* class of each mode and token */
extern s_index_table *tok_mode_table;         /* class -> mode + 1 (306: none) */
extern s_name_table *mode_name_table;         /* name -> token + 1 */

S_EXPORT s_name_table *token_tables_init(struct s_evaluator *ev);
S_EXPORT void token_classes_init(struct s_evaluator *ev);
S_EXPORT void token_classes_reset(struct s_evaluator *ev);
S_EXPORT const char *token_name(long number, struct s_evaluator *ev);
S_EXPORT const char *old_token_name(long number, struct s_evaluator *ev);
S_EXPORT long mode_lookup(const char *name, struct s_evaluator *ev);
S_EXPORT long old_mode_lookup(const char *name, struct s_evaluator *ev);
/* The class of a mode or token.  The table look-up is inline (every
 * allocated header takes its class from here); a number out of range or
 * without its class yet goes to token_class_uncached. */
S_EXPORT struct s_class *token_class_uncached(long number, struct s_evaluator *ev);
S_EXPORT inline struct s_class *token_class(long number, struct s_evaluator *ev) {
  if (number >= 0 && number < n_tok_names && tok_classes && tok_classes[number]) return tok_classes[number];
  return token_class_uncached(number, ev);
}
S_EXPORT long token_class_mode(struct s_class *cls, struct s_evaluator *ev);
S_EXPORT void token_tables_initCleanup(void);

#ifdef __cplusplus
}
#endif

#endif
