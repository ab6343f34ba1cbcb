/*
 * parse_util.cpp — helpers of the parser tests (see parse_util.h).
 */
#include "parse_util.h"

#include <cmath>
#include <cstring>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/parse/driver.h"
#include "core/parse/grammar.h"
#include "core/parse/input.h"
#include "core/parse/lexer.h"

namespace parse_test {

// The static pointer makes S_init run on the first call only; later calls return the same
// evaluator, so objects from different helpers share one engine.
s_evaluator *engine() {
  static s_evaluator *ev = nullptr;
  if (!ev) {
    S_init(0, nullptr);
    ev = S_evaluator;
  }
  return ev;
}

namespace {
// Fifteen significant digits print 0.1 as "0.1", but doubles that differ only beyond them look
// equal in show.
std::string num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  return b;
}
}  // namespace

// Recurses through the elements, so two trees can be compared as strings. An object of mode 300
// holding the name f and the numeric 1 reads "(300 f d:1)".
std::string show(const s_object *o) {
  if (!o) return "<null>";
  std::string tag = o->name && o->name[0] ? std::string(o->name) + "=" : "";
  switch (o->mode) {
    case S_MODE_NAME: return tag + o->value.name;
    case S_MODE_NULL: return tag + "NULL";
    case S_MODE_LOGICAL: case S_MODE_INTEGER: {
      std::string s = tag + (o->mode == 1 ? "l:" : "i:");
      for (long i = 0; i < o->length; i++) s += (i ? "," : "") + std::to_string(o->value.Long[i]);
      return s;
    }
    case S_MODE_NUMERIC: {
      std::string s = tag + "d:";
      for (long i = 0; i < o->length; i++) s += (i ? "," : "") + num(o->value.Double[i]);
      return s;
    }
    case S_MODE_COMPLEX: {
      std::string s = tag + "c:";
      for (long i = 0; i < o->length; i++) {
        s_complex_struct z = o->value.Complex[i];
        // signbit rather than a comparison with zero keeps a negative zero visible as "-0i"; fabs
        // then prevents a second minus sign.
        s += (i ? "," : "") + num(z.re) + (std::signbit(z.im) ? "-" : "+") + num(std::fabs(z.im)) + "i";
      }
      return s;
    }
    case S_MODE_CHARACTER: {
      std::string s = tag + "s:";
      for (long i = 0; i < o->length; i++) s += std::string(i ? "," : "") + "\"" + o->value.Char[i] + "\"";
      return s;
    }
    default: break;
  }
  // Only modes with components may be walked through value.tree; others show just their number in
  // brackets.
  if (!s_has_components(o->mode)) return tag + "[" + std::to_string(o->mode) + "]";
  std::string s = tag + "(" + std::to_string(o->mode);
  for (long i = 0; i < o->length; i++) s += " " + show(o->value.tree[i]);
  return s + ")";
}

std::vector<token> lex_all(const char *text) {
  s_evaluator *ev = engine();
  parse_source src;
  src.add_text(text);
  // The parser's current source is shared state. It must be put back before src goes out of scope,
  // or the parser would keep a pointer to a dead local.
  parse_source *prev = parse_get_source();
  parse_set_source(&src);
  Slexinit(ev);
  // keep is 0 on the first pass only. The records are fetched once, after a pass returns 0.
  for (int keep = 0;; keep++) {
    int r = get_token_list(1, keep, ev);
    if (r == 0) break;
  }
  int n;
  const lex_token *t = lex_tokens(&n);
  std::vector<token> out;
  // Copies each text into a string, so the result does not depend on the lexer's own records; a
  // null text becomes "".
  for (int i = 0; i < n; i++) out.push_back({t[i].token, t[i].text ? t[i].text : ""});
  parse_set_source(prev);
  return out;
}

std::vector<int> tokens_of(const char *text) {
  std::vector<int> out;
  for (const token &t : lex_all(text)) out.push_back(t.tok);
  return out;
}

s_object *parse1(const char *text) {
  // Asks for one expression; a text that holds none gives a null pointer, which show prints as
  // "<null>".
  s_object *e = parse_text(text, 1, engine());
  return e->length >= 1 ? e->value.tree[0] : nullptr;
}

std::string parse_error_of(const char *text) {
  try {
    // -1 sets no limit of one expression as parse1 does, so an error in a later expression is
    // reported too.
    parse_text(text, -1, engine());
  } catch (const s_unwind &) {
    return lex_error_report();
  }
  return "";
}

}  // namespace parse_test
