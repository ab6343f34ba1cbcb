/*
 * file_names.cpp — naming rules, the name-mapping file and its format.
 *
 * A name that cannot be a file name in a directory is stored under a
 * generated name "__N"; the pairs live in "___nonfile" (Unix-style
 * directories) or "___nonfi" (DOS-style) as alternating lines of quoted
 * strings.  The mapping file is written through a temporary file and a
 * rename so a crash never leaves it half written, and a file name read
 * from it is used only when it is a plain entry name (no "/", not "." or
 * ".."): anything else could reach outside the directory.
 *
 * Several sessions may write one directory at once.  Every change of the
 * mapping file (a new generated name, a removed pair) is one step under an
 * exclusive lock on the directory: the file is read afresh, changed and
 * written back before the lock goes, so no session works from a stale
 * copy.  A generated number is one more than the largest any pair of the
 * file records, so a name another session handed out is never handed out
 * again.  A database's cached pairs are read again whenever the file has
 * changed since they were read.
 */
#include "core/databases/fd_reserve.h"
#include "core/databases/file_names.h"
#include "core/databases/db_write.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "core/connections/scan.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"

s_int fix_bug_26084 = 1;

void s_set_fix_bug_26084(s_int *value) {
  s_int old = fix_bug_26084;
  if (*value >= 0) fix_bug_26084 = *value;
  *value = old;
}

namespace {

const char *const dos_devname[17] = {"aux",  "clock$", "com1", "com2",    "com3", "com4",
                                     "con",  "lpt1",   "lpt2", "lpt3",    "nul",  "pc$mouse",
                                     "prn",  "_Help",  "_Audit", ".",     ".."};

/* Allowed in a DOS name: 0x21, 0x23-0x29, 0x2D, 0x30-0x39, 0x40, 0x5E-0x7B, 0x7D. */
bool dos_allowed(unsigned char c) {
  return c == 0x21 || (c >= 0x23 && c <= 0x29) || c == 0x2D || (c >= 0x30 && c <= 0x39) ||
         c == 0x40 || (c >= 0x5E && c <= 0x7B) || c == 0x7D;
}

bool exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

int S_bad_name_unix(const char *name, long length) {
  if (length <= 0 || length > 255) return 1;
  std::string s(name, static_cast<size_t>(length));
  if (s == "." || s == ".." || s == ".Audit" || s == ".Cat.Help" || s == ".Help") return 1;
  if (length >= 2 && name[0] == '_' && name[1] == '_') return 1;
  if (s.find('/') != std::string::npos) return 1;
  /* a NUL inside would cut the file name short */
  if (s.find('\0') != std::string::npos) return 1;
  return 0;
}

int S_bad_name_dos(const char *name, long length) {
  if (length <= 0 || length > 12) return 1;
  const char *dot = static_cast<const char *>(std::memchr(name, '.', static_cast<size_t>(length)));
  long b = dot ? dot - name : length;
  long e = length - b - 1;
  if (b == 0 || b > 8) return 1;
  if (e == 0 || e > 3) return 1;
  if (length >= 2 && name[0] == '_' && name[1] == '_') return 1;
  for (const char *dev : dos_devname) {
    size_t k = std::strlen(dev);
    if (static_cast<long>(k) <= length && strncasecmp(name, dev, k) == 0 &&
        (static_cast<long>(k) == length || name[k] == '.'))
      return 1;
  }
  for (long i = 0; i < length; i++) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (name + i == dot) continue;
    if (c > 127 || !dos_allowed(c)) return 1; /* bytes above 127 are refused */
  }
  return 0;
}

int bad_name(const char *name, long length, int fs_type) {
  if (fs_type == 1) return S_bad_name_unix(name, length);
  if (fs_type == 2) return S_bad_name_dos(name, length);
  S_error_ev(S_evaluator, "bad_name called with bad value of fs_type (%d)", fs_type);
}

void S_bad_name(char **names, s_int *n, s_int *dos_out, s_int *unix_out) {
  for (s_int i = 0; i < *n; i++) {
    long len = static_cast<long>(std::strlen(names[i]));
    dos_out[i] = S_bad_name_dos(names[i], len);
    unix_out[i] = S_bad_name_unix(names[i], len);
  }
}

int file_system_type(const char *dir, long) {
  std::string d = dir ? dir : "";
  bool unix_map = exists(d + "/___nonfile"), dos_map = exists(d + "/___nonfi");
  if (unix_map && dos_map)
    S_error_ev(S_evaluator, "This directory has both Unix style ___nonfile and Windows style ___nonfi");
  if (unix_map) return 1;
  if (dos_map) return 2;
  DIR *dp = db_opendir(d.c_str());
  if (!dp) S_error_ev(S_evaluator, "Can't open directory \"%s\"", d.c_str());
  int kind = 0;
  while (struct dirent *e = readdir(dp)) {
    const char *nm = e->d_name;
    if ((nm[0] == '_' && nm[1] == '_') || !std::strcmp(nm, ".") || !std::strcmp(nm, "..") ||
        !std::strcmp(nm, ".Audit") || !std::strcmp(nm, "_Audit"))
      continue;
    if (!S_bad_name_dos(nm, static_cast<long>(std::strlen(nm)))) continue;
    struct stat st;
    if (stat((d + "/" + nm).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    kind = 1;
    break;
  }
  db_closedir(dp);
  if (kind) return kind;
  return std::getenv("S_PREFER_DOS_NONFI") ? 2 : 1;
}

namespace vorel_db {

std::string non_file_name(const std::string &dir, int fs_type) {
  if (fs_type == 0) fs_type = file_system_type(dir.c_str(), -3);
  if (fs_type == 1) return dir + "/___nonfile";
  if (fs_type == 2) return dir + "/___nonfi";
  S_error_ev(S_evaluator, "internal error: file system type %d in non_file_name", fs_type);
}

bool plain_file_name(const std::string &t) {
  return !t.empty() && t != "." && t != ".." && t.find('/') == std::string::npos &&
         t.find('\0') == std::string::npos;
}

std::string quote_string(const std::string &text) {
  std::string o = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\b': o += "\\b"; break;
      case '\t': o += "\\t"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      default:
        if (c >= 32 && c <= 126) {
          o += static_cast<char>(c);
        } else {
          char b[8];
          std::snprintf(b, sizeof b, "\\%03o", c);
          o += b;
        }
    }
  }
  return o + "\"";
}

bool unquote_string(const std::string &line, std::string &out) {
  size_t i = line.find('"');
  if (i == std::string::npos) return false;
  out.clear();
  for (i++; i < line.size(); i++) {
    char c = line[i];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= line.size()) return false;
    c = line[i];
    switch (c) {
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default:
        if (c >= '0' && c <= '7') {
          int v = 0, k = 0;
          while (k < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7') {
            v = v * 8 + (line[i] - '0');
            i++;
            k++;
          }
          i--;
          out += static_cast<char>(v & 0xff);
        } else {
          out += c;
        }
    }
  }
  return false; /* no closing quote */
}

namespace {

/* The quoted strings of a mapping file, in order; false when it cannot be
 * opened (there is none). */
bool read_lines(const std::string &path, std::vector<std::string> &lines) {
  lines.clear();
  /* only a regular file: a FIFO of that name must not block the session */
  int fd = db_open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    db_close(fd);
    return false;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  FILE *f = fdopen(fd, "r");
  if (!f) {
    db_close(fd);
    return false;
  }
  std::string line, text;
  int c;
  while (true) {
    line.clear();
    while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF && line.empty()) break;
    if (unquote_string(line, text)) lines.push_back(text);
    if (c == EOF) break;
  }
  std::fclose(f);
  db_fd_reserve_fill();
  return true;
}

}  // namespace

bool get_non_files(const std::string &dir, int fs_type, std::vector<std::string> &pairs,
                   s_evaluator *ev) {
  pairs.clear();
  if (fix_bug_26084) S_scan_cleanup_1(ev);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    S_error_ev(ev, "internal error: trying to get non_files from\"%s\", not a directory", dir.c_str());
  std::string path = non_file_name(dir, fs_type);
  std::vector<std::string> lines;
  if (!read_lines(path, lines)) return false;
  for (size_t k = 0; k + 1 < lines.size(); k += 2) {
    const std::string &file = lines[k + 1];
    if (!plain_file_name(file)) {
      S_warning_ev(ev, "ignoring file name \"%s\" for \"%s\" in %s: not a plain file name",
                   file.c_str(), lines[k].c_str(), path.c_str());
      continue;
    }
    if (!exists(dir + "/" + file)) continue; /* the object's file is gone */
    pairs.push_back(lines[k]);
    pairs.push_back(file);
  }
  return true;
}

bool get_non_files_all(const std::string &dir, int fs_type, std::vector<std::string> &pairs) {
  pairs.clear();
  std::vector<std::string> lines;
  if (!read_lines(non_file_name(dir, fs_type), lines)) return false;
  for (size_t k = 0; k + 1 < lines.size(); k += 2) {
    if (!plain_file_name(lines[k + 1])) continue;
    pairs.push_back(lines[k]);
    pairs.push_back(lines[k + 1]);
  }
  return true;
}

void put_non_files(const std::string &dir, const std::vector<std::string> &pairs, int fs_type,
                   s_evaluator *ev) {
  std::string path = non_file_name(dir, fs_type);
  const char *base = fs_type == 2 ? "___nonfi" : "___nonfile";
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = db_open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) { /* a leftover of this process */
    ::unlink(tmp.c_str());
    fd = db_open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (fd < 0) store_failed(ev, "Can't open special file %s/%s", dir.c_str(), base);
  std::string all;
  for (const std::string &p : pairs) all += quote_string(p) + "\n";
  const char *p = all.data();
  size_t n = all.size();
  long line = 1;
  while (n) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      db_close(fd);
      ::unlink(tmp.c_str());
      store_failed(ev, "write error line %ld special file %s/%s", line, dir.c_str(), base);
    }
    for (ssize_t j = 0; j < k; j++)
      if (p[j] == '\n') line++;
    p += k;
    n -= static_cast<size_t>(k);
  }
  /* a write the file system only refuses when the file is closed counts too */
  if (db_close(fd) != 0) {
    ::unlink(tmp.c_str());
    store_failed(ev, "write error line %ld special file %s/%s", line, dir.c_str(), base);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    store_failed(ev, "Can't open special file %s/%s", dir.c_str(), base);
  }
}

}  // namespace vorel_db

/* ---- Translating an object name to its file name ---------------------- */

#include "core/databases/db_table.h"
#include "core/memory/alloc.h"

namespace {

char *frame_copy(const std::string &s, s_evaluator *ev) {
  char *p = static_cast<char *>(S_alloc(static_cast<long>(s.size()) + 1, 1, ev));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

}  // namespace

namespace {

/* An exclusive lock on a directory, held for one change of its mapping
 * file and released on every way out.  Where the file system refuses
 * locks the change goes ahead unlocked, as a single session's would. */
struct dir_lock {
  int fd = -1;
  explicit dir_lock(const std::string &dir) {
    fd = db_open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      db_close(fd);
      fd = -1;
      return;
    }
  }
  ~dir_lock() {
    if (fd >= 0) db_close(fd); /* closing releases the lock */
  }
  dir_lock(const dir_lock &) = delete;
  dir_lock &operator=(const dir_lock &) = delete;
};

/* What a mapping file looked like when a database's pairs were read from
 * it: a rewrite renames a new file into place, so any change shows in the
 * inode, size or time. */
struct file_stamp {
  bool there = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long sec = 0, nsec = 0;
  bool operator==(const file_stamp &) const = default;
};

file_stamp stamp_of(const std::string &path) {
  file_stamp t;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return t;
  t.there = true;
  t.dev = st.st_dev;
  t.ino = st.st_ino;
  t.size = st.st_size;
  t.sec = static_cast<long>(st.st_mtim.tv_sec);
  t.nsec = st.st_mtim.tv_nsec;
  return t;
}

/* The stamp each database's cached pairs were read at, by directory; the
 * cache itself is named too, since a database attached again starts a new
 * one. */
struct cache_note {
  const void *pairs = nullptr;
  file_stamp stamp;
};
std::map<std::string, cache_note> &cache_notes() {
  static std::map<std::string, cache_note> notes;
  return notes;
}

/* The largest number of a generated file name among the pairs. */
long largest_generated(const std::vector<std::string> &pairs) {
  long last = 0;
  for (size_t k = 1; k < pairs.size(); k += 2) {
    long v = 0;
    char extra;
    if (std::sscanf(pairs[k].c_str(), "__%ld%c", &v, &extra) == 1 && v > last) last = v;
  }
  return last;
}

long find_pair(const std::vector<std::string> &pairs, const char *name, s_evaluator *ev) {
  for (size_t k = 0; k < pairs.size(); k += 2) {
    if (pairs[k] != name) continue;
    if (k + 1 >= pairs.size())
      S_error_ev(ev, "Internal error in non_file table for database %ld", (long)pairs.size());
    return static_cast<long>(k);
  }
  return -1;
}

}  // namespace

char *true_file_name_x(const char *name, long db, const char *dir, int fs_type, int action,
                       s_evaluator *ev) {
  s_db_entry *rec = db >= 0 ? db_entry(db) : nullptr;
  std::string d;
  std::vector<std::string> local, *pairs = &local;
  if (rec) {
    d = rec->path ? rec->path : "";
    if (!rec->fs_type && !d.empty()) rec->fs_type = file_system_type(d.c_str(), db);
    fs_type = rec->fs_type;
  } else {
    if (!dir || !*dir) S_error_ev(ev, "invalid call to true_file_name");
    d = dir;
    if (!fs_type) fs_type = file_system_type(dir, -3);
  }
  long len = static_cast<long>(std::strlen(name));
  if (!bad_name(name, len, fs_type)) return frame_copy(name, ev);
  std::string map_path = vorel_db::non_file_name(d, fs_type);
  if (rec) {
    /* the cached pairs stand while the file is the one they were read from */
    if (!rec->pairs) rec->pairs = new std::vector<std::string>();
    pairs = static_cast<std::vector<std::string> *>(rec->pairs);
    cache_note &note = cache_notes()[d];
    file_stamp now = stamp_of(map_path);
    if (note.pairs != rec->pairs || !(note.stamp == now)) {
      vorel_db::get_non_files_all(d, fs_type, *pairs);
      note.pairs = rec->pairs;
      note.stamp = now;
    }
  } else {
    vorel_db::get_non_files_all(d, fs_type, local);
  }
  long k = find_pair(*pairs, name, ev);
  if (k >= 0 && action != 2) return frame_copy((*pairs)[static_cast<size_t>(k) + 1], ev);
  if (k < 0 && action != 1) return nullptr;
  if (action == 1 && rec && rec->status == S_DB_READ)
    S_error_ev(ev,
               "can't define a special file name for \"%s\" in database \"%s\"; database is attached read-only",
               name, d.c_str());
  /* A change: made on the file as it is now, under the directory's lock. */
  std::string result;
  {
    dir_lock lock(d);
    std::vector<std::string> fresh;
    vorel_db::get_non_files_all(d, fs_type, fresh);
    k = find_pair(fresh, name, ev);
    if (action == 2) {
      if (k < 0) k = find_pair(*pairs, name, ev); /* gone from the file already */
      else {
        result = fresh[static_cast<size_t>(k) + 1];
        fresh.erase(fresh.begin() + k, fresh.begin() + k + 2);
        vorel_db::put_non_files(d, fresh, fs_type, ev);
      }
      if (result.empty() && k >= 0) result = (*pairs)[static_cast<size_t>(k) + 1];
    } else if (k >= 0) {
      result = fresh[static_cast<size_t>(k) + 1]; /* another session made it meanwhile */
    } else {
      long last = std::max(largest_generated(fresh), largest_generated(*pairs));
      do {
        result = "__" + std::to_string(++last);
      } while (exists(d + "/" + result));
      fresh.push_back(name);
      fresh.push_back(result);
      vorel_db::put_non_files(d, fresh, fs_type, ev);
    }
    if (rec) {
      *pairs = std::move(fresh);
      cache_note &note = cache_notes()[d];
      note.pairs = rec->pairs;
      note.stamp = stamp_of(map_path);
    }
  }
  return frame_copy(result, ev);
}

char *true_file_name(const char *name, long db, int action, s_evaluator *ev) {
  return true_file_name_x(name, db, nullptr, 0, action, ev);
}

/* ---- Routines reached from S code ------------------------------------- */

#include "core/evaluator/classes/class.h"

namespace {

bool is_single(s_object *x, int mode) { return x && x->mode == mode && x->length == 1; }

/* The naming kind of a platform or file-system name (0 unknown). */
int kind_of_platform(const char *n) {
  auto starts = [&](const char *p) { return strncasecmp(n, p, std::strlen(p)) == 0; };
  auto is = [&](const char *p) { return strcasecmp(n, p) == 0; };
  if (is("Dos") || is("DOS386") || starts("Windows") || is("oldWIN386") || is("WIN386") || is("WIN32"))
    return 2;
  if (starts("Unix") || is("SUN386I") || is("SUN3") || is("SUNOS4_SPARC") || starts("SUNOS5_SPARC") ||
      is("OSF1_DECALPHA") || is("DECSTATION") || is("VAX") || is("HP300") || is("HP700") ||
      is("HP800") || is("IRIS4D") || starts("LINUX") || is("APOLLO") || is("CONVEX") ||
      is("IBMRS6000") || is("NeXT"))
    return 1;
  if (is("unknown")) return 0;
  S_warning_ev(S_evaluator, "Unexpected fs.type (%s)", n);
  return 0;
}

}  // namespace

s_object *S_non_file_name(s_object *dir, s_object *fs_name, s_object *full) {
  s_evaluator *ev = S_evaluator;
  if (!is_single(dir, S_MODE_CHARACTER))
    S_error_ev(ev, "First argument to S_non_file_name must be a character vector of length 1");
  if (!is_single(fs_name, S_MODE_CHARACTER))
    S_error_ev(ev, "Second argument to S_non_file_name must be a character vector of length 1");
  if (!is_single(full, S_MODE_LOGICAL))
    S_error_ev(ev, "Third argument to S_non_file_name must be a logical vector of length 1");
  int kind = kind_of_platform(fs_name->value.Char[0]);
  std::string path = vorel_db::non_file_name(dir->value.Char[0], kind);
  if (!full->value.Long[0]) path = path.substr(path.rfind('/') + 1);
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = frame_copy(path, ev);
  return r;
}

void True_file_name(char **name, s_int *position, s_int *create) {
  s_evaluator *ev = S_evaluator;
  if (*position < 0 || *position > ev->_end_search_data)
    S_error_ev(ev, "position (%ld) out of bounds, must be between 0 and %ld", (long)*position,
               ev->_end_search_data);
  if (*position == 0) S_error_ev(ev, "invalid call to true_file_name");
  long slot = ev->_search_data_index[*position - 1];
  char *f = true_file_name(*name, slot, *create ? 1 : 0, ev);
  *name = f ? f : s_empty_string;
}

s_object *s_true_file_name(s_object *name, s_object *where, s_object *create, s_object *purpose) {
  s_evaluator *ev = S_evaluator;
  if (!is_single(name, S_MODE_CHARACTER)) S_error_ev(ev, "invalid call to true_file_name");
  int code = purpose && purpose->length >= 1 && (purpose->mode == S_MODE_INTEGER || purpose->mode == S_MODE_LOGICAL)
                 ? static_cast<int>(purpose->value.Long[0])
                 : 0;
  long p = database_position(where, 0, code, ev);
  bool make = create && create->length >= 1 && create->mode == S_MODE_LOGICAL && create->value.Long[0] == 1;
  char *f = p == S_DB_NONE ? nullptr : true_file_name(name->value.Char[0], p - 1, make ? 1 : 0, ev);
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = f ? f : s_empty_string;
  return r;
}

long file_mod_time(const char *name, long db) {
  s_db_entry *d = db_entry(db);
  if (!d || d->type != S_DB_DIRECTORY || !std::strcmp(name, ".Random.seed")) return 0;
  char *f = true_file_name(name, db, 0, S_evaluator);
  if (!f) return -1;
  struct stat st;
  std::string p = std::string(d->path) + "/" + f;
  return stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
}
