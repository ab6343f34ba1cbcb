/*
 * workstack.cpp — the Fortran work stack: typed blocks addressed by index.
 *
 * Fortran-convention routines get run-time sized arrays as indexes into
 * arrays laid over two common areas: zstakz_ for words (8 bytes) and reals
 * (4 bytes), zcstkz_ for characters.  The commons only fix the origin; the
 * blocks live wherever the allocation hook puts them (the engine's storage
 * frames, or the system allocator in device programs), and an index is the
 * distance from the origin in elements, counted from 1.  Blocks form a
 * last-in first-out chain through their 4-element headers; releasing only
 * unlinks, since the storage goes back with its frame.
 */
#include <cstdio>
#include <cstring>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran/hooks.h"

/* Stack common: blocks outstanding, guard, newest header, 0, 0, mode sizes, 0, 0. */
alignas(16) long zstakz_[12];
/* Character common: its address is the origin of character indexes. */
alignas(16) char zcstkz_[16];

namespace {
bool stack_ready = false;       // the one-time initialisation of zstakz_ has run
f_int jstkgt_first = 1, jstkrl_first = 1, jstkst_first = 1;

// Element size of each work-stack mode; 0 for modes outside 1 to 5.
long mode_size(long mode) {
  switch (mode) {
    case 1: case 2: case 4: return 8;
    case 3: return 4;
    case 5: return 1;
    default: return 0;
  }
}

// The index of an address by the mode's rule.
long index_of(const void *p, long mode) {
  if (mode == 5) return fort_char_index(p);
  if (mode == 3) return fort_real_index(p);
  return fort_word_index(p);
}

void first_call(f_int *flag) {
  static const f_int zero = 0;
  if (*flag) j0tk00_(flag, &zero, &zero);
}

void check_guard() {
  if (zstakz_[1] != 0) {
    static const char msg[] = "S terminating: stack overwritten";
    vfort_write(2, msg, sizeof msg - 1);
    vfort_write(2, "\n", 1);
    vfort_fatal();
  }
}
}  // namespace

/* Clears the caller's first-call flag; sets up zstakz_ once per process. */
void j0tk00_(f_int *first, const f_int *, const f_int *) {
  *first = 0;
  if (stack_ready) return;
  stack_ready = true;
  for (int i = 0; i < 5; i++) zstakz_[i] = 0;
  zstakz_[5] = 2; zstakz_[6] = 2; zstakz_[7] = 1; zstakz_[8] = 2; zstakz_[9] = 2;
}

/* Allocates n zero-filled elements of the mode and returns their index. */
f_int r_chpget(const f_int *n, const f_int *mode) {
  long size = mode_size(*mode);
  if (size == 0) {
    char line[64];
    int k = std::snprintf(line, sizeof line, "Error:  Unexpected type in chpget (%d)\n", (int)*mode);
    vfort_write(2, line, k);
    vfort_abort();
  }
  void *p = vfort_alloc(*n, size);
  if (!p) {
    char line[80];
    int k = std::snprintf(line, sizeof line, "Error:  Request for memory (%ld items) denied\n", (long)*n);
    vfort_write(2, line, k);
    vfort_abort();
  }
  return index_of(p, *mode);
}
f_int chpget_(const f_int *n, const f_int *mode) { return r_chpget(n, mode); }

/* Storage goes back with its frame; releasing a single block does nothing. */
void r_chprel(const f_int *, const f_int *) {}
void chprel_(const f_int *index, const f_int *mode) { r_chprel(index, mode); }

/* Checked allocation without stack bookkeeping. */
f_int heapgt_(const f_int *n, const f_int *mode) {
  if (*mode < 1 || *mode > 5) vfort_fail("Error: heapgt: Invalid mode in heap allocation");
  if (*n < 1) vfort_fail("Error: heapgt: <=0 items requested");
  return chpget_(n, mode);
}

/* Checked release. */
void heaprl_(const f_int *index, const f_int *mode) {
  if (*mode < 1 || *mode > 5) vfort_fail("Error: heaprl: invalid mode in heap release");
  if (*index == 0) vfort_fail("Error: heaprl: invalid pointer in heap release");
  chprel_(index, mode);
}

/* Pushes a block of n elements of the mode; returns the index of its first element. */
f_int jstkgt_(const f_int *n, const f_int *mode) {
  first_call(&jstkgt_first);
  check_guard();
  if (*n < 1) vfort_fail("Error: jstkgt: must allocate >0 items");
  if (*mode < 1 || *mode > 5) vfort_fail("Error: jstkgt: bad mode");
  f_int result;
  long previous = zstakz_[2];
  if (*mode == 5) {
    static const f_int two = 2, five = 5;
    f_int book = heapgt_(&two, &two);       // bookkeeping: previous header, character index
    zstakz_[2] = book;
    fort_word(book)[0] = previous;
    result = heapgt_(n, &five);
    fort_word(book)[1] = result;
  } else {
    f_int total = *n + 4;
    f_int block = heapgt_(&total, mode);
    long header = *mode == 3 ? (block - 1) / 2 + 1 : block;   // a word index in every case
    zstakz_[2] = header;
    fort_word(header)[0] = previous;
    fort_word(header)[1] = *mode;
    result = block + 4;
  }
  zstakz_[0] += 1;
  return result;
}

/* Pops the k newest blocks. */
void jstkrl_(const f_int *k) {
  first_call(&jstkrl_first);
  check_guard();
  if (*k > zstakz_[0]) vfort_fail("Error: jstkrl: tried to release too many items");
  if (*k < 0) vfort_fail("Error: jstkrl: tried to release <0 items");
  for (f_int i = 0; i < *k; i++) {
    long h = zstakz_[2];
    if (h == 0) {
      static const char msg[] = "S terminating: stack chain broken\n";
      vfort_write(2, msg, sizeof msg - 1);
      vfort_fatal();
    }
    long *hw = fort_word(h);
    zstakz_[2] = hw[0];
    f_int what = hw[1];
    if (what >= 1 && what <= 4) {
      f_int hi = h;
      heaprl_(&hi, &what);
    } else {
      static const f_int two = 2, five = 5;
      f_int hi = h;
      heaprl_(&what, &five);
      heaprl_(&hi, &two);
    }
  }
  zstakz_[0] -= *k;
}

/* Word `which` (1 to 4) of the stack common. */
f_int jstkst_(const f_int *which) {
  first_call(&jstkst_first);
  if (*which < 1 || *which > 4) vfort_fail("Error: jstkst: Unknown statistic");
  return zstakz_[*which - 1];
}

/* Copies string positions start.. onto the stack with a NUL; n < 0 measures up to the NUL. */
f_int istrn2_(const char *s, const f_int *start, const f_int *n, f_charlen len) {
  f_int count = *n;
  if (count < 0) count = islen2_(s, start, len);
  f_int room = count + 1;
  static const f_int five = 5;
  f_int index = jstkgt_(&room, &five);
  char *dst = fort_char(index);
  if (count > 0) std::memcpy(dst, s + (*start - 1), (size_t)count);
  dst[count] = '\0';
  return index;
}
f_int istrng_(const char *s, const f_int *n, f_charlen len) {
  static const f_int one = 1;
  return istrn2_(s, &one, n, len);
}

f_int S_char_ptr_to_fortran_interface_long(const char *p) { return fort_char_index(p); }
char *S_fortran_interface_long_to_char_ptr(f_int index) { return fort_char(index); }
