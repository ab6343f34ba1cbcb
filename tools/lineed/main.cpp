// lineed: line editing in front of a program that reads lines from a
// terminal.  The program runs on a pseudo-terminal; the user's terminal is
// kept by lineed, which passes the user's input on (edited line by line, or
// byte by byte while editing is off) and copies the program's output back.
// This file holds the start-up: options and environment, the terminal
// checks, the saved terminal state, the editing style, the pseudo-terminal
// and the child, window-size forwarding, the history variable, and the
// orderly end that restores the user's terminal.
//
// Signal handlers only set flags (and wake the loop through a self-pipe);
// the main flow restores the terminal and exits.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lineed.h"
#include "history.h"
#include "wrapper.h"

tty_info Tty_original;
tty_info suspended_tty;
int master_fd = -1;
int slave_fd = -1;
pid_t Child_pid = 0;
const char *Program_name = "lineed";
int Initial_edit = 1;
int opt_flag = 8;
volatile sig_atomic_t Term_requested = 0;
volatile sig_atomic_t Child_event = 0;
volatile sig_atomic_t Usr2_requested = 0;
int Wake_pipe[2] = {-1, -1};

namespace {
char Slave_name[26] = "<UNSET>";
char Master_name[26] = "";
}  // namespace

void wake_loop() {
  if (Wake_pipe[1] >= 0) {
    int saved = errno;
    ssize_t r = write(Wake_pipe[1], "x", 1);
    (void)r;
    errno = saved;
  }
}

// The text, ": ", the current system error and a newline, on standard error.
void err_sys(const char *fmt, ...) {
  int saved = errno;
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  std::fprintf(stderr, "%s: %s\n", text, std::strerror(saved));
  std::fflush(stderr);
}

// Restores the user's terminal and exits.
void finish(int status) {
  std::fflush(stderr);
  if (tcsetattr(0, TCSANOW, &Tty_original.attr) < 0 && errno != EINTR) {
    err_sys("%s: can't restore original tty mode", Program_name);
    std::_Exit(1);
  }
  std::fflush(stdout);
  std::_Exit(status);
}

const char *t_basename(const char *path) {
  const char *s = std::strrchr(path, '/');
  return s ? s + 1 : path;
}

int valid_editor_type(const char *name) {
  const char *b = t_basename(name);
  size_t n = std::strlen(b);
  if (n >= 2 && std::strcmp(b + n - 2, "vi") == 0) return 8;
  if (std::strcmp(b, "gmacs") == 0) return 1;
  if (n >= 4 && std::strcmp(b + n - 4, "macs") == 0) return 2;
  return 0;
}

int get_editor_type() {
  for (const char *var : {"S_LINEEDITOR", "VISUAL", "EDITOR"}) {
    const char *v = std::getenv(var);
    if (!v || !*v) continue;
    int t = valid_editor_type(v);
    if (t) return t;
  }
  return 8;
}

int pty_pkt_enable(int master) {
  int one = 1;
  return ioctl(master, TIOCPKT, &one);
}

int tty_info_get(int fd, tty_info *t) {
  if (tcgetattr(fd, &t->attr) < 0) return -1;
  if (ioctl(fd, TIOCGWINSZ, &t->ws) < 0) {
    t->ws.ws_row = 0;
    t->ws.ws_col = 0;
  }
  return 0;
}

int tty_info_set(int fd, const tty_info *t) {
  if (tcsetattr(fd, TCSANOW, &t->attr) < 0) return -1;
  if (t->ws.ws_col != 0 && ioctl(fd, TIOCSWINSZ, &t->ws) < 0) return -1;
  return 0;
}

namespace {

// Opens the clone device; records the slave's path.
int pty_master() {
  int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (grantpt(fd) < 0 || unlockpt(fd) < 0) {
    close(fd);
    return -2;
  }
  const char *name = ptsname(fd);
  if (!name) {
    close(fd);
    return -3;
  }
  std::snprintf(Slave_name, sizeof Slave_name, "%s", name);
  return fd;
}

int pty_slave(int master) {
  int fd = open(Slave_name, O_RDWR);
  if (fd < 0) {
    close(master);
    return -1;
  }
  return fd;
}

// Child-side failure: the message on the user's terminal, SIGTERM to the
// parent, exit 1.
[[noreturn]] void child_fail(int errfd, const char *fmt, const char *arg) {
  int saved = errno;
  char text[300];
  int n = std::snprintf(text, sizeof text, fmt, Program_name, arg);
  n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ": %s\r\n", std::strerror(saved));
  ssize_t r = write(errfd, text, static_cast<size_t>(n));
  (void)r;
  kill(getppid(), SIGTERM);
  _exit(1);
}

namespace {
sighandler_t Xfsz_inherited = SIG_DFL;  // SIGXFSZ's disposition at start, for the child
}  // namespace

pid_t pty_fork(int *master, char *const argv[]) {
  int m = pty_master();
  if (m < 0) {
    err_sys("%s: can't open master pty (\"%s\")", Program_name, Master_name);
    finish(1);
  }
  pid_t pid = fork();
  if (pid < 0) {
    err_sys("%s: can't fork child process", Program_name);
    finish(1);
  }
  if (pid == 0) {
    // Messages go to the user's terminal directly (standard error becomes
    // the pseudo-terminal below).
    int errfd = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (errfd < 0) errfd = 2;
    setsid();
    int s = pty_slave(m);
    if (s < 0) child_fail(errfd, "%s: can't open pty slave (\"%s\")", Slave_name);
    close(m);
    if (tty_info_set(s, &Tty_original) < 0) child_fail(errfd, "%s: problem setting 'stty' settings on pty%s", "");
    close(0);
    close(1);
    close(2);
    if (dup(s) != 0 || dup(s) != 1 || dup(s) != 2) child_fail(errfd, "%s: dup error when trying to create shell%s", "");
    if (s > 2) close(s);
    signal(SIGCHLD, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (Xfsz_inherited != SIG_ERR) signal(SIGXFSZ, Xfsz_inherited);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(argv[0], argv);
    child_fail(errfd, "%s: execvp error when trying to create shell%s", "");
  }
  *master = m;
  return pid;
}

void on_sigterm(int) {
  Term_requested = 1;
  e_wakeup = 1;
  wake_loop();
}

// The child stopped or ended: the loop is woken, and the editor leaves the
// line it edits (to be drawn again after a stop).  Any other SIGCHLD is no
// event: above all the notice that the child was continued, which comes
// when the child next runs, so after the shell's fg at any moment of the
// redraw; waking the editor then would cut short the line it has just drawn
// again.  The child's state is looked at without taking it (WNOWAIT): the
// main flow reaps it.
void on_sigchld(int) {
  if (Child_pid > 0) {
    int saved = errno;
    siginfo_t info{};
    int r = waitid(P_PID, static_cast<id_t>(Child_pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT);
    errno = saved;
    if (r == 0 && info.si_pid == 0) return;  // nothing to reap: no event
  }
  Child_event = 1;
  e_wakeup = 1;
  wake_loop();
}

// Keeps the new window size and gives it to the child's terminal (ioctl
// calls only, which are safe in a handler).
void sig_trap_sigwinch(int) {
  int saved = errno;
  if (master_fd >= 0) {
    struct winsize ws;
    if (ioctl(0, TIOCGWINSZ, &ws) == 0) {
      Tty_original.ws = ws;
      if (ws.ws_col != 0) ioctl(master_fd, TIOCSWINSZ, &ws);
    }
  }
  errno = saved;
}

void catch_signal(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a waiting select returns
  sigaction(sig, &sa, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  Program_name = t_basename(argv[0]);
  int c;
  opterr = 0;
  while ((c = getopt(argc, argv, "+m:")) != -1) {
    if (c == 'm') {
      Initial_edit = std::atoi(optarg);
    } else {
      std::fprintf(stderr, "usage: %s program\n", Program_name);
      return 1;
    }
  }
  std::vector<char *> cmd;
  std::string shell;
  if (optind < argc) {
    for (int i = optind; i < argc; i++) cmd.push_back(argv[i]);
  } else {
    const char *s = std::getenv("SHELL");
    shell = s ? s : "sh";
    cmd.push_back(shell.data());
  }
  cmd.push_back(nullptr);

  if (!isatty(0) || !isatty(1)) {
    std::fprintf(stderr, "%s: stdin and stdout must be a terminal\n", Program_name);
    return 1;
  }
  if (tty_info_get(0, &Tty_original) < 0) {
    err_sys("%s: can't get original tty mode", Program_name);
    return 1;
  }
  suspended_tty = Tty_original;
  if (pipe2(Wake_pipe, O_CLOEXEC | O_NONBLOCK) < 0) {
    err_sys("%s: can't make a pipe", Program_name);
    return 1;
  }
  catch_signal(SIGCHLD, on_sigchld);
  signal(SIGPIPE, SIG_IGN);
  // A history write past the file-size limit fails (and is taken back)
  // instead of ending lineed and the session with SIGXFSZ; the child gets
  // the disposition lineed was started with.
  Xfsz_inherited = signal(SIGXFSZ, SIG_IGN);
  // Caught before the child starts: a child that fails at once sends
  // SIGTERM, which must end lineed through finish, not by default.
  catch_signal(SIGTERM, on_sigterm);
  int master = -1;
  pid_t pid = pty_fork(&master, cmd.data());
  master_fd = master;
  // The parent keeps its own descriptor of the slave: polling it makes the
  // terminal driver take in what was written to the master (pass.cpp).
  slave_fd = open(Slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  catch_signal(SIGWINCH, sig_trap_sigwinch);

  // The history file for the editing library.
  std::string hist = "S_CLHISTFILE=";
  if (!std::getenv("S_CLNOHIST")) {
    if (const char *h = std::getenv("S_CLHISTFILE")) {
      hist += h;
    } else if (const char *home = std::getenv("HOME"); home && *home) {
      hist += std::string(home) + "/." + t_basename(cmd[0]) + "_history";
    }
    // HOME unset: the empty name makes the library use a temporary history.
  }
  static std::string hist_env;
  hist_env = hist;
  putenv(hist_env.data());
  // With editing on from the start the history is opened now, before the
  // child's first prompt is shown: a history file that cannot be used is
  // then said above the prompt, not on the line the user types on.
  if (Initial_edit != 0) hist_open();

  Child_pid = pid;
  pass_all(master, 0);
  finish(0);
}
