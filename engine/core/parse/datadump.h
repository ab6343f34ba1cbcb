/*
 * datadump.h — the data-dump text format: objects written as text, one
 * value a line, read back; and the boot of databases from dump files.
 *
 * A dump is a header line ("## Dump S Version 4 Dump ##" or the "Meta"
 * form), then per object a name line and the object: class, mode, length
 * and one line per value; components as complete objects; component names
 * through a ".named_I" wrapper.  Files without a header are the old form.
 */
#ifndef VOREL_CORE_PARSE_DATADUMP_H
#define VOREL_CORE_PARSE_DATADUMP_H

#include "core/connections/newio.h"
#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
#include <string>
#include <utility>
#include <vector>
extern "C" {
#endif

extern const char *data_dump_headers[3];

/* Writes one object (new form, no name line) in full precision. */
S_EXPORT void dump_data_put(s_object *obj, S_newio_FILE *stream, s_evaluator *ev);
/* Reads one object (new form, no name line) from the stream, a line at a
 * time, leaving the rest of the stream unread; null at end of input. */
S_EXPORT s_object *dump_data_get(S_newio_FILE *stream, s_evaluator *ev);
/* The next line of a stream with carriage returns dropped, always ending
 * in a newline (echoed when echo is on and the stream is the standard
 * input); null at end of input.  The buffer is reused by the next call. */
S_EXPORT char *simple_get_line(S_newio_FILE *stream, s_evaluator *ev);
/* Gives back the line buffer of simple_get_line (at shutdown); a later read
 * makes it again. */
void dump_reader_release(void);
/* For the large-data library's dump hooks: the dump hook adds one escaped
 * line to the dump being written; the restore hook reads the next raw
 * line of the dump being read (null at its end).  Outside a hook, an error. */
S_EXPORT void bdl_deparse_put_line(const char *line);
S_EXPORT const char *bdl_deparse_get_line(void);
/* Restores the boot dumps "all.Sdata" and "meta.Sdata" of the current
 * directory; returns the number of objects restored. */
S_EXPORT long S_boot_restore(s_evaluator *ev);
S_EXPORT void S_dump(void);
S_EXPORT void S_restore(void);

#ifdef __cplusplus
}

/* The text of one object in the new form (no name line). */
std::string data_dump_object(s_object *obj, s_evaluator *ev);
/* A whole dump: the header, then a name line and the object for each. */
std::string data_dump_text(const std::vector<std::pair<std::string, s_object *>> &objects, int meta,
                           s_evaluator *ev);
/* Reads a whole dump (new or old form) into (name, object) pairs, allocated
 * in the current storage frame; errors unwind with the reader's messages. */
std::vector<std::pair<std::string, s_object *>> data_restore_text(const std::string &text, s_evaluator *ev);
/* The same, writing a progress line per object on standard error when
 * `print`; *meta (when given) tells whether the header was the "Meta" one. */
std::vector<std::pair<std::string, s_object *>> data_restore_text(const std::string &text, bool print, int *meta,
                                                                  s_evaluator *ev);
/* One object in the old form (no class lines, old mode names). */
std::string data_dump_object_old(s_object *obj, s_evaluator *ev);
/* Escaped string line (without its newline) and its reading. */
std::string dump_escape(const char *s);
std::string dump_unescape(const std::string &line);
#endif

#endif
