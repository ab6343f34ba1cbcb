/*
 * modelmat.h — design matrices from model frames: the contrast-coding
 * builder (do_model_matrix) and the sigma-restriction builder
 * (S_ModelMatrix, S_ColumnProds), with what they share.
 */
#ifndef VOREL_STATS_MODELS_MODELMAT_H
#define VOREL_STATS_MODELS_MODELMAT_H

#include <string>
#include <utility>
#include <vector>

#include "core/memory/object.h"

struct s_evaluator;

S_EXPORT s_object *do_model_matrix(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT void S_set_fix_bug48005(s_int *value);
S_EXPORT s_object *S_ModelMatrix(s_object *frame, s_object *sigma);
S_EXPORT s_object *S_ColumnProds(s_object *x, s_object *y, s_object *flags);

namespace models {

/* A block of columns: rows x ncols doubles by columns, with labels. */
struct Block {
  std::vector<double> v;
  long ncols = 0;
  std::vector<std::string> labels;
};

/* Records a term's columns after F columns already placed: (first column,
 * count) in the assign list, or (0, 0) for a term without columns, and its
 * labels: the block's own when it has one for each of two or more columns,
 * else the term's label. */
void record_term(long ncols, const std::vector<std::string> &col_labels, const std::string &term_label,
                 std::vector<std::pair<long, long>> &assign, std::vector<std::string> &labels, long &F);
/* Column labels for count columns of a variable with the given text. */
std::vector<std::string> make_labs(const std::vector<std::string> *values, long count, const std::string &text);
/* The levels of a factor-like object (".Label" or "levels"), or false. */
bool factor_levels(s_object *x, std::vector<std::string> &levels);
/* The character data of an object, as strings. */
std::vector<std::string> strings_of(s_object *x, s_evaluator *ev);
/* (rows, cols) of an object with a two-element ".Dim", or false. */
bool matrix_dims(s_object *x, long *rows, long *cols, s_evaluator *ev);
/* The column names of a matrix (its ".Dimnames" second element), or false. */
bool matrix_colnames(s_object *x, std::vector<std::string> &names, s_evaluator *ev);
/* The data of an object as doubles (integer NA becomes NaN). */
std::vector<double> doubles_of(s_object *x, s_evaluator *ev);
/* The factor codes of an object as 64-bit integers (NA kept). */
std::vector<s_int> codes_of(s_object *x, s_evaluator *ev);
/* A character vector of the strings. */
s_object *char_vector(const std::vector<std::string> &s, s_evaluator *ev);
/* A copy of x's header with a component name. */
s_object *named(s_object *x, const std::string &name, s_evaluator *ev);

}  // namespace models

#endif
