/*
 * heap.cpp — the checked process-heap wrappers, the memory limit and the
 * pool of preset blocks.
 *
 * The wrappers never return null: exhaustion is the error "Unable to obtain
 * requested dynamic memory", and a zero size is corrected to 1 with a
 * warning.  The memory limit is tested before every new block of frame
 * storage; passing it asks the user to reload the session, or ends it once
 * the threshold has grown to ten times the option "memory".
 *
 * The pool is one static record: 128 standard blocks, 128 header buckets and
 * a stack of up to 128 spare arena headers, each block with an in-use flag.
 * It serves the first standard block and the first bucket of evaluation
 * frames 1..128, which every function call makes and releases.
 */
#include "core/memory/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/interface/interface.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/tally.h"
#include "core/evaluator/debug/profile.h"

long mem_limit = 0;
long mem_term_flag = 0;
const char *mem_msg = "memory limit exceeded (more than %.2f megabytes)";
uintptr_t sbrk0 = 0;
uintptr_t max_sbrk0 = 0;
int S_allocation = 0;
int S_in_ok_calloc = 0;
int Calloc_type = 0;
int Free_type = 0;
int Realloc_type = 0;
uintptr_t MemSbrk = 0;

namespace {

// One standard block of the pool: an arena header and its 4008-byte data area.
struct pool_standard_block {
  S_arena header;
  char data[S_STANDARD_BLOCK_SIZE];
};

struct s_local_heap {
  pool_standard_block ppchStandardBlock[S_POOL_SIZE];
  S_bucket buckets[S_POOL_SIZE];
  S_arena *ppArenaSmallBlock[S_POOL_SIZE];  // stack of spare arena headers
  char block_in_use[S_POOL_SIZE];
  char bucket_in_use[S_POOL_SIZE];
  long top;                                 // stack top, -1 when empty
  int enabled;
};

s_local_heap s_localHeap;
int localHeap_decided = 0;

uintptr_t current_break() { return reinterpret_cast<uintptr_t>(sbrk(0)); }

/* Huge pages for the heap.  Frame storage is a great many small blocks, most
 * of them touched for the first time when they are made; with 4 KB pages each
 * new page costs a fault.  Once the pool is enabled the heap grows in large
 * steps (M_TOP_PAD), and every stretch the break moves over is advised onto
 * transparent huge pages before the blocks in it are touched. */
uintptr_t heap_advised_end = 0;  // 0: not advising
const size_t HEAP_STEP = size_t{32} << 20;

void advise_heap_growth() {
  uintptr_t brk = current_break();
  if (brk <= heap_advised_end) return;
  uintptr_t start = heap_advised_end;
  madvise(reinterpret_cast<void *>(start), brk - start, MADV_HUGEPAGE);
  heap_advised_end = brk;
}

// Large blocks come from their own mappings rather than the break; they
// are advised onto huge pages too (the whole pages inside them), before
// anything but their first page has been touched.
const size_t HUGE_BLOCK = size_t{4} << 20;

inline void advise_large_block(void *p, size_t bytes) {
  if (bytes < HUGE_BLOCK) return;
  uintptr_t page = 4096, s = reinterpret_cast<uintptr_t>(p);
  uintptr_t start = (s + page - 1) & ~(page - 1), end = (s + bytes) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

void start_heap_advice() {
  FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
  if (!f) return;
  char line[128] = "";
  bool usable = std::fgets(line, sizeof line, f) && !std::strstr(line, "[never]");
  std::fclose(f);
  if (!usable) return;
  mallopt(M_TOP_PAD, static_cast<int>(HEAP_STEP));
  // Setting the pad turns off the C library's own tuning of the size from
  // which a request gets a mapping of its own (it would otherwise rise to
  // the size of the mappings given back).  Left at 128 KB, every working
  // array of that size or more (a dense matrix of a 200-variable problem,
  // the copies of a 10^5-element argument) is a fresh mapping each time,
  // every page of it faulted in and cleared again; so the threshold is set
  // where the tuning would stop, and the top of the heap is given back only
  // beyond twice that (with the trim threshold left at its default, every
  // block freed at the top past the pad made a break call of its own, a TLB
  // flush on every processor and a split huge page: tens of thousands of
  // them to release a large frame, the more the larger the heap).
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(HEAP_STEP));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * HEAP_STEP));
  long page = sysconf(_SC_PAGESIZE);
  heap_advised_end = (current_break() + static_cast<uintptr_t>(page) - 1) & ~static_cast<uintptr_t>(page - 1);
}

// Memory held back for the error path: when the heap is exhausted it is
// given back first, so that reporting the failure (formatting the message,
// deparsing the call) finds the little memory it needs.
void *error_reserve = nullptr;
constexpr size_t error_reserve_size = size_t(4) << 20;

void release_error_reserve() {
  std::free(error_reserve);
  error_reserve = nullptr;
}

// Raises the error of an exhausted heap.
[[noreturn]] void heap_exhausted(s_evaluator *ev) {
  release_error_reserve();
  S_error_ev(ev, "Unable to obtain requested dynamic memory");
}

// operator new out of memory: the reserve goes, and the failure is thrown
// on to the routine's caller, which reports it as an S error.
void out_of_memory() {
  if (!error_reserve) std::set_new_handler(nullptr);  // nothing left to give: fail at once
  release_error_reserve();
  throw std::bad_alloc();
}

bool is_yes(const char *v) {
  if (!v) return false;
  return !strcasecmp(v, "yes") || !strcasecmp(v, "y") || !strcasecmp(v, "true") ||
         !strcasecmp(v, "t") || !strcmp(v, "1") || !strcasecmp(v, "on");
}

// The frame the memory trace names: -1 while the old-style layer runs.
long trace_frame() {
  if (in_old_S) return -1;
  return S_evaluator ? S_evaluator->_cur_frame : 0;
}

inline unsigned long rel(uintptr_t p) { return static_cast<unsigned long>(p - MemSbrk); }

}  // namespace

void *S_ok_malloc(size_t bytes, s_evaluator *ev) {
  if (bytes == 0) {
    S_warning_ev(ev, "Asked for 0 bytes: using 1");
    bytes = 1;
  }
  S_allocation = 1;
  void *p = std::malloc(bytes);
  S_allocation = 0;
  if (!p) heap_exhausted(ev);
  if (heap_advised_end) {
    advise_heap_growth();
    advise_large_block(p, bytes);
  }
  if (__builtin_expect(s_do_profiling_work, 0)) s_do_profiling_work_for_allocations(static_cast<long>(bytes), S_MODE_ANY);
  if (S_newio_MemCheckFile && !S_in_ok_calloc)
    S_newio_fprintf(S_newio_MemCheckFile, "#~S_ok_calloc %d %u %u %u %u %u %d\n",
                    static_cast<int>(trace_frame()), static_cast<unsigned>(rel(current_break())),
                    static_cast<unsigned>(rel(reinterpret_cast<uintptr_t>(p))),
                    static_cast<unsigned>(bytes), 1u, static_cast<unsigned>(bytes), Calloc_type);
  return p;
}

void *S_ok_calloc(size_t n, size_t size, s_evaluator *ev) {
  if (n == 0) {
    S_warning_ev(ev, "Asked for 0 items of size %ld: using 1", static_cast<long>(size));
    n = 1;
  }
  if (size == 0) size = 1;
  size_t total;
  if (__builtin_mul_overflow(n, size, &total)) heap_exhausted(ev);  // the product would wrap
  S_in_ok_calloc = 1;
  S_allocation = 1;
  void *p = std::calloc(1, total);
  S_allocation = 0;
  S_in_ok_calloc = 0;
  if (!p) heap_exhausted(ev);
  if (heap_advised_end) {
    advise_heap_growth();
    advise_large_block(p, total);
  }
  if (S_newio_MemCheckFile)
    S_newio_fprintf(S_newio_MemCheckFile, "#~S_ok_calloc %ld %lu %ld %lu %lu %lu %d\n",
                    trace_frame(), rel(current_break()),
                    static_cast<long>(rel(reinterpret_cast<uintptr_t>(p))),
                    static_cast<unsigned long>(total), static_cast<unsigned long>(n),
                    static_cast<unsigned long>(size), Calloc_type);
  return p;
}

void *S_ok_realloc(void *old, size_t bytes, s_evaluator *ev) {
  if (!old) S_error_ev(ev, "Tried to reallocate a null pointer");
  if (bytes == 0) {
    S_warning_ev(ev, "Tried to reallocate 0 bytes: using 1");
    bytes = 1;
  }
  char old_text[32];  // the old address, written before the block can move
  std::snprintf(old_text, sizeof old_text, "%lu", rel(reinterpret_cast<uintptr_t>(old)));
  S_allocation = 1;
  void *p = std::realloc(old, bytes);
  S_allocation = 0;
  if (!p) heap_exhausted(ev);
  if (S_newio_MemCheckFile)
    S_newio_fprintf(S_newio_MemCheckFile, "#~S_ok_realloc %ld %lu %lu %lu %s %d\n", trace_frame(),
                    rel(current_break()), rel(reinterpret_cast<uintptr_t>(p)),
                    static_cast<unsigned long>(bytes), old_text, Realloc_type);
  return p;
}

void S_ok_free(void *p, s_evaluator *ev) {
  if (!p) S_error_ev(ev, "Tried to free a null pointer");
  if (S_newio_MemCheckFile)
    S_newio_fprintf(S_newio_MemCheckFile, "#~S_ok_free %ld %lu %lu %d\n", trace_frame(),
                    rel(current_break()), rel(reinterpret_cast<uintptr_t>(p)), Free_type);
  S_allocation = 1;
  std::free(p);
  S_allocation = 0;
}

/* Writes a line to the memory trace (opened by the start-up when S_MEM_CHECK
 * names a file). */
void memcat(char **text) {
  if (!S_newio_MemCheckFile || !text || !*text) return;
  S_newio_fputs(*text, S_newio_MemCheckFile);
  S_newio_fputc('\n', S_newio_MemCheckFile);
}

/* The memory limit is tested against the engine's own count of the storage
 * its frames hold (blocks and buckets, however the C library serves them:
 * large blocks come from mmap and never move the program break).  The count
 * is taken from a base: 0 at start-up, and after a reload the storage the
 * restored session holds, so that a session restored from its dump is not
 * over its limit again at once. */
long mem_base = 0;

static long storage_grown() { return s_heap_in_use > mem_base ? s_heap_in_use - mem_base : 0; }

/* Records the program break as the largest seen when it is. */
static uintptr_t note_break() {
  uintptr_t brk = current_break();
  if (brk > max_sbrk0) max_sbrk0 = brk;
  return brk;
}

void s_set_memory_base(void) { mem_base = s_heap_in_use; }

void s_test_memory_limit(s_evaluator *ev) {
  if (!ev || !ev->_S_options) return;
  long max_memory = ev->_S_options->Max_memory;
  if (max_memory == 0x7fffffffffffffffL || max_memory <= 0) return;  // no limit set
  long bound = max_memory > mem_limit ? max_memory : mem_limit;
  if (storage_grown() > bound) mem_exceeded(ev);
}

void mem_exceeded(s_evaluator *ev) {
  long max_memory = ev->_S_options->Max_memory;
  // The threshold passed: the limit itself until the first reload raises it
  // (mem_limit is 0 until then).
  double shown = (mem_limit ? mem_limit : max_memory) / 1000000.0;
  if (max_memory > 0 && mem_limit / max_memory >= 10) {
    if (mem_term_flag++ == 0) {
      char msg[200];
      std::snprintf(msg, sizeof msg, mem_msg, mem_limit / 1000000.0);
      S_terminate(msg);
    }
  } else if (reload_flag || ev->_quit_flag) {
    std::fprintf(stderr, "Memory exceeds %.2f Mb\n", shown);
  } else if (ev->_cur_interact) {
    std::fprintf(stderr, "Memory exceeds %.2f Mb; want to reload S?[yes|no|quit] ", shown);
    std::fflush(stderr);
    char line[21] = "";
    if (!std::fgets(line, sizeof line, stdin)) line[0] = '\0';
    // only the answer's first characters count: the rest of the line is read
    // and dropped, so that it is not taken as the next command
    if (line[0] && !std::strchr(line, '\n'))
      for (int c = std::getc(stdin); c != EOF && c != '\n'; c = std::getc(stdin)) {
      }
    if (line[0] == 'N' || line[0] == 'n') {
      // keep running
    } else if (line[0] == 'Q' || line[0] == 'q') {
      ev->_quit_flag = 1;
    } else {
      reload_flag = 1;
    }
  } else {
    std::fprintf(stderr, "Memory exceeds %.2f Mb; reloading ... ", shown);
    reload_flag = 1;
  }
  mem_limit = mem_limit == 0 ? 2 * max_memory : mem_limit + max_memory;
}

void mem_size(s_int *result) {
  note_break();
  *result = static_cast<s_int>(storage_grown());
}

void S_mem_size_double(double *result) { *result = static_cast<double>(storage_grown()); }

void S_max_mem_size(s_int *result) {
  note_break();
  long most = s_heap_peak > mem_base ? s_heap_peak - mem_base : 0;
  *result = static_cast<s_int>(most);
}

void S_max_mem_size_double(double *result) {
  s_int n;
  S_max_mem_size(&n);
  *result = static_cast<double>(n);
}

int s_localHeap_init(int enable) {
  if (!localHeap_decided) {
    localHeap_decided = 1;
    s_localHeap.enabled = enable ? 1 : 0;
    if (enable) {
      // The pool is a static object, zero from the start, and this runs once:
      // no clearing, so its pages are touched only as blocks are used.
      s_localHeap.top = -1;
      s_localHeap.enabled = 1;
      start_heap_advice();
    }
    if (is_yes(std::getenv("S_CHECK_ALIGNMENT"))) {
      if (reinterpret_cast<uintptr_t>(&s_localHeap) % 8)
        S_warning("Internal error: misaligned s_localHeap (%lx)",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&s_localHeap)));
      if (reinterpret_cast<uintptr_t>(s_localHeap.ppchStandardBlock) % 8)
        S_warning("Internal error: misaligned s_localHeap.ppchStandardBlock (%lx)",
                  static_cast<unsigned long>(
                      reinterpret_cast<uintptr_t>(s_localHeap.ppchStandardBlock)));
      if (reinterpret_cast<uintptr_t>(s_localHeap.ppArenaSmallBlock) % 8)
        S_warning("Internal error: misaligned s_localHeap.ppArenaSmallBlock (%lx)",
                  static_cast<unsigned long>(
                      reinterpret_cast<uintptr_t>(s_localHeap.ppArenaSmallBlock)));
    }
  }
  return s_localHeap.enabled;
}

void *s_localHeap_malloc(int kind, long size, void *) {
  if (!s_localHeap.enabled) return nullptr;
  s_evaluator *ev = S_evaluator;
  switch (kind) {
    case S_POOL_SPARE_HEADER: {
      if (size != 0) return nullptr;
      S_arena *a;
      if (s_localHeap.top >= 0) {
        a = s_localHeap.ppArenaSmallBlock[s_localHeap.top--];
      } else {
        a = static_cast<S_arena *>(S_ok_malloc(sizeof(S_arena), ev));
        tle_mem_tally_alloc(sizeof(S_arena));
      }
      a->size = 0;
      return a;
    }
    case S_POOL_STANDARD_BLOCK: {
      if (!ev || size != S_STANDARD_BLOCK_SIZE) return nullptr;
      long frame = ev->_cur_frame;
      long nframes = ev->_Frames ? ev->_Frames->length : 0;
      if (frame <= 0 || ev->_cur_arena || nframes != frame || nframes > S_POOL_SIZE)
        return nullptr;
      for (int i = 0; i < S_POOL_SIZE; i++) {
        if (s_localHeap.block_in_use[i]) continue;
        s_localHeap.block_in_use[i] = 1;
        pool_standard_block &b = s_localHeap.ppchStandardBlock[i];
        long used = b.header.used;
        if (used > S_STANDARD_BLOCK_SIZE || used < 0) used = S_STANDARD_BLOCK_SIZE;
        std::memset(b.data, 0, static_cast<size_t>(used));
        std::memset(&b.header, 0, sizeof b.header);
        b.header.Type = S_ARENA_TYPE;
        b.header.block = b.data;
        b.header.size = S_STANDARD_BLOCK_SIZE;
        b.header.frame = static_cast<int>(frame);
        return &b.header;
      }
      return nullptr;
    }
    case S_POOL_BUCKET: {
      if (!ev) return nullptr;
      long frame = ev->_cur_frame;
      if (frame < 1 || frame > S_POOL_SIZE || ev->_cur_bucket) return nullptr;
      for (int i = 0; i < S_POOL_SIZE; i++) {
        if (s_localHeap.bucket_in_use[i]) continue;
        s_localHeap.bucket_in_use[i] = 1;
        return &s_localHeap.buckets[i];
      }
      return nullptr;
    }
    default:
      return nullptr;
  }
}

int s_localHeap_free(int kind, long, void *block) {
  if (!block) return 0;
  switch (kind) {
    case S_POOL_SPARE_HEADER: {
      S_arena *a = static_cast<S_arena *>(block);
      if (a->size > 0 || s_localHeap.top >= S_POOL_SIZE - 1) return 0;
      s_localHeap.ppArenaSmallBlock[++s_localHeap.top] = a;
      return 1;
    }
    case S_POOL_STANDARD_BLOCK: {
      S_arena *a = static_cast<S_arena *>(block);
      auto *first = reinterpret_cast<pool_standard_block *>(s_localHeap.ppchStandardBlock);
      auto *p = reinterpret_cast<pool_standard_block *>(a);
      if (p < first || p >= first + S_POOL_SIZE) return 0;
      if (reinterpret_cast<char *>(a) != reinterpret_cast<char *>(&p->header)) return 0;
      if (a->size != S_STANDARD_BLOCK_SIZE) return 0;
      s_localHeap.block_in_use[p - first] = 0;
      return 1;
    }
    case S_POOL_BUCKET: {
      auto *b = static_cast<S_bucket *>(block);
      if (b < s_localHeap.buckets || b >= s_localHeap.buckets + S_POOL_SIZE) return 0;
      s_localHeap.bucket_in_use[b - s_localHeap.buckets] = 0;
      return 1;
    }
    default:
      return 0;
  }
}

void heap_reserve_renew(void) {
  if (!error_reserve) error_reserve = std::malloc(error_reserve_size);
  std::set_new_handler(out_of_memory);
}
