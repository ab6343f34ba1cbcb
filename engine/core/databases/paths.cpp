/*
 * paths.cpp — file status, canonical paths and environment references.
 *
 * Paths are built in dynamic strings: no fixed-size buffer limits a path.
 * "$NAME" and "$(NAME)" are expanded in-process from the environment;
 * nothing here runs a shell, so a path can never execute a command.
 */
#include "core/databases/paths.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"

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

int expandEnv(const char *path, long size, char *out) {
  std::string s = vorel_db::expand_env(path, S_evaluator);
  if (static_cast<long>(s.size()) >= size) S_error_ev(S_evaluator, "expanded name is too long, %s", path);
  std::memcpy(out, s.c_str(), s.size() + 1);
  return !s.empty();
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
