/*
 * paths.cpp — file status, canonical paths and environment references.
 *
 * Paths are built in dynamic strings: no fixed-size buffer limits a path.
 * "$NAME" and "$(NAME)" are expanded in-process from the environment;
 * nothing here runs a shell, so a path can never execute a command.
 */
#include "core/databases/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "core/databases/db_table.h"
#include "core/databases/file_names.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/builtins/na.h"
#include "core/memory/append.h"

namespace {

char *frame_text(const std::string &s, s_evaluator *ev) {
  char *p = static_cast<char *>(S_alloc(static_cast<long>(s.size()) + 1, 1, ev));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

std::string canonical(const char *path, bool *ok) {
  char *r = realpath(path, nullptr);
  *ok = r != nullptr;
  std::string s = r ? r : "";
  std::free(r);
  return s;
}

}  // namespace

namespace vorel_db {

std::string expand_env(const std::string &path, s_evaluator *ev) {
  std::string out;
  for (size_t i = 0; i < path.size();) {
    if (path[i] != '$') {
      out += path[i++];
      continue;
    }
    i++;
    bool paren = i < path.size() && path[i] == '(';
    if (paren) i++;
    size_t start = i;
    while (i < path.size() && path[i] != ')' && path[i] != '/') i++;
    std::string name = path.substr(start, i - start);
    const char *v = std::getenv(name.c_str());
    if (!v) S_error_ev(ev, "The environment variable %s does not exist", name.c_str());
    out += v;
    if (i < path.size()) {
      if (path[i] == '/') out += '/';
      i++; /* the ")" or "/" that ended the name */
    }
  }
  return out;
}

}  // namespace vorel_db

int do_stat(const char *path, struct stat *st) { return stat(path, st); }

int is_file(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0 || stat(path, &st) == 0;
}

int is_directory(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int S_is_symlink(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

long file_mtime(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
}

long S_file_size(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void S_stat_files8(char **paths, s_int *n, s_int *size, s_int *isdir, s_int *mode, s_int *mtime,
                   s_int *ctime, s_int *atime) {
  for (s_int i = 0; i < *n; i++) {
    std::string p = paths[i];
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st;
    if (stat(p.c_str(), &st) != 0) {
      size[i] = isdir[i] = mode[i] = mtime[i] = ctime[i] = atime[i] = S_INT_NA;
      continue;
    }
    size[i] = st.st_size;
    isdir[i] = S_ISDIR(st.st_mode) ? 1 : 0;
    mode[i] = st.st_mode;
    mtime[i] = st.st_mtime;
    ctime[i] = st.st_ctime;
    atime[i] = st.st_atime;
  }
}

int paths_equal(const char *a, const char *b) {
  bool oka, okb;
  std::string ca = canonical(a, &oka), cb = canonical(b, &okb);
  if (!oka || !okb) return std::strcmp(a, b) == 0;
  return ca == cb;
}

int path_strings_eq(const char *a, const char *b, int by_file) {
  if (!by_file) return std::strcmp(a, b) == 0;
  struct stat sa, sb;
  bool ea = stat(a, &sa) == 0, eb = stat(b, &sb) == 0;
  if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (!ea && !eb) return paths_equal(a, b);
  return 0;
}

const char *S_internal_realpath(const char *path) {
  static std::string buf;
  bool ok;
  buf = canonical(path, &ok);
  return ok ? buf.c_str() : nullptr;
}

const char *S_internal_realpath_ex(const char *path, const char *style) {
  s_evaluator *ev = S_evaluator;
  if (!style || (std::strcmp(style, "UNC") != 0 && std::strcmp(style, "LOCAL") != 0)) {
    if (style && std::strcmp(style, "DOS") == 0)
      S_warning_ev(ev, "style=\"DOS\" not implemented yet, using style=\"LOCAL\"");
    else
      S_error_ev(ev, "Illegal value (%s) for style argument, should be \"UNC\", \"LOCAL\", or \"DOS\"",
                 style ? style : "");
  }
  return S_internal_realpath(path);
}

void S_realpath_ex(char **paths, char **messages, s_int *n, char **style) {
  s_evaluator *ev = S_evaluator;
  const char *st = style && style[0] ? style[0] : "UNC";
  for (s_int i = 0; i < *n; i++) {
    errno = 0;
    const char *r = paths[i] ? S_internal_realpath_ex(paths[i], st) : nullptr;
    int e = errno;
    paths[i] = c_s_cpy(r ? r : "", ev);
    messages[i] = c_s_cpy(r ? "" : std::strerror(e ? e : ENOENT), ev);
  }
}

void S_realpath(char **paths, char **messages, s_int *n) {
  char unc[] = "UNC";
  char *style[] = {unc};
  S_realpath_ex(paths, messages, n, style);
}

void S_file_mod_time(char **name, s_int *where, s_int *code, s_int *time) {
  s_evaluator *ev = S_evaluator;
  long npos = ev->_end_search_data;
  if (*where < 1 || *where > npos) S_error_ev(ev, "'where' must be between 1 and %ld; got %ld", npos, (long)*where);
  if (*code != 0 && *code != 1) S_error_ev(ev, "Invalid code for meta-data: %ld", (long)*code);
  long db = *code == 0 ? ev->_search_data_index[*where - 1]
                       : (ev->_meta_data_index ? ev->_meta_data_index[*where - 1] : S_DB_NONE);
  *time = db < 0 ? 0 : file_mod_time(name[0], db);
}

int expandEnv(const char *path, long size, char *out) {
  std::string s = vorel_db::expand_env(path, S_evaluator);
  if (static_cast<long>(s.size()) >= size) S_error_ev(S_evaluator, "expanded name is too long, %s", path);
  std::memcpy(out, s.c_str(), s.size() + 1);
  return !s.empty();
}

int do_stat_expandEnv(const char *path, struct stat *st) {
  std::string e = vorel_db::expand_env(path, S_evaluator);
  return stat(e.empty() ? path : e.c_str(), st);
}

s_object *S_expandEnv(s_object *x) {
  s_evaluator *ev = S_evaluator;
  if (!x || x->mode != S_MODE_CHARACTER)
    S_error_ev(ev, "Invalid input argument: First argument to S_expandEnv must be character");
  s_object *r = alcvec(S_MODE_CHARACTER, x->length, ev);
  for (long i = 0; i < x->length; i++) {
    const char *p = x->value.Char[i];
    if (!p || p == S_character_NA) {
      r->value.Char[i] = const_cast<char *>(p ? p : S_character_NA);
      continue;
    }
    std::string e = vorel_db::expand_env(p, ev);
    r->value.Char[i] = e.empty() ? const_cast<char *>(p) : c_s_cpy(e.c_str(), ev);
  }
  return r;
}

s_object *S_isDirectory(s_object *paths, s_object *writable, s_object *expand) {
  s_evaluator *ev = S_evaluator;
  if (!paths || paths->mode != S_MODE_CHARACTER)
    S_error_ev(ev, "Invalid input argument: First argument to S_isDirectory must be character");
  if (!writable || writable->mode != S_MODE_LOGICAL)
    S_error_ev(ev, "Invalid input argument: Second argument to S_isDirectory must be logical");
  if (!expand || expand->mode != S_MODE_LOGICAL)
    S_error_ev(ev, "Invalid input argument: Third argument to S_isDirectory must be logical");
  long n = paths->length;
  if (writable->length != 1 && writable->length != n)
    S_error_ev(ev, "Length of second argument must be 1 or same as first argument");
  if (expand->length != 1 && expand->length != n)
    S_error_ev(ev, "Length of third argument must be 1 or same as first argument");
  s_object *r = alcvec(S_MODE_LOGICAL, n, ev);
  for (long i = 0; i < n; i++) {
    const char *p = paths->value.Char[i];
    if (!p || p == S_character_NA) {
      r->value.Long[i] = 0;
      continue;
    }
    std::string path = p;
    if (expand->value.Long[expand->length == 1 ? 0 : i] == 1) {
      std::string e = vorel_db::expand_env(path, ev);
      if (!e.empty()) path = e;
    }
    bool dir = is_directory(path.c_str());
    if (dir && writable->value.Long[writable->length == 1 ? 0 : i] == 1) dir = access(path.c_str(), W_OK) == 0;
    r->value.Long[i] = dir ? 1 : 0;
  }
  return r;
}

s_object *S_ctime_time(void) {
  s_evaluator *ev = S_evaluator;
  std::time_t now = std::time(nullptr);
  char buf[64];
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = c_s_cpy(ctime_r(&now, buf) ? buf : "", ev);
  return r;
}

char *S_basename(char *path, const char *suffix) {
  size_t n = std::strlen(path);
  if (n > 1 && path[n - 1] == '/') path[--n] = '\0';
  if (suffix) {
    size_t k = std::strlen(suffix);
    if (k && n > k && std::strcmp(path + n - k, suffix) == 0) path[n - k] = '\0';
  }
  char *s = std::strrchr(path, '/');
  return s ? s + 1 : path;
}

const char *S_get_prog_name(void) {
  const char *p = std::getenv("S_PROG_NAME");
  if (!p || !*p) return "Tovan";
  const char *s = std::strrchr(p, '/');
  return s ? s + 1 : p;
}

const char *s_strerror(int n) { return std::strerror(n); }

char *library_path(const char *name, s_evaluator *ev) {
  const char *home = std::getenv("SHOME");
  return frame_text(std::string(home ? home : "") + "/library/" + name, ev);
}

char *db_path_name(const char *directory, const char *file, s_evaluator *ev) {
  if (!file) S_error_ev(ev, "invalid file name for database path");
  return frame_text(std::string(directory ? directory : "") + "/" + file, ev);
}

char *name_from_shell(const char *text, s_evaluator *ev) {
  if (!std::strchr(text, '$')) return const_cast<char *>(text);
  return frame_text(vorel_db::expand_env(text, ev), ev);
}
