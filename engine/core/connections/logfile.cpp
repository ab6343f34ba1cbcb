/*
 * logfile.cpp — the session log named by the environment variable
 * S_LOGFILE.  Each line is appended by opening the file, writing the line
 * ("%7s: %s", tag right-aligned in seven characters) and closing it again,
 * so the log is complete at every moment and a change of S_LOGFILE takes
 * effect at the next line.  With verbose logging on, the line is also
 * printed on the standard output stream.  A log that cannot be opened (a
 * folder that does not exist, one the user may not write) is said once, on
 * the standard error stream, and the session goes on without it.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <stdlib.h>
#include <string.h>

#include "core/connections/console.h"
#include "core/connections/host_services.h"

namespace {
S_newio_FILE *cur_logfile = nullptr;  // open only while one line is written

void print_line(S_newio_FILE *stream, const char *tag, const char *text) {
  S_newio_fprintf(stream, "%7s: %s", tag, text);
  size_t n = strlen(text);
  if (n == 0 || text[n - 1] != '\n') S_newio_fprintf(stream, "\n");
}
}  // namespace

S_newio_FILE *S_open_logfile(void) {
  const char *path = getenv("S_LOGFILE");
  if (path == nullptr || *path == '\0') return nullptr;
  if (cur_logfile == nullptr) {
    // The log holds what the user typed: a new log is readable by its owner only.
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
      // asked for and not kept: the user is told, once
      static bool told = false;
      if (!told) {
        told = true;
        const char *why = strerror(errno);
        if (S_newio_stderr == nullptr) S_newio_initialize();
        S_newio_fprintf(S_newio_stderr,
                        "Warning: Cannot open file \"%s\" for writing (%s): the session log that S_LOGFILE names "
                        "is not kept\n",
                        path, why);
        S_newio_fflush(S_newio_stderr);
      }
      return nullptr;
    }
    cur_logfile = S_newio_fdopen(fd, "a");
    if (cur_logfile == nullptr) close(fd);
  }
  return cur_logfile;
}

void S_close_logfile(void) {
  if (cur_logfile == nullptr) return;
  S_newio_fclose(cur_logfile);
  cur_logfile = nullptr;
}

void S_write_log_line(const char *tag, const char *text) {
  if (tag == nullptr) tag = "";
  if (text == nullptr) text = "";
  S_newio_FILE *log = S_open_logfile();
  if (log != nullptr) {
    print_line(log, tag, text);
    S_close_logfile();
  }
  if (s_verbose) {
    if (S_newio_stdout == nullptr) S_newio_initialize();
    print_line(S_newio_stdout, tag, text);
  }
}

void S_log_cat(char **tag, char **text) {
  S_write_log_line(tag ? *tag : nullptr, text ? *text : nullptr);
}

void S_log_output_file(const char *kind, const char *path) {
  if (kind == nullptr) kind = "";
  if (path == nullptr) path = "";
  long size = S_file_size(path);
  const char *real = S_internal_realpath(path);
  char line[2048];
  if (size >= 0 && real != nullptr)
    snprintf(line, sizeof line, "Created %s output file \"%s\" (%ld bytes)", kind, real, size);
  else if (size < 0 && real == nullptr)
    snprintf(line, sizeof line, "Failed to create %s output file \"%s\"", kind, path);
  else
    snprintf(line, sizeof line, "Apparently created %s output file \"%s\" but cannot find it",
             kind, real ? real : path);
  S_write_log_line("Note", line);
}
