/*
 * assign_sub.h — the assign-list subsetting internal routine.
 */
#ifndef VOREL_STATS_MODELS_ASSIGN_SUB_H
#define VOREL_STATS_MODELS_ASSIGN_SUB_H

#include "core/memory/object.h"

struct s_evaluator;

S_EXPORT s_object *S_assign_sub(s_object *call, s_object *args, s_evaluator *ev);

#endif
