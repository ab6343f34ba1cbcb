/*
 * paths.h — file status, canonical paths, environment references in paths
 * and the small system routines the databases and S code use.
 */
#ifndef VOREL_CORE_DATABASES_PATHS_H
#define VOREL_CORE_DATABASES_PATHS_H

#include <sys/stat.h>

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
#include <string>
extern "C" {
#endif

S_EXPORT int do_stat(const char *path, struct stat *status);
S_EXPORT int is_file(const char *path);
S_EXPORT int is_directory(const char *path);
S_EXPORT int S_is_symlink(const char *path);
S_EXPORT long file_mtime(const char *path);
S_EXPORT long S_file_size(const char *path);
S_EXPORT void S_stat_files8(char **paths, s_int *n, s_int *size, s_int *isdir, s_int *mode,
                            s_int *mtime, s_int *ctime, s_int *atime);
S_EXPORT int paths_equal(const char *path1, const char *path2);
S_EXPORT int path_strings_eq(const char *path1, const char *path2, int by_file);
/* Canonical absolute path in a process-wide string, or null. */
S_EXPORT const char *S_internal_realpath(const char *path);
/* S_internal_realpath with a style: "UNC" and "LOCAL" are the same here,
 * "DOS" is taken as "LOCAL" with a warning, any other is an error. */
S_EXPORT const char *S_internal_realpath_ex(const char *path, const char *style);
/* By reference: each of the n paths replaced by its canonical form (the
 * empty text when it has none), each message by "" or the system's text. */
S_EXPORT void S_realpath_ex(char **paths, char **messages, s_int *n, char **style);
S_EXPORT void S_realpath(char **paths, char **messages, s_int *n);
/* Modification time of the file of object *name in the data (code 0) or
 * meta-data (code 1) database of search position *where. */
S_EXPORT void S_file_mod_time(char **name, s_int *where, s_int *code, s_int *time);
/* Expands $NAME and $(NAME) into out (size bytes); true when not empty. */
S_EXPORT int expandEnv(const char *path, long size, char *out);
/* do_stat of the expanded path (of the path itself when that expands to nothing). */
S_EXPORT int do_stat_expandEnv(const char *path, struct stat *status);
/* The expansions of a character vector (an empty one keeps the element). */
S_EXPORT s_object *S_expandEnv(s_object *x);
/* Whether each path (expanded where its flag says so) is a directory, and
 * writable where that flag is TRUE; the flags are reused along the paths. */
S_EXPORT s_object *S_isDirectory(s_object *paths, s_object *writable, s_object *expand);
/* The current time as ctime's text, with its newline. */
S_EXPORT s_object *S_ctime_time(void);
S_EXPORT char *S_basename(char *path, const char *suffix);
S_EXPORT const char *S_get_prog_name(void);
S_EXPORT const char *s_strerror(int n);
/* "%s/library/%s" with SHOME; a string of the current storage frame. */
S_EXPORT char *library_path(const char *name, s_evaluator *ev);
/* dir "/" file in the current storage frame. */
S_EXPORT char *db_path_name(const char *directory, const char *file, s_evaluator *ev);
/* The text with $NAME and $(NAME) expanded in-process (never by a shell). */
S_EXPORT char *name_from_shell(const char *text, s_evaluator *ev);

#ifdef __cplusplus
}

namespace vorel_db {
/* expandEnv's rules into a string of any length; errors stop. */
std::string expand_env(const std::string &path, s_evaluator *ev);
}  // namespace vorel_db
#endif

#endif
