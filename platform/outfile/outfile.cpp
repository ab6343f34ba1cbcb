/*
 * outfile.cpp — a file written beside its destination and renamed over it,
 * with links followed and devices written in place (see outfile.h).
 *
 * The link is followed by reading it, not by realpath: a link to a file
 * that does not exist yet has no real path, and renaming over the link
 * itself would replace it.  The temporary goes into the directory of the
 * file replaced, so the rename never crosses a file system.  It is made
 * exclusively (O_EXCL, never through a link) with the new file's mode, so
 * the creation mask applies as for any new file.
 */
#include "platform/outfile/outfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace outfile {

namespace {

// The directory part of a path with its slash ("" for a bare name).
std::string directory_of(const std::string &p) {
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// Writes all of n bytes; false (errno set) on failure.
bool write_all(int fd, const char *p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    if (k == 0) {
      errno = ENOSPC;
      return false;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// A new file beside `target`, created exclusively with `mode`: -1 with errno.
int make_temp(const std::string &target, mode_t mode, std::string &temp) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string dir = directory_of(target), base = target.substr(dir.size());
  // the name plus ".XXXXXX" must fit in a directory entry
  if (base.size() > NAME_MAX - 8) base.resize(NAME_MAX - 8);
  for (int attempt = 0; attempt < 100; attempt++) {
    unsigned char r[6];
    if (getrandom(r, sizeof r, 0) != (ssize_t)sizeof r) {
      for (unsigned char &c : r) c = static_cast<unsigned char>(std::rand());
    }
    temp = dir + base + ".";
    for (unsigned char c : r) temp += letters[c % 62];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int resolve(const char *path, std::string &target, bool &in_place) {
  in_place = false;
  if (!path || !*path) return ENOENT;
  target = path;
  for (int links = 0;; links++) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;  // a new file
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISLNK(st.st_mode)) {
      in_place = !S_ISREG(st.st_mode);
      return 0;
    }
    if (links >= 40) return ELOOP;
    std::vector<char> to(st.st_size > 0 ? (size_t)st.st_size + 1 : PATH_MAX);
    const ssize_t n = readlink(target.c_str(), to.data(), to.size());
    if (n < 0) return errno;
    if ((size_t)n >= to.size()) return ENAMETOOLONG;  // the link grew meanwhile
    const std::string named(to.data(), (size_t)n);
    if (named.empty()) return ENOENT;
    target = named[0] == '/' ? named : directory_of(target) + named;
  }
}

writer::~writer() { abandon(*this); }

int open(writer &w, const char *path, mode_t mode) {
  abandon(w);
  bool in_place = false;
  if (int e = resolve(path, w.target, in_place)) return e;
  if (in_place) {
    // No O_CREAT: a device gone meanwhile is not replaced by a new file.
    w.fd = ::open(w.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return w.fd < 0 ? errno : 0;
  }
  struct stat st;
  const bool replacing = stat(w.target.c_str(), &st) == 0;
  if (replacing && !S_ISREG(st.st_mode)) return EEXIST;  // something new came there
  // A file this process may not write is refused as opening it would be:
  // the rename would otherwise replace a write-protected file.
  if (replacing && access(w.target.c_str(), W_OK) != 0) return errno;
  w.fd = make_temp(w.target, replacing ? 0600 : mode, w.temp);
  if (w.fd < 0) {
    const int e = errno;
    w.temp.clear();
    return e;
  }
  if (replacing && fchmod(w.fd, st.st_mode & 07777) != 0) {
    const int e = errno;
    abandon(w);
    return e;
  }
  return 0;
}

FILE *stream(writer &w) {
  if (!w.stream && w.fd >= 0) w.stream = fdopen(w.fd, "w");
  return w.stream;
}

int commit(writer &w) {
  if (w.fd < 0) return EBADF;
  int e = 0;
  if (w.stream) {
    if (std::ferror(w.stream)) e = EIO;
    if (std::fflush(w.stream) != 0 && !e) e = errno ? errno : EIO;
    if (std::fclose(w.stream) != 0 && !e) e = errno ? errno : EIO;
  } else if (::close(w.fd) != 0) {
    e = errno;
  }
  w.stream = nullptr;
  w.fd = -1;
  if (!e && !w.temp.empty() && std::rename(w.temp.c_str(), w.target.c_str()) != 0) e = errno;
  if (e && !w.temp.empty()) unlink(w.temp.c_str());
  w.temp.clear();
  return e;
}

void abandon(writer &w) {
  if (w.stream) std::fclose(w.stream);
  else if (w.fd >= 0) ::close(w.fd);
  w.stream = nullptr;
  w.fd = -1;
  if (!w.temp.empty()) unlink(w.temp.c_str());
  w.temp.clear();
}

int write_file(const char *path, const void *data, size_t n, mode_t mode) {
  writer w;
  if (int e = open(w, path, mode)) return e;
  if (!write_all(w.fd, static_cast<const char *>(data), n)) {
    const int e = errno;
    abandon(w);
    return e;
  }
  return commit(w);
}

int install(const char *staged, const char *path) {
  std::string target;
  bool in_place = false;
  int e = resolve(path, target, in_place);
  if (!e && !in_place) {
    // a file replaced keeps its permissions
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && chmod(staged, st.st_mode & 07777) != 0) e = errno;
    if (!e && std::rename(staged, target.c_str()) == 0) return 0;
    if (!e) e = errno;
  }
  if (!e || e == EXDEV) {
    // Copied: into the device, or through a temporary beside the file on
    // the other file system.
    writer w;
    e = open(w, path);
    const int in = e ? -1 : ::open(staged, O_RDONLY | O_CLOEXEC);
    if (!e && in < 0) e = errno;
    char buf[65536];
    while (!e) {
      const ssize_t k = ::read(in, buf, sizeof buf);
      if (k < 0 && errno == EINTR) continue;
      if (k < 0) e = errno;
      if (k <= 0) break;
      if (!write_all(w.fd, buf, (size_t)k)) e = errno;
    }
    if (in >= 0) ::close(in);
    if (!e) e = commit(w);
  }
  unlink(staged);
  return e;
}

}  // namespace outfile
