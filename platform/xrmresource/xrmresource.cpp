/*
 * xrmresource — removes an application's resource lines from a resource
 * file.
 *
 *   xrmresource application pattern file
 *
 * Drops every line that holds the application name followed, before any
 * colon, by a match of the pattern (an extended regular expression, such as
 * "[Cc]olorScheme"), and replaces the file with what is left through a new
 * file beside it.  A link is followed: the file it names is rewritten and
 * the link kept.  Only a regular file is rewritten.  Exit status 0 when the
 * file was rewritten; 1 with a message on standard error otherwise (the
 * file is then unchanged).
 */
#include <fcntl.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {
int fail(const char *what, const std::string &name) {
  std::fprintf(stderr, "xrmresource: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  return 1;
}
std::string escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (std::strchr("\\^$.|?*+()[]{}", c)) out += '\\';
    out += c;
  }
  return out;
}
}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fputs("usage: xrmresource application pattern file\n", stderr);
    return 2;
  }
  std::string app = argv[1], pattern = argv[2], path = argv[3];
  regex_t re;
  std::string expr = escape(app) + "[^:]*" + pattern;
  if (regcomp(&re, expr.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
    std::fprintf(stderr, "xrmresource: bad pattern %s\n", pattern.c_str());
    return 1;
  }
  // A link is followed: the file it names is rewritten and the link kept.
  if (char *real = realpath(argv[3], nullptr)) {
    path = real;
    std::free(real);
  }
  // Only a regular file is read: a FIFO would wait for a writer and a
  // device such as /dev/zero would never end.
  int in = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return fail("cannot read", path);
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    std::fprintf(stderr, "xrmresource: %s is not a regular file\n", path.c_str());
    return 1;
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      close(in);
      return fail("cannot read", path);
    }
    if (r == 0) break;
    text.append(buf, (size_t)r);
  }
  close(in);
  // The file was read whole (a read error above leaves it as it was).
  std::string kept, line;
  std::istringstream lines(text);
  while (std::getline(lines, line)) {
    bool had_newline = !lines.eof();
    if (regexec(&re, line.c_str(), 0, nullptr, 0) == 0) continue;
    kept += line;
    if (had_newline) kept += '\n';
  }
  regfree(&re);
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return fail("cannot create a file beside", path);
  fchmod(fd, st.st_mode & 07777);
  size_t at = 0;
  while (at < kept.size()) {
    ssize_t w = write(fd, kept.data() + at, kept.size() - at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      close(fd);
      unlink(tmp.c_str());
      return fail("cannot write", tmp);
    }
    at += (size_t)w;
  }
  if (close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return fail("cannot replace", path);
  }
  return 0;
}
