/*
 * file_names.h — object names as file names: the Unix and DOS naming rules,
 * the naming kind of a directory, the name-mapping file ("___nonfile" or
 * "___nonfi") and the translation from object name to file name.
 */
#ifndef VOREL_CORE_DATABASES_FILE_NAMES_H
#define VOREL_CORE_DATABASES_FILE_NAMES_H

#include "core/memory/object.h"

#ifdef __cplusplus
#include <string>
#include <vector>
extern "C" {
#endif

struct s_evaluator;

S_EXPORT int S_bad_name_unix(const char *name, long length);
S_EXPORT int S_bad_name_dos(const char *name, long length);
/* The rules of naming kind 1 (Unix) or 2 (DOS). */
S_EXPORT int bad_name(const char *name, long length, int fs_type);
/* For each of n names: the DOS and the Unix verdict (1 not usable). */
S_EXPORT void S_bad_name(char **names, s_int *n, s_int *dos_out, s_int *unix_out);
/* The naming kind of a directory (1 Unix, 2 DOS). */
S_EXPORT int file_system_type(const char *dir, long db);
/* The mapping-file path of a directory for a platform name (full: TRUE) or
 * only its last component. */
S_EXPORT s_object *S_non_file_name(s_object *dir, s_object *fs_name, s_object *full);
/* The file name of *name in the data database of a search position. */
S_EXPORT void True_file_name(char **name, s_int *position, s_int *create);
S_EXPORT s_object *s_true_file_name(s_object *name, s_object *where, s_object *create,
                                    s_object *purpose);
/* Modification time of an object's file: 0 outside directories and for
 * ".Random.seed", -1 when the object has no file. */
S_EXPORT long file_mod_time(const char *name, long db);
/* The switch (initially 1) under which the scan reader's fixed-width and
 * strip modes are turned off before a mapping file is read: returns the old
 * value through the pointer and takes the given one unless it is negative. */
S_EXPORT void s_set_fix_bug_26084(s_int *value);
extern s_int fix_bug_26084;

#ifdef __cplusplus
}

namespace vorel_db {

/* The path of the mapping file of a directory for a naming kind. */
std::string non_file_name(const std::string &dir, int fs_type);
/* The pairs of the mapping file; false when there is none.  Pairs whose
 * file is gone are dropped; names that are not plain file names are dropped
 * with a warning. */
bool get_non_files(const std::string &dir, int fs_type, std::vector<std::string> &pairs,
                   s_evaluator *ev);
/* Every pair of the mapping file with a plain file name, including pairs
 * whose file is not there (yet): the view a change of the file starts
 * from, since another session may have recorded a name whose object it is
 * about to write. */
bool get_non_files_all(const std::string &dir, int fs_type, std::vector<std::string> &pairs);
/* Writes the mapping file (through a temporary file and a rename). */
void put_non_files(const std::string &dir, const std::vector<std::string> &pairs, int fs_type,
                   s_evaluator *ev);
/* True when text is a plain entry name of a directory. */
bool plain_file_name(const std::string &text);
/* Writes text as a double-quoted literal with backslash escapes. */
std::string quote_string(const std::string &text);
/* Reads one quoted literal from a line; false when the line holds none. */
bool unquote_string(const std::string &line, std::string &out);

}  // namespace vorel_db
#endif

#endif
