/*
 * audit.cpp — the audit file: an append-only text record of the session
 * (its start and end, objects read, stored and removed, errors, stamps).
 *
 * The file is opened by S code (s_set_audit) and stays open for the
 * process.  It is created readable and writable by its owner only: it
 * records what the user did and read.  Database lines are written only
 * while the audit level is above 0.
 */
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/connections/clipboard.h"
#include "core/databases/fd_reserve.h"
#include "core/connections/connection.h"
#include "core/connections/host_services.h"
#include "core/connections/newio.h"
#include "core/evaluator/match.h"
extern "C" const char *S_get_prog_name(void);
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"

extern "C" {
S_EXPORT s_object *s_set_audit(s_object *name);
S_EXPORT void SetAuditLevel(long level);
S_EXPORT int *SetBootingFlag(int flag);
S_EXPORT void audit_db_line(const char *verb, const char *dir, const char *name, const char *path);
S_EXPORT void audit_end_session(void);
S_EXPORT void stamp_audit(char **text);
}
extern "C" s_object *S_version(s_object *, s_object *, s_evaluator *ev);

namespace {
bool audit_opened_once = false;

/* The connection record that lets S code write to the audit file (a file
 * connection in mode "a" on the audit stream).  The stream is not marked as
 * opened through S, so closing the connection from S is refused rather than
 * closing the audit file under the engine. */
s_connection *audit_con = nullptr;

void forget_audit_connection(s_evaluator *ev) {
  if (!audit_con) return;
  s_connection *c = audit_con;
  audit_con = nullptr;
  inode_forget(c);
  long tag = c->wtag;
  if (c->wfd >= 0) clear_fd_tag(c->wfd, ev);
  if (tag > 0 && connection_table_entry(tag) == c) connection_table_remove(tag);
}

void register_audit_connection(int fd, const char *name, s_evaluator *ev) {
  connections_ready(ev);
  forget_audit_connection(ev);
  s_connection *con = new_s_connection(ev);
  con->type = s_file_class;
  con->description = const_cast<char *>(make_name(name, ev)->text);
  con->wfd = fd;
  con->wfile = S_newio_audit_file;
  con->posix_mode = a_mode;
  con->mode = CON_WRITE | CON_APPEND | CON_CREAT;
  con->prompt = NEVER_PROMPT;
  con->sbuf = static_cast<struct stat *>(S_ok_calloc(1, sizeof(struct stat), ev));
  if (fstat(fd, con->sbuf) != 0) con->sbuf->st_ino = 0;
  s_connection *s = update_connection(con, CON_WRITE, ev);
  if (s != con) S_ok_free(con, ev);
  s->mode = CON_WRITE | CON_APPEND | CON_CREAT;
  s->cur_mode = 2;
  if (s->sbuf && s->sbuf->st_ino) inode_enter(s, -1, ev);
  audit_con = s;
}
}  // namespace

s_object *s_set_audit(s_object *name) {
  s_evaluator *ev = S_evaluator;
  long level = ev->_S_options ? ev->_S_options->S_audit_level : -1;
  s_object *n = coevec(name, S_MODE_CHARACTER, 1, 1, ev);
  const char *text = n->length > 0 && n->value.Char[0] ? n->value.Char[0] : "";
  if (level >= 0 || is_ui_app("tovan+gui")) {
    std::free(audit_filename);
    audit_filename = strdup(text);
  }
  if (level < 0) return blt_in_FALSE;
  bool first = !audit_opened_once;
  int fd = db_open(text, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  FILE *f = fd >= 0 ? fdopen(fd, "a") : nullptr;
  if (!f) {
    if (fd >= 0) close(fd);
    S_warning_ev(ev, "Cannot open audit file (\"%s\")", text);
    std::free(audit_filename);
    audit_filename = nullptr;
    return blt_in_FALSE;
  }
  if (first) {
    struct stat st;
    long max = ev->_S_options ? ev->_S_options->Max_audit : 500000;
    if (fstat(fd, &st) == 0 && st.st_size >= max)
      S_warning_ev(ev, "Audit file is %ld characters long.\nRun shell command \"%s TRUNC_AUDIT\" to truncate it.",
                   static_cast<long>(st.st_size), S_get_prog_name());
    std::time_t now = std::time(nullptr);
    s_object *version = S_version(nullptr, nullptr, ev);
    std::fprintf(f, "#~New session: Version: %s, Time: %s", version->value.Char[0], std::ctime(&now));
    std::fflush(f);
    audit_opened_once = true;
  }
  if (audit_file) {
    if (S_newio_audit_file) S_newio_fflush(S_newio_audit_file);
    std::fclose(audit_file);
  }
  forget_audit_connection(ev);
  audit_file = f;
  S_newio_audit_file = S_newio_assoc_with_stdfile(f);
  register_audit_connection(fd, text, ev);
  return blt_in_TRUE;
}

void SetAuditLevel(long level) {
  if (S_evaluator && S_evaluator->_S_options) S_evaluator->_S_options->S_audit_level = static_cast<int>(level);
}

int *SetBootingFlag(int flag) {
  booting_S = flag;
  return &booting_S;
}

void audit_db_line(const char *verb, const char *dir, const char *name, const char *path) {
  s_evaluator *ev = S_evaluator;
  if (!audit_file || !ev || !ev->_S_options || ev->_S_options->S_audit_level <= 0) return;
  long mtime = 0;
  struct stat st;
  if (path && stat(path, &st) == 0) mtime = static_cast<long>(st.st_mtime);
  if (S_newio_audit_file) S_newio_fflush(S_newio_audit_file);
  std::fprintf(audit_file, "#~%s \"%s/%s\" %ld\n", verb, dir ? dir : "", name ? name : "", mtime);
  std::fflush(audit_file);
}

void stamp_audit(char **text) {
  if (!audit_file || !text || !*text) return;
  if (S_newio_audit_file) S_newio_fflush(S_newio_audit_file);
  std::fprintf(audit_file, "#~stamp %s\n", *text);
  std::fflush(audit_file);
}

void audit_end_session(void) {
  if (!audit_file) return;
  if (S_newio_audit_file) S_newio_fflush(S_newio_audit_file);
  std::fprintf(audit_file, "#~End session: Time: %ld; Process: %ld\n", static_cast<long>(std::time(nullptr)),
               static_cast<long>(getpid()));
  forget_audit_connection(S_evaluator);
  std::fclose(audit_file);
  audit_file = nullptr;
  S_newio_audit_file = nullptr;
}
