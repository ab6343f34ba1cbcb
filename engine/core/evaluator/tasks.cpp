/*
 * tasks.cpp — tasks, the default program with auto-print, and quitting.
 *
 * A top-level task opens an evaluation, puts the session's objects into
 * frame 1, evaluates, keeps what frame 1 now holds, and closes the
 * evaluation; an error thrown out of the evaluation is caught here (the
 * task's top-level boundary), the evaluation is closed with the error
 * status, and the failure is counted: 21 failures in a row are survived,
 * the 22nd ends the session.
 *
 * Typed values are shown through the S function `show`: a typed name by
 * `show(name)`, anything else by `show(.Last.value)` after assigning
 * `.Last.value`.  Assignments, loops and values of mode missing or quit are
 * not shown.
 */
#include "core/evaluator/tasks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/times.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/connections/connection.h"
#include "core/connections/clipboard.h"
#include "core/connections/console.h"
#include "core/connections/host_services.h"
#include "core/evaluator/app_kind.h"
#include "core/evaluator/embed.h"
#include "core/builtins/mode_size.h"
#include "core/connections/newio.h"
#include "core/databases/lookup.h"
#include "core/databases/db_write.h"
#include "core/evaluator/assign.h"
#include "core/memory/heap.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/match.h"
#include "core/evaluator/signals.h"
#include "core/memory/alloc.h"
#include "core/memory/compact.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/datadump.h"
#include "core/parse/driver.h"
#include "core/parse/input.h"
#include "core/parse/source.h"
#include "core/parse/lexer.h"
#include "core/parse/tokens.h"

long task_id = 0;
long S_java_top_level_counter = 0;
int Quitting = 0;
int standard_reader_on = 0;
int standard_prompt_shown = 0;

namespace {

// A set of addresses, open-addressed: the commit and the giving back put
// every header and block of a large list through such sets, where a node
// allocated per member (std::unordered_set) made the sets' allocation and
// rehashing most of a task's end.
class ptr_set {
 public:
  // True when p was not a member before.
  bool insert(const void *p) {
    if (!p) return !std::exchange(has_null_, true);
    if (2 * (used_ + 1) > keys_.size()) grow();
    size_t s = home(p);
    while (keys_[s]) {
      if (keys_[s] == p) return false;
      s = (s + 1) & mask_;
    }
    keys_[s] = p;
    used_++;
    return true;
  }
  bool count(const void *p) const {
    if (!p) return has_null_;
    if (used_ == 0) return false;
    for (size_t s = home(p);; s = (s + 1) & mask_) {
      if (keys_[s] == p) return true;
      if (!keys_[s]) return false;
    }
  }
  // True when p was a member.
  bool erase(const void *p) {
    if (!p) return std::exchange(has_null_, false);
    if (used_ == 0) return false;
    size_t s = home(p);
    for (; keys_[s] != p; s = (s + 1) & mask_)
      if (!keys_[s]) return false;
    // moves later entries of the run back into the hole
    size_t hole = s;
    for (size_t n = (s + 1) & mask_; keys_[n]; n = (n + 1) & mask_) {
      const size_t h = home(keys_[n]);
      if (((n - h) & mask_) >= ((n - hole) & mask_)) {
        keys_[hole] = keys_[n];
        hole = n;
      }
    }
    keys_[hole] = nullptr;
    used_--;
    return true;
  }
  void clear() {
    keys_.clear();
    keys_.shrink_to_fit();
    mask_ = used_ = 0;
    shift_ = 63;
    has_null_ = false;
  }

 private:
  std::vector<const void *> keys_;  // null marks an empty slot
  size_t mask_ = 0, used_ = 0;
  int shift_ = 63;
  bool has_null_ = false;
  size_t home(const void *p) const {
    // the product's top bits: every bit of the address reaches them
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow() {
    std::vector<const void *> old;
    old.swap(keys_);
    const size_t cap = old.empty() ? 64 : 2 * old.size();
    keys_.assign(cap, nullptr);
    mask_ = cap - 1;
    shift_ = 64 - std::countr_zero(cap);
    used_ = 0;
    for (const void *k : old)
      if (k) insert(k);
  }
};

// name -> permanent object kept between tasks
std::map<std::string, s_object *> &kept() {
  static std::map<std::string, s_object *> m;
  return m;
}

s_object *show_last_value_call = nullptr;

// Objects of the session itself (such as ".Options"): they last the session
// and are neither put into frame 1 nor committed to the working data.
std::map<std::string, s_object *> &session_frame() {
  static std::map<std::string, s_object *> m;
  return m;
}

// The library's objects as the initialisation file left them: what differs
// from these is the user's and goes to the working database.
std::map<std::string, s_object *> &library_objects() {
  static std::map<std::string, s_object *> m;
  return m;
}
bool library_known = false;
bool library_loading = false;    // the initialisation file is running

s_object *data_part(s_object *x) {
  while (x && x->mode == S_MODE_STRUCTURE && x->length > 0) x = x->value.tree[0];
  return x;
}

// A permanent call of fun with the given argument expressions.
s_object *make_call(const char *fun, std::initializer_list<s_object *> args, s_evaluator *ev) {
  s_object *c = alcvec(S_MODE_CALL, static_cast<long>(args.size()) + 1, ev);
  c->value.tree[0] = make_name_object(make_name(fun, ev), ev);
  long i = 1;
  for (s_object *a : args) c->value.tree[i++] = a;
  return c;
}

// A header of the permanent frame sharing permanent data (the header bound
// in frame 1 goes with the frame at the end of the task).
s_object *permanent_header(s_object *x, s_evaluator *ev) {
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *h = New_vector(ev);
  int type = h->Type;
  *h = *x;
  h->Type = type;
  set_alloc(prev, ev);
  return h;
}

// True when a frame-1 value is still the kept object: frame 1 binds kept
// objects through headers of its own that share the kept data.
bool same_as_kept(s_object *k, s_object *v) {
  return k == v || (v->frame == cons_frame && k->value.Long == v->value.Long && k->length == v->length &&
                    k->mode == v->mode && k->Class == v->Class);
}

/* Kept objects that a task replaced or dropped.  Their data blocks are
 * given back after the task's evaluation has closed (frame 1 is gone then)
 * unless a permanent holder still shares them: a kept object of the new
 * task (a later name bound to the same data), the library's snapshot or
 * the session's own objects.  Every other permanent store (databases,
 * monitors, options) copies what it keeps, so these three are all the
 * holders of kept data. */
std::vector<s_object *> &retired() {
  static std::vector<s_object *> r;
  return r;
}

// Data blocks that the kept copies allocated themselves: only these are
// ever given back (a kept header may also share data of a parsed constant
// or of a database's cached object, which belongs to its holder).
ptr_set &owned_data() {
  static ptr_set o;
  return o;
}

// A vector's data block that can be given back alone: one with an arena of
// its own (small vectors share standard blocks and stay).
bool own_block(s_object *x) {
  if (!x || !x->value.Long || x->map || x->length <= 0) return false;
  if (!s_is_atomic_mode(x->mode) || x->mode == S_MODE_NULL) return false;
  S_arena *a = s_data_arena(x->value.Long);
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  return ap >= min_alloc && ap < max_alloc && ap % alignof(S_arena) == 0 &&
         a->block == static_cast<void *>(x->value.Long);
}

// The blocks of texts that the kept copies' character vectors made for
// themselves: copying a character vector copies its strings into one block
// that goes with that vector only, so it goes back with its pointers.
ptr_set &owned_texts() {
  static ptr_set o;
  return o;
}

// The block of texts a character vector's copy made, when its first copied
// string still opens it (an NA stays the shared NA string and is skipped),
// or null.
const void *text_block(s_object *x, s_evaluator *ev) {
  if (x->mode != S_MODE_CHARACTER || x->map || x->length <= 0 || !x->value.Char ||
      S_get_arena_why(x, ev) != S_WHY_PACKED_STRINGS)
    return nullptr;
  const char *first = nullptr;
  for (long i = 0; i < x->length && !first; i++)
    if (x->value.Char[i] && x->value.Char[i] != s_na_string) first = x->value.Char[i];
  if (!first) return nullptr;
  S_arena *a = s_data_arena(first);
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  if (ap < min_alloc || ap >= max_alloc || ap % alignof(S_arena) != 0) return nullptr;
  return a->Type == S_ARENA_TYPE && a->block == first && s_is_text_block(a) ? first : nullptr;
}

// True when every data block of x belongs to the kept copies: only such a
// value may be kept by sharing.  Data of a database's cached object is
// freed when the task ends, and a parsed constant belongs to its code.
bool owned_only(s_object *x, int depth = 0) {
  if (!x || depth > 10000) return false;
  if (s_has_components(x->mode)) {
    for (long i = 0; x->value.tree && i < x->length; i++)
      if (!owned_only(x->value.tree[i], depth + 1)) return false;
    return true;
  }
  return !x->value.Long || owned_data().count(x->value.Long) > 0;
}

// How many times the permanent holders of kept data (the kept objects, the
// library's snapshot and the session's own objects) reach each data block.
// A retired object's block goes back only when no holder reaches it.  The
// counts follow the holders as they come and go, so that a task's giving
// back costs in proportion to what it retired, not to everything the
// session holds (walking every holder at each task made each task of a
// session holding a list of a million elements take over a second).  An
// open-addressing table: the counts of a large list come and go together.
class block_counts {
 public:
  void add(const void *b, long by) {
    if (2 * (used_ + 1) > keys_.size()) grow();
    size_t s = home(b);
    while (keys_[s] && keys_[s] != b) s = (s + 1) & mask_;
    if (!keys_[s]) {
      if (by <= 0) return;
      keys_[s] = b;
      used_++;
    }
    vals_[s] += by;
    if (vals_[s] <= 0) erase(s);
  }
  bool held(const void *b) const {
    if (used_ == 0) return false;
    for (size_t s = home(b);; s = (s + 1) & mask_) {
      if (keys_[s] == b) return true;
      if (!keys_[s]) return false;
    }
  }
  void clear() {
    keys_.clear();
    vals_.clear();
    mask_ = used_ = 0;
  }

 private:
  std::vector<const void *> keys_;  // null marks an empty slot
  std::vector<long> vals_;
  size_t mask_ = 0, used_ = 0;
  int shift_ = 63;
  size_t home(const void *b) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(b) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow() {
    std::vector<const void *> ok;
    std::vector<long> ov;
    ok.swap(keys_);
    ov.swap(vals_);
    const size_t cap = ok.empty() ? 1024 : 2 * ok.size();
    keys_.assign(cap, nullptr);
    vals_.assign(cap, 0);
    mask_ = cap - 1;
    shift_ = 64 - std::countr_zero(cap);
    used_ = 0;
    for (size_t s = 0; s < ok.size(); s++)
      if (ok[s]) add(ok[s], ov[s]);
  }
  // Empties slot s, moving later entries of its run back into the hole.
  void erase(size_t s) {
    size_t hole = s;
    for (size_t n = (s + 1) & mask_; keys_[n]; n = (n + 1) & mask_) {
      const size_t h = home(keys_[n]);
      if (((n - h) & mask_) >= ((n - hole) & mask_)) {
        keys_[hole] = keys_[n];
        vals_[hole] = vals_[n];
        hole = n;
      }
    }
    keys_[hole] = nullptr;
    vals_[hole] = 0;
    used_--;
  }
};

block_counts &hold_counts() {
  static block_counts h;
  return h;
}

// The data block of an atomic vector when it is a block with an arena of
// its own (whatever the vector's length): the only kind of block ever given
// back, so the only kind whose holders are counted.
const void *arena_block(s_object *x) {
  if (!x->value.Long || x->map || !s_is_atomic_mode(x->mode)) return nullptr;
  S_arena *a = s_data_arena(x->value.Long);
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  if (ap < min_alloc || ap >= max_alloc || ap % alignof(S_arena) != 0) return nullptr;
  return a->block == static_cast<void *>(x->value.Long) ? x->value.Long : nullptr;
}

// The walks below follow the components of lists in order, each object
// before its components (as a recursion would), to a depth of 10000, with a
// stack of their own: a list nested thousands deep must not overflow the
// thread's stack.  visit(x, depth) answers whether to walk into x's
// components (descend), or to stop the whole walk.
enum walk_step { skip, descend, stop };
template <class F>
bool walk(s_object *root, F &&visit) {
  std::vector<std::pair<s_object *, int>> todo{{root, 0}};
  while (!todo.empty()) {
    auto [x, depth] = todo.back();
    todo.pop_back();
    walk_step w = visit(x, depth);
    if (w == stop) return true;
    if (w == descend)
      for (long i = x->length; i-- > 0;) todo.emplace_back(x->value.tree[i], depth + 1);
  }
  return false;
}

// Adds by to the count of every arena block x reaches, once for each way
// it reaches it (a holder never changes, so taking it away walks the same
// ways); lists met again are not walked again.
void count_blocks(s_object *x, long by, ptr_set &lists) {
  walk(x, [&](s_object *y, int depth) {
    if (!y || depth > 10000) return skip;
    if (s_has_components(y->mode)) {
      if (!y->value.tree || !lists.insert(y)) return skip;
      // the component array too: a list's components are reached only
      // through it, so a retired list whose array no holder counts takes
      // its components' headers with it
      hold_counts().add(y->value.tree, by);
      return descend;
    }
    if (const void *b = arena_block(y)) hold_counts().add(b, by);
    return skip;
  });
}

// Counts x as one more holder of its blocks, or with by = -1 one fewer.
void hold(s_object *x, long by) {
  ptr_set lists;
  count_blocks(x, by, lists);
}

bool has_own_block(s_object *x) {
  return walk(x, [&](s_object *y, int depth) {
    if (!y || depth > 10000) return skip;
    if (!s_has_components(y->mode)) return own_block(y) ? stop : skip;
    return y->value.tree ? descend : skip;
  });
}

void collect_data(s_object *x, ptr_set &seen, ptr_set &data,
                  s_evaluator *ev) {
  // Only lists are remembered as walked: an atomic vector reached twice
  // adds the same blocks again, which the sets already hold.
  walk(x, [&](s_object *y, int depth) {
    if (!y || depth > 10000) return skip;
    if (s_has_components(y->mode)) return y->value.tree && seen.insert(y) ? descend : skip;
    if (y->value.Long) data.insert(y->value.Long);
    if (const void *t = text_block(y, ev)) owned_texts().insert(t);
    return skip;
  });
}

// Marks the blocks of the permanent storage that a top-level replacement
// made for a frame-1 value the commit has just copied (its data, its lists'
// component arrays, the texts of its character vectors): once the task's
// frame is gone nothing else reaches them (see s_replacement_storage).  A
// replacement copies the component arrays on the way down to what it
// changes (the kept object's own are never written), so only the root and
// the lists whose arrays it made are looked into.
void mark_replacement_blocks(s_object *x, s_evaluator *ev) {
  if (!s_replacement_blocks_noted()) return;
  ptr_set lists;
  walk(x, [&](s_object *y, int depth) {
    if (!y || depth > 10000 || y->map) return skip;
    if (s_has_components(y->mode)) {
      if (!y->value.tree || !lists.insert(y)) return skip;
      return s_replacement_block_reached(y->value.tree) || y == x ? descend : skip;
    }
    if (!s_is_atomic_mode(y->mode) || !y->value.Long) return skip;
    s_replacement_block_reached(y->value.Long);
    if (const void *t = text_block(y, ev)) s_replacement_block_reached(t);
    return skip;
  });
}

// Gives back the marked blocks that no permanent holder shares.
void release_replacement_blocks(s_evaluator *ev) {
  void **blocks = nullptr;
  long n = s_take_replacement_blocks(&blocks);
  for (long i = 0; i < n; i++)
    if (!hold_counts().held(blocks[i]) && !owned_data().count(blocks[i]) && !owned_texts().count(blocks[i]))
      free_block(blocks[i], ev);
  std::free(blocks);
}

void release_one(s_object *x, ptr_set &done, s_evaluator *ev);
void release_data(s_object *x, ptr_set &done, s_evaluator *ev) {
  // Only lists are remembered as walked: an atomic vector met a second
  // time has had its data given back and cleared already, or was left as
  // it is for reasons that still hold.
  walk(x, [&](s_object *y, int depth) {
    if (!y || depth > 10000) return skip;
    if (s_has_components(y->mode)) return y->value.tree && done.insert(y) ? descend : skip;
    release_one(y, done, ev);
    return skip;
  });
}

// Gives back the data of an atomic vector x that no holder counts.
void release_one(s_object *x, ptr_set &done, s_evaluator *ev) {
  if (!x->value.Long || hold_counts().held(x->value.Long)) return;
  if (done.count(x->value.Long)) {
    // a second header of a block given back above: it must not keep
    // pointing at it (nor be asked about its arena, which went with it)
    x->value.Long = nullptr;
    x->length = 0;
    x->nalloc = 0;
    return;
  }
  if (!own_block(x) || !owned_data().erase(x->value.Long)) return;
  done.insert(x->value.Long);
  // the texts of a character vector's own copy go with its pointers
  if (const void *t = text_block(x, ev))
    if (owned_texts().erase(t)) free_block(const_cast<void *>(t), ev);
  free_block(x->value.Long, ev);
  x->value.Long = nullptr;
  x->length = 0;
  x->nalloc = 0;
}

// The component arrays of plain lists that the kept copies made themselves
// (with every header reached through them): only these are walked when
// headers are given back.
ptr_set &owned_trees() {
  static ptr_set o;
  return o;
}

// Lists and structures (data with attributes) alike.
bool plain_tree(const s_object *y) { return y->mode == S_MODE_LIST || y->mode == S_MODE_STRUCTURE; }

void collect_trees(s_object *x) {
  walk(x, [&](s_object *y, int depth) {
    if (!y || depth > 10000 || !plain_tree(y) || !y->value.tree) return skip;
    return owned_trees().insert(y->value.tree) ? descend : skip;
  });
}

// A list's component array when it is a block with an arena of its own.
bool own_tree_block(s_object *x) {
  if (!x->value.tree || x->map) return false;
  S_arena *a = s_data_arena(x->value.tree);
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  return ap >= min_alloc && ap < max_alloc && ap % alignof(S_arena) == 0 &&
         a->block == static_cast<void *>(x->value.tree);
}

// Gives back the headers of a retired plain list, structure or vector (and
// the component arrays of a block of their own) that no permanent holder
// reaches: the root itself when it is no holder's, its components while
// their list's array is no holder's.  Only lists, structures and atomic
// vectors are given back (a
// function's or a call's storage may be known to the function look-up's
// caches).  The headers are cells of the permanent frame's buckets, whose
// free lists the next permanent copies take them from: so the storage of
// a session that replaces a large list task after task stays the same.
// Runs with the permanent frame selected, after release_data.
void release_headers(s_object *root, ptr_set &done, s_evaluator *ev) {
  if (!root || (!plain_tree(root) && !s_is_atomic_mode(root->mode)) || done.count(root)) return;
  std::vector<s_object *> todo{root};
  while (!todo.empty()) {
    s_object *y = todo.back();
    todo.pop_back();
    if (!y || y->map || y->Type == S_HDR_FREED || !done.insert(y) || !in_bucket(y, S_FRAME_PERMANENT))
      continue;
    if (plain_tree(y)) {
      if (s_object **t = y->value.tree) {
        // The array and its components go unless another holder shares
        // the array, it went already through a second header of it, or the
        // kept copies did not make it; the header goes in any case.
        if (!hold_counts().held(t) && done.insert(t) && owned_trees().erase(t)) {
          for (long i = 0; i < y->length; i++) todo.push_back(t[i]);
          if (own_tree_block(y)) free_block(t, ev);
        }
        y->value.tree = nullptr;
        y->length = 0;
        y->nalloc = 0;
      }
    } else if (!s_is_atomic_mode(y->mode)) {
      continue;
    }
    free_header(y, ev);
  }
}

bool is_quit_value(s_object *v) { return v && data_part(v) && data_part(v)->mode == TK_QUIT; }

// invisible(x) marks its value as not to be shown at the end of the typed
// expression.  The value itself cannot be kept (the frame it lives in goes
// away, and leaving a frame copies it), so the mark is the number of
// evaluations started so far and a fingerprint of the contents: the typed
// expression's value goes unshown only when nothing was evaluated after
// invisible() returned and the value has the same contents.  So a function
// that prints something and then returns another value still shows it.
bool invisible_marked = false;
unsigned long invisible_ticks = 0;
std::uint64_t invisible_print = 0;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

std::uint64_t fingerprint(s_object *x, int depth) {
  if (!x) return 1;
  std::uint64_t h = mix(static_cast<std::uint64_t>(x->mode), static_cast<std::uint64_t>(x->length));
  if (depth > 64 || x->length <= 0) return h;
  if (x->mode == S_MODE_NAME) {
    for (const char *p = x->value.name; p && *p; p++) h = mix(h, static_cast<unsigned char>(*p));
  } else if (s_has_components(x->mode)) {
    for (long i = 0; i < x->length; i++) h = mix(h, fingerprint(x->value.tree[i], depth + 1));
  } else if (x->mode == S_MODE_CHARACTER) {
    for (long i = 0; i < x->length; i++) {
      const char *t = x->value.Char[i];
      h = mix(h, t ? 2 : 3);
      for (const char *p = t; p && *p; p++) h = mix(h, static_cast<unsigned char>(*p));
    }
  } else if (s_is_atomic_mode(x->mode) && x->value.Long) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(x->value.Long);
    long n = x->length * mode_size(x->mode);
    for (long i = 0; i < n; i++) h = mix(h, b[i]);
  }
  return h;
}
}  // namespace

/* ---- the session's objects ---------------------------------------------- */

void session_objects_restore(s_evaluator *ev) {
  check_assign_mute mute;  // the objects come back as they were: nothing assigned
  for (auto &kv : kept()) set_in_frame(1, kv.second, make_name(kv.first.c_str(), ev), ev);
}

void session_objects_commit(s_evaluator *ev) {
  if (!ev->_f_tables || !ev->_f_tables[1] || s_nframes(ev) < 1) return;
  s_name_table *t = ev->_f_tables[1];
  s_object *fo = s_frame_obj(ev, 1);
  std::map<std::string, s_object *> now;
  long pos = 0;
  s_name *name = nullptr;
  s_index slot = 0;
  while (pos >= 0) {
    name_table_walk(t, &pos, &name, &slot, ev);
    if (pos < 0 || !name) break;
    if (slot < 1 || static_cast<long>(slot) > fo->length) continue;
    s_object *v = fo->value.tree[slot - 1];
    if (!v || v == unset_variable || v->mode == S_MODE_UNKNOWN) continue;
    // names the evaluator keeps for itself in frame 1 stay out
    if (std::strcmp(name->text, ".Auto.print") == 0 || std::strcmp(name->text, ".Last.expr") == 0) continue;
    auto it = kept().find(name->text);
    if (it != kept().end() && same_as_kept(it->second, v)) {
      now[name->text] = it->second;
      continue;
    }
    if (v->frame == cons_frame && owned_only(v)) {
      now[name->text] = permanent_header(v, ev);
    } else {
      s_object *c = permanent_copy(v, ev);
      mark_replacement_blocks(v, ev);
      ptr_set seen;
      collect_data(c, seen, owned_data(), ev);
      collect_trees(c);
      now[name->text] = c;
    }
  }
  ptr_set still, before;
  for (auto &kv : now) still.insert(kv.second);
  for (auto &kv : kept()) before.insert(kv.second);
  for (auto &kv : now)
    if (!before.count(kv.second)) hold(kv.second, 1);
  for (auto &kv : kept())
    if (!still.count(kv.second)) {
      hold(kv.second, -1);
      retired().push_back(kv.second);
    }
  kept().swap(now);
}

void session_objects_reclaim(s_evaluator *ev) {
  release_replacement_blocks(ev);
  if (retired().empty()) return;
  std::vector<s_object *> gone;
  gone.swap(retired());
  bool any = false;
  for (s_object *x : gone) any = any || has_own_block(x);
  ptr_set done;
  if (any)
    for (s_object *x : gone) release_data(x, done, ev);
  // the headers: not those of an object some holder still has as its own
  ptr_set roots;
  for (auto *m : {&kept(), &library_objects(), &session_frame()})
    for (auto &kv : *m) roots.insert(kv.second);
  ptr_set given;
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  for (s_object *x : gone)
    if (!roots.count(x)) release_headers(x, given, ev);
  set_alloc(prev, ev);
}

void session_library_mark(void) {
  for (auto &kv : library_objects()) hold(kv.second, -1);
  library_objects() = kept();
  for (auto &kv : library_objects()) hold(kv.second, 1);
  library_known = true;
}

// The working database's objects are object files in ".Data", read
// through the search list as they are used: nothing to restore here.
long session_working_restore(s_evaluator *) { return 0; }

void session_objects_forget(bool (*drop)(const s_object *)) {
  // The headers are left as they are: whatever else holds them keeps them.
  for (auto it = kept().begin(); it != kept().end();)
    it = drop(it->second) ? kept().erase(it) : std::next(it);
}

void session_object_drop(const char *name) {
  auto it = kept().find(name);
  if (it == kept().end()) return;
  hold(it->second, -1);
  retired().push_back(it->second);
  kept().erase(it);
}

s_object *session_object(const char *name) {
  auto it = kept().find(name);
  if (it != kept().end()) return it->second;
  auto s = session_frame().find(name);
  return s == session_frame().end() ? nullptr : s->second;
}

bool session_object_unchanged(const char *name, s_object *v) {
  auto it = kept().find(name);
  return v && it != kept().end() && same_as_kept(it->second, v);
}

void session_object_keep(const char *name, s_object *value, s_evaluator *ev) {
  s_object *c = permanent_copy(value, ev);
  ptr_set seen;
  collect_data(c, seen, owned_data(), ev);
  collect_trees(c);
  hold(c, 1);
  auto it = kept().find(name);
  if (it != kept().end()) {
    hold(it->second, -1);
    retired().push_back(it->second);
  }
  kept()[name] = c;
}

void session_object_set(const char *name, s_object *value, s_evaluator *ev) {
  // A copy of its own: a permanent value may be a database's cached
  // object, which goes when the task ends.
  auto it = session_frame().find(name);
  if (it != session_frame().end() && it->second == value) return;
  if (it != session_frame().end()) hold(it->second, -1);
  s_object *c = permanent_copy(value, ev);
  hold(c, 1);
  session_frame()[name] = c;
}

/* ---- tasks ----------------------------------------------------------- */

namespace {
// Task times are taken only when a session log will get them.
bool task_logging() {
  const char *f = std::getenv("S_LOGFILE");
  return s_verbose || (f && *f);
}

// CPU and elapsed seconds of the last S_eval_time, for the task log.
double last_cpu_seconds = 1.0, last_elapsed_seconds = 1.0;

int run_task(s_object *expr, bool keep_warnings, s_evaluator *ev, bool logged = true);
}  // namespace

int do_task(s_object *expr, s_evaluator *ev) { return run_task(expr, false, ev); }

int do_task_savewarns(s_object *expr, s_evaluator *ev) { return run_task(expr, true, ev); }

int do_startup_task(s_object *expr, s_evaluator *ev) { return run_task(expr, false, ev, false); }

void do_task_check(s_evaluator *ev) { check_name_table(name_table, ev); }

void S_eval_time(double *cpu, double *elapsed) {
  static bool first = true;
  static double prev_cpu = 0, prev_elapsed = 0;
  s_object *t = S_clock();
  if (t->length < 3) {
    S_warning("Internal error in S_eval_time: time->length=%ld\n", t->length);
    return;
  }
  if (t->mode != S_MODE_NUMERIC) {
    S_warning("Internal error in S_eval_time: time->mode=%d\n", t->mode);
    return;
  }
  double c = t->value.Double[0] + t->value.Double[1], e = t->value.Double[2];
  last_cpu_seconds = first ? c : c - prev_cpu;
  last_elapsed_seconds = first ? e : e - prev_elapsed;
  first = false;
  prev_cpu = c;
  prev_elapsed = e;
  if (cpu) *cpu = last_cpu_seconds;
  if (elapsed) *elapsed = last_elapsed_seconds;
}

void S_log_eval_time(long task, const char *word) {
  S_eval_time(nullptr, nullptr);  // the time since the task's clock was started
  char line[200];
  if (task >= 0)
    std::snprintf(line, sizeof line, "Task #%ld %s (Seconds = %g CPU, %g elapsed)", task, word ? word : "",
                  last_cpu_seconds, last_elapsed_seconds);
  else
    std::snprintf(line, sizeof line, "Task %s (Seconds = %g CPU, %g elapsed)", word ? word : "", last_cpu_seconds,
                  last_elapsed_seconds);
  S_write_log_line("Time", line);
}

void report_time(void) {
  if (!MemCheckFile) return;
  struct tms t;
  times(&t);
  std::fprintf(MemCheckFile, "#~time %g %g\n", static_cast<double>(t.tms_utime) / 60.0,
               static_cast<double>(t.tms_stime) / 60.0);
  std::fflush(MemCheckFile);
}

void S_gui_must_queue(s_int *a, s_int *b, s_int *result) {
  if (!is_ui_app("any")) {
    *result = 0;
    return;
  }
  *result = S_SendClientMessageVargs(1001, 2, reinterpret_cast<void *>(*a), reinterpret_cast<void *>(*b));
}

s_object *Default_pgm(s_object *, s_object *, s_evaluator *ev) {
  S_warning_ev(ev, "Setting .Program is obsolete (the default program will be executed automatically)");
  return S_void;
}

void do_unlink_tempfiles(s_evaluator *ev) { do_object("unlinkTemporaryFile", ev); }

namespace {
int run_task(s_object *expr, bool keep_warnings, s_evaluator *ev, bool logged) {
  bool top = !ev->_eval_open;
  if (!keep_warnings) S_java_top_level_counter++;
  if (!top) {
    // A nested task runs inside the open evaluation; its errors go on out.
    long saved = ev->_Nframe;
    if (saved != 1) set_frame(1, ev);
    s_object *v = expr ? eval(expr, ev) : do_default_pgm(nullptr);
    if (is_quit_value(v)) ev->_quit_flag = 1;
    flush_data(0, ev);
    if (ev->_Nframe != saved) set_frame(saved, ev);
    return 0;
  }
  if (logged) task_id++;
  heap_reserve_renew();
  bool timed = logged && task_logging();
  if (timed) S_eval_time(nullptr, nullptr);
  if (!keep_warnings) g_stack_probe_error_occurred = 0;
  bool check = ev->_S_options && ev->_S_options->Check;
  try {
    eval_init(ev);
    session_objects_restore(ev);
    if (ev->_Nframe != 1) set_frame(1, ev);
    s_object *v = S_void;
    if (!expr) {
      v = do_default_pgm(nullptr);
    } else if (expr->mode == TK_EXPRESSION) {
      for (long i = 0; i < expr->length; i++) v = eval(expr->value.tree[i], ev);
    } else {
      v = eval(expr, ev);
    }
    ev->_last_task_value = S_void;
    if (v && v != S_void && is_quit_value(v)) ev->_quit_flag = 1;
    // The library's own definitions are not the user's: they stay out of
    // the working database.
    if (library_loading) flush_data(1, ev);
    s_map_fault_check();  // nothing read from a cut file's zero pages is committed
    if (SignalPending) process_signal();  // an interrupted task commits nothing
    session_objects_commit(ev);
    // the warnings a caller asked to keep outlive the evaluation's storage
    s_object *warnings = nullptr;
    if (keep_warnings && ev->_Warn_list) {
      long prev = set_alloc(ev->_thread_storage_frame, ev);
      warnings = copy_data(ev->_Warn_list, nullptr, ev);
      set_alloc(prev, ev);
    }
    eval_close(0, ev);
    session_objects_reclaim(ev);
    if (warnings) ev->_Warn_list = warnings;
    if (timed) S_log_eval_time(task_id, "succeeded");
  } catch (s_unwind &u) {
    if (ev->_eval_open) eval_close(u.status ? u.status : 1000, ev);
    if (timed) S_log_eval_time(task_id, "failed");
    int n = ev->_ntry--;
    if (n < 0) S_terminate("Too many errors in a row");
    if (Quitting) S_terminate("Error in wrapup expression");
    if (check) do_task_check(ev);
    return static_cast<int>(u.status ? u.status : 1000);
  }
  if (check) do_task_check(ev);
  ev->_ntry = 20;
  return 0;
}
}  // namespace

int do_object(const char *name, s_evaluator *ev) {
  s_object *obj = session_object(name);
  if (!obj) {
    // An object file that cannot be read (a damaged .Last) fails as the
    // task would: during the wrap-up the session ends once with the wrap-up
    // error, where the error would otherwise unwind past the quit and each
    // new attempt to quit meet it again, until "Too many errors".
    try {
      obj = get_data(name, ev);
    } catch (s_unwind &u) {
      if (Quitting) S_terminate("Error in wrapup expression");
      return static_cast<int>(u.status ? u.status : 1000);
    }
  }
  if (!obj) return 0;
  s_object *expr = data_part(obj)->mode == S_MODE_FUNCTION ? make_call(name, {}, ev) : obj;
  return do_task(expr, ev);
}

namespace {
// The initialisation file's text.  A folder is refused as a parse of it
// would be; a FIFO is opened without waiting for a writer and gives what is
// in it (a parse of a FIFO reads it so), where a plain open would wait for
// ever when no program writes to it.
void read_init_file(const char *file, std::string &text) {
  int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) S_error("Couldn't open file \"%s\" for \"r\" (read): %s", file, std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    S_error("\"%s\" is a directory", file);
  }
  if (!S_ISFIFO(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  char buf[65536];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got > 0) {
      text.append(buf, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN) {
      int e = errno;
      close(fd);
      S_error("reading file \"%s\": %s", file, std::strerror(e));
    }
    break;
  }
  close(fd);
}
}  // namespace

void do_first(s_cmd_args *args, s_evaluator *ev) {
  const char *file = args ? args->init_file : nullptr;
  if (file && access(file, R_OK) == 0) {
    std::string text;
    int status;
    s_object *exprs = nullptr;
    try {
      read_init_file(file, text);
      // a UTF-8 byte-order mark is not part of the file's first line
      int mark = script_byte_order_mark(text.data(), text.size());
      if (mark < 0) script_utf16_error(std::string("file \"") + file + "\"");
      text.erase(0, static_cast<size_t>(mark));
      // lines ending in a carriage return and newline (a file saved on
      // Windows) end at the newline, as lines read from a connection do;
      // a carriage return elsewhere stays for the parser to see
      size_t to = 0;
      for (size_t from = 0; from < text.size(); from++)
        if (!(text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n')) text[to++] = text[from];
      text.resize(to);
      // a line holding a NUL byte ends at it, with a warning, as lines read
      // from a connection do; the lexer is shown where the line was cut (a
      // statement complete there runs, one left open is an error on its
      // line), and the lines after it are read as usual
      if (text.find('\0') != std::string::npos) {
        std::string cut;
        cut.reserve(text.size());
        long line_no = 0;
        for (size_t from = 0; from < text.size();) {
          size_t nl = text.find('\n', from);
          size_t end = nl == std::string::npos ? text.size() : nl;
          line_no++;
          size_t nul = text.find('\0', from);
          if (nul < end) {
            cut.append(text, from, nul - from);
            cut += '\0';
            S_warning("file \"%s\": line %ld holds a NUL byte; the text after it is dropped", file, line_no);
          } else {
            cut.append(text, from, end - from);
          }
          cut += '\n';
          from = end + 1;
        }
        text.swap(cut);
      }
      long prev = set_alloc(S_FRAME_PERMANENT, ev);
      // a syntax error names the file, as a parse of the file does
      parse_source src;
      src.set_text(text.data(), text.size());
      src.description = file;
      exprs = parse_source_exprs(src, -1, ev);
      set_perm_ref(exprs, cons_frame, ev);
      set_alloc(prev, ev);
      library_loading = true;
      status = do_task(exprs, ev);
      library_loading = false;
    } catch (s_unwind &u) {
      library_loading = false;
      status = static_cast<int>(u.status ? u.status : 1000);
    }
    if (status) {
      std::fflush(stdout);
      std::fprintf(stderr, "Error during initialization (file \"%s\")\n", file);
      std::fflush(stderr);
    }
    ev->_quit_flag = 0;
  }
}

namespace {
// Reading what the user types: one expression per task.  A line holding
// several statements separated by ";" gives one task each: the parse stops
// after the first and the standard input keeps the rest of the line for the
// next task, which reads it without a prompt.
struct typed_input {
  bool delivered = false;  // a line has been handed to the parser
  bool done = false;       // the parser asked for a new expression after it
  bool at_end = false;     // the standard input has ended
  bool show_prompts = false;
};

void typed_prompt(void *data, const char *text) {
  typed_input *t = static_cast<typed_input *>(data);
  bool primary = std::strcmp(text, parse_primary_prompt()) == 0;
  if (primary && t->delivered) {
    t->done = true;
    return;
  }
  if (primary && standard_prompt_shown) {
    // the event loop showed it while it waited for input or a monitor
    standard_prompt_shown = 0;
    return;
  }
  if (t->show_prompts) Prompt(nullptr, text, S_evaluator);
}

bool typed_reader(void *data, std::string &line) {
  typed_input *t = static_cast<typed_input *>(data);
  if (t->done) return false;
  line.clear();
  S_newio_initialize();
  // an interrupt that came while the prompt was written is not waited on
  bool nul = false;
  for (;;) {
    if (SignalPending && line.empty()) break;
    if (stdin_line_piece(line, nul) != 0) break;
  }
  if (nul) stdin_warn_nul();
  if (line.empty() && SignalPending) {
    // The wait for input was cut short by a signal (Ctrl-C at a prompt),
    // not by the end of input: it is reported at once, and what was typed
    // of an unfinished expression goes with the unwound parse.
    S_newio_clearerr(S_newio_stdin);
    std::clearerr(stdin);
    if (t->show_prompts) end_prompt_line();
    standard_prompt_shown = 0;
    process_signal();
  }
  if (line.empty()) {
    t->at_end = true;
    return false;
  }
  if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
  if (S_newio_stdin) {
    // with the echo option on, the line is repeated on the echo stream
    std::string shown = line.back() == '\n' ? line : line + "\n";
    echo_input_line(shown.c_str(), S_newio_stdin, S_evaluator);
  }
  if (nul) line.insert(line.size() - 1, 1, '\0');  // the lexer is shown where the line was cut
  t->delivered = true;
  return true;
}
}  // namespace

void end_prompt_line(void) {
  // the terminal echoed the interrupt key after the prompt: the report
  // starts on a line of its own
  if (!isatty(2)) return;
  S_newio_initialize();
  if (S_newio_stderr) {
    S_newio_fputs("\n", S_newio_stderr);
    S_newio_fflush(S_newio_stderr);
  }
}

void show_standard_prompt(void) {
  s_evaluator *ev = S_evaluator;
  if (standard_prompt_shown || !(stdin_shows_prompts() || (ev && ev->_cur_interact))) return;
  Prompt(nullptr, parse_primary_prompt(), ev);
  standard_prompt_shown = 1;
}

s_object *do_default_pgm(const char *) {
  s_evaluator *ev = S_evaluator;
  ev->_sys_index = 0;
  typed_input state;
  state.show_prompts = stdin_shows_prompts() || ev->_cur_interact;
  parse_source src;
  parse_source_stdin(src);
  src.reader = typed_reader;
  src.reader_data = &state;
  src.prompt_hook = typed_prompt;
  src.interactive = true;  // the prompt hook decides what is shown
  std::string rest;
  s_object *exprs = parse_source_exprs(src, 1, ev, nullptr, &rest);
  parse_stdin_keep_unread(rest);
  if (exprs->length == 0) return S_void;  // an empty line
  if (exprs->value.tree[0]->mode == TK_QUIT && !state.at_end) return S_void;
  set_in_frame(1, exprs, Dot_last_expr, ev);
  return do_standard_eval(exprs);
}

namespace {
// The permanent call show(.Last.value), made on first use.
void make_show_last_value_call(s_evaluator *ev) {
  if (show_last_value_call) return;
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  show_last_value_call = make_call("show", {make_name_object(Dot_last_value, ev)}, ev);
  set_perm_ref(show_last_value_call, cons_frame, ev);
  set_alloc(prev, ev);
}

// An expression vector is evaluated as its one element, or as a brace
// block of its elements (only the last value counts).
s_object *expression_to_evaluate(s_object *expr, s_evaluator *ev) {
  if (expr->mode != TK_EXPRESSION) return expr;
  if (expr->length == 1) return expr->value.tree[0];
  s_object *b = New_vector(ev);
  *b = *expr;
  b->mode = TK_LBRACE;
  b->Class = token_class(TK_LBRACE, ev);
  b->Type = S_HDR_ORDINARY;
  return b;
}
}  // namespace

s_object *do_standard_eval(s_object *expr) {
  s_evaluator *ev = S_evaluator;
  make_show_last_value_call(ev);
  long saved = ev->_Nframe;
  if (ev->_Nframe != 1) set_frame(1, ev);
  set_in_frame(1, blt_in_TRUE, Dot_auto_print, ev);
  expr = expression_to_evaluate(expr, ev);
  if (expr->mode == TK_QUIT) {
    // the end of the standard input
    ev->_quit_flag = 1;
    return expr;
  }
  long mode = data_part(expr)->mode;
  invisible_marked = false;
  s_object *value = Eval(expr, 1, ev);
  s_map_fault_check();  // a value made from a cut file's zero pages is not shown
  if (SignalPending) process_signal();  // nor is the value of an interrupted expression
  if (is_quit_value(value)) ev->_quit_flag = 1;
  int how = DoLastValueAndShouldShow(0, mode, value);
  if (how) {
    int save_int = ev->_interrupt_code;
    ev->_interrupt_code = 0;
    DoShouldShow(how, expr, nullptr);
    ev->_interrupt_code = save_int;
    s_map_fault_check();
  }
  if (ev->_Nframe != saved && saved >= 1) set_frame(saved, ev);
  return S_void;
}

s_object *do_sub_eval(s_object *expr, long frame, s_evaluator *ev) {
  make_show_last_value_call(ev);
  if (frame < 1 || frame > s_nframes(ev)) S_error_ev(ev, "Invalid frame number: %ld", frame);
  if (ev->_Nframe != frame) set_frame(frame, ev);
  set_in_frame(frame, blt_in_TRUE, Dot_auto_print, ev);
  expr = expression_to_evaluate(expr, ev);
  long mode = data_part(expr)->mode;
  invisible_marked = false;
  s_object *value = Eval(expr, frame, ev);
  if (ev->_Nframe != frame) set_frame(frame, ev);
  // assignments, loops and values of mode missing or quit are not shown
  int how = DoLastValueAndShouldShow(3, mode, value);
  if (how) {
    if (mode != S_MODE_NAME) set_in_frame(frame, value, Dot_last_value, ev);
    s_object *ap = find_local(Dot_auto_print, nullptr, ev);
    bool hidden = mode != S_MODE_NAME && invisible_marked && invisible_ticks == s_eval_ticks &&
                  invisible_print == fingerprint(value, 0);
    if (ap && ap != unset_variable && logical_value(ap, nullptr, ev) == 1 && !hidden) {
      // the error option and the interrupt code are off while the value is
      // shown, and come back however the showing ends (kept here, so that a
      // nested evaluation shown meanwhile puts back its own)
      struct options_back {
        s_evaluator *ev;
        int err, intr;
        ~options_back() {
          ev->_S_options->Err_code = err;
          ev->_interrupt_code = intr;
        }
      } back{ev, ev->_S_options->Err_code, ev->_interrupt_code};
      ev->_S_options->Err_code = 0;
      ev->_interrupt_code = 0;
      DoShouldShow(how, expr, nullptr);
    }
  }
  if (ev->_Nframe != frame) set_frame(frame, ev);
  return value;
}

int DoLastValueAndShouldShow(int kind, long mode, s_object *value) {
  s_evaluator *ev = S_evaluator;
  S_java_top_level_counter++;
  g_stack_probe_error_occurred = 0;
  switch (mode) {
    case 278: case 279: case 283: case 289: case 290: case 299: case 307: case 312:
      return 0;
    default:
      break;
  }
  s_object *d = data_part(value);
  if (!d || d->mode == S_MODE_MISSING || d->mode == TK_QUIT) return 0;
  if (kind == 3) return mode == S_MODE_NAME ? 1 : 2;
  if (mode != S_MODE_NAME) set_in_frame(1, value, Dot_last_value, ev);
  s_object *ap = find_local(Dot_auto_print, nullptr, ev);
  if (!ap || ap == unset_variable || logical_value(ap, nullptr, ev) != 1) return 0;
  if (kind == 0 && mode != S_MODE_NAME && invisible_marked && invisible_ticks == s_eval_ticks &&
      invisible_print == fingerprint(value, 0))
    return 0;
  return mode == S_MODE_NAME ? 1 : 2;
}

s_invisible_mark invisible_mark_save(void) {
  return s_invisible_mark{invisible_marked ? 1 : 0, invisible_ticks, invisible_print};
}

void invisible_mark_restore(s_invisible_mark mark) {
  invisible_marked = mark.marked != 0;
  invisible_ticks = mark.ticks;
  invisible_print = mark.print;
}

s_object *S_invisible(s_object *, s_object *args, s_evaluator *) {
  s_object *x = args && args->length > 0 ? args->value.tree[0] : blt_in_NULL;
  // the default NULL is a constant of the function: hand back the shared NULL instead
  if (!x || x->mode == S_MODE_NULL) x = blt_in_NULL;
  invisible_marked = true;
  invisible_ticks = s_eval_ticks;
  invisible_print = fingerprint(x, 0);
  return x;
}

void DoShouldShow(int how, s_object *expr, s_object *show_call) {
  s_evaluator *ev = S_evaluator;
  s_object *call = show_call ? show_call : show_last_value_call;
  if (how == 1) call = make_call("show", {expr}, ev);
  Eval(call, ev->_Nframe, ev);
}

s_object *S_ShouldAutoPrint(s_object *expr, s_object *value) {
  s_evaluator *ev = S_evaluator;
  int r = DoLastValueAndShouldShow(3, data_part(expr)->mode, value);
  return S_LOGICAL_VECTOR(r, ev);
}

/* ---- quitting ---------------------------------------------------------- */

extern "C" void audit_end_session(void);
extern "C" void SCleanup(void);

void quit_session(long status, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  // The end of a closed terminal's input: the session ends by its hang-up,
  // also when the end of input was seen before the signal came.
  if (status < 0 && !S_terminating && (SignalPending == SIGHUP || s_hung_up_terminal(0))) {
    SignalPending = SIGHUP;
    process_signal();
  }
  Quitting = 1;
  s_leave_hung_up_terminal();  // a q() typed as the terminal closed
  if (status < 0) status = last_signal == 1000 ? 0 : last_signal;
  // An error or a fatal signal inside the wrap-up (a .Last that fails or
  // never ends, interrupted) comes back here through S_terminate: the
  // wrap-up is not run again, or a .Last that loops would loop for ever
  // and every interrupt or termination request start it over.
  static bool wrapping_up = false;
  if (ev && !wrapping_up) {
    wrapping_up = true;
    ev->_quit_flag = 0;
    for (const char *fn : {"closeDBConnection", "closeDataConv", ".Last", ".Last.Sys"}) do_object(fn, ev);
    end_of_session_actions();
    data_wrap(ev);  // the modified databases, saved as a detach saves them
    wrapping_up = false;
  }
  // values the working data had no room for end here: say so
  report_unsaved_at_exit(ev);
  auto yes = [](const char *v) {
    if (!v) return false;
    for (const char *y : {"y", "t", "1", "yes", "on", "true"})
      if (strcasecmp(v, y) == 0) return true;
    return false;
  };
  const char *chapter = std::getenv("S_RDB_CHAPTER");
  if (yes(std::getenv("S_RDB_MAKE")) && chapter && *chapter && yes(std::getenv("S_RDB_REMOVE"))) {
    std::string note = std::string("Removing temporary chapter ") + chapter;
    S_write_log_line("Note", note.c_str());
    rmdir(chapter);  // the directory itself, never through a shell
  }
  long nerr = 0, nwarn = 0;
  S_n_problems(&nerr, &nwarn);
  char line[160];
  std::snprintf(line, sizeof line, "There were %ld errors and %ld warnings in this session", nerr, nwarn);
  S_write_log_line("Note", line);
  if (task_logging()) {
    // The log's closing lines: the session's times and the end.
    s_object *t = ev ? S_clock() : nullptr;
    if (t && t->mode == S_MODE_NUMERIC && t->length > 2) {
      std::snprintf(line, sizeof line, "Session done (Seconds = %g CPU, %g elapsed)",
                    t->value.Double[0] + t->value.Double[1], t->value.Double[2]);
      S_write_log_line("Time", line);
    }
    char when[64];
    std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", std::localtime(&now));
    std::snprintf(line, sizeof line, "End session at %s", when);
    S_write_log_line("Quit", line);
  }
  audit_end_session();
  std::fflush(stdout);
  std::fflush(stderr);
  if (S_newio_stdout) S_newio_fflush(S_newio_stdout);
  if (S_newio_stderr) S_newio_fflush(S_newio_stderr);
  if (status == 999) return;
  // Everything is written out: the session's tables, the connection table
  // among them, are released before the exit (the streams themselves are
  // closed by the process's exit).
  SCleanup();
  std::exit(static_cast<int>(status));
}

s_object *s_exit(s_object *value) {
  static int called = 0;
  if (called++) S_terminate("error encountered in exit()");
  s_evaluator *ev = S_evaluator;
  int v = value && value->length > 0 ? logical_value(value, nullptr, ev) : 0;
  if (ev && ev->_eval_open) eval_close(0, ev);
  std::exit(v == 1 ? 1 : 0);
}

s_object *s_no_quit(s_object *value) {
  s_evaluator *ev = S_evaluator;
  int old = standard_reader_on;
  if (value && value->length > 0) {
    int v = logical_value(value, nullptr, ev);
    if (v != static_cast<int>(S_INT_NA)) standard_reader_on = v != 0;
  }
  return S_LOGICAL_VECTOR(old ? 1 : 0, ev);
}

long S_get_top_level_counter(void) { return S_java_top_level_counter; }
void S_increment_top_level_counter(void) { S_java_top_level_counter++; }

extern "C" s_object *s_c_sink(s_object *obj, s_object *which);

void do_reader_task(s_object *fun, s_connection *con, s_object *data, s_evaluator *ev) {
  if (!con) {
    // the standard reader: the default program reads its own input
    do_task(fun, ev);
    return;
  }
  // A reader task starts only when input is there: at its end the reader
  // is done (the quit path); otherwise the character goes back for fun.
  int c = S_get_char(con, ev);
  if (c == EOF) {
    bool standard = ev->_standard_connections[0] && con->rtag == ev->_standard_connections[0]->rtag;
    do_quit(con);
    if (standard) s_c_sink(nullptr, nullptr);
    return;
  }
  S_unget_char(c, con, ev);
  s_object *task = fun;
  if (fun && function_and_body(fun, nullptr, nullptr, nullptr, ev)) {
    // The call outlives the task's storage: it is made once per function
    // and data (both kept permanently by the reader table).
    static std::map<std::pair<s_object *, s_object *>, s_object *> calls;
    s_object *&call = calls[{fun, data}];
    if (!call) {
      long prev = set_alloc(S_FRAME_PERMANENT, ev);
      call = alcvec(S_MODE_CALL, data ? 2 : 1, ev);
      call->value.tree[0] = fun;
      if (data) call->value.tree[1] = data;
      set_perm_ref(call, cons_frame, ev);
      set_alloc(prev, ev);
    }
    task = call;
  }
  int status = do_task(task, ev);
  if (status == 0 && ev->_quit_flag) do_quit(con);
}

void do_quit(s_connection *con) {
  s_evaluator *ev = S_evaluator;
  ev->_quit_flag = 0;
  s_connection *in = ev->_standard_connections[0];
  S_newio_FILE *stream = con ? con->rfile : (in ? in->rfile : nullptr);
  if (standard_reader_on && stream && in && stream == in->rfile) quit_session(-1, ev);
  if (!con) return;
  s_object *quit = con->rtag && is_task_reader(con->rtag) ? drop_reader(con->rtag) : nullptr;
  if (!quit) return;  // it was no reader
  if (quit != blt_in_NULL && quit->length > 0) {
    do_task(quit, ev);
    return;
  }
  char line[600];
  std::snprintf(line, sizeof line, "Reader connection \"%s\" closed", con->description ? con->description : "");
  S_newio_fputs(line, S_newio_stderr);
  S_newio_fputs("\n", S_newio_stderr);
  S_newio_fflush(S_newio_stderr);
}

void push_taskCleanup(void) {
  while (current_event) pop_task();
  kept().clear();
  session_frame().clear();
  library_objects().clear();
  retired().clear();
  owned_data().clear();
  owned_texts().clear();
  hold_counts().clear();
  library_known = false;
  library_loading = false;
  show_last_value_call = nullptr;
}
