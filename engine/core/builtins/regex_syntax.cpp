/*
 * regex_syntax.cpp — a backtracking regular-expression engine whose
 * operators are chosen by a word of syntax bits, and grep over it.
 *
 * The compiler reads the pattern once into a tree (which bytes are
 * operators depends on the syntax word set last), then lays the tree out as
 * a program of simple instructions: byte tests, assertions, register marks
 * and branch points.  The matcher runs the program at one position with a
 * stack of alternatives and returns the first match in backtracking order
 * (alternatives left to right, repetitions longest first), not the longest.
 * Repetitions of a single-byte test run as one greedy instruction that
 * gives back one byte at a time, so they keep one stack entry however long
 * the run; other repetitions keep one alternative per pass, and the stack is
 * bounded (4100 alternatives; beyond that the match reports -2).  Loops
 * whose body can match the empty string stop when a pass consumes nothing.
 * The program size is bounded as if every branch were a signed 16-bit jump;
 * a larger pattern is "Regular expression too complex".  Backtracking can
 * take time exponential in the text ("(a*)*$" against a run of a's and a
 * "b"), so the matcher looks for a waiting interrupt every 2^16 steps.
 */
#include "core/builtins/regex_syntax.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"

namespace {

// Read once per compilation, when S_re_compile_pattern copies it into the Parser. Changing it
// later leaves programs that are already compiled as they were.
int regexp_syntax = 0;
// Counts entries on the matcher's stack, not passes over the text: a greedy single-byte run takes
// one entry, while a starred group takes one for each pass still open to backtracking.
constexpr int max_alternatives = 4100;
constexpr int max_pending_jumps = 100;
constexpr int max_open_groups = 99;
constexpr long max_program_bytes = 32767;

// Word characters: letters and digits only.
bool word_char(unsigned char c) { return std::isalnum(c) && c < 128; }

// OP_WORDCHAR and OP_NOTWORDCHAR sit among the assertions but consume a byte, so nullable(),
// single_byte() and the fastmap treat them like OP_CHAR. A new operator needs a case in
// Matcher::run and, if it consumes a byte, in those places too.
enum Op : unsigned char {
  OP_MATCH, OP_CHAR, OP_ANY, OP_SET, OP_BOL, OP_EOL, OP_BUFBEG, OP_BUFEND, OP_WORDBEG, OP_WORDEND,
  OP_WORDBOUND, OP_NOTWORDBOUND, OP_WORDCHAR, OP_NOTWORDCHAR, OP_SAVE_START, OP_SAVE_END,
  OP_BACKREF, OP_JMP, OP_SPLIT, OP_STAR1, OP_MARK, OP_CHECK
};

// Jump targets are indexes into Program::code, not offsets from the instruction, so code may be
// appended freely but not moved once a target is filled in.
struct Inst {
  Op op;
  int a = 0;  // byte, set index, register, mark slot, or first target
  int b = 0;  // second target; for STAR1 the test op
  int c = 0;  // for STAR1: the test operand
};

// The compiled form that hides behind s_re_pattern_buffer::buffer. Matching reads it without
// changing it; positions reached so far live in Matcher::run.
struct Program {
  std::vector<Inst> code;
  std::vector<std::array<bool, 256>> sets;
  // Number of slots given out for loops whose body can match nothing; run() adds this many
  // integers to its saved state.
  int marks = 0;
  // Set by a numbered group or a back-reference. While it is false, S_re_match_2 reports the whole
  // match and -1 for the other registers.
  bool uses_registers = false;
  // Borrowed from the caller's buffer, with null meaning that bytes compare as they are. Literals
  // are translated at compile time and text bytes at match time, so both sides must use the same
  // table.
  const unsigned char *translate = nullptr;
};

// ---- the tree ----------------------------------------------------------
enum NodeKind { N_EMPTY, N_CHAR, N_ANY, N_SET, N_ASSERT, N_GROUP, N_BACKREF, N_CAT, N_ALT, N_STAR, N_PLUS, N_QUEST };

struct Node {
  NodeKind kind;
  // The meaning follows the kind. A group past the ninth holds -1, which still groups but records
  // no span.
  int value = 0;  // byte, set index, assertion op, register (or -1), back-reference
  std::vector<std::unique_ptr<Node>> kids;
};
using NodeP = std::unique_ptr<Node>;

NodeP node(NodeKind k, int v = 0) {
  NodeP n(new Node);
  n->kind = k;
  n->value = v;
  return n;
}

// Thrown from deep in the recursive parse and caught in S_re_compile_pattern, which hands the text
// to its caller. It must therefore point at a string literal or other storage that outlives the
// throw.
struct CompileError {
  const char *text;
};

// Token kinds of the reader.
enum Tok { T_END, T_CHAR, T_ANY, T_CARET, T_DOLLAR, T_STAR, T_PLUS, T_QUEST, T_ALT, T_OPEN, T_CLOSE,
           T_SET, T_BACKREF, T_ASSERT, T_WORDCHAR, T_NOTWORDCHAR };

struct Token {
  Tok kind;
  int value = 0;
};

// Returns 16 for a byte that is no hexadecimal digit, so callers test for a result above 15.
int hexval(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 16;
}

// Recursive descent over a counted byte range, so a zero byte is an ordinary character. parse_alt
// reads a level, parse_alternatives the branches in it and parse_seq one branch, which calls
// parse_alt again for a group. Functions that meet a token belonging to an outer level put i back
// before returning, so the outer level reads it again.
struct Parser {
  const unsigned char *p;
  long n, i = 0;
  int syntax;
  Program *prog;
  int next_register = 1, open_groups = 0, pending_jumps = 0;
  long bytes = 0;  // program size in the byte encoding
  bool ended_after_alt = false;  // the last alternation ended with an empty alternative

  // Charges an item against the size limit as it is parsed. The total is an estimate kept apart
  // from the Inst vector: a plus loop lays its body out twice but is charged for the body once.
  void grow(long k) {
    bytes += k;
    if (bytes > max_program_bytes) throw CompileError{"Regular expression too complex"};
  }

  // The escape sequence of bit 64 after a backslash and the byte c, read
  // from position i on; -1 when c is not an escape letter.
  int escape(int c) {
    // Lowercase v is absent because read_token takes it as a two-digit back-reference before
    // calling here.
    switch (c) {
      case 'a': case 'A': return 7;
      case 'b': case 'B': return 8;
      case 'f': case 'F': return 12;
      case 'n': case 'N': return 10;
      case 'r': case 'R': return 13;
      case 't': case 'T': return 9;
      case 'V': return 11;
      case 'x': case 'X': {
        // Exactly two digits are taken: \x41 gives 4 * 16 + 1 = 65, and a third digit is left as
        // the next character.
        if (i + 2 > n) throw CompileError{"Bad hexadecimal number"};
        int h1 = hexval(p[i]), h2 = hexval(p[i + 1]);
        if (h1 > 15 || h2 > 15) throw CompileError{"Bad hexadecimal number"};
        i += 2;
        return h1 * 16 + h2;
      }
      default: return -1;
    }
  }

  // Reads the next token; peek leaves the position unchanged.
  Token read(bool peek = false) {
    long save = i;
    Token t = read_token();
    if (peek) i = save;
    return t;
  }

  // Classifies one or two pattern bytes by the syntax word and moves i past them. It knows nothing
  // of context, so a caret, dollar or star comes back as an operator token and parse_seq decides
  // whether it stands for itself.
  Token read_token() {
    if (i >= n) return {T_END};
    int c = p[i++];
    if (c != '\\') {
      switch (c) {
        case '(': return (syntax & S_RE_NO_BK_PARENS) ? Token{T_OPEN} : Token{T_CHAR, c};
        case ')': return (syntax & S_RE_NO_BK_PARENS) ? Token{T_CLOSE} : Token{T_CHAR, c};
        case '|': return (syntax & S_RE_NO_BK_VBAR) ? Token{T_ALT} : Token{T_CHAR, c};
        case '+': return (syntax & S_RE_BK_PLUS_QM) ? Token{T_CHAR, c} : Token{T_PLUS};
        case '?': return (syntax & S_RE_BK_PLUS_QM) ? Token{T_CHAR, c} : Token{T_QUEST};
        case '\n': return (syntax & S_RE_NEWLINE_OR) ? Token{T_ALT} : Token{T_CHAR, c};
        case '*': return {T_STAR};
        case '.': return {T_ANY};
        case '[': return {T_SET};
        case '^': return {T_CARET, c};
        case '$': return {T_DOLLAR, c};
        default: return {T_CHAR, c};
      }
    }
    if (i >= n) throw CompileError{"Regular expression ends prematurely"};
    c = p[i++];
    // The mirror of the table above: for these five bytes the syntax word makes one of the plain
    // and the escaped form an operator, and the other one the literal byte.
    switch (c) {
      case '(': return (syntax & S_RE_NO_BK_PARENS) ? Token{T_CHAR, c} : Token{T_OPEN};
      case ')': return (syntax & S_RE_NO_BK_PARENS) ? Token{T_CHAR, c} : Token{T_CLOSE};
      case '|': return (syntax & S_RE_NO_BK_VBAR) ? Token{T_CHAR, c} : Token{T_ALT};
      case '+': return (syntax & S_RE_BK_PLUS_QM) ? Token{T_PLUS} : Token{T_CHAR, c};
      case '?': return (syntax & S_RE_BK_PLUS_QM) ? Token{T_QUEST} : Token{T_CHAR, c};
      default: break;
    }
    if (c >= '1' && c <= '9') return {T_BACKREF, c - '0'};
    if (c == '0') throw CompileError{"Bad match register number"};
    // Tested before the ANSI escapes, so with both features on \b is a word boundary; it becomes
    // the backspace byte 8 once S_RE_NO_GNU_EXTENSIONS is set.
    if (!(syntax & S_RE_NO_GNU_EXTENSIONS)) {
      switch (c) {
        case 'w': return {T_WORDCHAR};
        case 'W': return {T_NOTWORDCHAR};
        case '<': return {T_ASSERT, OP_WORDBEG};
        case '>': return {T_ASSERT, OP_WORDEND};
        case 'b': return {T_ASSERT, OP_WORDBOUND};
        case 'B': return {T_ASSERT, OP_NOTWORDBOUND};
        case '`': return {T_ASSERT, OP_BUFBEG};
        case '\'': return {T_ASSERT, OP_BUFEND};
        default: break;
      }
    }
    if (syntax & S_RE_ANSI_HEX) {
      if (c == 'v') {
        if (i + 2 > n) throw CompileError{"Regular expression ends prematurely"};
        int d1 = p[i], d2 = p[i + 1];
        if (!std::isdigit(d1) || !std::isdigit(d2)) throw CompileError{"Bad match register number"};
        i += 2;
        // For example \v30 is 3 + 10 * 0 = register 3, while \v03 is 0 + 10 * 3 = 30 and is
        // rejected below.
        int reg = (d1 - '0') + 10 * (d2 - '0');  // the second digit is the tens digit
        if (reg < 1 || reg > 9) throw CompileError{"Bad match register number"};
        return {T_BACKREF, reg};
      }
      int e = escape(c);
      if (e >= 0) return {T_CHAR, e};
    }
    // An escaped byte with no special meaning stands for itself, which is how \* and \. and a
    // doubled backslash become literals.
    return {T_CHAR, c};
  }

  // With S_RE_CONTEXT_INDEP_OPS a misplaced operator is an error; without it this returns and the
  // caller adds the operator's byte as a literal.
  void bad_place() {
    if (syntax & S_RE_CONTEXT_INDEP_OPS) throw CompileError{"Badly placed special character"};
  }

  // Whether a '$' just read stands at the end of the pattern, before an
  // alternation or before a group's close.
  bool dollar_is_anchor() {
    long save = i;
    Token t;
    try {
      t = read_token();
    } catch (const CompileError &) {
      i = save;
      return false;
    }
    i = save;
    return t.kind == T_END || t.kind == T_ALT || (t.kind == T_CLOSE && open_groups > 0);
  }

  // Matching looks a set up by the translated text byte, so the translated form of a member has to
  // be present. With a lowercasing table, member A marks both A and a, and a text byte A is found
  // under a.
  void set_member(std::array<bool, 256> &set, int c) {
    set[c] = true;
    if (prog->translate) set[prog->translate[c]] = true;
  }

  // A set after '['.
  NodeP parse_set() {
    std::array<bool, 256> set{};
    bool negate = false;
    if (i < n && p[i] == '^') {
      negate = true;
      i++;
    }
    // A close bracket in first place is a member, so []a] holds the two bytes ] and a, and [^]]
    // matches whatever is not a close bracket.
    bool first = true;
    // One member or range end. Under S_RE_ANSI_HEX a backslash escapes the next byte, which is the
    // byte itself when it is no escape letter; otherwise the backslash is a plain member.
    auto member = [&]() -> int {
      if (i >= n) throw CompileError{"Regular expression ends prematurely"};
      int c = p[i++];
      if (c == '\\' && (syntax & S_RE_ANSI_HEX)) {
        if (i >= n) throw CompileError{"Regular expression ends prematurely"};
        int q = p[i++];
        int e = escape(q);
        return e >= 0 ? e : q;
      }
      return c;
    };
    for (;;) {
      if (i >= n) throw CompileError{"Regular expression ends prematurely"};
      if (!first && p[i] == ']') {
        i++;
        break;
      }
      first = false;
      int lo = member();
      // A dash just before the close bracket is a member, not a range: [a-] holds a and the dash.
      if (i + 1 < n && p[i] == '-' && p[i + 1] != ']') {
        i++;
        int hi = member();
        // A range written backwards shrinks to its first byte, so [z-a] matches z alone.
        if (hi < lo) hi = lo;
        for (int c = lo; c <= hi; c++) set_member(set, c);
      } else {
        set_member(set, lo);
      }
    }
    // Done after the translated forms are in, so that negating [A] under a lowercasing table
    // excludes both cases.
    if (negate)
      for (auto &b : set) b = !b;
    prog->sets.push_back(set);
    grow(33);
    return node(N_SET, static_cast<int>(prog->sets.size() - 1));
  }

  // One sequence, up to an alternation, a group close or the end.  With
  // bit 8 (tight_anchors) a valid '$', and a '^' at the start of a later
  // alternative, end it too: the anchors then belong to the level outside
  // the alternation.
  NodeP parse_seq(bool tight_anchors, bool caret_returns) {
    NodeP cat = node(N_CAT);
    // Decides what a repetition does: at the start it is a literal, after an atom it wraps that
    // atom, and after an anchor it is dropped. So *a begins with a literal star, while ^*a means
    // the same as ^a.
    enum { AT_START, AFTER_ANCHOR, AFTER_ATOM } last = AT_START;
    for (;;) {
      long save = i;
      Token t = read_token();
      switch (t.kind) {
        case T_END:
        case T_ALT:
        case T_CLOSE:
          i = save;
          return cat;
        case T_CARET:
          if (last == AT_START && cat->kids.empty() && !tight_anchors) {
            cat->kids.push_back(node(N_ASSERT, OP_BOL));
            // The tight case below hands the caret back unread. For a|^b it ends the empty second
            // branch, and parse_alt then reads the caret as an anchor that follows the
            // alternation.
            grow(1);
          } else if (last == AT_START && cat->kids.empty() && tight_anchors && caret_returns) {
            i = save;
            return cat;
          } else {
            bad_place();
            cat->kids.push_back(node(N_CHAR, '^'));
            grow(2);
          }
          last = AFTER_ANCHOR;
          break;
        case T_DOLLAR:
          if (dollar_is_anchor()) {
            if (tight_anchors) {
              i = save;
              return cat;
            }
            cat->kids.push_back(node(N_ASSERT, OP_EOL));
            grow(1);
          } else {
            bad_place();
            cat->kids.push_back(node(N_CHAR, '$'));
            grow(2);
          }
          last = AFTER_ANCHOR;
          break;
        case T_STAR:
        case T_PLUS:
        case T_QUEST:
          if (last == AT_START) {
            bad_place();
            cat->kids.push_back(node(N_CHAR, t.kind == T_STAR ? '*' : t.kind == T_PLUS ? '+' : '?'));
            grow(2);
            last = AFTER_ATOM;
          } else if (last == AFTER_ATOM) {
            NodeP rep = node(t.kind == T_STAR ? N_STAR : t.kind == T_PLUS ? N_PLUS : N_QUEST);
            // The repetition takes the last item out of the sequence and goes back in its place,
            // so in ab* the star holds b alone and in a** the outer star holds the inner one.
            rep->kids.push_back(std::move(cat->kids.back()));
            cat->kids.back() = std::move(rep);
            grow(t.kind == T_PLUS ? 9 : 6);
          }
          break;  // after an anchor the repetition is ignored
        case T_OPEN: {
          if (open_groups >= max_open_groups) throw CompileError{"Regular expression too complex"};
          // The number is taken before the contents are parsed, so groups count by their opening
          // parenthesis: in ((a)b) the outer group is 1 and the inner one 2.
          int reg = next_register <= 9 ? next_register++ : -1;
          if (reg > 0) prog->uses_registers = true;
          open_groups++;
          NodeP g = node(N_GROUP, reg);
          g->kids.push_back(parse_alt());
          Token c = read_token();
          // parse_alt also stops at the end of the pattern, so this is where an unclosed group is
          // reported. A stray close at the outermost level is caught in S_re_compile_pattern
          // instead.
          if (c.kind != T_CLOSE) throw CompileError{"Badly placed parenthesis"};
          open_groups--;
          if (reg > 0) grow(4);
          cat->kids.push_back(std::move(g));
          last = AFTER_ATOM;
          break;
        }
        case T_CHAR:
          // Stored already translated, because Matcher::test compares it with a translated text
          // byte.
          cat->kids.push_back(node(N_CHAR, prog->translate ? prog->translate[t.value] : t.value));
          grow(2);
          last = AFTER_ATOM;
          break;
        case T_ANY:
          cat->kids.push_back(node(N_ANY));
          grow(1);
          last = AFTER_ATOM;
          break;
        case T_SET:
          cat->kids.push_back(parse_set());
          last = AFTER_ATOM;
          break;
        case T_BACKREF:
          prog->uses_registers = true;
          cat->kids.push_back(node(N_BACKREF, t.value));
          grow(2);
          last = AFTER_ATOM;
          break;
        case T_WORDCHAR:
        case T_NOTWORDCHAR:
          // Kept as N_ASSERT for its operator value although it consumes a byte; nullable() and
          // single_byte() pick these two out by value.
          cat->kids.push_back(node(N_ASSERT, t.kind == T_WORDCHAR ? OP_WORDCHAR : OP_NOTWORDCHAR));
          grow(1);
          last = AFTER_ATOM;
          break;
        case T_ASSERT:
          cat->kids.push_back(node(N_ASSERT, t.value));
          grow(1);
          last = AFTER_ATOM;
          break;
      }
    }
  }

  // Alternatives of sequences.
  NodeP parse_alternatives(bool tight_anchors) {
    NodeP alt = node(N_ALT);
    alt->kids.push_back(parse_seq(tight_anchors, false));
    int pending = 0;
    // Cleared after the first sequence because a group inside that sequence runs this function too
    // and may have left the flag set.
    ended_after_alt = false;
    for (;;) {
      long save = i;
      Token t = read_token();
      if (t.kind != T_ALT) {
        i = save;
        break;
      }
      // Counts the branches of alternations still being parsed, nested ones together. Two groups
      // side by side with 60 bars each are accepted, but a group with 60 bars inside the last
      // branch of an alternation with 60 goes over 100.
      if (++pending_jumps > max_pending_jumps) throw CompileError{"Regular expression too complex"};
      pending++;
      grow(6);
      alt->kids.push_back(parse_seq(tight_anchors, true));
      ended_after_alt = alt->kids.back()->kids.empty();
    }
    pending_jumps -= pending;
    // A lone branch is returned bare, so no branch point is laid out and a leading anchor can be
    // the program's first instruction, which S_re_compile_fastmap looks for.
    if (alt->kids.size() == 1) return std::move(alt->kids[0]);
    return alt;
  }

  // A whole level: the pattern or a group's contents.
  NodeP parse_alt() {
    if (!(syntax & S_RE_TIGHT_VBAR)) return parse_alternatives(false);
    // Alternation binds tighter than the anchors: the level is a sequence of
    // anchors and alternations.
    NodeP cat = node(N_CAT);
    // A caret is an anchor only while this holds. Once something else has been parsed, the caret
    // goes to parse_seq, which treats it as a misplaced operator.
    bool at_start = true;
    for (;;) {
      long save = i;
      Token t = read_token();
      if (t.kind == T_CARET && at_start) {
        cat->kids.push_back(node(N_ASSERT, OP_BOL));
        grow(1);
        at_start = false;
        continue;
      }
      if (t.kind == T_DOLLAR && dollar_is_anchor()) {
        cat->kids.push_back(node(N_ASSERT, OP_EOL));
        grow(1);
        at_start = false;
        continue;
      }
      if (t.kind == T_END || t.kind == T_CLOSE) {
        i = save;
        return cat;
      }
      i = save;
      cat->kids.push_back(parse_alternatives(true));
      if (i == save) {  // cannot happen; consume the token as a literal byte
        read_token();
        cat->kids.push_back(node(N_CHAR, t.value));
      }
      // True when the last branch came out empty, as in a|^b under the tight syntax: the level
      // becomes the alternation of a and nothing, then the anchor, then b.
      at_start = ended_after_alt;
    }
  }
};

// ---- laying out the program ----------------------------------------------
bool nullable(const Node *n) {
  switch (n->kind) {
    case N_CHAR: case N_ANY: case N_SET: return false;
    case N_ASSERT: return n->value != OP_WORDCHAR && n->value != OP_NOTWORDCHAR;
    case N_BACKREF: return true;
    case N_GROUP: case N_PLUS: return nullable(n->kids[0].get());
    case N_STAR: case N_QUEST: case N_EMPTY: return true;
    case N_CAT:
      for (auto &k : n->kids)
        if (!nullable(k.get())) return false;
      return true;
    case N_ALT:
      for (auto &k : n->kids)
        if (nullable(k.get())) return true;
      return false;
  }
  return true;
}

// Walks the tree and appends instructions. Targets that lie ahead are filled in afterwards through
// the index emit() returned; a reference into the vector would not survive a later push_back.
struct Emitter {
  Program *prog;
  int emit(Op op, int a = 0, int b = 0, int c = 0) {
    prog->code.push_back(Inst{op, a, b, c});
    return static_cast<int>(prog->code.size() - 1);
  }
  int here() const { return static_cast<int>(prog->code.size()); }

  bool single_byte(const Node *n) {
    return n->kind == N_CHAR || n->kind == N_ANY || n->kind == N_SET ||
           (n->kind == N_ASSERT && (n->value == OP_WORDCHAR || n->value == OP_NOTWORDCHAR));
  }

  // Lays out zero or more passes. For (ab)* the result is 0 SPLIT 1,6; 1 SAVE_START; 2 CHAR a; 3
  // CHAR b; 4 SAVE_END; 5 JMP 0, with 6 as the way out. The matcher follows the first target and
  // stacks the second, so another pass is tried before leaving.
  void loop(const Node *body) {
    if (single_byte(body)) {
      Op test = body->kind == N_CHAR ? OP_CHAR : body->kind == N_ANY ? OP_ANY
                : body->kind == N_SET ? OP_SET : static_cast<Op>(body->value);
      emit(OP_STAR1, 0, test, body->value);
      return;
    }
    int top = emit(OP_SPLIT);
    prog->code[top].a = here();
    // The mark records where a pass began and the check fails if it ended there. That failure
    // backtracks to an earlier alternative, at the latest the loop's own exit, with the registers
    // as they were before the empty pass.
    bool guard = nullable(body);
    int slot = guard ? prog->marks++ : 0;
    if (guard) emit(OP_MARK, slot);
    gen(body);
    if (guard) emit(OP_CHECK, slot);
    emit(OP_JMP, top);
    prog->code[top].b = here();
  }

  void gen(const Node *n) {
    switch (n->kind) {
      case N_EMPTY: break;
      case N_CHAR: emit(OP_CHAR, n->value); break;
      case N_ANY: emit(OP_ANY); break;
      case N_SET: emit(OP_SET, n->value); break;
      case N_ASSERT: emit(static_cast<Op>(n->value)); break;
      case N_BACKREF: emit(OP_BACKREF, n->value); break;
      case N_GROUP:
        // Groups past the ninth have the value -1 and emit their contents with no marks.
        if (n->value > 0) emit(OP_SAVE_START, n->value);
        gen(n->kids[0].get());
        if (n->value > 0) emit(OP_SAVE_END, n->value);
        break;
      case N_CAT:
        for (auto &k : n->kids) gen(k.get());
        break;
      case N_ALT: {
        std::vector<int> ends;
        // The last branch needs no split because nothing follows it. For a|b the layout is 0 SPLIT
        // 1,3; 1 CHAR a; 2 JMP 4; 3 CHAR b, and the jumps are aimed at 4 once the end is known.
        for (size_t k = 0; k < n->kids.size(); k++) {
          if (k + 1 < n->kids.size()) {
            int split = emit(OP_SPLIT);
            prog->code[split].a = here();
            gen(n->kids[k].get());
            ends.push_back(emit(OP_JMP));
            prog->code[split].b = here();
          } else {
            gen(n->kids[k].get());
          }
        }
        for (int e : ends) prog->code[e].a = here();
        break;
      }
      case N_STAR: loop(n->kids[0].get()); break;
      // One required pass, then a loop over a second copy of the body. Both copies write the same
      // registers, so a group reports its latest pass.
      case N_PLUS:
        gen(n->kids[0].get());
        loop(n->kids[0].get());
        break;
      case N_QUEST: {
        int split = emit(OP_SPLIT);
        prog->code[split].a = here();
        // The body is the preferred target, so the optional item is tried before it is skipped.
        gen(n->kids[0].get());
        prog->code[split].b = here();
        break;
      }
    }
  }
};

// ---- matching -------------------------------------------------------------
struct Matcher {
  const Program &prog;
  const unsigned char *text;
  int size;   // the whole text
  int limit;  // bytes past this are not consumed
  unsigned char tr(unsigned char c) const { return prog.translate ? prog.translate[c] : c; }

  bool test(Op op, int operand, int pos) const {
    if (pos >= limit) return false;
    unsigned char c = tr(text[pos]);
    switch (op) {
      case OP_CHAR: return c == operand;
      case OP_ANY: return c != '\n';
      case OP_SET: return prog.sets[operand][c];
      // Word tests read the raw byte, not the translated one, as word_before and word_after do.
      case OP_WORDCHAR: return word_char(text[pos]);
      case OP_NOTWORDCHAR: return !word_char(text[pos]);
      default: return false;
    }
  }
  bool word_before(int pos) const { return pos > 0 && word_char(text[pos - 1]); }
  bool word_after(int pos) const { return pos < size && word_char(text[pos]); }

  // A choice to come back to. state is the offset in saved where the copy of the registers and
  // marks belonging to this entry begins.
  struct Entry {
    int pc, pos, min, state;  // min >= 0: a greedy single-byte run giving back bytes
  };

  // Length of the match at pos, -1, or -2 when the stack overflows.
  int run(int start, int *regs_out) {
    // The layout is group starts, then group ends, then loop marks, with -1 for unset. Slot 0 of
    // the first two parts is free for the whole match because groups count from 1.
    const int nstate = 2 * S_RE_NREGS + prog.marks;
    std::vector<int> state(static_cast<size_t>(nstate), -1);
    std::vector<Entry> stack;
    std::vector<int> saved;
    // Copies the whole state, so a failed branch cannot leave half-written registers behind.
    // Copies lie end to end in saved, in the same order as the entries, which lets a pop cut the
    // vector back to the entry's offset.
    auto push = [&](int pc, int pos, int min) {
      if (static_cast<int>(stack.size()) >= max_alternatives) return false;
      stack.push_back(Entry{pc, pos, min, static_cast<int>(saved.size())});
      saved.insert(saved.end(), state.begin(), state.end());
      return true;
    };
    int pc = 0, pos = start;
    unsigned steps = 0;
    for (;;) {
      // The vectors above are released as the interrupt unwinds.
      if ((++steps & 0xffffu) == 0 && SignalPending) process_signal();
      const Inst &in = prog.code[static_cast<size_t>(pc)];
      bool ok = true;
      switch (in.op) {
        case OP_MATCH:
          if (regs_out) {
            std::copy(state.begin(), state.begin() + 2 * S_RE_NREGS, regs_out);
            regs_out[0] = start;
            regs_out[S_RE_NREGS] = pos;
          }
          return pos - start;
        case OP_CHAR: case OP_ANY: case OP_SET: case OP_WORDCHAR: case OP_NOTWORDCHAR:
          ok = test(in.op, in.a, pos);
          if (ok) pos++, pc++;
          break;
        // The assertions advance pc even when they fail; that is harmless because a failure
        // replaces pc from the stack or ends the match.
        case OP_BOL: ok = pos == 0 || text[pos - 1] == '\n'; pc++; break;
        case OP_EOL: ok = pos == size || text[pos] == '\n'; pc++; break;
        case OP_BUFBEG: ok = pos == 0; pc++; break;
        case OP_BUFEND: ok = pos == size; pc++; break;
        case OP_WORDBEG: ok = word_after(pos) && !word_before(pos); pc++; break;
        case OP_WORDEND: ok = word_before(pos) && !word_after(pos); pc++; break;
        case OP_WORDBOUND:
          // Both ends of the text count as boundaries whatever byte stands there, even in an empty
          // text; the opposite test below fails at those places.
          ok = pos == 0 || pos == size || word_before(pos) != word_after(pos);
          pc++;
          break;
        case OP_NOTWORDBOUND:
          ok = pos != 0 && pos != size && word_before(pos) == word_after(pos);
          pc++;
          break;
        case OP_SAVE_START: state[static_cast<size_t>(in.a)] = pos; pc++; break;
        case OP_SAVE_END: state[static_cast<size_t>(S_RE_NREGS + in.a)] = pos; pc++; break;
        case OP_BACKREF: {
          int s = state[static_cast<size_t>(in.a)], e = state[static_cast<size_t>(S_RE_NREGS + in.a)];
          // A group that has not taken part fails here rather than matching nothing. The end can
          // lie before the start when a repeated group has been entered again but not yet closed,
          // and that fails too. A group that matched nothing has length 0 and succeeds.
          if (s < 0 || e < s) {
            ok = false;
            break;
          }
          int len = e - s;
          if (pos + len > limit) {
            ok = false;
            break;
          }
          // Both sides are translated, so under a lowercasing table (a)\1 matches aA.
          for (int k = 0; k < len && ok; k++) ok = tr(text[s + k]) == tr(text[pos + k]);
          if (ok) pos += len, pc++;
          break;
        }
        case OP_JMP: pc = in.a; break;
        case OP_SPLIT:
          if (!push(in.b, pos, -1)) return -2;
          pc = in.a;
          break;
        case OP_STAR1: {
          // Takes the longest run first and stacks one entry to shorten it. On aaa from position
          // 0, a* goes on at 3 with an entry for 2 and a minimum of 0; failures then resume at 2,
          // 1 and 0. An empty run stacks nothing.
          int end = pos;
          while (test(static_cast<Op>(in.b), in.c, end)) end++;
          if (end > pos && !push(pc + 1, end - 1, pos)) return -2;
          pos = end;
          pc++;
          break;
        }
        case OP_MARK: state[static_cast<size_t>(2 * S_RE_NREGS + in.a)] = pos; pc++; break;
        case OP_CHECK: ok = state[static_cast<size_t>(2 * S_RE_NREGS + in.a)] != pos; pc++; break;
      }
      if (ok) continue;
      // Resume the most recent alternative.
      if (stack.empty()) return -1;
      Entry e = stack.back();
      stack.pop_back();
      // The registers go back to what they were when the choice was made, and cutting saved keeps
      // it in step with the stack.
      std::copy(saved.begin() + e.state, saved.begin() + e.state + nstate, state.begin());
      saved.resize(static_cast<size_t>(e.state));
      pc = e.pc;
      pos = e.pos;
      // Must follow the restore and the resize: push copies the current state to the end of saved,
      // and the shorter run needs the same state as the one just taken.
      if (e.min >= 0 && e.pos > e.min) push(e.pc, e.pos - 1, e.min);  // room was just freed
    }
  }
};

// The public struct types the field as char *, but it holds a Program object and not pattern
// bytes, so copying or freeing it as raw memory breaks it.
Program *program_of(s_re_pattern_buffer *buf) { return reinterpret_cast<Program *>(buf->buffer); }

// First-byte map: the bytes that can begin a match from pc on.
void fastmap_aux(const Program &p, int pc, char *map, std::vector<char> &seen, s_re_pattern_buffer *buf,
                 bool *eol) {
  while (pc < static_cast<int>(p.code.size())) {
    // An instruction is visited once, which ends the walk on the backward jumps of loops and keeps
    // shared tails from being walked again.
    if (seen[static_cast<size_t>(pc)]) return;
    seen[static_cast<size_t>(pc)] = 1;
    const Inst &in = p.code[static_cast<size_t>(pc)];
    // Marks by the raw byte c whose translated form passes the test, following Matcher::test. The
    // marks of several paths add up, so the map may admit a byte that later fails.
    auto mark_test = [&](Op op, int a) {
      for (int c = 0; c < 256; c++) {
        unsigned char t = p.translate ? p.translate[c] : static_cast<unsigned char>(c);
        bool m = op == OP_CHAR ? t == a : op == OP_ANY ? c != '\n' : op == OP_SET ? p.sets[a][t]
                 : op == OP_WORDCHAR ? word_char(static_cast<unsigned char>(c))
                                     : !word_char(static_cast<unsigned char>(c));
        if (m) map[c] = 1;
      }
    };
    switch (in.op) {
      case OP_MATCH: case OP_BACKREF:
        // Reaching the end without consuming a byte means a match could start before any byte, so
        // the map cannot rule a position out. A back-reference is treated alike because what it
        // matches is known only at run time.
        buf->can_be_null = 1;
        return;
      case OP_CHAR: case OP_ANY: case OP_SET: case OP_WORDCHAR: case OP_NOTWORDCHAR:
        mark_test(in.op, in.a);
        return;
      case OP_EOL:
        // The end-of-line anchor holds before a newline or at the end of the text, so the newline
        // goes into the map and the end is reported through eol.
        map['\n'] = 1;
        *eol = true;
        return;
      case OP_STAR1:
        // The run may be empty, so the walk marks its bytes and goes on: a*b admits both a and b.
        mark_test(static_cast<Op>(in.b), in.c);
        pc++;
        break;
      case OP_JMP: pc = in.a; break;
      case OP_SPLIT:
        fastmap_aux(p, in.b, map, seen, buf, eol);
        pc = in.a;
        break;
      default: pc++; break;  // group marks and the other assertions are stepped over
    }
  }
}

// Shared by S_re_comp and S_re_exec, so there is one current pattern for the process and a new
// successful compile replaces it.
s_re_pattern_buffer re_comp_buf;
char re_comp_fastmap[256];
bool re_comp_compiled = false;

}  // namespace

int hex_char_to_decimal(int c) { return hexval(c); }

int S_re_set_syntax(int syntax) {
  int old = regexp_syntax;
  regexp_syntax = syntax;
  return old;
}

// Exchanges in place: the caller's value becomes the syntax in force and the previous one comes
// back in the same variable, ready to be restored by a second call.
void S_re_set_syntaxp(s_int *syntax) {
  *syntax = S_re_set_syntax(static_cast<int>(*syntax));
}

// Releases the program alone; the fastmap and translate tables stay with whoever supplied them.
// Clearing the pointer makes a second call harmless.
void S_re_free_pattern(s_re_pattern_buffer *buf) {
  delete program_of(buf);
  buf->buffer = nullptr;
  buf->allocated = buf->used = 0;
  buf->fastmap_accurate = 0;
}

// Returns null on success or a message. The buffer field must be null or hold an earlier program
// when this is called, because a successful compile deletes what it finds there.
const char *S_re_compile_pattern(const char *pattern, int size, s_re_pattern_buffer *buf) {
  auto prog = std::make_unique<Program>();
  // The pointer is kept, not the table's contents, so the table must stay alive and unchanged for
  // as long as the program is used.
  prog->translate = reinterpret_cast<const unsigned char *>(buf->translate);
  Parser ps{reinterpret_cast<const unsigned char *>(pattern), size, 0, regexp_syntax, prog.get()};
  try {
    NodeP tree = ps.parse_alt();
    // parse_alt stops at a close it has no group for, so anything left over here is an unmatched
    // close.
    if (ps.read_token().kind != T_END) throw CompileError{"Badly placed parenthesis"};
    Emitter em{prog.get()};
    em.gen(tree.get());
    em.emit(OP_MATCH);
  } catch (const CompileError &e) {
    return e.text;
  } catch (const std::bad_alloc &) {
    return "Out of memory";
  }
  // Reached only after parsing and layout have succeeded, so a bad pattern leaves the buffer with
  // its former program.
  delete program_of(buf);
  buf->uses_registers = prog->uses_registers;
  // The estimate from grow() plus one for the final match instruction, not the memory the Program
  // object takes.
  buf->used = static_cast<int>(ps.bytes + 1);
  buf->allocated = buf->used;
  buf->fastmap_accurate = 0;
  buf->buffer = reinterpret_cast<char *>(prog.release());
  return nullptr;
}

// Does nothing without a program or a map, or when the map is already current. The map must have
// room for 256 entries.
void S_re_compile_fastmap(s_re_pattern_buffer *buf) {
  Program *p = program_of(buf);
  if (!p || !buf->fastmap || buf->fastmap_accurate) return;
  std::memset(buf->fastmap, 0, 256);
  buf->can_be_null = 0;
  std::vector<char> seen(p->code.size(), 0);
  bool eol = false;
  fastmap_aux(*p, 0, buf->fastmap, seen, buf, &eol);
  // The three values steer the search: 0 means a match needs a first byte from the map, 1 that it
  // may start anywhere, 2 that apart from mapped bytes it may start at the end of the text.
  if (eol && !buf->can_be_null) buf->can_be_null = 2;
  const Op first = p->code.empty() ? OP_MATCH : p->code[0].op;
  // Looks at the first instruction alone. An anchor inside a group or one branch of an alternation
  // is preceded by a mark or a split and gives 0, which loses a shortcut but no matches.
  buf->anchor = first == OP_BUFBEG ? 2 : first == OP_BOL ? 1 : 0;
  buf->fastmap_accurate = 1;
}

// Matches at pos in the two strings taken as one. Returns the length, which may be 0, or -1 for no
// match or -2 when the stack is full; regs is written only on a match.
int S_re_match_2(s_re_pattern_buffer *buf, const char *string1, int size1, const char *string2,
                 int size2, int pos, s_re_registers *regs, int mstop) {
  Program *p = program_of(buf);
  if (!p || size1 < 0 || size2 < 0 || pos < 0 || pos > size1 + size2)
    S_error("Internal error, file %s, line %d", __FILE__, __LINE__);
  // The pieces are joined into one buffer so the matcher can look at neighbouring bytes across the
  // seam with plain indexing.
  std::string text;
  text.reserve(static_cast<size_t>(size1 + size2));
  if (size1) text.append(string1, static_cast<size_t>(size1));
  if (size2) text.append(string2, static_cast<size_t>(size2));
  int size = size1 + size2;
  Matcher m{*p, reinterpret_cast<const unsigned char *>(text.data()), size,
            std::max(0, std::min(mstop, size))};
  int r[2 * S_RE_NREGS];
  int len = m.run(pos, regs ? r : nullptr);
  if (len >= 0 && regs) {
    for (int k = 0; k < S_RE_NREGS; k++) {
      // Register 0 is the whole match and is always set here; another needs both ends recorded, or
      // it reports -1 for both.
      bool set = k == 0 || (p->uses_registers && r[k] >= 0 && r[S_RE_NREGS + k] >= 0);
      regs->start[k] = set ? r[k] : -1;
      regs->end[k] = set ? r[S_RE_NREGS + k] : -1;
    }
  }
  return len;
}

int S_re_match(s_re_pattern_buffer *buf, const char *string, int size, int pos, s_re_registers *regs) {
  return S_re_match_2(buf, nullptr, 0, string, size, pos, regs, size);
}

// Tries positions from startpos through startpos + range, both included and cut to the text: start
// 0 with range 3 tries 0, 1, 2, 3, and start 5 with range -2 tries 5, 4, 3. Returns the position,
// -1 for no match, or -2 as soon as one attempt fills the stack.
int S_re_search_2(s_re_pattern_buffer *buf, const char *string1, int size1, const char *string2,
                  int size2, int startpos, int range, s_re_registers *regs, int mstop) {
  int total = size1 + size2;
  if (startpos < 0 || startpos > total) return -1;
  if (buf->fastmap && !buf->fastmap_accurate) S_re_compile_fastmap(buf);
  auto byte_at = [&](int k) -> unsigned char {
    return static_cast<unsigned char>(k < size1 ? string1[k] : string2[k - size1]);
  };
  int step = range >= 0 ? 1 : -1;
  int last = startpos + range;
  if (last > total) last = total;
  if (last < 0) last = 0;
  for (int pos = startpos;; pos += step) {
    bool try_here = true;
    // The anchor and the map only skip positions where a match cannot begin; without a current map
    // the matcher is run at each position.
    if (buf->fastmap_accurate) {
      if (buf->anchor == 2 && pos != 0) try_here = false;
      if (buf->anchor == 1 && pos != 0 && byte_at(pos - 1) != '\n') try_here = false;
      if (try_here && buf->can_be_null != 1) {
        if (pos < total) {
          unsigned char c = byte_at(pos);
          if (buf->translate) c = static_cast<unsigned char>(buf->translate[c]);
          try_here = buf->fastmap[c] != 0;
        } else {
          // There is no byte to look up at the end of the text, so the position is worth trying
          // only if an end-of-line anchor can match there.
          try_here = buf->can_be_null == 2;
        }
      }
    }
    if (try_here) {
      int r = S_re_match_2(buf, string1, size1, string2, size2, pos, regs, mstop);
      if (r >= 0) return pos;
      if (r == -2) return -2;
    }
    // Tested after the attempt so that the last position is tried too, and with equality so that
    // it serves both directions.
    if (pos == last) break;
  }
  return -1;
}

int S_re_search(s_re_pattern_buffer *buf, const char *string, int size, int startpos, int range,
                s_re_registers *regs) {
  return S_re_search_2(buf, nullptr, 0, string, size, startpos, range, regs, size);
}

const char *S_re_comp(const char *pattern) {
  // A null pattern asks to keep the current one, which succeeds if some earlier compile did.
  if (!pattern) return re_comp_compiled ? nullptr : "Out of memory";
  re_comp_buf.fastmap = re_comp_fastmap;
  const char *err = S_re_compile_pattern(pattern, static_cast<int>(std::strlen(pattern)), &re_comp_buf);
  // Not cleared on failure, since the earlier program is then still in place and usable.
  if (!err) re_comp_compiled = true;
  return err;
}

int S_re_exec(const char *string) {
  if (!re_comp_compiled) return 0;
  int len = static_cast<int>(std::strlen(string));
  // A full stack (-2) and no match (-1) both give 0 here.
  return S_re_search(&re_comp_buf, string, len, 0, len, nullptr) >= 0;
}

// Plain substring search with results in the form S_grep2 uses: 1-based start and length, or -1 in
// both. For pattern bc and text abcd that is 2 and 2. Null strings count as empty, and an empty
// pattern is found at 1 with length 0.
void S_grep_fixed(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths,
                  s_int *ignore_case) {
  std::string pat = pattern[0] ? pattern[0] : "";
  auto fold = [](std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  if (*ignore_case) pat = fold(pat);
  for (s_int k = 0; k < *n; k++) {
    std::string t = texts[k] ? texts[k] : "";
    if (*ignore_case) t = fold(t);
    size_t at = t.find(pat);
    if (at == std::string::npos) {
      starts[k] = lengths[k] = -1;
    } else {
      starts[k] = static_cast<s_int>(at) + 1;
      lengths[k] = static_cast<s_int>(pat.size());
    }
  }
}

void S_grep2(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths,
             s_int *ignore_case, s_int *syntax, s_int *fixed) {
  if (*fixed) {
    S_grep_fixed(pattern, texts, n, starts, lengths, ignore_case);
    return;
  }
  // A syntax of 1 makes bare parentheses and bars operators, a negative value gives the bits
  // themselves (-5 sets 5), and the rest mean no bits. The word stays in force after the call for
  // later compiles.
  S_re_set_syntax(*syntax == 1 ? S_RE_NO_BK_PARENS | S_RE_NO_BK_VBAR
                  : *syntax < 0 ? static_cast<int>(-*syntax) : 0);
  // Case is ignored through a translation table, so escapes keep their case.
  static char lower[256];
  for (int c = 0; c < 256; c++) lower[c] = static_cast<char>(std::tolower(c));
  // The map and the registers live in this frame, so the buffer must not outlive the call; only
  // the program inside it needs freeing.
  char map[256];
  s_re_pattern_buffer buf{};
  buf.fastmap = map;
  buf.translate = *ignore_case ? lower : nullptr;
  const char *pat = pattern[0] ? pattern[0] : "";
  if (const char *err = S_re_compile_pattern(pat, static_cast<int>(std::strlen(pat)), &buf))
    S_error("Cannot compile pattern: %s", err);
  S_re_compile_fastmap(&buf);
  s_re_registers regs;
  try {
    for (s_int k = 0; k < *n; k++) {
      const char *t = texts[k] ? texts[k] : "";
      int len = static_cast<int>(std::strlen(t));
      int at = S_re_search(&buf, t, len, 0, len, &regs);
      if (at >= 0) {
        starts[k] = at + 1;
        lengths[k] = regs.end[0] - regs.start[0];  // from the same match as the start
      } else {
        // Passes the search's own code on, so a caller can tell a text without a match (-1) from
        // one where the stack filled up (-2).
        starts[k] = at;
        lengths[k] = -1;
      }
    }
  } catch (...) {
    // Handling an interrupt during a match can unwind through this loop, and the program is held
    // by a bare pointer that no destructor frees.
    S_re_free_pattern(&buf);
    throw;
  }
  S_re_free_pattern(&buf);
}

void S_grep(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths) {
  s_int zero = 0;
  S_grep2(pattern, texts, n, starts, lengths, &zero, &zero, &zero);
}
