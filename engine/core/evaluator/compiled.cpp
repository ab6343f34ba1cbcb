/*
 * compiled.cpp — compiled evaluation of pure scalar code.
 *
 * A construct is analysed once into a tree of nodes over unboxed values
 * (integer, double, logical without NA, or an "opaque" object only passed
 * along).  Pure closures are kept per name; loops are analysed at each
 * entry (cheaply) and remembered only when they are not compilable.
 *
 * Exact by abandonment: the run stops at the first case that is not the
 * plain one (an NA, an integer overflow, a division rule the operator
 * treats specially, a subscript out of range, a possible nesting beyond
 * the expression limit, a pending signal...).  Nothing has been assigned,
 * warned or allocated by then, so the caller evaluates the construct the
 * ordinary way with compiled evaluation switched off for its extent, and
 * every message, warning and frame is the ordinary one.
 *
 * Validity.  Compiled code holds what the names it calls resolved to from
 * a frame without locals of those names: frame 1, the evaluator's own
 * database, the generics and the search list.  Everything is dropped when
 * the search count (fun_search_generation) moves or when one of those
 * names is assigned or removed in a frame (compiled_frame_generation,
 * bumped by the assignment paths for names marked in compiled_marks).  A
 * call entered from ordinary code is taken only when the function the
 * ordinary look-up found is that very function; a loop only when the
 * current frame has no local of any name it calls.
 *
 * Also compiled: abs, floor, ceiling, trunc, exp, sqrt and ^ over the
 * library's routines, computed as those routines compute them;
 * x[i] <- v in loops, for a plain vector x the loop uses only through
 * x[...], on a copy of its own taken at the first replacement and given
 * to the name through the ordinary assignment at the normal end; names a
 * loop only reads and the frame has none of, taken at entry from frame 1
 * or a database that holds them in memory; and the argument expressions
 * of a pure call made from ordinary code, compiled for the caller's frame
 * and kept by the call object with its expressions' shape, which each use
 * compares (a freed call's address may come back as another call).
 */
#include "core/evaluator/signals.h"
#include "core/evaluator/compiled.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/builtins/arith.h"
#include "core/evaluator/funlookup.h"
#include "core/builtins/math.h"
#include "core/builtins/na.h"
#include "core/builtins/power.h"
#include "core/builtins/subscript.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/evaluator/classes/select.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/dummy.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/match.h"
#include "core/evaluator/options.h"
#include "core/evaluator/scalar_arith.h"
#include "core/evaluator/substitute.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/index_table.h"
#include "core/parse/tokens.h"

extern "C" {
s_object *S_colon(s_object *, s_object *, s_evaluator *) __attribute__((weak));
}

long compiled_off = 0;
unsigned long compiled_frame_generation = 1;
const s_name *compiled_marks[4096];
bool compiled_mark_all = false;

namespace {

/* ---- Values ------------------------------------------------------------- */

enum : unsigned char { V_INT, V_DBL, V_LGL, V_OPQ, V_NULL, V_UNDEF };

struct Val {
  unsigned char t;
  int cost; /* an argument: the nesting its ordinary forcing may still take */
  union {
    s_int i;
    double d;
    s_object *o;
  };
};

inline Val vint(s_int i) { Val v; v.cost = 0; v.t = V_INT; v.i = i; return v; }
inline Val vdbl(double d) { Val v; v.cost = 0; v.t = V_DBL; v.d = d; return v; }
inline Val vlgl(s_int b) { Val v; v.cost = 0; v.t = V_LGL; v.i = b; return v; }
inline Val vopq(s_object *o) { Val v; v.cost = 0; v.t = V_OPQ; v.o = o; return v; }
inline Val vnull() { Val v; v.cost = 0; v.t = V_NULL; v.i = 0; return v; }
inline Val vundef() { Val v; v.cost = 0; v.t = V_UNDEF; v.i = 0; return v; }

inline bool basic_class(s_object *x, s_evaluator *ev) {
  return !x->Class || x->Class == token_class(x->mode, ev);
}

/* A vector of numbers or logicals without attributes: what x[i] and a for
 * loop read element by element. */
inline bool plain_numbers(s_object *x, s_evaluator *ev) {
  return (x->mode == S_MODE_INTEGER || x->mode == S_MODE_NUMERIC || x->mode == S_MODE_LOGICAL) &&
         x->value.Long && !x->map && basic_class(x, ev);
}

/* Element j of a plain vector; V_UNDEF for a missing value. */
inline Val element(s_object *x, long j) {
  switch (x->mode) {
    case S_MODE_INTEGER: {
      s_int i = x->value.Long[j];
      return i == S_INT_NA ? vundef() : vint(i);
    }
    case S_MODE_LOGICAL: {
      s_int i = x->value.Long[j];
      return i == S_INT_NA ? vundef() : vlgl(i != 0);
    }
    default: {
      double d = x->value.Double[j];
      return d != d ? vundef() : vdbl(d);
    }
  }
}

/* An evaluated object as a value: a plain scalar without NA unboxed,
 * anything else opaque. */
inline Val from_object(s_object *x, s_evaluator *ev) {
  if (x->length == 1 && plain_numbers(x, ev)) {
    Val v = element(x, 0);
    if (v.t != V_UNDEF) return v;
  }
  return vopq(x);
}

/* ---- Nodes -------------------------------------------------------------- */

enum NK : unsigned char {
  N_CONST, N_ARG, N_VAR, N_SEQ, N_IF, N_BIN, N_NEG, N_NOT, N_CALL, N_INDEX,
  N_ASSIGN, N_FOR, N_WHILE, N_REPEAT, N_BREAK, N_NEXT, N_PAREN, N_AND, N_OR,
  N_VREAD, N_VWRITE, N_MATH, N_POW, N_LSET, N_DISPATCH
};

struct Fn;
struct Node;
struct Run;
using ExecFn = Val (*)(Node *, Run &);
/* The routine that runs a node of kind k. */
ExecFn executor_of(NK k);

struct Node {
  NK k = N_CONST;
  ExecFn ex = nullptr;
  int code = 0;      /* operator code; argument or variable index */
  int extra = 0;     /* a call: nesting its arguments may add */
  Val cval{};        /* a constant */
  Node *a = nullptr, *b = nullptr, *c = nullptr;
  std::vector<Node *> kids;
  Fn *fn = nullptr;  /* a call */
  std::vector<int> argd; /* a call: its arguments' nesting; -1 for one with calls */
  bool args_read_formals = false;
  bool args_fixed = true; /* no argument has calls */
  const char *pname = nullptr; /* a closure the ordinary call opens a frame for: its name */
  s_object *expr = nullptr; /* a generic's call: the call, */
  s_name *gname = nullptr; /* the name it dispatches on, */
  unsigned long dserial = 0; /* the run its last choice was made in, */
  s_object *dkey[4] = {};    /* the arguments it was made for */
  Fn *dfn = nullptr;         /* and the method chosen */
};

struct Fn {
  s_name *name = nullptr;
  s_object **tree = nullptr;
  long nformals = 0;
  int state = 0; /* 0 being analysed, 1 compiled, -1 not compilable */
  int depth = 0; /* static nesting of the body */
  long nlocals = 0; /* the body's local variables, in slots after the formals */
  Node *body = nullptr;
  long runs = 0, bails = 0;
};

/* What a called name stands for. */
enum DK : unsigned char {
  D_NONE, D_BIN, D_UNARY_MINUS, D_NOT, D_INDEX, D_COLON, D_CLOSURE, D_ANDOR, D_MATH, D_GENERIC
};
struct Dep {
  DK kind = D_NONE;
  int code = 0;
  bool unary_minus = false;
  Fn *fn = nullptr;
  s_object *gen = nullptr; /* a generic: the function, */
  s_name *gname = nullptr; /* the name it dispatches on */
};

/* Everything compiled under the current counts. */
/* The argument expressions of a call entered from ordinary code, compiled
 * to run in the caller's frame.  Kept by the call's address together with
 * the expressions' shape, which is compared at each use: a call's storage
 * may be freed and its address given to another call. */
struct Shape {
  int mode;
  long length;
  bool tagged = false;
  std::string text; /* a name */
  s_int bits = 0;   /* a constant's value */
  const void *cls = nullptr;
};
struct ArgEntry {
  s_object *call = nullptr;
  int state = 0; /* 1 compiled, -1 not */
  std::vector<Shape> shape;
  std::vector<Node *> args;
  std::vector<int> cost;
  std::vector<s_name *> vars, called;
  std::deque<Node> pool; /* the nodes of args, dropped with them */
};

struct Store {
  std::deque<Node> nodes;
  ArgEntry arg_entries[256];
  int arg_misses[256] = {}; /* analyses made for each place */
  std::vector<std::unique_ptr<Fn>> fns;
  std::unordered_map<s_name *, Fn *> fn_by_name;
  std::unordered_map<s_name *, Dep> deps;
  /* Forgets everything, as a new store would be, but keeps the containers'
   * storage: a top-level assignment in a loop moves the counts on every
   * pass, and making the store anew (a node pool for each of its 256
   * argument entries) then cost more than the pass itself. */
  void reset() {
    nodes.clear();
    for (ArgEntry &a : arg_entries) {
      if (!a.call && !a.state && a.shape.empty() && a.args.empty() && a.cost.empty() && a.vars.empty() &&
          a.called.empty() && a.pool.empty())
        continue;  // never used since the last reset
      a.call = nullptr;
      a.state = 0;
      a.shape.clear();
      a.args.clear();
      a.cost.clear();
      a.vars.clear();
      a.called.clear();
      a.pool.clear();
    }
    std::memset(arg_misses, 0, sizeof arg_misses);
    fn_by_name.clear();
    deps.clear();
    fns.clear();
  }
};
Store *store = nullptr;
unsigned long seen_search = 0, seen_frame = 0;

struct hot_entry {
  s_name *name;
  Fn *fn;
};
hot_entry hot[512];

struct loop_miss {
  s_object *e;
  s_object *body;
  unsigned long search, frame;
};
loop_miss loop_misses[256];

/* Analyses under way: a look-up that ran S code meanwhile must neither
 * enter compiled code nor drop what is being built. */
int analysing = 0;
struct analysis_scope {
  analysis_scope() { ++analysing; }
  ~analysis_scope() { --analysing; }
};

inline std::size_t addr_hash(const void *p, std::size_t n) {
  return (reinterpret_cast<std::uintptr_t>(p) >> 4) & (n - 1);
}

/* Drops everything compiled when a count moved. */
inline void sync_counts() {
  if (seen_search == fun_search_generation && seen_frame == compiled_frame_generation && store) return;
  if (store) store->reset();
  else store = new Store;
  std::memset(hot, 0, sizeof hot);
  seen_search = fun_search_generation;
  seen_frame = compiled_frame_generation;
}

inline bool counts_moved() {
  return seen_search != fun_search_generation || seen_frame != compiled_frame_generation;
}

std::size_t n_marks = 0;

void mark(s_name *nm) {
  std::size_t i = addr_hash(nm, 4096);
  while (compiled_marks[i]) {
    if (compiled_marks[i] == nm) return;
    i = (i + 1) & 4095;
  }
  if (++n_marks > 2048) {
    compiled_mark_all = true;
    return;
  }
  compiled_marks[i] = nm;
}

/* ---- Analysis ----------------------------------------------------------- */

Fn *get_fn(s_name *nm, s_object *f, s_object *body, s_evaluator *ev);

struct Comp {
  s_evaluator *ev;
  std::deque<Node> *pool;
  bool fail = false;
  bool loop_mode = false;
  bool arg_mode = false; /* argument expressions: names read, nothing assigned */
  std::vector<s_name *> formals;
  std::vector<s_name *> vars;
  std::vector<unsigned char> var_kind; /* 1 assigned, 2 loop variable, 4 x[i] <- v */
  std::vector<s_name *> vec_targets;   /* the names x of x[i] <- v in the loop */
  std::vector<s_name *> called;
  /* A closure's locals: the names its body assigns, kept in slots after
   * the formals; a name is read from its slot only where every way to the
   * read has assigned it (else the read could be another frame's). */
  std::vector<s_name *> locals;
  std::vector<unsigned char> defined;
  int in_args = 0; /* inside a call's arguments: no local assignment */
  int loops = 0;
  s_object *outer = nullptr; /* the loop entered from ordinary code */

  Comp(s_evaluator *e, std::deque<Node> *p) : ev(e), pool(p) {}
  bool closure_mode() const { return !loop_mode && !arg_mode; }
  Node *node(NK k) {
    pool->emplace_back();
    Node *n = &pool->back();
    n->k = k;
    n->ex = executor_of(k);
    return n;
  }
  Node *bad() {
    fail = true;
    return nullptr;
  }
  bool vec_target(s_name *nm) const {
    for (s_name *v : vec_targets)
      if (v == nm) return true;
    return false;
  }
  int var_index(s_name *nm) {
    for (std::size_t i = 0; i < vars.size(); i++)
      if (vars[i] == nm) return static_cast<int>(i);
    vars.push_back(nm);
    var_kind.push_back(0);
    return static_cast<int>(vars.size() - 1);
  }
};

bool is_true_constant(s_object *x) {
  s_object *c = cons_value(x);
  return c && c->mode == S_MODE_LOGICAL && c->length == 1 && c->value.Long && c->value.Long[0] == 1;
}

bool is_false_constant(s_object *x) {
  s_object *c = cons_value(x);
  return c && c->mode == S_MODE_LOGICAL && c->length == 1 && c->value.Long && c->value.Long[0] == 0;
}

long constant_index(s_object *x) {
  if (x->mode == S_MODE_INTEGER && x->length == 1 && x->value.Long[0] != S_INT_NA) return x->value.Long[0];
  if (x->mode == S_MODE_NUMERIC && x->length == 1 && x->value.Double[0] > -1e9 && x->value.Double[0] < 1e9)
    return static_cast<long>(x->value.Double[0]);
  return -1000;
}

/* The formals' names, each a plain name without a default; false else. */
bool plain_formals(s_object *f, std::vector<s_name *> *names, s_evaluator *ev) {
  long n = f->length - 1;
  for (long k = 0; k < n; k++) {
    s_object *formal = s_el(f, k);
    const char *t = formal->name;
    if (!t || !*t || std::strcmp(t, "...") == 0 || formal->mode != S_MODE_MISSING) return false;
    if (names) names->push_back(make_name(t, ev));
  }
  return true;
}

/* The call image of a .Internal passes the closure's formals in order. */
bool image_passes(s_object *image, s_object *f) {
  if (image->mode != S_MODE_CALL || image->length - 1 != f->length - 1) return false;
  for (long k = 0; k < f->length - 1; k++) {
    s_object *a = s_el(image, k + 1);
    const char *fn = s_el(f, k)->name;
    if (a->mode != S_MODE_NAME || (a->name && a->name[0]) || !fn || std::strcmp(a->value.name, fn) != 0)
      return false;
  }
  return true;
}

/* A generic of plain formals whose body is UseMethod("g") (kind 1) or
 * standardGeneric("g") (kind 2) alone, as d: its method is chosen as each
 * call is made. */
void generic_dep(Dep &d, Fn *fn, s_object *f, s_object *body, int kind, s_evaluator *ev) {
  if (!fn || fn->state == 1 || f->length > 17 || !plain_formals(f, nullptr, ev)) return;
  s_name *g = nullptr;
  if (dispatch_body_kind(body, &g, ev) != kind) return;
  mark(make_name(kind == 1 ? "UseMethod" : "standardGeneric", ev));
  /* a formal named as one of its methods would be found by the search from
   * the generic's frame */
  std::size_t gl = std::strlen(g->text);
  for (long k = 0; kind == 1 && k + 1 < f->length; k++) {
    const char *t = s_el(f, k)->name;
    if (std::strncmp(t, g->text, gl) == 0 && t[gl] == '.') return;
  }
  d.kind = D_GENERIC;
  d.code = kind;
  d.fn = fn;
  d.gen = f;
  d.gname = g;
}

/* What `nm` resolves to past the frames, kept for the current counts. */
Dep resolve(s_name *nm, s_evaluator *ev) {
  auto it = store->deps.find(nm);
  if (it != store->deps.end()) return it->second;
  mark(nm);
  Dep d;
  s_object *body = nullptr;
  s_object *f = find_fun_global(nm, &body, ev);
  /* a standard generic is taken for its dispatch alone */
  bool standard = false;
  if (!f && (f = standard_generic_in_reach(nm, &body, ev))) standard = true;
  if (standard) {
    if (body && body->mode != S_MODE_INTERNAL) {
      /* never run as a closure: calls from ordinary code take the dispatch */
      store->fns.push_back(std::make_unique<Fn>());
      Fn *fn = store->fns.back().get();
      fn->name = nm;
      fn->tree = f->value.tree;
      fn->nformals = f->length - 1;
      fn->state = -1;
      store->fn_by_name[nm] = fn;
      generic_dep(d, fn, f, body, 2, ev);
    }
  } else if (f && body && body->mode == S_MODE_INTERNAL) {
    s_internal_routine r = body->length >= 4 ? resolve_internal(body, ev) : nullptr;
    long code = body->length >= 4 ? constant_index(s_el(body, 3)) : -1000;
    bool evaluated = body->length >= 4 && is_true_constant(s_el(body, 2));
    s_object *image = s_el(body, 0);
    long nformals = f->length - 1;
    if (r && evaluated && r == S_do_op && image->mode == S_MODE_CALL) {
      if (nformals == 2 && image_passes(image, f) && s_el(f, 0)->mode == S_MODE_MISSING &&
          ((code >= 1 && code <= 7) || (code >= 10 && code <= 15))) {
        d.kind = D_BIN;
        d.code = static_cast<int>(code);
        d.unary_minus = code == 6 && s_el(f, 1)->mode == S_MODE_MISSING;
      } else if (nformals == 1 && code == 17 && image_passes(image, f) && s_el(f, 0)->mode == S_MODE_MISSING) {
        d.kind = D_NOT;
        d.code = 17;
      }
    } else if (r && evaluated && r == do_math && nformals == 1 && image_passes(image, f) &&
               s_el(f, 0)->mode == S_MODE_MISSING && ((code >= 101 && code <= 104) || code == 108 || code == 115)) {
      d.kind = D_MATH; /* abs, floor, ceiling, trunc, exp, sqrt */
      d.code = static_cast<int>(code);
    } else if (r && !evaluated && r == S_dummy && (code == 27 || code == 28) && nformals == 2 &&
               image_passes(image, f) && s_el(f, 0)->mode == S_MODE_MISSING &&
               s_el(f, 1)->mode == S_MODE_MISSING && is_false_constant(s_el(body, 2))) {
      d.kind = D_ANDOR;
      d.code = static_cast<int>(code);
    } else if (r && evaluated && r == S_extract && code == 1 && nformals == 3) {
      const char *n0 = s_el(f, 0)->name, *n1 = s_el(f, 1)->name, *n2 = s_el(f, 2)->name;
      if (n0 && n1 && n2 && !std::strcmp(n0, "x") && !std::strcmp(n1, "...") && !std::strcmp(n2, "drop") &&
          s_el(f, 0)->mode == S_MODE_MISSING && is_true_constant(s_el(f, 2)))
        d.kind = D_INDEX;
    } else if (r && evaluated && S_colon && r == S_colon && nformals == 2 && image_passes(image, f) &&
               s_el(f, 0)->mode == S_MODE_MISSING && s_el(f, 1)->mode == S_MODE_MISSING) {
      d.kind = D_COLON;
    }
  } else if (f && body) {
    Fn *fn = get_fn(nm, f, body, ev);
    if (fn && fn->state >= 0) {
      d.kind = D_CLOSURE;
      d.fn = fn;
    } else {
      generic_dep(d, fn, f, body, 1, ev);
    }
  }
  store->deps[nm] = d;
  return d;
}

int depth_of(Node *n);

/* True when the tree of n has a node of kind k. */
bool has_kind(Node *n, NK k) {
  stack_guard("has_kind");
  if (!n) return false;
  if (n->k == k) return true;
  if (has_kind(n->a, k) || has_kind(n->b, k) || has_kind(n->c, k)) return true;
  for (Node *x : n->kids)
    if (has_kind(x, k)) return true;
  return false;
}

/* True when the tree of n calls a closure or && / ||. */
bool has_call(Node *n) {
  return has_kind(n, N_CALL) || has_kind(n, N_DISPATCH) || has_kind(n, N_AND) || has_kind(n, N_OR);
}

/* The nesting of evaluations an expression needs at most, counting every
 * name (an argument not yet evaluated is evaluated where it is met). */
int expr_depth(s_object *e) {
  stack_guard("expr_depth");
  if (!s_is_code(e)) return 0;
  if (e->mode == S_MODE_NAME) return 1;
  int d = 0;
  for (long i = e->mode == S_MODE_CALL ? 1 : 0; i < e->length; i++) {
    int x = expr_depth(s_el(e, i));
    if (x > d) d = x;
  }
  return d + 1;
}

Node *compile(Comp &c, s_object *e);

/* A call f(args): an operator, a subscript or a pure closure. */
Node *compile_call(Comp &c, s_object *e) {
  s_object *fo = s_el(e, 0);
  if (fo->mode != S_MODE_NAME) return c.bad();
  s_name *nm = s_name_of(fo, c.ev);
  for (s_name *f : c.formals)
    if (f == nm) return c.bad();
  for (s_name *v : c.vars)
    if (v == nm) return c.bad();
  for (s_name *v : c.locals)
    if (v == nm) return c.bad();
  long nargs = e->length - 1;
  for (long k = 1; k <= nargs; k++) {
    s_object *a = s_el(e, k);
    if ((a->name && a->name[0]) || a->mode == TOK_CALL_DOTS || a->mode == S_MODE_MISSING) return c.bad();
    if (a->mode == S_MODE_NAME && std::strcmp(a->value.name, "...") == 0) return c.bad();
  }
  c.called.push_back(nm);
  Dep d = resolve(nm, c.ev);
  /* arguments are evaluated where the ordinary call forces them, or not at
   * all: an assignment in one is left to the ordinary evaluation */
  struct args_scope {
    int &k;
    explicit args_scope(int &x) : k(x) { ++k; }
    ~args_scope() { --k; }
  } in_args(c.in_args);
  Node *n;
  switch (d.kind) {
    case D_BIN:
      if (nargs == 2) {
        n = c.node(d.code == 1 ? N_POW : N_BIN);
        n->code = d.code;
        n->a = compile(c, s_el(e, 1));
        n->b = compile(c, s_el(e, 2));
        return n;
      }
      if (nargs == 1 && d.unary_minus) {
        n = c.node(N_NEG);
        n->a = compile(c, s_el(e, 1));
        return n;
      }
      return c.bad();
    case D_NOT:
      if (nargs != 1) return c.bad();
      n = c.node(N_NOT);
      n->a = compile(c, s_el(e, 1));
      return n;
    case D_MATH:
      if (nargs != 1) return c.bad();
      n = c.node(N_MATH);
      n->code = d.code;
      n->a = compile(c, s_el(e, 1));
      return n;
    case D_ANDOR:
      if (nargs != 2) return c.bad();
      n = c.node(d.code == 27 ? N_AND : N_OR);
      n->pname = nm->text;
      n->a = compile(c, s_el(e, 1));
      n->b = compile(c, s_el(e, 2));
      return n;
    case D_INDEX:
      if (nargs != 2) return c.bad();
      if (s_el(e, 1)->mode == S_MODE_NAME && c.loop_mode && c.vec_target(s_name_of(s_el(e, 1), c.ev))) {
        /* x[i] of a vector the loop replaces elements of: its own copy */
        n = c.node(N_VREAD);
        n->code = c.var_index(s_name_of(s_el(e, 1), c.ev));
        c.var_kind[n->code] |= 4;
        n->b = compile(c, s_el(e, 2));
        return n;
      }
      n = c.node(N_INDEX);
      n->a = compile(c, s_el(e, 1));
      n->b = compile(c, s_el(e, 2));
      return n;
    case D_GENERIC:
    case D_CLOSURE: {
      if (nargs != d.fn->nformals) return c.bad();
      n = c.node(d.kind == D_CLOSURE ? N_CALL : N_DISPATCH);
      n->fn = d.fn;
      n->pname = nm->text;
      if (d.kind == D_GENERIC) {
        n->expr = e;
        n->code = d.code;
        n->cval = vopq(d.gen);
        n->gname = d.gname;
      }
      int extra = 0;
      for (long k = 1; k <= nargs; k++) {
        Node *a = compile(c, s_el(e, k));
        if (c.fail) return nullptr;
        n->kids.push_back(a);
        int dd = expr_depth(s_el(e, k)) + 1;
        if (dd > extra) extra = dd;
        n->argd.push_back(has_call(a) ? -1 : depth_of(a));
        if (n->argd.back() < 0) n->args_fixed = false;
        if (has_kind(a, N_ARG)) n->args_read_formals = true;
      }
      n->extra = extra;
      return n;
    }
    default:
      return c.bad();
  }
}

Node *compile_for(Comp &c, s_object *e) {
  if (e->length != 3) return c.bad();
  const char *vn = s_el(e, 0)->name;
  if (!vn || !*vn) return c.bad();
  s_name *vname = make_name(vn, c.ev);
  Node *n = c.node(N_FOR);
  int vi = c.var_index(vname);
  if (c.var_kind[vi]) return c.bad(); /* assigned, or the variable of another loop */
  c.var_kind[vi] = 2;
  n->code = vi;
  s_object *s = s_el(e, 1);
  if (e == c.outer) {
    n->extra = 2; /* the sequence the ordinary loop evaluated */
  } else if (s->mode == S_MODE_CALL && s->length == 3 && s_el(s, 0)->mode == S_MODE_NAME) {
    s_name *cn = s_name_of(s_el(s, 0), c.ev);
    for (s_name *v : c.vars)
      if (v == cn) return c.bad();
    c.called.push_back(cn);
    if (resolve(cn, c.ev).kind != D_COLON) return c.bad();
    for (int k = 1; k <= 2; k++)
      if (s_el(s, k)->name && s_el(s, k)->name[0]) return c.bad();
    n->extra = 1; /* a:b */
    n->pname = cn->text;
    n->a = compile(c, s_el(s, 1));
    n->b = compile(c, s_el(s, 2));
  } else if (s->mode == S_MODE_NAME && !cons_object(s->value.name)) {
    n->extra = 0;
    n->a = compile(c, s);
  } else {
    return c.bad();
  }
  c.loops++;
  n->c = compile(c, s_el(e, 2));
  c.loops--;
  return n;
}

/* x[i] <- v of a local plain vector x, i and v scalars. */
Node *compile_vector_write(Comp &c, s_object *e, s_object *t) {
  if (t->length != 3 || s_el(t, 0)->mode != S_MODE_NAME || std::strcmp(s_el(t, 0)->value.name, "[") != 0 ||
      s_el(t, 1)->mode != S_MODE_NAME)
    return c.bad();
  s_object *i = s_el(t, 2);
  if ((i->name && i->name[0]) || i->mode == TOK_CALL_DOTS || i->mode == S_MODE_MISSING ||
      (i->mode == S_MODE_NAME && std::strcmp(i->value.name, "...") == 0))
    return c.bad();
  s_name *nm = s_name_of(s_el(t, 1), c.ev);
  if (!c.vec_target(nm)) return c.bad();
  Node *n = c.node(N_VWRITE);
  n->a = compile(c, s_el(e, 1));
  n->b = compile(c, i);
  n->code = c.var_index(nm);
  c.var_kind[n->code] |= 4;
  return n;
}

/* name <- value as a statement of a closure's body, not its last: the
 * value, a scalar, goes to the local's slot.  Names the body calls, its
 * formals and the names the compiled code treats specially are left to the
 * ordinary evaluation. */
Node *compile_local_set(Comp &c, s_object *e) {
  if (e->length != 2 || c.in_args) return c.bad();
  s_object *t = s_el(e, 0);
  if (t->mode != S_MODE_NAME || cons_object(t->value.name)) return c.bad();
  const char *tx = t->value.name;
  if (!tx[0] || tx[0] == '.') return c.bad();
  s_name *nm = s_name_of(t, c.ev);
  for (s_name *f : c.formals)
    if (f == nm) return c.bad();
  for (s_name *f : c.called)
    if (f == nm) return c.bad();
  Node *n = c.node(N_LSET);
  n->a = compile(c, s_el(e, 1));
  if (c.fail) return nullptr;
  std::size_t i = 0;
  while (i < c.locals.size() && c.locals[i] != nm) i++;
  if (i == c.locals.size()) {
    if (i >= 64) return c.bad();
    c.locals.push_back(nm);
    c.defined.push_back(0);
  }
  c.defined[i] = 1; /* after the value: `y <- y + 1` reads the one before */
  n->code = static_cast<int>(c.formals.size() + i);
  return n;
}

/* The names x of the replacements x[i] <- v in e. */
void find_vector_writes(s_object *e, std::vector<s_name *> &out, s_evaluator *ev) {
  stack_guard("find_vector_writes");
  if (!s_is_code(e) || e->mode == S_MODE_NAME) return;
  if ((e->mode == TOK_ASSIGN || e->mode == TOK_EQ_ASSIGN) && e->length == 2) {
    s_object *t = s_el(e, 0);
    if (t->mode == S_MODE_CALL && t->length == 3 && s_el(t, 0)->mode == S_MODE_NAME &&
        std::strcmp(s_el(t, 0)->value.name, "[") == 0 && s_el(t, 1)->mode == S_MODE_NAME) {
      s_name *nm = s_name_of(s_el(t, 1), ev);
      bool have = false;
      for (s_name *v : out) have = have || v == nm;
      if (!have) out.push_back(nm);
    }
  }
  for (long k = 0; k < e->length; k++) find_vector_writes(s_el(e, k), out, ev);
}

Node *compile(Comp &c, s_object *e) {
  stack_guard("compile");
  if (c.fail) return nullptr;
  if (!s_is_code(e)) {
    if ((e->mode == S_MODE_INTEGER || e->mode == S_MODE_NUMERIC || e->mode == S_MODE_LOGICAL) &&
        e->length == 1 && e->value.Long && basic_class(e, c.ev)) {
      Val v = element(e, 0);
      Node *n = c.node(N_CONST);
      n->cval = v.t == V_UNDEF ? vopq(e) : v; /* NA: the operators decide (abandon) */
      return n;
    }
    return c.bad();
  }
  switch (e->mode) {
    case S_MODE_NAME: {
      s_object *k = cons_object(e->value.name);
      if (k) return k == blt_in_NULL ? c.bad() : compile(c, k);
      s_name *nm = s_name_of(e, c.ev);
      for (std::size_t i = 0; i < c.formals.size(); i++)
        if (c.formals[i] == nm) {
          Node *n = c.node(N_ARG);
          n->code = static_cast<int>(i);
          return n;
        }
      for (std::size_t i = 0; i < c.locals.size(); i++)
        if (c.locals[i] == nm) {
          if (!c.defined[i]) return c.bad();
          Node *n = c.node(N_ARG); /* a local's slot, after the formals */
          n->code = static_cast<int>(c.formals.size() + i);
          return n;
        }
      if (!(c.loop_mode || c.arg_mode) || !e->value.name[0] || std::strcmp(e->value.name, "...") == 0 ||
          (e->value.name[0] == '.' && e->value.name[1] == '.') || c.vec_target(nm))
        return c.bad();
      Node *n = c.node(N_VAR);
      n->code = c.var_index(nm);
      return n;
    }
    case TOK_LPAREN: {
      if (e->length != 2) return c.bad();
      Node *n = c.node(N_PAREN);
      n->a = compile(c, s_el(e, 1));
      return n;
    }
    case TOK_LBRACE: {
      if (e->length < 1) return c.bad();
      Node *n = c.node(N_SEQ);
      for (long i = 0; i < e->length; i++) {
        s_object *st = s_el(e, i);
        while (st->mode == TOK_COMMENT_EXPR && st->length >= 2) st = s_el(st, 1);
        if (c.closure_mode() && i < e->length - 1 && (st->mode == TOK_ASSIGN || st->mode == TOK_EQ_ASSIGN))
          n->kids.push_back(compile_local_set(c, st));
        else
          n->kids.push_back(compile(c, s_el(e, i)));
      }
      return n;
    }
    case TOK_IF: {
      if (e->length != 2 && e->length != 3) return c.bad();
      Node *n = c.node(N_IF);
      n->a = compile(c, s_el(e, 0));
      /* a branch's assignments are not made on every way past the if */
      std::vector<unsigned char> before = c.defined;
      n->b = compile(c, s_el(e, 1));
      c.defined.assign(before.begin(), before.end());
      c.defined.resize(c.locals.size(), 0);
      if (e->length == 3) n->c = compile(c, s_el(e, 2));
      c.defined.assign(before.begin(), before.end());
      c.defined.resize(c.locals.size(), 0);
      return n;
    }
    case S_MODE_CALL:
      return compile_call(c, e);
    case TOK_ASSIGN:
    case TOK_EQ_ASSIGN: {
      if (!c.loop_mode || e->length != 2) return c.bad();
      s_object *t = s_el(e, 0);
      if (t->mode == S_MODE_CALL) return compile_vector_write(c, e, t);
      if (t->mode != S_MODE_NAME || cons_object(t->value.name)) return c.bad();
      const char *tx = t->value.name;
      if (!tx[0] || tx[0] == '.') return c.bad();
      s_name *nm = s_name_of(t, c.ev);
      Node *n = c.node(N_ASSIGN);
      n->a = compile(c, s_el(e, 1));
      int vi = c.var_index(nm);
      if (c.var_kind[vi] & 2) return c.bad(); /* a loop's variable */
      c.var_kind[vi] |= 1;
      n->code = vi;
      return n;
    }
    case TOK_FOR:
      if (!c.loop_mode) return c.bad();
      return compile_for(c, e);
    case TOK_WHILE: {
      if (!c.loop_mode || e->length != 2) return c.bad();
      Node *n = c.node(N_WHILE);
      n->extra = e == c.outer; /* the first condition was found true already */
      n->a = compile(c, s_el(e, 0));
      c.loops++;
      n->b = compile(c, s_el(e, 1));
      c.loops--;
      return n;
    }
    case TOK_REPEAT: {
      if (!c.loop_mode || e->length != 1) return c.bad();
      Node *n = c.node(N_REPEAT);
      c.loops++;
      n->a = compile(c, s_el(e, 0));
      c.loops--;
      return n;
    }
    case TOK_BREAK:
      return c.loops > 0 ? c.node(N_BREAK) : c.bad();
    case TOK_NEXT:
      return c.loops > 0 ? c.node(N_NEXT) : c.bad();
    case TOK_COMMENT_EXPR:
      if (e->length < 2) return c.bad();
      return compile(c, s_el(e, 1));
    default:
      return c.bad();
  }
}

int depth_of(Node *n) {
  stack_guard("depth_of");
  if (!n) return 0;
  int d = 0;
  for (Node *k : {n->a, n->b, n->c}) {
    int x = depth_of(k);
    if (x > d) d = x;
  }
  for (Node *k : n->kids) {
    int x = depth_of(k);
    if (x > d) d = x;
  }
  if (n->k == N_AND || n->k == N_OR || n->k == N_MATH || n->k == N_POW)
    return d + 4; /* a closure call with its frame */
  return n->k == N_CONST || n->k == N_ARG || n->k == N_VAR ? 1 : d + 1;
}

Fn *get_fn(s_name *nm, s_object *f, s_object *body, s_evaluator *ev) {
  auto it = store->fn_by_name.find(nm);
  if (it != store->fn_by_name.end() && it->second->tree == f->value.tree) return it->second;
  store->fns.push_back(std::make_unique<Fn>());
  Fn *fn = store->fns.back().get();
  store->fn_by_name[nm] = fn;
  fn->name = nm;
  fn->tree = f->value.tree;
  fn->nformals = f->length - 1;
  Comp c(ev, &store->nodes);
  if (!plain_formals(f, &c.formals, ev)) {
    fn->state = -1;
    return fn;
  }
  Node *b = compile(c, body);
  if (c.fail || !b) {
    fn->state = -1;
    return fn;
  }
  fn->body = b;
  fn->nlocals = static_cast<long>(c.locals.size());
  fn->depth = depth_of(b);
  fn->state = 1;
  return fn;
}

/* ---- Running ------------------------------------------------------------ */

/* A vector a loop replaces elements of: read in place until the first
 * replacement, then from a copy of its own, which goes to the name when
 * the loop ends (others holding the old data keep it unchanged). */
struct Vec {
  s_object *orig = nullptr;
  long mode = 0, len = 0;
  s_int *iv = nullptr;
  double *dv = nullptr;
  bool copied = false;
  std::vector<s_int> ibuf;
  std::vector<double> dbuf;
};

struct Run {
  s_evaluator *ev;
  bool bail = false;
  int ctl = 0; /* 1 break, 2 next */
  long depth = 0;   /* the ordinary evaluation's nesting here, at most */
  long limit = 0;
  long maxd = 0;    /* the deepest nesting met, while `track` */
  bool track = false;
  std::size_t spec = SIZE_MAX; /* the frame whose arguments are being read early */
  std::size_t args = 0; /* where the current call's arguments start */
  std::size_t nargs = 0;
  Val *vars = nullptr;
  unsigned char *dirty = nullptr;
  Vec **vecs = nullptr;
  s_object *given = nullptr; /* the outermost for loop's sequence */
  bool prof = false; /* the profiler is on: frames are recorded */
  bool dispatch_miss = false; /* abandoned at a signature not yet in its generic's table: */
  Node *missed = nullptr;      /* the call, when its arguments were all objects, */
  s_object *missed_values[16]; /* and they */
  std::vector<Val> &stack;
  std::size_t top = 0;
  unsigned long serial; /* tells runs apart */
  explicit Run(std::vector<Val> &s) : stack(s), serial(++runs_made) {}
  static inline unsigned long runs_made = 0;
};

/* The arguments of compiled calls: one run at a time (compiled code calls
 * no ordinary code), so one stack serves them all. */
std::vector<Val> arg_stack(256);

/* While the profiler is on: the frames the ordinary evaluation would open
 * and close, in order (a name for each opening, null for each closing).
 * Given to the profiler when the run finishes (an abandoned run's are
 * dropped: the ordinary run reports its own), over the frames in use. */
std::vector<const char *> frame_events;
std::vector<const char *> frame_names;

/* Empties the record, giving back the room of a long one. */
void drop_frame_events() {
  frame_events.clear();
  if (frame_events.capacity() > 65536) frame_events.shrink_to_fit();
}

constexpr std::size_t max_frame_events = std::size_t(1) << 22;

/* A frame opened right after the same one closed with nothing opened in
 * it reports the stack reported last, which prints nothing: the closing is
 * taken back instead, so that a loop calling a function keeps two entries.
 * Past max_frame_events the run is abandoned (the ordinary run reports as
 * it goes). */
inline void frame_open(Run &r, const char *name) {
  if (__builtin_expect(r.prof, 0)) {
    std::size_t k = frame_events.size();
    if (k >= 2 && !frame_events[k - 1] && frame_events[k - 2] == name) {
      frame_events.pop_back();
    } else if (k >= max_frame_events) {
      r.bail = true;
    } else {
      frame_events.push_back(name);
    }
  }
}
inline void frame_close(Run &r) {
  if (__builtin_expect(r.prof, 0)) frame_events.push_back(nullptr);
}

/* Each frame opened is a report of the stack with its name on top; a
 * closing one reports nothing (the profiler's next report is made deeper
 * or elsewhere). */
void report_frames(s_evaluator *ev) {
  if (frame_events.empty()) return;
  long n = s_nframes(ev);
  frame_names.assign(ev->_call_names, ev->_call_names + n);
  for (const char *e : frame_events) {
    if (e) {
      frame_names.push_back(e);
      s_profile_frames(static_cast<long>(frame_names.size()), frame_names.data());
    } else {
      frame_names.pop_back();
    }
  }
  drop_frame_events();
}

/* True when compiled evaluation may run with the profiler on: its frames
 * are those of closures, && / || and :, which the no-quick list decides. */
inline bool profile_compatible() { return !s_do_profiling_work || no_quick_changes == 0; }

inline Val stop(Run &r) {
  r.bail = true;
  return vnull();
}

/* Near the end of the stack a compiled call goes no deeper: the run is
 * abandoned and the ordinary evaluation, whose probe stops with the stack
 * overflow error, takes the task over. */
inline bool stack_low(void) {
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > stack_probe_limit) return false;
  return !stack_probe_ok();
}

inline bool number(const Val &v) { return v.t <= V_LGL; }

/* The scalar operators as the arithmetic routine gives them for plain
 * operands; false where it must decide itself (a missing value or NaN in
 * or out, an integer overflow, the division rules of %/% and %%). */
inline bool binop(int code, const Val &x, const Val &y, Val &out) {
  if (!number(x) || !number(y)) return false;
  scalar_value r = x.t != V_DBL && y.t != V_DBL
                       ? scalar_int_op(code, x.i, y.i)
                       : scalar_dbl_op(code, x.t == V_DBL ? x.d : static_cast<double>(x.i),
                                       y.t == V_DBL ? y.d : static_cast<double>(y.i));
  switch (r.kind) {
    case SCALAR_INT: out = vint(r.i); return true;
    case SCALAR_DBL: out = vdbl(r.d); return true;
    case SCALAR_LGL: out = vlgl(r.i); return true;
    default: return false;
  }
}

/* The truth of a condition as if() takes a plain one. */
inline int truth(const Val &v) {
  switch (v.t) {
    case V_INT: case V_LGL: return v.i != 0;
    case V_DBL: return v.d != 0;
    default: return -1;
  }
}

Val run(Node *n, Run &r);

/* A node's value, leaves read here without the call of run. */
Val read_arg(Node *n, Run &r);

inline Val value_of(Node *n, Run &r) {
  switch (n->k) {
    case N_CONST: return n->cval;
    case N_ARG: {
      Val &a = r.stack[r.args + n->code];
      if (__builtin_expect(!r.track, 1)) {
        if (a.cost && r.args != r.spec) {
          if (r.depth + 1 + a.cost > r.limit) return stop(r);
          a.cost = 0; /* forced here by the ordinary evaluation */
        }
        return a;
      }
      return read_arg(n, r);
    }
    default: return n->ex(n, r);
  }
}

/* An argument read: the ordinary evaluation forces it here (its first
 * use) with the nesting it takes, unless the read is one of the early
 * evaluation of a call's arguments, which the ordinary evaluation makes
 * later, inside the call. */
__attribute__((noinline)) Val read_arg(Node *n, Run &r) {
  Val &a = r.stack[r.args + n->code];
  long d = r.depth + 1 + a.cost;
  if (r.track && d > r.maxd) r.maxd = d;
  if (a.cost && r.args != r.spec) {
    if (d > r.limit) return stop(r);
    a.cost = 0;
  }
  return a;
}

/* A loop's variable set to the element of pass j. */
bool for_element(Node *n, Run &r, const Val &seq_a, const Val &seq_b, long j, Val &el) {
  if (n->extra == 1) {
    el = vint(seq_a.i + j * seq_b.i); /* a:b as start and step */
    return true;
  }
  if (n->extra == 2) {
    el = element(seq_a.o, j);
    return el.t != V_UNDEF;
    return true;
  }
  if (seq_a.t == V_OPQ) {
    el = element(seq_a.o, j);
    return el.t != V_UNDEF;
  }
  el = seq_a;
  (void)r;
  return true;
}

/* One pass of a loop's body: false when the loop ends there (abandoned, or
 * a break, which is used up); a next is used up too. */
inline bool loop_pass(Node *body, Run &r) {
  r.depth++;
  run(body, r);
  r.depth--;
  if (r.bail) return false;
  bool broke = r.ctl == 1;
  r.ctl = 0;
  return !broke;
}

__attribute__((noinline)) Val run_for(Node *n, Run &r) {
  Val sa, sb;
  long count;
  if (n->extra == 1) {
    frame_open(r, n->pname); /* the call of : */
    Val a = run(n->a, r);
    if (r.bail) return vnull();
    Val b = run(n->b, r);
    if (r.bail) return vnull();
    frame_close(r);
    s_int from, to;
    if (a.t == V_INT && b.t == V_INT) {
      from = a.i;
      to = b.i;
    } else if ((a.t == V_INT || a.t == V_DBL) && (b.t == V_INT || b.t == V_DBL)) {
      double f = a.t == V_DBL ? a.d : static_cast<double>(a.i);
      double t = b.t == V_DBL ? b.d : static_cast<double>(b.i);
      if (!(std::fabs(f) < 4e15 && std::fabs(t) < 4e15) || f != std::floor(f) || t != std::floor(t))
        return stop(r);
      from = static_cast<s_int>(f);
      to = static_cast<s_int>(t);
    } else {
      return stop(r);
    }
    if (from > 4000000000000000L || from < -4000000000000000L || to > 4000000000000000L ||
        to < -4000000000000000L)
      return stop(r);
    sa = vint(from);
    sb = vint(to > from ? 1 : -1);
    count = (to > from ? to - from : from - to) + 1;
  } else if (n->extra == 2) {
    sa = vopq(r.given);
    count = r.given->length;
  } else {
    sa = run(n->a, r);
    if (r.bail) return vnull();
    if (sa.t == V_OPQ) {
      if (!plain_numbers(sa.o, r.ev)) return stop(r);
      count = sa.o->length;
    } else if (number(sa)) {
      count = 1;
    } else {
      return stop(r);
    }
  }
  int vi = n->code;
  Val saved = r.vars[vi];
  unsigned char saved_dirty = r.dirty[vi];
  for (long j = 0; j < count; j++) {
    if (SignalPending) return stop(r);
    Val el;
    if (!for_element(n, r, sa, sb, j, el)) return stop(r);
    r.vars[vi] = el;
    r.dirty[vi] = 1;
    if (!loop_pass(n->c, r)) return vnull(); /* after break the variable keeps the element */
  }
  r.vars[vi] = saved;
  r.dirty[vi] = saved_dirty;
  return vnull();
}

/* The body of the function called, its arguments at base. */
inline Val enter(Fn *fn, const char *pname, Run &r, std::size_t base, std::size_t need) {
  std::size_t saved_args = r.args, saved_nargs = r.nargs;
  r.top = need;
  r.args = base;
  r.nargs = need - base;
  r.depth += 2;
  frame_open(r, pname);
  Val v = value_of(fn->body, r);
  frame_close(r);
  r.depth -= 2;
  r.args = saved_args;
  r.nargs = saved_nargs;
  r.top = base;
  v.cost = 0;
  return v;
}

/* The arguments of call n, read now into the stack from base; the body's
 * slots end at need.  False when the run was abandoned. */
inline bool read_args(Node *n, Run &r, std::size_t base, std::size_t need) {
  std::size_t nk = n->kids.size();
  /* The arguments, read now; each keeps the nesting its ordinary evaluation
   * takes when the call first uses it: the nesting of its expression and
   * what forcing the caller's arguments it reads may take, or, for an
   * expression with calls or inside such an evaluation, the deepest
   * nesting its evaluation met. */
  if (n->args_fixed && !r.track) {
    int forcing = 0;
    if (n->args_read_formals)
      for (std::size_t j = r.args; j < r.args + r.nargs; j++)
        if (r.stack[j].cost > forcing) forcing = r.stack[j].cost;
    std::size_t saved_spec = r.spec;
    r.spec = r.args;
    r.top = need;
    for (std::size_t k = 0; k < nk; k++) {
      Val v = value_of(n->kids[k], r);
      if (r.bail) return false;
      if (v.t == V_NULL || v.t == V_UNDEF) {
        stop(r);
        return false;
      }
      v.cost = 1 + n->argd[k] + forcing;
      r.stack[base + k] = v;
    }
    r.spec = saved_spec;
    return true;
  }
  /* arguments with calls are evaluated here, before the body: the ordinary
   * call forces them where first used, so the profiler's order is not kept */
  if (r.prof) {
    stop(r);
    return false;
  }
  std::size_t saved_spec = r.spec;
  bool saved_track = r.track;
  long saved_maxd = r.maxd, deepest = r.maxd;
  r.spec = r.args;
  r.track = true;
  for (std::size_t k = 0; k < nk; k++) {
    long start = r.depth;
    r.maxd = start;
    r.top = need; /* calls in the arguments stack above these */
    Val v = value_of(n->kids[k], r);
    if (r.bail) return false;
    if (v.t == V_NULL || v.t == V_UNDEF) {
      stop(r);
      return false;
    }
    v.cost = static_cast<int>(1 + r.maxd - start);
    if (r.maxd > deepest) deepest = r.maxd;
    r.stack[base + k] = v;
  }
  r.spec = saved_spec;
  r.track = saved_track;
  r.maxd = saved_maxd > deepest ? saved_maxd : deepest;
  return true;
}

__attribute__((noinline)) Val run_call(Node *n, Run &r) {
  Fn *fn = n->fn;
  if (fn->state != 1 || SignalPending || stack_low()) return stop(r);
  /* the body's own nesting, past the call and the evaluation of the body */
  if (r.depth + 2 + fn->depth > r.limit) return stop(r);
  std::size_t base = r.top;
  std::size_t nk = n->kids.size();
  std::size_t need = base + nk + static_cast<std::size_t>(fn->nlocals);
  if (r.stack.size() < need + 1) r.stack.resize(2 * need + 16);
  if (!read_args(n, r, base, need)) return vnull();
  for (std::size_t k = base + nk; k < need; k++) r.stack[k] = vundef();
  return enter(fn, n->pname, r, base, need);
}

Fn *body_fn(s_name *nm, s_object *f, s_object *body, s_evaluator *ev);
Fn *dispatch_choice(Node *n, s_object *const *values, std::size_t nk, Run &r);

/* The call of a generic whose body is UseMethod("g") or
 * standardGeneric("g") alone: the method is chosen from the arguments'
 * values as the ordinary dispatch would choose it, and its body runs with
 * them as its own, for a method with plain formals that compiles.  Anything
 * else abandons the run, as does a signature the generic's table does not
 * hold yet (the ordinary dispatch then finds and keeps it). */
__attribute__((noinline)) Val run_dispatch(Node *n, Run &r) {
  if (SignalPending || r.prof || stack_low()) return stop(r);
  std::size_t base = r.top;
  std::size_t nk = n->kids.size();
  std::size_t need = base + nk;
  if (r.stack.size() < need + 1) r.stack.resize(2 * need + 16);
  if (!read_args(n, r, base, need)) return vnull();
  s_object *values[16];
  for (std::size_t k = 0; k < nk; k++) {
    const Val &v = r.stack[base + k];
    values[k] = v.t == V_OPQ ? v.o : nullptr;
  }
  /* Nothing a choice depends on changes while a run lasts (compiled code
   * assigns no functions, and the objects it holds stay as they are), so
   * the choice made for the same objects earlier in the run stands.  A
   * number is no object: its choice is made again. */
  Fn *fn = nullptr;
  std::size_t nkey = n->code == 1 ? 1 : nk; /* UseMethod looks at the first alone */
  bool keyed = nkey <= 4;
  if (keyed && n->dserial == r.serial) {
    fn = n->dfn;
    for (std::size_t k = 0; k < nkey && fn; k++)
      if (!values[k] || values[k] != n->dkey[k]) fn = nullptr;
  }
  if (!fn) {
    fn = dispatch_choice(n, values, nk, r);
    if (!fn) return vnull();
    if (keyed) {
      n->dserial = r.serial;
      n->dfn = fn;
      for (std::size_t k = 0; k < nkey; k++) n->dkey[k] = values[k];
    }
  }
  /* The method's body is evaluated one level deeper than a closure's
   * called directly (the call of the dispatching function in the generic's
   * body); one more is kept in hand. */
  constexpr long generic_nesting = 2;
  if (r.depth + generic_nesting + 2 + fn->depth > r.limit) return stop(r);
  need += static_cast<std::size_t>(fn->nlocals);
  if (r.stack.size() < need + 1) r.stack.resize(2 * need + 16);
  for (std::size_t k = base + nk; k < need; k++) r.stack[k] = vundef();
  r.depth += generic_nesting;
  Val v = enter(fn, n->pname, r, base, need);
  r.depth -= generic_nesting;
  return v;
}

/* After a run abandoned at a signature its generic's table did not hold:
 * the search the ordinary dispatch would make for the call's objects, made
 * now (the run had no effects, so the ordinary evaluation would make the
 * same search first); true when it found a method. */
bool find_missed_method(Run &r) {
  Node *n = r.missed;
  return signature_method_search(n->gname, n->cval.o, r.missed_values, n->expr, r.ev) != nullptr;
}

/* The compiled method a generic's call runs for the values; null when the
 * run is abandoned. */
Fn *dispatch_choice(Node *n, s_object *const *values, std::size_t nk, Run &r) {
  s_object *fun, *body;
  s_name *mname = n->gname;
  if (n->code == 1) {
    fun = old_method_in_reach(n->gname, values[0], static_cast<long>(nk), &mname, r.ev);
    if (!fun) {
      stop(r);
      return nullptr;
    }
    body = s_el(fun, fun->length - 1);
  } else {
    fun = n->cval.o;
    body = signature_method_in_table(n->gname, fun, values, r.ev);
    if (!body) {
      r.dispatch_miss = true;
      r.missed = n;
      for (std::size_t k = 0; k < nk && r.missed; k++)
        if (!(r.missed_values[k] = values[k])) r.missed = nullptr;
      stop(r);
      return nullptr;
    }
  }
  Fn *fn = body_fn(mname, fun, body, r.ev);
  if (!fn || fn->state != 1 || fn->nformals != static_cast<long>(nk)) {
    stop(r);
    return nullptr;
  }
  return fn;
}

/* x[i] of a plain vector and one whole position inside it. */
__attribute__((noinline)) Val run_index(Node *n, Run &r) {
  r.depth++;
  Val x = value_of(n->a, r);
  Val i = r.bail ? vnull() : value_of(n->b, r);
  r.depth--;
  if (r.bail) return vnull();
  if (x.t != V_OPQ || !plain_numbers(x.o, r.ev)) return stop(r);
  long k;
  if (i.t == V_INT) k = i.i;
  else if (i.t == V_DBL && i.d >= 1 && i.d <= 4e15 && i.d == std::floor(i.d)) k = static_cast<long>(i.d);
  else return stop(r);
  if (k < 1 || k > x.o->length) return stop(r);
  Val v = element(x.o, k - 1);
  if (v.t == V_UNDEF) return stop(r);
  return v;
}

/* The position of a replacement or read in a vector of n: whole, 1..n. */
inline long vector_position(const Val &i, long n) {
  long k;
  if (i.t == V_INT) k = i.i;
  else if (i.t == V_DBL && i.d >= 1 && i.d <= 4e15 && i.d == std::floor(i.d)) k = static_cast<long>(i.d);
  else return 0;
  return k >= 1 && k <= n ? k : 0;
}

/* x[i] of a vector the loop replaces elements of. */
__attribute__((noinline)) Val run_vread(Node *n, Run &r) {
  r.depth++;
  Val i = value_of(n->b, r);
  r.depth--;
  if (r.bail) return vnull();
  Vec &x = *r.vecs[n->code];
  long k = vector_position(i, x.len);
  if (!k) return stop(r);
  if (x.mode == S_MODE_NUMERIC) {
    double d = x.dv[k - 1];
    return d != d ? stop(r) : vdbl(d);
  }
  s_int v = x.iv[k - 1];
  if (v == S_INT_NA) return stop(r);
  return x.mode == S_MODE_LOGICAL ? vlgl(v != 0) : vint(v);
}

/* x[i] <- v: a value of the vector's own mode (an integer into numbers
 * converted) at a position inside it; the value of v. */
__attribute__((noinline)) Val run_vwrite(Node *n, Run &r) {
  Val v = value_of(n->a, r);
  if (r.bail) return vnull();
  r.depth++;
  Val i = value_of(n->b, r);
  r.depth--;
  if (r.bail) return vnull();
  Vec &x = *r.vecs[n->code];
  long k = vector_position(i, x.len);
  if (!k) return stop(r);
  bool ok = x.mode == S_MODE_NUMERIC ? (v.t == V_DBL || v.t == V_INT)
                                     : v.t == (x.mode == S_MODE_LOGICAL ? V_LGL : V_INT);
  if (!ok) return stop(r);
  if (!x.copied) {
    if (x.mode == S_MODE_NUMERIC) {
      x.dbuf.assign(x.dv, x.dv + x.len);
      x.dv = x.dbuf.data();
    } else {
      x.ibuf.assign(x.iv, x.iv + x.len);
      x.iv = x.ibuf.data();
    }
    x.copied = true;
  }
  if (x.mode == S_MODE_NUMERIC) x.dv[k - 1] = v.t == V_DBL ? v.d : static_cast<double>(v.i);
  else x.iv[k - 1] = v.i;
  r.dirty[n->code] = 1;
  return v;
}

/* A while loop; the outermost one starts with its body. */
__attribute__((noinline)) Val run_while(Node *n, Run &r) {
  for (bool first = n->extra;; first = false) {
    if (SignalPending) return stop(r);
    if (!first) {
      Val cnd = run(n->a, r);
      if (r.bail) return vnull();
      int t = truth(cnd);
      if (t < 0) return stop(r);
      if (!t) return vnull();
    }
    if (!loop_pass(n->b, r)) return vnull();
  }
}

__attribute__((noinline)) Val run_repeat(Node *n, Run &r) {
  for (;;) {
    if (SignalPending) return stop(r);
    if (!loop_pass(n->a, r)) return vnull();
  }
}

/* e1 && e2 and e1 || e2: the second operand only when the first does not
 * settle it; numbers count as true when not 0. */
__attribute__((noinline)) Val run_andor(Node *n, Run &r) {
  bool is_and = n->k == N_AND;
  r.depth += 4;
  frame_open(r, n->pname);
  Val x = run(n->a, r);
  int t = r.bail ? 0 : truth(x);
  if (!r.bail && t < 0) stop(r);
  Val v = vnull();
  if (!r.bail) {
    if (t == (is_and ? 0 : 1)) {
      v = vlgl(t);
    } else {
      Val y = run(n->b, r);
      int u = r.bail ? 0 : truth(y);
      if (!r.bail && u < 0) stop(r);
      if (!r.bail) v = vlgl(u);
    }
  }
  frame_close(r);
  r.depth -= 4;
  return v;
}

/* The nodes other than leaves, each apart so that run stays a plain
 * dispatch. */
__attribute__((noinline)) Val run_seq(Node *n, Run &r) {
  Val v = vnull();
  r.depth++;
  for (Node *k : n->kids) {
    v = run(k, r);
    if (r.bail) break;
    if (r.ctl) {
      v = vnull();
      break;
    }
  }
  r.depth--;
  return v;
}

__attribute__((noinline)) Val run_if(Node *n, Run &r) {
  r.depth++;
  Val cnd = value_of(n->a, r);
  Val v = vnull();
  if (!r.bail) {
    int t = truth(cnd);
    if (t < 0) v = stop(r);
    else if (t) v = value_of(n->b, r);
    else if (n->c) v = value_of(n->c, r);
  }
  r.depth--;
  return v;
}

/* x ^ y in doubles: the square and the square root as the operator's
 * own quick way takes them, else its general power; a result it cannot
 * define (or NaN) is left to it. */
__attribute__((noinline)) Val run_pow(Node *n, Run &r) {
  r.depth += 4;
  Val x = value_of(n->a, r);
  Val y = r.bail ? vnull() : value_of(n->b, r);
  r.depth -= 4;
  if (r.bail) return vnull();
  if (!number(x) || !number(y)) return stop(r);
  double a = x.t == V_DBL ? x.d : static_cast<double>(x.i);
  double b = y.t == V_DBL ? y.d : static_cast<double>(y.i);
  double v;
  if (b == 2) {
    v = a * a;
  } else if (b == 0.5) {
    v = std::sqrt(a);
  } else {
    v = Power(a, b);
    if (power_na) return stop(r);
  }
  if (v != v) return stop(r);
  return vdbl(v);
}

__attribute__((noinline)) Val run_bin(Node *n, Run &r) {
  r.depth++;
  Val x = value_of(n->a, r);
  Val y = r.bail ? vnull() : value_of(n->b, r);
  r.depth--;
  if (r.bail) return vnull();
  Val out;
  if (!binop(n->code, x, y, out)) return stop(r);
  return out;
}

/* abs, floor, ceiling, trunc, exp and sqrt of one number, as the
 * mathematical routine makes them: integers (logicals as integers) stay
 * integers for the first four, exp and sqrt give doubles, exp follows the
 * routine's limits. */
__attribute__((noinline)) Val run_math(Node *n, Run &r) {
  r.depth += 4;
  Val x = value_of(n->a, r);
  r.depth -= 4;
  if (r.bail) return vnull();
  if (!number(x)) return stop(r);
  if (n->code == 108) {
    double a = x.t == V_DBL ? x.d : static_cast<double>(x.i);
    const double L = dExpLimit;
    return vdbl(a > L ? std::numeric_limits<double>::infinity() : std::exp(a));
  }
  if (n->code == 115) {  // sqrt: a negative number is left to the routine
    double a = x.t == V_DBL ? x.d : static_cast<double>(x.i);
    if (!(a >= 0)) return stop(r);
    return vdbl(std::sqrt(a));
  }
  if (x.t != V_DBL) {
    s_int i = x.i;
    if (n->code == 101 && i < 0) {
      if (i == INT64_MIN || -i == S_INT_NA) return stop(r);
      i = -i;
    }
    return vint(i);
  }
  double a = x.d;
  switch (n->code) {
    case 101: return vdbl(std::fabs(a));
    case 102: return vdbl(std::floor(a));
    case 103: return vdbl(std::ceil(a));
    default: return vdbl(a < 0 ? -std::floor(-a) : std::floor(a));
  }
}

__attribute__((noinline)) Val run_unary(Node *n, Run &r) {
  r.depth++;
  Val x = value_of(n->a, r);
  r.depth--;
  if (r.bail) return vnull();
  if (n->k == N_NEG) {
    if (x.t == V_INT && x.i != INT64_MIN && -x.i != S_INT_NA) return vint(-x.i);
    if (x.t == V_DBL) return vdbl(-x.d);
  } else if (x.t == V_LGL) {
    return vlgl(x.i == 0);
  }
  return stop(r);
}

__attribute__((noinline)) Val run_assign(Node *n, Run &r) {
  Val v = value_of(n->a, r);
  if (r.bail) return vnull();
  if (!number(v)) return stop(r);
  r.vars[n->code] = v;
  r.dirty[n->code] = 1;
  return v;
}

/* A local's assignment: a scalar into its slot; anything else is left to
 * the ordinary evaluation. */
__attribute__((noinline)) Val run_lset(Node *n, Run &r) {
  r.depth++;
  Val v = value_of(n->a, r);
  r.depth--;
  if (r.bail) return vnull();
  if (!number(v)) return stop(r);
  v.cost = 0;
  r.stack[r.args + n->code] = v;
  return v;
}

__attribute__((noinline)) Val run_paren(Node *n, Run &r) {
  r.depth++;
  Val v = value_of(n->a, r);
  r.depth--;
  return v;
}

Val run(Node *n, Run &r) { return value_of(n, r); }

Val exec_const(Node *n, Run &) { return n->cval; }
Val exec_arg(Node *n, Run &r) { return value_of(n, r); }
Val exec_var(Node *n, Run &r) {
  if (r.track && r.depth + 1 > r.maxd) r.maxd = r.depth + 1;
  if (r.vars[n->code].t == V_UNDEF) return stop(r);
  return r.vars[n->code];
}
Val exec_break(Node *, Run &r) {
  r.ctl = 1;
  return vnull();
}
Val exec_next(Node *, Run &r) {
  r.ctl = 2;
  return vnull();
}

ExecFn executor_of(NK k) {
  switch (k) {
    case N_CONST: return exec_const;
    case N_ARG: return exec_arg;
    case N_VAR: return exec_var;
    case N_SEQ: return run_seq;
    case N_IF: return run_if;
    case N_BIN: return run_bin;
    case N_NEG:
    case N_NOT: return run_unary;
    case N_CALL: return run_call;
    case N_DISPATCH: return run_dispatch;
    case N_INDEX: return run_index;
    case N_ASSIGN: return run_assign;
    case N_FOR: return run_for;
    case N_WHILE: return run_while;
    case N_REPEAT: return run_repeat;
    case N_BREAK: return exec_break;
    case N_NEXT: return exec_next;
    case N_PAREN: return run_paren;
    case N_AND:
    case N_OR: return run_andor;
    case N_VREAD: return run_vread;
    case N_VWRITE: return run_vwrite;
    case N_MATH: return run_math;
    case N_POW: return run_pow;
    case N_LSET: return run_lset;
  }
  return exec_const;
}

/* The compiled nesting allowed: the room left below the expression limit,
 * less a margin, and at most 20000 (the estimate counts what the ordinary
 * evaluation nests at most: one for each operand, branch or statement,
 * two for a call and its body, what forcing an argument takes where it is
 * first used). */
long depth_limit(s_evaluator *ev) {
  long room = ev->_S_options->S_expr_depth - ev->_Nexpr - 4;
  return room < 20000 ? room : 20000;
}

/* A value for the caller, as the ordinary operators make it. */
s_object *box(const Val &v, s_evaluator *ev) {
  switch (v.t) {
    case V_INT: return S_INTEGER_VECTOR(v.i, ev);
    case V_DBL: return NUMERIC_VECTOR(ev, v.d);
    case V_LGL: return v.i ? blt_in_TRUE : blt_in_FALSE;
    default: return nullptr;
  }
}

/* A database's object of a name: 1 with *v set when it is in memory, 0
 * when the database has none, -1 when it would have to be read first. */
int db_object(s_name *nm, long slot, s_object **v) {
  s_db_entry *d = db_entry(slot);
  if (!d || d->inuse || !d->objects) return 0;
  s_object *x = reinterpret_cast<s_object *>(name_lookup(nm, d->objects, nullptr));
  if (!x || x == unset_variable) return 0;
  if (x == dummy_db_ptr) return -1;
  *v = x;
  return 1;
}

/* The value a name not local to the current frame has, as the ordinary
 * look-up finds it past the frame (frame 1, the evaluator's database, the
 * search list), when it is there already as a value; null when it is not
 * found or finding it would read a file. */
s_object *global_value(s_name *nm, s_evaluator *ev) {
  s_object *v = frame_lookup(nm, 1, ev);
  if (v) return v->mode == S_MODE_MISSING || v->mode == S_MODE_UNKNOWN || s_is_code(v) ? nullptr : v;
  int k = db_object(nm, ev->_thread_data_index, &v);
  if (k) return k > 0 ? v : nullptr;
  for (long i = 0; i < ev->_end_search_data; i++) {
    k = db_object(nm, ev->_search_data_index[i], &v);
    if (k) return k > 0 && !s_is_code(v) ? v : nullptr;
  }
  return nullptr;
}

/* True when frame cur has no entry of its own for a name (then the name
 * means what it means past the frame): no value, and not one of the
 * call's arguments, which stay unset in the frame until forced. */
bool not_local(s_name *nm, long cur, s_evaluator *ev) {
  s_name_table *table = ev->_f_tables[cur];
  if (!table) return false;
  s_object *fobj = s_frame_obj(ev, cur);
  long i = static_cast<long>(s_name_slot(nm, table));
  if (!i) return true;
  if (cur > 1 && i <= ev->_N_call_args->value.Long[cur - 1]) return false;
  return i <= fobj->length && fobj->value.tree[i - 1] == unset_variable;
}

/* The name of the replacement of x[i]. */
s_name *replace_name(s_evaluator *ev) {
  static s_name *nm = nullptr;
  if (!nm) nm = make_name("[<-", ev);
  return nm;
}

/* The object of a name the first database along the search list holds. */
s_object *find_vector_along_search(s_name *nm, s_evaluator *ev) {
  for (long i = 0; i < ev->_end_search_data; i++)
    if (s_object *v = find_in_search_db(nm->text, i, ev)) return v;
  return nullptr;
}

/* The shape of an expression, in order. */
void shape_of(s_object *e, std::vector<Shape> &out) {
  stack_guard("shape_of");
  Shape sh;
  sh.mode = e->mode;
  sh.length = e->length;
  sh.tagged = e->name && e->name[0];
  if (e->mode == S_MODE_NAME) {
    sh.text = e->value.name;
  } else if (!s_is_code(e)) {
    sh.cls = e->Class;
    if (e->length == 1 && e->value.Long) sh.bits = e->value.Long[0];
    out.push_back(sh);
    return;
  }
  out.push_back(sh);
  if (e->mode != S_MODE_NAME)
    for (long k = 0; k < e->length; k++) shape_of(s_el(e, k), out);
}

bool same_shape(s_object *e, const std::vector<Shape> &sh, std::size_t &i) {
  stack_guard("same_shape");
  if (i >= sh.size()) return false;
  const Shape &x = sh[i++];
  if (x.mode != e->mode || x.length != e->length) return false;
  if (x.tagged != (e->name && e->name[0])) return false;
  if (e->mode == S_MODE_NAME) return x.text == e->value.name;
  if (!s_is_code(e))
    return x.cls == e->Class && (e->length != 1 || !e->value.Long || x.bits == e->value.Long[0]);
  for (long k = 0; k < e->length; k++)
    if (!same_shape(s_el(e, k), sh, i)) return false;
  return true;
}

/* The argument expressions of `call` compiled for the caller's frame,
 * or null. */
ArgEntry *entry_expressions(s_object *call, long nargs, s_evaluator *ev) {
  ArgEntry &a = store->arg_entries[addr_hash(call, 256)];
  /* A call found not compilable is passed over without the shape test: if
   * its address now holds another call, that one merely runs the ordinary
   * way until the next change drops the table. */
  if (a.call == call && a.state == -1) return nullptr;
  if (a.call == call && a.state) {
    std::size_t i = 0;
    bool same = true;
    for (long k = 1; k <= nargs && same; k++) same = same_shape(s_el(call, k), a.shape, i);
    if (same && i == a.shape.size()) return a.state == 1 ? &a : nullptr;
  }
  /* calls taking turns at one place are left alone after a while */
  int &misses = store->arg_misses[addr_hash(call, 256)];
  if (++misses > 64) return nullptr;
  a = ArgEntry();
  a.call = call;
  a.state = -1;
  for (long k = 1; k <= nargs; k++) shape_of(s_el(call, k), a.shape);
  Comp c(ev, &a.pool);
  c.arg_mode = true;
  {
    analysis_scope scope;
    for (long k = 1; k <= nargs; k++) {
      s_object *x = s_el(call, k);
      if ((x->name && x->name[0]) || x->mode == TOK_CALL_DOTS || x->mode == S_MODE_MISSING) return nullptr;
      Node *n = compile(c, x);
      if (c.fail || !n) return nullptr;
      /* calls of closures and && || in an argument would need the nesting
       * followed as it is forced */
      if (has_call(n)) return nullptr;
      a.args.push_back(n);
      a.cost.push_back(1 + depth_of(n));
    }
  }
  if (counts_moved()) return nullptr;
  for (s_name *nm : c.called)
    for (s_name *v : c.vars)
      if (v == nm) return nullptr;
  a.vars = c.vars;
  a.called = c.called;
  a.state = 1;
  return &a;
}

/* True when no name the compiled code calls is a local of frame cur. */
bool no_local_calls(const std::vector<s_name *> &called, long cur, s_evaluator *ev) {
  if (cur <= 1) return true;
  for (s_name *nm : called)
    if (!not_local(nm, cur, ev)) return false;
  return true;
}

/* An actual of a call entered from ordinary code: a constant or a name
 * already holding a value in the caller's frame; false when reading it
 * would run code. */
/* An actual's value when it is a constant or a name already holding a
 * value in the caller's frame (its tag, if any, was matched already). */
bool entry_actual(s_object *a, long cur, Val &out, s_evaluator *ev) {
  s_object *v = cons_value(a);
  if (!v) {
    if (a->mode != S_MODE_NAME || !a->value.name[0] || a->value.name[0] == '.') return false;
    v = local_value_in(s_name_of(a, ev), cur, ev);
    if (!v || v->mode == S_MODE_MISSING || s_is_code(v)) return false;
  }
  out = from_object(v, ev);
  return true;
}

}  // namespace

/* VOREL_NO_COMPILED set in the environment switches compiled evaluation off
 * for the session: the reference run of the differential checks. */
static const bool compiled_disabled = std::getenv("VOREL_NO_COMPILED") != nullptr;

bool compiled_mark_name(s_name *name) {
  const std::size_t before = n_marks;
  mark(name);
  return n_marks != before;
}

// (Not while a GUI client polls for interrupts through the evaluating
// callback: only the evaluator's own loops make that poll.)
bool compiled_allowed(s_evaluator *ev) {
  return compiled_off == 0 && !WhileEvaluatingCallback && !compiled_disabled && !analysing && !g_closure_enabled && ev == &top_level_thread && ev->_S_options &&
         !ev->_S_options->Check && !SignalPending && ev->_eval_open;
}

// Runs a compiled function body whose first nargs slots hold the actuals:
// the locals start undefined, the body runs as one frame, and its value is
// boxed.  nullptr when the body gives up (the ordinary call then runs).
static s_object *run_compiled_body(Fn *fn, const char *pname, Run &r, long nargs, std::size_t nslots,
                                   compiled_guard &guard, s_evaluator *ev) {
  for (std::size_t k = static_cast<std::size_t>(nargs); k < nslots; k++) r.stack[k] = vundef();
  r.top = nslots;
  r.args = 0;
  r.nargs = nslots;
  r.depth = 2;
  if (r.depth + fn->depth > r.limit) return nullptr;
  fn->runs++;
  r.prof = s_do_profiling_work != 0;
  frame_events.clear();
  frame_open(r, pname);
  Val v = run(fn->body, r);
  frame_close(r);
  if (r.prof) {
    if (r.bail) drop_frame_events();
    else report_frames(ev);
  }
  s_object *value = r.bail ? nullptr : box(v, ev);
  if (!value) {
    fn->bails++;
    if (!r.dispatch_miss) guard.activate();
    return nullptr;
  }
  return value;
}

namespace {

/* compiled_call past its first answer. */
__attribute__((noinline)) s_object *compiled_call_rest(s_object *call, s_object *fun, s_name *name,
                                                       compiled_guard &guard, s_evaluator *ev);

}  // namespace

s_object *compiled_call(s_object *call, s_object *fun, s_name *name, compiled_guard &guard,
                        s_evaluator *ev) {
  /* the usual answer for a function known not to compile, first, without
   * the set-up of the rest */
  const hot_entry &h = hot[addr_hash(name, 512)];
  if (h.name == name && h.fn->state != 1 && seen_search == fun_search_generation &&
      seen_frame == compiled_frame_generation)
    return nullptr;
  return compiled_call_rest(call, fun, name, guard, ev);
}

namespace {

s_object *compiled_call_rest(s_object *call, s_object *fun, s_name *name, compiled_guard &guard,
                             s_evaluator *ev) {
  hot_entry &h = hot[addr_hash(name, 512)];
  /* a call whose argument expressions were found not compilable, next */
  if (store && seen_search == fun_search_generation && seen_frame == compiled_frame_generation) {
    const ArgEntry &a = store->arg_entries[addr_hash(call, 256)];
    if (a.call == call && a.state == -1) return nullptr;
  }
  if (!compiled_allowed(ev) || fun->mode != S_MODE_FUNCTION || !profile_compatible()) return nullptr;
  sync_counts();
  Fn *fn;
  if (h.name == name) {
    fn = h.fn;
  } else {
    auto it = store->fn_by_name.find(name);
    if (it != store->fn_by_name.end()) {
      fn = it->second;
    } else {
      analysis_scope scope;
      Dep d = resolve(name, ev);
      if (counts_moved()) return nullptr;
      fn = d.fn;
      if (!fn) {
        /* remembered as not compilable under this name */
        store->fns.push_back(std::make_unique<Fn>());
        fn = store->fns.back().get();
        fn->name = name;
        fn->state = -1;
        store->fn_by_name[name] = fn;
      }
    }
    h = {name, fn};
  }
  if (fn->state != 1 || fn->tree != fun->value.tree) return nullptr;
  if (fn->bails > 64 && fn->bails * 4 > fn->runs) return nullptr;
  long nargs = call->length - 1;
  if (nargs != fn->nformals || nargs > 16) return nullptr;
  long cur = ev->_Nframe;
  Run r(arg_stack);
  r.ev = ev;
  r.limit = depth_limit(ev);
  /* Tagged actuals are taken when each tag is a formal's whole name: the
   * tagged ones go to their formals, the others fill the rest in order, as
   * the ordinary matching binds them.  Anything else (a partial tag, a tag
   * given twice) is left to the ordinary matching and its messages. */
  long to[16];
  bool tagged = false;
  for (long k = 0; k < nargs; k++) {
    const char *t = s_el(call, k + 1)->name;
    to[k] = -1;
    if (t && t[0]) tagged = true;
  }
  if (tagged) {
    bool taken[16] = {};
    for (long k = 0; k < nargs; k++) {
      const char *t = s_el(call, k + 1)->name;
      if (!t || !t[0]) continue;
      for (long j = 0; j < nargs; j++) {
        const char *fname = s_el(fun, j)->name;
        if (fname && std::strcmp(fname, t) == 0) {
          if (taken[j]) return nullptr;
          taken[j] = true;
          to[k] = j;
          break;
        }
      }
      if (to[k] < 0) return nullptr;
    }
    long next = 0;
    for (long k = 0; k < nargs; k++) {
      if (to[k] >= 0) continue;
      while (taken[next]) next++;
      taken[next] = true;
      to[k] = next;
    }
  } else {
    for (long k = 0; k < nargs; k++) to[k] = k;
  }
  bool plain = true;
  for (long k = 0; k < nargs && plain; k++) plain = entry_actual(s_el(call, k + 1), cur, r.stack[to[k]], ev);
  if (!plain && tagged) return nullptr;
  if (plain) {
    for (long k = 0; k < nargs; k++) r.stack[k].cost = 2; /* a promise of the caller's value */
  } else {
    /* argument expressions, pure, evaluated now in the caller's frame from
     * its values (the ordinary call evaluates them where first used) */
    ArgEntry *a = entry_expressions(call, nargs, ev);
    if (!a || !no_local_calls(a->called, cur, ev)) return nullptr;
    if (s_do_profiling_work)
      for (Node *x : a->args)
        if (has_call(x))
          return nullptr; /* forced inside the call by the ordinary evaluation */
    std::size_t nv = a->vars.size();
    if (nv > 16) return nullptr;
    Val vars[16];
    for (std::size_t k = 0; k < nv; k++) {
      s_object *v = local_value_in(a->vars[k], cur, ev);
      if (!v || v->mode == S_MODE_MISSING || s_is_code(v)) return nullptr;
      vars[k] = from_object(v, ev);
    }
    Run ra(arg_stack);
    ra.ev = ev;
    ra.limit = depth_limit(ev);
    ra.vars = vars;
    ra.top = nargs;
    for (long k = 0; k < nargs; k++) {
      Val v = run(a->args[k], ra);
      if (ra.bail || v.t == V_NULL || v.t == V_UNDEF) return nullptr;
      v.cost = a->cost[k];
      r.stack[k] = v;
    }
  }
  std::size_t nslots = static_cast<std::size_t>(nargs + fn->nlocals);
  if (r.stack.size() < nslots + 1) r.stack.resize(2 * nslots + 16);
  return run_compiled_body(fn, name->text, r, nargs, nslots, guard, ev);
}

}  // namespace

bool compiled_loop(s_object *e, s_object *seq, compiled_guard &guard, s_evaluator *ev) {
  if (!compiled_allowed(ev) || !profile_compatible()) return false;
  if (e->mode == TOK_FOR && ((use_new_for & 1) || !seq || !plain_numbers(seq, ev))) return false;
  long cur = ev->_Nframe;
  if (cur < 1) return false;
  sync_counts();
  loop_miss &m = loop_misses[addr_hash(e, 256)];
  s_object *last = e->length > 0 ? s_el(e, e->length - 1) : nullptr;
  if (m.e == e && m.body == last && m.search == seen_search && m.frame == seen_frame) return false;
  std::deque<Node> pool;
  Comp c(ev, &pool);
  c.loop_mode = true;
  c.outer = e;
  find_vector_writes(e, c.vec_targets, ev);
  Node *root;
  {
    analysis_scope scope;
    root = compile(c, e);
  }
  if (counts_moved()) return false;
  for (unsigned char k : c.var_kind)
    if ((k & 4) && k != 4) c.fail = true; /* a replaced vector used otherwise too */
  if (c.fail || !root) {
    m = {e, last, seen_search, seen_frame};
    return false;
  }
  s_name_table *table = ev->_f_tables[cur];
  if (!table) return false;
  for (s_name *nm : c.called) {
    for (s_name *v : c.vars)
      if (v == nm) {
        m = {e, last, seen_search, seen_frame};
        return false;
      }
    if (cur > 1 && !not_local(nm, cur, ev)) return false;
  }
  std::size_t nv = c.vars.size();
  bool top = cur == 1 && ev->_evalAction == nullptr;
  /* A second attempt follows a signature its generic's table did not hold,
   * once the search the ordinary dispatch makes for it has been made. */
  for (int attempt = 0;; attempt++) {
  std::vector<Val> vars(nv);
  std::vector<unsigned char> dirty(nv, 0);
  std::vector<Vec> vecdata(c.vec_targets.size());
  std::vector<Vec *> vecs(nv, nullptr);
  std::vector<unsigned char> vec_local(nv, 0);
  std::size_t nvec = 0;
  for (std::size_t k = 0; k < nv; k++) {
    s_object *v = local_value_in(c.vars[k], cur, ev);
    if (c.var_kind[k] == 4) {
      /* a replaced vector: a local, or at the top level the one the search
       * list has, as the replacement finds it */
      vec_local[k] = v != nullptr;
      if (!v && top) v = find_vector_along_search(c.vars[k], ev);
      if (!v || !plain_numbers(v, ev) || get_generic(replace_name(ev), ev)) return false;
      Vec &x = vecdata[nvec++];
      x.orig = v;
      x.mode = v->mode;
      x.len = v->length;
      if (x.mode == S_MODE_NUMERIC) x.dv = v->value.Double;
      else x.iv = v->value.Long;
      vecs[k] = &x;
      vars[k] = vundef();
      continue;
    }
    if (v && (v->mode == S_MODE_MISSING || s_is_code(v))) return false;
    /* a name the loop only reads and the frame has none of: its value
     * past the frame, read once (the loop cannot change it) */
    if (!v && c.var_kind[k] == 0 && not_local(c.vars[k], cur, ev))
      v = global_value(c.vars[k], ev);
    /* A name only read that has no value at hand (an argument not yet
     * evaluated, an object its database has not read in yet) would stop
     * the run at its first read: the ordinary loop is left to read it,
     * with compiled evaluation on for what it calls. */
    if (!v && c.var_kind[k] == 0) return false;
    vars[k] = v ? from_object(v, ev) : vundef();
  }
  Run r(arg_stack);
  r.ev = ev;
  r.limit = depth_limit(ev);
  r.vars = vars.data();
  r.dirty = dirty.data();
  r.vecs = vecs.data();
  r.given = seq;
  r.depth = 4;
  r.prof = s_do_profiling_work != 0;
  frame_events.clear();
  run(root, r);
  if (r.bail) {
    drop_frame_events();
    if (r.dispatch_miss && attempt == 0 && r.missed && find_missed_method(r)) continue;
    /* a signature its generic has not met yet: the ordinary dispatch
     * finds it for the passes, which may run compiled code themselves */
    if (!r.dispatch_miss) guard.activate();
    return false;
  }
  if (r.prof) report_frames(ev);
  /* The loop's results go to the frame through the ordinary assignment. */
  for (std::size_t k = 0; k < nv; k++) {
    if (!dirty[k]) continue;
    if (vecs[k]) {
      /* as the replacement assigns its result: at the top level to be kept
       * when the name was not assigned in this task yet (still the object
       * an earlier task left) */
      Vec &x = *vecs[k];
      s_object *nvx = alcvec(x.mode, x.len, ev);
      if (x.mode == S_MODE_NUMERIC) std::memcpy(nvx->value.Double, x.dv, x.len * sizeof(double));
      else std::memcpy(nvx->value.Long, x.iv, x.len * sizeof(s_int));
      s_object *old = vec_local[k] ? x.orig : nullptr;
      int permanent = !vec_local[k] ||
                      (top && !was_set_for_perm_assign(c.vars[k], ev) &&
                       (reset_for_perm_assign || session_object_unchanged(c.vars[k]->text, x.orig)));
      assign_obj(c.vars[k], nvx, old, permanent, ev);
      continue;
    }
    s_object *v = box(vars[k], ev);
    if (!v) continue;
    if (c.var_kind[k] & 1)
      assign_obj(c.vars[k], v, nullptr, cur == 1 && ev->_evalAction == nullptr, ev);
    else
      set_in_frame(cur, v, c.vars[k], ev);
  }
  return true;
  }
}

/* ---- Methods chosen by dispatch ------------------------------------------ */

namespace {

/* The compiled form of a method's body with the formals of the function it
 * runs as, by the body's address: a signature method is a body run with
 * its generic's formals, so the name of the function does not identify it.
 * An entry stands while the counts it was made under stand (the store is
 * reset when they move, and the Fn with it). */
struct body_entry {
  s_object **tree;
  Fn *fn;
};
std::unordered_map<const s_object *, body_entry> by_body;
unsigned long by_body_search = 0, by_body_frame = 0;

Fn *body_fn(s_name *nm, s_object *f, s_object *body, s_evaluator *ev) {
  if (by_body_search != seen_search || by_body_frame != seen_frame) {
    by_body.clear();
    by_body_search = seen_search;
    by_body_frame = seen_frame;
  }
  auto it = by_body.find(body);
  if (it != by_body.end() && it->second.tree == f->value.tree) return it->second.fn;
  store->fns.push_back(std::make_unique<Fn>());
  Fn *fn = store->fns.back().get();
  fn->name = nm;
  fn->tree = f->value.tree;
  fn->nformals = f->length - 1;
  fn->state = -1;
  {
    analysis_scope scope;
    Comp c(ev, &store->nodes);
    if (plain_formals(f, &c.formals, ev)) {
      Node *n = compile(c, body);
      if (!c.fail && n) {
        fn->body = n;
        fn->nlocals = static_cast<long>(c.locals.size());
        fn->depth = depth_of(n);
        fn->state = 1;
      }
    }
  }
  if (counts_moved()) return nullptr;
  by_body[body] = {f->value.tree, fn};
  return fn;
}

}  // namespace

s_object *compiled_method_call(s_object *fun, s_object *body, s_name *name, s_object *const *actuals,
                               compiled_guard &guard, s_evaluator *ev) {
  if (!compiled_allowed(ev) || fun->mode != S_MODE_FUNCTION || !profile_compatible()) return nullptr;
  sync_counts();
  Fn *fn = body_fn(name, fun, body, ev);
  if (!fn || fn->state != 1) return nullptr;
  if (fn->bails > 64 && fn->bails * 4 > fn->runs) return nullptr;
  long nargs = fn->nformals;
  if (nargs > 16) return nullptr;
  Run r(arg_stack);
  r.ev = ev;
  r.limit = depth_limit(ev);
  std::size_t nslots = static_cast<std::size_t>(nargs + fn->nlocals);
  if (r.stack.size() < nslots + 1) r.stack.resize(2 * nslots + 16);
  for (long k = 0; k < nargs; k++) {
    r.stack[static_cast<std::size_t>(k)] = from_object(actuals[k], ev);
    r.stack[static_cast<std::size_t>(k)].cost = 2; /* a promise of the caller's value */
  }
  return run_compiled_body(fn, name->text, r, nargs, nslots, guard, ev);
}

s_object *compiled_known_value(s_object *a, long cur, s_evaluator *ev) {
  s_object *v = cons_value(a);
  if (v) return v;
  if (a->mode != S_MODE_NAME || !a->value.name[0] || a->value.name[0] == '.') return nullptr;
  s_name *nm = s_name_of(a, ev);
  v = local_value_in(nm, cur, ev);
  if (!v && cur > 1 && not_local(nm, cur, ev)) v = global_value(nm, ev);
  else if (!v && cur <= 1) v = global_value(nm, ev);
  if (!v || v == unset_variable || v->mode == S_MODE_MISSING || v->mode == S_MODE_UNKNOWN || s_is_code(v))
    return nullptr;
  return v;
}
