/*
 * tokens.cpp — the token and mode tables.
 *
 * The static tables (token names, old data-dump names, flag words) are
 * fixed; the run-time tables are built once at start-up: `tok_names` (mode
 * and token names, grown on demand by token_name), `tok_classes` (the class
 * of each number), and two caches that map classes and names back to
 * numbers.  mode_lookup answers the common mode names by their first
 * character without touching the cache.
 */
#include "core/parse/tokens.h"

#include <cstdio>
#include <cstring>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/trees.h"

/* Flag words of tokens 257..326, then -1. */
int S_token_info[] = {
    3,  11, 11, 13, 1,  3,  1,  11, 1,  11, /* 257..266 */
    11, 11, 11, 11, 11, 11, 11, 11, 11, 11, /* 267..276 */
    11, 13, 13, 11, 11, 11, 5,  5,  5,  3,  /* 277..286 */
    3,  3,  5,  5,  11, 5,  5,  5,  3,  3,  /* 287..296 */
    1,  1,  2,  5,  4,  3,  3,  5,  2,  11, /* 297..306 */
    3,  3,  1,  11, 5,  5,  0,  1,  5,  5,  /* 307..316 */
    5,  9,  1,  13, 5,  13, 11, 11, 11, 11, /* 317..326 */
    -1};

// A name's position fixes its number: the first is 257, and the 68 names reach 324 (":::").
// S_token_info is read with the same index, so inserting a name in the middle renumbers every
// later token and pairs it with another token's flags.
const char *parser_tok_names[] = {
    "name", "string", "literal", "compiled", "(", ")", "[", "]", "{", "}", ",", "!", ":",
    "addition/subtraction operator", "product/division operator", "<dummy>", "^", "-", "$",
    "comparison", "&|", "=", "<-", "->", "special (percent) operator", "@", "repeat", "if",
    "else", "break", ";", "next", "while", "for", "in", ".Call", "return", "argument",
    "system", "end-of-file", "expression", "system.function", "missing", "call", "function",
    "?", "unbalanced", "[[", "unknown", "]]", "quit", "continue", "old-comment-expr", "vector",
    "call with ...", "<<-", "graphics", "comment expression", "internal", "S.call", "S.data",
    "?", "old-comment", "continue-string", "evaluation.frame", "destination", "::", ":::",
    nullptr};

// Numbered from 257 as well, but "=" stands at 268 here and at 278 in parser_tok_names, so the
// tokens from 268 to 278 differ between the two tables. From 279 ("<-") on the positions agree
// again, and this table ends at 322.
const char *old_parser_tok_names[] = {
    "name", "string", "literal", "compiled", "(", ")", "[", "]", "{", "}", ",", "=", "!", ":",
    "addop", "*/", "<dummy>", "^", "-", "$", "logop", "&|", "<-", "->", "sp.op", "@",
    "repeat", "if", "else", "break", ";", "next", "while", "for", "in", ".Call", "return",
    "argument", "system", "end.of.file", "expression", "system.function", "missing", "call",
    "function", "?", "unbalanced", "[[", "unknown", "]]", "quit", "continue",
    "comment.expression", "vector", "call(...)", "<<-", "graphics", "arg.lvalue", "internal",
    "S.call", "S.data", "?", "comment", "comment(leftover)", "evaluation.frame", "destination",
    nullptr};

// The slots hold a mix of string literals and texts allocated by token_name;
// token_tables_initCleanup has to tell them apart before freeing.
char **tok_names = nullptr;
long n_tok_names = 0;
s_class **tok_classes = nullptr;
// Keyed by the class pointer. The stored value is the number plus one, because a lookup result of
// zero means that there is no entry; mode 0 ("NULL") is therefore stored as 1.
s_index_table *tok_mode_table = nullptr;
// Maps a name to its number plus one, for the same reason as tok_mode_table.
s_name_table *mode_name_table = nullptr;

namespace {

struct mode_name_entry {
  long number;
  const char *name;
};
// The numbers have gaps (8, 10 and 12 to 20 have no entry), and those slots of tok_names stay null
// until token_name fills them.
const mode_name_entry mode_names[] = {{0, "NULL"},      {1, "logical"},   {2, "integer"},
                                      {3, "single"},    {4, "numeric"},   {5, "character"},
                                      {6, "list"},      {7, "complex"},   {9, "raw"},
                                      {11, "any"},      {21, "structure"}};

/* The fixed names of mode_lookup, grouped by first character. */
struct fixed_name {
  const char *name;
  long number;
};
// Several spellings may share a number: "double" and "numeric" both give 4, "null" and "NULL" both
// give 0, and "function call" gives 300 like "call".
const fixed_name fixed_names[] = {
    {".Call", 292}, {"<-", 279},         {"<<-", 312},        {"=", 278},      {"NULL", 0},
    {"[", 263},     {"[[", 304},         {"any", 11},         {"argument", 294},
    {"break", 286}, {"character", 5},    {"complex", 7},      {"call", 300},
    {"double", 4},  {"expression", 297}, {"else", 285},       {"end-of-file", 296},
    {"function", 301}, {"function call", 300}, {"for", 290},  {"integer", 2},
    {"if", 284},    {"list", 6},         {"logical", 1},      {"missing", 299},
    {"numeric", 4}, {"null", 0},         {"name", 257},       {"next", 288},
    {"raw", 9},     {"repeat", 283},     {"return", 293},     {"single", 3},
    {"structure", 21}, {"system", 295},  {"while", 289},      {"{", 265}};

// Looks a name up among the fixed names (the old format has no "=").
long fixed_lookup(const char *name, bool old_format) {
  for (const fixed_name &f : fixed_names) {
    if (f.name[0] != name[0]) continue;
    // In the old numbering 278 is "&|". Skipping the entry lets old_mode_lookup go on to its own
    // table, where "=" is found at 268.
    if (old_format && f.number == 278) continue;
    if (!std::strcmp(f.name, name)) return f.number;
  }
  // Zero is a valid answer ("NULL"), so a miss has to be negative and callers test for >= 0.
  return -1;
}

long parser_tok_count() {
  long n = 0;
  while (parser_tok_names[n]) n++;
  return n;
}

// Text of a number outside the table, rebuilt on each call.
const char *out_of_range_name(long number) {
  // Eight buffers per thread are used in turn, so a returned text stays intact until the eighth
  // further call on the same thread overwrites it. A caller that needs it longer must copy it.
  static thread_local char ring[8][40];
  static thread_local int next = 0;
  char *buf = ring[next++ & 7];
  std::snprintf(buf, sizeof ring[0], "(token(%d))", static_cast<int>(number));
  return buf;
}

s_class *class_for_name(const char *name, s_evaluator *ev) {
  return make_s_class(name, Initialized ? 1 : 0, ev);
}

}  // namespace

// Must run before token_classes_init, which walks tok_names and fills the other tables. With 68
// token names n_tok_names becomes 257 + 68 = 325, so valid numbers run from 0 to 324. The zeroed
// allocation matters: a null slot means "no name yet" or "no class yet".
s_name_table *token_tables_init(s_evaluator *ev) {
  long ntok = parser_tok_count();
  n_tok_names = 257 + ntok;
  tok_names = static_cast<char **>(S_ok_calloc(static_cast<size_t>(n_tok_names), sizeof(char *), ev));
  for (long i = 0; i < ntok; i++) tok_names[257 + i] = const_cast<char *>(parser_tok_names[i]);
  for (const mode_name_entry &m : mode_names) tok_names[m.number] = const_cast<char *>(m.name);
  tok_classes =
      static_cast<s_class **>(S_ok_calloc(static_cast<size_t>(n_tok_names), sizeof(s_class *), ev));
  tok_mode_table = index_table_alloc(n_tok_names, S_FRAME_PERMANENT, ev, 1.5);
  mode_name_table = name_table_alloc(n_tok_names, S_FRAME_PERMANENT, ev, 1.5);
  return mode_name_table;
}

// Gives every named slot its class and enters that class in tok_mode_table; language tokens that
// count as modes also get a meta name, a prototype and a class-name vector. The name class is the
// static s_name_class instead of one made by name.
void token_classes_init(s_evaluator *ev) {
  for (long i = 0; i < n_tok_names; i++) {
    if (!tok_names[i]) continue;
    s_class *cls = i == S_MODE_NAME ? &s_name_class : class_for_name(tok_names[i], ev);
    tok_classes[i] = cls;
    // The range test comes first so that S_token_info is read only for tokens up to S_LAST_TOKEN.
    bool no_mode = i > 256 && (i > S_LAST_TOKEN ||
                               (S_token_info[i - S_FIRST_TOKEN] & S_TOKEN_SKIP_BY_NAME));
    // The value 306 marks a class that stands for no mode: it is 305 + 1, and 305 is the token
    // "unknown". token_class_mode turns it into -1.
    index_enter(reinterpret_cast<s_index>(cls), tok_mode_table, -1,
                no_mode ? 306 : static_cast<s_index>(i + 1), ev);
    // The basic modes (0 to 21) stop here, with a class and a table entry but no further
    // completion by this loop.
    if (i < S_FIRST_TOKEN || i > S_LAST_TOKEN || no_mode) continue;
    // Complete the class of a language mode in the permanent frame.
    long old = set_alloc(S_FRAME_PERMANENT, ev);
    size_t len = std::strlen(tok_names[i]);
    // The three extra bytes are the "C#" prefix and the terminating zero that calloc leaves:
    // "call" takes 4 + 3 = 7 bytes.
    char *meta = static_cast<char *>(S_ok_calloc(len + 3, 1, ev));
    std::memcpy(meta, "C#", 2);
    std::memcpy(meta + 2, tok_names[i], len);
    if (cls->meta_name) S_ok_free(cls->meta_name, ev);
    cls->meta_name = meta;
    if (cls == s_structure_class) cls->Virtual = 1;
    s_object *proto;
    // A name's prototype is filled in by hand and points at the text of Empty_name without copying
    // it, so that text must not be freed through the prototype.
    if (i == S_MODE_NAME) {
      proto = New_vector(ev);
      proto->mode = S_MODE_NAME;
      proto->Class = &s_name_class;
      proto->length = 1;
      proto->value.name = const_cast<char *>(Empty_name->text);
      proto->frame = cons_frame;
    } else {
      proto = alcvec(i, min_length(i), ev);
      incr_ref_count(proto, 0, cons_frame, ev);
    }
    cls->prototype = proto;
    if (!cls->vec) {
      cls->vec = STRING_VECTOR(cls->name, ev);
      set_perm_ref(cls->vec, cons_frame, ev);
    }
    cls->complete = 1;
    // The previous allocation frame is put back on each pass; otherwise whatever is allocated
    // after the loop would land in the permanent frame.
    set_alloc(old, ev);
  }
}

// Points the slot, the class-to-mode table and, when it exists, All_classes back at the static
// name class. The 258 entered is 257 + 1, the usual offset.
void token_classes_reset(s_evaluator *ev) {
  tok_classes[S_MODE_NAME] = &s_name_class;
  index_enter(reinterpret_cast<s_index>(&s_name_class), tok_mode_table, -1, 258, ev);
  if (All_classes)
    name_enter(make_name("name", ev), All_classes, -1, reinterpret_cast<s_index>(&s_name_class),
               ev);
}

const char *token_name(long number, s_evaluator *ev) {
  // tok_names is tested as well because token_tables_initCleanup clears it but leaves n_tok_names
  // as it was, so a number can pass the range test when there is no table.
  if (number < 0 || number >= n_tok_names || !tok_names) return out_of_range_name(number);
  // An unnamed slot is given an allocated text once and keeps it: number 8 becomes "(token(8))",
  // and later calls return the same pointer, unlike the reused buffers for numbers out of range.
  if (!tok_names[number]) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "(token(%ld))", number);
    size_t len = std::strlen(buf);
    char *kept = static_cast<char *>(S_ok_calloc(len + 1, 1, ev));
    std::memcpy(kept, buf, len);
    tok_names[number] = kept;
  }
  return tok_names[number];
}

const char *old_token_name(long number, s_evaluator *ev) {
  if (number < 0 || number >= n_tok_names) return out_of_range_name(number);
  if (number < S_FIRST_TOKEN) return token_name(number, ev);
  // 322 is the last number the old table covers; "::" (323) and ":::" (324) take their text from
  // token_name. Number 268 gives "=" here but "!" from token_name.
  if (number <= 322) return old_parser_tok_names[number - S_FIRST_TOKEN];
  return token_name(number, ev);
}

// Tries the name table, then the fixed names, then a scan of parser_tok_names, so an entry in the
// name table wins over both others. Only a hit of the scan is entered in the table; fixed names
// and failures are worked out again on each call. A null or unmatched name gives S_MODE_UNKNOWN.
long mode_lookup(const char *name, s_evaluator *ev) {
  if (!name) return S_MODE_UNKNOWN;
  if (mode_name_table) {
    long probe = -1;
    s_index v = text_lookup(name, &probe, mode_name_table, nullptr, ev);
    if (v) return static_cast<long>(v) - 1;
  }
  long fixed = fixed_lookup(name, false);
  if (fixed >= 0) return fixed;
  for (long i = 0; parser_tok_names[i]; i++) {
    // Flagged tokens cannot be reached by this scan, though a fixed name is answered before the
    // flags are looked at.
    if (S_token_info[i] & S_TOKEN_SKIP_BY_NAME) continue;
    if (std::strcmp(parser_tok_names[i], name)) continue;
    long t = S_FIRST_TOKEN + i;
    if (mode_name_table && name_table)
      name_enter(make_name(name, ev), mode_name_table, -1, static_cast<s_index>(t + 1), ev);
    return t;
  }
  return S_MODE_UNKNOWN;
}

long old_mode_lookup(const char *name, s_evaluator *) {
  if (!name) return S_MODE_UNKNOWN;
  long fixed = fixed_lookup(name, true);
  if (fixed >= 0) return fixed;
  // No flags are consulted and the first match wins, so "?", listed at both 302 and 318, gives
  // 302.
  for (long i = 0; old_parser_tok_names[i]; i++)
    if (!std::strcmp(old_parser_tok_names[i], name)) return S_FIRST_TOKEN + i;
  return S_MODE_UNKNOWN;
}

namespace {
// the out-of-line copy of the inline token_class, for callers by name
[[maybe_unused]] __attribute__((used)) s_class *(*const keep_token_class)(long, s_evaluator *) = &token_class;
}  // namespace

s_class *token_class_uncached(long number, s_evaluator *ev) {
  if (number < 0 || number >= n_tok_names) {
    if (Initialized)  // a parse error: the pending parse is withdrawn and reported
      parse_error(ev, "numeric token (%d) not in range 0 to %d", static_cast<int>(number),
                  static_cast<int>(n_tok_names - 1));
    return class_for_name(token_name(number, ev), ev);
  }
  if (tok_classes && tok_classes[number]) return tok_classes[number];
  // A slot without a class gets one made from its name, and the result is not stored in
  // tok_classes.
  return class_for_name(token_name(number, ev), ev);
}

// The reverse of the class lookup: the mode number of a class, or -1 for a null class or one that
// stands for no mode. Failures are remembered too, so the name of a class is looked up only the
// first time while the table exists.
long token_class_mode(s_class *cls, s_evaluator *ev) {
  if (!cls) return -1;
  s_index v = index_lookup(reinterpret_cast<s_index>(cls), tok_mode_table, nullptr);
  if (v) return v == 306 ? -1 : static_cast<long>(v) - 1;
  // A virtual class is not matched by name, so it yields no mode even if its name is that of one.
  long candidate = cls->Virtual ? S_MODE_UNKNOWN : mode_lookup(cls->name, ev);
  if (tok_mode_table)
    index_enter(reinterpret_cast<s_index>(cls), tok_mode_table, -1,
                static_cast<s_index>(candidate + 1), ev);
  return candidate == S_MODE_UNKNOWN ? -1 : candidate;
}

// Each pointer is set to null after its release, so a second call does nothing.
void token_tables_initCleanup(void) {
  if (mode_name_table) name_tableDelete(mode_name_table, nullptr);
  mode_name_table = nullptr;
  if (tok_mode_table) index_tableDelete(tok_mode_table, nullptr);
  tok_mode_table = nullptr;
  if (tok_classes) S_ok_free(tok_classes, nullptr);
  tok_classes = nullptr;
  if (tok_names) {
    // Names kept by token_name were allocated here; the static ones were not.
    long ntok = parser_tok_count();
    for (long i = 0; i < n_tok_names; i++) {
      char *t = tok_names[i];
      if (!t) continue;
      // Any other literal stored in tok_names must be recognised by this test or the one below, or
      // it would be passed to S_ok_free.
      bool is_static = i >= S_FIRST_TOKEN && i - S_FIRST_TOKEN < ntok;
      for (const mode_name_entry &m : mode_names)
        if (m.number == i) is_static = true;
      if (!is_static) S_ok_free(t, nullptr);
    }
    S_ok_free(tok_names, nullptr);
  }
  tok_names = nullptr;
}
