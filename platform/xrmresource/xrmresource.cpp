/*
 * xrmresource — removes an application's resource lines from a resource
 * file.
 *
 *   xrmresource application pattern file
 *
 * Drops every line that holds the application name followed, before any
 * colon, by a match of the pattern (an extended regular expression, such as
 * "[Cc]olorScheme"), and replaces the file with what is left through a new
 * file beside it.  Exit status 0 when the file was rewritten; 1 with a
 * message on standard error otherwise (the file is then unchanged).
 */
#include <fcntl.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
  std::ifstream in(path);
  if (!in) return fail("cannot read", path);
  std::string kept, line;
  while (std::getline(in, line)) {
    bool had_newline = !in.eof();
    if (regexec(&re, line.c_str(), 0, nullptr, 0) == 0) continue;
    kept += line;
    if (had_newline) kept += '\n';
  }
  regfree(&re);
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return fail("cannot create a file beside", path);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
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
