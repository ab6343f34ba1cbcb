/*
 * paths_temp.cpp — path matching, temporary files and modification times.
 *
 * A temporary name is only useful if nobody else can take it between the
 * choice and the use, so S_mktempx creates the file with O_CREAT|O_EXCL
 * while it chooses the name and returns the name of that new, empty file.
 */
#include "core/builtins/paths_temp.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "core/databases/paths.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"

void S_matchpath(char **paths, s_int *n, char **table, s_int *m, s_int *flags, s_int *nflags, s_int *result) {
  for (s_int i = 0; i < *n; i++) {
    result[i] = 0;
    for (s_int j = 0; j < *m; j++) {
      s_int f = *nflags < 1 ? 1 : flags[j % *nflags];
      const char *a = paths[i] ? paths[i] : "", *b = table[j] ? table[j] : "";
      bool same = f == 0 ? std::strcmp(a, b) == 0 : path_strings_eq(a, b, 1) != 0;
      if (same) {
        result[i] = j + 1;
        break;
      }
    }
  }
}

void S_mktempx(char **template_name) {
  char *t = template_name[0];
  if (!t) S_error("no template given for a temporary file name");
  size_t len = std::strlen(t), xs = 0;
  while (xs < len && t[len - 1 - xs] == 'X') xs++;
  if (xs == 0) S_error("temporary file name template \"%s\" has no trailing X characters", t);
  static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::mt19937_64 g((static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(getpid()));
  for (int attempt = 0; attempt < 10000; attempt++) {
    for (size_t k = len - xs; k < len; k++) t[k] = chars[g() % (sizeof chars - 1)];
    int fd = open(t, O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd >= 0) {
      close(fd);
      return;
    }
    if (errno != EEXIST) S_error("cannot create temporary file \"%s\": %s", t, std::strerror(errno));
  }
  S_error("cannot create temporary file \"%s\": every name tried exists", t);
}

s_object *S_fileModTimes(s_object *paths) {
  s_evaluator *ev = S_evaluator;
  s_object *p = paths && paths->mode == S_MODE_CHARACTER ? paths : coevec(paths, S_MODE_CHARACTER, 0, 1, ev);
  s_object *r = alcvec(S_MODE_NUMERIC, p->length, ev);
  for (long i = 0; i < p->length; i++) {
    struct stat st;
    const char *f = p->value.Char[i];
    r->value.Double[i] = f && stat(f, &st) == 0 ? static_cast<double>(st.st_mtim.tv_sec) : -1.0;
  }
  return r;
}
