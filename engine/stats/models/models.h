/*
 * models.h — the model-frame internal routine.
 */
#ifndef VOREL_STATS_MODELS_MODELS_H
#define VOREL_STATS_MODELS_MODELS_H

#include "core/memory/object.h"

struct s_evaluator;

S_EXPORT s_object *model_frame(s_object *call, s_object *args, s_evaluator *ev);

#endif
