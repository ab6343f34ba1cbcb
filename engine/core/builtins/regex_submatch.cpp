/*
 * regex_submatch.cpp — subexpression spans by the POSIX rule.
 *
 * The C library finds the leftmost-longest whole match correctly, but its
 * choice of subexpression spans within it is its own.  The standard's
 * rule: consistent with the whole match, each subexpression from left to
 * right (in the order of their opening parentheses) matches the longest
 * possible string; a subexpression inside a repeated one reports its span
 * within the last repetition, or none.
 *
 * So the pattern as handed to the library (already rewritten by
 * regex_posix.cpp) is parsed once more into a small tree, and once the
 * library has found a whole match the tree is matched against exactly that
 * span by backtracking over every way of matching it.  Of all complete
 * matches the one kept is the best by the subexpressions taken in order:
 * one that took part beats one that did not, then an earlier start, then a
 * later end.  The search has a step budget and a depth budget (it recurses
 * once or more for each byte of the span, so a long span would otherwise run
 * off the stack); a pattern whose span has too many ways to be matched, or is
 * too long to walk, keeps the library's spans.  Patterns this parser
 * does not know are left to the library as well.
 */
#include "core/builtins/regex_submatch.h"

#include <bitset>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum Kind { K_CHAR, K_ANY, K_SET, K_BOL, K_EOL, K_WORD_START, K_WORD_END, K_GROUP, K_CAT, K_ALT, K_REP, K_BACKREF };

struct Node {
  explicit Node(Kind kind) : k(kind) {}
  Kind k;
  unsigned char c = 0;
  std::bitset<256> set;
  int group = 0;            // K_GROUP, K_BACKREF
  int min = 0, max = -1;    // K_REP; max -1: no bound
  std::vector<int> kids;    // K_CAT, K_ALT; the body of K_GROUP and K_REP is kids[0]
  std::vector<int> inner;   // K_REP: the groups inside the body
};

}  // namespace

struct regex_subtree {
  std::vector<Node> nodes;
  int root = -1;
  int nsub = 0;
  bool icase = false;
};

namespace {

// Parser over the library's syntax (extended or basic); fails on anything
// it does not know, and the caller then keeps the library's spans.
struct Parser {
  const std::string &p;
  size_t i = 0;
  bool ere, icase;
  regex_subtree &t;
  bool bad = false;
  Parser(const std::string &pat, bool e, bool ic, regex_subtree &tree) : p(pat), ere(e), icase(ic), t(tree) {}

  int add(Node n) {
    t.nodes.push_back(std::move(n));
    return static_cast<int>(t.nodes.size()) - 1;
  }
  int literal(unsigned char c) {
    Node n(K_CHAR);
    n.c = c;
    if (icase) {
      n.k = K_SET;
      n.set.set(static_cast<unsigned char>(std::tolower(c)));
      n.set.set(static_cast<unsigned char>(std::toupper(c)));
    }
    return add(n);
  }
  bool at(const char *s) const { return p.compare(i, std::strlen(s), s) == 0; }

  // Bracket expression from p[i] == '['.
  int bracket() {
    Node n(K_SET);
    i++;
    bool neg = false;
    if (i < p.size() && p[i] == '^') neg = true, i++;
    bool first = true;
    auto add_char = [&](unsigned char c) {
      n.set.set(c);
      if (icase) {
        n.set.set(static_cast<unsigned char>(std::tolower(c)));
        n.set.set(static_cast<unsigned char>(std::toupper(c)));
      }
    };
    for (;;) {
      if (i >= p.size()) return bad = true, -1;
      unsigned char c = static_cast<unsigned char>(p[i]);
      if (c == ']' && !first) {
        i++;
        break;
      }
      first = false;
      if (c == '[' && i + 1 < p.size() && (p[i + 1] == ':' || p[i + 1] == '=' || p[i + 1] == '.')) {
        char kind = p[i + 1];
        size_t close = p.find(std::string(1, kind) + "]", i + 2);
        if (close == std::string::npos) return bad = true, -1;
        std::string name = p.substr(i + 2, close - i - 2);
        i = close + 2;
        if (kind == ':') {
          int (*fn)(int) = nullptr;
          if (name == "alpha") fn = isalpha; else if (name == "digit") fn = isdigit;
          else if (name == "alnum") fn = isalnum; else if (name == "upper") fn = icase ? isalpha : isupper;
          else if (name == "lower") fn = icase ? isalpha : islower; else if (name == "space") fn = isspace;
          else if (name == "blank") fn = isblank; else if (name == "punct") fn = ispunct;
          else if (name == "print") fn = isprint; else if (name == "graph") fn = isgraph;
          else if (name == "cntrl") fn = iscntrl; else if (name == "xdigit") fn = isxdigit;
          if (!fn) return bad = true, -1;
          for (int ch = 0; ch < 128; ch++)
            if (fn(ch)) n.set.set(static_cast<size_t>(ch));
          continue;
        }
        if (name.size() != 1) return bad = true, -1;  // named collating elements: left to the library
        c = static_cast<unsigned char>(name[0]);
        if (kind == '=') {
          add_char(c);
          continue;
        }
      } else {
        i++;
      }
      // c is a single character; a range when "-x" follows (not "-]").
      if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
        unsigned char hi;
        if (p[i + 1] == '[' && i + 2 < p.size() && p[i + 2] == '.') {
          size_t close = p.find(".]", i + 3);
          if (close == std::string::npos || close != i + 4) return bad = true, -1;
          hi = static_cast<unsigned char>(p[i + 3]);
          i = close + 2;
        } else {
          hi = static_cast<unsigned char>(p[i + 1]);
          i += 2;
        }
        if (hi < c) return bad = true, -1;
        for (unsigned v = c; v <= hi; v++) add_char(static_cast<unsigned char>(v));
      } else {
        add_char(c);
      }
    }
    if (neg) n.set.flip();
    return add(n);
  }

  // An interval "m}", "m,}" or "m,n}" after its opening brace.
  bool interval(int &mn, int &mx) {
    auto num = [&](int &v) {
      if (i >= p.size() || !std::isdigit(static_cast<unsigned char>(p[i]))) return false;
      v = 0;
      while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) v = v * 10 + (p[i++] - '0');
      return true;
    };
    if (!num(mn)) return false;
    mx = mn;
    if (i < p.size() && p[i] == ',') {
      i++;
      if (!num(mx)) mx = -1;
    }
    const char *close = ere ? "}" : "\\}";
    if (!at(close)) return false;
    i += std::strlen(close);
    return true;
  }

  // Wraps atom a in the repetitions that follow it.
  int repeats(int a) {
    for (;;) {
      int mn, mx;
      if (i < p.size() && p[i] == '*') {
        i++, mn = 0, mx = -1;
      } else if (ere && i < p.size() && (p[i] == '+' || p[i] == '?')) {
        mn = p[i] == '+' ? 1 : 0, mx = p[i] == '+' ? -1 : 1;
        i++;
      } else if (ere && i + 1 < p.size() && p[i] == '{' && std::isdigit(static_cast<unsigned char>(p[i + 1]))) {
        i++;
        if (!interval(mn, mx)) return bad = true, -1;
      } else if (!ere && at("\\{")) {
        i += 2;
        if (!interval(mn, mx)) return bad = true, -1;
      } else {
        return a;
      }
      Node r(K_REP);
      r.min = mn, r.max = mx;
      r.kids.push_back(a);
      a = add(r);
    }
  }

  int alternation(int depth) {
    Node alt(K_ALT);
    for (;;) {
      alt.kids.push_back(concatenation(depth));
      if (bad) return -1;
      if (ere && i < p.size() && p[i] == '|') {
        i++;
        continue;
      }
      break;
    }
    if (alt.kids.size() == 1) return alt.kids[0];
    return add(alt);
  }

  int concatenation(int depth) {
    Node cat(K_CAT);
    size_t begin = i;
    while (i < p.size() && !bad) {
      if (ere && (p[i] == '|' || p[i] == ')')) break;
      if (!ere && at("\\)")) break;
      int a = atom(depth, i == begin);
      if (bad) return -1;
      a = repeats(a);
      if (bad) return -1;
      cat.kids.push_back(a);
    }
    return add(cat);
  }

  int atom(int depth, bool first) {
    char c = p[i];
    if (ere) {
      switch (c) {
        case '(': {
          i++;
          Node g(K_GROUP);
          g.group = ++t.nsub;
          g.kids.push_back(alternation(depth + 1));
          if (bad || i >= p.size() || p[i] != ')') return bad = true, -1;
          i++;
          return add(g);
        }
        case '.': i++; return add(Node(K_ANY));
        case '[': return bracket();
        case '^': i++; return add(Node(K_BOL));
        case '$': i++; return add(Node(K_EOL));
        case '*': case '+': case '?': case '{': return bad = true, -1;
        case '\\':
          if (i + 1 >= p.size()) return bad = true, -1;
          i += 2;
          if (p[i - 1] == '<') return add(Node(K_WORD_START));
          if (p[i - 1] == '>') return add(Node(K_WORD_END));
          if (std::isalnum(static_cast<unsigned char>(p[i - 1]))) return bad = true, -1;  // library operators
          return literal(static_cast<unsigned char>(p[i - 1]));
        default: i++; return literal(static_cast<unsigned char>(c));
      }
    }
    // Basic syntax.
    if (c == '\\') {
      if (i + 1 >= p.size()) return bad = true, -1;
      char d = p[i + 1];
      i += 2;
      if (d == '(') {
        Node g(K_GROUP);
        g.group = ++t.nsub;
        g.kids.push_back(alternation(depth + 1));
        if (bad || !at("\\)")) return bad = true, -1;
        i += 2;
        return add(g);
      }
      if (d >= '1' && d <= '9') {
        Node b(K_BACKREF);
        b.group = d - '0';
        if (b.group > t.nsub) return bad = true, -1;
        return add(b);
      }
      if (d == '<') return add(Node(K_WORD_START));
      if (d == '>') return add(Node(K_WORD_END));
      if (std::isalnum(static_cast<unsigned char>(d)) || d == '{' || d == '}' || d == '|' || d == '+' || d == '?' ||
          d == '`' || d == '\'')
        return bad = true, -1;
      return literal(static_cast<unsigned char>(d));
    }
    if (c == '[') return bracket();
    if (c == '.') return i++, add(Node(K_ANY));
    if (c == '^' && first) return i++, add(Node(K_BOL));
    if (c == '$' && (i + 1 == p.size() || p.compare(i + 1, 2, "\\)") == 0)) return i++, add(Node(K_EOL));
    if (c == '*' && first) return i++, literal('*');
    i++;
    return literal(static_cast<unsigned char>(c));
  }
};

// The groups inside each repetition's body, for resetting per repetition.
void collect_groups(regex_subtree &t, int n, std::vector<int> &out) {
  const Node &nd = t.nodes[static_cast<size_t>(n)];
  if (nd.k == K_GROUP) out.push_back(nd.group);
  for (int k : nd.kids) collect_groups(t, k, out);
}

bool word_char(unsigned char c) { return std::isalnum(c) || c == '_'; }

// A continuation: what remains to match after the current node.
struct Cont {
  enum Op { NODE, GROUP_END, REP_NEXT } op;
  int node;            // NODE: the node; GROUP_END: the group; REP_NEXT: the repetition
  long count, start;   // REP_NEXT: repetitions done, start of the current one
  const Cont *next;
};

struct Search {
  const regex_subtree &t;
  const char *s;
  long end;
  bool notbol;
  std::vector<long> cap, best;  // 2 per group, -1 unset
  bool found = false;
  long budget = 200000;
  // Calls of cont, repeat and match now open; each takes a few hundred bytes
  // of stack at most.
  long depth = 0;
  static constexpr long max_depth = 10000;
  Search(const regex_subtree &tree, const char *str, long e, bool nb)
      : t(tree), s(str), end(e), notbol(nb), cap(2 * (static_cast<size_t>(tree.nsub) + 1), -1), best(cap) {}

  bool better() const {
    for (size_t g = 1; g * 2 + 1 < cap.size(); g++) {
      long a0 = cap[2 * g], a1 = cap[2 * g + 1], b0 = best[2 * g], b1 = best[2 * g + 1];
      bool aset = a0 >= 0 && a1 >= 0, bset = b0 >= 0 && b1 >= 0;
      if (aset != bset) return aset;
      if (!aset) continue;
      if (a0 != b0) return a0 < b0;
      if (a1 != b1) return a1 > b1;
    }
    return false;
  }

  bool eq_char(unsigned char a, unsigned char b) const {
    return a == b || (t.icase && std::tolower(a) == std::tolower(b));
  }

  // Runs f one level deeper; spends the whole budget when that is too deep.
  template <class F> bool deeper(F f) {
    if (depth >= max_depth) {
      budget = -1;
      return false;
    }
    ++depth;
    bool ok = f();
    --depth;
    return ok;
  }

  // Continues with k at pos; false once the budget is spent.
  bool cont(long pos, const Cont *k) {
    return deeper([&] { return cont_here(pos, k); });
  }
  bool cont_here(long pos, const Cont *k) {
    if (--budget < 0) return false;
    if (!k) {
      if (pos == end && (!found || better())) {
        best = cap;
        found = true;
      }
      return true;
    }
    switch (k->op) {
      case Cont::NODE: return match(k->node, pos, k->next);
      case Cont::GROUP_END: {
        long old = cap[2 * static_cast<size_t>(k->node) + 1];
        cap[2 * static_cast<size_t>(k->node) + 1] = pos;
        bool ok = cont(pos, k->next);
        cap[2 * static_cast<size_t>(k->node) + 1] = old;
        return ok;
      }
      case Cont::REP_NEXT: {
        if (pos == k->start) return cont(pos, k->next);  // an empty repetition ends the loop
        return repeat(k->node, k->count, pos, k->next);
      }
    }
    return true;
  }

  bool repeat(int n, long count, long pos, const Cont *k) {
    return deeper([&] { return repeat_here(n, count, pos, k); });
  }
  bool repeat_here(int n, long count, long pos, const Cont *k) {
    const Node &r = t.nodes[static_cast<size_t>(n)];
    if (count >= r.min && !cont(pos, k)) return false;
    if (r.max >= 0 && count >= r.max) return true;
    std::vector<long> saved;
    for (int g : r.inner) {
      saved.push_back(cap[2 * static_cast<size_t>(g)]);
      saved.push_back(cap[2 * static_cast<size_t>(g) + 1]);
      cap[2 * static_cast<size_t>(g)] = cap[2 * static_cast<size_t>(g) + 1] = -1;
    }
    Cont next{Cont::REP_NEXT, n, count + 1, pos, k};
    bool ok = match(r.kids[0], pos, &next);
    size_t j = 0;
    for (int g : r.inner) {
      cap[2 * static_cast<size_t>(g)] = saved[j++];
      cap[2 * static_cast<size_t>(g) + 1] = saved[j++];
    }
    return ok;
  }

  bool match(int n, long pos, const Cont *k) {
    return deeper([&] { return match_here(n, pos, k); });
  }
  bool match_here(int n, long pos, const Cont *k) {
    if (--budget < 0) return false;
    const Node &nd = t.nodes[static_cast<size_t>(n)];
    const unsigned char here = pos < end ? static_cast<unsigned char>(s[pos]) : 0;
    switch (nd.k) {
      case K_CHAR:
        if (pos >= end || !eq_char(here, nd.c)) return true;
        return cont(pos + 1, k);
      case K_ANY:
        if (pos >= end) return true;
        return cont(pos + 1, k);
      case K_SET:
        if (pos >= end || !nd.set.test(here)) return true;
        return cont(pos + 1, k);
      case K_BOL:
        if (pos != 0 || notbol) return true;
        return cont(pos, k);
      case K_EOL:
        if (s[pos] != '\0') return true;
        return cont(pos, k);
      case K_WORD_START:
      case K_WORD_END: {
        if (pos == 0 && notbol) return true;  // a later rest: no word bracket at its start
        bool before = pos > 0 && word_char(static_cast<unsigned char>(s[pos - 1]));
        bool after = s[pos] != '\0' && word_char(static_cast<unsigned char>(s[pos]));
        if (nd.k == K_WORD_START ? (before || !after) : (!before || after)) return true;
        return cont(pos, k);
      }
      case K_GROUP: {
        size_t g = static_cast<size_t>(nd.group);
        long o0 = cap[2 * g], o1 = cap[2 * g + 1];
        cap[2 * g] = pos;
        cap[2 * g + 1] = -1;
        Cont close{Cont::GROUP_END, nd.group, 0, 0, k};
        bool ok = match(nd.kids[0], pos, &close);
        cap[2 * g] = o0;
        cap[2 * g + 1] = o1;
        return ok;
      }
      case K_CAT: {
        if (nd.kids.empty()) return cont(pos, k);
        // Chain the later items as continuations, the first matched now.
        std::vector<Cont> chain(nd.kids.size() - 1);
        const Cont *next = k;
        for (size_t j = nd.kids.size() - 1; j >= 1; j--) {
          chain[j - 1] = Cont{Cont::NODE, nd.kids[j], 0, 0, next};
          next = &chain[j - 1];
        }
        return match(nd.kids[0], pos, next);
      }
      case K_ALT:
        for (int a : nd.kids)
          if (!match(a, pos, k)) return false;
        return true;
      case K_REP: return repeat(n, 0, pos, k);
      case K_BACKREF: {
        size_t g = static_cast<size_t>(nd.group);
        long b0 = cap[2 * g], b1 = cap[2 * g + 1];
        if (b0 < 0 || b1 < 0) return true;
        long len = b1 - b0;
        if (pos + len > end) return true;
        for (long j = 0; j < len; j++)
          if (!eq_char(static_cast<unsigned char>(s[pos + j]), static_cast<unsigned char>(s[b0 + j]))) return true;
        return cont(pos + len, k);
      }
    }
    return true;
  }
};

}  // namespace

regex_subtree *regex_subtree_make(const char *pattern, bool extended, bool icase, size_t nsub) {
  auto *t = new regex_subtree;
  t->icase = icase;
  std::string p = pattern;
  Parser ps(p, extended, icase, *t);
  t->root = ps.alternation(0);
  if (ps.bad || ps.i != p.size() || static_cast<size_t>(t->nsub) != nsub || t->nsub == 0) {
    delete t;
    return nullptr;
  }
  for (Node &n : t->nodes)
    if (n.k == K_REP) {
      std::vector<int> inner;
      collect_groups(*t, n.kids[0], inner);
      n.inner = inner;
    }
  return t;
}

void regex_subtree_free(regex_subtree *t) { delete t; }

bool regex_subtree_spans(const regex_subtree *t, const char *string, int notbol, size_t nmatch,
                         regmatch_t pmatch[]) {
  Search s(*t, string, static_cast<long>(pmatch[0].rm_eo), notbol != 0);
  const long so = pmatch[0].rm_so;
  s.match(t->root, so, nullptr);
  if (s.budget < 0 || !s.found) return false;
  for (size_t g = 1; g < nmatch; g++) {
    if (g > static_cast<size_t>(t->nsub) || s.best[2 * g] < 0 || s.best[2 * g + 1] < 0) {
      pmatch[g].rm_so = pmatch[g].rm_eo = -1;
    } else {
      pmatch[g].rm_so = static_cast<regoff_t>(s.best[2 * g]);
      pmatch[g].rm_eo = static_cast<regoff_t>(s.best[2 * g + 1]);
    }
  }
  return true;
}
