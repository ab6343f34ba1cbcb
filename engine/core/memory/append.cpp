/*
 * append.cpp — growing vectors in place, copying strings, and looking
 * through structures at an object's data part.
 *
 * append_data inserts n elements at a position, moving the tail up; a gap
 * past the old end is filled with the mode's empty element (NA for numbers,
 * the empty string, the byte '0' for raw, NULL or S_void for components).
 * It works in place when the block has room and nobody else sees it, and
 * otherwise in a new block that takes over the reference count.
 *
 * Character data is an array of string pointers; copies of the strings are
 * packed one after the other into one block, which with removable character
 * storage on is a raw block of its own, freed with the vector.
 */
#include "core/evaluator/signals.h"
#include "core/memory/append.h"

#include <cstring>

#include "core/builtins/mode_size.h"
#include "core/builtins/na.h"
#include "core/databases/frame_objects.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/compact.h"
#include "core/memory/mmap.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/memory/string_class.h"
#include "core/parse/tokens.h"

namespace {

// The code grows an object's data block, gives character vectors text storage of their own, and
// answers questions about the data inside nested objects. append_data builds the new layout first,
// settles the reference counts next, and switches the header last; for character data it then has
// S_copy_strings repack the texts through copy_strings. Data_mode and Data_length descend
// structures through data_part, and s_check_data builds on Data_mode. Data blocks carry their
// reference count in an arena, or in the map when the header has one, so block, count and header
// have to change together.
inline int check_on(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }

}  // namespace

// Fills elements [from, to) with the mode's empty element.
void s_fill_empty(s_object *h, long from, long to, s_evaluator *ev) {
  int mode = h->mode;
  for (long i = from; i < to; i++) {
    switch (mode) {
      case S_MODE_LOGICAL:
      case S_MODE_INTEGER:
        set_na(&h->value.Long[i], mode, ev);
        break;
      case S_MODE_NUMERIC:
        set_na(&h->value.Double[i], mode, ev);
        break;
      case S_MODE_SINGLE:
        set_na(&h->value.Float[i], mode, ev);
        break;
      case S_MODE_COMPLEX:
        set_na(&h->value.Complex[i], mode, ev);
        break;
      case S_MODE_CHARACTER:
        // Every empty slot shares this one pointer; no text is allocated for it.
        h->value.Char[i] = s_empty_string;
        break;
      case S_MODE_RAW:
        // Raw elements are single bytes, so the block is indexed as bytes although it is reached
        // through the Long member.
        reinterpret_cast<unsigned char *>(h->value.Long)[i] = 0x30;
        break;
      default:
        h->value.tree[i] = s_fills_with_void(mode) ? S_void : blt_in_NULL;
        break;
    }
  }
}

namespace {

// True when a packed-strings block begins at `first` and is ours.
bool packed_block_at(const char *first) { return s_text_block_arena(first) != nullptr; }

}  // namespace

s_object *append_data(s_object *h, long pos, long n, const void *src, s_evaluator *ev) {
  if (!h) S_error_ev(ev, "Can't append to null vector pointer");
  // A null or missing object becomes an empty logical vector within the same header, so the
  // caller's pointer stays valid.
  if (h->mode == S_MODE_NULL || h->mode == S_MODE_MISSING) {
    s_object *fresh = alcvec(S_MODE_LOGICAL, 0, ev);
    h->mode = S_MODE_LOGICAL;
    h->Class = fresh->Class;
    h->value = fresh->value;
    h->nalloc = fresh->nalloc;
    h->length = 0;
  }
  int mode = h->mode;
  if (mode == S_MODE_NAME || mode == S_MODE_BREAK || mode == S_MODE_NEXT)
    S_error_ev(ev, "Meaningless to append to mode \"%s\"", token_name(mode, ev));
  if (pos < 0 || n < 0) S_error_ev(ev, "Trying to allocate vector with %ld elements", pos < 0 ? pos : n);
  long length = h->length;
  // m counts the old elements that stay in front and tail those that move up. With length 5, pos 2
  // and n 3, m is 2, tail 3 and the new length 8. With length 2, pos 5 and n 1, m is 2, tail 0 and
  // the new length 6, leaving slots 2 to 4 as the gap.
  long m = length < pos ? length : pos;
  long tail = length - m;
  check_data_overflow(mode, pos, n, tail, 1, ev);
  long new_length = pos + n + tail;
  long width = mode_size(mode);
  bool packed_before = mode == S_MODE_CHARACTER && S_is_removable_char(h, ev);
  // Taken now because slot 0 may be overwritten by the insertion and is repointed by
  // S_copy_strings, yet the old text block can be found only through its first string.
  char *first_string_before = mode == S_MODE_CHARACTER && h->value.Char && length > 0 ? h->value.Char[0] : nullptr;
  char *old = reinterpret_cast<char *>(h->value.Long);
  char *block = old;
  long nalloc = h->nalloc;
  bool new_block_used = false;
  if (nalloc < new_length) {
    long limit = max_length(mode);
    // Capacity more than doubles, so repeated appends rarely reallocate: with 8 slots and a new
    // length of 9 it becomes 21. The test subtracts from the limit instead of adding, so the sum
    // is not formed when it would pass the limit.
    nalloc = new_length > limit - nalloc - 4 ? limit : new_length + nalloc + 4;
    block = static_cast<char *>(S_alloc_values_u(mode, nalloc, ev));
    new_block_used = true;
  } else if (old && static_cast<unsigned long>(get_ref_count(h, ev)) >= 2) {
    // The cast to unsigned makes a negative count look large, so such data is copied just like
    // data with two or more references.
    if (check_on(ev))
      S_warning_ev(ev, "append_data called on multiple ref. count object of mode \"%s\" (will copy)",
                   token_name(mode, ev));
    block = static_cast<char *>(S_alloc_values_u(mode, nalloc, ev));
    new_block_used = true;
  }
  if (new_block_used && old && m > 0) std::memcpy(block, old, static_cast<size_t>(m * width));
  // In place, source and target can overlap, hence memmove. It must run before src is copied in,
  // which would otherwise overwrite the tail.
  if (tail > 0)
    std::memmove(block + (pos + n) * width, (old ? old : block) + m * width,
                 static_cast<size_t>(tail * width));
  // By now the tail has moved, so src must not point into the part of h's own block that shifts.
  if (src && n > 0) std::memcpy(block + pos * width, src, static_cast<size_t>(n * width));
  // A scratch header lets s_fill_empty write to the new block while h still describes the old one.
  s_object view = *h;
  view.value.Long = reinterpret_cast<s_int *>(block);
  // With src only the gap is filled; without it the n inserted slots are filled as well. When pos
  // lies within the old data and src is given, the range is empty.
  s_fill_empty(&view, m, src ? pos : pos + n, ev);
  // Spare slots of a fresh block get the empty element too.
  if (new_block_used) s_fill_empty(&view, new_length, nalloc, ev);
  if (new_block_used && old && !h->map) {
    S_arena *oa = s_data_arena(old), *na = s_data_arena(block);
    // Without other holders the count moves to the new block and the old one is freed. Otherwise
    // the old block stays for the others, a positive count drops by one, and the new block starts
    // at 1.
    if (oa->ref_count == 0 || oa->ref_count == 1) {
      na->ref_count = oa->ref_count;
      free_block(old, ev);
    } else {
      if (oa->ref_count > 0) oa->ref_count--;
      na->ref_count = 1;
    }
  } else if (new_block_used && h->map) {
    // The data left the map: the new block takes this header's reference.
    s_mmap_struct *m = h->map;
    S_arena *na = s_data_arena(block);
    if (m->count == 0 || m->count == 1) {
      na->ref_count = m->count;
    } else {
      if (m->count > 0) m->count--;
      na->ref_count = 1;
    }
    // From here on the data counts as arena data; S_copy_strings, for one, looks up the arena only
    // for headers without a map.
    h->map = nullptr;
  }
  h->value.Long = reinterpret_cast<s_int *>(block);
  h->nalloc = nalloc;
  h->length = new_length;
  // Inserted pointers still refer to the caller's texts, so all strings are repacked into storage
  // that belongs to this vector. The last condition fails only when nothing was inserted, moved or
  // filled.
  if (mode == S_MODE_CHARACTER && S_is_env_removable_char(ev) &&
      (tail > 0 || n > 0 || m < pos)) {
    S_copy_strings(h, h, ev);
    // Safe to release only after the repacking has read the old texts. If a new block was used,
    // other holders of the old array may still need them.
    if (!new_block_used && packed_before && packed_block_at(first_string_before))
      free_block(first_string_before, ev);
  }
  return h;
}

void copy_strings(char **dst, char **src, long n, s_evaluator *ev) {
  if (!src) {
    // A null array is an error only when elements are expected; for length 0 it merely warns under
    // Check and leaves dst untouched.
    if (n > 0) S_error_ev(ev, "NULL character array of length %d in copy_strings!", static_cast<int>(n));
    if (check_on(ev)) S_warning_ev(ev, "NULL character array of length 0  in copy_strings!");
    return;
  }
  long total = 0;
  bool contiguous = true;
  for (long i = 0; i < n; i++) {
    char *s = src[i];
    if (!s) {
      if (check_on(ev))
        S_error_ev(ev, "string pointer (%ld of %ld) is null", i + 1, n);
      contiguous = false;
      continue;
    }
    // The NA string is recognised by its address, not its text, so it must be passed on as the
    // same pointer and takes no room in the block.
    if (s == s_na_string) {
      contiguous = false;
      continue;
    }
    long len = static_cast<long>(std::strlen(s)) + 1;
    // Strings are contiguous when each starts right after the terminator of the one before. The
    // same pointer twice fails this test, and its text is then copied twice.
    if (i > 0 && contiguous && src[i - 1] && src[i - 1] + std::strlen(src[i - 1]) + 1 != s)
      contiguous = false;
    total += len;
  }
  char *block = nullptr;
  // When every entry is NA or null the total is 0 and block stays null; the last loop then never
  // touches it.
  if (total > 0) {
    if (S_is_env_removable_char(ev)) {
      block = static_cast<char *>(S_alloc_values_u(S_MODE_RAW, total, ev));
      s_mark_text_block(block);  // the texts go with their vector only
    } else
      block = static_cast<char *>(S_alloc(total, 1, ev));
  }
  // One memcpy moves the whole run and each pointer keeps its offset: "ab" and "c" take 5 bytes
  // and start at 0 and 3. Since first is saved and src[i] is read before dst[i] is written, dst
  // and src may be the same array, as append_data needs.
  if (contiguous && n > 0 && total > 0) {
    char *first = src[0];
    std::memcpy(block, first, static_cast<size_t>(total));
    for (long i = 0; i < n; i++) dst[i] = block + (src[i] - first);
    return;
  }
  char *p = block;
  for (long i = 0; i < n; i++) {
    char *s = src[i];
    if (s == s_na_string) {
      dst[i] = s_na_string;
    } else if (!s) {
      // Reached only with Check off, since the first loop raises an error for a null pointer
      // otherwise.
      dst[i] = s_empty_string;
    } else {
      size_t len = std::strlen(s) + 1;
      std::memcpy(p, s, len);
      dst[i] = p;
      p += len;
    }
  }
}

void S_copy_strings(s_object *to, s_object *from, s_evaluator *ev) {
  if (to->mode != S_MODE_CHARACTER)
    S_error_ev(ev, "internal error in S_copy_strings: ps_obj_to is not a character");
  if (from->mode != S_MODE_CHARACTER)
    S_error_ev(ev, "internal error in S_copy_strings: ps_obj_from is not a character");
  if (to->length != from->length)
    S_error_ev(ev, "internal error in S_copy_strings: length of ps_obj_to = %d != length of ps_obj_from = %d",
               static_cast<int>(to->length), static_cast<int>(from->length));
  if (to->length > to->nalloc)
    S_error_ev(ev, "internal error in S_copy_strings: length of ps_obj_to is longer than nalloc");
  if (from->length > from->nalloc)
    S_error_ev(ev, "internal error in S_copy_strings: length of ps_obj_from is longer than nalloc");
  if (from->length < 0)
    S_error_ev(ev, "internal error in S_copy_strings: length of ps_obj_from is less than zero");
  long n = from->length;
  if (n > 1 || (n == 1 && from->value.Char[0])) {
    copy_strings(to->value.Char, from->value.Char, n, ev);
    // The mark follows the same setting by which copy_strings chose a raw block for the texts.
    if (S_is_env_removable_char(ev)) S_set_arena_why(to, S_WHY_PACKED_STRINGS, ev);
  } else if (n == 1) {
    // A single null string gets the shared empty name text, so nothing is allocated and the mark
    // says there are no packed texts.
    to->value.Char[0] = const_cast<char *>(Empty_name->text);
    S_set_arena_why(to, S_WHY_ATOMIC, ev);
  } else {
    // Even with no elements, slot 0 is reset if there is room, so no stale string pointer is left
    // there.
    if (to->nalloc > 0 && to->value.Char)
      to->value.Char[0] = const_cast<char *>(Empty_name->text);
    else if (!fix_bug_31662)
      to->value.Char = nullptr;
    if (to->value.Char && !to->map) s_data_arena(to->value.Char)->why = S_WHY_ATOMIC;
  }
}

void S_remove_strings(char *first, s_evaluator *ev) {
  if (S_is_env_removable_char(ev) && packed_block_at(first)) free_block(first, ev);
}

char *c_s_cpy(const char *text, s_evaluator *ev) {
  // Null is copied as an empty text, so the caller gets a terminated string of its own either way.
  if (!text) text = "";
  size_t n = std::strlen(text);
  char *out = static_cast<char *>(S_alloc(static_cast<long>(n + 1), 1, ev));
  std::memcpy(out, text, n + 1);
  return out;
}

int name_eq(const char *a, const char *b) {
  // Identity comes first, so two nulls are equal, while a null and an empty text are not.
  if (a == b) return 1;
  if (!a || !b) return 0;
  return std::strcmp(a, b) == 0;
}

namespace {
// The data part of a structure: its .Data slot for a virtual class, else its first component.
s_object *data_part(s_object *h) {
  if (h->length < 1 || !h->value.tree) return nullptr;
  if (h->Class && h->Class->Virtual) {
    for (long i = 0; i < h->length; i++) {
      s_object *c = h->value.tree[i];
      if (c && c->name && std::strcmp(c->name, ".Data") == 0) return c;
    }
  }
  // Also the fallback for a virtual class without a .Data slot. The component may be null:
  // Data_mode raises an error then, Data_length gives 0.
  return h->value.tree[0];
}
}  // namespace

long Data_mode(s_object *h, s_evaluator *ev) {
  stack_guard("Data_mode");
  if (h->mode == S_MODE_STRUCTURE) {
    if (h->length < 1) S_error_ev(ev, "Invalid structure: no data");
    s_object *d = data_part(h);
    if (!d) S_error_ev(ev, "Invalid structure: no data");
    // The range test guards the table index. Other modes recurse, which resolves nested structures
    // and string objects.
    if (d->mode >= 0 && d->mode <= 20 && S_atomic_types[d->mode]) return d->mode;
    return Data_mode(d, ev);
  }
  // An object whose class is simply that of its mode is answered here, before the string object
  // test.
  if (h->Class == token_class(h->mode, ev)) return h->mode;
  if (is_string_object(h, ev)) return S_MODE_CHARACTER;
  return h->mode;
}

long Data_length(s_object *h, s_evaluator *ev) {
  stack_guard("Data_length");
  if (h->mode == S_MODE_STRUCTURE) {
    s_object *d = data_part(h);
    if (!d) return 0;
    if (d->mode == S_MODE_STRUCTURE) return Data_length(d, ev);
    return d->length;
  }
  if (is_string_object(h, ev)) {
    s_object *offsets;
    get_string_slots(h, &offsets, nullptr, nullptr, nullptr);
    // A string object's own length is not its number of strings; the offsets slot has one element
    // per string.
    return offsets->length;
  }
  return h->length;
}

int s_check_data(s_object *h, int code, s_evaluator *ev) {
  // Non-atomic objects are judged by their data, so a structure around an integer vector passes
  // code 0.
  long mode = s_is_atomic_mode(h->mode) ? h->mode : Data_mode(h, ev);
  switch (code) {
    case 0:
      return s_is_atomic_mode(static_cast<int>(mode));
    case 1:
      return s_has_components(static_cast<int>(mode));
    case 2:
      return mode >= 1 && mode <= 4;
    default:
      S_error_ev(ev, "internal error: bad code (%d) to s_check_data", code);
  }
}

namespace {
bool contains(s_object *h, s_object *target, int depth) {
  stack_guard("contains");
  // The depth limit ends the descent along a cycle that does not pass through target, which
  // comparing with target alone would never stop.
  if (!h || !s_has_components(h->mode) || !h->value.tree || depth > 10000) return false;
  for (long i = 0; i < h->length; i++) {
    s_object *c = h->value.tree[i];
    if (c == target) return true;
    // The shared fillers are compared with target above but not descended into.
    if (c && c != blt_in_NULL && c != S_void && contains(c, target, depth + 1)) return true;
  }
  return false;
}
}  // namespace

void rec_check(s_object *h, const char *label, s_evaluator *ev) {
  if (!h || !s_has_components(h->mode) || !h->value.tree) return;
  // The search starts below h, so only a path that leads back to h itself raises the error.
  if (contains(h, h, 0)) S_error_ev(ev, "Bad S object, contains pointer to itself, in %s", label);
}

s_object *coeves(s_object *h, long mode, int flag1, int flag2, s_object **out, s_evaluator *ev) {
  (void)flag1;
  // The conversion itself comes with the coercion services; an object
  // already of the mode is its own result.
  s_object *result = h && h->mode == mode ? h : nullptr;
  // out receives h itself, even when the return value is the wrapping copy made below; for any
  // other mode both are null.
  if (out) *out = result;
  if (!result || h->mode != S_MODE_STRUCTURE) return result;
  if (flag2) {
    s_object *copy = copy_structure(h, 1, ev);
    // The name is set on h, not on a duplicate, so the caller's object is called .Data afterwards.
    // The structure copy is taken before that.
    result->name = const_cast<char *>(make_name(".Data", ev)->text);
    copy->value.tree[0] = result;
    return copy;
  }
  return h;
}
