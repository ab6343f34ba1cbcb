/*
 * fitcategorical.h — the categorical variables of a tree fit (its responses
 * that have levels, and its factors), looked up by name: the recursive-
 * partitioning and tree nodes check their input columns against them.
 */
#ifndef VOREL_MINING_FITCATEGORICAL_H
#define VOREL_MINING_FITCATEGORICAL_H

#include "dqkexception.h"
#include "factorinfo.h"

// True when the fit has a categorical variable of that name.
template <class Fit, class Name> bool fitIsCategorical(const Fit& fit, const Name& name) {
  for (const FactorInfo& r : fit.responses)
    if (r.name == name && !r.levels.empty()) return true;
  for (const FactorInfo& f : fit.factors)
    if (f.name == name) return true;
  return false;
}

// The record of a categorical variable (factors first, then responses);
// an empty or unknown name is an error.
template <class Fit> const FactorInfo& fitCategoricalRecord(const Fit& fit, const char* name) {
  if (!name || !*name) DQK_ThrowException("Bad categorical variable name");
  for (const FactorInfo& f : fit.factors)
    if (f.name == name) return f;
  for (const FactorInfo& r : fit.responses)
    if (r.name == name) return r;
  DQK_ThrowException("Nonexistant categorical variable %s", name);
}

#endif
