/*
 * text_layout.h — text laid out for display: labelled indentation, strings
 * filled to a width and SGML special characters escaped.
 */
#ifndef VOREL_CORE_BUILTINS_TEXT_LAYOUT_H
#define VOREL_CORE_BUILTINS_TEXT_LAYOUT_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the pieces of text to the stream that con describes, wrapped at
 * width, every line after a break beginning with the next label; returns
 * the number of lines begun.  S_indentSections does the same for every
 * character vector of a nested list and returns the total. */
S_EXPORT s_object *S_indentSection(s_object *text, s_object *labels, s_object *first_label,
                                   s_object *width, s_object *con);
S_EXPORT s_object *S_indentSections(s_object *sections, s_object *labels, s_object *first_label,
                                    s_object *width, s_object *con);
S_EXPORT s_object *s_fill_strings(s_object *x, s_object *width);
S_EXPORT s_object *s_protect_sgml_symbols(s_object *x);

#ifdef __cplusplus
}
#endif

#endif
