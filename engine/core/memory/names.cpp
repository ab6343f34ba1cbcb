/*
 * names.cpp — interned names, name tables, the string hash and the
 * prime-length rule of the engine's hash tables.
 *
 * A name is a whole object header (a copy of `sobjTemplate`: mode 257,
 * length 1, class s_name_class, frame cons_frame) followed by its text, cut
 * from chunks of header-sized cells on the checked heap; chunks are never
 * freed before shutdown, so names never move and compare by pointer.
 * `name_table` maps every text to its name.
 *
 * Name tables probe from probe mod tlen in steps of tlen/2; with a prime
 * tlen every slot is visited once.  Removed slots hold the marker
 * `for_unhash_marker` so that later probes pass over them; a table is
 * rebuilt when it fills past its open ratio or a quarter of it is markers.
 */
#include "core/memory/names.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"

// Interns texts as unique names and keeps the hash tables that map names to values. A text goes
// from make_name to as_s_name, which recognises a name's own text by its address, then to
// make_name_p, which hashes it, searches name_table and, on a miss, cuts cells from the current
// chunk and enters the new name. Lookups hand back a slot position that name_enter can use
// directly, unless name_table_expand has just moved the slots. Changes to tables advance one
// shared generation counter. init_name_maker fills the header template that new names are copied
// from, and name_makerCleanup returns the shared state to its starting values.
s_name_table *name_table = nullptr;
s_name *Empty_name = nullptr;

// Candidate lengths for choose_length, in ascending order. Its loop stops at the closing 0, so
// that entry must stay last.
const long primes[] = {
    17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,  73,  79,  83,  89,
    97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181,
    191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281,
    283, 293, 307, 311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397,
    401, 409, 419, 421, 431, 433, 439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503,
    509, 521, 523, 541, 547, 557, 563, 569, 571, 577, 587, 593, 599, 601, 607, 613, 617, 619,
    631, 641, 643, 647, 653, 659, 661, 673, 677, 683, 691, 701, 709, 719, 727, 733, 739, 743,
    751, 757, 761, 769, 773, 787, 797, 809, 811, 821, 823, 827, 829, 839, 853, 857, 859, 863,
    877, 881, 883, 887, 907, 911, 0};

// Bounds of the address range covering the chunks made so far. The starting values form an empty
// range, so as_s_name rejects an address at once until make_name_p has allocated a chunk.
uintptr_t s_name_min = UINTPTR_MAX;
uintptr_t s_name_max = 0;

namespace {

const long CELL = static_cast<long>(sizeof(s_object));  // bytes of one name cell
const long CHUNK_CELLS = 8192;

// Description of a chunk of name cells.
struct name_chunk {
  char *cells;
  int size;   // cells
  int used;   // cells used
  name_chunk *previous;
};

// Describes the chunk being filled. Fuller, older chunks hang from previous as heap copies of this
// struct, so the head itself must not be given to S_ok_free.
name_chunk name_chunk_buf = {nullptr, 0, 0, nullptr};
uintptr_t &name_min = s_name_min;
uintptr_t &name_max = s_name_max;
s_object sobjTemplate;
s_object *template_ptr = &sobjTemplate;
// Recognised by its address, not by its text, so a real name spelled "<removed>" is still an
// ordinary entry.
s_name for_unhash_marker = {"<removed>", 0, nullptr, 0};

// The work table of good_table_length.
long *length_work = nullptr;
// The work table only grows, and it must be all zero between uses; choose_length clears what it
// touched after each prime.
long length_work_size = 0;

// The unsigned conversion keeps the slot between 0 and tlen - 1 even for a negative probe, where a
// signed remainder could be negative.
inline long slot_start(long probe, long tlen) {
  return static_cast<long>(static_cast<unsigned long>(probe) % static_cast<unsigned long>(tlen));
}

// Size limit in bytes, taken from the evaluator's options; 500 is used when there is no evaluator,
// no options, or a value of zero or less.
inline long scrap_of(s_evaluator *ev) {
  long s = ev && ev->_S_options ? ev->_S_options->S_scrap : 0;
  return s > 0 ? s : 500;
}

s_name_hash_struct *alloc_slots(long n, long storage_frame, s_evaluator *ev) {
  if (storage_frame == S_FRAME_PERMANENT)
    return static_cast<s_name_hash_struct *>(
        S_ok_calloc(static_cast<size_t>(n), sizeof(s_name_hash_struct), ev));
  // Slots must live as long as their table, so the allocation frame is switched to the table's own
  // frame for this one call and then put back.
  long old = set_alloc(storage_frame, ev);
  auto *slots = static_cast<s_name_hash_struct *>(
      S_alloc(n, static_cast<int>(sizeof(s_name_hash_struct)), ev));
  set_alloc(old, ev);
  return slots;
}

// Permanent slots go back to the checked heap. Slots in a frame are freed singly only when they
// exceed the scrap limit; smaller arrays are left in their frame. n must be the length the array
// was allocated with, since the byte size is worked out from it.
void release_slots(s_name_hash_struct *slots, long n, long storage_frame, s_evaluator *ev) {
  if (!slots) return;
  if (storage_frame == S_FRAME_PERMANENT) {
    S_ok_free(slots, ev);
    return;
  }
  long bytes = n * static_cast<long>(sizeof(s_name_hash_struct));
  if (bytes > scrap_of(ev)) {
    long old = set_alloc(storage_frame, ev);
    free_block(slots, ev);
    set_alloc(old, ev);
  }
}

// Probes for a name by pointer; sets *found and returns the slot to report:
// the name's slot, or the first removed slot seen, or the empty slot that
// ended the search; -1 when every slot was visited without a removed one.
long probe_name(const s_name *name, const s_name_table *t, bool *found, bool *ended = nullptr) {
  // With tlen 17 the step is 8, so a search starting at slot 3 visits 3, 11, 2, 10, 1 and so on.
  // Only a tlen of 1 gives a step of 0, which the loop replaces by 1.
  long tlen = t->tlen, step = tlen / 2;
  long start = slot_start(name->probe, tlen), i = start, marker = -1;
  *found = false;
  if (ended) *ended = true;
  do {
    s_name *s = t->table[i].string;
    // An empty slot proves the name absent, since entering it would have used this slot or an
    // earlier one. An earlier removed slot is preferred, which keeps later searches for the name
    // short.
    if (!s) return marker >= 0 ? marker : i;
    if (s == &for_unhash_marker) {
      if (marker < 0) marker = i;
    } else if (s == name) {
      *found = true;
      return i;
    }
    i += step ? step : 1; /* the step is below tlen: one subtraction wraps */
    if (i >= tlen) i -= tlen;
  } while (i != start);
  if (ended) *ended = false;
  return marker;
}

}  // namespace

/* The probe of a text: a 32-bit running value mixing every byte at shifts
 * that cycle through 0, 7, 14, 21, 4, ...  The absolute value of -2^31 is
 * itself; that one value is folded to 0x7fffffff so probes stay positive. */
long charmash(const char *text) {
  // For "ab", 97 is taken at shift 0 and 98 << 7 = 12544 is mixed in, giving 12641. The result is
  // never negative, which lets callers use -1 for a probe not yet computed.
  int32_t h = 0;
  int s = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p; p++) {
    // Bytes from 0x80 up are sign-extended and so also set the high bits. Reading them as unsigned
    // would give such texts other probes.
    int32_t byte = static_cast<int8_t>(*p);
    uint32_t shifted = static_cast<uint32_t>(byte) << s;
    h ^= static_cast<int32_t>(shifted);
    if (h < 0) h = h == INT32_MIN ? INT32_MAX : -h;
    s += 7;
    if (s >= 25) s = (s + 8) % 32;
  }
  return static_cast<long>(h);
}

// Replaces *n by the smallest prime not below it: 34 becomes 35, which 5 divides, then 37. Values
// up to 3 are left as they are, including 0 and negatives.
void nprime(long *n) {
  long v = *n;
  if (v <= 3) return;
  for (long x = (v % 2) ? v : v + 1;; x += 2) {
    // Adding 0.5 rounds the root to the nearest integer, so a slightly low square root cannot drop
    // the last divisor, such as 5 for 25.
    long limit = static_cast<long>(std::sqrt(static_cast<double>(x)) + 0.5);
    bool prime = true;
    for (long i = 3; i <= limit; i += 2)
      if (x % i == 0) {
        prime = false;
        break;
      }
    if (prime) {
      *n = x;
      return;
    }
  }
}

s_name *get_unhashedMarker(void) { return &for_unhash_marker; }

// Advanced when a table is allocated, entered, rebuilt, cleared or freed by name_table_free, or
// loses a name. A lookup result remembered under an older number may no longer hold.
unsigned long s_name_tables_generation = 1;

unsigned long name_tables_generation(void) { return s_name_tables_generation; }

// A negative size asks for exactly -size slots, as name_table_copy needs. Otherwise size is the
// expected number of names: 300 with ratio 1.5 gives 540, raised to the prime 541, while 9 names
// give 16 and so the minimum of 17.
s_name_table *name_table_alloc(long size, long storage_frame, s_evaluator *ev, double open_ratio) {
  // A ratio below 1 would let the table fill completely before table_rebuild_length asked for more
  // room.
  if (open_ratio < 1) open_ratio = 1.5;
  long tlen;
  if (size < 0) {
    tlen = -size;
  } else {
    tlen = static_cast<long>(static_cast<double>(size) * open_ratio * 1.2);
    if (tlen <= 16)
      tlen = 17;
    else
      nprime(&tlen);
  }
  s_name_table *t;
  /* a new table may take the place of one given back: its names are new */
  s_name_tables_generation++;
  if (storage_frame == S_FRAME_PERMANENT) {
    t = static_cast<s_name_table *>(S_ok_calloc(1, sizeof(s_name_table), ev));
  } else {
    long old = set_alloc(storage_frame, ev);
    t = static_cast<s_name_table *>(S_alloc(1, static_cast<int>(sizeof(s_name_table)), ev));
    set_alloc(old, ev);
  }
  t->table = alloc_slots(tlen, storage_frame, ev);
  t->tlen = tlen;
  t->entries = 0;
  t->open_ratio = open_ratio;
  t->storage_frame = storage_frame;
  t->unhashed = 0;
  t->lock = 0;
  return t;
}

// Returns the stored value, or 0 on a miss, so a name entered with value 0 cannot be told from an
// absent one. On a miss position receives the slot where name_enter may put the name.
s_index name_lookup(const s_name *name, const s_name_table *t, int *position) {
  if (!t || !t->table || t->tlen <= 0) return 0;
  if (!position) return s_name_slot(name, t);
  bool found, ended;
  long slot = probe_name(name, t, &found, &ended);
  if (found) {
    if (position) *position = static_cast<int>(slot);
    return t->table[slot].value;
  }
  // A search that went round the whole table leaves the position alone.
  if (position && ended) *position = static_cast<int>(slot);
  return 0;
}

s_index Name_lookup(const s_name *name, const s_name_table *t, int *position) {
  return name_lookup(name, t, position);
}

// Searches by text rather than by name pointer. A negative *probe is computed here and handed
// back, so make_name_p can store it in the new name without hashing twice. A probe passed in must
// be the charmash of text, or the search follows the wrong slots.
s_index text_lookup(const char *text, long *probe, const s_name_table *t, int *position,
                    s_evaluator *) {
  if (!t || !t->table || t->tlen <= 0) return 0;
  long p;
  if (!probe || *probe < 0) {
    p = charmash(text);
    if (probe) *probe = p;
  } else {
    p = *probe;
  }
  long tlen = t->tlen, step = tlen / 2;
  long start = slot_start(p, tlen), i = start, marker = -1;
  do {
    s_name *s = t->table[i].string;
    if (!s) {
      if (position) *position = static_cast<int>(marker >= 0 ? marker : i);
      return 0;
    }
    if (s == &for_unhash_marker) {
      if (marker < 0) marker = i;
    } else if (s->text == text || (s->probe == p && std::strcmp(s->text, text) == 0)) {
      if (position) *position = static_cast<int>(i);
      return t->table[i].value;
    }
    i += step ? step : 1; /* the step is below tlen: one subtraction wraps */
    if (i >= tlen) i -= tlen;
  } while (i != start);
  // The whole table was visited without an empty slot. Position becomes the first removed slot, or
  // -1, which makes name_enter search again.
  if (position) *position = static_cast<int>(marker);
  return 0;
}

// Returns the new length, or 0 to leave the table alone. The + 1 makes room for the name about to
// enter: with tlen 17 and ratio 1.5, 10 entries give 16.5 and stay, 11 give 18 and the length
// becomes 37. Five removed slots in 17 exceed 17 / 4 = 4 and call for a rebuild at the same
// length.
long table_rebuild_length(long entries, double open_ratio, long tlen, long unhashed) {
  if (static_cast<double>(entries + 1) * open_ratio > static_cast<double>(tlen)) {
    long new_len = 2 * tlen;
    nprime(&new_len);
    return new_len < 17 ? 17 : new_len;
  }
  return unhashed > tlen / 4 ? tlen : 0;
}

// Returns 1 when the slots were laid out afresh, after which positions found earlier are invalid,
// and 0 when nothing moved.
int name_table_expand(s_name_table *t, s_evaluator *ev) {
  if (!t) S_error_ev(ev, "internal error: null name table pointer");
  long new_len = table_rebuild_length(t->entries, t->open_ratio, t->tlen, t->unhashed);
  if (new_len == 0) return 0;
  s_name_tables_generation++;
  s_name_hash_struct *old = t->table;
  long old_len = t->tlen;
  // The new array and length must be in place before the loop, because probe_name reads them from
  // t. The old array is still needed as the source and is released last.
  t->table = alloc_slots(new_len, t->storage_frame, ev);
  t->tlen = new_len;
  t->unhashed = 0;
  for (long i = 0; i < old_len; i++) {
    s_name *s = old[i].string;
    if (!s || s == &for_unhash_marker) continue;
    bool found;
    long slot = probe_name(s, t, &found);
    // Name and value move together. The entry count stays the same, and skipping the markers is
    // what brings unhashed back to 0.
    t->table[slot] = old[i];
  }
  release_slots(old, old_len, t->storage_frame, ev);
  return 1;
}

// Adds the name or replaces its value. Position should come from a lookup of this same name in
// this table with no change in between; -1 makes the method search for itself.
void name_enter(s_name *name, s_name_table *t, int position, s_index value, s_evaluator *ev) {
  s_name_tables_generation++;
  if (position < 0 && t && t->table && t->tlen > 0) {
    // A name already in its first slot only takes the new value: the
    // number of entries stays, so the table needs no rebuilding now.
    s_name_hash_struct &first = t->table[slot_start(name->probe, t->tlen)];
    if (first.string == name) {
      first.value = value;
      return;
    }
  }
  // The rebuild check must run even when a position was given, since a rebuild makes that position
  // meaningless and the name has to be searched for again.
  if (name_table_expand(t, ev) || position < 0) {
    position = -1;
    name_lookup(name, t, &position);
  }
  if (position < 0 || position >= t->tlen)
    S_error_ev(ev, "tried to enter in position %d of table of length %d", position + 1,
               static_cast<int>(t->tlen));
  s_name_hash_struct &slot = t->table[position];
  // Reusing a removed slot takes it off the marker count, then empties it so that the code below
  // counts it as a new entry.
  if (slot.string == &for_unhash_marker) {
    slot.string = nullptr;
    t->unhashed--;
  }
  if (slot.string && slot.string != name) {
    // Two different pointers with the same text mean that interning has failed, which would break
    // comparison by pointer; different texts mean that the position was wrong.
    if (std::strcmp(slot.string->text, name->text) != 0)
      S_error_ev(ev, "Invalid table entry position (%d); supposed to hold \"%s\", had \"%s\"",
                 position, name->text, slot.string->text);
    S_error_ev(ev, "internal botch: two names both containing \"%s\"", name->text);
  }
  if (!slot.string) {
    slot.string = name;
    t->entries++;
  }
  slot.value = value;
}

void Name_enter(s_name *name, s_name_table *t, int position, s_index value, s_evaluator *ev) {
  name_enter(name, t, position, value, ev);
}

// Returns 1 only when the removal led to a rebuild, so a caller holding positions knows they
// moved. A 0 covers both an absent name and a removal in place.
int name_unhash(s_name *name, s_name_table *t, s_evaluator *ev) {
  if (!t || !t->table) return 0;
  bool found;
  long slot = probe_name(name, t, &found);
  if (!found) return 0;
  s_name_tables_generation++; /* the name leaves the table */
  t->table[slot].string = &for_unhash_marker;
  t->table[slot].value = 0;
  t->entries--;
  t->unhashed++;
  return name_table_expand(t, ev);
}

int Name_unhash(s_name *name, s_name_table *t, s_evaluator *ev) {
  return name_unhash(name, t, ev);
}

// Position holds the next slot to examine, so start with 0. At the end it becomes -1, and that is
// the test for the end, because the returned value may be 0 for a live entry. Another call after
// that starts over from the first slot.
s_index name_table_walk(s_name_table *t, long *position, s_name **name, s_index *value,
                        s_evaluator *ev) {
  if (!t || !t->table || t->tlen <= 0) S_error_ev(ev, "Invalid table given to name_table_walk");
  for (long i = *position < 0 ? 0 : *position; i < t->tlen; i++) {
    s_name *s = t->table[i].string;
    if (!s || s == &for_unhash_marker) continue;
    *name = s;
    *value = t->table[i].value;
    *position = i + 1;
    return *value;
  }
  *position = -1;
  *value = 0;
  *name = nullptr;
  return 0;
}

// Unlike name_table_walk, position holds the slot last returned, so start with a negative number;
// starting with 0 would skip slot 0. Position is left unchanged when null is returned.
s_name *name_table_next(s_name_table *t, long *position) {
  if (!t || !t->table) return nullptr;
  for (long i = *position < 0 ? 0 : *position + 1; i < t->tlen; i++) {
    s_name *s = t->table[i].string;
    if (!s || s == &for_unhash_marker) continue;
    *position = i;
    return s;
  }
  return nullptr;
}

// With by_value, each value is the 1-based place of its name in the result: x with 2 and y with 1
// give y, x. Otherwise names come in slot order. The vector points at the names' own texts and
// does not copy them.
s_object *name_table_strings(s_name_table *t, int by_value, s_evaluator *ev) {
  if (!t) return alcvec(S_MODE_CHARACTER, 0, ev);
  s_object *v = alcvec(S_MODE_CHARACTER, t->entries, ev);
  long pos = 0, k = 0;
  s_name *name;
  s_index value;
  // A table with no slots is skipped here because name_table_walk treats it as an error.
  while (t->tlen > 0) {
    name_table_walk(t, &pos, &name, &value, ev);
    if (pos < 0) break;
    if (by_value) {
      if (value < 1 || static_cast<long>(value) > t->entries)
        S_error_ev(ev, "internal error: expected an index between 1 and %d, got %ld",
                   static_cast<int>(t->entries), static_cast<long>(value));
      v->value.Char[value - 1] = const_cast<char *>(name->text);
    } else if (k < t->entries) {
      v->value.Char[k++] = const_cast<char *>(name->text);
    }
  }
  return v;
}

long name_table_entries(const s_name_table *t) { return t ? t->entries : 0; }

s_name_table *name_table_copy(s_name_table *t, s_evaluator *ev) {
  if (!t) return nullptr;
  // A slot's place depends on the table length, so the exact length is requested; only then is the
  // byte copy below a valid table. It brings the removed markers along, hence the copied unhashed
  // count.
  s_name_table *c = name_table_alloc(-t->tlen, t->storage_frame, ev, t->open_ratio);
  std::memcpy(c->table, t->table, static_cast<size_t>(t->tlen) * sizeof(s_name_hash_struct));
  c->entries = t->entries;
  c->unhashed = t->unhashed;
  return c;
}

// Keeps the slot array and its length for reuse; zeroed slots count as empty, so the markers go as
// well.
void name_table_clear(s_name_table *t) {
  if (!t) return;
  s_name_tables_generation++; /* every name leaves the table */
  if (t->table) std::memset(t->table, 0, static_cast<size_t>(t->tlen) * sizeof(s_name_hash_struct));
  t->entries = 0;
  t->unhashed = 0;
}

// Gives up the slots but not the table header. With tlen 0 later lookups simply report a miss.
void name_table_free(s_name_table *t, s_evaluator *ev) {
  if (!t) return;
  s_name_tables_generation++;
  if (t->table && t->tlen > 0) release_slots(t->table, t->tlen, t->storage_frame, ev);
  t->table = nullptr;
  t->tlen = 0;
}

// Frees slots and header together, but only for permanent tables; one living in a frame is left
// untouched.
void name_tableDelete(s_name_table *t, s_evaluator *ev) {
  if (!t || t->storage_frame != S_FRAME_PERMANENT) return;
  if (t->table) S_ok_free(t->table, ev);
  S_ok_free(t, ev);
}

void check_name_table(s_name_table *t, s_evaluator *ev) {
  if (!t || !t->table) S_error_ev(ev, "check_name_table: 0 table pointer");
  if (t->tlen < 0) S_error_ev(ev, "check_name_table: length %d < 0", static_cast<int>(t->tlen));
  for (long i = 0; i < t->tlen; i++) {
    s_name *s = t->table[i].string;
    if (!s || s == &for_unhash_marker) continue;
    // Live names carry the class pointer copied from the template, so a different value shows that
    // the header was overwritten.
    if (s->name_class != &s_name_class)
      S_error_ev(ev, "name structure of entry %d seems to have been clobbered", static_cast<int>(i));
  }
}

void DNAME_TABLE(s_name_table *t) {
  if (!t || !t->table || t->tlen <= 0) {
    std::fprintf(stderr, "<empty name table>\n");
    return;
  }
  for (long i = 0; i < t->tlen; i++) {
    s_name *s = t->table[i].string;
    if (!s) continue;
    if (s == &for_unhash_marker)
      std::fprintf(stderr, "%d: <UNHASHED EARLIER>\n", static_cast<int>(i));
    else
      std::fprintf(stderr, "%d: \"%s\" (%ld)\n", static_cast<int>(i), s->text,
                   static_cast<long>(t->table[i].value));
  }
  std::fflush(stderr);
}

/* ---- Interning ----------------------------------------------------------- */


namespace {
// Texts lately found to be names' own, by address: a name stays until the
// name maker is cleaned up, so a text once found stays one.
constexpr std::size_t known_texts_size = 256;
const void *known_texts[known_texts_size];

// Name texts begin on cell boundaries, so their lowest address bits say little and are shifted
// out. Texts that share a slot replace each other, which costs only a fresh search.
inline std::size_t known_text_slot(const void *p) {
  return (reinterpret_cast<uintptr_t>(p) >> 3) % known_texts_size;
}
}  // namespace

// Tells whether pointer is the start of a name's own text, and if so returns the name whose header
// sits one cell before it. Other pointers give null; nothing is created.
s_name *as_s_name(const void *pointer) {
  if (!pointer) return nullptr;
  const char *cand = static_cast<const char *>(pointer) - CELL;
  const void *&known = known_texts[known_text_slot(pointer)];
  if (known == pointer) return reinterpret_cast<s_name *>(const_cast<char *>(cand));
  uintptr_t c = reinterpret_cast<uintptr_t>(cand);
  if (c < name_min || c >= name_max) return nullptr;
  for (name_chunk *k = &name_chunk_buf; k && k->cells; k = k->previous) {
    // Only cells already counted in used are accepted, so a name still being built by make_name_p
    // is not recognised.
    const char *first = k->cells, *end = k->cells + static_cast<long>(k->used) * CELL;
    if (cand < first || cand >= end) continue;
    if ((cand - first) % CELL != 0) return nullptr;
    const s_name *n = reinterpret_cast<const s_name *>(cand);
    // A long text covers several cells, so a pointer into its middle can also fall on a cell
    // boundary. Only a real header has a text field that points back to the pointer.
    if (n->text != pointer) return nullptr;
    known = pointer;
    return const_cast<s_name *>(n);
  }
  return nullptr;
}

s_name *make_name(const char *text, s_evaluator *ev) {
  if (!text) text = "";
  s_name *n = as_s_name(text);
  if (n) return n;
  return make_name_p(text, -1, ev);
}

// Probe must be -1 or the charmash of text. It is stored in the name and decides where later
// searches look, so a wrong one could give the same text a second name.
s_name *make_name_p(const char *text, long probe, s_evaluator *ev) {
  if (!name_table) name_table = name_table_alloc(300, S_FRAME_PERMANENT, ev, 1.5);
  int position = -1;
  s_index found = text_lookup(text, &probe, name_table, &position, ev);
  // In name_table each value is the address of the name itself, so a hit is never 0.
  if (found) return reinterpret_cast<s_name *>(found);
  long bytes = static_cast<long>(std::strlen(text)) + 1;
  // One cell for the header plus the text rounded up to whole cells: text and terminator that just
  // fill a cell take 2 cells in all, one byte more takes 3.
  long cells = 1 + (bytes + CELL - 1) / CELL;
  // A name must lie in one piece, so when it does not fit, the rest of the current chunk stays
  // unused and a new chunk is started.
  if (!name_chunk_buf.cells || name_chunk_buf.used + cells > name_chunk_buf.size) {
    long size = CHUNK_CELLS;
    if (cells > CHUNK_CELLS) {
      S_warning_ev(ev, "Long name (%d chars): sounds bad", static_cast<int>(bytes));
      size = cells + CHUNK_CELLS;
    }
    if (name_chunk_buf.cells) {
      // The full chunk's description moves to the heap before the head is reused, so as_s_name and
      // the cleanup can still reach its cells.
      auto *saved = static_cast<name_chunk *>(S_ok_calloc(1, sizeof(name_chunk), ev));
      *saved = name_chunk_buf;
      name_chunk_buf.previous = saved;
    }
    name_chunk_buf.cells =
        static_cast<char *>(S_ok_calloc(static_cast<size_t>(size), static_cast<size_t>(CELL), ev));
    name_chunk_buf.size = static_cast<int>(size);
    name_chunk_buf.used = 0;
    uintptr_t lo = reinterpret_cast<uintptr_t>(name_chunk_buf.cells);
    if (lo < name_min) name_min = lo;
    if (lo + static_cast<uintptr_t>(size * CELL) > name_max)
      name_max = lo + static_cast<uintptr_t>(size * CELL);
  }
  char *cell = name_chunk_buf.cells + static_cast<long>(name_chunk_buf.used) * CELL;
  s_object *h = reinterpret_cast<s_object *>(cell);
  *h = *template_ptr;
  char *copy = cell + CELL;
  std::memcpy(copy, text, static_cast<size_t>(bytes));
  s_name *n = reinterpret_cast<s_name *>(h);
  // The name shares its storage with the object header, so text and probe must be set after the
  // template has been copied over it.
  n->text = copy;
  n->probe = probe;
  // Re-probe when the table grew since the look-up; else use the slot found.
  name_enter(n, name_table, position, reinterpret_cast<s_index>(n), ev);
  name_chunk_buf.used += static_cast<int>(cells);
  return n;
}

// Must run with cons_frame already set. The first name is made while the template has no final
// name field, so that field is patched to point at its own text, and the template then passes the
// same text to later names.
void init_name_maker(s_object *prototype, s_evaluator *ev) {
  sobjTemplate = *prototype;
  sobjTemplate.mode = S_MODE_NAME;
  sobjTemplate.length = 1;
  sobjTemplate.Class = &s_name_class;
  sobjTemplate.frame = cons_frame;
  Empty_name = make_name_p("", -1, ev);
  reinterpret_cast<s_object *>(Empty_name)->name = const_cast<char *>(Empty_name->text);
  sobjTemplate.name = const_cast<char *>(Empty_name->text);
  // Names made before cons_frame existed get it now.
  reinterpret_cast<s_object *>(Empty_name)->frame = cons_frame;
}

/* ---- Table lengths -------------------------------------------------------- */

namespace {
// Picks the listed prime above one and a half times count and not above bound that spreads the
// keys best. The first without collisions wins; otherwise the fewest collisions, with ties going
// to the smaller prime. For 12 keys the search starts at 19, since 17 is not above 18.
template <typename KeyOf>
long choose_length(long count, long bound, int *collisions, KeyOf key_of, s_evaluator *ev) {
  if (bound > length_work_size) {
    if (length_work) S_ok_free(length_work, ev);
    length_work = static_cast<long *>(S_ok_calloc(static_cast<size_t>(bound), sizeof(long), ev));
    length_work_size = bound;
  }
  long best = 0, best_coll = count;
  bool tried = false;
  for (const long *p = primes; *p; p++) {
    long prime = *p;
    if (prime <= count + count / 2) continue;
    if (prime > bound) break;
    tried = true;
    long coll = 0;
    for (long i = 0; i < count; i++) {
      long slot = static_cast<long>(key_of(i) % static_cast<unsigned long>(prime));
      // Counts each key that finds its slot taken, so three keys in one slot make two collisions.
      if (length_work[slot])
        coll++;
      else
        length_work[slot] = 1;
    }
    // Slots up to prime - 1 are all that this try could have marked; clearing them leaves the work
    // table ready for the next prime or the next call.
    std::memset(length_work, 0, static_cast<size_t>(prime) * sizeof(long));
    if (coll == 0) {
      if (collisions) *collisions = 0;
      return prime;
    }
    if (!best || coll < best_coll) {
      best = prime;
      best_coll = coll;
    }
  }
  // No listed prime fitted, either because bound was too low or because count is 608 or more. The
  // answer is then 17, even if bound is smaller, with every key reported as colliding.
  if (!tried || !best) {
    if (collisions) *collisions = static_cast<int>(count);
    return 17;
  }
  if (collisions) *collisions = static_cast<int>(best_coll);
  return best;
}
}  // namespace

long good_table_length(s_name **names, long count, long bound, int *collisions, s_evaluator *ev) {
  return choose_length(
      count, bound, collisions,
      [names](long i) { return static_cast<unsigned long>(names[i]->probe); }, ev);
}

long good_index_table_length(const s_index *keys, long count, long bound, int *collisions,
                             s_evaluator *ev) {
  return choose_length(
      count, bound, collisions, [keys](long i) { return static_cast<unsigned long>(keys[i]); },
      ev);
}

// Every name pointer handed out earlier is invalid after this. The resets let make_name_p start
// again with a new table and chunk.
void name_makerCleanup(void) {
  name_chunk *k = name_chunk_buf.previous;
  if (name_chunk_buf.cells) S_ok_free(name_chunk_buf.cells, nullptr);
  while (k) {
    name_chunk *prev = k->previous;
    if (k->cells) S_ok_free(k->cells, nullptr);
    S_ok_free(k, nullptr);
    k = prev;
  }
  name_chunk_buf = {nullptr, 0, 0, nullptr};
  // The heap may hand out the same addresses again, and a remembered one would make as_s_name
  // return a name that no longer exists.
  for (const void *&k : known_texts) k = nullptr;
  name_min = UINTPTR_MAX;
  name_max = 0;
  if (length_work) S_ok_free(length_work, nullptr);
  length_work = nullptr;
  length_work_size = 0;
  if (name_table) name_tableDelete(name_table, nullptr);
  name_table = nullptr;
  Empty_name = nullptr;
}
