/*
 * match.cpp — match, duplicated and unique names, and the two helpers of
 * the hash tables reached from S code (next prime, probes).
 *
 * Matching fills a chained bucket table of nprime(max(20, 3n/2)) buckets
 * with the table's items (each with its 1-based position) and looks every
 * item of x up in it; logical, integer, single and double items, which are
 * equal exactly when their key bits are, go into an open-addressed table of
 * those bits instead (see bits_table), with the same results.  Which table
 * items take part is set by `incomparables`: a FALSE flag enters every
 * item, a TRUE flag (or no argument) leaves missing values out, and any
 * other value is a set of values that are left out.
 *
 * The loops over the items take a pending interrupt between blocks of
 * 2^16 items (10^8 items take seconds).
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/builtins/hash.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

namespace {

inline int check_on(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }

long bucket_count(long n) {
  long b = 3 * n / 2;
  if (b < 20) b = 20;
  nprime(&b);
  return b;
}

s_hash_cell **new_buckets(long n, s_evaluator *ev) {
  return static_cast<s_hash_cell **>(S_alloc(n, sizeof(s_hash_cell *), ev));
}

// Items between two looks for a pending interrupt in the long loops.
constexpr long kPollBlock = 1L << 16;

// Items a table is first sized for before it grows.
constexpr long kFirstItems = 1L << 16;

// A table of `to` buckets holding the cells of the table of `from` buckets:
// each cell is relinked into the bucket the lookup gives for its element.
// The cells of one table hold distinct elements, so the order within the
// new chains does not matter.  The old table is left to its frame.
s_hash_cell **rehash(s_hash_cell **old, long from, long to, long mode, s_evaluator *ev) {
  s_hash_cell **fresh = new_buckets(to, ev);
  for (long b = 0; b < from; b++) {
    for (s_hash_cell *c = old[b], *next; c; c = next) {
      next = c->next;
      s_index nb = 0;
      S_hash(c->element, mode, nullptr, &nb, fresh, to);
      c->next = fresh[nb];
      fresh[nb] = c;
    }
  }
  return fresh;
}

long elem_width(long mode) {
  switch (mode) {
    case S_MODE_SINGLE: return 4;
    case S_MODE_COMPLEX: return 16;
    default: return 8;
  }
}

const void *elem(s_object *x, long i) {
  if (x->mode == S_MODE_NAME) return &x->value.name;
  return reinterpret_cast<const char *>(x->value.Long) + i * elem_width(x->mode);
}

long items_of(s_object *x) { return x->mode == S_MODE_NAME ? 1 : x->length; }

bool is_missing(s_object *x, long i) {
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      return x->value.Long[i] == S_INT_NA;
    case S_MODE_SINGLE:
      return std::isnan(x->value.Float[i]);
    case S_MODE_NUMERIC:
      return std::isnan(x->value.Double[i]);
    case S_MODE_COMPLEX:
      return std::isnan(x->value.Complex[i].re) || std::isnan(x->value.Complex[i].im);
    case S_MODE_CHARACTER:
      return x->value.Char[i] == s_na_string;
    default:
      return false;
  }
}

void check_matchable(s_object *t, s_evaluator *ev) {
  int m = t->mode;
  if (m == S_MODE_NAME || (m >= S_MODE_LOGICAL && m <= S_MODE_COMPLEX && m != S_MODE_LIST)) return;
  if (m == S_MODE_LIST) return;
  if (m == S_MODE_STRUCTURE || (m >= S_FIRST_TOKEN && s_has_components(m))) return;
  if (items_of(t) > 0)
    S_error_ev(ev, "Matching not defined for mode \"%s\"", token_name(m, ev));
}

s_object *arg(s_object *args, long i) {
  return args && i < args->length && args->value.tree ? args->value.tree[i] : nullptr;
}

void check_columns(s_object *list, const char *none, s_evaluator *ev) {
  if (list->length == 0) S_error_ev(ev, "%s", none);
  long n = list->value.tree[0]->length;
  for (long c = 1; c < list->length; c++)
    if (list->value.tree[c]->length != n)
      S_error_ev(ev, "Different lengths of columns in list (%ld, %ld)", n,
                 list->value.tree[c]->length);
}

// Integers, logicals, singles and doubles are equal exactly when their key
// bits are (the value; the pattern with both zeros alike), so their tables
// keep the bits themselves in an open-addressed table, probed linearly.  A
// lookup then reads one slot, usually one cache line, where a chained table
// reads the chain head and then a cell elsewhere.  The table is a power of
// two long, at most three quarters full, and grows as distinct items are
// entered; a table done with is given back at once.
//
// Matching keeps each key's 1-based position beside it (position 0 marks a
// free slot).  Duplicated needs no positions: its slots hold the key alone,
// a zero key marks a free slot, and whether the key 0 is entered is kept
// aside.
template <class Key, bool Positions>
struct bits_slot {
  Key key;
  uint32_t pos;
  bool used() const { return pos != 0; }
};
template <class Key>
struct bits_slot<Key, false> {
  Key key;
  bool used() const { return key != 0; }
};

// Slots a table starts with before it grows.
constexpr long kFirstSlots = 2 * kFirstItems;

// The slot an item's probe starts at: the key's high half folded into its
// low half (doubles holding whole numbers differ in their high bits only),
// then Fibonacci hashing, whose top bits index the table.
inline uint64_t slot_of(uint64_t k, int shift) {
  return ((k ^ (k >> 32)) * 0x9E3779B97F4A7C15ULL) >> shift;
}

// The key bits of item i of x, whose mode is Mode.
template <class Key, int Mode>
inline Key item_bits(s_object *x, long i) {
  if constexpr (Mode == S_MODE_SINGLE) {
    float f = x->value.Float[i];
    uint32_t b = 0;
    if (f != 0) std::memcpy(&b, &f, 4);  // both zeros alike
    return static_cast<Key>(b);
  } else if constexpr (Mode == S_MODE_NUMERIC) {
    double d = x->value.Double[i];
    uint64_t b = 0;
    if (d != 0) std::memcpy(&b, &d, 8);
    return static_cast<Key>(b);
  } else {
    return static_cast<Key>(static_cast<uint64_t>(x->value.Long[i]));
  }
}

// Gives back the storage of a table that is done with when it is a block
// of its own (larger than the scrap size); smaller ones go with the frame.
void drop_block(void *block, long bytes, s_evaluator *ev) {
  long scrap = ev->_S_options ? ev->_S_options->S_scrap : 0;
  if (bytes > (scrap > 0 ? scrap : 500)) free_block(block, ev);
}

template <class Key, bool Positions>
struct bits_table {
  using slot = bits_slot<Key, Positions>;
  slot *slots;
  long size;   // a power of two
  int shift;   // 64 - log2(size)
  long limit;  // the largest size it may grow to

  void make(long n, s_evaluator *ev) {
    size = n;
    shift = 64 - __builtin_ctzl(static_cast<unsigned long>(n));
    slots = static_cast<slot *>(S_alloc(n, sizeof(slot), ev));
  }

  // The slot holding k, or the free slot where k belongs.
  slot *find(Key k) const {
    uint64_t mask = static_cast<uint64_t>(size) - 1;
    for (uint64_t s = slot_of(k, shift);; s = (s + 1) & mask) {
      slot *p = &slots[s];
      if (!p->used() || p->key == k) return p;
    }
  }

  void prefetch(Key k) const { __builtin_prefetch(&slots[slot_of(k, shift)]); }

  void grow(s_evaluator *ev) {
    slot *old = slots;
    long from = size;
    make(2 * size, ev);
    for (long s = 0; s < from; s++)
      if (old[s].used()) *find(old[s].key) = old[s];
    drop_block(old, from * static_cast<long>(sizeof(slot)), ev);
  }

  void drop(s_evaluator *ev) {
    drop_block(slots, size * static_cast<long>(sizeof(slot)), ev);
    slots = nullptr;
  }
};

// How far ahead of the item looked up the slot of a later item is
// prefetched, and the table size from which that is worth it.
constexpr long kSlotsAhead = 32, kPrefetchSlots = 1L << 15;

// Whether item i of the table goes into it once found absent: every item
// (flag 0), those not in the set of incomparables (flag -1), or those not
// missing (flag 1).
inline bool to_enter(s_object *table, long i, int flag, s_hash_cell **incomp_buckets,
                     long n_incomp_buckets) {
  if (flag == 0) return true;
  if (flag < 0)
    return !S_hash(elem(table, i), table->mode, nullptr, nullptr, incomp_buckets, n_incomp_buckets);
  return !is_missing(table, i);
}

// The size a table of n_table items may grow to.
long full_slots(long n_table) {
  long full = 2;
  while (3 * full < 4 * n_table) full *= 2;
  return full;
}

template <class Key, int Mode>
s_object *duplicated_bits(s_object *table, int flag, s_hash_cell **incomp_buckets,
                          long n_incomp_buckets, s_evaluator *ev) {
  long n_table = table->length;
  bits_table<Key, false> t;
  t.limit = full_slots(n_table);
  t.make(t.limit < kFirstSlots ? t.limit : kFirstSlots, ev);
  long entered = 0;
  bool zero_entered = false;  // the key 0 is kept here, not in a slot
  // Every flag of dup is written below.
  s_object *dup = alcvec_u(S_MODE_LOGICAL, n_table, ev);
  const long ahead_end = n_table - kSlotsAhead;  // the items a later one's slot is prefetched beside
  for (long i0 = 0; i0 < n_table; i0 += kPollBlock) {
    if (SignalPending) process_signal();  // 10^8 items take seconds
    const long end = n_table - i0 < kPollBlock ? n_table : i0 + kPollBlock;
    for (long i = i0; i < end; i++) {
      if (4 * (entered + 1) > 3 * t.size && t.size < t.limit) t.grow(ev);
      if (t.size >= kPrefetchSlots && i < ahead_end)
        t.prefetch(item_bits<Key, Mode>(table, i + kSlotsAhead));
      Key k = item_bits<Key, Mode>(table, i);
      if (k == 0) {
        dup->value.Long[i] = zero_entered;
        if (!zero_entered) zero_entered = to_enter(table, i, flag, incomp_buckets, n_incomp_buckets);
        continue;
      }
      auto *p = t.find(k);
      dup->value.Long[i] = p->used();
      if (p->used()) continue;
      if (to_enter(table, i, flag, incomp_buckets, n_incomp_buckets)) {
        p->key = k;
        entered++;
      }
    }
  }
  t.drop(ev);
  return dup;
}

template <class Key, int Mode>
s_object *match_bits(s_object *x, s_object *table, s_int nomatch, int flag,
                     s_hash_cell **incomp_buckets, long n_incomp_buckets, s_evaluator *ev) {
  long n_table = table->length;
  bits_table<Key, true> t;
  t.limit = full_slots(n_table);
  t.make(t.limit < kFirstSlots ? t.limit : kFirstSlots, ev);
  long entered = 0;
  for (long i0 = 0; i0 < n_table; i0 += kPollBlock) {
    if (SignalPending) process_signal();  // 10^8 items take seconds
    const long end = n_table - i0 < kPollBlock ? n_table : i0 + kPollBlock;
    for (long i = i0; i < end; i++) {
      if (4 * (entered + 1) > 3 * t.size && t.size < t.limit) t.grow(ev);
      if (t.size >= kPrefetchSlots && i + kSlotsAhead < n_table)
        t.prefetch(item_bits<Key, Mode>(table, i + kSlotsAhead));
      Key k = item_bits<Key, Mode>(table, i);
      auto *p = t.find(k);
      if (p->used()) continue;
      if (to_enter(table, i, flag, incomp_buckets, n_incomp_buckets)) {
        p->key = k;
        p->pos = static_cast<uint32_t>(i + 1);
        entered++;
      }
    }
  }
  long n_x = x->length;
  s_object *result = alcvec(S_MODE_INTEGER, n_x, ev);
  // the items whose slot a later one's is prefetched beside (the table no
  // longer grows)
  const long ahead_end = t.size >= kPrefetchSlots ? n_x - kSlotsAhead : 0;
  for (long i0 = 0; i0 < n_x; i0 += kPollBlock) {
    if (SignalPending) process_signal();  // 10^8 items take seconds
    const long end = n_x - i0 < kPollBlock ? n_x : i0 + kPollBlock;
    for (long i = i0; i < end; i++) {
      if (i < ahead_end)
        t.prefetch(item_bits<Key, Mode>(x, i + kSlotsAhead));
      auto *p = t.find(item_bits<Key, Mode>(x, i));
      result->value.Long[i] = p->used() ? static_cast<s_int>(p->pos) : nomatch;
    }
  }
  t.drop(ev);
  return result;
}

template <class Key, int Mode>
s_object *by_bits(s_object *x, s_object *table, bool duplicated, s_int nomatch, int flag,
                  s_hash_cell **incomp_buckets, long n_incomp_buckets, s_evaluator *ev) {
  if (duplicated)
    return duplicated_bits<Key, Mode>(table, flag, incomp_buckets, n_incomp_buckets, ev);
  return match_bits<Key, Mode>(x, table, nomatch, flag, incomp_buckets, n_incomp_buckets, ev);
}

s_object *match_worker(s_object *call, s_object *args, bool allow_rows, s_evaluator *ev) {
  (void)call;
  bool duplicated = ev->_sys_index == 1;
  long nargs = args ? args->length : 0;
  s_object *x0 = arg(args, 0);
  if (!x0) S_error_ev(ev, "Need one integer value for nomatch argument");
  s_object *x = coevec(x0, S_MODE_ANY, 0, 1, ev);
  s_object *table, *incomp = nullptr;
  s_int nomatch = S_INT_NA;
  long common;
  if (duplicated) {
    table = x;
    common = x->mode;
    if (nargs >= 2) incomp = arg(args, 1);
  } else {
    table = coevec(arg(args, 1), S_MODE_ANY, 0, 1, ev);
    common = coerce_to(x->mode, table->mode, ev);
    if (common == S_MODE_NAME || common == S_MODE_SYSTEM) common = S_MODE_CHARACTER;
    if (x->mode != common) x = coevec(x, common, 0, 1, ev);
    if (table->mode != common) table = coevec(table, common, 0, 1, ev);
    s_object *nm = coevec(arg(args, 2), S_MODE_INTEGER, 0, 1, ev);
    if (nm->length < 1) S_error_ev(ev, "Need one integer value for nomatch argument");
    nomatch = nm->value.Long[0];
    if (nargs >= 4) incomp = arg(args, 3);
  }
  bool rows = allow_rows && table->mode == S_MODE_LIST;
  if (rows) check_columns(table, "No columns in list", ev);
  if (rows && x->mode == S_MODE_LIST && x != table) {
    if (x->length == 0) S_error_ev(ev, "No columns in x");
    if (x->length != table->length)
      S_error_ev(ev, "Number of columns in x and list not the same (%ld, %ld)", x->length,
                 table->length);
    long n0 = x->value.tree[0]->length;
    for (long c = 0; c < x->length; c++) {
      if (x->value.tree[c]->length != n0)
        S_error_ev(ev, "Different lengths of columns in ist (%ld, %ld)", n0,
                   x->value.tree[c]->length);
      if (x->value.tree[c]->mode != table->value.tree[c]->mode)
        S_error_ev(ev, "Modes do not match in column %ld of x and list", c);
    }
  }
  long n_table = rows ? table->value.tree[0]->length : items_of(table);
  long n_x = rows ? (x->mode == S_MODE_LIST ? x->value.tree[0]->length : 0) : items_of(x);
  if (!rows) check_matchable(table, ev);
  // incomparables: a flag, or a set of values left out of the table.
  int flag = 1;  // TRUE: missing values take no part
  s_hash_cell **incomp_buckets = nullptr;
  long n_incomp_buckets = 0;
  if (incomp) {
    if (incomp->mode == S_MODE_LOGICAL && incomp->length > 0 && incomp->value.Long[0] != S_INT_NA) {
      flag = incomp->value.Long[0] ? 1 : 0;
    } else if (incomp->mode != S_MODE_NULL) {
      s_object *set = coevec(incomp, rows ? S_MODE_ANY : common, 0, 1, ev);
      flag = -1;
      n_incomp_buckets = bucket_count(items_of(set));
      incomp_buckets = new_buckets(n_incomp_buckets, ev);
      for (long i = 0; i < items_of(set); i++)
        hash_enter(elem(set, i), set->mode, 1, -1, incomp_buckets, n_incomp_buckets);
    }
  }
  if (!rows && n_table < static_cast<long>(UINT32_MAX)) {
    switch (table->mode) {
      case S_MODE_SINGLE:
        return by_bits<uint32_t, S_MODE_SINGLE>(x, table, duplicated, nomatch, flag,
                                                incomp_buckets, n_incomp_buckets, ev);
      case S_MODE_NUMERIC:
        return by_bits<uint64_t, S_MODE_NUMERIC>(x, table, duplicated, nomatch, flag,
                                                 incomp_buckets, n_incomp_buckets, ev);
      case S_MODE_LOGICAL:
      case S_MODE_INTEGER:
        return by_bits<uint64_t, S_MODE_INTEGER>(x, table, duplicated, nomatch, flag,
                                                 incomp_buckets, n_incomp_buckets, ev);
      default:
        break;
    }
  }
  // The bucket table starts small and grows with the number of distinct
  // items entered, so a long vector with few distinct values neither clears
  // nor scatters its lookups over a table sized for its length.
  long nb_full = bucket_count(n_table);
  long nb = rows || n_table <= kFirstItems ? nb_full : bucket_count(kFirstItems);
  s_hash_cell **buckets = new_buckets(nb, ev);
  long entered = 0;
  s_object *dup = duplicated ? alcvec(S_MODE_LOGICAL, n_table, ev) : nullptr;
  for (long i0 = 0; i0 < n_table; i0 += kPollBlock) {
    if (SignalPending) process_signal();  // 10^8 items take seconds
    const long end = n_table - i0 < kPollBlock ? n_table : i0 + kPollBlock;
    for (long i = i0; i < end; i++) {
      s_index value, bucket;
      if (nb < nb_full && 3 * entered >= 2 * nb) {
        long grown = bucket_count(4 * entered);
        if (grown > nb_full) grown = nb_full;
        buckets = rehash(buckets, nb, grown, table->mode, ev);
        nb = grown;
      }
      if (rows) {
        if (S_hash_ex(i, S_MODE_LIST, &value, &bucket, buckets, nb, table, table)) {
          if (dup) dup->value.Long[i] = 1;
          continue;
        }
        hash_enter_ex(i, S_MODE_LIST, static_cast<s_index>(i + 1), static_cast<long>(bucket), buckets,
                      nb, table, table);
        continue;
      }
      const void *e = elem(table, i);
      if (S_hash(e, table->mode, &value, &bucket, buckets, nb)) {
        if (dup) dup->value.Long[i] = 1;
        continue;
      }
      bool enter;
      if (flag == 0)
        enter = true;
      else if (flag < 0)
        enter = !S_hash(e, table->mode, nullptr, nullptr, incomp_buckets, n_incomp_buckets);
      else
        enter = !is_missing(table, i);
      if (enter) {
        hash_enter(e, table->mode, static_cast<s_index>(i + 1), static_cast<long>(bucket), buckets, nb);
        entered++;
      }
    }
  }
  if (duplicated) return dup;
  s_object *result = alcvec(S_MODE_INTEGER, n_x, ev);
  for (long i0 = 0; i0 < n_x; i0 += kPollBlock) {
    if (SignalPending) process_signal();  // 10^8 items take seconds
    const long end = n_x - i0 < kPollBlock ? n_x : i0 + kPollBlock;
    for (long i = i0; i < end; i++) {
      s_index value = 0;
      int found = rows ? S_hash_ex(i, S_MODE_LIST, &value, nullptr, buckets, nb, x, table)
                       : S_hash(elem(x, i), x->mode, &value, nullptr, buckets, nb);
      result->value.Long[i] = found ? static_cast<s_int>(value) : nomatch;
    }
  }
  return result;
}

}  // namespace

s_object *S_match(s_object *call, s_object *args, s_evaluator *ev) {
  return match_worker(call, args, true, ev);
}

s_object *S_match_list(s_object *call, s_object *args, s_evaluator *ev) {
  return match_worker(call, args, false, ev);
}

s_object *S_make_unique(s_object *, s_object *args, s_evaluator *ev) {
  long nargs = args ? args->length : 0;
  if (nargs != 2)
    S_error("internal error: S_make_unique requires 2 arguments, names and sep, it got %ld", nargs);
  s_object *names = coevec(args->value.tree[0], S_MODE_CHARACTER, 0, 1, ev);
  s_object *sepv = coevec(args->value.tree[1], S_MODE_CHARACTER, 0, 1, ev);
  const char *sep = sepv->length > 0 && sepv->value.Char[0] ? sepv->value.Char[0] : "";
  long n = names->length;
  long nb = bucket_count(n);
  s_hash_cell **buckets = new_buckets(nb, ev);
  bool repeat = false;
  size_t longest = 0;
  for (long i = 0; i < n; i++) {
    char **e = &names->value.Char[i];
    if (S_hash(e, S_MODE_CHARACTER, nullptr, nullptr, buckets, nb))
      repeat = true;
    else
      hash_enter(e, S_MODE_CHARACTER, 0, -1, buckets, nb);
    size_t len = *e ? std::strlen(*e) : 0;
    if (len > longest) longest = len;
  }
  if (!repeat) return names;
  s_object *result = alcvec(S_MODE_CHARACTER, n, ev);
  size_t room = longest + std::strlen(sep) + 24;
  char *buf = static_cast<char *>(S_alloc(static_cast<long>(room), 1, ev));
  for (long i = 0; i < n; i++) {
    char **e = &names->value.Char[i];
    s_index k = 0;
    if (!S_hash(e, S_MODE_CHARACTER, &k, nullptr, buckets, nb))
      S_error("internal error: names[%ld]=%s not in hash table", i + 1, *e);
    long last = static_cast<long>(k);
    if (k == 0) {
      result->value.Char[i] = c_s_cpy(*e, ev);
    } else {
      for (;; last++) {
        if (last < 0)
          S_error("internal error: could not find unused new name for names[%ld]=%s", i + 1, *e);
        std::snprintf(buf, room, "%s%s%ld", *e, sep, last);
        char *probe = buf;
        if (!S_hash(&probe, S_MODE_CHARACTER, nullptr, nullptr, buckets, nb)) break;
      }
      char *made = c_s_cpy(buf, ev);
      result->value.Char[i] = made;
      hash_enter(&result->value.Char[i], S_MODE_CHARACTER, 0, -1, buckets, nb);
    }
    hash_enter(e, S_MODE_CHARACTER, static_cast<s_index>(last + 1), -1, buckets, nb);
  }
  return result;
}

s_object *s_next_prime(s_object *x) {
  s_evaluator *ev = S_evaluator;
  s_object *v = coevec(x, S_MODE_INTEGER, 0, 1, ev);
  if (v == x && multiple_ref_count(v, ev)) v = copy_lev(v, 0, nullptr, ev);
  for (long i = 0; i < v->length; i++) {
    long n = v->value.Long[i];
    if (n == S_INT_NA) continue;
    nprime(&n);
    v->value.Long[i] = n;
  }
  return v;
}

s_object *s_c_probes(s_object *x) {
  s_evaluator *ev = S_evaluator;
  s_object *v = coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  s_object *r = alcvec(S_MODE_INTEGER, v->length, ev);
  for (long i = 0; i < v->length; i++) r->value.Long[i] = charmash(v->value.Char[i]);
  return r;
}
