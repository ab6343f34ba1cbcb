/*
 * cat_paste.h — cat (writing the character forms of values to a stream)
 * and paste (building strings element by element).
 */
#ifndef VOREL_CORE_BUILTINS_CAT_PASTE_H
#define VOREL_CORE_BUILTINS_CAT_PASTE_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Values, then file, sep, fill, labels, append.  Returns the void object. */
S_EXPORT s_object *S_cat(s_object *call, s_object *args, struct s_evaluator *ev);
/* Error clean-up: closes the stream cat opened. */
S_EXPORT void cat_error(struct s_evaluator *ev);
/* Values, then sep and collapse.  Returns a character vector. */
S_EXPORT s_object *S_paste(s_object *call, s_object *args, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
