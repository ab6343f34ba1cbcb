/*
 * paths.cpp — the path store between classes and the is relation.
 *
 * Records live in one array addressed by position; a subclass's chain is
 * linked through `next` and kept sorted by distance.  Reading a class's
 * contains list adds its direct paths, then derives: forward paths (S
 * extends what its superclass T extends), back paths (classes extending S
 * now extend T) and reverse paths (a virtual superclass learns about a
 * concrete subclass).  The static relation between class indices is
 * decided from the records alone; the dynamic relation of an object may run
 * is-test functions and convert through intermediate classes.
 *
 * The array may move when it grows, so the code keeps positions, not
 * record pointers, across anything that can add records.
 */
#include "core/evaluator/classes/paths.h"

#include "core/evaluator/classes/verify.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/call_builders.h"
#include "core/builtins/lists.h"
#include "core/builtins/object_util.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

using namespace vsub;

s_path_info *path_data = nullptr;
long path_data_size = 0;
long free_path_pos = -1;
s_index_table *path_table = nullptr;
s_object *standardIsTest_dummy = nullptr;
long used_is_test = 0;
long is_obj_shortcut = 1;
long warn_if_class_unknown = 0;

namespace {

long path_data_alloc = 0;
long free_path_count = 0;  // records on the free list
const double base_dist = 4;

/* Per class index: the last record of the class's chain (-1 for none) and
 * the chain's length, so that a path going to the end of a chain (the
 * usual case: the superclasses of an old-style vector arrive in order) is
 * appended without walking the chain.  Kept by insert_path, unlink_path and
 * unset_paths, the only places that relink chains. */
std::vector<long> chain_tail_of, chain_len_of;

void chain_aux_room(const s_class *c) {
  size_t need = static_cast<size_t>(c->index) + 1;
  if (chain_tail_of.size() < need) {
    size_t n = std::max(need, 2 * chain_tail_of.size());
    chain_tail_of.resize(n, -1);
    chain_len_of.resize(n, 0);
  }
}
long &chain_tail(const s_class *c) {
  chain_aux_room(c);
  return chain_tail_of[static_cast<size_t>(c->index)];
}
long &chain_len(const s_class *c) {
  chain_aux_room(c);
  return chain_len_of[static_cast<size_t>(c->index)];
}

s_evaluator *EV() { return S_evaluator; }

/* The key of a (subclass, superclass) pair: the two class indices (each
 * below 2^31) side by side in 62 bits, scrambled one-to-one within those
 * 62 bits and moved up by one, so that no two pairs share a key, no key is
 * 0 and none is the table's removed-slot marker.  The scrambling spreads
 * the keys of neighbouring pairs over the table: the table probes from key
 * mod its length, and unscrambled keys of the pairs of an old-style vector
 * (consecutive indices) fill long runs of adjacent slots, which every
 * lookup of an absent pair must then walk. */
s_index pair_key(s_class *sub, s_class *super) {
  const uint64_t mask = (uint64_t{1} << 62) - 1;
  uint64_t k = (static_cast<uint64_t>(static_cast<uint32_t>(super->index - 1)) << 31) |
               static_cast<uint32_t>(sub->index);
  k = (k * 0x9e3779b97f4a7c15ULL) & mask;  // odd multiplier: one-to-one modulo 2^62
  k ^= k >> 29;                            // one-to-one: the high bits stay as they are
  k = (k * 0xbf58476d1ce4e5b9ULL) & mask;
  return static_cast<s_index>(k + 1);
}

// Room for `n` more records.
void path_info_alloc(long n) {
  if (path_data_size + n <= path_data_alloc) return;
  // At least 100 records more than needed, and half again as many as held,
  // so that a long run of new paths is not copied over and over.
  long want = std::max(path_data_size + n + 100, path_data_alloc + path_data_alloc / 2);
  auto *fresh = static_cast<s_path_info *>(std::realloc(path_data, sizeof(s_path_info) * want));
  if (!fresh) S_error_ev(EV(), "Unable to allocate space for class path data");
  path_data = fresh;
  path_data_alloc = want;
}

// A fresh record (from the free list first); returns its position.
long new_path_record() {
  long pos;
  if (free_path_pos >= 0) {
    pos = free_path_pos;
    if (pos >= path_data_size) S_error_ev(EV(), "Internal error: invalid freed path data");
    free_path_pos = path_data[pos].next;
    free_path_count--;
  } else {
    if (path_data_size >= S_MAX_CLASS_PATHS)
      S_error_ev(EV(), "too many class inheritance paths: the class tables hold at most %ld",
                 static_cast<long>(S_MAX_CLASS_PATHS));
    path_info_alloc(1);
    pos = path_data_size++;
  }
  std::memset(&path_data[pos], 0, sizeof(s_path_info));
  path_data[pos].next = -1;
  return pos;
}

/* The path of a pair as find_path gives it, with the slot of path_table
 * where the pair is or would go (-1 without a table). */
struct pair_probe {
  s_index have = 0;
  int slot = -1;
};

pair_probe probe_pair(s_class *sub, s_class *super) {
  pair_probe r;
  if (path_table && sub && super && sub->index && super->index)
    r.have = index_lookup(pair_key(sub, super), path_table, &r.slot);
  return r;
}

// Enters a pair that has no path (the probe says where it goes).
void enter_pair(s_class *sub, s_class *super, long pos, int slot) {
  s_evaluator *ev = EV();
  if (!path_table) {
    path_table = index_table_alloc(100, S_FRAME_PERMANENT, ev, 2.0);
    slot = -1;
  }
  index_enter(pair_key(sub, super), path_table, slot, pos + 1, ev);
}

// Takes the record at pos out of sub's chain (the record itself stays).
void unlink_path(s_class *sub, long pos) {
  long prev = -1;
  for (long p = sub->contains - 1; p >= 0; p = path_data[p].next) {
    if (p == pos) {
      if (prev < 0)
        sub->contains = path_data[p].next + 1;
      else
        path_data[prev].next = path_data[p].next;
      if (path_data[p].next < 0) chain_tail(sub) = prev;
      chain_len(sub)--;
      path_data[p].next = -1;
      return;
    }
    prev = p;
  }
}

bool class_virtual(const s_class *c) { return c && c->Virtual == 1; }

/* The static relation "t extends c" (isClassIndex(t, c, 0) == 1) for the
 * classes of one chain walk, with t's old-style superclasses marked once:
 * without a path between two classes, isClassIndex reads t's whole
 * old-style vector, and a walk asking it of every record of a long chain
 * took time in the product of the two lengths. */
struct extends_from {
  s_class *t;
  bool marked = false;
  explicit extends_from(s_class *to) : t(to) {}
  ~extends_from() {
    if (!marked) return;
    s_class **old = get_old_inheritance(t->index);
    for (long i = 0; old && old[i]; i++) mark_of(old[i]) = 0;
  }
  static unsigned char &mark_of(const s_class *c) {
    static std::vector<unsigned char> marks;
    size_t k = static_cast<size_t>(c->index);
    if (marks.size() <= k) marks.resize(std::max(k + 1, 2 * marks.size()), 0);
    return marks[k];
  }
  bool to(s_class *c) {
    if (!t || !c || !t->index || !c->index) return false;
    int a = static_cast<int>(t->index), b = static_cast<int>(c->index);
    if (a == b || a == 2 || b == 1 || a > nClassesDefined || b > nClassesDefined || find_path(t, c))
      return isClassIndex(a, b, 0, nullptr) == 1;
    if (!(class_virtual(t) && !t->prototype && class_virtual(c) && !c->prototype)) return false;
    if (!marked) {
      s_class **old = get_old_inheritance(t->index);
      for (long i = 0; old && old[i]; i++)
        if (old[i]->index) mark_of(old[i]) = 1;
      marked = true;
    }
    return mark_of(c) != 0;
  }
  // True when t statically extends c and not conversely (undecided is no).
  bool strictly(s_class *c) {
    return to(c) && isClassIndex(static_cast<int>(c->index), static_cast<int>(t->index), 0, nullptr) != 1;
  }
};

/* Whether some record of sub's chain at the distance of the record at pos
 * has a To that the new record's To extends strictly: 1 yes, 0 no, -1 when
 * asking would cost more than walking the chain.  Only a class that t
 * statically extends can be such a To: "ANY", the classes of t's own chain
 * and t's old-style superclasses ("UNSET" extends every class, so for it
 * the chain is walked).  Asking through them costs one lookup each,
 * however long sub's chain is. */
int equal_distance_subclass(s_class *sub, long pos) {
  s_class *t = path_data[pos].To;
  double dist = path_data[pos].Dist;
  if (!t || !t->index || t->index == 2) return -1;
  s_class **old = get_old_inheritance(t->index);
  long nold = 0;
  while (old && old[nold]) nold++;
  long asks = 1 + (t->contains ? chain_len(t) : 0) + nold;
  if (asks > chain_len(sub)) return -1;
  extends_from from(t);
  auto candidate = [&](s_class *c) {
    s_index have = find_path(sub, c);
    if (!have || static_cast<long>(have) - 1 == pos || path_data[have - 1].Dist != dist) return false;
    return from.strictly(c);
  };
  if (candidate(s_ANY_class)) return 1;
  for (long p = t->contains - 1; p >= 0; p = path_data[p].next)
    if (candidate(path_data[p].To)) return 1;
  for (long i = 0; i < nold; i++)
    if (candidate(old[i])) return 1;
  return 0;
}

/* Inserts the record at pos into sub's chain by distance: before the first
 * record that is farther, or at the same distance, whose To the new To
 * extends and not conversely; ties between unrelated classes keep the
 * order of arrival.  When no record at the same distance can stop it, only
 * the distances decide: a path farther than the chain's last goes to the
 * end at once, else the chain is walked by distance alone. */
void insert_path(s_class *sub, long pos) {
  long prev = -1;
  long p = sub->contains - 1;
  double dist = path_data[pos].Dist;
  int stop = p < 0 ? 0 : equal_distance_subclass(sub, pos);
  if (stop == 0) {
    long tail = chain_tail(sub);
    if (tail >= 0 && path_data[tail].Dist <= dist) {
      prev = tail;
      p = -1;
    } else {
      while (p >= 0 && path_data[p].Dist <= dist) {
        prev = p;
        p = path_data[p].next;
      }
    }
  } else {
    s_path_info *r = &path_data[pos];
    extends_from from(r->To);
    while (p >= 0) {
      s_path_info *q = &path_data[p];
      if (r->Dist < q->Dist) break;
      if (r->Dist == q->Dist && from.strictly(q->To)) break;
      prev = p;
      p = q->next;
    }
  }
  path_data[pos].next = p;
  if (prev < 0)
    sub->contains = pos + 1;
  else
    path_data[prev].next = pos;
  if (p < 0) chain_tail(sub) = pos;
  chain_len(sub)++;
}

// The record for (sub, super) takes the candidate's fields when the
// candidate is closer than the existing path (or none exists); returns its
// position, or -1 when the existing path stays.
// `probe`: the pair's probe, when the caller has just made it.
long put_candidate(s_class *sub, const s_path_info &cand, const pair_probe *probe = nullptr) {
  pair_probe pr = probe ? *probe : probe_pair(sub, cand.To);
  long pos;
  if (pr.have) {
    pos = pr.have - 1;
    if (path_data[pos].Dist <= cand.Dist) return -1;
    unlink_path(sub, pos);
  } else {
    pos = new_path_record();
    enter_pair(sub, cand.To, pos, pr.slot);
  }
  path_data[pos] = cand;
  path_data[pos].next = -1;
  insert_path(sub, pos);
  return pos;
}

std::vector<s_class *> back_classes(s_class *s) {
  std::vector<s_class *> out;
  if (!s || !s->index) return out;
  for (long i = 0; i < nClassesDefined; i++) {
    s_class *x = Classes_structs[i];
    if (!x || x == s || !x->prototype) continue;
    s_index p = find_path(x, s);
    if (p && path_data[p - 1].Dist >= 0) out.push_back(x);
  }
  return out;
}

void add_back_paths(s_class *s, long rpos, const std::vector<s_class *> &xs) {
  for (s_class *x : xs) {
    s_path_info r = path_data[rpos];
    if (x == r.To || !x->prototype) continue;
    s_index xs_pos = find_path(x, s);
    if (!xs_pos) continue;
    s_path_info xsr = path_data[xs_pos - 1];
    if (xsr.Dist < 0 || r.Dist < 0) continue;
    if (class_virtual(s) && !class_virtual(r.First) && !class_virtual(xsr.Last)) continue;
    s_path_info c{};
    c.To = r.To;
    c.Dist = r.Dist + xsr.Dist;
    c.First = xsr.First;
    c.Last = r.Last;
    c.Offset = -1;
    put_candidate(x, c);
  }
}

void add_forward_paths(s_class *s, long rpos) {
  s_path_info r = path_data[rpos];
  if (r.Dist < 0) return;
  s_class *t = r.To;
  // Collect T's chain first: adding records may move the array.
  std::vector<long> chain;
  for (long p = t->contains - 1; p >= 0; p = path_data[p].next) chain.push_back(p);
  for (long qp : chain) {
    s_path_info q = path_data[qp];
    s_class *u = q.To;
    if (u == s || q.Dist < 0 || u == s_virtual_class) continue;
    s_class *visited[] = {s, nullptr};
    if (class_path_loop(t, u, visited)) continue;
    if (class_virtual(t) && !class_virtual(r.Last) && !class_virtual(q.First)) {
      if (!really_contains(t, q.First)) continue;
      if (t->nslots == 0 && (!t->prototype || t->prototype->mode == S_MODE_NULL)) continue;
    }
    s_path_info c{};
    c.To = u;
    c.Dist = r.Dist + q.Dist;
    c.First = r.First;
    c.Last = q.Last;
    c.Offset = -1;
    long np = put_candidate(s, c);
    if (np >= 0) add_back_paths(s, np, back_classes(s));
  }
}

s_object *perm_copy(s_object *x) { return permanent_copy(x, EV()); }

void add_reverse_path(s_class *s, s_class *t, int flag) {
  s_evaluator *ev = EV();
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *l = alcvec(S_MODE_LIST, 1, ev);
  s_object *e;
  if (flag == 1) {
    e = alcvec(S_MODE_INTEGER, 0, ev);
  } else {
    e = alcvec(S_MODE_LIST, 1, ev);
    e->value.tree[0] = STRING_VECTOR("standardIsTest", ev);
  }
  e->name = const_cast<char *>(intern(s->name, ev));
  l->value.tree[0] = e;
  set_perm_ref(l, cons_frame, ev);
  set_alloc(prev, ev);
  add_contained_paths(t, l, S_FRAME_PERMANENT, ev);
}

// Checks the slot positions a contains list claims against the superclasses.
void verify_contained_slots(s_class *s, s_object *data, s_object *names, s_evaluator *ev) {
  if (s->nslots < 1) return;
  for (long i = 0; i < data->length; i++) {
    s_object *e = data->value.tree[i];
    if (!(e->mode == S_MODE_INTEGER || e->mode == S_MODE_NUMERIC) || i >= names->length) continue;
    s_class *t = make_s_class(names->value.Char[i], 1, ev);
    if (!t->meta_name) find_class_rep(t);
    if (e->length == 1 && class_virtual(t) && t->nslots == 0) {
      s_object *v = coevec(e, S_MODE_NUMERIC, 0, 1, ev);
      if (v->value.Double[0] == 0) continue;
    }
    if (!t->prototype && !class_virtual(t)) {
      S_warning_ev(ev, "Class \"%s\" extends a class \"%s\" that is not defined (use unsetClass(\"%s\") when it is)",
                   s->name, t->name, t->name);
      continue;
    }
    long n = e->length;
    if (n != t->nslots) {
      S_warning_ev(ev, "Class \"%s\" extends class \"%s\" and assumes it has %ld slots; its current representation has %d slots",
                   s->name, t->name, n, t->nslots);
      if (t->nslots < n) n = t->nslots;
    }
    s_object *v = coevec(e, S_MODE_NUMERIC, 0, 1, ev);
    for (long j = 0; j < n; j++) {
      long k = static_cast<long>(v->value.Double[j]);
      if (k < 1 || k > s->nslots)
        S_error_ev(ev, "out-of-range value in the contained slot index %d of class \"%s\"",
                   static_cast<int>(j + 1), s->name);
      s_class *sc = s->slot_classes ? s->slot_classes[k - 1] : nullptr;
      s_class *tc = t->slot_classes ? t->slot_classes[j] : nullptr;
      if (sc && tc && sc != tc)
        S_warning_ev(ev, "Class \"%s\" extends class \"%s\"; slot \"%s\" has class \"%s\" in \"%s\", but class \"%s\" in \"%s\"",
                     s->name, t->name, s->slot_names->value.Char[k - 1], sc->name, s->name, tc->name,
                     t->name);
    }
  }
}

s_object *character_of(s_object *x, s_evaluator *ev) {
  s_object *d = is_structure(x) ? x_data_slot(x, nullptr, ev) : x;
  return d->mode == S_MODE_CHARACTER ? d : coevec(d, S_MODE_CHARACTER, 0, 1, ev);
}

}  // namespace

s_path_info *path_at(s_index pos1) {
  return pos1 > 0 && static_cast<long>(pos1) <= path_data_size ? &path_data[pos1 - 1] : nullptr;
}

s_index find_path(s_class *sub, s_class *super) {
  if (!path_table || !sub || !super || !sub->index || !super->index) return 0;
  return index_lookup(pair_key(sub, super), path_table, nullptr);
}

int inherits_directly(s_class *sub, s_class *super) {
  s_path_info *p = path_at(find_path(sub, super));
  return p && p->Offset != -1;
}

int really_contains(s_class *cls, s_class *super) {
  s_path_info *p = path_at(find_path(cls, super));
  return p && p->Offset != -1 && p->Dist >= 0;
}

void add_contained_paths(s_class *s, s_object *list, long, s_evaluator *ev) {
  if (!list || list->length == 0 || list->mode == S_MODE_NULL) return;
  if (!ev) ev = EV();
  if (!standardIsTest_dummy) {
    // The marker of the standard is-test: compared by address only.
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    standardIsTest_dummy = STRING_VECTOR("standardIsTest", ev);
    set_perm_ref(standardIsTest_dummy, cons_frame, ev);
    set_alloc(prev, ev);
  }
  if (!s->index) make_s_class(s->name, 1, ev);
  s_object *names = get_names(list);
  s_object *data = is_structure(list) ? x_data_slot(list, nullptr, ev) : list;
  if (null_value(names) || !s_has_components(data->mode)) return;
  names = character_of(names, ev);
  verify_contained_slots(s, data, names, ev);
  std::vector<s_class *> back = back_classes(s);
  double level = base_dist;
  long last_offset = -1;
  for (long i = 0; i < data->length && i < names->length; i++) {
    s_object *e = data->value.tree[i];
    if (is_structure(e)) e = x_data_slot(e, nullptr, ev);
    s_class *t = make_s_class(names->value.Char[i], 1, ev);
    if (!t->meta_name) find_class_rep(t);
    pair_probe pr = probe_pair(s, t);
    if (pr.have && path_data[pr.have - 1].Dist < 0) continue;
    s_path_info c{};
    c.To = c.First = t;
    c.Last = s;
    c.Offset = 0;
    bool forward = true;
    int reverse = 0;
    if (e->mode == S_MODE_CHARACTER && e->length >= 1) {
      s_class *b = make_s_class(e->value.Char[0], 1, ev);
      s_path_info *sb = path_at(find_path(s, b));
      s_path_info *bt = path_at(find_path(b, t));
      if (!sb || !bt) {
        S_warning_ev(ev, "Converting from class \"%s\" to \"%s\" by \"%s\" currently undefined", s->name,
                     t->name, b->name);
        continue;
      }
      c.Dist = sb->Dist + bt->Dist;
      c.First = sb->First;
      c.Last = bt->Last;
      c.Offset = -1;
    } else if (e->mode == S_MODE_LOGICAL && e->length >= 1) {
      c.Dist = e->value.Long[0] == 1 ? level : -1;
      if (c.Dist > 0 && class_virtual(t) && !class_virtual(s)) reverse = 2;
    } else if (s_is_atomic_mode(e->mode)) {
      c.Dist = level;
      if (e->length > 0) {
        s_object *v = coevec(e, S_MODE_NUMERIC, 0, 1, ev);
        int off = static_cast<int>(v->value.Double[0] - 0.99);
        if (off <= last_offset) {
          level += base_dist;
          c.Dist = level;
        }
        last_offset = off;
        c.Offset = off < 0 ? 0 : off;
      } else if (class_virtual(t) && !class_virtual(s)) {
        reverse = 2;
      }
    } else if (s_has_components(e->mode)) {
      if (e->length == 0)
        S_error_ev(ev, "invalid contains object in class \"%s\" for extension of class \"%s\"", s->name,
                   t->name);
      c.Dist = level;
      s_object *test = e->value.tree[0];
      if (test && test->mode != S_MODE_NULL && test->length > 0) {
        if (test->mode == S_MODE_LOGICAL) {
          c.Dist = test->value.Long[0] == 1 ? level : -1;
        } else if (test->mode == S_MODE_CHARACTER && std::strcmp(test->value.Char[0], "standardIsTest") == 0) {
          if (class_virtual(s)) c.Test = standardIsTest_dummy;
        } else {
          c.Test = perm_copy(test);
        }
      }
      if (e->length > 1 && !null_value(e->value.tree[1]) && e->value.tree[1]->length > 0)
        c.Coerce = perm_copy(e->value.tree[1]);
      if (e->length > 2 && !null_value(e->value.tree[2]) && e->value.tree[2]->length > 0)
        c.Replace = perm_copy(e->value.tree[2]);
      if (e->length > 3 && e->value.tree[3]->mode == S_MODE_LOGICAL && e->value.tree[3]->length > 0 &&
          e->value.tree[3]->value.Long[0] == 0)
        forward = false;
      if (c.Dist > 0) c.Dist = base_dist + (c.Coerce ? 1 : 0) + (c.Test ? 2 : 0);
      if (c.Dist == base_dist && class_virtual(t) && !class_virtual(s)) reverse = 2;
      if (class_virtual(s) && c.Test == standardIsTest_dummy && c.Test) reverse = 1;
    } else {
      c.Dist = level;
    }
    long pos = put_candidate(s, c, &pr);
    if (pos < 0) continue;
    if (forward && (path_data[pos].To->contains || reverse)) {
      if (path_data[pos].To->contains) add_forward_paths(s, pos);
      if (reverse && !find_path(t, s)) add_reverse_path(s, t, reverse);
      pos = find_path(s, t) - 1;  // the paths added since may have replaced it
    }
    if (pos >= 0 && !back.empty()) add_back_paths(s, pos, back);
  }
}

void unset_paths(s_class *cls, s_index first) {
  if (first < 1) return;
  if (static_cast<long>(first) > path_data_size) S_error_ev(EV(), "internal error: invalid class path pointer to unset");
  long p = first - 1, last = -1;
  for (; p >= 0; p = path_data[p].next) {
    if (path_table && path_data[p].To) index_unhash(pair_key(cls, path_data[p].To), path_table, EV());
    last = p;
    free_path_count++;
  }
  if (last >= 0) {
    path_data[last].next = free_path_pos;
    free_path_pos = first - 1;
  }
  cls->contains = 0;
  if (cls->index) {
    chain_tail(cls) = -1;
    chain_len(cls) = 0;
  }
}

long s_class_paths_room(void) { return S_MAX_CLASS_PATHS - (path_data_size - free_path_count); }

s_index classes_index(const char *sub, const char *super) {
  s_evaluator *ev = EV();
  s_class *a = make_s_class(sub, 1, ev), *b = make_s_class(super, 1, ev);
  if (!a->meta_name) find_class_rep(a);
  if (!b->meta_name) find_class_rep(b);
  return pair_key(a, b);
}

s_class *internal_class(s_class *p, s_path_info *path) {
  if (path->Last && path->Last != p) return path->Last;
  if (path->First && path->First != path->To) return path->First;
  S_error_ev(EV(), "Inconsistent path: supposed to be indirect: %s->%s->%s->%s", p->name,
             path->First ? path->First->name : "<null>", path->Last ? path->Last->name : "<null>",
             path->To->name);
}

int class_path_loop(s_class *p, s_class *d, s_class **visited) {
  if (p == d) return 1;
  if (d == s_ANY_class) return 0;
  s_path_info *path = path_at(find_path(p, d));
  if (!path) {
    S_warning_ev(EV(), "apparently incomplete extension data for class \"%s\"; some indirect extensions may be lost",
                 p->name);
    return 1;
  }
  if (path->Offset != -1) return 0;
  s_class *k = internal_class(p, path);
  std::vector<s_class *> v;
  for (long i = 0; visited && visited[i]; i++) {
    if (visited[i] == k) return 1;
    v.push_back(visited[i]);
  }
  v.push_back(p);
  v.push_back(nullptr);
  return class_path_loop(k, d, v.data());
}

int isClassIndex(int a, int b, int u, s_index *pathp) {
  if (pathp) *pathp = 0;
  if (a == b || a == 2 || b == 1) return 1;
  if (a < 1 || b < 1 || a > nClassesDefined || b > nClassesDefined) return 0;
  s_class *A = Classes_structs[a - 1], *B = Classes_structs[b - 1];
  s_index pos = find_path(A, B);
  if (pos) {
    if (pathp) *pathp = pos;
    s_path_info *p = &path_data[pos - 1];
    if (p->Dist < 0) return 0;
    if (p->Test) return u;
    if (p->Offset != -1) return 1;
    s_class *k = internal_class(A, p);
    switch (isClassIndex(a, k->index, 2, nullptr)) {
      case 0: return 0;
      case 1: return isClassIndex(k->index, b, u, nullptr);
      default: return u;
    }
  }
  if (class_virtual(A) && !A->prototype && class_virtual(B) && !B->prototype) {
    s_class **sup = get_old_inheritance(a);
    for (long i = 0; sup && sup[i]; i++)
      if (sup[i] == B) return 1;
  }
  return 0;
}

namespace {

bool string_shortcut_says_no(s_object *x, s_class *b, s_evaluator *ev) {
  static const char *const plain[] = {"numeric", "list", "integer", "character", "logical", nullptr};
  s_class *cx = x->Class;
  auto plain_class = [&](s_class *c) {
    for (int i = 0; plain[i]; i++)
      if (c && std::strcmp(c->name, plain[i]) == 0) return true;
    return false;
  };
  if (std::strcmp(b->name, "string") == 0) {
    if (plain_class(cx)) return true;
    if (cx && std::strcmp(cx->name, "matrix") == 0 && is_structure(x) && x->length > 0 &&
        plain_class(x->value.tree[0]->Class))
      return true;
  }
  if (std::strcmp(b->name, "regularExpression") == 0 && cx &&
      (std::strcmp(cx->name, "integer") == 0 || std::strcmp(cx->name, "numeric") == 0))
    return true;
  (void)ev;
  return false;
}

int is_object_v(s_object *x, int bi, s_class *a, std::vector<s_class *> *visited, s_evaluator *ev) {
  if (bi == 0) return 0;
  if (bi < 0) S_error_ev(ev, "C call to IS with an undefined class");
  s_class *b = Classes_structs[bi - 1];
  if (!a) a = x->Class;
  if (is_obj_shortcut && !visited) {
    if (string_shortcut_says_no(x, b, ev)) return 0;
    if (std::strcmp(b->name, "function") == 0 && class_is(x, "structure") && x->length > 0 &&
        x->value.tree[0]->mode == S_MODE_FUNCTION)
      return 1;
  }
  if (a == s_common_class) {
    verify_object(x, nullptr);
    a = x->Class;
  }
  if (!a->index) make_s_class(a->name, 1, ev);
  if (a->index == bi) return 1;
  if (!a->meta_name) find_class_rep(a);
  int r = isClassIndex(a->index, bi, 2, nullptr);
  if (r != 2) return r;
  s_index pos = find_path(a, b);
  if (!pos)
    S_error_ev(ev, "Internal error: uncertain is relation, but no path data from \"%s\" to \"%s\"", a->name,
               b->name);
  s_path_info p = path_data[pos - 1];
  if (p.Offset == -1) {
    s_class *k = internal_class(a, &path_data[pos - 1]);
    std::vector<s_class *> v = visited ? *visited : std::vector<s_class *>();
    for (s_class *c : v)
      if (c == k) {
        if (!(ev->_S_options && ev->_S_options->Check) && class_virtual(k)) return 0;
        std::string msg = "in testing extension to \"" + std::string(b->name) + "\", loop in class extensions: \"" +
                          k->name + "\" from \"" + a->name + "\"";
        for (s_class *w : v) msg += std::string(" from \"") + w->name + "\"";
        S_warning_ev(ev, "%s", msg.c_str());
        return 0;
      }
    s_object *y = s_as_class(x, k, 0);
    if (!y) return 0;
    v.push_back(k);
    return is_object_v(y, bi, k, &v, ev);
  }
  if (!p.Test) S_error_ev(ev, "Internal error: should have had an is test object");
  used_is_test = 1;
  if (p.Test == standardIsTest_dummy) {
    if (x->Class == b) return 1;
    if (a != x->Class) return is_object_v(x, bi, x->Class, visited, ev);
    return 0;
  }
  if (p.Test->mode == S_MODE_CHARACTER) return x->Class == b;
  s_object *call = CALL_1_F(p.Test, x);
  s_object *r2 = Eval(call, ev->_Nframe, ev);
  return logical_value(r2, call, ev) == 1;
}

}  // namespace

int isObjectIndex(s_object *x, int bi, s_class *a) {
  return is_object_v(x, bi, a, nullptr, EV());
}

s_object *all_is_classes(s_class *cls) {
  s_evaluator *ev = EV();
  if (!cls->meta_name && storage_initialized) find_class_rep(cls);
  if (cls->index > 0 && oldAsChar && oldAsChar[cls->index - 1] && !cls->prototype)
    return oldAsChar[cls->index - 1];
  long n = 1;
  for (long p = cls->contains - 1; p >= 0; p = path_data[p].next)
    if (path_data[p].Dist >= 0) n++;
  s_object *r = alcvec(S_MODE_CHARACTER, n, ev);
  r->value.Char[0] = cls->name;
  long k = 1;
  for (long p = cls->contains - 1; p >= 0; p = path_data[p].next)
    if (path_data[p].Dist >= 0) r->value.Char[k++] = path_data[p].To->name;
  return r;
}

s_object *get_back_classes(s_class *cls) {
  std::vector<s_class *> b = back_classes(cls);
  s_object *r = alcvec(S_MODE_INTEGER, static_cast<long>(b.size()), EV());
  for (size_t i = 0; i < b.size(); i++) r->value.Long[i] = b[i]->index;
  return r;
}

s_object *s_c_from_classes(s_object *name) {
  s_evaluator *ev = EV();
  s_class *c = make_s_class(string_value(name, ev), 1, ev);
  if (!c->meta_name) find_class_rep(c);
  std::vector<s_class *> b = back_classes(c);
  s_object *r = alcvec(S_MODE_CHARACTER, static_cast<long>(b.size()), ev);
  for (size_t i = 0; i < b.size(); i++) r->value.Char[i] = b[i]->name;
  return r;
}

int s_is_parent_of(s_object *a, s_object *b) {
  if (a == b) return 1;
  if (!b || !s_has_components(b->mode) || !b->value.tree) return 0;
  for (long i = 0; i < b->length; i++)
    if (s_is_parent_of(a, b->value.tree[i])) return 1;
  return 0;
}

s_object *S_c_is(s_object *c1, s_object *c2, s_object *undecided) {
  s_evaluator *ev = EV();
  s_class *a = make_s_class(string_value(c1, ev), 0, ev);
  if (null_value(c2) || c2->length == 0) {
    if (!a->index) make_s_class(a->name, 1, ev);
    return all_is_classes(a);
  }
  s_class *b = make_s_class(string_value(c2, ev), 0, ev);
  // A class defined in a meta database but not used yet has no index until
  // its definition is read: read it, so that its superclasses count.
  if (!a->meta_name) find_class_rep(a);
  if (!a->index) return S_LOGICAL_VECTOR(a == b, ev);
  if (!b->index) make_s_class(b->name, 1, ev);
  if (!b->meta_name) find_class_rep(b);
  int r = isClassIndex(a->index, b->index, 2, nullptr);
  if (r == 2) return undecided;
  return S_LOGICAL_VECTOR(r, ev);
}

s_object *S_c_isObject(s_object *x, s_object *name) {
  s_evaluator *ev = EV();
  const char *text = string_value(name, ev);
  s_class *b = make_s_class(text, 0, ev);
  if (!b->meta_name && b->index) find_class_rep(b);
  if (warn_if_class_unknown && !b->prototype && std::strcmp(text, "Matrix") != 0)
    S_warning_ev(ev, "class %s not a known class", text);
  if (!b->index) return S_LOGICAL_VECTOR(x->Class == b, ev);
  return S_LOGICAL_VECTOR(isObjectIndex(x, b->index, x->Class), ev);
}

s_object *S_is(s_object *, s_object *args, s_evaluator *ev) {
  if (ev->_sys_index != 0) S_error_ev(ev, "Invalid .Internal index (%d) to S_is", static_cast<int>(ev->_sys_index));
  s_object *x = args->length > 0 ? args->value.tree[0] : blt_in_NULL;
  if (args->length > 1 && !absent(args->value.tree[1])) return S_c_isObject(x, args->value.tree[1]);
  s_class *c = x->Class;
  if ((x->mode == S_MODE_CHARACTER || class_is(x, "CLASS")) && x->length == 1 && !is_structure(x))
    c = make_s_class(x->value.Char[0], 1, ev);
  if (!c->index) make_s_class(c->name, 1, ev);
  return all_is_classes(c);
}

s_object *checkIsObject(s_object *x, s_object *name) {
  s_evaluator *ev = EV();
  if (absent(name)) return all_is_classes(x->Class);
  const char *text = string_value(name, ev);
  if (std::strcmp(x->Class->name, text) == 0) return S_LOGICAL_VECTOR(1, ev);
  s_class **sup = x->Class->index ? get_old_inheritance(x->Class->index) : nullptr;
  for (long i = 0; sup && sup[i]; i++)
    if (std::strcmp(sup[i]->name, text) == 0) return S_LOGICAL_VECTOR(1, ev);
  return S_c_isObject(x, name);
}

void DPATH(s_class *cls) {
  S_show_message("To\tDist\tTest\tCoerce\tFirst\tLast\tOffset\n");
  auto fn = [](s_object *f) { return f ? (f == standardIsTest_dummy ? "standardIsTest" : "<function>") : "<null>"; };
  for (long p = cls->contains - 1; p >= 0; p = path_data[p].next) {
    s_path_info &r = path_data[p];
    S_show_message("%s\t%g\t%s\t%s\t%s\t%s\t%d\n", r.To ? r.To->name : "<null>", r.Dist, fn(r.Test),
                   fn(r.Coerce), r.First ? r.First->name : "<null>", r.Last ? r.Last->name : "<null>", r.Offset);
  }
  S_show_message("\n");
}

void path_infoCleanup(void) {
  if (path_table) index_table_free(path_table, EV());
  path_table = nullptr;
  std::free(path_data);
  path_data = nullptr;
  path_data_size = path_data_alloc = 0;
  free_path_pos = -1;
  free_path_count = 0;
  chain_tail_of.clear();
  chain_len_of.clear();
}

void s_set_is_obj_shortcut(s_int *value) {
  long old = is_obj_shortcut;
  if (*value >= 0) is_obj_shortcut = *value;
  *value = old;
}

void s_set_warn_if_class_unknown(s_int *value) {
  long old = warn_if_class_unknown;
  if (*value >= 0) warn_if_class_unknown = *value;
  *value = old;
}
