/*
 * grammar.cpp — the grammar of the language.
 *
 * A hand-written operator-precedence (Pratt) parser over the token records
 * that the lexer collected for one expression.  It accepts exactly the
 * productions of the language's LALR grammar and resolves its conflicts the
 * same way: operators bind by the precedence table below (assignment
 * loosest, calls and indexing tightest), the bodies of if, for, while,
 * repeat and function extend as far right as an expression can, and an
 * "else" belongs to the nearest open "if".  There is no error recovery: the
 * first token that cannot continue the expression is reported through
 * Syyerror("syntax error") and the parse fails.  Trees are built by the
 * builders of trees.cpp.
 *
 * Precedence levels (larger binds tighter):
 *   1 "=" right   2 "<-" right   3 "<<-" right   4 "->" left
 *   5 "~" left (also unary)   6 "||" "|" (second lexer) left
 *   7 "&&" "&" (second lexer) left   8 and/or of the first lexer left
 *   9 unary "!"   10 comparison left   11 binary + - ? left
 *   12 * / left   13 %op% left   14 ":" left   15 unary + - ?
 *   16 "^" right   17 "$" "@" left   18 calls, "[" and "[[" (postfix)
 */
#include "core/parse/grammar.h"

#include <cstring>

#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/parse/lexer.h"
#include "core/parse/tokens.h"
#include "core/parse/trees.h"

s_object *S_ptree = nullptr;

namespace {

struct syntax_fail {};
struct stack_overflow {};

/* Nesting the parser follows before it reports a stack overflow; the
 * recursion stays well inside the process stack. */
constexpr int kMaxDepth = 4000;

struct parser {
  s_evaluator *ev;
  int la = -1;              // lookahead token, -1 when none fetched
  int depth = 0;            // nesting of expr()
  const char *la_text = "";
  const lex_token *la_rec = nullptr;

  int peek() {
    if (la < 0) {
      la = S_lex(ev);
      la_text = Syylval.text ? Syylval.text : "";
      la_rec = lex_current_token();
    }
    return la;
  }
  void advance() { la = -1; }
  /* The token after the lookahead, without handing it to the grammar. */
  int peek2() {
    peek();
    int n;
    const lex_token *t = lex_tokens(&n);
    long k = la_rec ? (la_rec - t) + 1 : 0;
    return k < n ? t[k].token : 0;
  }
  [[noreturn]] void fail() { throw syntax_fail{}; }
  void expect(int t) {
    if (peek() != t) fail();
    advance();
  }

  s_object *missing() { return alcvec(TK_MISSING, 0, ev); }

  /* Binding power of a binary operator token (0: not one); right tells
   * right associativity. */
  static int binary_prec(int t, bool *right) {
    *right = false;
    switch (t) {
      case TK_EQ_ASSIGN: *right = true; return 1;
      case TK_ASSIGN: *right = true; return 2;
      case TK_SUPER_ASSIGN: *right = true; return 3;
      case TK_RIGHT_ASSIGN: return 4;
      case TK_TILDE: return 5;
      case TK_OR2: return 6;
      case TK_AND2: return 7;
      case TK_LOGOP: return 8;
      case TK_COMPARE: return 10;
      case TK_ADDOP: return 11;
      case TK_MULOP: return 12;
      case TK_SPECIAL: return 13;
      case TK_COLON: return 14;
      case TK_POWER: *right = true; return 16;
      case TK_DOLLAR: case TK_AT: return 17;
      case TK_LPAREN: case TK_LBRACKET: case TK_LBB: return 18;
      default: return 0;
    }
  }

  /* names: one or more name tokens side by side, joined with blanks. */
  std::string names() {
    std::string s = la_text;
    advance();
    while (peek() == TK_NAME) {
      s += " ";
      s += la_text;
      advance();
    }
    return s;
  }

  /* qname: names or a string. */
  std::string qname() {
    int t = peek();
    if (t == TK_NAME) return names();
    if (t == TK_STRING) {
      std::string s = la_text;
      advance();
      return s;
    }
    fail();
  }

  bool can_start_expr(int t) {
    switch (t) {
      case TK_NAME: case TK_STRING: case TK_LITERAL: case TK_LPAREN: case TK_LBRACE: case TK_NOT:
      case TK_ADDOP: case TK_TILDE: case TK_REPEAT: case TK_WHILE: case TK_FOR: case TK_IF: case TK_BREAK:
      case TK_NEXT: case TK_RETURN: case TK_FUNCTION: case TK_QUESTION:
        return true;
      default: return false;
    }
  }

  bool keyword_name_eq(int t) {
    switch (t) {
      case TK_FOR: case TK_IN: case TK_IF: case TK_ELSE: case TK_REPEAT: case TK_BREAK: case TK_WHILE:
      case TK_RETURN: case TK_FUNCTION:
        return true;
      default: return false;
    }
  }

  /* opt: an expression, or the missing object when none follows. */
  s_object *opt() {
    if (!can_start_expr(peek()) && !keyword_name_eq(peek())) return missing();
    return expr(0);
  }

  /* args: arg ("," arg)* up to the closer; each arg may be empty. */
  s_object *args(int closer) {
    s_object *first = peek() == TK_COMMA || peek() == closer ? missing() : expr(0);
    s_object *list = alcf(nullptr, first, ev);
    while (peek() == TK_COMMA) {
      advance();
      s_object *a = peek() == TK_COMMA || peek() == closer ? missing() : expr(0);
      append_el(list, -1, a, ev);
    }
    expect(closer);
    return list;
  }

  s_object *comments_after() {
    s_object *c = nullptr;
    while (peek() == TK_COMMENT) {
      s_object *v = la_rec && la_rec->comments ? tree_char_vector(*la_rec->comments, ev) : nullptr;
      c = mk_comment(c, v, ev);
      advance();
    }
    return c;
  }

  s_object *item() {
    int t = peek();
    if (t == TK_ELSE) {
      advance();
      return alc1(TK_ELSE, expr(0), ev);
    }
    if (t == TK_SEMI || t == TK_RBRACE) return missing();
    return expr(0);
  }

  s_object *brace() {
    advance();  // "{"
    s_object *lcomments = comments_after();
    s_object *block = add_to_lbrace(nullptr, nullptr, item(), ev);
    while (peek() == TK_SEMI) {
      advance();
      s_object *sep = comments_after();
      s_object *it = item();
      if (!tree_is_missing(it)) block = add_to_lbrace(block, sep, it, ev);
    }
    expect(TK_RBRACE);
    return do_lbrace(lcomments, block, ev);
  }

  s_object *formal() {
    int t = peek();
    if ((t == TK_NAME || t == TK_STRING)) {
      // a bare name or string, unless it starts a default
      int n;
      const lex_token *toks = lex_tokens(&n);
      long k = la_rec - toks;
      long j = k + 1;
      if (t == TK_NAME)
        while (j < n && toks[j].token == TK_NAME) j++;
      int after = j < n ? toks[j].token : 0;
      if (after == TK_COMMA || after == TK_RPAREN) {
        std::string s = t == TK_NAME ? names() : (advance(), std::string(toks[k].text));
        s_object *m = missing();
        tree_set_tag(m, s.c_str(), ev);
        return m;
      }
    }
    s_object *e = expr(0);
    if (e->mode != TK_EQ_ASSIGN) fail();
    s_object *target = e->value.tree[0];
    if (!tree_is_name(target)) parse_error(ev, "Invalid expression as formal argument");
    s_object *f = tree_copy_header(e->value.tree[1], ev);
    tree_set_tag(f, tree_name_text(target), ev);
    return f;
  }

  s_object *fundef() {
    const lex_token *fun_rec = la_rec;
    advance();  // "function"
    expect(TK_LPAREN);
    s_object *formals = alcvec(S_MODE_LIST, 0, ev);
    if (peek() != TK_RPAREN) {
      append_el(formals, -1, formal(), ev);
      while (peek() == TK_COMMA) {
        advance();
        append_el(formals, -1, formal(), ev);
      }
    }
    expect(TK_RPAREN);
    formals->mode = TK_FUNCTION;
    formals->Class = token_class(TK_FUNCTION, ev);
    s_object *body = expr(0);
    s_object *comments = fun_rec && fun_rec->comments ? tree_char_vector(*fun_rec->comments, ev) : nullptr;
    body = check_fun_body(body, comments, ev);
    return append_el(formals, -1, body, ev);
  }

  s_object *prefix() {
    int t = peek();
    switch (t) {
      case TK_LBRACE: return brace();
      case TK_REPEAT: {
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        advance();
        return alc1(TK_REPEAT, expr(0), ev);
      }
      case TK_WHILE: {
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        advance();
        expect(TK_LPAREN);
        s_object *cond = expr(0);
        expect(TK_RPAREN);
        return alc2(TK_WHILE, cond, expr(0), ev);
      }
      case TK_FOR: {
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        advance();
        expect(TK_LPAREN);
        if (peek() != TK_NAME) fail();
        std::string var = names();
        expect(TK_IN);
        s_object *seq = expr(0);
        expect(TK_RPAREN);
        s_object *v = alcvec(S_MODE_NULL, 0, ev);
        tree_set_tag(v, var.c_str(), ev);
        return alc3(TK_FOR, v, seq, expr(0), ev);
      }
      case TK_IF: {
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        advance();
        expect(TK_LPAREN);
        s_object *cond = expr(0);
        expect(TK_RPAREN);
        s_object *then = expr(0);
        if (peek() == TK_ELSE) {
          advance();
          return alc3(TK_IF, cond, then, expr(0), ev);
        }
        return alc2(TK_IF, cond, then, ev);
      }
      case TK_BREAK: case TK_NEXT:
        if (peek2() == TK_EQ_ASSIGN && t == TK_BREAK) return keyword_eq();
        advance();
        return alcvec(t, 0, ev);
      case TK_RETURN: {
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        advance();
        expect(TK_LPAREN);
        return do_return(clean_list(args(TK_RPAREN), ev), ev);
      }
      case TK_FUNCTION:
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        return fundef();
      case TK_IN: case TK_ELSE:
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        fail();
      case TK_ADDOP: case TK_NOT: case TK_TILDE: {
        std::string op = la_text;
        advance();
        int bp = t == TK_ADDOP ? 16 : t == TK_NOT ? 10 : 6;
        return alcuny(op.c_str(), expr(bp), ev);
      }
      case TK_LITERAL: {
        s_object *v = lex_number_value(la_rec, ev);
        advance();
        return v;
      }
      case TK_STRING: {
        std::string s = la_text;
        advance();
        if (peek() == TK_NS || peek() == TK_NS3) return namespace_op(s);
        return alcchar(s.c_str(), ev);
      }
      case TK_NAME: {
        std::string s = names();
        if (peek() == TK_NS || peek() == TK_NS3) return namespace_op(s);
        return alc_name(s.c_str(), ev);
      }
      case TK_QUESTION:
        advance();
        return alcvec(TK_QUESTION, 0, ev);
      case TK_LPAREN: {
        advance();
        s_object *e = expr(0);
        expect(TK_RPAREN);
        s_object *p = alcf("(", e, ev);
        p->mode = TK_LPAREN;
        p->Class = token_class(TK_LPAREN, ev);
        return p;
      }
      default: fail();
    }
  }

  /* kw = opt: a keyword written as an argument name. */
  s_object *keyword_eq() {
    std::string kw = la_text;
    advance();
    expect(TK_EQ_ASSIGN);
    return do_assign(TK_EQ_ASSIGN, alc_name(kw.c_str(), ev), opt(), ev);
  }

  s_object *namespace_op(const std::string &left) {
    const char *op = peek() == TK_NS ? "::" : ":::";
    advance();
    std::string right = qname();
    return alc3(TK_CALL, alc_name(op, ev), alc_name(left.c_str(), ev), alc_name(right.c_str(), ev), ev);
  }

  s_object *expr(int min_bp) {
    struct nest {
      int &d;
      explicit nest(int &x) : d(x) {
        if (++d > kMaxDepth) throw stack_overflow{};
      }
      ~nest() { d--; }
    } guard(depth);
    s_object *left = prefix();
    for (;;) {
      int t = peek();
      bool right;
      int prec = binary_prec(t, &right);
      if (prec == 0 || prec < min_bp) return left;
      std::string op = la_text;
      advance();
      switch (t) {
        case TK_LPAREN:
          left = do_fcall(clean_list(args(TK_RPAREN), ev), left, ev);
          continue;
        case TK_LBRACKET:
          left = do_op_list("[", left, clean_list(args(TK_RBRACKET), ev), ev);
          continue;
        case TK_LBB:
          left = do_op_list("[[", left, clean_list(args(TK_RBB), ev), ev);
          continue;
        case TK_DOLLAR: case TK_AT: {
          std::string q = qname();
          s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
          v->value.Char[0] = c_s_cpy(q.c_str(), ev);
          left = alc3(TK_CALL, alc_name(op.c_str(), ev), left, v, ev);
          continue;
        }
        case TK_EQ_ASSIGN:
          left = do_assign(TK_EQ_ASSIGN, left, opt(), ev);
          continue;
        default: break;
      }
      s_object *rhs = expr(right ? prec : prec + 1);
      switch (t) {
        case TK_ASSIGN: left = do_assign(TK_ASSIGN, left, rhs, ev); break;
        case TK_SUPER_ASSIGN: left = do_assign(TK_SUPER_ASSIGN, left, rhs, ev); break;
        case TK_RIGHT_ASSIGN: left = do_assign(TK_ASSIGN, rhs, left, ev); break;
        default: {
          if (t == TK_ADDOP && rhs->mode == S_MODE_COMPLEX) {
            s_object *folded = cmpx_op(left, op.c_str(), rhs, ev);
            if (folded) {
              left = folded;
              break;
            }
          }
          s_object *call = alcf(op.c_str(), left, ev);
          left = append_el(call, -1, rhs, ev);
          break;
        }
      }
    }
  }

  s_object *prog() {
    int t = peek();
    s_object *result;
    if (t == 0) {
      result = missing();
    } else if (t == TK_EOF) {
      advance();
      result = alcvec(TK_EOF, 0, ev);
    } else if (t == TK_SYSTEM) {
      std::string cmd = la_text;
      advance();
      result = alcf(".System", alcchar(cmd.c_str(), ev), ev);
    } else {
      result = expr(0);
    }
    if (peek() != 0) fail();
    return result;
  }
};

}  // namespace

s_object *lex_number_value(const lex_token *t, s_evaluator *ev) {
  if (!t) return alcvec(TK_MISSING, 0, ev);
  switch (t->num_kind) {
    case S_MODE_INTEGER: return S_INTEGER_VECTOR(t->ival, ev);
    case S_MODE_COMPLEX: {
      s_object *v = alcvec(S_MODE_COMPLEX, 1, ev);
      v->value.Complex[0].re = t->re;
      v->value.Complex[0].im = t->im;
      return v;
    }
    default: {
      s_object *v = alcvec(S_MODE_NUMERIC, 1, ev);
      v->value.Double[0] = t->re;
      return v;
    }
  }
}

int Syyparse(s_evaluator *ev) {
  parser p;
  p.ev = ev;
  S_ptree = nullptr;
  try {
    S_ptree = p.prog();
    return 0;
  } catch (const syntax_fail &) {
    if (p.la < 0) p.peek();
    Syyerror("syntax error", ev);
    return 1;
  } catch (const stack_overflow &) {
    lex_set_error_prefix_is_buffer(true);
    Syyerror("yacc stack overflow", ev);
    lex_set_error_prefix_is_buffer(false);
    return 1;
  }
}
