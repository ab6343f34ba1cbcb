/*
 * summary.h — do_summary, the internal routine of max, min, sum, prod,
 * range, any and all; and S_igroup_summary, the same summaries per group.
 *
 * Codes (_sys_index): 114 max, 115 min, 116 sum, 117 prod, 118 range,
 * 119 any, 120 all; grouped also 135 mean (136 median is refused).
 */
#ifndef VOREL_CORE_BUILTINS_SUMMARY_H
#define VOREL_CORE_BUILTINS_SUMMARY_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *do_summary(s_object *call, s_object *arglist, struct s_evaluator *ev);
S_EXPORT s_object *S_igroup_summary(s_object *call, s_object *arglist, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
