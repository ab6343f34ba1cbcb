/*
 * outfiles.cpp — generated output names and print commands.
 *
 * A generated name is claimed by creating the file exclusively
 * (O_CREAT | O_EXCL | O_NOFOLLOW), trying the next candidate when the name
 * exists, so nobody can slip a file or a link in between the choice and
 * the use.  A print command runs in the background as
 * /bin/sh -c '<command> "$1"' sh <file>, so the file name reaches the
 * command as one word whatever it holds (its exit status is reported when
 * it ends within a second), and a name that begins with '-'
 * goes as "./-..." so that the command cannot take it for an option.  A
 * device whose pages are named by the user gets one file per page by the
 * numbered-page rule of the metafile devices: page 1 the name itself, later pages (or every page of
 * a name with '#') the first free numbered name, claimed the same way.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "framework.h"
#include "graphics/grz/pagefile.h"

int create_unique(std::string &name) {
  size_t x = 0;
  while (x < name.size() && name[name.size() - 1 - x] == 'X') x++;
  static std::mt19937_64 gen((uint64_t)std::time(nullptr) ^ ((uint64_t)getpid() << 20));
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string base = name.substr(0, name.size() - x);
  for (int attempt = 0; attempt < 10000; attempt++) {
    std::string candidate = base;
    for (size_t i = 0; i < x; i++) candidate += letters[gen() % 62];
    int fd = open(candidate.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY, 0644);
    if (fd >= 0) {
      name = candidate;
      return fd;
    }
    if (errno != EEXIST || x == 0) return -1;
  }
  return -1;
}

std::string next_template_name(const char *templ, long *counter) {
  const char *hash = templ ? std::strchr(templ, '#') : nullptr;
  if (!hash) return "";
  size_t at = (size_t)(hash - templ), n = 0;
  while (hash[n] == '#') n++;
  long limit = 1;
  for (size_t i = 0; i < n && i < 9; i++) limit *= 10;
  for (long tries = 0; tries < limit; tries++) {
    *counter = *counter + 1 >= limit ? 0 : *counter + 1;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*ld", (int)n, *counter);
    std::string name = std::string(templ, at) + digits + (hash + n);
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) return name;
  }
  return "";
}

std::string claim_page_file(const std::string &name, long n, bool empty_first) {
  if (name.find('#') == std::string::npos && n == 1) {
    // the user's own name: a file there is replaced
    if (empty_first) {
      int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd >= 0) close(fd);
    }
    return name;
  }
  for (long k = n < 1 ? 1 : n; k <= 9999999; k++) {
    std::string candidate = grz::page_file_name(name, k);
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return candidate;
    }
    if (errno != EEXIST) return candidate;  // the writer's own open reports why
  }
  dmerrof("All files of form %s for %ld<=number<10000000 are in use, please remove files or choose another "
          "template.",
          name.c_str(), n);
  return "";
}

namespace {
std::vector<pid_t> running_commands;  // print commands still running when last looked at

/* Collects the print commands that ended since, so none stays a zombie. */
void reap_commands() {
  std::vector<pid_t> still;
  for (pid_t p : running_commands)
    if (waitpid(p, nullptr, WNOHANG) == 0) still.push_back(p);
  running_commands.swap(still);
}
}  // namespace

int run_print_command(const char *command, const char *file) {
  std::string script = std::string(command) + " \"$1\"";
  std::string word = file[0] == '-' ? std::string("./") + file : std::string(file);
  reap_commands();
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(report[0]), close(report[1]);
    return -1;
  }
  if (pid == 0) {
    close(report[0]);
    signal(SIGCHLD, SIG_DFL);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    for (int fd = 3; fd < 64; fd++)
      if (fd != report[1]) close(fd);
    execl("/bin/sh", "sh", "-c", script.c_str(), "sh", word.c_str(), (char *)nullptr);
    int e = errno;
    (void)!write(report[1], &e, sizeof e);
    _exit(127);
  }
  close(report[1]);
  int e = 0;
  ssize_t r;
  while ((r = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (r == (ssize_t)sizeof e) {  // the shell could not be started
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return e ? e : -1;
  }
  // The command goes on in the background; one that ends within a second,
  // as a print spooler does, is waited for so that its failure is reported.
  struct timespec now, until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += 1;
  for (;;) {
    int status = 0;
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (w < 0 && errno != EINTR) return 0;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec)) break;
    struct timespec ten_ms = {0, 10000000};
    nanosleep(&ten_ms, nullptr);
  }
  running_commands.push_back(pid);
  return 0;
}
