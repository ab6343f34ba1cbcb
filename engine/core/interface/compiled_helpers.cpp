/*
 * compiled_helpers.cpp — small services for library S code and user compiled
 * code: file and directory operations over vectors of paths (.C calling
 * convention), environment look-ups, date texts, the working directory, a
 * growable text buffer, and helpers that create, fill and take apart vectors
 * and lists in the current storage frame.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "core/builtins/slots.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"

namespace {

/* A copy of a text in the current storage frame. */
char *frame_copy(const char *text) {
  // A null text is treated as empty, so the result is a valid one-character block holding just the
  // NUL, and callers need not test for null first.
  size_t n = text ? std::strlen(text) : 0;
  char *p = static_cast<char *>(S_alloc(static_cast<long>(n + 1), 1, S_evaluator));
  if (n) std::memcpy(p, text, n);
  p[n] = '\0';
  return p;
}

// Where the walk of pathel resumes, null when no walk is under way. It points into the caller's
// own list, so that list must stay allocated and writable until the walk ends, and starting a
// second walk abandons the first.
char *pathel_next = nullptr;

}  // namespace

extern "C" {

/* ---- Files and directories ------------------------------------------------ */

S_EXPORT void S_isdir(char **paths, s_int *n, s_int *results) {
  // stat follows symbolic links, so a link to a directory counts as a directory. A path that
  // cannot be examined gives 0, the same as a plain file.
  for (s_int i = 0; i < *n; i++) {
    struct stat st;
    results[i] = (stat(paths[i], &st) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
  }
}

S_EXPORT void S_C_is_symlink(char **paths, s_int *n, s_int *results) {
  for (s_int i = 0; i < *n; i++) {
    struct stat st;
    // lstat examines the link itself; with stat the S_ISLNK test could not succeed. A link whose
    // target is gone therefore still gives 1.
    results[i] = (lstat(paths[i], &st) == 0 && S_ISLNK(st.st_mode)) ? 1 : 0;
  }
}

S_EXPORT void S_unlink(char **paths, s_int *n, s_int *code) {
  *code = 0;
  // A failure does not stop the loop. The code ends up as the errno of the last path that failed,
  // and a later success does not reset it.
  for (s_int i = 0; i < *n; i++)
    if (unlink(paths[i]) != 0) *code = errno;
}

S_EXPORT void S_unlink2(char **paths, s_int *n, s_int *codes, char **messages) {
  // The first message doubles as a switch: error texts are stored only when it comes in non-empty.
  // It is tested before the loop because the loop may overwrite messages[0].
  bool want_messages = messages && messages[0] && messages[0][0];
  for (s_int i = 0; i < *n; i++) {
    struct stat st;
    // With lstat, a symbolic link to a directory is not a directory here, so the link is unlinked
    // and its target stays. A real directory goes to rmdir, which fails unless it is empty.
    bool is_dir = lstat(paths[i], &st) == 0 && S_ISDIR(st.st_mode);
    int rc = is_dir ? rmdir(paths[i]) : unlink(paths[i]);
    // errno is saved at once and the text is made from the saved code, since later calls may
    // change errno.
    codes[i] = rc == 0 ? 0 : errno;
    if (rc != 0 && want_messages) messages[i] = frame_copy(std::strerror(static_cast<int>(codes[i])));
  }
}

// The results are those of access itself, 0 for allowed and -1 for refused, the opposite sense of
// S_access2. Modes are recycled over the paths: with 2 modes, the path at index 4 uses modes[0].
// The test on *nmodes keeps % from a zero divisor.
S_EXPORT void S_access(char **paths, s_int *n, s_int *modes, s_int *nmodes, s_int *results) {
  for (s_int i = 0; i < *n; i++)
    results[i] = access(paths[i], static_cast<int>(modes[*nmodes > 0 ? i % *nmodes : 0]));
}

S_EXPORT void S_access2(char **paths, s_int *n, s_int *modes, s_int *nmodes, s_int *ok,
                        char **messages) {
  for (s_int i = 0; i < *n; i++) {
    // Modes are recycled as in S_access, but the answer is turned round: 1 means allowed. A
    // message is stored for each path, empty on success.
    int rc = access(paths[i], static_cast<int>(modes[*nmodes > 0 ? i % *nmodes : 0]));
    ok[i] = rc == 0 ? 1 : 0;
    messages[i] = frame_copy(rc == 0 ? "" : std::strerror(errno));
  }
}

// *code is written only when a rename fails, so the caller's value remains if all succeed;
// otherwise it holds the errno of the last failure.
S_EXPORT void S_rename_files(char **from, char **to, s_int *n, s_int *code) {
  for (s_int i = 0; i < *n; i++)
    if (std::rename(from[i], to[i]) != 0) *code = errno;
}

// The streams are kept at file scope because the error handler receives only the evaluator and has
// no other way to find them.
static FILE *copy_file_in = nullptr;
static FILE *copy_file_out = nullptr;

// Serves both as error handler and as the normal end of each copy. Clearing the pointers makes a
// second call harmless and keeps the next file from seeing old streams.
static void close_copy_streams(s_evaluator *) {
  if (copy_file_in) std::fclose(copy_file_in);
  if (copy_file_out) std::fclose(copy_file_out);
  copy_file_in = copy_file_out = nullptr;
}

// flags works both ways: on entry a nonzero element asks for that pair to be copied, on return 1
// means copied completely and 0 means skipped or failed. A failure gives a warning and the loop
// goes on with the next pair.
S_EXPORT void S_copy_files(char **from, char **to, s_int *n, s_int *flags, s_int *append) {
  // Append mode opens the file so that each write lands at its end, which also holds for the
  // direct write(2) calls below.
  const char *mode = *append ? "ab" : "wb";
  for (s_int i = 0; i < *n; i++) {
    if (!flags[i]) continue;
    // Registered before either file is opened, so that an error raised anywhere in this round
    // finds a handler that closes whatever is open.
    add_error(close_copy_streams, S_evaluator);
    flags[i] = 0;
    copy_file_in = std::fopen(from[i], "rb");
    if (!copy_file_in)
      S_warning("Cannot open file \"%s\" for reading (%s)", from[i], std::strerror(errno));
    else {
      copy_file_out = std::fopen(to[i], mode);
      if (!copy_file_out)
        S_warning("Cannot open file \"%s\" for writing (%s)", to[i], std::strerror(errno));
    }
    if (copy_file_in && copy_file_out) {
      // Written with write(2) straight from a buffer, so the count in the
      // message is what reached the file, not what stdio had buffered.
      long written = 0;
      bool whole = true;
      char buf[65536];
      size_t got;
      while (whole && (got = std::fread(buf, 1, sizeof buf, copy_file_in)) > 0) {
        size_t off = 0;
        // write may take fewer bytes than offered. If 40000 of 65536 are taken, off becomes 40000
        // and the next call offers the remaining 25536.
        while (off < got) {
          ssize_t w = ::write(fileno(copy_file_out), buf + off, got - off);
          if (w < 0 && errno == EINTR) continue;
          // A write that returns 0 sets no errno, so it is reported as a full device.
          if (w <= 0) {
            S_warning("Could not finish writing to file \"%s\".  Wrote %ld bytes (%s)", to[i], written,
                      std::strerror(w < 0 ? errno : ENOSPC));
            whole = false;
            break;
          }
          off += static_cast<size_t>(w);
          written += w;
        }
      }
      // fread returns 0 both at the end of the file and on a read error; ferror tells them apart,
      // so a copy cut short by a read error keeps flag 0.
      if (whole && !std::ferror(copy_file_in)) flags[i] = 1;
    }
    close_copy_streams(S_evaluator);
    del_error(close_copy_streams, S_evaluator);
  }
}

// A length of -1 marks a path that could not be examined, with the reason in its message; on
// success the message is empty. Links are followed, so the size is that of the target.
S_EXPORT void S_file_lengths(char **paths, s_int *n, s_int *lengths, char **messages) {
  for (s_int i = 0; i < *n; i++) {
    struct stat st;
    if (stat(paths[i], &st) == 0) {
      lengths[i] = static_cast<s_int>(st.st_size);
      messages[i] = frame_copy("");
    } else {
      lengths[i] = -1;
      messages[i] = frame_copy(std::strerror(errno));
    }
  }
}

// The mode 0777 is reduced by the process's umask. Messages are stored only for failures; on
// success the element keeps what the caller put there.
S_EXPORT void S_mkdir(char **paths, s_int *n, s_int *codes, char **messages) {
  for (s_int i = 0; i < *n; i++) {
    if (mkdir(paths[i], 0777) == 0)
      codes[i] = 0;
    else {
      codes[i] = errno;
      messages[i] = frame_copy(std::strerror(errno));
    }
  }
}

/* ---- Environment, paths, working directory ---------------------------------- */

S_EXPORT void S_getenv_byname(char **names, s_int *n, char **values) {
  // An unset variable and one set to nothing both give an empty text. The value is copied because
  // getenv returns storage that a later change of the environment may alter.
  for (s_int i = 0; i < *n; i++) {
    const char *v = std::getenv(names[i]);
    values[i] = frame_copy(v ? v : "");
  }
}

/* The next element of a colon-separated list: a non-null argument starts a
 * new walk, null continues it.  The ':' is overwritten in place. */
S_EXPORT char *pathel(char *list) {
  if (list) pathel_next = list;
  // The list "a::b" gives "a", "", "b" and then null, so callers must test for the null pointer,
  // not for an empty element. An empty element at the very end is not returned: "a:" gives just
  // "a".
  if (!pathel_next || !*pathel_next) {
    pathel_next = nullptr;
    return nullptr;
  }
  char *start = pathel_next;
  char *colon = std::strchr(start, ':');
  if (colon) {
    *colon = '\0';
    pathel_next = colon + 1;
  } else
    pathel_next = nullptr;
  return start;
}

S_EXPORT int is_absolute_path(const char *path) { return path && path[0] == '/'; }

// Returns chdir's own result, 0 or -1. message may be null when no text is wanted; otherwise it is
// set in both cases, to an empty text on success. The change affects the whole process.
S_EXPORT int s_portable_chdir(const char *path, char **message) {
  int rc = chdir(path);
  if (message) *message = frame_copy(rc == 0 ? "" : std::strerror(errno));
  return rc;
}

/* ---- Dates ------------------------------------------------------------------ */

S_EXPORT void S_convert_date(s_int *from, s_int *to, s_int *n, s_int *times, char **texts_in,
                             s_int *times_out, char **texts_out) {
  // Equal types mean a plain copy: types 1 to 9 are carried in times, 10 and 11 in the texts, so
  // just one of the two output arrays is filled.
  if (*from == *to) {
    if (*from < 1 || *from > 11) S_error("Unknown date type (%ld).", static_cast<long>(*from));
    for (s_int i = 0; i < *n; i++) {
      if (*from >= 10)
        texts_out[i] = frame_copy(texts_in[i]);
      else
        times_out[i] = times[i];
    }
    return;
  }
  // From here on the one conversion left is type 1, seconds since the epoch, to one of the two
  // text types.
  if (*from == 10 || *from == 11) S_error("Cannot convert from character date types yet.");
  if (*from != 1) S_error("Unknown date type to convert from (%ld).", static_cast<long>(*from));
  if (*to != 10 && *to != 11)
    S_error("Unknown date type to convert to (%ld).", static_cast<long>(*to));
  for (s_int i = 0; i < *n; i++) {
    time_t t = static_cast<time_t>(times[i]);
    struct tm tmv;
    if (!localtime_r(&t, &tmv)) S_error("Cannot convert time %ld to a date", static_cast<long>(times[i]));
    /* Sized for any int year: the fixed 18-byte form holds only years 0..9999. */
    char buf[64];
    // In a UTC zone, time 0 becomes "Thu Jan  1 00:00:00 1970" as type 10 and "1970.01.01   0:00"
    // as type 11. Both use the local time zone.
    if (*to == 10)
      std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv);
    else
      std::snprintf(buf, sizeof buf, "%4d.%02d.%02d  %2d:%02d", tmv.tm_year + 1900, tmv.tm_mon + 1,
                    tmv.tm_mday, tmv.tm_hour, tmv.tm_min);
    texts_out[i] = frame_copy(buf);
  }
}

/* ---- Growable text buffer ------------------------------------------------------ */

typedef struct S_ebuf {
  char *text;
  // Characters in use, without the closing NUL; the next append starts here and overwrites that
  // NUL.
  int used;
  int capacity;
} S_ebuf;

S_EXPORT S_ebuf *S_create_ebuf(int size) {
  S_ebuf *b = static_cast<S_ebuf *>(std::malloc(sizeof(S_ebuf)));
  if (!b) return nullptr;
  // A size of 0 or less still gets one byte, so that the NUL fits, while capacity keeps the size
  // that was asked for.
  b->text = static_cast<char *>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
  if (!b->text) {
    std::free(b);
    S_warning("Cannot allocate memory (%d bytes) in S_create_ebuf", size);
    return nullptr;
  }
  b->text[0] = '\0';
  b->used = 0;
  b->capacity = size;
  return b;
}

// Returns the start of the newly added piece, not of the whole text. That pointer, like one from
// S_get_string_ebuf, goes stale when a later append moves the buffer. For the same reason text
// must not point into the buffer itself.
S_EXPORT char *S_append_ebuf(S_ebuf *b, const char *text) {
  if (!b) return nullptr;
  long len = static_cast<long>(std::strlen(text));
  long cap = b->capacity > 0 ? b->capacity : 1;
  // One byte is held back for the NUL. With capacity 8, 5 used and 4 to add, 8 - 5 - 1 = 2 is too
  // little, so the capacity doubles to 16, which leaves 10.
  while (cap - b->used - 1 < len) {
    long doubled = cap * 2;
    // Capacity is stored as an int, so growth stops before doubling would pass the largest int.
    if (doubled > 0x7fffffffL) {
      S_warning("Cannot allocate memory (%d bytes) in S_append_ebuf", -1);
      return nullptr;
    }
    char *grown = static_cast<char *>(std::realloc(b->text, static_cast<size_t>(doubled)));
    // A failed realloc leaves the old block alone, so the buffer still holds its earlier text and
    // can be used further.
    if (!grown) {
      S_warning("Cannot allocate memory (%d bytes) in S_append_ebuf", static_cast<int>(doubled));
      return nullptr;
    }
    b->text = grown;
    cap = doubled;
    b->capacity = static_cast<int>(cap);
  }
  char *at = b->text + b->used;
  std::memcpy(at, text, static_cast<size_t>(len) + 1);
  b->used += static_cast<int>(len);
  return at;
}

S_EXPORT char *S_get_string_ebuf(S_ebuf *b) { return b ? b->text : nullptr; }

S_EXPORT int S_reset_ebuf(S_ebuf *b, int size) {
  if (!b) return 1;
  b->used = 0;
  // A negative size empties the buffer but keeps its block and capacity; zero or more replaces the
  // block with a new one of that size.
  if (size < 0) {
    if (b->text) b->text[0] = '\0';
    return 1;
  }
  char *fresh = static_cast<char *>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
  if (!fresh) {
    S_warning("Cannot allocate memory (%d bytes) in S_reset_ebuf", size);
    // On failure the whole buffer is released, including the record b points to, so after a return
    // of 0 the caller must drop its pointer.
    std::free(b->text);
    std::free(b);
    return 0;
  }
  std::free(b->text);
  b->text = fresh;
  b->text[0] = '\0';
  b->capacity = size;
  return 1;
}

S_EXPORT int S_destroy_ebuf(S_ebuf *b) {
  if (!b) return 1;
  if (!b->text || b->capacity == 0) return 0;
  std::free(b->text);
  std::free(b);
  return 1;
}

/* ---- Object helpers ------------------------------------------------------------- */

S_EXPORT int S_verify_class(s_object *obj, const char *name) {
  // Compares the object's own class name exactly; a class that extends the named one does not
  // match. Any null on the way gives 0.
  return obj && name && obj->Class && obj->Class->name && std::strcmp(obj->Class->name, name) == 0;
}

}  // extern "C"

namespace {

// T must be the element type that goes with mode, since the cast is not checked. *data points into
// the new object, so writing through it fills the vector. A return of 0 leaves both outputs
// untouched.
template <typename T>
int create_vector(long mode, long n, s_object **obj, T **data) {
  if (!obj || !data || n < 0) return 0;
  s_object *v = alcvec(mode, n, S_evaluator);
  *obj = v;
  *data = reinterpret_cast<T *>(v->value.Long);
  return 1;
}

template <typename T>
int set_list_vector(s_object *list, long index, long mode, long n, T **data) {
  // The index counts from 0: a list of length 3 accepts 0 to 2. The list must already have the
  // slot, as nothing here lengthens it.
  if (!list || !data || index < 0 || index >= list->length) return 0;
  s_object *v = alcvec(mode, n, S_evaluator);
  s_set_element(list, index, v, S_evaluator);
  *data = reinterpret_cast<T *>(v->value.Long);
  return 1;
}

// Hands out the object's own data without copying or converting, so writes through *data change
// the object, and an integer vector is refused where "numeric" is asked for.
template <typename T>
int extract_vector(s_object *obj, const char *klass, s_int *length, T **data) {
  if (!obj || !length || !data || !S_verify_class(obj, klass)) return 0;
  // Missing data is accepted only for an empty vector, where the caller has no element to read.
  if (!obj->value.Long && obj->length > 0) return 0;
  *length = obj->length;
  *data = reinterpret_cast<T *>(obj->value.Long);
  return 1;
}

}  // namespace

extern "C" {

S_EXPORT int S_create_character(long n, s_object **o, char ***d) { return create_vector(S_MODE_CHARACTER, n, o, d); }
S_EXPORT int S_create_integer(long n, s_object **o, s_int **d) { return create_vector(S_MODE_INTEGER, n, o, d); }
S_EXPORT int S_create_logical(long n, s_object **o, s_int **d) { return create_vector(S_MODE_LOGICAL, n, o, d); }
S_EXPORT int S_create_numeric(long n, s_object **o, double **d) { return create_vector(S_MODE_NUMERIC, n, o, d); }
S_EXPORT int S_create_complex(long n, s_object **o, s_complex_struct **d) { return create_vector(S_MODE_COMPLEX, n, o, d); }
S_EXPORT int S_create_list(long n, s_object **o, s_object ***d) {
  // Unlike the atomic vectors, a list of length 0 is refused.
  if (n <= 0) return 0;
  return create_vector(S_MODE_LIST, n, o, d);
}

S_EXPORT int S_set_list_integer(s_object *l, long i, long n, s_int **d) { return set_list_vector(l, i, S_MODE_INTEGER, n, d); }
S_EXPORT int S_set_list_logical(s_object *l, long i, long n, s_int **d) { return set_list_vector(l, i, S_MODE_LOGICAL, n, d); }
S_EXPORT int S_set_list_numeric(s_object *l, long i, long n, double **d) { return set_list_vector(l, i, S_MODE_NUMERIC, n, d); }
S_EXPORT int S_set_list_complex(s_object *l, long i, long n, s_complex_struct **d) { return set_list_vector(l, i, S_MODE_COMPLEX, n, d); }

S_EXPORT int S_extract_integer(s_object *o, s_int *len, s_int **d) { return extract_vector(o, "integer", len, d); }
// Logical and integer data share the element type s_int, so the class name is all that tells them
// apart here.
S_EXPORT int S_extract_logical(s_object *o, s_int *len, s_int **d) { return extract_vector(o, "logical", len, d); }
S_EXPORT int S_extract_numeric(s_object *o, s_int *len, double **d) { return extract_vector(o, "numeric", len, d); }
S_EXPORT int S_extract_complex(s_object *o, s_int *len, s_complex_struct **d) { return extract_vector(o, "complex", len, d); }
S_EXPORT int S_extract_character(s_object *o, s_int *len, char ***d) { return extract_vector(o, "character", len, d); }

// The first component of the data frame is taken as the list of its columns, so *count is the
// number of columns, not rows. If that component is null the call still succeeds, with count 0 and
// null data.
S_EXPORT int S_extract_datafrm_data(s_object *o, s_int *count, s_object **data) {
  if (!o || !count || !data || !S_verify_class(o, "data.frame") || o->length < 1 || !o->value.tree) return 0;
  s_object *cols = o->value.tree[0];
  *data = cols;
  *count = cols ? cols->length : 0;
  return 1;
}

}  // extern "C"

/* ---- Reading part of a file, the working directory, the date text ------------------ */

namespace {
FILE *readfile_f = nullptr;
void close_readfile(s_evaluator *) {
  if (readfile_f) std::fclose(readfile_f);
  readfile_f = nullptr;
}
}  // namespace

extern "C" {

// position and count work both ways. For a 100-byte file, position 10 and count -1 allocate 101
// bytes, read 90, and return count 90 and position 100, ready for a following call. The text may
// contain NULs in its middle, so count, not strlen, gives its length.
S_EXPORT void S_readfile(char **path, s_int *position, s_int *count, char **text, s_int *binary) {
  if (strcasecmp(path[0], "clipboard") == 0) S_error("Reading from clipboard not yet implemented");
  readfile_f = std::fopen(path[0], *binary ? "rb" : "r");
  if (!readfile_f) S_error("Cannot open file %s", path[0]);
  // Registered once the file is open, so that the seek error below, or one in the allocation, does
  // not leave it open.
  add_error(close_readfile, S_evaluator);
  if (*position > 0 && std::fseek(readfile_f, static_cast<long>(*position), SEEK_SET) != 0)
    S_error("Cannot seek to position %ld in file %s", static_cast<long>(*position), path[0]);
  // A negative count asks for the rest of the file. The full size is used as an upper bound, and
  // the count actually read replaces it afterwards.
  if (*count < 0) {
    struct stat st;
    *count = stat(path[0], &st) == 0 ? static_cast<s_int>(st.st_size) : 0;
  }
  char *buf = static_cast<char *>(S_alloc(static_cast<long>(*count + 1), 1, S_evaluator));
  size_t got = std::fread(buf, 1, static_cast<size_t>(*count), readfile_f);
  buf[got] = '\0';
  *count = static_cast<s_int>(got);
  *text = buf;
  *position = static_cast<s_int>(std::ftell(readfile_f));
  del_error(close_readfile, S_evaluator);
  close_readfile(S_evaluator);
}

S_EXPORT s_object *S_call_setwd(s_object *path) {
  // The order matters: mode and length are checked before the first element is read. Elements
  // after the first are ignored.
  if (!path || path->mode != S_MODE_CHARACTER || path->length < 1 || !path->value.Char[0])
    S_error("Cannot change working directory to \"%s\": %s", "", "no directory given");
  char *message = nullptr;
  if (s_portable_chdir(path->value.Char[0], &message) != 0)
    S_error("Cannot change working directory to \"%s\": %s", path->value.Char[0], message);
  return S_void;
}

S_EXPORT long dos_date(char **text) {
  char *buf = static_cast<char *>(S_alloc(256, 1, S_evaluator));
  time_t now = std::time(nullptr);
  struct tm tmv;
  size_t n = localtime_r(&now, &tmv) ? std::strftime(buf, 256, "%a %b %d %T %Z %Y", &tmv) : 0;
  // strftime returns 0 when the text does not fit and then leaves the buffer undefined, so that
  // case is treated like a failed localtime_r.
  if (n == 0) S_error("Internal error: cannot format date");
  *text = buf;
  return static_cast<long>(n);
}

}  // extern "C"

#include "core/memory/names.h"

/* Sizes in bytes of the main storage records, as a "named" integer vector.
 * A header bucket's cell stands for the vector-in-bucket record. */
extern "C" S_EXPORT s_object *S_get_struct_sizes(void) {
  // The names and sizes correspond by position, and the count 6 is repeated in both arrays, the
  // two vectors and the loop; a new record needs all of them changed together.
  static const char *const names[6] = {"S_arena", "s_object", "S_bucket", "struct vector_in_bucket",
                                       "s_class", "s_name"};
  const s_int sizes[6] = {sizeof(S_arena), sizeof(s_object), sizeof(S_bucket), sizeof(S_bucket_cell),
                          sizeof(s_class), sizeof(s_name)};
  s_object *values = alcvec(S_MODE_INTEGER, 6, S_evaluator);
  s_object *labels = alcvec(S_MODE_CHARACTER, 6, S_evaluator);
  for (int i = 0; i < 6; i++) {
    values->value.Long[i] = sizes[i];
    // The labels point at string literals instead of copies, so their characters must not be
    // modified.
    labels->value.Char[i] = const_cast<char *>(names[i]);
  }
  // A structure whose components are called .Data and .Names is given the class "named", which
  // makes the sizes print and index as a labelled vector.
  s_object *obj = alcvec(S_MODE_STRUCTURE, 2, S_evaluator);
  obj->value.tree[0] = values;
  obj->value.tree[1] = labels;
  values->name = const_cast<char *>(".Data");
  labels->name = const_cast<char *>(".Names");
  obj->Class = make_s_class("named", 1, S_evaluator);
  return obj;
}

#include "core/connections/host_services.h"

/* ---- Questions a GUI client answers ------------------------------------------------- */

namespace {
// The client is asked once and its answers for all three standard descriptors are kept, so a later
// change of what they are connected to is not noticed.
int got_isatty = 0;
long std_isatty[3] = {0, 0, 0};
}  // namespace

extern "C" S_EXPORT int TovGUI_isatty(int fd) {
  if (!is_ui_app("tovan+gui")) return isatty(fd);
  int d = fd;
  // A standard stream may sit on a higher descriptor: if stdin is on 5, then 5 is answered as 0.
  // Any other descriptor above 2 goes to the system's isatty.
  if (fd > 2) {
    if (fd == fileno(stdin)) d = 0;
    else if (fd == fileno(stdout)) d = 1;
    else if (fd == fileno(stderr)) d = 2;
    else return isatty(fd);
  }
  // Keeps a negative descriptor from indexing std_isatty; isatty itself reports it as no terminal.
  if (d < 0) return isatty(fd);
  if (!got_isatty) {
    S_SendClientMessageVargs(504, 1, std_isatty);
    got_isatty = 1;
  }
  return static_cast<int>(std_isatty[d]);
}

// Outside the GUI client no message is sent and the answer is 0; otherwise the client's reply is
// the answer, and it is asked anew at each call.
extern "C" S_EXPORT int TovGUI_isinstartupcode(int flag) {
  if (!is_ui_app("tovan+gui")) return 0;
  return static_cast<int>(S_SendClientMessageVargs(506, 1, static_cast<long>(flag)));
}

extern "C" S_EXPORT int TovGUI_isinmainmenu(int flag) {
  if (!is_ui_app("tovan+gui")) return 0;
  return static_cast<int>(S_SendClientMessageVargs(505, 1, static_cast<long>(flag)));
}
