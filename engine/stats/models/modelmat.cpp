/*
 * modelmat.cpp — do_model_matrix, the internal routine behind
 * model.matrix.
 *
 * For each term of a terms object the columns are built from the term's
 * variables in the model frame: numeric vectors and matrices as they are,
 * data frames through as.matrix, factors by a contrast matrix (code 1 in
 * the "factors" matrix) or by a full set of indicators (code 2),
 * logical and character vectors through factor.  Interactions are
 * column-wise products of blocks, reusing the columns of an earlier term
 * when good_fit finds one inside the interaction.  Contrast matrices come
 * from the contrasts argument, a factor's own "contrasts" attribute, or the
 * functions the option "contrasts" names; the ones used are returned in the
 * "contrasts" attribute.  A factor code outside 1 .. number of levels (other
 * than NA) is an error naming the variable: it would otherwise index past
 * the contrast matrix.
 */
#include "stats/models/modelmat.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/builtins/na.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"
#include "stats/models/model_util.h"
#include "stats/models/terms.h"

using namespace models;

namespace models {

// Each term gets one assign entry even when it has no columns, because do_model_matrix later reads
// assign by term position. Column numbers start at 1: with F = 1 and ncols = 3 the entry is (2, 3)
// and F becomes 4, so the next term starts at column 5.
void record_term(long ncols, const std::vector<std::string> &col_labels, const std::string &term_label,
                 std::vector<std::pair<long, long>> &assign, std::vector<std::string> &labels, long &F) {
  if (ncols <= 0) {
    assign.emplace_back(0, 0);
    return;
  }
  assign.emplace_back(F + 1, ncols);
  if (ncols >= 2 && static_cast<long>(col_labels.size()) == ncols)
    labels.insert(labels.end(), col_labels.begin(), col_labels.end());
  else
    labels.push_back(term_label);
  F += ncols;
}

// A single column is labelled with the bare text, whatever values holds. For several columns the
// text is put before each value, so "g" with levels "a" and "b" gives "ga" and "gb"; without
// enough values the columns are numbered "g1", "g2".
std::vector<std::string> make_labs(const std::vector<std::string> *values, long count, const std::string &text) {
  std::vector<std::string> out;
  if (count <= 0) return out;
  if (count == 1) {
    out.push_back(text);
    return out;
  }
  if (values && static_cast<long>(values->size()) >= count) {
    const std::string &first = (*values)[0];
    // When the first value is already the text followed by '1', as "x1" is for the text "x", the
    // values are taken as complete labels and the text is not put before them a second time.
    bool std_lab = first.size() > text.size() && first.compare(0, text.size(), text) == 0 &&
                   first[text.size()] == '1';
    for (long i = 0; i < count; i++) out.push_back(std_lab ? (*values)[i] : text + (*values)[i]);
  } else {
    for (long i = 0; i < count; i++) out.push_back(format("%s%ld", text.c_str(), i + 1));
  }
  return out;
}

std::vector<std::string> strings_of(s_object *x, s_evaluator *ev) {
  std::vector<std::string> s;
  if (!x) return s;
  s_object *c = coevec(data_part(x), S_MODE_CHARACTER, 1, 0, ev);
  // A null character pointer becomes an empty string, since a std::string cannot be built from
  // null.
  for (long i = 0; i < c->length; i++) s.push_back(c->value.Char[i] ? c->value.Char[i] : "");
  return s;
}

// ".Label" wins when both attributes are present. There is no evaluator argument, so the
// conversion uses the global S_evaluator. On false, levels is left as it was.
bool factor_levels(s_object *x, std::vector<std::string> &levels) {
  s_object *l = attribute(x, ".Label");
  if (!l) l = attribute(x, "levels");
  if (!l) return false;
  levels = strings_of(l, S_evaluator);
  return true;
}

// On false the outputs are not written, so a caller has to supply its own default, as main_model
// does with k = 1.
bool matrix_dims(s_object *x, long *rows, long *cols, s_evaluator *ev) {
  s_object *d = attribute(x, ".Dim");
  if (!d || d->length != 2) return false;
  s_object *di = coevec(data_part(d), S_MODE_INTEGER, 1, 0, ev);
  *rows = di->value.Long[0];
  *cols = di->value.Long[1];
  return true;
}

bool matrix_colnames(s_object *x, std::vector<std::string> &names, s_evaluator *ev) {
  s_object *dn = attribute(x, ".Dimnames");
  if (!dn) return false;
  dn = data_part(dn);
  if (dn->mode != S_MODE_LIST || dn->length != 2) return false;
  s_object *c = dn->value.tree[1];
  // An empty name vector counts as no names, which makes make_labs number the columns instead.
  if (!c || data_part(c)->mode != S_MODE_CHARACTER || c->length == 0) return false;
  names = strings_of(c, ev);
  return true;
}

std::vector<double> doubles_of(s_object *x, s_evaluator *ev) {
  s_object *d = data_part(x);
  std::vector<double> v(static_cast<size_t>(d->length));
  switch (d->mode) {
    // Logical values are stored in the same Long array as integers, so one loop serves both and
    // turns their NA into NaN.
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      for (long i = 0; i < d->length; i++)
        v[i] = d->value.Long[i] == S_INT_NA ? NAN : static_cast<double>(d->value.Long[i]);
      break;
    case S_MODE_NUMERIC:
      for (long i = 0; i < d->length; i++) v[i] = d->value.Double[i];
      break;
    case S_MODE_SINGLE:
      for (long i = 0; i < d->length; i++) v[i] = d->value.Float[i];
      break;
    default: {
      s_object *c = coevec(d, S_MODE_NUMERIC, 1, 0, ev);
      for (long i = 0; i < c->length; i++) v[i] = c->value.Double[i];
    }
  }
  return v;
}

std::vector<s_int> codes_of(s_object *x, s_evaluator *ev) {
  s_object *d = data_part(x);
  std::vector<s_int> v(static_cast<size_t>(d->length));
  if (d->mode == S_MODE_INTEGER || d->mode == S_MODE_LOGICAL) {
    for (long i = 0; i < d->length; i++) v[i] = d->value.Long[i];
  } else {
    std::vector<double> dv = doubles_of(d, ev);
    // Codes held as floating point are cut towards zero, so 2.9 becomes code 2. NaN is tested
    // first because casting it to an integer has no defined result.
    for (size_t i = 0; i < dv.size(); i++) v[i] = std::isnan(dv[i]) ? S_INT_NA : static_cast<s_int>(dv[i]);
  }
  return v;
}

s_object *char_vector(const std::vector<std::string> &s, s_evaluator *ev) {
  s_object *c = alcvec(S_MODE_CHARACTER, static_cast<long>(s.size()), ev);
  for (size_t i = 0; i < s.size(); i++) c->value.Char[i] = c_s_cpy(s[i].c_str(), ev);
  return c;
}

// Only the header is copied: the values stay shared with x, while x keeps its own name. A null x
// gives a named copy of the NULL object.
s_object *named(s_object *x, const std::string &name, s_evaluator *ev) {
  s_object *c = New_vector(ev);
  *c = x ? *x : *blt_in_NULL;
  c->Type = S_HDR_ORDINARY;
  c->frame = nullptr;
  c->name = c_s_cpy(name.c_str(), ev);
  return c;
}

}  // namespace models

namespace {

// Non-zero lets do_data_class1 call is.ordered. It is file-level state, so a change through
// S_set_fix_bug48005 affects later calls too.
s_int fix_bug48005 = 1;

// One factor of a block of columns: dense columns, or factor codes with a
// table whose rows are the levels (contrasts or indicators).
struct Piece {
  // A piece holds either dense or the pair codes and table; write_column tells them apart by
  // whether dense is set. The shared pointers make copying a block cheap, as copies refer to the
  // same numbers.
  std::shared_ptr<std::vector<double>> dense;  // rows x ncols, by columns
  std::shared_ptr<std::vector<s_int>> codes;
  std::shared_ptr<std::vector<double>> table;  // L x ncols, by columns
  // This is the number of rows in table, used as the step from one column to the next. It may be
  // larger than the number of levels when a contrast matrix has extra rows.
  long L = 0;
  long ncols = 0;
};

// A block of columns: the product of its pieces, the first varying fastest.
struct VBlock {
  // The product is not stored: ncols is the product of the pieces' own counts, and write_column
  // works out from a column number which column of each piece to multiply.
  std::vector<Piece> pieces;
  long ncols = 0;
  std::vector<std::string> labels;
};

// Per-call state of one do_model_matrix.
struct MM {
  s_evaluator *ev;
  long rows = 0;
  // Non-zero once the model has an intercept or make_contr has coded a factor. While it is zero, a
  // factor without its own "contrasts" attribute gets a full set of indicators.
  int intercept_done = 0;
  // Element 0 is used for unordered factors and element 1 for ordered ones.
  std::vector<std::string> option;  // the two contrast function names
  // Starts with the entries of the contrasts argument and is updated by set_contr as variables are
  // coded. An entry is either contrasts (a matrix or function) or a character vector, which
  // contrast_matrix passes over.
  std::vector<std::pair<std::string, s_object *>> contrast_list;
};

enum { C_OTHER = 0, C_NUMERIC, C_MATRIX, C_ORDERED, C_FACTOR, C_DATAFRAME, C_LOGICAL, C_CHARACTER,
       C_STRING, C_STRINGFACTOR, C_STRINGORDERED, C_TS };

int class_code_of_name(const std::string &n) {
  static const std::unordered_map<std::string, int> known = {
      {"numeric", C_NUMERIC}, {"matrix", C_MATRIX},     {"model.matrix", C_MATRIX},
      {"ordered", C_ORDERED}, {"factor", C_FACTOR},     {"data.frame", C_DATAFRAME},
      {"logical", C_LOGICAL}, {"character", C_CHARACTER}, {"NULL", C_OTHER},
      {"string", C_STRING},   {"stringFactor", C_STRINGFACTOR}, {"stringOrdered", C_STRINGORDERED}};
  auto it = known.find(n);
  // Unknown names give -1 and "NULL" gives 0. do_data_class1 accepts only positive codes, so both
  // cases go on to its tests of attributes and mode.
  return it == known.end() ? -1 : it->second;
}

bool numeric_mode(int m) { return m == S_MODE_INTEGER || m == S_MODE_SINGLE || m == S_MODE_NUMERIC; }

}  // namespace

/* The data class code of a variable (the is.ordered test when asked). */
int do_data_class1(s_object *x, bool use_is_ordered, s_evaluator *ev) {
  // A recognised class name decides at once. Otherwise the order of the tests matters: an object
  // with two dimensions is a matrix even if it also has levels, and the storage mode is looked at
  // last.
  int c = class_code_of_name(class_name(x, ev));
  if (c > 0) return c;
  long r, k;
  if (x->mode == S_MODE_STRUCTURE && matrix_dims(x, &r, &k, ev)) return C_MATRIX;
  if (x->mode == S_MODE_STRUCTURE && (attribute(x, ".Label") || attribute(x, "levels"))) {
    if (attribute(x, "ordered")) return C_ORDERED;
    if (use_is_ordered && fix_bug48005) {
      s_object *v = call_with_values(nullptr, "is.ordered", &x, 1, ev);
      if (v && data_part(v)->length > 0 && logical_value(v, nullptr, ev)) return C_ORDERED;
    }
    return C_FACTOR;
  }
  s_object *tsp = attribute(x, ".Tsp");
  if (tsp && tsp->length == 3) return C_TS;
  s_object *d = data_part(x);
  // Data with components gets C_OTHER, which main_model then rejects because its mode is not
  // numeric.
  if (d->mode == S_MODE_LIST || d->mode == S_MODE_STRUCTURE) return C_OTHER;
  if (d->mode > S_LAST_TOKEN || (d->mode >= S_FIRST_TOKEN && s_has_components(d->mode))) return C_OTHER;
  if (numeric_mode(d->mode)) return C_NUMERIC;
  if (d->mode == S_MODE_LOGICAL) return C_LOGICAL;
  if (d->mode == S_MODE_CHARACTER) return C_CHARACTER;
  return C_OTHER;
}

namespace {

s_object *stored_contrast(MM &mm, const std::string &text) {
  for (auto &e : mm.contrast_list)
    if (e.first == text) return e.second;
  return nullptr;
}

// A null matrix stores the column labels as a character vector instead. With keep_existing an
// entry already present stays, so coding a factor by indicators does not discard contrasts
// recorded for it earlier.
void set_contr(MM &mm, const std::string &text, s_object *matrix, const std::vector<std::string> &labels,
               bool keep_existing) {
  for (auto &e : mm.contrast_list)
    if (e.first == text) {
      if (keep_existing) return;
      e.second = matrix ? matrix : char_vector(labels, mm.ev);
      return;
    }
  mm.contrast_list.emplace_back(text, matrix ? matrix : char_vector(labels, mm.ev));
}

// The contrast matrix of a factor coded by contrasts (evaluating the
// option's function when the factor brings none).
s_object *contrast_matrix(MM &mm, s_object *x, const std::vector<std::string> &levels, bool ordered,
                          const std::string &text, long *ncols) {
  s_evaluator *ev = mm.ev;
  if (mm.option.size() < 2)
    fail(ev, "There must be 2 functions named by options(\"contrasts\"), one for factors and one for ordered factors");
  s_object *own = attribute(x, "contrasts");
  s_object *stored = stored_contrast(mm, text);
  // A stored entry that is not character takes precedence over the factor's own attribute, and the
  // option's function comes last. Entries of character mode are skipped, since set_contr uses that
  // mode for plain column labels.
  if (stored && data_part(stored)->mode != S_MODE_CHARACTER) own = stored;
  s_object *m;
  s_object *lv = char_vector(levels, ev);
  // The contrast function receives the level names and TRUE, whether it comes from the option or
  // was supplied as a function object.
  s_object *args[2] = {lv, blt_in_TRUE};
  if (!own || absent(own)) {
    m = call_with_values(nullptr, mm.option[ordered ? 1 : 0].c_str(), args, 2, ev);
  } else if (data_part(own)->mode == S_MODE_FUNCTION) {
    m = call_with_values(data_part(own), nullptr, args, 2, ev);
  } else {
    m = own;
  }
  s_object *dim = attribute(m, ".Dim");
  if (!dim) fail(ev, "Contrasts have no dimension attribute");
  // The length is checked before matrix_dims, which sets r and k only for a two-element ".Dim".
  if (dim->length != 2) fail(ev, "Contrasts are a %ld-way array, should be a matrix", dim->length);
  long r, k;
  matrix_dims(m, &r, &k, ev);
  *ncols = k;
  return m;
}

// Columns of a factor (make_contr): the codes and the table of level rows.
VBlock make_contr(MM &mm, s_object *x, const std::string &text, bool ordered, bool use_contrasts) {
  s_evaluator *ev = mm.ev;
  VBlock b;
  std::vector<std::string> levels;
  if (!factor_levels(x, levels)) fail(ev, "missing levels attribute in factor");
  auto codes = std::make_shared<std::vector<s_int>>(codes_of(x, ev));
  long L = static_cast<long>(levels.size());
  s_object *own = attribute(x, "contrasts");
  // With no intercept and no factor coded yet, contrasts would leave the constant out of the
  // column space, so indicators are used even when the term asks for contrasts. A three-level
  // factor then gives three columns. init_interaction applies the same rule when it predicts the
  // column count.
  if (mm.intercept_done == 0 && !own) use_contrasts = false;
  // This runs before the codes are put in a piece because write_column reads row code - 1 of the
  // table without a test of its own. NA is let through, as write_column handles it separately.
  for (s_int c : *codes)
    if (c != S_INT_NA && (c < 1 || c > L))
      fail(ev, "Factor \"%s\" has code %ld outside its %ld levels", text.c_str(), static_cast<long>(c), L);
  Piece pc;
  pc.codes = codes;
  if (use_contrasts) {
    long k;
    s_object *m = contrast_matrix(mm, x, levels, ordered, text, &k);
    long mr, mc;
    matrix_dims(m, &mr, &mc, ev);
    // Codes go up to L, so the table needs at least L rows. More rows are accepted and are not
    // used.
    if (mr < L) fail(ev, "Contrasts for \"%s\" have %ld rows, fewer than its %ld levels", text.c_str(), mr, L);
    std::vector<std::string> cn;
    bool has_cn = matrix_colnames(m, cn, ev);
    b.labels = make_labs(has_cn ? &cn : nullptr, k, text);
    set_contr(mm, text, copy_data(m, nullptr, ev), {}, false);
    pc.table = std::make_shared<std::vector<double>>(doubles_of(m, ev));
    pc.L = mr;
    pc.ncols = k;
  } else {
    b.labels = make_labs(&levels, L, text);
    set_contr(mm, text, nullptr, b.labels, true);
    pc.table = std::make_shared<std::vector<double>>(static_cast<size_t>(L * L), 0.0);
    // The table is the identity matrix stored by columns, so element (j, j) is at j + j * L. A row
    // with code 2 of 3 levels reads 0, 1, 0 across the three columns.
    for (long j = 0; j < L; j++) (*pc.table)[j + j * L] = 1.0;
    pc.L = L;
    pc.ncols = L;
  }
  b.ncols = pc.ncols;
  b.pieces.push_back(pc);
  // Set after either kind of coding, so from the next factor on a request for contrasts is
  // honoured.
  mm.intercept_done = 1;
  return b;
}

// Takes over the storage of v without copying. The columns lie one after another, and write_column
// finds column j at offset j * rows.
VBlock dense_block(std::vector<double> &&v, long k, std::vector<std::string> labels) {
  VBlock b;
  Piece pc;
  pc.dense = std::make_shared<std::vector<double>>(std::move(v));
  pc.ncols = k;
  b.ncols = k;
  b.labels = std::move(labels);
  b.pieces.push_back(pc);
  return b;
}

// Data frames become matrices; logical and character vectors factors.
s_object *fix_var(s_object *x, int code, s_evaluator *ev) {
  if (code == C_DATAFRAME) return call_with_values(nullptr, "as.matrix", &x, 1, ev);
  if (code == C_LOGICAL || code == C_CHARACTER) return call_with_values(nullptr, "factor", &x, 1, ev);
  return x;
}

// The columns of one variable (do_main_model1).
VBlock main_model(MM &mm, s_object *x, bool use_contrasts, const std::string &text) {
  s_evaluator *ev = mm.ev;
  if (!x || absent(x) || data_part(x)->length == 0) fail(ev, "No data for variable \"%s\"", text.c_str());
  // The wrapper classes are removed before the variable is classified, so that the data inside
  // decides how it is coded. For "NewAsIs" the data is the first element of a list.
  if (has_class(x, "AsIs", ev)) x = call_with_values(nullptr, "unclass", &x, 1, ev);
  if (has_class(x, "NewAsIs", ev)) {
    s_object *d = data_part(x);
    if (d->mode == S_MODE_LIST && d->length > 0) x = d->value.tree[0];
  }
  int code = do_data_class1(x, true, ev);
  switch (code) {
    case C_DATAFRAME: {
      // The conversion comes before the mode test because only the resulting matrix has a single
      // mode. Logical is accepted along with numeric, and control then continues as for a matrix.
      x = fix_var(x, code, ev);
      s_object *d = data_part(x);
      if (!numeric_mode(d->mode) && d->mode != S_MODE_LOGICAL)
        fail(ev, "Invalid data frame as variable \"%s\": not all numeric", text.c_str());
    }
      [[fallthrough]];
    case C_MATRIX: {
      long r, k;
      // Without two dimensions the data is treated as one column, and make_labs then labels it
      // with the variable's text.
      if (!matrix_dims(x, &r, &k, ev)) k = 1;
      std::vector<std::string> cn;
      bool has = matrix_colnames(x, cn, ev);
      std::vector<std::string> labels = make_labs(has ? &cn : nullptr, k, text);
      set_contr(mm, text, nullptr, labels, false);
      return dense_block(doubles_of(x, ev), k, labels);
    }
    case C_LOGICAL:
    case C_CHARACTER:
      x = fix_var(x, code, ev);
      return make_contr(mm, x, text, false, use_contrasts);
    case C_FACTOR:
    case C_ORDERED:
      return make_contr(mm, x, text, code == C_ORDERED, use_contrasts);
    case C_STRING:
    case C_STRINGFACTOR:
    case C_STRINGORDERED: {
      s_object *args[2] = {x, blt_in_TRUE};
      // The result of levelsIndex must carry levels, since make_contr stops with an error
      // otherwise. Whether it is ordered is taken from the original class, not from the converted
      // object.
      s_object *idx = call_with_values(nullptr, "levelsIndex", args, 2, ev);
      return make_contr(mm, idx, text, code == C_STRINGORDERED, use_contrasts);
    }
    // An unrecognised object is accepted if its data is numeric, and then becomes a single column
    // like a plain vector or a time series.
    case C_OTHER: {
      s_object *d = data_part(x);
      if (!numeric_mode(d->mode)) fail(ev, "Invalid class for model term (\"%s\")", class_name(x, ev).c_str());
    }
      [[fallthrough]];
    default:
      return dense_block(doubles_of(x, ev), 1, {text});
  }
}

// Upper bound of an interaction's columns (init_interaction).
long init_interaction(MM &mm, const s_int *col, long nv, std::vector<s_object *> &vars,
                      const std::vector<std::string> &texts) {
  s_evaluator *ev = mm.ev;
  long size = 1;
  // A local copy is used because this only predicts the coding. Setting mm.intercept_done here
  // would make make_contr choose contrasts where indicators are due.
  int local = mm.intercept_done;
  for (long v = 0; v < nv; v++) {
    if (!col[v]) continue;
    s_object *x = vars[v];
    if (!x || absent(x) || data_part(x)->length == 0) fail(ev, "No data for variable %ld in terms", v + 1);
    int code = do_data_class1(x, true, ev);
    x = fix_var(x, code, ev);
    vars[v] = x;
    std::vector<std::string> levels;
    bool is_factor = code == C_FACTOR || code == C_ORDERED || code == C_LOGICAL || code == C_CHARACTER;
    if (is_factor && factor_levels(x, levels)) {
      long L = static_cast<long>(levels.size()), counted;
      if (local == 0 && !attribute(x, "contrasts")) {
        local = 1;
        counted = L;
      } else if (col[v] == 2) {
        counted = L;
      } else {
        // The class is asked for again because fix_var may have replaced x; code still describes
        // the variable before conversion.
        bool ordered = do_data_class1(x, true, ev) == C_ORDERED;
        contrast_matrix(mm, x, levels, ordered, texts[v], &counted);
      }
      if (col[v] == 2 || counted > 1) size *= counted;
    } else if (code == C_STRING || code == C_STRINGFACTOR || code == C_STRINGORDERED) {
      size *= data_part(x)->length + 1;  // generous: at most one column per distinct value
    } else {
      long r, k;
      // A variable without two dimensions adds one column per combination, so the size stays as it
      // is.
      if (matrix_dims(x, &r, &k, ev)) size *= k;
    }
  }
  return size;
}

// work := work x block, block columns outer, current columns inner: the
// pieces are only listed; the products are formed when the matrix is written.
void column_prods(VBlock &work, const VBlock &block) {
  // Zero columns marks a product not yet started, so the first block is taken over whole.
  if (work.ncols == 0) {
    work = block;
    return;
  }
  long nc = work.ncols, bc = block.ncols;
  std::vector<std::string> labels;
  labels.reserve(static_cast<size_t>(nc * bc));
  // The loops follow the column order of write_column: new column k + j * nc pairs current column
  // k with block column j. From "A2", "A3" and "B2", "B3" come "A2B2", "A3B2", "A2B3", "A3B3".
  for (long j = 0; j < bc; j++)
    for (long k = 0; k < nc; k++) labels.push_back(work.labels[k] + block.labels[j]);
  work.pieces.insert(work.pieces.end(), block.pieces.begin(), block.pieces.end());
  work.labels.swap(labels);
  work.ncols = nc * bc;
}

// Writes column c of a block (first piece varying fastest) into out.
void write_column(const VBlock &b, long c, long rows, double *out) {
  bool first = true;
  for (const Piece &pc : b.pieces) {
    // The column number is split like a number with mixed digits. For pieces of 2 and 3 columns, c
    // = 3 gives column 1 of the first (3 % 2), leaving 3 / 2 = 1, so column 1 of the second,
    // counting from 0.
    long j = c % pc.ncols;
    c /= pc.ncols;
    if (pc.dense) {
      const double *src = pc.dense->data() + j * rows;
      // The first piece overwrites out, which therefore needs no initial value; later pieces
      // multiply into it.
      if (first)
        std::memcpy(out, src, sizeof(double) * static_cast<size_t>(rows));
      else
        for (long r = 0; r < rows; r++) out[r] *= src[r];
    } else {
      const s_int *codes = pc.codes->data();
      const double *tab = pc.table->data() + j * pc.L;
      // A missing code becomes NaN, and NaN times anything is NaN, so a row missing in one factor
      // is missing in the whole product, even where another piece holds 0.
      if (first)
        for (long r = 0; r < rows; r++) out[r] = codes[r] == S_INT_NA ? NAN : tab[codes[r] - 1];
      else
        for (long r = 0; r < rows; r++) out[r] *= codes[r] == S_INT_NA ? NAN : tab[codes[r] - 1];
    }
    first = false;
  }
  const uint64_t na = 0x7fffffff7fffffffULL;  // the NA of the engine, for any NaN
  for (long r = 0; r < rows; r++)
    if (std::isnan(out[r])) std::memcpy(out + r, &na, sizeof na);
}

// The first `keep` columns of a block, as a block that later terms reuse.
VBlock first_columns(const VBlock &b, long keep, long rows) {
  VBlock r;
  // With one piece, lowering ncols is enough, and the numbers stay shared. The leading columns of
  // a product need not be a product themselves (5 of 2 x 3, for example), so they are written out
  // as dense columns.
  if (b.pieces.size() == 1) {
    r = b;
    r.pieces[0].ncols = keep;
  } else {
    std::vector<double> v(static_cast<size_t>(rows * keep));
    for (long c = 0; c < keep; c++) write_column(b, c, rows, v.data() + c * rows);
    r = dense_block(std::move(v), keep, {});
    r.labels = b.labels;
  }
  r.ncols = keep;
  r.labels.resize(static_cast<size_t>(keep));
  return r;
}

}  // namespace

/* Reads and optionally sets the switch that asks is.ordered about factors. */
void S_set_fix_bug48005(s_int *value) {
  // The argument serves as input and output, so the old setting is saved first. A negative value
  // only reads: with the switch at 1, passing 0 turns it off and returns 1, while passing -1
  // returns 1 and changes nothing.
  s_int old = fix_bug48005;
  if (*value >= 0) fix_bug48005 = *value;
  *value = old;
}

/* The internal routine: do_model_matrix(terms, frame, option, row names,
 * intercept, contrasts). */
s_object *do_model_matrix(s_object *call, s_object *args, s_evaluator *ev) {
  (void)call;
  long nargs = args ? args->length : 0;
  if (nargs < 6) fail(ev, "Only %ld arg's to .Internal; need 6", nargs);
  MM mm;
  mm.ev = ev;
  s_object *terms = args->value.tree[0];
  s_object *frame = args->value.tree[1];
  s_object *opt = args->value.tree[2];
  s_object *rn_obj = args->value.tree[3];
  bool intercept = logical_value(args->value.tree[4], nullptr, ev) != 0;
  s_object *contr_arg = args->value.tree[5];
  mm.intercept_done = intercept;
  if (!absent(opt)) mm.option = strings_of(opt, ev);
  if (absent(rn_obj)) fail(ev, "row.names() not defined");
  std::vector<std::string> rownames = strings_of(rn_obj, ev);
  // The number of row names fixes the number of rows for the whole matrix, including the intercept
  // column.
  long rows = static_cast<long>(rownames.size());
  mm.rows = rows;

  s_object *factors = attribute(terms, "factors");
  long nv = 0, m = 0;
  std::vector<std::string> vtexts;
  std::vector<s_int> fac;
  // Rows of the factors matrix are variables and columns are terms, so the code of variable u in
  // term i is fac[u + i * nv].
  if (factors && matrix_dims(factors, &nv, &m, ev)) {
    s_object *dn = attribute(factors, ".Dimnames");
    if (dn && data_part(dn)->mode == S_MODE_LIST && data_part(dn)->length >= 1 &&
        !absent(data_part(dn)->value.tree[0]))
      vtexts = strings_of(data_part(dn)->value.tree[0], ev);
    fac = codes_of(factors, ev);
  }
  if (nv * m == 0 || static_cast<long>(vtexts.size()) != nv || static_cast<long>(fac.size()) != nv * m)
    fail(ev, "Invalid terms object: no factors matrix");
  std::vector<s_int> order = codes_of(attribute(terms, "order") ? attribute(terms, "order") : blt_in_NULL, ev);
  std::vector<std::string> tlabels = strings_of(attribute(terms, "term.labels"), ev);
  // Longer vectors are accepted; the code below uses the first m elements.
  if (static_cast<long>(order.size()) < m || static_cast<long>(tlabels.size()) < m)
    fail(ev, "Invalid terms object: %ld terms but %ld orders and %ld labels", m, static_cast<long>(order.size()),
         static_cast<long>(tlabels.size()));
  s_object *formula = attribute(terms, "formula");

  if (!absent(contr_arg) && data_part(contr_arg)->length > 0) {
    s_object *cd = data_part(contr_arg);
    if (cd->mode != S_MODE_LIST) fail(ev, "contrasts argument must be a list (found \"%s\")", token_name(cd->mode, ev));
    for (long i = 0; i < cd->length; i++) {
      s_object *c = cd->value.tree[i];
      mm.contrast_list.emplace_back(c && c->name ? c->name : "", c);
    }
  }

  // The variables, found in the frame by name.
  s_object *fl = data_part(frame);
  // A variable not found in the frame stays null. The error is raised later by main_model or
  // init_interaction, when a term actually uses it.
  std::vector<s_object *> vars(static_cast<size_t>(nv), nullptr);
  for (long i = 0; i < nv; i++) {
    // The usual case is tried first: a frame with exactly nv components in the same order.
    // Otherwise the search below takes the first component with a matching name.
    if (fl && s_has_components(fl->mode) && fl->length == nv && fl->value.tree[i]->name &&
        vtexts[i] == fl->value.tree[i]->name) {
      vars[i] = fl->value.tree[i];
      continue;
    }
    for (long j = 0; fl && s_has_components(fl->mode) && j < fl->length; j++)
      if (fl->value.tree[j] && fl->value.tree[j]->name && vtexts[i] == fl->value.tree[j]->name) {
        vars[i] = fl->value.tree[j];
        break;
      }
  }

  // Shifts term positions in blocks, assign and the output lists by one when the intercept comes
  // first. reuse has no intercept entry, so it is indexed by the term alone.
  long off = intercept ? 1 : 0;
  std::vector<VBlock> blocks(static_cast<size_t>(m + off));
  std::vector<VBlock> reuse(static_cast<size_t>(m));  // what later interactions reuse
  std::vector<std::string> labels;
  std::vector<std::pair<long, long>> assign;  // first column, count
  long F = 0;
  if (intercept) {
    blocks[0] = dense_block(std::vector<double>(static_cast<size_t>(rows), 1.0), 1, {"(Intercept)"});
    labels.push_back("(Intercept)");
    assign.emplace_back(1, 1);
    F = 1;
  }
  bool lent = false;
  for (long i = 0; i < m; i++) {
    const s_int *col = fac.data() + i * nv;
    VBlock &b = blocks[i + off];
    if (order[i] <= 1) {
      long v = -1;
      for (long u = 0; u < nv; u++)
        if (col[u] > 0) {
          v = u;
          break;
        }
      // A term without variables keeps an empty block; it adds no columns, and record_term enters
      // (0, 0) for it.
      if (v >= 0) {
        b = main_model(mm, vars[v], col[v] == 1, vtexts[v]);
        // A single column takes the term's label rather than the variable's text, in the block
        // too, so that interactions reusing it build their labels from the same name.
        if (b.ncols == 1) b.labels = {tlabels[i]};
      }
    } else {
      // This must come before the pieces are built, while mm.intercept_done still has the value
      // the prediction depends on.
      long P = init_interaction(mm, col, nv, vars, vtexts);
      // Variables of the term not yet covered by a block; an entry is cleared once its variable
      // has been multiplied in.
      std::vector<s_int> rest(col, col + nv);
      bool done = false;
      for (long round = 0; round < nv && !done; round++) {
        // A positive result is an earlier term counted from 1, a negative one a single variable,
        // so -3 means variable index 2. Zero means nothing was found, which is an error while
        // variables remain.
        long g = models_good_fit(fac.data(), i, rest.data(), order.data(), nv);
        VBlock part;
        if (g > 0) {
          part = reuse[g - 1];
          const s_int *kc = fac.data() + (g - 1) * nv;
          // The reused block already contains all variables of that term, so they must not be
          // multiplied in again.
          for (long u = 0; u < nv; u++)
            if (kc[u] > 0) rest[u] = 0;
        } else if (g < 0) {
          long v = -g - 1;
          part = main_model(mm, vars[v], rest[v] == 1, vtexts[v]);
          rest[v] = 0;
        } else {
          fail(ev, "Internal error: nothing left in term %s", tlabels[i].c_str());
        }
        // An empty b counts as one column, since column_prods then simply takes over part.
        long need = (b.ncols ? b.ncols : 1) * part.ncols;
        if (need > P)
          fail(ev, "Internal error: predicted %ld columns for %s, but need at least %ld", P, tlabels[i].c_str(), need);
        column_prods(b, part);
        done = true;
        for (long u = 0; u < nv; u++)
          if (rest[u]) done = false;
      }
      if (!done) fail(ev, "Internal error: didn't complete term %s", tlabels[i].c_str());
    }
    // Without an intercept, the first term with more than one column is offered to later
    // interactions without its last column: a three-level factor has three columns in the matrix
    // but lends two. The block in blocks keeps them all.
    if (!intercept && !lent && b.ncols > 1) {
      lent = true;
      reuse[i] = first_columns(b, b.ncols - 1, rows);
    } else {
      reuse[i] = b;
    }
    record_term(b.ncols, b.labels, tlabels[i], assign, labels, F);
  }

  // The matrix and its attributes.
  s_object *x = alcvec_u(S_MODE_NUMERIC, rows * F, ev);
  double *out = x->value.Double;
  // record_term added the same ncols to F for each term, and the intercept counts as one, so these
  // loops fill exactly the rows * F values allocated.
  for (auto &b : blocks)
    for (long c = 0; c < b.ncols; c++, out += rows) write_column(b, c, rows, out);
  s_object *dims = alcvec(S_MODE_INTEGER, 2, ev);
  dims->value.Long[0] = rows;
  dims->value.Long[1] = F;
  s_object *ord = alcvec(S_MODE_INTEGER, m + off, ev);
  // The intercept is given order 0, ahead of the orders of the terms.
  if (intercept) ord->value.Long[0] = 0;
  for (long i = 0; i < m; i++) ord->value.Long[i + off] = order[i];
  std::vector<std::string> all_tl;
  if (intercept) all_tl.push_back("(Intercept)");
  all_tl.insert(all_tl.end(), tlabels.begin(), tlabels.begin() + m);
  s_object *asg = alcvec(S_MODE_LIST, m + off, ev);
  for (long i = 0; i < m + off; i++) {
    s_object *cols = blt_in_NULL;
    if (assign[i].second > 0) {
      cols = alcvec(S_MODE_INTEGER, assign[i].second, ev);
      // The pair is expanded into column numbers, so (2, 3) becomes 2, 3, 4. A term without
      // columns keeps NULL.
      for (long k = 0; k < assign[i].second; k++) cols->value.Long[k] = assign[i].first + k;
    }
    // Naming goes through a header copy because cols may be the shared NULL object, whose own name
    // must not change.
    asg->value.tree[i] = named(cols, all_tl[i], ev);
  }
  s_object *dn = alcvec(S_MODE_LIST, 2, ev);
  dn->value.tree[0] = char_vector(rownames, ev);
  dn->value.tree[1] = char_vector(labels, ev);
  s_object *cl = alcvec(S_MODE_LIST, static_cast<long>(mm.contrast_list.size()), ev);
  for (size_t i = 0; i < mm.contrast_list.size(); i++)
    cl->value.tree[i] = named(mm.contrast_list[i].second, mm.contrast_list[i].first, ev);
  // The values are passed by position, so their order here must agree with the arguments of
  // .model.matrix.make.
  s_object *parts[8] = {x, dims, formula ? copy_data(formula, nullptr, ev) : blt_in_NULL, ord,
                        char_vector(all_tl, ev), asg, dn, cl};
  return call_with_values(nullptr, ".model.matrix.make", parts, 8, ev);
}
