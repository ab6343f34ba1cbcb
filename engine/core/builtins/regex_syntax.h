/*
 * regex_syntax.h — the regular-expression engine whose operators are
 * chosen by a word of syntax bits, and the grep routines over it.
 */
#ifndef VOREL_CORE_BUILTINS_REGEX_SYNTAX_H
#define VOREL_CORE_BUILTINS_REGEX_SYNTAX_H

#include "core/memory/object.h"

/* Syntax bits. */
#define S_RE_NO_BK_PARENS 1
#define S_RE_NO_BK_VBAR 2
#define S_RE_BK_PLUS_QM 4
#define S_RE_TIGHT_VBAR 8
#define S_RE_NEWLINE_OR 16
#define S_RE_CONTEXT_INDEP_OPS 32
#define S_RE_ANSI_HEX 64
#define S_RE_NO_GNU_EXTENSIONS 128

#define S_RE_NREGS 10

#ifdef __cplusplus
extern "C" {
#endif

/* A compiled pattern.  `buffer` holds the compiled program (owned by the
 * buffer; released with S_re_free_pattern). */
struct s_re_pattern_buffer {
  char *buffer;
  int allocated;
  int used;
  char *fastmap;          /* caller's 256-byte first-byte map, or null */
  char *translate;        /* 256-byte table applied to pattern and text, or null */
  char fastmap_accurate;
  char can_be_null;       /* 0 never empty, 1 can match empty, 2 only at a line end */
  char uses_registers;
  char anchor;            /* 0 none, 1 line start, 2 text start */
};

struct s_re_registers {
  int start[S_RE_NREGS];
  int end[S_RE_NREGS];
};

S_EXPORT int S_re_set_syntax(int syntax);
S_EXPORT void S_re_set_syntaxp(s_int *syntax);
S_EXPORT const char *S_re_compile_pattern(const char *pattern, int size, struct s_re_pattern_buffer *buf);
S_EXPORT void S_re_compile_fastmap(struct s_re_pattern_buffer *buf);
S_EXPORT void S_re_free_pattern(struct s_re_pattern_buffer *buf);
S_EXPORT int S_re_match_2(struct s_re_pattern_buffer *buf, const char *string1, int size1,
                          const char *string2, int size2, int pos, struct s_re_registers *regs,
                          int mstop);
S_EXPORT int S_re_match(struct s_re_pattern_buffer *buf, const char *string, int size, int pos,
                        struct s_re_registers *regs);
S_EXPORT int S_re_search_2(struct s_re_pattern_buffer *buf, const char *string1, int size1,
                           const char *string2, int size2, int startpos, int range,
                           struct s_re_registers *regs, int mstop);
S_EXPORT int S_re_search(struct s_re_pattern_buffer *buf, const char *string, int size, int startpos,
                         int range, struct s_re_registers *regs);
S_EXPORT const char *S_re_comp(const char *pattern);
S_EXPORT int S_re_exec(const char *string);
S_EXPORT int hex_char_to_decimal(int c);

S_EXPORT void S_grep2(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths,
                      s_int *ignore_case, s_int *syntax, s_int *fixed);
S_EXPORT void S_grep(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths);
S_EXPORT void S_grep_fixed(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths,
                           s_int *ignore_case);

#ifdef __cplusplus
}
#endif

#endif
