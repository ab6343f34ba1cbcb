/*
 * marks.cpp — the inspect debugger's marks and loop tables.
 *
 * Marks hang off a function record in a 256-slot table keyed by the
 * function name; every mark is also on a creation-order chain, which gives
 * the numbering the user sees and the order the S side iterates in.  Loop
 * entries are keyed by (function name, frame number).  The records and the
 * names live on the process heap and are freed when a table is initialised,
 * so nothing points into storage that a finished evaluation released.
 */
#include "core/evaluator/debug/marks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"

namespace {

// Keeps the debugger's stop marks and loop depths, and answers questions about them through two
// drivers that take an operation code. A lookup leaves what it found, and the hash slot it
// searched, in a file-level entry (mark_entry or lp_entry); the code that adds or deletes works
// from that entry, so it must directly follow its own lookup. Each mark sits on two lists at once,
// its function's and the global sequence, and both must be changed together. The S-callable
// functions at the end translate arguments and results, and walk the marks one per call through
// the shared cursor get_iter.
struct index_type {
  long length;
  long *vals;
  long sum;
};

struct mark_s;

// A record exists only while its function has at least one mark: add_mark creates it with the
// first, and deleting the last removes it. Operation 8 relies on this and tests only for the
// record. Here prev and next link the records that share a hash slot.
struct fun_s {
  char *fname;
  mark_s *marks;
  fun_s *prev, *next;
};

struct mark_s {
  int mark_no;
  fun_s *fun;
  // The hash slot of the owning function, kept so that a mark reached by number or through the
  // sequence can be deleted without hashing the name again.
  int h;
  index_type index;
  mark_s *prev, *next;          // the function's mark list
  mark_s *prev_seq, *next_seq;  // creation order
};

// One entry per pair of function name and frame number, so recursive calls of the same function
// count their loops separately.
struct loop_status_s {
  char *fname;
  long nframe;
  int depth;
  loop_status_s *prev, *next;
};

fun_s *marks_htbl[256];
mark_s *first_mark, *last_mark;
int nmarks;
// Grows with each new mark and returns to 0 only in marks_init. Deleting marks does not give
// numbers back: after marks 1, 2 and 3, deleting 3 and adding another yields 4.
int last_new_mark_no;
struct {
  fun_s *fun;
  mark_s *mark;
  int htbl_offset;
} mark_entry;

loop_status_s *loops_htbl[256];
struct {
  loop_status_s *fun;
  int htbl_offset;
} lp_entry = {nullptr, -1};

mark_s *get_iter;  // the next mark S_dbg_get_marks gives back

void *zalloc(size_t size) {
  void *p = std::calloc(1, size);
  if (!p) S_error_ev(S_evaluator, "Unable to obtain requested dynamic memory");
  return p;
}

char *copy_name(const char *s) {
  if (!s) s = "";
  size_t n = std::strlen(s) + 1;
  char *c = static_cast<char *>(zalloc(n));
  std::memcpy(c, s, n);
  return c;
}

// Keeps the low 32 bits of a pointer to suit the %x formats of the dumps. The result is for
// reading only and cannot be turned back into a pointer.
unsigned addr(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 0xffffffffu); }

long index_sum(long len, const long *vals) {
  long s = 0;
  for (long i = 0; i < len; i++) s += vals[i];
  return s;
}

void free_mark(mark_s *m) {
  std::free(m->index.vals);
  std::free(m);
}

void free_fun(fun_s *f) {
  std::free(f->fname);
  std::free(f);
}

// Marks are freed through the sequence chain, which holds every one of them, and the function
// records through the table. The links need no repair on the way because all list heads are
// cleared afterwards, together with the cursor and mark_entry, which would otherwise point at
// freed records.
void marks_init() {
  for (mark_s *m = first_mark; m;) {
    mark_s *n = m->next_seq;
    free_mark(m);
    m = n;
  }
  for (auto &slot : marks_htbl) {
    for (fun_s *f = slot; f;) {
      fun_s *n = f->next;
      free_fun(f);
      f = n;
    }
    slot = nullptr;
  }
  first_mark = last_mark = nullptr;
  nmarks = 0;
  last_new_mark_no = 0;
  mark_entry = {nullptr, nullptr, -1};
  get_iter = nullptr;
}

fun_s *find_fun_record(const char *fname, int h) {
  for (fun_s *f = marks_htbl[h]; f; f = f->next)
    if (std::strcmp(f->fname, fname) == 0) return f;
  return nullptr;
}

// Length and sum reject most different paths cheaply, but equal sums prove nothing: {1, 2} and {2,
// 1} both give 3, so the elements are still compared. The comparison runs from the end because
// paths within one function often share their leading elements.
bool same_index(const index_type &ix, long len, const long *vals, long sum) {
  if (ix.length != len || ix.sum != sum) return false;
  for (long i = len - 1; i >= 0; i--)
    if (ix.vals[i] != vals[i]) return false;
  return true;
}

/* Looks a mark up by location; with keep the result is left in mark_entry. */
int find_mark_by_index(const char *fname, long len, const long *vals, bool keep) {
  int h = hash_name_only(fname);
  // The slot is stored before the search, so that even a miss tells add_mark where to insert. If
  // the function has other marks, fun is set as well and only mark stays null.
  if (keep) mark_entry = {nullptr, nullptr, h};
  fun_s *f = find_fun_record(fname, h);
  if (!f) return 0;
  if (keep) mark_entry.fun = f;
  long sum = index_sum(len, vals);
  for (mark_s *m = f->marks; m; m = m->next)
    if (same_index(m->index, len, vals, sum)) {
      if (keep) mark_entry.mark = m;
      return 1;
    }
  return 0;
}

// Walks the whole sequence, since the table is keyed by name and not by number. Unlike a lookup by
// index it always overwrites mark_entry, clearing it on a miss.
int find_mark_by_number(long no) {
  for (mark_s *m = first_mark; m; m = m->next_seq)
    if (m->mark_no == no) {
      mark_entry = {m->fun, m, m->h};
      return 1;
    }
  mark_entry = {nullptr, nullptr, -1};
  return 0;
}

/* Adds a mark after a lookup with keep that found none. */
void add_mark(const char *fname, long len, const long *vals) {
  int h = mark_entry.htbl_offset;
  fun_s *f = mark_entry.fun;
  if (!f) {
    // The zeroed memory already gives a null prev, which marks the record as the head of its
    // chain, and an empty mark list.
    f = static_cast<fun_s *>(zalloc(sizeof(fun_s)));
    f->fname = copy_name(fname);
    f->next = marks_htbl[h];
    if (f->next) f->next->prev = f;
    marks_htbl[h] = f;
  }
  mark_s *m = static_cast<mark_s *>(zalloc(sizeof(mark_s)));
  m->mark_no = ++last_new_mark_no;
  m->fun = f;
  m->h = h;
  m->index.length = len;
  m->index.sum = index_sum(len, vals);
  // An empty index still gets room for one element, because calloc may return null for a size of
  // zero and zalloc would take that for a lack of memory.
  m->index.vals = static_cast<long *>(zalloc(sizeof(long) * static_cast<size_t>(len > 0 ? len : 1)));
  if (len > 0) std::memcpy(m->index.vals, vals, sizeof(long) * static_cast<size_t>(len));
  m->prev_seq = last_mark;
  if (last_mark) last_mark->next_seq = m;
  else first_mark = m;
  last_mark = m;
  // The function's own list is newest first, while the sequence above is appended to and so stays
  // in creation order.
  m->next = f->marks;
  if (m->next) m->next->prev = m;
  f->marks = m;
  nmarks++;
}

void unlink_fun(fun_s *f, int h) {
  if (f->prev) f->prev->next = f->next;
  else marks_htbl[h] = f->next;
  if (f->next) f->next->prev = f->prev;
}

void unlink_seq(mark_s *m) {
  // An iteration may be under way while marks are deleted. If the mark to go is the one due next,
  // the cursor moves on to its successor, so S_dbg_get_marks never follows a freed mark.
  if (get_iter == m) get_iter = m->next_seq;
  if (m->prev_seq) m->prev_seq->next_seq = m->next_seq;
  else first_mark = m->next_seq;
  if (m->next_seq) m->next_seq->prev_seq = m->prev_seq;
  else last_mark = m->prev_seq;
  nmarks--;
}

/* Deletes the mark of a lookup that found it. */
void delete_mark() {
  mark_s *m = mark_entry.mark;
  fun_s *f = m->fun;
  if (m->prev) m->prev->next = m->next;
  else f->marks = m->next;
  if (m->next) m->next->prev = m->prev;
  // The function record goes with its last mark. Its slot comes from m->h, so this has to happen
  // before the mark is freed; unlink_seq does not look at the function record.
  if (!f->marks) {
    unlink_fun(f, m->h);
    free_fun(f);
  }
  unlink_seq(m);
  free_mark(m);
  mark_entry = {nullptr, nullptr, -1};
}

void delete_fun_marks(const char *fname) {
  int h = hash_name_only(fname);
  fun_s *f = find_fun_record(fname, h);
  if (!f) return;
  // The links within the function's list are left alone because the whole list disappears; only
  // the sequence has to be mended for each mark. The successor is read first, since free_mark
  // releases the node holding it.
  for (mark_s *m = f->marks; m;) {
    mark_s *n = m->next;
    unlink_seq(m);
    free_mark(m);
    m = n;
  }
  unlink_fun(f, h);
  free_fun(f);
  mark_entry = {nullptr, nullptr, -1};
}

void write_mark(S_newio_FILE *e, const mark_s *m) {
  S_newio_fprintf(e, "\taddr = %#08x\n\tmark_no = %d\n\tfun = %#08x\n", addr(m), m->mark_no, addr(m->fun));
  S_newio_fprintf(e, "\tindex = %#08x [length = %ld, vals = %#08x [", addr(&m->index), m->index.length,
                  addr(m->index.vals));
  for (long i = 0; i < m->index.length; i++) S_newio_fprintf(e, "%ld ", m->index.vals[i]);
  S_newio_fprintf(e, "], sum = %ld]\n", m->index.sum);
  S_newio_fprintf(e, "\th = %d\n\tprev = %#08x\n\tnext = %#08x\n", m->h, addr(m->prev), addr(m->next));
  S_newio_fprintf(e, "\tprev_seq = %#08x\n\tnext_seq = %#08x\n\n", addr(m->prev_seq), addr(m->next_seq));
}

void marks_dump() {
  S_newio_FILE *e = S_newio_stderr;
  S_newio_fprintf(e, "Marks :\nnmarks = %d,  last_new_mark_no = %d\n", nmarks, last_new_mark_no);
  S_newio_fprintf(e, "seq chain :\n");
  S_newio_fprintf(e, "first_mark = %#08x\n", addr(first_mark));
  for (mark_s *m = first_mark; m; m = m->next_seq) {
    write_mark(e, m);
    if (m->next_seq) S_newio_fprintf(e, "->next_seq :\n");
  }
  S_newio_fprintf(e, "last_mark = %#08x\n", addr(last_mark));
  S_newio_fprintf(e, "------------\n\n");
  S_newio_fflush(e);
  S_newio_fprintf(e, "marks hash table :\n");
  for (int i = 0; i < 256; i++) {
    if (!marks_htbl[i]) continue;
    S_newio_fprintf(e, "\nmarks_htbl[%d] = %#08x :\n", i, addr(marks_htbl[i]));
    for (fun_s *f = marks_htbl[i]; f; f = f->next) {
      S_newio_fprintf(e, "\t\taddr = %#08x\n\t\tfname = \"%s\"\n", addr(f), f->fname);
      S_newio_fprintf(e, "\t\tmarks = %#08x\n\t\tprev = %#08x\n", addr(f->marks), addr(f->prev));
      S_newio_fprintf(e, "\t\tnext = %#08x\n\n", addr(f->next));
      if (f->next) S_newio_fprintf(e, "\t->next :\n");
    }
  }
  S_newio_fprintf(e, "------------\n\n");
  S_newio_fflush(e);
}

void loops_init() {
  for (auto &slot : loops_htbl) {
    for (loop_status_s *l = slot; l;) {
      loop_status_s *n = l->next;
      std::free(l->fname);
      std::free(l);
      l = n;
    }
    slot = nullptr;
  }
  lp_entry = {nullptr, -1};
}

// Leaves the slot in lp_entry even when nothing matches, so that operation 3 can insert a new
// entry there.
void find_loop_entry(const char *fname, long nframe) {
  int h = hash_name_nframe(fname, nframe);
  lp_entry = {nullptr, h};
  for (loop_status_s *l = loops_htbl[h]; l; l = l->next)
    if (l->nframe == nframe && std::strcmp(l->fname, fname) == 0) {
      lp_entry.fun = l;
      return;
    }
}

void loops_dump() {
  S_newio_FILE *e = S_newio_stderr;
  S_newio_fprintf(e, "loops hash table :\n");
  for (int i = 0; i < 256; i++) {
    if (!loops_htbl[i]) continue;
    S_newio_fprintf(e, "\nloops_htbl[%d] = %#08x :\n", i, addr(loops_htbl[i]));
    for (loop_status_s *l = loops_htbl[i]; l; l = l->next) {
      S_newio_fprintf(e, "\t\taddr = %#08x\n\t\tfname = \"%s\"\n", addr(l), l->fname);
      S_newio_fprintf(e, "\t\tnframe = %ld\n", l->nframe);
      S_newio_fprintf(e, "\t\tdepth = %d\n\t\tprev = %#08x\n", l->depth, addr(l->prev));
      S_newio_fprintf(e, "\t\tnext = %#08x\n\n", addr(l->next));
      if (l->next) S_newio_fprintf(e, "\t->next :\n");
    }
  }
  S_newio_fprintf(e, "------------\n\n");
  S_newio_fflush(e);
}

/* The .C convention hands S integers (s_int); the tables keep longs. */
const long *as_longs(const s_int *v) { return reinterpret_cast<const long *>(v); }
// as_longs reinterprets the caller's array in place instead of copying it. With elements of
// another width every index would be misread, so the build stops here.
static_assert(sizeof(s_int) == sizeof(long), "S integers are longs");

}  // namespace

// Null and empty names give slot 0. For "ab" the value starts at 97, then 194 ^ 98 = 160, which is
// the slot. The signed char casts make bytes above 127 hash alike whether or not plain char is
// signed, and the final mask keeps the result within 0 to 255.
int hash_name_only(const char *name) {
  if (!name || !*name) return 0;
  int h = static_cast<signed char>(name[0]);
  for (const char *p = name + 1; *p; p++) h = (h * 2) ^ static_cast<signed char>(*p);
  return h & 0xff;
}

// Shifts the name's slot by the frame number, so the frames of a recursive function spread over
// different chains. "ab" hashes to 160: frame 100 gives 260 % 256 = 4, and frame -200 gives -40,
// which becomes 216.
int hash_name_nframe(const char *name, long nframe) {
  long h = (nframe + hash_name_only(name)) % 256;
  if (h < 0) h += 256;  // a negative frame number still gives a slot
  return static_cast<int>(h);
}

// The result depends on the operation. Operation 2 returns 1 if the mark was already there and 0
// if it was added; operation 3 returns 1 if a mark was deleted; 7 and 8 answer yes or no. In
// operation 4, vals holds mark numbers instead of an index path.
int S_dbg_marks_drvr(int op, const char *fname, long len, const long *vals) {
  if (!fname) fname = "";
  if (len < 0) len = 0;
  switch (op) {
    case 1:
      marks_init();
      return 0;
    case 2:
      if (find_mark_by_index(fname, len, vals, true)) return 1;
      add_mark(fname, len, vals);
      return 0;
    case 3:
      if (!find_mark_by_index(fname, len, vals, true)) return 0;
      delete_mark();
      return 1;
    case 4:
      for (long i = 0; i < len; i++) {
        // A bad number is reported and the rest of the list is still handled. With only mark 2
        // present, {2, 0, 2} deletes it, calls 0 invalid, then reports no such mark for the second
        // 2.
        if (vals[i] <= 0) S_newio_fprintf(S_newio_stdout, "%ld: invalid mark number\n", vals[i]);
        else if (!find_mark_by_number(vals[i])) S_newio_fprintf(S_newio_stdout, "%ld: no such mark\n", vals[i]);
        else delete_mark();
      }
      return 0;
    case 5:
      delete_fun_marks(fname);
      return 0;
    case 6:
      // Deletes from the head until the chain is empty. Unlike operation 1 this leaves
      // last_new_mark_no alone, so later marks continue the numbering.
      while (first_mark) {
        mark_entry = {first_mark->fun, first_mark, first_mark->h};
        delete_mark();
      }
      return 0;
    case 7:
      // Passes keep as false, so a mere query does not disturb mark_entry.
      return find_mark_by_index(fname, len, vals, false);
    case 8:
      return find_fun_record(fname, hash_name_only(fname)) ? 1 : 0;
    case 9:
      marks_dump();
      return 0;
    default:
      return 0;  // a bad code is ignored
  }
}

int S_dbg_loops_drvr(int op, const char *fname, long nframe) {
  if (!fname) fname = "";
  if (op == 1) {
    loops_init();
    return 0;
  }
  if (op == 6) {
    loops_dump();
    return 0;
  }
  // Only operations 2 to 5 concern a single entry; filtering the others first keeps a bad code
  // from changing lp_entry, and lets the default case below stand for 5.
  if (op < 2 || op > 5) return 0;  // a bad code is ignored
  find_loop_entry(fname, nframe);
  loop_status_s *l = lp_entry.fun;
  switch (op) {
    case 2:
      return l ? l->depth : 0;
    case 3:
      if (!l) {
        l = static_cast<loop_status_s *>(zalloc(sizeof(loop_status_s)));
        l->fname = copy_name(fname);
        l->nframe = nframe;
        int h = lp_entry.htbl_offset;
        l->next = loops_htbl[h];
        if (l->next) l->next->prev = l;
        loops_htbl[h] = l;
        lp_entry.fun = l;
      }
      // Returns the depth after the change. A new entry starts at 0 from the zeroed memory, so two
      // nested loops return 1 and then 2, and operation 4 then returns 1. An entry that is back at
      // 0 stays in the table until operation 5 or 1 removes it.
      return ++l->depth;
    case 4:
      return l ? --l->depth : 0;
    default:  // 5
      if (l) {
        int h = lp_entry.htbl_offset;
        if (l->prev) l->prev->next = l->next;
        else loops_htbl[h] = l->next;
        if (l->next) l->next->prev = l->prev;
        std::free(l->fname);
        std::free(l);
        lp_entry.fun = nullptr;
      }
      return 0;
  }
}

void S_dbg_del_fun_marks(char **fname) { S_dbg_marks_drvr(5, fname ? *fname : "", 0, nullptr); }

// op carries the request in and the answer out: 0 clears the mark and 1 sets it, then it is
// overwritten with 1 if the mark existed beforehand, else 0.
void S_dbg_fun_mark(char **fname, s_int *index, s_int *index_len, s_int *op) {
  const char *f = fname ? *fname : "";
  long len = index_len ? *index_len : 0;
  if (*op == 0) *op = S_dbg_marks_drvr(3, f, len, as_longs(index));
  else if (*op == 1) *op = S_dbg_marks_drvr(2, f, len, as_longs(index));
  else *op = 0;  // a bad code is ignored
}

void S_dbg_fun_has_marks(char **fname, s_int *has) { *has = S_dbg_marks_drvr(8, fname ? *fname : "", 0, nullptr); }

// A nonzero code on entry restarts at the oldest mark. On return code is 0 when a mark was
// delivered and 1 when none was left, in which case mark_no and fname are not written. The name is
// a process heap copy, to be released with free as call_S_dbg_get_marks does.
void S_dbg_get_marks(s_int *mark_no, char **fname, s_int **ix_vec, s_int *ix_len, s_int *code) {
  s_evaluator *ev = S_evaluator;
  if (*code) get_iter = first_mark;
  if (!get_iter) {
    *code = 1;
    *ix_vec = static_cast<s_int *>(S_alloc(1, sizeof(s_int), ev));
    *ix_len = 1;
    return;
  }
  mark_s *m = get_iter;
  *mark_no = m->mark_no;
  *fname = copy_name(m->fun->fname);
  long n = m->index.length;
  *ix_vec = static_cast<s_int *>(S_alloc(n > 0 ? n : 1, sizeof(s_int), ev));
  for (long i = 0; i < n; i++) (*ix_vec)[i] = m->index.vals[i];
  *ix_len = n;
  // The cursor advances before returning, so the caller may delete the mark it has just received
  // and go on iterating.
  get_iter = m->next_seq;
  *code = 0;
}

s_object *call_S_dbg_get_marks(s_object *mark_no, s_object *fname, s_object *ix_vec, s_object *code) {
  s_evaluator *ev = S_evaluator;
  const char *int_msg = "Problem extracting integer data in c function call_S_dbg_get_marks";
  const char *chr_msg = "Problem extracting character data in c function call_S_dbg_get_marks";
  // All arguments are checked before the first is written, because mark_no, fname and code are
  // updated in place and returned as parts of the result.
  for (s_object *o : {mark_no, ix_vec, code})
    if (!o || o->mode != S_MODE_INTEGER || o->length < 1) Recover(int_msg, o, ev);
  if (!fname || fname->mode != S_MODE_CHARACTER || fname->length < 1) Recover(chr_msg, fname, ev);
  s_int no = 0, len = 0, c = code->value.Long[0];
  char *name = nullptr;
  s_int *ix = nullptr;
  S_dbg_get_marks(&no, &name, &ix, &len, &c);
  mark_no->value.Long[0] = no;
  // The name is still null when the marks are exhausted, and fname then keeps its incoming string.
  // Otherwise it is copied into evaluator storage, so the heap copy can be freed at once.
  if (name) {
    size_t n = std::strlen(name) + 1;
    char *s = static_cast<char *>(S_alloc(static_cast<long>(n), 1, ev));
    std::memcpy(s, name, n);
    std::free(name);
    fname->value.Char[0] = s;
  }
  code->value.Long[0] = c;
  s_object *iv = alcvec(S_MODE_INTEGER, len, ev);
  for (long i = 0; i < len; i++) iv->value.Long[i] = ix[i];
  s_object *r = alcvec(S_MODE_LIST, 4, ev);
  r->value.tree[0] = mark_no;
  r->value.tree[1] = fname;
  r->value.tree[2] = iv;
  r->value.tree[3] = code;
  return r;
}
