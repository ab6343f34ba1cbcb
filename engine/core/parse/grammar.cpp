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
 * Speed: the parser reads the records in place (its count of records
 * handed out lives in the parser, where the lexer reads it for the error
 * report; the records end with the end token, so the lookahead needs no
 * bounds test), works with
 * the interned names the lexer found, and collects the elements of calls,
 * blocks and formal lists on a stack so that each list is made once at its
 * final length.  An argument or formal written `name = value` gets its
 * value tagged directly: the tree is the one that taking the "=" form apart
 * gives, without making the form.  While checks or the source debugger want
 * every reduction reported, the "=" forms are made and taken apart as the
 * grammar's productions say.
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
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/signals.h"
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

/* True when the process stack is nearly used up (a small stack, or a parse
 * started deep in an evaluation): the parse reports its stack overflow
 * before the nesting limit. */
inline bool near_stack_end() {
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > stack_probe_limit) return false;
  return !stack_probe_ok();
}

struct parser {
  s_evaluator *ev;
  const lex_token *toks = nullptr;  // the records of the expression
  long ntok = 0;                    // records, the last one the end token 0
  long i = 0;                       // index of the lookahead record
  long handed = 0;                  // records handed to the grammar (read by the lexer)
  int depth = 0;                    // nesting of expr()
  bool hooks = false;               // checks or the source debugger want every reduction
  std::vector<s_object *> &stack;   // elements of the lists being built
  explicit parser(std::vector<s_object *> &st) : stack(st) {}
  s_name *dots = nullptr;           // the name "..."

  /* The lookahead token; looking at it hands it to the grammar, so that a
   * syntax error is reported at it. */
  int peek() {
    handed = i + 1;  // (i only grows, and never past the end token)
    return toks[i].token;
  }
  const lex_token &rec() const { return toks[i]; }
  const char *text() const { return i < ntok && toks[i].text ? toks[i].text : ""; }
  void advance() { i++; }
  /* The token after the lookahead, without handing it to the grammar. */
  int peek2() {
    peek();
    return i + 1 < ntok ? toks[i + 1].token : 0;
  }
  [[noreturn]] void fail() { throw syntax_fail{}; }
  void expect(int t) {
    if (peek() != t) fail();
    advance();
  }
  s_object *reduced(s_object *e) {
    if (hooks) do_after_each_reduction(e, ev);
    return e;
  }

  s_object *missing() { return alcvec(TK_MISSING, 0, ev); }

  /* A name object for an interned name (as alc_name makes it). */
  s_object *name_obj(s_name *nm) {
    s_object *h = s_copy_header(reinterpret_cast<s_object *>(nm), ev);
    h->name = const_cast<char *>(Empty_name->text);
    return h;
  }
  /* The interned name of the lookahead record. */
  s_name *rec_name() {
    const lex_token &r = rec();
    return r.nm ? r.nm : make_name(r.text ? r.text : "", ev);
  }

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
  s_name *names() {
    s_name *first = rec_name();
    advance();
    if (peek() != TK_NAME) return first;
    return joined_names(first);
  }
  /* (out of line: the single name is the common case) */
  __attribute__((noinline)) s_name *joined_names(s_name *first) {
    std::string s = first->text;
    while (peek() == TK_NAME) {
      s += " ";
      s += text();
      advance();
    }
    return make_name(s.c_str(), ev);
  }

  /* qname: names or a string. */
  std::string qname() {
    int t = peek();
    if (t == TK_NAME) return names()->text;
    if (t == TK_STRING) {
      std::string s = text();
      advance();
      return s;
    }
    fail();
  }

  static bool can_start_expr(int t) {
    switch (t) {
      case TK_NAME: case TK_STRING: case TK_LITERAL: case TK_LPAREN: case TK_LBRACE: case TK_NOT:
      case TK_ADDOP: case TK_TILDE: case TK_REPEAT: case TK_WHILE: case TK_FOR: case TK_IF: case TK_BREAK:
      case TK_NEXT: case TK_RETURN: case TK_FUNCTION: case TK_QUESTION:
        return true;
      default: return false;
    }
  }

  static bool keyword_name_eq(int t) {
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

  /* When the lookahead starts `name = value` (a name, names side by side or
   * a string, then "="), the index of the "="; else -1. */
  int tagged_at() const {
    if (i >= ntok) return -1;
    int j = i;
    if (toks[j].token == TK_NAME) {
      while (j < ntok && toks[j].token == TK_NAME) j++;
    } else if (toks[j].token == TK_STRING) {
      j++;
    } else {
      return -1;
    }
    if (j >= ntok || toks[j].token != TK_EQ_ASSIGN) return -1;
    // the value must be an expression or nothing before "," or the closer;
    // an operator there makes the "=" form its left operand
    int v = j + 1 < ntok ? toks[j + 1].token : 0;
    if (can_start_expr(v) || keyword_name_eq(v) || v == TK_COMMA || v == TK_RPAREN || v == TK_RBRACKET ||
        v == TK_RBB)
      return j;
    return -1;
  }

  /* `name = value` as an argument or formal: the value tagged with the
   * name, the tree that the "=" form gives once the call or the formals
   * take it apart (the assignment itself is never kept). */
  s_object *tagged_value() {
    s_name *nm;
    if (peek() == TK_STRING) {
      nm = make_name(text(), ev);
      advance();
    } else {
      nm = names();
    }
    expect(TK_EQ_ASSIGN);
    s_object *v = opt();
    v->name = const_cast<char *>(nm->text);
    return v;
  }

  /* args: arg ("," arg)* up to the closer, onto the stack; each arg may be
   * empty.  Returns the number of arguments (f() has none). */
  long args(int closer, bool *has_dots) {
    size_t base = stack.size();
    for (;;) {
      int t = peek();
      s_object *a;
      if (t == TK_COMMA || t == closer) {
        a = missing();
      } else if (!hooks && tagged_at() >= 0) {
        a = tagged_value();
      } else {
        a = expr(0);
        if (a->mode == TK_EQ_ASSIGN && a->length == 2 && tree_is_name(a->value.tree[0])) {
          // an "=" form that the fast path did not take (the hooks are on)
          s_object *v = tree_copy_header(a->value.tree[1], ev);
          v->name = const_cast<char *>(make_name(tree_name_text(a->value.tree[0]), ev)->text);
          a = v;
        } else if (tree_is_name(a) && a->value.name == dots->text) {
          *has_dots = true;
        }
      }
      stack.push_back(a);
      if (peek() != TK_COMMA) break;
      advance();
    }
    expect(closer);
    long n = static_cast<long>(stack.size() - base);
    if (n == 1 && tree_is_missing(stack[base]) && !*tree_tag(stack[base])) {  // f()
      stack.pop_back();
      n = 0;
    }
    return n;
  }

  /* A call of fn with `first` (when given) and the n arguments on top of
   * the stack, as do_fcall makes it. */
  s_object *call(s_object *fn, s_object *first, long n, bool has_dots) {
    long k = (first ? 2 : 1) + n;
    s_object *c = alcvec(TK_CALL, k, ev);
    s_object **t = c->value.tree;
    t[0] = fn;
    long j = 1;
    if (first) t[j++] = first;
    size_t base = stack.size() - static_cast<size_t>(n);
    for (size_t m = base; m < stack.size(); m++) t[j++] = stack[m];
    stack.resize(base);
    if (hooks && ev->_S_options && ev->_S_options->Check) {
      Sanity(c, "argument structure in parse of function call", ev);
      Sanity(fn, "function name in parse of function call", ev);
    }
    if (tree_is_name(fn) && tree_name_text(fn)[0] == '.') {
      tree_parse_action act("(function call)", c);
      try {
        c = special_funs(c, fn, ev);
      } catch (const s_unwind &) {
        act.failed(ev);
        throw;
      }
    }
    if (has_dots) c = alc1(TK_DOTS_CALL, c, ev);
    return reduced(c);
  }

  s_object *comments_after() {
    s_object *c = nullptr;
    while (peek() == TK_COMMENT) {
      s_object *v = rec().comments ? tree_char_vector(*rec().comments, ev) : nullptr;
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

  /* block: the statements go onto the stack (missing ones dropped, those
   * after comments wrapped with them), and the block is made at its end. */
  s_object *brace() {
    advance();  // "{"
    s_object *lcomments = comments_after();
    size_t base = stack.size();
    s_object *first = item();
    if (!tree_is_missing(first)) stack.push_back(first);
    while (peek() == TK_SEMI) {
      advance();
      s_object *sep = comments_after();
      s_object *it = item();
      if (tree_is_missing(it)) continue;
      if (sep && sep->length > 0) it = alc2(TK_COMMENT, sep, it, ev);
      stack.push_back(it);
    }
    expect(TK_RBRACE);
    long n = static_cast<long>(stack.size() - base);
    s_object *block = alcvec(TK_LBRACE, n, ev);
    for (long m = 0; m < n; m++) block->value.tree[m] = stack[base + static_cast<size_t>(m)];
    stack.resize(base);
    return reduced(do_lbrace(lcomments, block, ev));
  }

  s_object *formal() {
    int t = peek();
    if (t == TK_NAME || t == TK_STRING) {
      // a bare name or string, unless it starts a default
      int j = i + 1;
      if (t == TK_NAME)
        while (j < ntok && toks[j].token == TK_NAME) j++;
      int after = j < ntok ? toks[j].token : 0;
      if (after == TK_COMMA || after == TK_RPAREN) {
        s_name *nm;
        if (t == TK_NAME) {
          nm = names();
        } else {
          nm = make_name(text(), ev);
          advance();
        }
        s_object *m = missing();
        m->name = const_cast<char *>(nm->text);
        return m;
      }
      if (!hooks && after == TK_EQ_ASSIGN && tagged_at() >= 0) return tagged_value();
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
    const lex_token *fun_rec = &rec();
    advance();  // "function"
    expect(TK_LPAREN);
    size_t base = stack.size();
    if (peek() != TK_RPAREN) {
      stack.push_back(formal());
      while (peek() == TK_COMMA) {
        advance();
        stack.push_back(formal());
      }
    }
    expect(TK_RPAREN);
    s_object *body = expr(0);
    s_object *comments = fun_rec->comments ? tree_char_vector(*fun_rec->comments, ev) : nullptr;
    body = check_fun_body(body, comments, ev);
    long n = static_cast<long>(stack.size() - base);
    s_object *f = alcvec(TK_FUNCTION, n + 1, ev);
    for (long m = 0; m < n; m++) f->value.tree[m] = stack[base + static_cast<size_t>(m)];
    f->value.tree[n] = body;
    stack.resize(base);
    return reduced(f);
  }

  s_object *prefix() {
    int t = peek();
    switch (t) {
      case TK_NAME: {
        s_name *nm = names();
        int u = peek();
        if (u == TK_NS || u == TK_NS3) return namespace_op(nm->text);
        return reduced(name_obj(nm));
      }
      case TK_LITERAL: {
        s_object *v = lex_number_value(&rec(), ev);
        advance();
        return reduced(v);
      }
      case TK_STRING: {
        const char *s = text();
        advance();
        if (peek() == TK_NS || peek() == TK_NS3) return namespace_op(s);
        return reduced(alcchar(s, ev));
      }
      case TK_LBRACE: return brace();
      case TK_REPEAT: {
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        advance();
        return reduced(alc1(TK_REPEAT, expr(0), ev));
      }
      case TK_WHILE: {
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        advance();
        expect(TK_LPAREN);
        s_object *cond = expr(0);
        expect(TK_RPAREN);
        return reduced(alc2(TK_WHILE, cond, expr(0), ev));
      }
      case TK_FOR: {
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        advance();
        expect(TK_LPAREN);
        if (peek() != TK_NAME) fail();
        s_name *var = names();
        expect(TK_IN);
        s_object *seq = expr(0);
        expect(TK_RPAREN);
        s_object *v = alcvec(S_MODE_NULL, 0, ev);
        v->name = const_cast<char *>(var->text);
        return reduced(alc3(TK_FOR, v, seq, expr(0), ev));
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
          return reduced(alc3(TK_IF, cond, then, expr(0), ev));
        }
        return reduced(alc2(TK_IF, cond, then, ev));
      }
      case TK_BREAK: case TK_NEXT:
        if (peek2() == TK_EQ_ASSIGN && t == TK_BREAK) return keyword_eq();
        advance();
        return reduced(alcvec(t, 0, ev));
      case TK_RETURN: {
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        advance();
        expect(TK_LPAREN);
        bool has_dots = false;
        long n = args(TK_RPAREN, &has_dots);
        s_object *list = alcvec(S_MODE_LIST, n, ev);
        size_t base = stack.size() - static_cast<size_t>(n);
        for (long m = 0; m < n; m++) list->value.tree[m] = stack[base + static_cast<size_t>(m)];
        stack.resize(base);
        return reduced(do_return(list, ev));
      }
      case TK_FUNCTION:
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        return fundef();
      case TK_IN: case TK_ELSE:
        if (peek2() == TK_EQ_ASSIGN) return keyword_eq();
        fail();
      case TK_ADDOP: case TK_NOT: case TK_TILDE: {
        const char *op = text();
        advance();
        int bp = t == TK_ADDOP ? 16 : t == TK_NOT ? 10 : 6;
        return reduced(alcuny(op, expr(bp), ev));
      }
      case TK_QUESTION:
        advance();
        return reduced(alcvec(TK_QUESTION, 0, ev));
      case TK_LPAREN: {
        s_name *paren = rec_name();
        advance();
        s_object *e = expr(0);
        expect(TK_RPAREN);
        return alc2(TK_LPAREN, name_obj(paren), e, ev);  // no report, as the grammar has it
      }
      default: fail();
    }
  }

  /* kw = opt: a keyword written as an argument name. */
  s_object *keyword_eq() {
    s_name *kw = rec_name();
    advance();
    expect(TK_EQ_ASSIGN);
    return reduced(do_assign(TK_EQ_ASSIGN, name_obj(kw), opt(), ev));
  }

  s_object *namespace_op(const std::string &left) {
    s_name *op = rec_name();
    advance();
    std::string right = qname();
    return reduced(alc3(TK_CALL, name_obj(op), alc_name(left.c_str(), ev), alc_name(right.c_str(), ev), ev));
  }

  s_object *expr(int min_bp) {
    // The depth counts the nesting of expr() and every operation chained to
    // the left inside it (a+b+c..., f(x)(y)..., x[i][j]...), so that the
    // height of the tree built stays bounded like its right-nested forms.
    struct nest {
      int &d;
      int saved;
      explicit nest(int &x) : d(x), saved(x) {
        if (++d > kMaxDepth || near_stack_end()) throw stack_overflow{};
      }
      ~nest() { d = saved; }
    } guard(depth);
    s_object *left = prefix();
    for (;;) {
      int t = peek();
      bool right;
      int prec = binary_prec(t, &right);
      if (prec == 0 || prec < min_bp) return left;
      s_name *op = rec_name();
      advance();
      if (++depth > kMaxDepth) throw stack_overflow{};
      switch (t) {
        case TK_LPAREN: {
          bool has_dots = false;
          long n = args(TK_RPAREN, &has_dots);
          if (left->mode == S_MODE_CHARACTER && left->length >= 1) left = alc_name(left->value.Char[0], ev);
          left = call(left, nullptr, n, has_dots);
          continue;
        }
        case TK_LBRACKET: case TK_LBB: {
          bool has_dots = false;
          long n = args(t == TK_LBB ? TK_RBB : TK_RBRACKET, &has_dots);
          if (tree_is_name(left) && left->value.name == dots->text) has_dots = true;
          left = call(name_obj(op), left, n, has_dots);
          continue;
        }
        case TK_DOLLAR: case TK_AT: {
          std::string q = qname();
          s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
          v->value.Char[0] = c_s_cpy(q.c_str(), ev);
          left = reduced(alc3(TK_CALL, name_obj(op), left, v, ev));
          continue;
        }
        case TK_EQ_ASSIGN:
          left = reduced(do_assign(TK_EQ_ASSIGN, left, opt(), ev));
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
            s_object *folded = cmpx_op(left, op->text, rhs, ev);
            if (folded) {
              left = folded;
              continue;  // no report when it folds
            }
          }
          left = alc3(TK_CALL, name_obj(op), left, rhs, ev);
          break;
        }
      }
      reduced(left);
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
      std::string cmd = text();
      advance();
      result = reduced(alcf(".System", alcchar(cmd.c_str(), ev), ev));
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
    case S_MODE_INTEGER: {
      s_object *v = alcvec_u(S_MODE_INTEGER, 1, ev);
      v->value.Long[0] = t->ival;
      return v;
    }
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
  // the list stack is kept from one parse to the next; a parse started while
  // another one runs (from a warning handler, say) gets its own
  static std::vector<s_object *> shared;
  static int running = 0;
  std::vector<s_object *> own;
  std::vector<s_object *> &st = running ? own : shared;
  st.clear();
  // the records must end with the end token; a list that does not (an
  // expression cut short) is read from a copy that does
  std::vector<lex_token> ended;
  int ntok = 0;
  const lex_token *toks = lex_tokens(&ntok);
  if (ntok == 0 || toks[ntok - 1].token != 0) {
    ended.assign(toks, toks + ntok);
    ended.push_back(lex_token{0, "", 0, 0, nullptr, 0, 0, 0, 0, nullptr, nullptr});
    toks = ended.data();
  }
  struct count {
    int &r;
    explicit count(int &x) : r(x) { r++; }
    ~count() { r--; }
  } guard(running);
  parser p(st);
  p.ev = ev;
  p.toks = toks;
  p.ntok = ntok;
  p.i = p.handed = lex_handed_count();
  // the lexer reads the count from the parser while it runs, and keeps it after
  struct attach {
    const long *prev;
    explicit attach(const long *count) : prev(lex_attach_grammar(count)) {}
    ~attach() { lex_attach_grammar(prev); }
  } attached(&p.handed);
  p.hooks = lex_reduction_hooks_on(ev);
  p.dots = lex_name_of("...", ev);
  S_ptree = nullptr;
  try {
    S_ptree = p.prog();
    return 0;
  } catch (const syntax_fail &) {
    p.peek();
    Syyerror("syntax error", ev);
    return 1;
  } catch (const stack_overflow &) {
    lex_set_error_prefix_is_buffer(true);
    Syyerror("yacc stack overflow", ev);
    lex_set_error_prefix_is_buffer(false);
    return 1;
  }
}
