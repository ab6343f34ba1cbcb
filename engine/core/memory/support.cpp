/*
 * support.cpp — the storage report and storage dumps, database storage
 * frames, and small routines S code reaches by name: the user and host
 * names, reading and setting environment variables, character codes and a
 * numbered menu.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/builtins/pmatch_substr.h"
#include "core/connections/newio.h"
#include "core/databases/db_table.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/storage_check.h"

extern "C" {
// Reports on storage by walking the arena and bucket chains of a frame; frames numbered 0 and up
// are found in the evaluator's tables, negative ones in the database tables. New database frames
// and the dump map rest on the same database table, where a null arena slot means an unused frame.
// The environment code works in passes: it settles the names, records the old values, checks the
// new ones and only then changes anything. Several entries that take no evaluator use the global
// one and pass their result back through a pointer argument.
S_EXPORT s_object *S_storage(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT void DST(long frame, s_evaluator *ev);
S_EXPORT void DST_ALL(long frame, s_evaluator *ev);
S_EXPORT long next_db_frame(s_evaluator *ev);
S_EXPORT s_object *perm_frames_for_dump(long n, s_evaluator *ev);
S_EXPORT const char *whoami(void);
S_EXPORT void S_whoami(char **result);
S_EXPORT char *S_internal_gethostname(void);
S_EXPORT void S_gethostname(char **result);
S_EXPORT s_object *s_get_and_set_env(s_object *x, s_object *set);
S_EXPORT void putenv_empty(const char *text, s_evaluator *ev);
S_EXPORT void ichar(char **strings, s_int *n, s_int *out);
S_EXPORT long menu(char **items, long n, const char *title, s_evaluator *ev);
S_EXPORT void s_menu(char **items, s_int *n, char **title, s_int *choice);
}

namespace {

// Finds the newest arena of a frame, from which the callers follow prev. The current frame is
// answered from the evaluator's own pointer when that is set. A negative frame maps to a table
// index by -frame - 1, so -1 is slot 0 and -3 is slot 2. A frame beyond its table gives null,
// which the callers' loops take as an empty chain.
S_arena *arena_head(long frame, s_evaluator *ev) {
  if (frame == ev->_cur_frame && ev->_cur_arena) return ev->_cur_arena;
  if (frame >= 0) return frame < ev->_max_frames ? ev->_evArenas[frame] : nullptr;
  long i = -frame - 1;
  return i < dbStorageAllocated ? dbArenas[i] : nullptr;
}

S_bucket *bucket_head(long frame, s_evaluator *ev) {
  if (frame == ev->_cur_frame && ev->_cur_bucket) return ev->_cur_bucket;
  if (frame >= 0) return frame < ev->_max_frames ? ev->_evBuckets[frame] : nullptr;
  long i = -frame - 1;
  return i < dbStorageAllocated ? dbBuckets[i] : nullptr;
}

const char *why_name(int why) {
  static const char *names[] = {"unset", "standard", "atomic", "recursive", "packed strings"};
  return why >= 0 && why <= 4 ? names[why] : "invalid";
}

S_newio_FILE *err_stream(s_evaluator *ev) { return ev && ev->_S_stderr ? ev->_S_stderr : S_newio_stderr; }

}  // namespace

// Builds a list of seven integer columns. The first four have one element per arena and the last
// three one per bucket, so the two groups usually differ in length, and each carries its own frame
// column. A first argument equal to zero selects the database frames instead of the evaluation
// frames.
s_object *S_storage(s_object *, s_object *args, s_evaluator *ev) {
  if (ev->_S_options && ev->_S_options->Check) do_storage_check("S_storage", ev);
  bool own = true;
  if (args && args->length > 0) {
    s_object *a = s_el(args, 0);
    if (a && a->mode != S_MODE_MISSING && a->length > 0) own = long_value(a, nullptr, ev) != 0;
  }
  std::vector<long> frames;
  if (own) {
    for (long f = 0; f < s_nframes(ev) && f < ev->_max_frames; f++) frames.push_back(f);
  } else {
    // Only entries with a negative frame number have database storage to walk; the others are
    // passed over.
    for (long s = 0; s < n_db_alloc; s++)
      if (s_db_entry *d = db_entry(s))
        if (d->frame < 0) frames.push_back(d->frame);
  }
  // The figures are gathered in C++ vectors before any result vector is made, because alcvec can
  // itself add arenas and buckets to the chains being walked.
  std::vector<s_int> alloc, used, loc, fr, hdr, freed, hfr;
  for (long f : frames) {
    for (S_arena *a = arena_head(f, ev); a; a = a->prev) {
      alloc.push_back(static_cast<s_int>(a->size));
      used.push_back(static_cast<s_int>(a->used));
      loc.push_back(static_cast<s_int>(reinterpret_cast<uintptr_t>(a->block)));
      fr.push_back(static_cast<s_int>(f));
    }
    for (S_bucket *b = bucket_head(f, ev); b; b = b->next_bucket) {
      // next_cell counts the cells ever handed out from the bucket, including those since freed,
      // so the headers still in use are "headers" minus "freed": 10 handed out with 3 freed leaves
      // 7.
      hdr.push_back(static_cast<s_int>(b->next_cell));
      freed.push_back(static_cast<s_int>(b->n_free));
      hfr.push_back(static_cast<s_int>(f));
    }
  }
  static const char *names[] = {"allocated", "used", "location", "frame", "headers", "freed", "frame (h)"};
  std::vector<s_int> *cols[] = {&alloc, &used, &loc, &fr, &hdr, &freed, &hfr};
  s_object *r = alcvec(S_MODE_LIST, 7, ev);
  for (int k = 0; k < 7; k++) {
    s_object *v = alcvec(S_MODE_INTEGER, static_cast<long>(cols[k]->size()), ev);
    for (size_t i = 0; i < cols[k]->size(); i++) v->value.Long[i] = (*cols[k])[i];
    v->name = c_s_cpy(names[k], ev);
    r->value.tree[k] = v;
  }
  return r;
}

// Sums the arenas of one frame by what they hold, and prints a line for each kind even when its
// count is zero.
void DST(long frame, s_evaluator *ev) {
  long count[4] = {0, 0, 0, 0}, used[4] = {0, 0, 0, 0}, size[4] = {0, 0, 0, 0};
  for (S_arena *a = arena_head(frame, ev); a; a = a->prev) {
    // The kind is used as an index into arrays of four, so it has to be tested before the counts
    // are touched.
    if (a->why < 0 || a->why > 3) S_error_ev(ev, "Invalid arena in frame %d:  why == %d", static_cast<int>(frame), a->why);
    count[a->why]++;
    used[a->why] += a->used;
    size[a->why] += a->size;
  }
  S_newio_FILE *e = err_stream(ev);
  // A database frame is printed as its table index: frame -3 appears as 2.
  S_newio_fprintf(e, "Frame %d:\n", static_cast<int>(frame >= 0 ? frame : -frame - 1));
  for (int w = 0; w < 4; w++)
    S_newio_fprintf(e, "%ld %s arenas, used %d bytes (of %d)\n", count[w], why_name(w), static_cast<int>(used[w]),
                    static_cast<int>(size[w]));
  S_newio_fflush(e);
}

// Lists a frame's arenas one by one, newest first, and ends with the bytes used. The room of an
// arena is shown only when it is not full, and its recorded frame only when that differs from the
// one asked for.
void DST_ALL(long frame, s_evaluator *ev) {
  S_newio_FILE *e = err_stream(ev);
  long total = 0;
  int k = 1;
  for (S_arena *a = arena_head(frame, ev); a; a = a->prev, k++) {
    S_newio_fprintf(e, "%d. type: %s, count: %d, bytes: %d", k, why_name(a->why), a->ref_count,
                    static_cast<int>(a->used));
    if (a->size > a->used) S_newio_fprintf(e, " (of %d)", static_cast<int>(a->size));
    if (a->frame != frame) S_newio_fprintf(e, " [frame: %d]", a->frame);
    S_newio_fprintf(e, "\n");
    total += a->used;
  }
  S_newio_fprintf(e, "\nTotal %ld bytes used\n", total);
  S_newio_fflush(e);
}

// Takes the lowest unused database slot: with slots 0 and 1 in use, i stops at 2 and the frame is
// -3. When all are in use, i equals the table's size and set_alloc is handed a frame just past its
// end.
long next_db_frame(s_evaluator *ev) {
  long i = 0;
  while (i < dbStorageAllocated && dbArenas[i]) i++;
  long frame = -(i + 1);
  long prev = set_alloc(frame, ev);
  // A slot counts as unused while its arena is null, so one byte is allocated to make the frame
  // occupied before its number is given out.
  S_alloc(1, 1, ev);
  if (max_db_storage_used < i) max_db_storage_used = i;
  // Without going back to the previous frame, the caller's later allocations would land in the new
  // one.
  set_alloc(prev, ev);
  return frame;
}

// Makes a map in which element n + i stands for database frame -i: -1 when the slot is unused,
// else 0. The first n + 1 elements stay 0. With n = 2 and four slots of which 1 and 3 are in use,
// the result is 0 0 0 0 -1 0.
s_object *perm_frames_for_dump(long n, s_evaluator *ev) {
  long len = dbStorageAllocated + n + 1;
  s_object *r = alcvec(S_MODE_INTEGER, len, ev);
  for (long i = 0; i < len; i++) r->value.Long[i] = 0;
  long last = 0;
  for (long i = 1; i <= dbStorageAllocated; i++) {
    if (!dbArenas[i - 1])
      r->value.Long[n + i] = -1;
    else
      last = i;
  }
  // Unused slots after the last one in use are cut off by shortening the length; with none in use,
  // n + 1 zeros remain.
  r->length = last + n + 1;
  return r;
}

// Tries each source in turn and treats an empty text like a missing one, so the result is never
// null or empty. The text may belong to the environment or the C library, so it should not be
// changed or freed.
const char *whoami(void) {
  const char *s = std::getenv("NAME");
  if (!s || !*s) s = getlogin();
  if (!s || !*s) s = std::getenv("USERNAME");
  if (!s || !*s) s = std::getenv("LOGNAME");
  if (!s || !*s) {
    struct passwd *pw = getpwuid(getuid());
    s = pw ? pw->pw_name : nullptr;
  }
  return s && *s ? s : "Anonymous";
}

void S_whoami(char **result) { *result = c_s_cpy(whoami(), S_evaluator); }

char *S_internal_gethostname(void) {
  static char buf[1023];
  if (gethostname(buf, sizeof buf) != 0) return nullptr;
  // A name cut to fit the buffer may come back without its terminating zero. The buffer is static,
  // so the next call overwrites the text.
  buf[sizeof buf - 1] = 0;
  return buf;
}

void S_gethostname(char **result) {
  const char *h = S_internal_gethostname();
  *result = c_s_cpy(h ? h : "", S_evaluator);
}

// Leaves the variable defined with an empty value instead of removing it; both "A" and "A=b"
// become "A=".
void putenv_empty(const char *text, s_evaluator *) {
  std::string s = text;
  size_t eq = s.find('=');
  s = eq == std::string::npos ? s + "=" : s.substr(0, eq + 1);
  putenv(strdup(s.c_str())); /* the environment keeps the text */
}

// Returns the values held before the call, named by variable, whether it reads or sets. An empty x
// lists the whole environment when reading. An unset variable and an empty one both come back as
// "".
s_object *s_get_and_set_env(s_object *x, s_object *set) {
  s_evaluator *ev = S_evaluator;
  bool setting = set && set->length > 0 && long_value(set, nullptr, ev) == 1;
  s_object *cx = coevec(x, S_MODE_CHARACTER, 1, 1, ev);
  std::vector<std::string> names;
  std::vector<const char *> values;
  if (!setting) {
    if (cx->length == 0) {
      for (char **e = environ; e && *e; e++) {
        const char *eq = std::strchr(*e, '=');
        names.emplace_back(*e, eq ? static_cast<size_t>(eq - *e) : std::strlen(*e));
      }
    } else {
      for (long i = 0; i < cx->length; i++) names.emplace_back(cx->value.Char[i] ? cx->value.Char[i] : "");
    }
  } else {
    s_object *nmo = S_attribute(x, STRING_VECTOR("names", ev), nullptr);
    // Names are used only when there is one for each element; otherwise every element has to bring
    // its own as "name=value".
    if (nmo && nmo->mode != S_MODE_NULL && nmo->length == cx->length) {
      s_object *cn = coevec(nmo, S_MODE_CHARACTER, 1, 1, ev);
      for (long i = 0; i < cn->length; i++) names.emplace_back(cn->value.Char[i] ? cn->value.Char[i] : "");
    }
    for (long i = 0; i < cx->length; i++) values.push_back(cx->value.Char[i]);
  }
  // When reading, named can be false only if there are no names, and then n is 0, so the loop
  // below does not index the empty values.
  bool named = !names.empty();
  long n = setting ? cx->length : static_cast<long>(names.size());
  /* the name each element stands for: its name, or the text before "=" */
  std::vector<std::string> keys(static_cast<size_t>(n));
  for (long i = 0; i < n; i++) {
    if (named) {
      keys[i] = names[i];
    } else {
      const char *v = values[i] ? values[i] : "";
      const char *eq = std::strchr(v, '=');
      // The split is at the first "=": "A=b=c" gives the key A. A text without "=" gives an empty
      // key.
      keys[i] = eq ? std::string(v, static_cast<size_t>(eq - v)) : std::string();
    }
  }
  s_object *r = alcvec(S_MODE_CHARACTER, n, ev);
  s_object *rn = alcvec(S_MODE_CHARACTER, n, ev);
  for (long i = 0; i < n; i++) {
    // All old values are read before the first change, so a variable given twice reports the same
    // earlier value both times.
    const char *old = keys[i].empty() ? nullptr : std::getenv(keys[i].c_str());
    r->value.Char[i] = c_s_cpy(old ? old : "", ev);
    rn->value.Char[i] = c_s_cpy(keys[i].c_str(), ev);
  }
  if (setting) {
    /* a variable needs a name: "=value" or a name holding "=" would put an
       entry into the environment that no one can read back; refuse before
       anything is changed */
    for (long i = 0; i < n; i++) {
      if (named && (keys[i].empty() || keys[i].find('=') != std::string::npos))
        S_error_ev(ev, "invalid environment variable name \"%s\"", keys[i].c_str());
      bool na = values[i] && test_na(&values[i], S_MODE_CHARACTER, ev);
      if (!named && values[i] && !na && (!std::strchr(values[i], '=') || keys[i].empty()))
        S_error_ev(ev,
                   "must supply the environement variable names either explicitly or in as \"name=value\" strings "
                   "(failed on \"%s\")",
                   values[i]);
    }
    for (long i = 0; i < n; i++) {
      const char *v = values[i];
      bool na = v && test_na(&values[i], S_MODE_CHARACTER, ev);
      if (!v || na) {
        putenv_empty(keys[i].c_str(), ev);
      } else if (std::strchr(v, '=') && !named) {
        putenv(strdup(v));
      } else {
        if (!named)
          S_error_ev(ev,
                     "must supply the environement variable names either explicitly or in as \"name=value\" strings "
                     "(failed on \"%s\")",
                     v);
        // With explicit names the value is taken whole, even if it holds "=": name A and value
        // "b=c" set A to "b=c".
        std::string kv = keys[i] + "=" + v;
        putenv(strdup(kv.c_str()));
      }
    }
  }
  S_attribute(r, STRING_VECTOR("names", ev), rn);
  return r;
}

// Writes the byte values of all strings one after another without separators: "ab" and "c" give 97
// 98 99. The caller must provide room for the total length. Reading the bytes as unsigned keeps
// those above 127 positive, and a null string adds nothing.
void ichar(char **strings, s_int *n, s_int *out) {
  long k = 0;
  for (long i = 0; i < *n; i++)
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(strings[i]); p && *p; p++) out[k++] = *p;
}

// Asks until it gets a usable answer and returns the item's position from 1, or 0 for leaving the
// menu.
long menu(char **items, long n, const char *title, s_evaluator *ev) {
  S_newio_FILE *e = err_stream(ev);
  S_newio_FILE *in = ev && ev->_S_stdin ? ev->_S_stdin : S_newio_stdin;
  if (title) S_newio_fprintf(e, "%s\n", title);
  for (long i = 0; i < n; i++) S_newio_fprintf(e, "%d: %s\n", static_cast<int>(i + 1), items[i] ? items[i] : "");
  char line[1024];
  while (true) {
    S_newio_fprintf(e, "Selection: ");
    S_newio_fflush(e);
    if (!S_newio_fgets(line, sizeof line, in)) {
      // End of input counts as choosing 0; the stream's end mark is cleared so that later reads
      // can try again.
      S_newio_clearerr(in);
      return 0;
    }
    if (char *nl = std::strchr(line, '\n')) *nl = 0;
    char *end = nullptr;
    long v = std::strtol(line, &end, 10);
    bool number = end != line;
    while (number && end && (*end == ' ' || *end == '\t')) end++;
    // The line is a number only if nothing but blanks or tabs follows the digits: "2 " selects
    // item 2, while "2nd" is matched against the item texts. A number out of range is not tried as
    // text but asked for again.
    if (number && end && *end == 0) {
      if (v >= 0 && v <= n) return v;
    } else if (*line) {
      char *in_text[1] = {line};
      s_int sizes[2] = {1, static_cast<s_int>(n)};
      s_int match[1] = {0};
      p_match(in_text, items, sizes, match);
      if (match[0] > 0) return match[0];
    }
    S_newio_fprintf(e, "Enter an item from the menu, or 0 to exit\n");
  }
}

// An empty title is passed as null, so that no blank title line is printed.
void s_menu(char **items, s_int *n, char **title, s_int *choice) {
  const char *t = title && *title && **title ? *title : nullptr;
  *choice = static_cast<s_int>(menu(items, *n, t, S_evaluator));
}
