/*
 * stubs.cpp — the entries the terminal and file device modules answer in
 * the same simple way: the pipe read, the text menu, hooks, refusals of
 * brushing and spinning, and the message sinks (all on standard error).
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../framework/framework.h"
#include "core/utf8.h"

namespace {
void line(const char *text) {
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
}

/* A menu text as the terminal is to show it: a control character (C0, DEL,
 * C1, or a lone byte that a terminal would take for one) is written as '?'
 * and a tab as a blank, so that an item cannot erase the screen, switch the
 * terminal's mode or make it answer; UTF-8 characters stay whole. */
std::string shown(const char *text) {
  std::string out;
  const unsigned char *b = reinterpret_cast<const unsigned char *>(text ? text : "");
  size_t n = std::strlen(reinterpret_cast<const char *>(b));
  for (size_t i = 0; i < n;) {
    uint32_t cp;
    size_t len = utf8::next_char(b + i, n - i, &cp);
    if (len == 0) cp = b[i], len = 1;  // a lone byte: Latin-1
    if (cp == '\t') out += ' ';
    else if (cp < 32 || (cp >= 127 && cp < 160)) out += '?';
    else out.append(reinterpret_cast<const char *>(b + i), len);
    i += len;
  }
  return out;
}
}  // namespace

extern "C" {

long my_read(int fd, void *buffer, long count) { return (long)read(fd, buffer, (size_t)count); }

f_int zmenuz(char **items, f_int count) {
  FILE *tty = std::fopen("/dev/tty", "r");
  FILE *in = tty ? tty : stdin;
  std::fprintf(stderr, "%s\n", shown(items[0]).c_str());
  for (f_int i = 1; i < count; i++) std::fprintf(stderr, "%ld: %s\n", (long)i, shown(items[i]).c_str());
  f_int choice = 0;
  for (;;) {
    std::fputs("Selection: ", stderr);
    std::fflush(stderr);
    char buf[80];
    if (!std::fgets(buf, sizeof buf, in)) {
      std::clearerr(in);
      choice = 0;
      break;
    }
    char *end;
    long v = std::strtol(buf, &end, 10);
    if (end != buf) {
      while (*end == ' ' || *end == '\t' || *end == '\n') end++;
      if (!*end && v >= 0 && v < count) {
        choice = v;
        break;
      }
    }
    buf[std::strcspn(buf, "\n")] = '\0';
    f_int found = 0;
    for (f_int i = 1; i < count && !found; i++)
      if (items[i] && !ichcom_(buf, items[i])) found = i;
    if (found) {
      choice = found;
      break;
    }
    line("Enter an item from the menu, or 0 to exit");
  }
  if (tty) std::fclose(tty);
  return choice;
}

void zhookz_(f_int *type, float *, f_int *, float *, f_int *) {
  std::fprintf(stderr, "hook not implemented for this device (type=%ld)\n", (long)*type);
}

void zbrshz_(float *, f_int *, f_int *, f_int *, f_int *, int64_t *, char *, int64_t *, char *, int64_t *, int64_t *,
             int64_t *count, int64_t) {
  dmstat_("You cannot brush with this device driver.");
  *count = 0;
}

void zspinz_(float *, f_int *, f_int *, int64_t *, char *, char, int64_t *, int64_t) {
  dmstat_("This device driver does not support spinning.");
}

void ps_optchange(void) {}
void dmstat_(const char *text) { line(text); }
void dmerro_(const char *text) { line(text); }
void dmprog_(const char *text) { line(text); }
void dmfatl_(const char *text) { line(text); }
void dmdiag_(const char *text) { line(text); }
void fabort_(void) { std::abort(); }
}
