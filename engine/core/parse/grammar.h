/*
 * grammar.h — the grammar (see grammar.cpp).
 */
#ifndef VOREL_CORE_PARSE_GRAMMAR_H
#define VOREL_CORE_PARSE_GRAMMAR_H

#include "core/memory/object.h"

struct s_evaluator;

/* The tree of the last successful parse. */
S_EXPORT s_object *S_ptree;

/* Parses the token records of one expression: 0 on success (S_ptree holds
 * the tree), 1 on a syntax error (reported through Syyerror). */
S_EXPORT int Syyparse(s_evaluator *ev);

#endif
