// The filter and compute expression language: compiler and evaluator.
#include <cctype>
#include <cmath>
#include <ctime>

#include "dcv.h"

namespace dcv {

const double MISSING_VALUE = std::ldexp(1.0, 333);
bool is_missing_value(double x) { return x == MISSING_VALUE; }

namespace {

enum Kind { NUM, TEXT, VAR, SPECIAL, NEG, NOT, BIN, FUNC, REL, AND, OR, COND };
enum Special { SP_MISSING, SP_ROWNUM, SP_SHEETNAME, SP_SHEETNUMB };

struct Item {
  int kind;  // 0 text, 1 wildcard text, 2 number, 3 variable
  std::string s;
  double d = 0;
  dict_var *var = nullptr;
};

struct Node {
  Kind kind;
  int type = 2;  // 1 text, 2 number
  double d = 0;
  std::string s;
  dict_var *var = nullptr;
  int op = 0;  // BIN: + - * / % &; REL: relation 0..5; FUNC: number; SPECIAL: which
  std::vector<Node *> kids;
  std::vector<Item> items;
};

constexpr size_t VALUE_AREA = 520;
constexpr int STACK_SLOTS = 16;
constexpr size_t CODE_LIMIT = 1023;  // bytes of compiled code, its end byte included
constexpr int MAX_NEST = 512;        // parser levels: about 250 groups

// A decimal number at the start of s (after white space): an optional sign,
// digits with an optional fraction, an optional exponent.  Answers the end
// of the number with its correctly rounded value, or null when s does not
// begin with one (hexadecimal, "inf" and "nan", which the C library would
// also read, are no decimal numbers).
const char *decimal_number(const char *s, double *out) {
  const char *p = s;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
  const char *start = p;
  if (*p == '+' || *p == '-') p++;
  const char *digits = p;
  while (isdigit(static_cast<unsigned char>(*p))) p++;
  bool whole = p > digits;
  if (*p == '.') {
    p++;
    const char *f = p;
    while (isdigit(static_cast<unsigned char>(*p))) p++;
    if (!whole && p == f) return nullptr;
  } else if (!whole) {
    return nullptr;
  }
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    if (*q == '+' || *q == '-') q++;
    if (isdigit(static_cast<unsigned char>(*q))) {
      while (isdigit(static_cast<unsigned char>(*q))) q++;
      p = q;
    }
  }
  *out = strtod(std::string(start, p).c_str(), nullptr);
  return p;
}

}  // namespace

// A compiled expression: the postfix code run by the stack machine, with
// the value stack it reuses from record to record.  The tree is the
// compiler's own and is freed once the code is emitted.
struct expr_value {
  bool text = false;
  double d = 0;
  std::string s;
};

struct Expr {
  std::vector<std::unique_ptr<Node>> nodes;
  Node *root = nullptr;
  td *t = nullptr;
  std::vector<unsigned char> code;
  int type = 2;
  std::vector<expr_value> stack;
};

namespace {

// ---------------------------------------------------------------- built-ins
struct Func {
  const char *name;
  int result;
  int nargs;
  int args[4];
  const char *choices;
};
const Func funcs[40] = {
    {"abs", 2, 1, {2}, nullptr},
    {"sqrt", 2, 1, {2}, nullptr},
    {"concat", 1, 2, {1, 1}, nullptr},
    {"edit", 1, 2, {1, 1}, nullptr},
    {"prior", 0, 1, {8}, nullptr},
    {"ascii", 2, 1, {1}, nullptr},
    {"insert", 1, 4, {1, 2, 2, 1}, nullptr},
    {"left", 1, 2, {1, 2}, nullptr},
    {"ltrim", 1, 1, {1}, nullptr},
    {"length", 2, 1, {1}, nullptr},
    {"locate", 2, 3, {1, 1, 2}, nullptr},
    {"lcase", 1, 1, {1}, nullptr},
    {"repeat", 1, 2, {1, 2}, nullptr},
    {"right", 1, 2, {1, 2}, nullptr},
    {"rtrim", 1, 2, {1, 2}, nullptr},
    {"substring", 1, 3, {1, 2, 2}, nullptr},
    {"rand", 2, 0, {}, nullptr},
    {"ucase", 1, 1, {1}, nullptr},
    {"curdate", 2, 0, {}, nullptr},
    {"dayofmonth", 2, 1, {2}, nullptr},
    {"dayofweek", 2, 1, {2}, nullptr},
    {"dayofyear", 2, 1, {2}, nullptr},
    {"month", 2, 1, {2}, nullptr},
    {"quarter", 2, 1, {2}, nullptr},
    {"week", 2, 1, {2}, nullptr},
    {"year", 2, 1, {2}, nullptr},
    {"date", 2, 3, {2, 2, 2}, nullptr},
    {"parse", 1, 3, {1, 2, 1}, nullptr},
    {"input_file", 1, 1, {4}, "full_spec drive dir name ext lowest_dir"},
    {"fnumb", 1, 2, {1, 2}, nullptr},
    {"pcase", 1, 1, {1}, nullptr},
    {"power", 2, 2, {2, 2}, nullptr},
    {"concatn", 1, 3, {1, 2, 1}, nullptr},
    {"replace", 1, 3, {1, 1, 1}, nullptr},
    {"val", 2, 1, {1}, nullptr},
    {"str", 1, 1, {2}, nullptr},
    {"val", 2, 1, {1}, nullptr},
    {"samp_rand", 2, 1, {2}, nullptr},
    {"samp_fixed", 2, 2, {2, 2}, nullptr},
    {"samp_syst", 2, 1, {2}, nullptr},
};

// ---------------------------------------------------------------- compiler
struct Compiler {
  td *t;
  Expr *e;
  std::string whole;
  int depth = 0;  // groups, signs, NOTs and IFs open around the current point

  // The message quotes the whole text and then the reason.  A text too long
  // for the environment's message buffer is cut, marked with "...", so that
  // the reason after it is still read.
  [[noreturn]] void fail(const char *m) {
    std::string why(m, strnlen(m, 255));
    size_t room = sizeof t->msg_buf - 1 - strlen("Error in Expression: \n-> ") - why.size();
    std::string shown = whole.size() <= room ? whole : whole.substr(0, room - 3) + "...";
    put_err_ext(t, "Error in Expression: %s\n-> %s", shown.c_str(), why.c_str());
  }
  [[noreturn]] void fail_name(const char *what, const std::string &name) {
    fail((std::string(what) + name).c_str());
  }
  // One more level of nesting; deeper than any expression of the language's
  // lengths needs, nesting is refused before the parser's recursion could
  // exhaust the stack.
  struct Nest {
    Compiler &c;
    explicit Nest(Compiler &cc) : c(cc) {
      if (++c.depth > MAX_NEST) c.fail("Expression too long");
    }
    ~Nest() { c.depth--; }
  };
  [[noreturn]] void failf(const char *fmt, int a, int b) {
    char m[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(m, sizeof m, fmt, a, b);
#pragma GCC diagnostic pop
    fail(m);
  }
  // Every node emits at least one byte of code, so a tree of more nodes
  // than the code has room for is refused while it is built (a long chain
  // of operators would otherwise be walked recursively before its size is
  // known).
  Node *make(Kind k) {
    if (e->nodes.size() >= CODE_LIMIT - 1) fail("formula buffer overflow");
    e->nodes.push_back(std::make_unique<Node>());
    Node *n = e->nodes.back().get();
    n->kind = k;
    return n;
  }

  static bool ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static const char *skip(const char *p) {
    while (ws(*p)) p++;
    return p;
  }
  static bool ident_start(char c) {
    return isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@';
  }
  static bool ident_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@';
  }

  // A name of the dictionary, ignoring case; when two variables' names
  // differ only in case, the one written exactly so is meant.
  dict_var *lookup_field(const std::string &name) {
    dict_var *found = nullptr;
    for (dict_var *v = t->fp.dict; v; v = v->next) {
      if (strcmp(v->name, name.c_str()) == 0) return v;
      if (!found && strcmpi(v->name, name.c_str()) == 0) found = v;
    }
    return found;
  }

  // ---- arithmetic and text expressions, with the usual precedence
  Node *ParseExpression(const char *&p) {
    Node *l = ParseFactor(p);
    for (;;) {
      const char *q = skip(p);
      char c = *q;
      if (c != '+' && c != '-' && c != '&') break;
      p = q + 1;
      Node *r = ParseFactor(p);
      l = binary(c, l, r);
    }
    return l;
  }
  // A product, quotient or remainder of signed operands.
  Node *ParseFactor(const char *&p) {
    Node *l = unary(p);
    for (;;) {
      const char *q = skip(p);
      char c = *q;
      if (c != '*' && c != '/' && c != '%') break;
      p = q + 1;
      Node *r = unary(p);
      l = binary(c, l, r);
    }
    return l;
  }
  Node *binary(char op, Node *l, Node *r) {
    int want = op == '&' ? 1 : 2;
    if (l->type != want) failf("Type inconsistency %d %d", want, l->type);
    if (r->type != want) failf("Type inconsistency %d %d", want, r->type);
    Node *n = make(BIN);
    n->op = op;
    n->type = want;
    n->kids = {l, r};
    return n;
  }
  Node *unary(const char *&p) {
    Nest nest(*this);
    p = skip(p);
    if (*p == '-') {
      p++;
      Node *k = unary(p);
      if (k->type != 2) failf("Type inconsistency %d %d", 2, k->type);
      Node *n = make(NEG);
      n->kids = {k};
      return n;
    }
    if (*p == '+') {
      p++;
      Node *k = unary(p);
      if (k->type != 2) failf("Type inconsistency %d %d", 2, k->type);
      return k;
    }
    return ParseValue(p);
  }
  // An operand: a group, a number, a text constant, a function call or a name.
  Node *ParseValue(const char *&p) {
    Nest nest(*this);
    p = skip(p);
    if (*p == '(') {
      p++;
      Node *n = ParseExpression(p);
      p = skip(p);
      if (*p != ')') unclosed(p);
      p++;
      return n;
    }
    if (isdigit(static_cast<unsigned char>(*p)) || (*p == '.' && isdigit(static_cast<unsigned char>(p[1])))) {
      const char *s = p;
      while (isdigit(static_cast<unsigned char>(*p))) p++;
      if (*p == '.') {
        p++;
        while (isdigit(static_cast<unsigned char>(*p))) p++;
      }
      Node *n = make(NUM);
      n->d = strtod(std::string(s, p).c_str(), nullptr);
      return n;
    }
    if (*p == '"') {
      const char *s = ++p;
      while (*p && *p != '"') p++;
      if (p - s > 254) fail("String too long");
      Node *n = make(TEXT);
      n->type = 1;
      n->s.assign(s, p);
      if (*p) p++;
      return n;
    }
    if (*p == '\'') {
      const char *s = ++p;
      while (*p && *p != '\'') p++;
      std::string name(s, p);
      if (*p) p++;
      return ParseSymbol(name);
    }
    if (ident_start(*p)) {
      const char *s = p;
      while (ident_char(*p)) p++;
      std::string name(s, p);
      if (*p == '(') return ParseFunction(name, p);
      return ParseSymbol(name);
    }
    if (!*p) fail("Syntax error");
    fail("Syntax error");
  }
  // Where a ")" should stand: with none left in the text it is missing;
  // otherwise something that is no operator stands before it (as the "e"
  // of 1e5, numbers of the language having no exponent).
  [[noreturn]] void unclosed(const char *p) {
    if (!strchr(p, ')')) fail("Mismatched Parentheses");
    fail("Unrecognized operator");
  }
  Node *ParseSymbol(const std::string &raw) {
    std::string name = raw;
    for (auto &c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (name == "NA") {
      Node *n = make(SPECIAL);
      n->op = SP_MISSING;
      return n;
    }
    if (!name.empty() && (name[0] == '_' || name[0] == '@')) {
      std::string w = name.substr(1);
      int sp = w == "MISSING" ? SP_MISSING : w == "ROWNUM" ? SP_ROWNUM : w == "SHEETNAME" ? SP_SHEETNAME
                                                          : w == "SHEETNUMB" ? SP_SHEETNUMB : -1;
      if (sp >= 0) {
        Node *n = make(SPECIAL);
        n->op = sp;
        n->type = sp == SP_SHEETNAME ? 1 : 2;
        return n;
      }
    }
    dict_var *v = lookup_field(raw);
    if (!v) fail_name("Invalid variable name: ", name);
    Node *n = make(VAR);
    n->var = v;
    n->type = v->stype == 1 ? 1 : 2;
    return n;
  }
  Node *ParseFunction(const std::string &name, const char *&p) {
    int f = -1;
    for (int k = 0; k < 40 && f < 0; k++)
      if (k != 36 && strcmpi(name.c_str(), funcs[k].name) == 0) f = k;
    if (f < 0) fail("Invalid function name");
    const Func &fn = funcs[f];
    p++;  // "("
    Node *n = make(FUNC);
    n->op = f;
    n->type = fn.result;
    p = skip(p);
    std::vector<Node *> args;
    if (*p == ')') {
      p++;
    } else {
      for (;;) {
        if (static_cast<int>(args.size()) >= fn.nargs) fail("Wrong number of function arguments");
        int at = fn.args[args.size()];
        if (at == 8) {
          p = skip(p);
          const char *s = p;
          while (ident_char(*p)) p++;
          Node *v = ParseSymbol(std::string(s, p));
          if (v->kind != VAR) fail("Invalid function argument");
          n->type = v->type;
          args.push_back(v);
        } else if (at == 4) {
          p = skip(p);
          const char *s = p;
          while (ident_char(*p)) p++;
          std::string w(s, p);
          if (w.size() > 20) w.resize(20);
          int pos = -1, k = 0;
          std::string ch = fn.choices;
          size_t i = 0;
          while (i <= ch.size()) {
            size_t j = ch.find(' ', i);
            if (j == std::string::npos) j = ch.size();
            if (strcmpi(ch.substr(i, j - i).c_str(), w.c_str()) == 0) pos = k;
            k++;
            i = j + 1;
          }
          if (pos < 0) fail_name("Invalid Function Parameter: ", w);
          Node *c = make(NUM);
          c->d = pos;
          args.push_back(c);
        } else {
          Node *a = ParseExpression(p);
          if (a->type != at) fail("Invalid function argument");
          args.push_back(a);
        }
        p = skip(p);
        if (*p == ',') {
          p++;
          continue;
        }
        if (*p == ')') {
          p++;
          break;
        }
        unclosed(p);
      }
    }
    if (static_cast<int>(args.size()) != fn.nargs) fail("Wrong number of function arguments");
    if (f == 16 || f >= 37) seed_rand();
    n->kids = args;
    return n;
  }

  // ---- filters
  // A boolean token at p: 11 AND, 12 OR, 13 NOT, 17 end, 18 THEN, 19 IF, 20 ELSE, 0 none.
  static int bool_token(const char *p, int *len) {
    if (*p == '&') return *len = p[1] == '&' ? 2 : 1, 11;
    if (*p == '|') return *len = p[1] == '|' ? 2 : 1, 12;
    if (*p == '!' && p[1] != '=') return *len = 1, 13;
    if (!*p || *p == '}') return *len = 0, 17;
    if (strnicmp(p, "then", 4) == 0 && p[4] == ' ') return *len = 4, 18;
    if (strnicmp(p, "if", 2) == 0 && ws(p[2])) return *len = 2, 19;
    if (strnicmp(p, "else", 4) == 0 && p[4] == ' ') return *len = 4, 20;
    return 0;
  }
  static int rel_token(const char *p, int *len) {
    if (p[0] == '=' && p[1] == '=') return *len = 2, 0;
    if (p[0] == '=') return *len = 1, 0;
    if (p[0] == '!' && p[1] == '=') return *len = 2, 1;
    if (p[0] == '<' && p[1] == '>') return *len = 2, 1;
    if (p[0] == '<' && p[1] == '=') return *len = 2, 4;
    if (p[0] == '>' && p[1] == '=') return *len = 2, 5;
    if (p[0] == '<') return *len = 1, 2;
    if (p[0] == '>') return *len = 1, 3;
    return -1;
  }
  static const char *matching_paren(const char *p) {
    int depth = 0;
    char q = 0;
    for (; *p; p++) {
      if (q) {
        if (*p == q) q = 0;
        continue;
      }
      if (*p == '"' || *p == '\'') q = *p;
      else if (*p == '(') depth++;
      else if (*p == ')' && --depth == 0) return p;
    }
    return nullptr;
  }

  // A whole filter: relations joined by AND (binding loosest), OR and NOT,
  // and groups.
  Node *parse_bol_exp(const char *&p) {
    Nest nest(*this);
    Node *l = filter_or(p);
    for (;;) {
      const char *q = skip(p);
      int len;
      if (bool_token(q, &len) != 11) break;
      p = q + len;
      Node *r = filter_or(p);
      Node *n = make(AND);
      n->kids = {l, r};
      l = n;
    }
    return l;
  }
  Node *filter_or(const char *&p) {
    Node *l = filter_not(p);
    for (;;) {
      const char *q = skip(p);
      int len;
      if (bool_token(q, &len) != 12) break;
      p = q + len;
      Node *r = filter_not(p);
      Node *n = make(OR);
      n->kids = {l, r};
      l = n;
    }
    return l;
  }
  Node *filter_not(const char *&p) {
    Nest nest(*this);
    p = skip(p);
    int len;
    if (bool_token(p, &len) == 13) {
      p += len;
      Node *k = filter_not(p);
      Node *n = make(NOT);
      n->kids = {k};
      return n;
    }
    if (*p == '(') {
      // A parenthesised part followed by an arithmetic or relational
      // operator is the left side of a relation; otherwise it is a group.
      const char *close = matching_paren(p);
      if (!close) fail("Mismatched Parentheses");
      const char *after = skip(close + 1);
      int rl;
      bool arith = strchr("+-*/%", *after) && *after;
      if (!arith && rel_token(after, &rl) < 0) {
        p++;
        Node *g = parse_bol_exp(p);
        p = skip(p);
        if (*p != ')') fail("Mismatched Parentheses");
        p++;
        return g;
      }
    }
    return parse_rel_exp(p);
  }

  Node *parse_rel_exp(const char *&p) {
    p = skip(p);
    const char *s = p;
    int depth = 0;
    char q = 0;
    int rel = -1, rlen = 0;
    const char *r = s;
    for (; *r; r++) {
      if (q) {
        if (*r == q) q = 0;
        continue;
      }
      if (*r == '"') {
        q = '"';
        continue;
      }
      if (*r == '(') {
        depth++;
        continue;
      }
      if (*r == ')') {
        if (depth == 0) break;
        depth--;
        continue;
      }
      if (depth > 0) continue;
      rel = rel_token(r, &rlen);
      if (rel >= 0) break;
      int bl;
      if (bool_token(r, &bl)) break;
    }
    std::string left(s, r);
    while (!left.empty() && ws(left.back())) left.pop_back();
    if (left.size() > 255) fail("Expression too long");
    if (left.empty()) fail("Syntax error");
    if (rel < 0) {
      if (left.find('(') == std::string::npos) fail("relational operator expected");
      const char *lp = left.c_str();
      Node *n = ParseExpression(lp);
      if (*skip(lp)) fail("Unrecognized operator");
      // its value is taken as true when not 0: a text has no such value
      if (n->type != 2) failf("Type inconsistency %d %d", 2, n->type);
      p = r;
      return n;
    }
    const char *lp = left.c_str();
    Node *lhs = ParseExpression(lp);
    if (*skip(lp)) fail("Unrecognized operator");
    p = r + rlen;
    Node *n = make(REL);
    n->op = rel;
    n->kids = {lhs};
    list(p, n, lhs->type);
    return n;
  }

  // The text of one unquoted list item: up to a list separator or a token.
  static const char *item_end(const char *p) {
    int bl;
    while (*p && *p != ',' && *p != ')' && !bool_token(p, &bl)) p++;
    return p;
  }

  void list(const char *&p, Node *n, int type) {
    p = skip(p);
    // a single variable name
    if (ident_start(*p)) {
      const char *s = p;
      while (ident_char(*p)) p++;
      std::string name(s, p);
      const char *after = skip(p);
      int bl;
      bool single = name.size() <= 15 && (!*p || ws(*p) || *p == ')') && *after != ',' &&
                    (!*after || *after == ')' || bool_token(after, &bl));
      dict_var *v = single && name != "NA" ? lookup_field(name) : nullptr;
      if (v) {
        int vt = v->stype == 1 ? 1 : 2;
        if (vt != type) fail("type mismatch in comparison expression");
        Item it;
        it.kind = 3;
        it.var = v;
        n->items.push_back(it);
        p = after;
        return;
      }
      p = s;
    }
    for (;;) {
      p = skip(p);
      Item it;
      if (type == 1) {
        std::string text;
        if (*p == '\'' || *p == '"') {
          char qc = *p++;
          const char *s = p;
          while (*p && *p != qc) p++;
          text.assign(s, p);
          if (*p) p++;
        } else {
          const char *e2 = item_end(p);
          text.assign(p, e2);
          p = e2;
          while (!text.empty() && ws(text.back())) text.pop_back();
        }
        if (text.size() > 120) fail("Comparison string longer than 120");
        if (text.find_first_of("?*") != std::string::npos) {
          it.kind = 1;
          it.s = normalize_wc(text);
        } else {
          it.kind = 0;
          it.s = text;
        }
      } else {
        const char *e2 = item_end(p);
        std::string text(p, e2);
        p = e2;
        while (!text.empty() && ws(text.back())) text.pop_back();
        if (text.size() > 45) fail("Number too long");
        it.kind = 2;
        if (text == "NA" || strcmpi(text.c_str(), "_missing") == 0) {
          it.d = MISSING_VALUE;
        } else {
          double d;
          const char *endp = decimal_number(text.c_str(), &d);
          if (endp && *skip(endp) == 0) {
            it.d = d;
          } else {
            int ty = 0;
            double dv;
            if (text.empty() || get_date(t, &dv, text.c_str(), 255, &ty) != 0) fail("Syntax error");
            it.d = dv;
          }
        }
      }
      n->items.push_back(it);
      p = skip(p);
      if (*p == ',') {
        p++;
        continue;
      }
      break;
    }
  }

  // The THEN part of an IF statement, which runs from p to its ELSE: the
  // ELSE is left at *else_at, its length in *else_len.
  std::string copy_to_temp(const char *p, const char **else_at, int *else_len) {
    const char *r = p;
    int bl = 0;
    while (*r && bool_token(r, &bl) != 20) r++;
    if (!*r) fail("else expected ");
    std::string part(p, r);
    if (part.size() > 255) fail("Expression too long");
    *else_at = r;
    *else_len = bl;
    return part;
  }

  // A compute statement: an expression, or IF filter THEN expression ELSE
  // statement.
  Node *parse_if_str(const char *&p) {
    Nest nest(*this);
    p = skip(p);
    int len;
    if (bool_token(p, &len) == 19) {
      p += len;
      Node *c = parse_bol_exp(p);
      p = skip(p);
      if (bool_token(p, &len) != 18) fail("end expected ");
      p += len;
      const char *r;
      int bl;
      std::string part = copy_to_temp(p, &r, &bl);
      const char *pp = part.c_str();
      Node *a = ParseExpression(pp);
      p = r + bl;
      Node *b = parse_if_str(p);
      if (a->type != b->type) failf("Type inconsistency %d %d", a->type, b->type);
      Node *n = make(COND);
      n->type = a->type;
      n->kids = {c, a, b};
      return n;
    }
    return ParseExpression(p);
  }
};

// Peak bytes of the value area and operand-stack entries that evaluating a
// node needs; constants and variables need no room in the value area.
void needs(const Node *n, size_t *bytes, int *depth) {
  size_t held = 0, peak = 0;
  int dheld = 0, dpeak = 0;
  for (const Node *k : n->kids) {
    size_t b;
    int d;
    needs(k, &b, &d);
    peak = std::max(peak, held + b);
    dpeak = std::max(dpeak, dheld + d);
    bool inter = !(k->kind == NUM || k->kind == TEXT || k->kind == VAR || k->kind == SPECIAL);
    held += inter ? (k->type == 1 ? 256 : 8) : 0;
    dheld += 1;
  }
  for (const Item &it : n->items) (void)it;
  peak = std::max(peak, held);
  dpeak = std::max(dpeak, std::max(dheld, 1));
  *bytes = peak;
  *depth = dpeak + (n->kind == REL ? 1 : 0);
}

void check_room(Compiler &c, Node *root) {
  size_t b;
  int d;
  needs(root, &b, &d);
  if (d > STACK_SLOTS || b > VALUE_AREA) c.fail("Operand Stack overflow");
}

// ---------------------------------------------------------------- code
// Byte codes of the stack machine.
enum Op : unsigned char {
  OP_END = 0, OP_NUM = 1, OP_TEXT = 2, OP_TVAR = 4, OP_NVAR = 5, OP_NUMPAD = 8, OP_PNUM = 9, OP_PTEXT = 10,
  OP_AND = 11, OP_OR = 12, OP_NOT = 13, OP_MOD = 15, OP_ADD = 16, OP_SUB = 17, OP_MUL = 18, OP_DIV = 19,
  OP_NEG = 20, OP_CAT = 21, OP_FUNC = 22, OP_JUMPZ = 23, OP_TCMP = 32, OP_NCMP = 64,
  // list items
  IT_WILD = 128, IT_NUM = 253, IT_VAR = 254, IT_END = 255
};
constexpr size_t CODE_MAX = CODE_LIMIT;

struct Emitter {
  Compiler &c;
  std::vector<unsigned char> &out;
  // One byte of code, and n bytes of code copied as they are.
  void xput_outbyte(int b) { out.push_back(static_cast<unsigned char>(b)); }
  void xmove_outbytes(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    out.insert(out.end(), b, b + n);
  }
  // Filler so that the 8 bytes that follow start at a multiple of 8: a
  // count byte and that many zero bytes.
  void pad_count() {
    size_t n = (8 - (out.size() + 1) % 8) % 8;
    xput_outbyte(static_cast<int>(n));
    out.insert(out.end(), n, 0);
  }
  void number(double d) {
    if ((out.size() + 1) % 8 == 0) {
      xput_outbyte(OP_NUM);
    } else {
      xput_outbyte(OP_NUMPAD);
      pad_count();
    }
    xmove_outbytes(&d, 8);
  }
  void pointer(int op, const void *p) {
    xput_outbyte(op);
    xmove_outbytes(&p, sizeof p);
  }
  // A text constant: the byte, the length byte (characters + 1), the text
  // and a 0 byte; a list item has its header byte in place of the first two.
  void text(const std::string &s) {
    xput_outbyte(OP_TEXT);
    item(static_cast<int>(s.size() + 1), s);
  }
  void item(int header, const std::string &s) {
    xput_outbyte(header);
    xmove_outbytes(s.data(), s.size());
    xput_outbyte(0);
  }
  void node(const Node *n) {
    switch (n->kind) {
      case NUM: number(n->d); break;
      case TEXT: text(n->s); break;
      case SPECIAL:
        switch (n->op) {
          case SP_MISSING: number(MISSING_VALUE); break;
          case SP_ROWNUM: pointer(OP_PNUM, &c.t->fp.n_read); break;
          case SP_SHEETNAME: pointer(OP_PTEXT, &c.t->sheet_name); break;  // the environment's text
          default: pointer(OP_PNUM, &c.t->sheet_numb); break;
        }
        break;
      case VAR: pointer(n->var->stype == 1 ? OP_TVAR : OP_NVAR, n->var); break;
      case NEG: node(n->kids[0]); xput_outbyte(OP_NEG); break;
      case NOT: node(n->kids[0]); xput_outbyte(OP_NOT); break;
      case AND: case OR:
        node(n->kids[0]);
        node(n->kids[1]);
        xput_outbyte(n->kind == AND ? OP_AND : OP_OR);
        break;
      case BIN:
        node(n->kids[0]);
        node(n->kids[1]);
        xput_outbyte(n->op == '%' ? OP_MOD : n->op == '+' ? OP_ADD : n->op == '-' ? OP_SUB
                     : n->op == '*' ? OP_MUL : n->op == '/' ? OP_DIV : OP_CAT);
        break;
      case FUNC:
        for (size_t k = 0; k < n->kids.size(); k++) {
          node(n->kids[k]);
          if (funcs[n->op].args[k] == 8) number(n->kids[k]->type);  // the variable's value type
        }
        xput_outbyte(OP_FUNC);
        xput_outbyte(n->op);
        break;
      case REL: {
        const Node *l = n->kids[0];
        node(l);
        if (l->type == 1) {
          xput_outbyte(OP_TCMP + n->op);
          for (const Item &it : n->items) {
            if (it.kind == 3) pointer(IT_VAR, it.var);
            else item((it.kind == 1 ? IT_WILD : 0) + static_cast<int>(it.s.size() + 1), it.s);
          }
        } else {
          xput_outbyte(OP_NCMP + n->op);
          pad_count();
          for (const Item &it : n->items) {
            if (it.kind == 3) {
              pointer(IT_VAR, it.var);
            } else {
              xput_outbyte(IT_NUM);  // a tag, so that no byte of a double is read as the list's end
              pad_count();
              xmove_outbytes(&it.d, 8);
            }
          }
        }
        xput_outbyte(IT_END);
        break;
      }
      case COND: {
        node(n->kids[0]);
        xput_outbyte(OP_JUMPZ);
        size_t at = out.size();
        xput_outbyte(0);
        xput_outbyte(0);
        node(n->kids[1]);
        xput_outbyte(OP_END);
        size_t dist = out.size() - at;
        if (dist > 32767) c.fail("formula buffer overflow");
        int16_t d16 = static_cast<int16_t>(dist);
        memcpy(&out[at], &d16, 2);
        node(n->kids[2]);
        break;
      }
    }
  }
};

// ---------------------------------------------------------------- evaluator
int dblcmp(double a, double b) {
  if (is_missing_value(a)) return is_missing_value(b) ? 0 : -1;
  return a < b ? -1 : a > b ? 1 : 0;
}

bool holds(int rel, int cmp) {
  switch (rel) {
    case 0: return cmp == 0;
    case 1: return cmp != 0;
    case 2: return cmp < 0;
    case 3: return cmp > 0;
    case 4: return cmp <= 0;
    default: return cmp >= 0;
  }
}

// A number that arithmetic produced: a result that is not a number (0 × an
// infinity, a negative number to a fractional power) is the missing value.
double num_result(double x) { return std::isnan(x) ? MISSING_VALUE : x; }

bool unknown(double x) { return std::isnan(x) || is_missing_value(x); }

// A count or position argument truncated toward zero, kept within the range
// of a 64-bit integer (far beyond any text's length) instead of wrapping; a
// missing count is 0.
int64_t whole_count(double x) {
  if (unknown(x)) return 0;
  if (x >= 4e18) return INT64_C(4000000000000000000);
  if (x <= -4e18) return -INT64_C(4000000000000000000);
  return static_cast<int64_t>(x);
}

std::string cut(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

double day_part(double v, int which) {
  date_parts p;
  if (from_dcvdate(v, &p) != 0 || p.year < 1) return 0;
  switch (which) {
    case 19: return p.day;
    case 20: return p.wday + 1;
    case 21: return p.yday + 1;
    case 22: return p.month + 1;
    case 23: return p.month / 3 + 1;
    case 24: return p.yday / 7 + 1;
    default: return p.year - 1900;
  }
}

std::string rt_fnumb(const std::string &fmt, double x) {
  // exactly one floating-point conversion besides literal text
  int convs = 0;
  for (size_t i = 0; i < fmt.size(); i++) {
    if (fmt[i] != '%') continue;
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      i++;
      continue;
    }
    size_t j = i + 1;
    while (j < fmt.size() && strchr("-+ #0", fmt[j])) j++;
    while (j < fmt.size() && isdigit(static_cast<unsigned char>(fmt[j]))) j++;
    if (j < fmt.size() && fmt[j] == '.') {
      j++;
      while (j < fmt.size() && isdigit(static_cast<unsigned char>(fmt[j]))) j++;
    }
    if (j >= fmt.size() || !strchr("eEfgG", fmt[j])) return "";
    convs++;
    i = j;
  }
  if (convs != 1) return "";
  char buf[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int n = snprintf(buf, sizeof buf, fmt.c_str(), x);
#pragma GCC diagnostic pop
  if (n < 0) return "";  // a width or precision beyond the C library's range: nothing was written
  return cut(buf);
}

struct Evaluator {
  td *t;
  char *rec;

  template <class T>
  static T get(const unsigned char *p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
  }

  static void var_value(const dict_var *dv, const char *rec, expr_value &v) {
    const char *slot = rec + dv->offset;
    if (dv->stype == 1) {
      v.text = true;
      if (!dv->miss) v.s.assign(slot, strnlen(slot, dv->slot_width));
      else v.s.clear();
    } else {
      v.text = false;
      if (dv->miss) v.d = MISSING_VALUE;
      else v.d = get_double(slot);
    }
  }

  // Runs code from its first byte to an end byte; the value on top of the
  // stack is the result.
  expr_value execute_calc(Expr *e) {
    std::vector<expr_value> &st = e->stack;
    st.clear();
    const unsigned char *code = e->code.data(), *pc = code;
    auto push_num = [&](double d) {
      st.emplace_back();
      st.back().d = d;
    };
    for (;;) {
      unsigned char op = *pc++;
      switch (op) {
        case OP_END: return st.empty() ? expr_value() : st.back();
        case OP_NUMPAD: pc += 1 + *pc; [[fallthrough]];
        case OP_NUM: push_num(get<double>(pc)); pc += 8; break;
        case OP_TEXT: {
          int len = *pc++;
          st.emplace_back();
          st.back().text = true;
          st.back().s.assign(reinterpret_cast<const char *>(pc), static_cast<size_t>(len - 1));
          pc += len;
          break;
        }
        case OP_TVAR: case OP_NVAR:
          st.emplace_back();
          var_value(get<const dict_var *>(pc), rec, st.back());
          pc += 8;
          break;
        case OP_PNUM: push_num(*get<const double *>(pc)); pc += 8; break;
        case OP_PTEXT:
          st.emplace_back();
          st.back().text = true;
          st.back().s = *get<const std::string *>(pc);
          pc += 8;
          break;
        case OP_NEG:
          if (!is_missing_value(st.back().d)) st.back().d = num_result(-st.back().d);
          break;
        case OP_NOT: st.back().d = st.back().d == 0 ? 1 : 0; break;
        case OP_AND: case OP_OR: case OP_MOD: case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_CAT: {
          expr_value b = std::move(st.back());
          st.pop_back();
          expr_value &a = st.back();
          // arithmetic on a missing value gives the missing value
          bool arith = op >= OP_MOD && op <= OP_DIV;
          if (arith && (is_missing_value(a.d) || is_missing_value(b.d))) {
            a.d = MISSING_VALUE;
            break;
          }
          switch (op) {
            case OP_AND: a.d = (a.d != 0 && b.d != 0) ? 1 : 0; break;
            case OP_OR: a.d = (a.d != 0 || b.d != 0) ? 1 : 0; break;
            case OP_ADD: a.d = num_result(a.d + b.d); break;
            case OP_SUB: a.d = num_result(a.d - b.d); break;
            case OP_MUL: a.d = num_result(a.d * b.d); break;
            case OP_DIV: a.d = b.d == 0 ? 0 : num_result(a.d / b.d); break;
            case OP_MOD: {
              // in double precision, so that no operand is out of an
              // integer's range; fmod of whole numbers is exact
              double x = std::trunc(a.d), y = std::trunc(b.d);
              a.d = y == 0 ? 0 : num_result(std::fmod(x, y));
              if (a.d == 0) a.d = 0;  // no negative zero
              break;
            }
            default: a.s = cut(a.s + b.s); break;
          }
          break;
        }
        case OP_FUNC: execute_func(st, *pc++); break;
        case OP_JUMPZ: {
          double c = st.back().d;
          st.pop_back();
          if (c == 0) pc += get<int16_t>(pc);
          else pc += 2;
          break;
        }
        default:
          if (!do_relops(op, pc, st)) return expr_value();  // not code: the compiler never writes it
          break;
      }
    }
  }

  // Function number f: its arguments come off the stack (the last one on
  // top), and its result goes on.
  void execute_func(std::vector<expr_value> &st, int f) {
    const Func &fn = funcs[f];
    int slots = fn.nargs;
    for (int k = 0; k < fn.nargs; k++) slots += fn.args[k] == 8;
    std::vector<expr_value> a;
    a.reserve(static_cast<size_t>(fn.nargs));
    size_t base = st.size() - static_cast<size_t>(slots);
    for (size_t k = base; k < st.size(); k++) {
      a.push_back(std::move(st[k]));
      if (fn.args[a.size() - 1] == 8) k++;  // the value type that follows the variable
    }
    st.resize(base);
    st.push_back(func(f, a));
  }

  // A comparison byte with its list after it: the value on top of the
  // stack becomes 1 or 0 and pc passes the list.  False for a byte that is
  // no comparison.
  bool do_relops(unsigned char op, const unsigned char *&pc, std::vector<expr_value> &st) {
    if (op >= OP_TCMP && op < OP_TCMP + 6) {
      relop_text(op - OP_TCMP, pc, st.back());
    } else if (op >= OP_NCMP && op < OP_NCMP + 6) {
      pc += 1 + *pc;
      relop_num(op - OP_NCMP, pc, st.back());
    } else {
      return false;
    }
    return true;
  }

  // A list comparison: equal holds when any item matches, the other
  // relations when all items do; the list is passed to its end either way.
  void relop_text(int rel, const unsigned char *&pc, expr_value &top) {
    bool result = rel != 0, decided = false;
    const char *ls = top.s.c_str();
    while (*ls == ' ' || *ls == '\t') ls++;
    for (;;) {
      unsigned char h = *pc++;
      if (h == IT_END) break;
      int cmp = 0;
      if (h == IT_VAR) {
        const dict_var *v = get<const dict_var *>(pc);
        pc += 8;
        if (decided) continue;
        const char *slot = rec + v->offset;
        std::string other = v->miss ? "" : std::string(slot, strnlen(slot, v->slot_width));
        cmp = strcmpi(ls, other.c_str());
      } else {
        const char *item = reinterpret_cast<const char *>(pc);
        pc += (h & 127);
        if (decided) continue;
        cmp = (h & IT_WILD) ? (match_wc(item, ls) ? 0 : 1) : strcmpi(ls, item);
      }
      bool hold = holds(rel, cmp);
      if (rel == 0 ? hold : !hold) {
        result = rel == 0;
        decided = true;
      }
    }
    top.text = false;
    top.s.clear();
    top.d = result ? 1 : 0;
  }

  void relop_num(int rel, const unsigned char *&pc, expr_value &top) {
    bool result = rel != 0, decided = false;
    double l = top.d;
    for (;;) {
      unsigned char h = *pc++;
      if (h == IT_END) break;
      double b;
      if (h == IT_VAR) {
        const dict_var *v = get<const dict_var *>(pc);
        pc += 8;
        if (v->miss) b = MISSING_VALUE;
        else b = get_double(rec + v->offset);
      } else {  // IT_NUM, filler, the double
        pc += 1 + *pc;
        b = get<double>(pc);
        pc += 8;
      }
      if (decided) continue;
      bool hold = holds(rel, dblcmp(l, b));
      if (rel == 0 ? hold : !hold) {
        result = rel == 0;
        decided = true;
      }
    }
    top.d = result ? 1 : 0;
  }

  expr_value func(int f, std::vector<expr_value> &a) {
    expr_value v;
    v.text = funcs[f].result == 1;
    auto S = [&](int i) -> const std::string & { return a[static_cast<size_t>(i)].s; };
    auto D = [&](int i) { return a[static_cast<size_t>(i)].d; };
    auto I = [&](int i) { return whole_count(D(i)); };
    switch (f) {
      case 0: v.d = num_result(std::fabs(D(0))); break;
      case 1: v.d = is_missing_value(D(0)) ? D(0) : D(0) < 0 ? 0 : num_result(std::sqrt(D(0))); break;
      case 2: v.s = cut(S(0) + S(1)); break;
      case 3: {
        const std::string &s = S(0), &m = S(1);
        size_t si = 0;
        for (size_t mi = 0; mi < m.size() && si < s.size(); mi++) {
          if (m[mi] == '9') v.s += s[si++];
          else if (m[mi] == '$') si++;
          else v.s += m[mi];
        }
        break;
      }
      case 4: v = a[0]; break;  // prior: the variable's current value
      case 5: v.d = S(0).empty() ? 0 : static_cast<signed char>(S(0)[0]); break;
      case 6: {
        const std::string &s = S(0);
        int64_t k = std::max<int64_t>(0, I(1)), m = std::max<int64_t>(0, I(2));
        size_t nk = std::min<size_t>(s.size(), static_cast<size_t>(k));
        size_t rest = std::min<size_t>(s.size(), nk + static_cast<size_t>(m));
        v.s = cut(s.substr(0, nk) + S(3) + s.substr(rest));
        break;
      }
      case 7: v.s = I(1) < 1 ? "" : S(0).substr(0, static_cast<size_t>(I(1))); break;
      case 8: {
        size_t i = S(0).find_first_not_of(" \t\r\n");
        v.s = i == std::string::npos ? "" : S(0).substr(i);
        break;
      }
      case 9: v.d = static_cast<double>(S(0).size()); break;
      case 10: {
        int64_t st = std::max<int64_t>(1, I(2));
        size_t f = static_cast<size_t>(st - 1) <= S(0).size() ? S(0).find(S(1), static_cast<size_t>(st - 1)) : std::string::npos;
        v.d = f == std::string::npos ? 0 : static_cast<double>(f + 1);
        break;
      }
      case 11:
        v.s = S(0);
        for (auto &c : v.s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        break;
      case 12:
        // an empty text repeated stays empty however many times it is asked
        for (int64_t k = 0; k < I(1) && v.s.size() < 255 && !S(0).empty(); k++) v.s += S(0);
        v.s = cut(v.s);
        break;
      case 13: {
        int64_t k = I(1);
        if (k < 1) v.s = "";
        else if (static_cast<size_t>(k) >= S(0).size()) v.s = S(0);
        else v.s = S(0).substr(S(0).size() - static_cast<size_t>(k));
        break;
      }
      case 14: {
        v.s = S(0);
        while (!v.s.empty() && v.s.back() == ' ') v.s.pop_back();
        break;
      }
      case 15: {
        int64_t st = std::max<int64_t>(1, I(1)), k = I(2);
        if (k < 1 || static_cast<size_t>(st - 1) >= S(0).size()) v.s = "";
        else v.s = S(0).substr(static_cast<size_t>(st - 1), static_cast<size_t>(k));
        break;
      }
      case 16: v.d = rand_rect_port(); break;
      case 17:
        v.s = S(0);
        for (auto &c : v.s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        break;
      case 18: {
        time_t now = time(nullptr);
        struct tm tmv;
        localtime_r(&now, &tmv);
        double d = 0;
        mdy_tolot(tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_year, &d);
        v.d = d;
        break;
      }
      case 19: case 20: case 21: case 22: case 23: case 24: case 25:
        v.d = day_part(D(0), f);
        break;
      case 26: {
        // a year of the calendar (1 to 9999), a month and a day; anything
        // else, a missing part included, is no date
        double y = D(0), m = D(1), dd = D(2), d = 0;
        bool in_range = !unknown(y) && !unknown(m) && !unknown(dd) && y >= 1 - 1900 && y < 10000 - 1900 &&
                        std::fabs(m) < 100 && std::fabs(dd) < 100;
        v.d = in_range && mdy_tolot(static_cast<int>(m), static_cast<int>(dd), static_cast<int>(y), &d) == 0 ? d : 0;
        break;
      }
      case 27: {
        const std::string &s = S(0), &d = S(2);
        int64_t want = I(1), k = 0;
        size_t i = 0;
        while (i < s.size()) {
          while (i < s.size() && d.find(s[i]) != std::string::npos) i++;
          if (i >= s.size()) break;
          size_t j = i;
          while (j < s.size() && d.find(s[j]) == std::string::npos) j++;
          if (++k == want) {
            v.s = s.substr(i, j - i);
            break;
          }
          i = j;
        }
        break;
      }
      case 28: v.s = ""; break;
      case 29: v.s = rt_fnumb(S(0), D(1)); break;
      case 30: {
        v.s = S(0);
        for (size_t i = 0; i < v.s.size(); i++) {
          unsigned char c = static_cast<unsigned char>(v.s[i]);
          v.s[i] = static_cast<char>(i == 0 || v.s[i - 1] == ' ' ? toupper(c) : tolower(c));
        }
        break;
      }
      case 31:
        v.d = is_missing_value(D(0)) || is_missing_value(D(1)) ? MISSING_VALUE : num_result(std::pow(D(0), D(1)));
        break;
      case 32: {
        int64_t k = I(1);
        if (k < 1) break;
        std::string s = S(0);
        s.resize(static_cast<size_t>(std::min<int64_t>(k, 255)), ' ');
        v.s = cut(s + S(2));
        break;
      }
      case 33: {
        v.s = S(0);
        if (!S(1).empty()) {
          char from = S(1)[0], to = S(2).empty() ? 0 : S(2)[0];
          for (auto &c : v.s)
            if (c == from) c = to;
          if (!to) v.s.resize(strlen(v.s.c_str()));
        }
        break;
      }
      case 34: case 36: {
        double d = 0;
        v.d = decimal_number(S(0).c_str(), &d) ? d : 0;
        break;
      }
      case 35: {
        // the whole part; a missing value or one beyond a 64-bit integer has
        // no such text
        double x = D(0);
        if (!unknown(x) && std::fabs(x) < 9.2e18) {
          char b[32];
          snprintf(b, sizeof b, "%lld", static_cast<long long>(x));
          v.s = b;
        }
        break;
      }
      case 37: v.d = samp_rand(D(0)); break;
      case 38: v.d = samp_fixed(D(0), D(1)); break;
      case 39: v.d = samp_syst(D(0)); break;
    }
    if (v.text) v.s = cut(v.s);
    return v;
  }
};

// Walks compiled code: every variable it reads is needed in the record,
// except a computed one, whose own code is walked once instead.  -1 on a
// byte that is not code.
int mark_needed(const std::vector<unsigned char> &code) {
  const unsigned char *pc = code.data(), *end = pc + code.size();
  auto var = [](const unsigned char *p) {
    dict_var *v;
    memcpy(&v, p, sizeof v);
    return v;
  };
  auto need = [&](dict_var *v) -> int {
    if (!v->compute) {
      v->needed = 1;
      return 0;
    }
    if (v->deps_done) return 0;
    v->deps_done = 1;
    return mark_needed(v->compute->code);
  };
  while (pc < end) {
    unsigned char op = *pc++;
    switch (op) {
      case OP_END: break;
      case OP_NUMPAD: pc += 1 + *pc; [[fallthrough]];
      case OP_NUM: case OP_PNUM: case OP_PTEXT: pc += 8; break;
      case OP_TEXT: pc += 1 + *pc; break;
      case OP_TVAR: case OP_NVAR:
        if (need(var(pc)) != 0) return -1;
        pc += 8;
        break;
      case OP_AND: case OP_OR: case OP_NOT: case OP_MOD: case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV:
      case OP_NEG: case OP_CAT: break;
      case OP_FUNC: pc++; break;
      case OP_JUMPZ: pc += 2; break;
      default: {
        bool text = op >= OP_TCMP && op < OP_TCMP + 6, num = op >= OP_NCMP && op < OP_NCMP + 6;
        if (!text && !num) return -1;
        if (num) pc += 1 + *pc;
        for (;;) {
          unsigned char h = *pc++;
          if (h == IT_END) break;
          if (h == IT_VAR) {
            if (need(var(pc)) != 0) return -1;
            pc += 8;
          } else if (num) {
            pc += 1 + *pc;
            pc += 8;
          } else {
            pc += (h & 127);
          }
        }
      }
    }
  }
  return 0;
}

int compile(td *t, const char *text, Expr **out, bool filter) {
  auto e = std::make_unique<Expr>();
  e->t = t;
  Compiler c{t, e.get(), text};
  const char *p = text;
  Node *root = filter ? c.parse_bol_exp(p) : c.parse_if_str(p);
  p = Compiler::skip(p);
  if (*p == ')') c.fail("Mismatched Parentheses");
  if (*p && *p != '}') c.fail("Unrecognized operator");
  if (!filter && strchr(text, '[')) c.fail("Missing semicolon");
  check_room(c, root);
  Emitter em{c, e->code};
  em.node(root);
  em.xput_outbyte(OP_END);
  if (e->code.size() > CODE_MAX) c.fail("formula buffer overflow");
  e->type = root->type;
  e->nodes.clear();  // the code is all that evaluation needs
  e->root = nullptr;
  int type = e->type;
  if (out) {
    Expr *raw = e.release();
    t->fp.exprs.push_back(raw);
    *out = raw;
  }
  return type;
}

}  // namespace

int parse_if(td *t, const char *text, Expr **out) {
  if (out) *out = nullptr;
  compile(t, text, out, true);
  return 0;
}

int parse_string(td *t, const char *text, Expr **out) {
  if (out) *out = nullptr;
  if (strchr(text, '[')) put_err_ext(t, "Error in Expression: %s\n-> %s", text, "Missing semicolon");
  return compile(t, text, out, false);
}

int calc_dependencies(Expr *e) {
  if (!e || e->code.empty()) return -1;
  return mark_needed(e->code);
}

int calc_where(td *t, Expr *e, char *record, double *value) {
  Evaluator ev{t, record};
  expr_value v = ev.execute_calc(e);
  if (value) *value = v.d;
  return v.d != 0 ? 1 : 0;
}

void calc_to_buf(td *t, dict_var *var, char *record) {
  Evaluator ev{t, record};
  expr_value v = ev.execute_calc(var->compute);
  char *slot = record + var->offset;
  if (v.text) {
    size_t n = std::min<size_t>(v.s.size(), var->slot_width ? var->slot_width - 1u : 0);
    memcpy(slot, v.s.data(), n);
    slot[n] = 0;
    var->miss = 0;
  } else {
    memcpy(slot, &v.d, 8);
    var->miss = is_missing_value(v.d) ? 1 : 0;  // a missing result is missing, not the number 2^333
  }
}

void expr_free(Expr *e) { delete e; }

const std::vector<unsigned char> &expr_code(const Expr *e) { return e->code; }

}  // namespace dcv
