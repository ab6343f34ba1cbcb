/*
 * tempnames.cpp — unique names for new files.
 *
 * A temporary name is only useful if nobody else can take it between the
 * choice and the use, so both routines claim the name by creating the
 * file: mktempx lets mkstemp make the last six of the template's trailing
 * X's unique (X's before those six, at most four, take letters of a prefix
 * the process keeps and advances when a name cannot be made); mktempseq
 * numbers a run of '#' characters, starting one above the given counter,
 * and creates the first free name with O_EXCL, moving on to the next
 * number when someone took it in between.
 */
#include "core/connections/tempnames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

char mktempx_pfx[5] = "AAAA";

long S_ndigits(long n) {
  long r = 1;
  for (long k = 0; k < n && k < 5; k++) r *= 10;
  return r;
}

void bump_mktempx_pfx(void) {
  for (int i = 3; i >= 0; i--) {
    if (mktempx_pfx[i] != 'Z') {
      mktempx_pfx[i]++;
      return;
    }
    mktempx_pfx[i] = 'A';
  }
}

namespace {

// Puts the prefix letters before the last six of the p trailing X's and
// lets mkstemp make the last six unique, creating the file.
bool mktempx_try(char *t, size_t len, size_t p) {
  if (p > 6) std::memcpy(t + len - p, mktempx_pfx + 4 - (p - 6), p - 6);
  int fd = mkstemp(t);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

char *mktempx(char *t) {
  if (!t) return t;
  size_t len = std::strlen(t), j = 0;
  while (j < len && t[len - 1 - j] == 'X') j++;
  size_t p = j < 10 ? j : 10;
  std::string saved(t);
  if (p >= 6 && mktempx_try(t, len, p)) return t;
  if (p <= 6) {
    t[0] = '\0';
    return t;
  }
  bump_mktempx_pfx();
  std::memcpy(t, saved.c_str(), len + 1);
  if (!mktempx_try(t, len, p)) t[0] = '\0';
  return t;
}

char *mktempseq(const char *t, s_int *counter) {
  const char *hash = t ? std::strchr(t, '#') : nullptr;
  if (!hash) return nullptr;
  size_t at = static_cast<size_t>(hash - t), n = 0;
  while (hash[n] == '#') n++;
  long d = static_cast<long>(n < 5 ? n : 5);
  if (*counter < 0 || *counter >= S_ndigits(static_cast<long>(n))) *counter = 0;
  std::string name(t);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%0*ld", static_cast<int>(d), static_cast<long>(*counter));
  for (size_t k = 0; k < n; k++) name[at + k] = '0';
  name.replace(at + n - static_cast<size_t>(d), static_cast<size_t>(d), digits);
  for (;;) {
    size_t k = at + n;  // one past the run's last digit
    for (;;) {          // add one, carrying leftwards within the run
      if (k == at) return nullptr;
      k--;
      if (name[k] != '9') {
        name[k]++;
        break;
      }
      name[k] = '0';
    }
    struct stat st;
    if (stat(name.c_str(), &st) == 0) continue;
    int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      close(fd);
      return strdup(name.c_str());
    }
    if (errno == EEXIST) continue;  // taken since the look: on to the next number
    return strdup(name.c_str());    // nobody has it, though it cannot be created here
  }
}
