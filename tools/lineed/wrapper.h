// State of the pseudo-terminal wrapper shared by its start-up (main.cpp)
// and its pass loop (pass.cpp).
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include <csignal>

// A terminal's attributes and window size.
struct tty_info {
  struct termios attr;
  struct winsize ws;
};

extern tty_info Tty_original;
extern tty_info suspended_tty;
extern int master_fd;
extern int slave_fd;  // the parent's own descriptor of the slave (see pass.cpp)
extern pid_t Child_pid;
extern const char *Program_name;
extern int Initial_edit;

// Flags and the self-pipe through which the signal handlers reach the loop.
extern volatile sig_atomic_t Term_requested;
extern volatile sig_atomic_t Child_event;
extern volatile sig_atomic_t Usr2_requested;
extern int Wake_pipe[2];
void wake_loop();

[[noreturn]] void finish(int status);
void err_sys(const char *fmt, ...);
int tty_info_get(int fd, tty_info *t);
int tty_info_set(int fd, const tty_info *t);
void pass_all(int master, int restart);
// Packet mode on the master: each read gives a control byte, then data.
int pty_pkt_enable(int master);
