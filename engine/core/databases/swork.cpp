/*
 * swork.cpp — choosing the session's working directory for files.
 *
 * Files the session makes for itself (unique temporary names, the echo
 * fifos) go into init_swork: the directory of the database at search
 * position 1 when that is a directory database, else the directory named
 * by S_TMPDIR, with a warning; without either the session cannot write
 * files and ends.  Whenever the choice changes, the "<temporary>"
 * description is made and the evaluator gets a fresh error file.
 */
#include "core/databases/fd_reserve.h"
#include "core/databases/swork.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <string>

#include "core/connections/connection.h"
#include "core/connections/error_text.h"
#include "core/databases/db_table.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"

char *init_swork = nullptr;

namespace {

// True for a stream messages go to: the one in effect, or the standard
// message connection's own (the bottom of its sink stack), which a sink
// or echo may have replaced for the time being.
bool message_stream(S_newio_FILE *s, s_evaluator *ev) {
  if (s == S_newio_stderr || s == ev->_S_stderr) return true;
  connection_save *c = ev->_save_streams[2];
  while (c && c->next) c = c->next;
  return c && c->con && c->con->wfile == s;
}

// Closes the evaluator's error file (unless it is a message stream) and
// installs a new scratch stream.
void make_error_file(s_evaluator *ev) {
  if (ev->_error_file && !message_stream(ev->_error_file, ev)) S_newio_fclose(ev->_error_file);
  ev->_error_file = s_make_temp_file(ev);
}

// Set once the session was told it has no working data (at its start).
bool told_no_working_data = false;

// The path of the directory database at search position 1, or "".
std::string working_directory(s_evaluator *ev) {
  if (ev->_search_data_index && ev->_end_search_data > 0) {
    s_db_entry *db = db_entry(ev->_search_data_index[0]);
    if (db && db->type == S_DB_DIRECTORY && db->path) return db->path;
  }
  return "";
}

}  // namespace

void set_init_swork(s_evaluator *ev) {
  std::string before = init_swork ? init_swork : "";
  std::string chosen = working_directory(ev);
  struct stat st;
  if (chosen.empty() || stat(chosen.c_str(), &st) != 0) {
    int err = errno;
    const char *tmp = std::getenv("S_TMPDIR");
    if (!chosen.empty())
      S_warning("must use \"%s\" instead of \"%s\" for writing files: %s", tmp ? tmp : "$S_TMPDIR", chosen.c_str(),
                std::strerror(err));
    else if (!told_no_working_data)
      S_warning("no working data defined (!); using \"%s\" for output", tmp ? tmp : "$S_TMPDIR");
    if (!tmp) S_terminate("$S_TMPDIR is not defined -- old Tovan script?");
    chosen = tmp;
  }
  if (chosen == before) return;
  std::free(init_swork);
  init_swork = strdup(chosen.c_str());
  init_temp_file(ev);
  make_error_file(ev);
}

const char *swork_dir(s_evaluator *ev) {
  if (!init_swork || !*init_swork) {
    // Chosen lazily, in the middle of a session: a session without a
    // place for files gets an error here rather than being ended.
    bool dir_db = false;
    if (ev->_search_data_index && ev->_end_search_data > 0) {
      s_db_entry *db = db_entry(ev->_search_data_index[0]);
      struct stat st;
      dir_db = db && db->type == S_DB_DIRECTORY && db->path && stat(db->path, &st) == 0;
    }
    if (!dir_db && !std::getenv("S_TMPDIR")) S_error("$S_TMPDIR is not defined -- old Tovan script?");
    set_init_swork(ev);
  }
  return init_swork;
}

void swork_first_task(s_evaluator *ev) {
  // A session whose position 1 is no directory keeps its assignments only
  // for the session: it is told so once, at its start.  The place for files
  // is still chosen when one is first needed, so that a session without
  // S_TMPDIR is not ended here but gets an error if it ever needs a file.
  if (told_no_working_data || !working_directory(ev).empty()) return;
  const char *tmp = std::getenv("S_TMPDIR");
  S_warning("no working data defined (!); using \"%s\" for output", tmp ? tmp : "$S_TMPDIR");
  told_no_working_data = true;
}
