/*
 * fd_reserve.cpp — descriptors kept for the engine's own files.
 *
 * The spare descriptors are opened on /dev/null at the first use of the
 * database layer.  When an open of the layer fails with EMFILE or ENFILE
 * they are closed and the open tried again; those the open did not take are
 * taken back at once, the rest by the next open of the layer or at the end
 * of the task, as soon as descriptors are free again.  An open for S code is refused
 * unless the descriptors it needs and the headroom are free besides:
 * counted by taking them (duplicates of a descriptor held) and letting
 * them go, since the free numbers can lie anywhere below the limit.
 */
#include "core/databases/fd_reserve.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int kSpare = 4;    // spare descriptors of the database layer
int spare[kSpare] = {-1, -1, -1, -1};

bool table_full(int e) { return e == EMFILE || e == ENFILE; }

/* Closes the spare descriptors; whether any were held. */
bool give_up_spares() {
  bool any = false;
  for (int &fd : spare)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
      any = true;
    }
  return any;
}

/* Whether at least n descriptors are free: as many duplicates are made
 * (each takes the lowest free number, wherever the holes are) and closed
 * again. */
bool have_free(int n) {
  int src = -1;
  for (int fd : {0, 1, 2, spare[0], spare[1], spare[2], spare[3]})
    if (fd >= 0 && fcntl(fd, F_GETFD) >= 0) {
      src = fd;
      break;
    }
  bool own_src = src < 0;
  if (own_src && (src = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) return false;
  std::vector<int> taken;
  taken.reserve(static_cast<size_t>(n));
  while (static_cast<int>(taken.size()) < n - (own_src ? 1 : 0)) {
    int d = fcntl(src, F_DUPFD_CLOEXEC, 0);
    if (d < 0) break;
    taken.push_back(d);
  }
  bool ok = static_cast<int>(taken.size()) >= n - (own_src ? 1 : 0);
  for (int d : taken) ::close(d);
  if (own_src) ::close(src);
  return ok;
}

}  // namespace

long s_fd_limit(void) {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > INT_MAX) return INT_MAX;
  return static_cast<long>(rl.rlim_cur);
}

int s_fd_headroom(void) {
  long lim = s_fd_limit();
  // a quarter of a very small table, else 16: enough for a database read,
  // a commit, a library load and the pager at once
  return lim < 64 ? static_cast<int>(lim / 4) : 16;
}

long s_fd_user_refusal(int need) {
  return have_free(need + s_fd_headroom()) ? 0 : s_fd_limit();
}

std::string s_fd_limit_text(void) {
  return "too many open files and connections (the limit is " + std::to_string(s_fd_limit()) +
         " descriptors, of which " + std::to_string(s_fd_headroom()) +
         " are kept for the session's own files): close() some";
}

void db_fd_reserve_fill(void) {
  // Taken back as soon as descriptors are free, before a device or other
  // file that S code opens can hold them.
  for (int &fd : spare) {
    if (fd >= 0) continue;
    int d = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (d < 0) return;
    fd = d;
  }
}

int db_fd_reserve_held(void) {
  int n = 0;
  for (int fd : spare) n += fd >= 0;
  return n;
}

int db_open(const char *path, int flags, mode_t mode) {
  db_fd_reserve_fill();
  int fd = ::open(path, flags, mode);
  if (fd < 0 && table_full(errno) && give_up_spares()) {
    fd = ::open(path, flags, mode);
    db_fd_reserve_fill();  // the numbers this open did not take
  }
  return fd;
}

DIR *db_opendir(const char *path) {
  db_fd_reserve_fill();
  DIR *dp = opendir(path);
  if (!dp && table_full(errno) && give_up_spares()) {
    dp = opendir(path);
    db_fd_reserve_fill();
  }
  return dp;
}

int db_close(int fd) {
  int rc = ::close(fd);
  if (spare[kSpare - 1] < 0) db_fd_reserve_fill();
  return rc;
}

int db_closedir(DIR *dp) {
  int rc = closedir(dp);
  if (spare[kSpare - 1] < 0) db_fd_reserve_fill();
  return rc;
}
