// The pass loop: moves the user's input to the child (as edited lines, or
// byte by byte while editing is off) and the child's output to the user's
// terminal until the child has gone.  Editing follows the child's terminal:
// it steps aside while the child's terminal is raw, cbreak or not echoing
// (a full-screen program, a password prompt), and the user toggles it with
// the typed sequence "~~;1".  Interrupt, quit and suspend are forwarded to
// the child's process group; when the child stops, lineed restores the
// user's terminal and stops too, and continuing it continues both.
//
// The child's output reaches the terminal as it stands (its own terminal
// did the output processing); the user's input reaches the child whole, a
// line longer than its terminal keeps of a line fed in pieces (see
// child_feed).  After a suspend the prompt, and the line that was being
// edited, are written again.
//
// Handlers only record what happened and write a byte to a self-pipe that
// the loop waits on; everything else (reaping the child, suspending,
// restoring the terminal) happens in the main flow.
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lineed.h"
#include "wrapper.h"

namespace {

enum EnumChildState { CHILD_UNKNOWN = 0, CHILD_GONE = 1, CHILD_RUNNING = 2, CHILD_STOPPED = 3 };

constexpr char TOGGLE[] = "~~;1";
constexpr int TOGGLE_LEN = 4;
constexpr int INBUF = 256;
constexpr int OUTBUF = 4096;  // one packet read from the master

int Edit_on = 1;       // editing flag
int Edit_wanted = 1;   // the user's choice
int Pty_raw_or_cbreak = 0;
int Child_dead = 0;
int Child_suspended = 0;
bool Strip_newline = false;  // the echo of a line's newline is still to come
bool Resumed = false;        // continued after a stop: the prompt is to be written again
// Bytes fed to the child's terminal since the end of its last line (what
// its driver holds of the line being typed, at most).
int Child_partial = 0;
constexpr int PIECE = 1024;                  // the most of a line fed at a time
constexpr size_t TERMINAL_ROOM = 4096 - 64;  // a driver's line room, less a margin

char Hold[512];
int Hold_len = 0;

// What the loop last set on the user's terminal, so that a pass changes it
// only when needed: 0 none, 1 editing, 3 raw.
int Applied = 0;

void drain_wake_pipe() {
  char b[64];
  while (read(Wake_pipe[0], b, sizeof b) > 0) {
  }
}

int tty_raw(int fd) {
  struct termios t;
  if (tcgetattr(fd, &t) < 0) return -1;
  t.c_iflag &= ~(IGNPAR | PARMRK | INLCR | IGNCR | ICRNL | INPCK | ISTRIP | IUCLC | IXON);
  t.c_iflag |= BRKINT;
  t.c_oflag &= ~OPOST;
  t.c_cflag &= ~PARENB;
  t.c_lflag &= ~(ICANON | ISIG | XCASE);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) < 0) return -1;
  tcflow(fd, TCOON);
  return 0;
}

int tty_cooked(int fd) {
  struct termios t;
  const struct termios &o = Tty_original.attr;
  if (tcgetattr(fd, &t) < 0) return -1;
  t.c_iflag &= ~(IGNPAR | PARMRK | INLCR | IGNCR);
  t.c_iflag |= ICRNL | BRKINT;
  t.c_iflag = (t.c_iflag & ~(INPCK | ISTRIP | IUCLC | IXON)) | (o.c_iflag & (INPCK | ISTRIP | IUCLC | IXON));
  t.c_oflag = (t.c_oflag & ~OPOST) | (o.c_oflag & OPOST);
  t.c_cflag = (t.c_cflag & ~PARENB) | (o.c_cflag & PARENB);
  t.c_lflag |= ICANON;
  t.c_lflag = (t.c_lflag & ~(ISIG | XCASE)) | (o.c_lflag & (ISIG | XCASE));
  t.c_lflag &= ~ECHOCTL;
  for (int i = 0; i < NCCS && i < 32; i++) t.c_cc[i] = o.c_cc[i];
  return tcsetattr(fd, TCSANOW, &t);
}

int tty_mode_noedit(int fd) {
  struct termios t;
  if (tcgetattr(fd, &t) < 0) return -1;
  return ((t.c_lflag & ICANON) && (t.c_lflag & ECHO)) ? 0 : 1;
}

int tty_echo_get(int fd, int *flag) {
  struct termios t;
  if (tcgetattr(fd, &t) < 0) {
    err_sys("tty_echo_get/tcgetattr");
    return -1;
  }
  *flag = (t.c_lflag & ECHO) ? 1 : 0;
  return 0;
}

int tty_echo_set(int fd, int flag) {
  struct termios t;
  if (tcgetattr(fd, &t) < 0) {
    err_sys("tty_echo_set/tcgetattr");
    return -1;
  }
  if (flag)
    t.c_lflag |= ECHO;
  else
    t.c_lflag &= ~ECHO;
  if (tcsetattr(fd, TCSANOW, &t) < 0) {
    err_sys("tty_echo_set/tcsetattr");
    return -1;
  }
  return 0;
}

// Makes the terminal driver take in what was written to the master now
// (polling the slave runs the driver's pending input work).
void settle_input() {
  if (slave_fd >= 0) {
    struct pollfd p = {slave_fd, POLLIN, 0};
    poll(&p, 1, 0);
  }
}

// True when the child's disposition of sig is the default action.
bool child_default_action(int sig) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(Child_pid));
  FILE *f = std::fopen(path, "r");
  if (!f) return false;
  unsigned long long caught = 0, ignored = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "SigCgt:", 7) == 0) caught = std::strtoull(line + 7, nullptr, 16);
    if (std::strncmp(line, "SigIgn:", 7) == 0) ignored = std::strtoull(line + 7, nullptr, 16);
  }
  std::fclose(f);
  unsigned long long bit = 1ULL << (sig - 1);
  return !(caught & bit) && !(ignored & bit);
}

// Sends a signal to the child's process group.  The child leads a session
// of its own, so its process group is orphaned and the kernel discards a
// suspend signal whose action is the default: such a child is stopped with
// SIGSTOP, which is what the suspend key means to it.
void forward_signal(int sig) {
  if (Child_pid <= 0) return;
  if (sig == SIGTSTP && child_default_action(SIGTSTP)) sig = SIGSTOP;
  kill(-Child_pid, sig);
}

int handle_signal_general(int, int sig) {
  // Typed at a terminal, interrupt and quit also empty its input: what the
  // child's driver holds of a long line already fed in pieces must not be
  // joined to the next line typed.  The driver does the same for the keys
  // it reads itself, unless its NOFLSH flag is set.
  struct termios t;
  if ((sig == SIGINT || sig == SIGQUIT) && slave_fd >= 0 && tcgetattr(slave_fd, &t) == 0 &&
      !(t.c_lflag & NOFLSH)) {
    tcflush(slave_fd, TCIFLUSH);
    Child_partial = 0;
  }
  forward_signal(sig);
  return 0;
}

EnumChildState check_child_state() {
  int status;
  pid_t r = waitpid(Child_pid, &status, WNOHANG | WUNTRACED);
  if (r < 0) return errno == ECHILD ? CHILD_GONE : CHILD_RUNNING;
  if (r == 0) return CHILD_RUNNING;
  if (WIFSTOPPED(status)) {
    int s = WSTOPSIG(status);
    return (s == SIGTSTP || s == SIGSTOP) ? CHILD_STOPPED : CHILD_RUNNING;
  }
  if (WIFEXITED(status) || WIFSIGNALED(status)) return CHILD_GONE;
  return CHILD_RUNNING;
}

// Restores the user's terminal and stops; when continued, puts back the
// terminal as it was and continues the child.
void handle_child_stop() {
  if (Child_suspended) return;
  Child_dead = 0;
  if (tty_info_get(0, &suspended_tty) < 0) {
    err_sys("lineed: can't get tty mode");
    finish(1);
  }
  if (tcsetattr(0, TCSANOW, &Tty_original.attr) < 0) {
    err_sys("lineed: can't restore original tty mode");
    finish(1);
  }
  Child_suspended = 1;
  std::fflush(stderr);
  kill(getpid(), SIGSTOP);
  // Continued (the shell's fg): the terminal as it was, then the child.
  if (tcsetattr(0, TCSANOW, &suspended_tty.attr) < 0) {
    err_sys("can't restore tty mode");
    finish(1);
  }
  if (Child_pid > 0) kill(-Child_pid, SIGCONT);
  Child_suspended = 0;
  // The window may have changed meanwhile.
  struct winsize ws;
  if (ioctl(0, TIOCGWINSZ, &ws) == 0 && ws.ws_col != 0) {
    Tty_original.ws = ws;
    ioctl(master_fd, TIOCSWINSZ, &ws);
  }
}

int handle_fd_stdout(int master);

// Writes all bytes to the master: 0, or -1 when a write failed.
int put_all(int master, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(master, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return -1;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// Waits until the child's terminal has room for need more bytes of input
// beside what its driver holds unread, showing the child's output
// meanwhile (a child that writes as it reads must not wait on lineed).
// False when the rest is not to be fed: a signal to forward, the child
// changed state or has gone, an end was asked.
bool wait_for_room(int master, size_t need) {
  for (;;) {
    int unread = 0;
    if (slave_fd < 0 || ioctl(slave_fd, FIONREAD, &unread) < 0) return true;
    if (unread == 0 || static_cast<size_t>(unread) + need <= TERMINAL_ROOM) return true;
    if (progdone || Child_event || Term_requested || Child_dead || master_fd < 0) return false;
    struct pollfd p[2] = {{master, POLLIN | POLLPRI, 0}, {Wake_pipe[0], POLLIN, 0}};
    int r = poll(p, 2, 20);
    if (r > 0 && (p[1].revents & POLLIN)) drain_wake_pipe();
    if (r > 0 && (p[0].revents & (POLLIN | POLLPRI)) && handle_fd_stdout(master) < 0) return false;
  }
}

// Feeds bytes to the child's terminal.  While it reads lines (canonical
// mode) its driver keeps at most 4095 bytes of a line and drops what comes
// beyond them without a word, so no line is let grow that long there: a
// long line goes in pieces of at most PIECE bytes, each handed over to the
// child with the terminal's end-of-file character (which ends a read
// without ending the line, once the line holds a byte), and each only once
// the driver has room for it.  With literal (an edited line, each byte of
// it meant as text) the bytes the driver would act on (erase, kill,
// interrupt, ...) go with its literal-next character before them; the
// line's final newline ends it as usual.
int child_feed(int master, const char *data, int len, bool literal) {
  if (len <= 0) return 0;
  struct termios t;
  if (tcgetattr(master, &t) < 0 || !(t.c_lflag & ICANON)) {
    Child_partial = 0;  // no lines: nothing is cut
    return put_all(master, data, static_cast<size_t>(len));
  }
  const cc_t off = _POSIX_VDISABLE;
  auto is = [&](unsigned char c, int which) { return t.c_cc[which] != off && c == t.c_cc[which]; };
  const bool iexten = t.c_lflag & IEXTEN, isig = t.c_lflag & ISIG;
  // Bytes that end the line in the driver (or empty it), and bytes it acts on.
  auto ends_line = [&](unsigned char c) {
    return c == '\n' || (c == '\r' && (t.c_iflag & ICRNL) && !(t.c_iflag & IGNCR)) || is(c, VEOL) ||
           is(c, VEOL2) || is(c, VEOF) || is(c, VKILL) ||
           (isig && (is(c, VINTR) || is(c, VQUIT) || is(c, VSUSP)));
  };
  auto special = [&](unsigned char c) {
    return ends_line(c) || c == '\r' || is(c, VERASE) ||
           (iexten && (is(c, VWERASE) || is(c, VREPRINT) || is(c, VLNEXT) || is(c, VDISCARD))) ||
           ((t.c_iflag & IXON) && (is(c, VSTART) || is(c, VSTOP)));
  };
  const bool quoting = literal && iexten && t.c_cc[VLNEXT] != off;
  const bool can_push = t.c_cc[VEOF] != off;
  std::string piece;
  bool last_plain = false;  // the last byte fed is text of the line
  auto send = [&]() {
    if (piece.empty()) return 0;
    if (!wait_for_room(master, piece.size() + static_cast<size_t>(Child_partial) + 8)) {
      piece.clear();
      return 1;  // the rest is not fed
    }
    int r = put_all(master, piece.data(), piece.size());
    settle_input();
    piece.clear();
    return r;
  };
  int partial = Child_partial;  // bytes of the line already in the driver when the piece goes
  for (int i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    bool final_newline = i == len - 1 && c == '\n';
    if (quoting && special(c) && !final_newline) {
      piece.push_back(static_cast<char>(t.c_cc[VLNEXT]));
      piece.push_back(static_cast<char>(c));
      partial++;
      last_plain = true;
    } else if (ends_line(c)) {
      piece.push_back(static_cast<char>(c));
      partial = 0;
      last_plain = false;
    } else {
      piece.push_back(static_cast<char>(c));
      if (special(c)) {
        last_plain = false;  // erase and the like: the line may even be empty now
      } else {
        partial++;
        last_plain = true;
      }
    }
    if (partial >= PIECE && last_plain && can_push) {
      piece.push_back(static_cast<char>(t.c_cc[VEOF]));
      partial = 0;
      last_plain = false;
      int r = send();
      if (r != 0) return r < 0 ? -1 : 0;
      Child_partial = 0;
    } else if (piece.size() >= 2 * PIECE) {
      int r = send();
      if (r != 0) return r < 0 ? -1 : 0;
      Child_partial = partial;
    }
  }
  int r = send();
  if (r == 0) Child_partial = partial;
  return r < 0 ? -1 : 0;
}

// Writes user input to the child.  With echo_off (an edited line, already
// shown by the editor) the child's terminal must not echo it.  The text is
// written with the child's echo off and taken in by the driver at once; the
// echo is switched back on before the final newline is written, so the
// child, which wakes only at the newline (or at each piece of a long
// line), never sees its echo off after its line (a child that saves its
// terminal state right after reading a line keeps the right one).  The
// newline's own echo is dropped from the child's output.
int write_to_pty(int master, const char *data, int len, int echo_off) {
  int echo = 0;
  if (echo_off) {
    if (tty_echo_get(master, &echo) < 0) return -1;
    if (echo && tty_echo_set(master, 0) < 0) return -1;
  }
  bool suspend = false;
  if (len > 0 && static_cast<unsigned char>(data[len - 1]) == Tty_original.attr.c_cc[VSUSP] &&
      Tty_original.attr.c_cc[VSUSP] != _POSIX_VDISABLE) {
    len--;
    suspend = true;
  }
  bool newline_apart = echo && len > 0 && data[len - 1] == '\n';
  int text = newline_apart ? len - 1 : len;
  int result = child_feed(master, data, text, echo_off != 0);
  if (echo) {
    settle_input();
    if (tty_echo_set(master, 1) < 0) result = -1;
  }
  if (newline_apart) {
    if (put_all(master, data + text, 1) < 0) result = -1;
    Child_partial = 0;
    Strip_newline = true;
  }
  if (suspend && Child_pid >= 1) forward_signal(SIGTSTP);
  return result;
}

int handle_stdin_fd(int master) {
  char in[INBUF];
  int n;
  if (Edit_on) {
    n = kread(0, in, INBUF);
    if (n < 0) {
      std::fprintf(stderr, "lineed: kread error from stdin\n");
      finish(1);
    }
    if (n == 0) {
      if (progdone) {
        handle_signal_general(master, progdone);
        progdone = 0;
        return 0;
      }
      if (e_wakeup) return 0;  // the child changed state or an end was asked
      // End of input: the child's terminal gets its end-of-file character,
      // behind the lines typed ahead, so that the child still reads, runs
      // and shows them before it sees the end (closing the terminal would
      // hang it up with them unread and its answers unshown).
      // The user's terminal itself gone (hung up): the child's terminal is
      // closed, as there is no one left to type.
      struct pollfd in_fd = {0, POLLIN, 0};
      bool gone = poll(&in_fd, 1, 0) > 0 && (in_fd.revents & (POLLHUP | POLLERR | POLLNVAL));
      struct termios t;
      if (!gone && tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) && t.c_cc[VEOF] != _POSIX_VDISABLE) {
        char eof[2] = {static_cast<char>(t.c_cc[VEOF]), static_cast<char>(t.c_cc[VEOF])};
        int r = put_all(master, eof, Child_partial > 0 ? 2 : 1);  // a line in pieces is ended first
        Child_partial = 0;
        Hold_len = 0;
        return r < 0 ? -1 : 0;
      }
      close(master);
      master_fd = -1;
    }
  } else {
    ssize_t r = read(0, in, INBUF);
    if (r < 0 && errno == EINTR) return 0;
    if (r <= 0) {
      err_sys("lineed: read error from stdin");
      finish(1);
    }
    n = static_cast<int>(r);
  }
  if (n > 0) {
    if (Hold_len + n > static_cast<int>(sizeof Hold)) {  // cannot be a toggle any more
      if (master_fd >= 0 && write_to_pty(master, Hold, Hold_len, Edit_on) < 0) return -1;
      Hold_len = 0;
    }
    std::memcpy(Hold + Hold_len, in, static_cast<size_t>(n));
    Hold_len += n;
  }
  int start = 0;
  int k = 0;
  while (k < Hold_len && k < TOGGLE_LEN && Hold[k] == TOGGLE[k]) k++;
  if (k == Hold_len && k < TOGGLE_LEN && Hold_len > 0) return 0;  // may still become the toggle
  if (k == TOGGLE_LEN) {
    if (opt_flag != 0) {
      Edit_wanted ^= 1;
      Edit_on = Edit_wanted;
    }
    start = TOGGLE_LEN;
  }
  int rest = Hold_len - start;
  Hold_len = 0;
  if (rest > 0 && master_fd >= 0) {
    if (write_to_pty(master, Hold + start, rest, Edit_on) < 0) return -1;
  }
  return 0;
}

int check_fd_mode(int master) {
  int m = tty_mode_noedit(master);
  if (m < 0) return -1;
  if (m != Pty_raw_or_cbreak) {
    Pty_raw_or_cbreak = m;
    Child_partial = 0;  // a change of mode hands the driver's line over
    if (opt_flag != 0) Edit_on = m ? 0 : Edit_wanted;
  }
  return 0;
}

// Writes the child's output to the user's terminal completely.
void show_data(const char *p, size_t left) {
  while (left > 0) {
    ssize_t w = write(1, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err_sys("lineed: write error to stdout");
      finish(1);
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
}

// Reads one packet from the master into out (the control byte, then the
// data) and returns its data: the bytes to show, after the echo of an
// edited line's newline is taken out.  Nothing read: -1.
ssize_t read_packet(int master, char *out, size_t size) {
  ssize_t n = read(master, out, size);
  if (n <= 0) return -1;
  if (out[0] != 0) return 0;  // flush and stop/start notices: nothing shown
  if (Strip_newline && n > 1) {  // the echo of an edited line's newline
    char *nl = static_cast<char *>(std::memchr(out + 1, '\n', static_cast<size_t>(n - 1)));
    if (nl) {
      char *from = (nl > out + 1 && nl[-1] == '\r') ? nl - 1 : nl;
      std::memmove(from, nl + 1, static_cast<size_t>(out + n - nl - 1));
      n -= static_cast<ssize_t>(nl + 1 - from);
      Strip_newline = false;
    }
  }
  return n - 1;
}

// The user's terminal with its output processing off for as long as the
// child's output is written.  The child's own terminal has done that
// processing already (its flags are the user's), and a second pass would
// change the bytes (each "\r\n" would become "\r\r\n") and cost a
// write of its own for every line end.
class plain_output {
 public:
  plain_output() {
    if (tcgetattr(1, &saved_) == 0 && (saved_.c_oflag & OPOST)) {
      struct termios t = saved_;
      t.c_oflag &= ~OPOST;
      changed_ = tcsetattr(1, TCSANOW, &t) == 0;
    }
  }
  ~plain_output() {
    if (changed_) tcsetattr(1, TCSANOW, &saved_);
  }
  plain_output(const plain_output &) = delete;
  plain_output &operator=(const plain_output &) = delete;

 private:
  struct termios saved_;
  bool changed_ = false;
};

// Shows the child's output: packets that are waiting are taken in one go
// (while the user types nothing), so a stream of output costs one round of
// the loop, not one per packet.  Each packet is written as it comes, which
// keeps the child, lineed and the terminal's reader working side by side.
// The child's terminal mode is looked at once the packets are shown.
int handle_fd_stdout(int master) {
  char packet[OUTBUF + 1];
  plain_output plain;
  for (int burst = 0;; burst++) {
    ssize_t n = read_packet(master, packet, OUTBUF);
    if (n < 0) {
      if (burst == 0) return Child_dead ? -1 : 0;
      break;
    }
    show_data(packet + 1, static_cast<size_t>(n));
    e_setup_prime_bytes(packet + 1, static_cast<size_t>(n));
    if (burst >= 256 || progdone) break;
    struct pollfd p[2] = {{master, POLLIN | POLLPRI, 0}, {0, POLLIN, 0}};
    if (poll(p, 2, 0) <= 0 || (p[1].revents & POLLIN) || !(p[0].revents & (POLLIN | POLLPRI))) break;
  }
  check_fd_mode(master);
  return 0;
}

// Shows what the child wrote before it ended (reading the master takes in
// output still on its way).
void drain_output(int master) {
  if (master_fd < 0) return;
  for (int i = 0; i < 4096; i++) {
    struct pollfd p = {master, POLLIN | POLLPRI, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLPRI))) break;
    if (handle_fd_stdout(master) < 0) break;
  }
}

// Sets the user's terminal for the current editing flag (only on a change).
// Both styles edit in the raw state (vi too: its alternate state, the
// terminal driver's own line editing, would drop what goes beyond the
// 4095 bytes the driver keeps of a line).
void set_modes() {
  int want = Edit_on ? 1 : 3;
  if (want == Applied) {
    if (Edit_on) e_setraw(0);
    return;
  }
  if (Edit_on) {
    e_setcooked(0);
    if (tty_cooked(0) < 0) {
      err_sys("%s: can't set tty mode to cooked", Program_name);
      finish(1);
    }
    if (tty_echo_set(0, 1) < 0) {
      err_sys("%s: can't set echo on stdin on", Program_name);
      finish(1);
    }
    e_setraw(0);
  } else {
    e_setcooked(0);
    if (tty_raw(0) < 0) {
      err_sys("%s: can't set tty mode to raw", Program_name);
      finish(1);
    }
    if (tty_echo_set(0, 0) < 0) {
      err_sys("%s: can't set echo on stdin off", Program_name);
      finish(1);
    }
  }
  Applied = want;
}

// After lineed and its child were continued (the shell's fg), the screen
// shows what the shell wrote: the prompt is written again, and the line
// that was being edited comes back with it (the editor draws it).
void redraw_after_resume(int master) {
  if (!Edit_on) return;  // a full-screen program redraws itself
  const char *prompt = e_prime_prompt();
  if (*prompt) {
    plain_output plain;
    show_data("\r", 1);
    show_data(prompt, std::strlen(prompt));
  }
  if (e_line_kept()) handle_stdin_fd(master);
}

void pass_loop(int master) {
  for (;;) {
    if (Child_dead) return;
    if (Term_requested) finish(1);
    set_modes();
    // The child's state: reaped here, in the main flow.
    Child_event = 0;
    e_wakeup = 0;
    switch (check_child_state()) {
      case CHILD_GONE:
        Child_dead = 1;
        drain_output(master);
        return;
      case CHILD_STOPPED:
        e_setcooked(0);
        handle_child_stop();
        Applied = 0;
        Resumed = true;
        continue;
      default:
        break;
    }
    if (Usr2_requested) {
      Usr2_requested = 0;
      e_setcooked(0);
      handle_child_stop();
      Applied = 0;
      Resumed = true;
      continue;
    }
    if (Resumed) {
      Resumed = false;
      redraw_after_resume(master);
      continue;
    }
    fd_set rd, ex;
    FD_ZERO(&rd);
    FD_ZERO(&ex);
    int top = Wake_pipe[0];
    FD_SET(Wake_pipe[0], &rd);
    if (master_fd >= 0) {
      FD_SET(master_fd, &rd);
      FD_SET(master_fd, &ex);
      if (master_fd > top) top = master_fd;
    }
    if (!Child_dead) FD_SET(0, &rd);
    struct timeval tv = {0, 200000};
    // Keys the editor read ahead with the last line are used at once, as
    // typed input: nothing more may come from the terminal to wake the loop.
    struct timeval now = {0, 0};
    bool ahead = Edit_on && !Child_dead && master_fd >= 0 && e_keys_waiting() > 0;
    // Without the master (end of input sent) wait for the child to end.
    int r = select(top + 1, &rd, nullptr, &ex, ahead ? &now : master_fd >= 0 ? nullptr : &tv);
    if (ahead && r >= 0) FD_SET(0, &rd);
    int saved = errno;
    if (progdone) {
      handle_signal_general(master, progdone);
      progdone = 0;
      continue;
    }
    if (r < 0) {
      if (Child_dead || saved == EBADF) return;
      if (saved == EINTR) continue;
      errno = saved;
      err_sys("%s: select error; but not EINTR", Program_name);
      finish(1);
    }
    if (FD_ISSET(Wake_pipe[0], &rd)) drain_wake_pipe();
    if (Term_requested || Child_event) continue;
    bool mex = master_fd >= 0 && FD_ISSET(master_fd, &ex);
    bool mrd = master_fd >= 0 && FD_ISSET(master_fd, &rd);
    if (!mex && FD_ISSET(0, &rd)) {
      if (handle_stdin_fd(master) < 0 && Child_dead) return;
      continue;  // modes are set again before the child's output is read
    }
    // The editor's raw state is kept while output is shown: with the
    // driver's echo off there, keys typed ahead while output streams are
    // shown once, by the editor.
    if (mrd || mex) {
      if (handle_fd_stdout(master) < 0 && Child_dead) return;
    }
  }
}

void sig_progdone(int sig) {
  progdone = sig;
  wake_loop();
}

void sig_trap_sigusr2(int) {
  Usr2_requested = 1;
  e_wakeup = 1;
  wake_loop();
}

void catch_signal(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void pass_all(int master, int) {
  opt_flag = get_editor_type();
  Edit_on = Edit_wanted = Initial_edit;
  pty_pkt_enable(master);
  catch_signal(SIGTSTP, sig_progdone);
  catch_signal(SIGINT, sig_progdone);
  catch_signal(SIGQUIT, sig_progdone);
  catch_signal(SIGUSR2, sig_trap_sigusr2);
  pass_loop(master);
}
