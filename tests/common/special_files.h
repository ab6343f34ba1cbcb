/*
 * special_files.h — the awkward destinations a writer's tests give it, made
 * in a scratch folder: character devices (a full one and a null one, made
 * with mknod, which needs the privilege to make device nodes), a FIFO with
 * a reader, links to a file, to nothing and into a folder where no file
 * can be made.
 */
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vorel_test {

// A character device node at path like /dev/full (full) or /dev/null;
// false when this process may not make one.
inline bool make_device(const std::string &path, bool full) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, full ? 7 : 3)) == 0;
}

inline bool is_char_device(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

inline bool is_link(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A FIFO at path and a reader holding it open (so a writer's open does not
// wait) that collects what is written until the writer closes it, or gives
// up after a few seconds (a writer that never opened it).
class fifo_reader {
 public:
  explicit fifo_reader(const std::string &path) {
    if (mkfifo(path.c_str(), 0666) != 0) return;
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) thread_ = std::thread([this] { run(); });
  }
  ~fifo_reader() { text(); }
  bool ok() const { return fd_ >= 0; }
  // What the reader got (waits for the writer to close).
  std::string text() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_), fd_ = -1;
    return got_;
  }

 private:
  void run() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool seen = false;
    while (std::chrono::steady_clock::now() < until) {
      struct pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[65536];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) {
        got_.append(buf, (size_t)n);
        seen = true;
      } else if (n == 0 && (seen || (p.revents & POLLHUP))) {
        return;  // the writer closed its end
      } else if (n == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  int fd_ = -1;
  std::string got_;
  std::thread thread_;
};

// A folder in which no new file can be made (chmod 555, and for the
// superuser, whom modes do not stop, the immutable flag), holding a file
// with `text`; ok() false when the folder could not be closed.  The flag
// is cleared again when the guard goes, so the folder can be removed.
class read_only_dir {
 public:
  read_only_dir(const std::string &dir, const std::string &text) : dir_(dir) {
    if (mkdir(dir.c_str(), 0755) != 0) return;
    std::ofstream(dir + "/file") << text;
    chmod(dir.c_str(), 0555);
    if (geteuid() == 0) set_immutable(true);
    std::string probe = dir + "/probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      close(fd);
      unlink(probe.c_str());
    } else {
      ok_ = true;
    }
  }
  ~read_only_dir() {
    if (geteuid() == 0) set_immutable(false);
    chmod(dir_.c_str(), 0755);
  }
  bool ok() const { return ok_; }
  std::string file() const { return dir_ + "/file"; }

 private:
  void set_immutable(bool on) {
    int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    close(fd);
  }
  std::string dir_;
  bool ok_ = false;
};

}  // namespace vorel_test
