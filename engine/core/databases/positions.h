/*
 * positions.h — chapters and their data directories, search positions and
 * database numbers, compiled routines of the attached chapters, the object
 * names of a database, and the prepared calls of user-defined databases.
 *
 * A chapter P keeps its objects in P/.Data (its meta-data in the "__Meta"
 * directory inside that one, or beside it).  Search positions count from 1
 * with 0 for the session databases; database numbers handed to S code are
 * slot + 1.
 */
#ifndef VOREL_CORE_DATABASES_POSITIONS_H
#define VOREL_CORE_DATABASES_POSITIONS_H

#include "core/databases/db_table.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The prepared calls of user-defined databases (made by setup_db_calls). */
extern s_object *dbobjects_call, *dbexists_call, *dbremove_call, *dbread_call, *dbwrite_call,
    *dbdetach_call;

/* True, with the data directory in *out (current storage frame), when path
 * is a chapter or a data directory; db (may be null) decides by its purpose
 * between ".Data" and "__Meta". */
S_EXPORT int chapter_datadir(const char *path, s_db_entry *db, char **out, s_evaluator *ev);
/* By reference: the data directory of a chapter, or path/.Data. */
S_EXPORT void S_data_dirname(char **path, char **out);
/* By reference: the chapter of a data directory, else the path itself. */
S_EXPORT void S_chapter_dirname(char **path, char **out);
/* True when path is a chapter or data directory; with db, sets its path and
 * identity name from the data directory. */
S_EXPORT int chapter_data(const char *path, s_db_entry *db, s_evaluator *ev);
/* The database number (slot + 1) of an attached chapter given by path, or 0. */
S_EXPORT long chapter_name_position(const char *path, s_evaluator *ev);
/* The search position (0 session, 1..) of a number, name or object; -3. */
S_EXPORT long search_position(s_object *where, int purpose, s_evaluator *ev);
/* The 0-based search position index of a slot (-1 session), or -3. */
S_EXPORT long search_pos_lookup(long slot, s_evaluator *ev);
/* The data (meta-data) database number at a search position (0: session). */
S_EXPORT long search_db_position(long position, s_evaluator *ev);
S_EXPORT long meta_db_position(long position, s_evaluator *ev);
/* The first entry point of that name in the attached chapters' libraries. */
S_EXPORT void *do_dl_search(const char *symbol, s_evaluator *ev);
/* The same for one 0-based search position index. */
S_EXPORT void *do_dl_get(const char *symbol, long position, s_evaluator *ev);
/* A permanent call of fname with nargs arguments; with placeholder_mode
 * above 0, argument 2 is a vector of that mode and length 1. */
S_EXPORT s_object *MAKE_DB_CALL(long nargs, const char *fname, int placeholder_mode, s_evaluator *ev);
S_EXPORT void setup_db_calls(s_evaluator *ev);

/* The 1-based slot of the database an attached object names; -2 (quiet). */
S_EXPORT long attach_position(s_object *attached, int quiet, s_evaluator *ev);
/* The 1-based meta-data slot at the search position of a 1-based slot; -2. */
S_EXPORT long find_meta_data_for(long slot1, s_evaluator *ev);
/* The object names of a database (character vector). */
S_EXPORT s_object *db_names(long slot, s_evaluator *ev);
S_EXPORT s_object *S_db_names(long slot);
/* .Internal: the object names of the database args[0] (purpose: index / 100). */
S_EXPORT s_object *db_objects(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT int S_db_purpose(long slot);
S_EXPORT long S_db_count(long position, int purpose);
S_EXPORT long SNotifyGetNDatabase(void);
/* One name per search position: the data (purpose 0) or meta-data (1)
 * database's name, "" where there is none; made in result_ev. */
S_EXPORT s_object *remote_thread_searchPath(s_evaluator *result_ev, s_evaluator *ev, int purpose);
/* A directory database whose directory holds an "__Objects" file. */
S_EXPORT int is_sysdb(long slot);
/* The evaluator's notification flag: the old state; new_state >= 0 sets it. */
S_EXPORT long SNotifyState(long new_state, s_evaluator *ev);
S_EXPORT void S_NotificationState(s_int *result, s_int *state);
/* Splits a path into drive ("c:"), directory (through the last "/" or
 * "\\"), name and extension; outputs may be null and are cut to 3, 256,
 * 256 and 256 bytes. */
S_EXPORT void _splitpath(const char *path, char *drive, char *dir, char *name, char *ext);
/* By reference: the current directory, or "" when it cannot be read. */
S_EXPORT void S_getcwd(char **result);

#ifdef __cplusplus
}

#include <string>

namespace vorel_db {
/* The data directory of a chapter path for a purpose (1 meta-data). */
bool chapter_datadir(const std::string &path, int purpose, std::string &out);
/* The identity name of a directory ("" when it cannot be examined). */
std::string dir_identity(const std::string &dir);
/* The meta-data directory of a chapter: "__Meta" inside its data
 * directory, else beside it; "" when there is none. */
std::string chapter_meta_dir(const std::string &data_dir, const std::string &chapter);
/* _splitpath's rules into strings of any length. */
void split_path(const std::string &path, std::string &drive, std::string &dir, std::string &name,
                std::string &ext);
}  // namespace vorel_db
#endif

#endif
