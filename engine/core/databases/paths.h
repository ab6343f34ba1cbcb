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
/* Expands $NAME and $(NAME) into out (size bytes); true when not empty. */
S_EXPORT int expandEnv(const char *path, long size, char *out);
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
