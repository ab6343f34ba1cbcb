/*
 * text_layout.h — text laid out for display: strings filled to a width and
 * SGML special characters escaped.
 */
#ifndef VOREL_CORE_BUILTINS_TEXT_LAYOUT_H
#define VOREL_CORE_BUILTINS_TEXT_LAYOUT_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *s_fill_strings(s_object *x, s_object *width);
S_EXPORT s_object *s_protect_sgml_symbols(s_object *x);

#ifdef __cplusplus
}
#endif

#endif
