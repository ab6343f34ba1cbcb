/*
 * devfile.cpp — held output, write checks and failed openings of the file
 * devices.
 */
#include "graphics/drivers/devfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <utility>

#include <signal.h>
#include <sys/stat.h>

#include "core/connections/newio.h"
#include "core/databases/fd_reserve.h"
#include "core/evaluator/errors.h"
#include "graphics/drivers/gr_pipe.h"

namespace {
int error_now() { return errno != 0 ? errno : EIO; }

// The first failed write of each device stream, with the system's reason:
// later writes and the stdio file only know that something failed.
std::map<const S_newio_FILE *, int> first_error;

ssize_t device_write(S_newio_FILE *s, const char *data, size_t n) {
  errno = 0;
  ssize_t r = S_newio_write_file(s, data, n);
  if ((r < 0 || (size_t)r < n) && !first_error.count(s)) first_error[s] = error_now();
  return r;
}

// The regular files the device streams write, by device and inode, so that
// a second device cannot truncate and write one of them under another name
// or the same one.
std::map<const void *, std::pair<dev_t, ino_t>> writing;

// The bytes each device stream holds (see gr_file_put).
std::map<S_newio_FILE *, std::string> held;
constexpr size_t kHeldMax = 1 << 16;

// Hands what the stream holds to it; the stream writes it out at once.
void pass_on(S_newio_FILE *s) {
  auto it = held.find(s);
  if (it == held.end() || it->second.empty()) return;
  std::string bytes;
  bytes.swap(it->second);  // a write that unwinds leaves nothing held twice
  S_newio_fwrite(bytes.data(), 1, bytes.size(), s);
  S_newio_fflush(s);
  if (it = held.find(s); it != held.end() && it->second.empty()) {
    bytes.clear();
    it->second.swap(bytes);  // the buffer's room is kept for the next bytes
  }
}

int recorded(S_newio_FILE *s) {
  auto it = first_error.find(s);
  return it == first_error.end() ? 0 : it->second;
}

FILE *stdio_under(S_newio_FILE *s) {
  FILE *f = S_newio_plain_file(s);
  if (!f && (s->flags & S_NEWIO_HAS_STDIO)) f = static_cast<FILE *>(s->user_data);
  return f;
}
}  // namespace

void gr_file_track(S_newio_FILE *s) {
  if (s && s->write == S_newio_write_file) S_newio_set_funs(s, device_write, s->should_write, s->read);
  if (s) gr_file_claim(s, S_newio_fileno(s));
}

void gr_file_claim(const void *key, int fd) {
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) writing[key] = {st.st_dev, st.st_ino};
}

void gr_file_release(const void *key) { writing.erase(key); }

void gr_file_busy(const std::string &what, const char *name) {
  struct stat st;
  if (!name || stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return;
  for (const auto &w : writing)
    if (w.second.first == st.st_dev && w.second.second == st.st_ino)
      S_error("%s: another graphics device is writing that file (dev.off() it first)", what.c_str());
}

void gr_file_put(S_newio_FILE *s, const char *bytes, size_t n) {
  if (!s) return;
  std::string &h = held[s];
  h.append(bytes, n);
  if (h.size() >= kHeldMax) pass_on(s);
}

void gr_file_vputf(S_newio_FILE *s, const char *fmt, va_list ap) {
  if (!s) return;
  char small[256];
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  if (n < 0) {
    va_end(again);
    return;
  }
  if ((size_t)n < sizeof small) {
    gr_file_put(s, small, (size_t)n);
  } else {
    std::string big((size_t)n + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, again);
    gr_file_put(s, big.data(), (size_t)n);
  }
  va_end(again);
}

void gr_file_pass(S_newio_FILE *s) {
  if (s) pass_on(s);
}

void gr_show_pending(void) {
  gr_pipe_send_held();
  bool any = false;
  for (auto &h : held) any = any || !h.second.empty();
  if (!any) return;
  // A command that has gone away fails its stream here; its device reports
  // that at its next drawing.
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, &old);
  std::vector<S_newio_FILE *> streams;
  for (auto &h : held)
    if (!h.second.empty()) streams.push_back(h.first);
  try {
    for (S_newio_FILE *s : streams) pass_on(s);
  } catch (...) {
    sigaction(SIGPIPE, &old, nullptr);
    throw;
  }
  sigaction(SIGPIPE, &old, nullptr);
}

int gr_file_flush(S_newio_FILE *s) {
  if (!s) return 0;
  pass_on(s);
  errno = 0;
  int err = 0;
  if (S_newio_fflush(s) < 0) err = error_now();
  if (int first = recorded(s)) err = first;
  FILE *f = stdio_under(s);
  if (f) {
    errno = 0;
    if (std::fflush(f) != 0 && !err) err = error_now();
    if (std::ferror(f) && !err) err = EIO;
  }
  if ((s->flags & S_NEWIO_ERR) && !err) err = EIO;
  return err;
}

int gr_file_close(S_newio_FILE *s, bool check_close) {
  if (!s) return 0;
  int err = gr_file_flush(s);
  held.erase(s);
  first_error.erase(s);
  writing.erase(s);
  errno = 0;
  int r = S_newio_fclose(s);
  if (check_close && r != 0 && !err) err = error_now();
  return err;
}

void gr_file_failed(const char *kind, const char *name, int err) {
  S_error("Cannot write %s for %s output: %s (the file is incomplete)", name, kind, std::strerror(err));
}

void gr_file_warn(const char *kind, const char *name, int err) {
  S_warning("Cannot write %s for %s output: %s (the file will be incomplete)", name, kind, std::strerror(err));
}

void gr_file_room(const std::string &what, int need) {
  // Without the headroom the next library look-up or commit of the working
  // data could fail; refused here, before anything is opened or truncated.
  if (!s_fd_user_refusal(need)) return;
  S_error("%s: too many open files and connections (the limit is %ld descriptors, of which %d are kept for the "
          "session's own files): dev.off() or close() some",
          what.c_str(), s_fd_limit(), s_fd_headroom());
}

void gr_open_failed(gr_device *d) {
  if (!d) return;
  s_int n = d->number;
  try {
    S_shutdown_device(&n);
  } catch (...) {
    // The opener's own error is the one to report.
  }
}
