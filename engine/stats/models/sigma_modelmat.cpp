/*
 * sigma_modelmat.cpp — S_ModelMatrix, the design-matrix builder without
 * contrast functions, and S_ColumnProds, the column products it shares.
 *
 * Factors are coded by a full set of indicators or, with sigma
 * restrictions, by sum-to-zero columns (each level's indicator minus the
 * last level's).  In interactions the products of a factor's indicators
 * may drop columns that are zero for every observation (empty cells) and
 * may take the sum-to-zero restriction within each current column.  The
 * result is a list of the matrix and the pieces of the terms object a
 * fitter needs.  Factor codes outside 1 .. number of levels (other than
 * NA) are an error naming the variable.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/builtins/na.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "stats/models/model_util.h"
#include "stats/models/modelmat.h"
#include "stats/models/terms.h"

using namespace models;

// Declared outside the unnamed namespace so that it links to the definition with external linkage;
// its result is compared with the C_ codes below.
int do_data_class1(s_object *x, bool use_is_ordered, s_evaluator *ev);

namespace {

// Stays zero until the first column_prods call sets it; later calls share the value.
double g_dMin = 0;

// These values are matched against what do_data_class1 returns, so their order is part of that
// agreement: inserting or moving a name shifts the codes after it.
enum { C_OTHER = 0, C_NUMERIC, C_MATRIX, C_ORDERED, C_FACTOR, C_DATAFRAME, C_LOGICAL, C_CHARACTER,
       C_STRING, C_STRINGFACTOR, C_STRINGORDERED, C_TS };

bool numeric_mode(int m) { return m == S_MODE_INTEGER || m == S_MODE_SINGLE || m == S_MODE_NUMERIC; }

// Columns of a factor under a restriction code (0, 1 indicators; 2 sum to zero).
Block make_restriction(s_object *x, const std::string &text, int code, s_evaluator *ev) {
  std::vector<std::string> levels;
  if (!factor_levels(x, levels)) fail(ev, "missing levels attribute in factor");
  std::vector<s_int> codes = codes_of(x, ev);
  long L = static_cast<long>(levels.size()), n = static_cast<long>(codes.size());
  // All codes are checked before a column is written, because code - 1 is later used as a column
  // index into b.v. NA passes here and becomes a row of missing values.
  for (long r = 0; r < n; r++)
    if (codes[r] != S_INT_NA && (codes[r] < 1 || codes[r] > L))
      fail(ev, "Factor \"%s\" has code %ld outside its %ld levels", text.c_str(), static_cast<long>(codes[r]), L);
  Block b;
  // With three levels and restriction code 2 there are two columns, and codes 1, 2, 3 give the
  // rows (1, 0), (0, 1), (-1, -1). Codes 0 and 1 give three indicator columns.
  b.ncols = code == 2 ? L - 1 : L;
  // A factor without levels would otherwise ask for -1 columns under the sum-to-zero coding.
  if (b.ncols < 0) b.ncols = 0;
  b.labels = make_labs(&levels, b.ncols, text);
  // Values are stored by column, n to a column, so row r of column j is at j * n + r. Starting
  // from zeros, only the nonzero and missing entries have to be written.
  b.v.assign(static_cast<size_t>(n * b.ncols), 0.0);
  for (long r = 0; r < n; r++) {
    if (codes[r] == S_INT_NA) {
      for (long j = 0; j < b.ncols; j++) b.v[j * n + r] = d_na;  // the NA row of a missing code
    } else if (code == 2 && codes[r] == L) {
      // The last level has no column of its own under sum to zero; it is -1 in each of the others.
      for (long j = 0; j < b.ncols; j++) b.v[j * n + r] = -1.0;
    } else if (codes[r] - 1 < b.ncols) {
      b.v[(codes[r] - 1) * n + r] = 1.0;
    }
  }
  return b;
}

// Brings a variable to a form the builders can read by calling the evaluator's own functions: a
// data frame becomes a matrix, logical and character data become a factor. Other classes come back
// as they are.
s_object *fix_var(s_object *x, int code, s_evaluator *ev) {
  if (code == C_DATAFRAME) return call_with_values(nullptr, "as.matrix", &x, 1, ev);
  if (code == C_LOGICAL || code == C_CHARACTER) return call_with_values(nullptr, "factor", &x, 1, ev);
  return x;
}

// The columns of one variable (DoMainModel).
Block main_model(s_object *x, int restriction, const std::string &text, s_evaluator *ev) {
  if (!x || absent(x) || data_part(x)->length == 0) fail(ev, "No data for variable \"%s\"", text.c_str());
  // The class is taken off before do_data_class1 runs, so the variable is sorted by what lies
  // under "AsIs".
  if (has_class(x, "AsIs", ev)) x = call_with_values(nullptr, "unclass", &x, 1, ev);
  int code = do_data_class1(x, false, ev);
  Block b;
  switch (code) {
    case C_DATAFRAME: {
      x = fix_var(x, code, ev);
      s_object *d = data_part(x);
      // Checked after the conversion, since as.matrix decides the mode of the whole from its
      // columns. Logical values are let through because doubles_of turns them into numbers.
      if (!numeric_mode(d->mode) && d->mode != S_MODE_LOGICAL)
        fail(ev, "Invalid data frame as variable \"%s\": not all numeric", text.c_str());
    }
      [[fallthrough]];
    case C_MATRIX: {
      long r, k;
      // When no dimensions are found, the values are taken as a single column.
      if (!matrix_dims(x, &r, &k, ev)) k = 1;
      b.v = doubles_of(x, ev);
      b.ncols = k;
      std::vector<std::string> cn;
      bool has = matrix_colnames(x, cn, ev);
      b.labels = make_labs(has ? &cn : nullptr, k, text);
      return b;
    }
    case C_LOGICAL:
    case C_CHARACTER:
      return make_restriction(fix_var(x, code, ev), text, restriction, ev);
    case C_FACTOR:
    case C_ORDERED:
      return make_restriction(x, text, restriction, ev);
    case C_STRING:
    case C_STRINGFACTOR:
    case C_STRINGORDERED: {
      // String data get their level codes from levelsIndex first; make_restriction then reports an
      // error if the result carries no levels.
      s_object *args[2] = {x, blt_in_TRUE};
      return make_restriction(call_with_values(nullptr, "levelsIndex", args, 2, ev), text, restriction, ev);
    }
    // Unclassified data are accepted only when their mode is numeric, and then join the default
    // case as one column labelled with the variable's text.
    case C_OTHER: {
      s_object *d = data_part(x);
      if (!numeric_mode(d->mode)) fail(ev, "Invalid class for model term (\"%s\")", class_name(x, ev).c_str());
    }
      [[fallthrough]];
    default:
      b.v = doubles_of(x, ev);
      b.ncols = 1;
      b.labels = {text};
      return b;
  }
}

// Returns an upper bound on the columns of an interaction, which the caller checks each product
// against. It also replaces entries of vars by their converted form, so a logical variable is
// already a factor when main_model sees it. Factors of 3 and 2 levels give 6; a plain numeric
// vector leaves the bound unchanged.
long init_interaction(const s_int *col, long nv, std::vector<s_object *> &vars, s_evaluator *ev) {
  long size = 1;
  for (long v = 0; v < nv; v++) {
    if (!col[v]) continue;
    s_object *x = vars[v];
    if (!x || absent(x) || data_part(x)->length == 0) fail(ev, "No data for variable %ld in terms", v + 1);
    int code = do_data_class1(x, false, ev);
    x = fix_var(x, code, ev);
    vars[v] = x;
    std::vector<std::string> levels;
    long r, k;
    if (factor_levels(x, levels)) {
      long L = static_cast<long>(levels.size());
      // A factor flagged 1 with no levels would turn the whole bound into zero, so it is passed
      // over; for one level the product is the same either way.
      if (!(col[v] == 1 && L <= 1)) size *= L;
    } else if (code == C_STRING || code == C_STRINGFACTOR || code == C_STRINGORDERED) {
      // The levels of string data are not known yet, so the element count plus one serves as the
      // bound.
      size *= data_part(x)->length + 1;
    } else if (matrix_dims(x, &r, &k, ev)) {
      size *= k;
    }
  }
  return size;
}

// work := work x block; current columns outer, block columns inner; flag 4
// drops zero columns, flag 2 takes the sum-to-zero restriction per group.
void column_prods(Block &work, const Block &block, long rows, int flags, bool labels) {
  if (g_dMin == 0) g_dMin = 1.4901161193847656e-08;
  // An empty work means that no factor has been multiplied in yet: it takes the block as it
  // stands, and the flags play no part in this copy.
  if (work.ncols == 0) {
    work = block;
    if (!labels) work.labels.clear();
    return;
  }
  std::vector<double> out;
  std::vector<std::string> lab;
  out.reserve(static_cast<size_t>(rows * work.ncols * block.ncols));
  std::vector<double> col(static_cast<size_t>(rows));
  for (long k = 0; k < work.ncols; k++) {
    // The number of columns already in out, which is where the products of current column k begin.
    // The divisor is kept at 1 or more so that zero rows do not divide by zero.
    size_t group_start = out.size() / static_cast<size_t>(rows > 0 ? rows : 1);
    long kept = 0;
    const double *a = work.v.data() + k * rows;
    for (long j = 0; j < block.ncols; j++) {
      const double *b = block.v.data() + j * rows;
      bool all_small = true;
      for (long r = 0; r < rows; r++) {
        // A NaN on either side gives the one missing value d_na, even where the other side is
        // zero.
        col[r] = (std::isnan(a[r]) || std::isnan(b[r])) ? d_na : a[r] * b[r];
        // Missing products do not count as nonzero, so a column holding only missing and near-zero
        // products is still dropped under flag 4.
        if (!std::isnan(col[r]) && std::fabs(col[r]) >= g_dMin) all_small = false;
      }
      // Skipping here also skips the label and the count, which keeps values, labels and kept in
      // step.
      if ((flags & 4) && all_small) continue;
      out.insert(out.end(), col.begin(), col.end());
      if (labels)
        lab.push_back((k < static_cast<long>(work.labels.size()) ? work.labels[k] : std::string()) +
                      (j < static_cast<long>(block.labels.size()) ? block.labels[j] : std::string()));
      kept++;
    }
    // The last column kept in the group is subtracted from the others and then removed. Three
    // indicators (1,0,0), (0,1,0), (0,0,1) become (1,0,-1) and (0,1,-1). Because empty columns
    // were dropped first, the reference is the last cell that has data; a group with one kept
    // column vanishes.
    if ((flags & 2) && kept > 0) {
      double *g = out.data() + group_start * rows;
      const double *last = g + (kept - 1) * rows;
      for (long c = 0; c < kept - 1; c++)
        for (long r = 0; r < rows; r++) g[c * rows + r] -= last[r];
      // The removal must follow the subtraction, which still reads that column through last.
      out.resize(out.size() - static_cast<size_t>(rows));
      if (labels) lab.pop_back();
    }
  }
  work.v.swap(out);
  work.labels.swap(lab);
  // The column count is worked out from the stored values, since dropping and restricting make it
  // differ from the product of the two counts. With zero rows nothing can be derived, so it is set
  // to zero below.
  work.ncols = static_cast<long>(work.v.size()) / (rows > 0 ? rows : 1);
  if (rows == 0) work.ncols = 0;
}

// Besides the class test, a mode test lets in plain vectors, but just for the names "logical" as a
// and "integer" as b.
bool is_class_of(s_object *x, const char *a, const char *b, s_evaluator *ev) {
  if (has_class(x, a, ev) || (b && has_class(x, b, ev))) return true;
  s_object *d = data_part(x);
  if (std::strcmp(a, "logical") == 0 && d->mode == S_MODE_LOGICAL) return true;
  if (b && std::strcmp(b, "integer") == 0 && d->mode == S_MODE_INTEGER) return true;
  return false;
}

}  // namespace

/* The sigma-restriction design matrix of a model frame. */
s_object *S_ModelMatrix(s_object *frame, s_object *sigma) {
  s_evaluator *ev = S_evaluator;
  if (absent(frame) || !has_class(frame, "model.frame", ev)) fail(ev, "Invalid model.frame");
  if (absent(sigma) || !is_class_of(sigma, "logical", "integer", ev)) fail(ev, "Invalid sigma restriction flag");
  s_object *terms = attribute(frame, "terms");
  if (!terms) fail(ev, "Invalid model.frame: missing terms attribute");
  s_object *rn = attribute(frame, "row.names");
  // The row names set the number of rows of the design matrix, so a frame without them is refused.
  std::vector<std::string> rownames = rn ? strings_of(rn, ev) : std::vector<std::string>();
  if (rownames.empty()) fail(ev, "row.names() not defined");
  long rows = static_cast<long>(rownames.size());
  s_object *iattr = attribute(terms, "intercept");
  bool intercept = iattr && logical_value(iattr, nullptr, ev);
  s_object *rattr = attribute(terms, "response");
  bool response = rattr && data_part(rattr)->mode == S_MODE_INTEGER && logical_value(rattr, nullptr, ev);
  s_object *factors = attribute(terms, "factors");
  if (!factors || !has_class(factors, "matrix", ev)) fail(ev, "Invalid terms object: no factors matrix");
  long nv = 0, m = 0;
  std::vector<std::string> vtexts;
  s_object *dn = attribute(factors, ".Dimnames");
  if (dn && data_part(dn)->mode == S_MODE_LIST && data_part(dn)->length >= 1 && !absent(data_part(dn)->value.tree[0]))
    vtexts = strings_of(data_part(dn)->value.tree[0], ev);
  // matrix_dims has to come first: it fills nv and m, which the tests after it read. With a
  // response, at least one more variable is required besides it.
  if (!matrix_dims(factors, &nv, &m, ev) || nv < 1 || nv == (response ? 1 : 0) || m < 1 ||
      static_cast<long>(vtexts.size()) != nv)
    fail(ev, "Invalid terms object: bad factors matrix");
  // One column per term and one row per variable: the entry for variable v in term j is fac[j * nv
  // + v].
  std::vector<s_int> fac = codes_of(factors, ev);
  s_object *oattr = attribute(terms, "order");
  std::vector<s_int> order = oattr ? codes_of(oattr, ev) : std::vector<s_int>();
  if (static_cast<long>(order.size()) != m) fail(ev, "Invalid terms object: no order vector");
  s_object *lattr = attribute(terms, "term.labels");
  std::vector<std::string> tlabels = lattr ? strings_of(lattr, ev) : std::vector<std::string>();
  if (static_cast<long>(tlabels.size()) != m) fail(ev, "Invalid terms object: not term labels");
  s_object *formula = attribute(terms, "formula");
  if (!formula || !has_class(formula, "formula", ev) || data_part(formula)->mode != S_MODE_CALL)
    fail(ev, "Invalid terms object: no formula");
  // Removing the response below edits the formula in place, so that is done on a copy.
  formula = copy_data(formula, nullptr, ev);

  // Without the response row.
  if (response) {
    // The response is taken to be the first variable, so row 0 goes from each term's column,
    // together with its text, and nv shrinks to match. From here on the variable indices count
    // predictors only.
    std::vector<s_int> f2;
    for (long j = 0; j < m; j++)
      for (long v = 1; v < nv; v++) f2.push_back(fac[j * nv + v]);
    fac.swap(f2);
    vtexts.erase(vtexts.begin());
    nv--;
    s_object *fd = data_part(formula);
    // A two-sided formula has three elements, the operator and both sides; moving the right side
    // into the second place and shortening the length turns y ~ x into ~ x.
    if (fd->length == 3) {
      fd->value.tree[1] = fd->value.tree[2];
      fd->length = 2;
    }
  }
  // The sum-to-zero coding is used only beside an intercept; without one, factors keep their full
  // indicators whatever the flag says.
  bool sig = intercept && logical_value(sigma, nullptr, ev);

  s_object *fl = data_part(frame);
  // Variables are matched to frame components by name, the first match winning. One without a
  // match stays null and is reported as having no data once a term uses it.
  std::vector<s_object *> vars(static_cast<size_t>(nv), nullptr);
  for (long i = 0; i < nv; i++)
    for (long j = 0; fl && s_has_components(fl->mode) && j < fl->length; j++)
      if (fl->value.tree[j] && fl->value.tree[j]->name && vtexts[i] == fl->value.tree[j]->name) {
        vars[i] = fl->value.tree[j];
        break;
      }

  // Shifts the term blocks by one when block 0 is the intercept, so term i is at blocks[i + off].
  long off = intercept ? 1 : 0;
  std::vector<Block> blocks(static_cast<size_t>(m + off));
  std::vector<std::string> labels, names;
  std::vector<std::pair<long, long>> assign;
  long F = 0;
  if (intercept) {
    blocks[0].v.assign(static_cast<size_t>(rows), 1.0);
    blocks[0].ncols = 1;
    labels.push_back("(Intercept)");
    names.push_back("(Intercept)");
    // Each assign entry is the first column, counted from 1, and the number of columns; F is the
    // running column total.
    assign.emplace_back(1, 1);
    F = 1;
  }
  for (long i = 0; i < m; i++) {
    const s_int *col = fac.data() + i * nv;
    Block &b = blocks[i + off];
    names.push_back(tlabels[i]);
    if (order[i] <= 1) {
      long v = -1;
      for (long u = 0; u < nv; u++)
        if (col[u] > 0) {
          v = u;
          break;
        }
      // An entry of 2 in the factors matrix asks for full indicators; an entry of 1 takes the
      // sum-to-zero columns when sig holds. A term that names no variable keeps an empty block.
      if (v >= 0) b = main_model(vars[v], col[v] == 2 ? 0 : (sig ? 2 : 1), vtexts[v], ev);
    } else {
      long P = init_interaction(col, nv, vars, ev);
      // Holds the codes of the variables still to be multiplied in; an entry is cleared once
      // covered, and the term is complete when all are zero.
      std::vector<s_int> rest(col, col + nv);
      bool done = false;
      for (long round = 0; round < nv && !done; round++) {
        // The sign tells what to multiply in next: a positive g is a term counted from 1 whose
        // finished block is reused, a negative one is a single variable. With an intercept, g = 2
        // reads blocks[2]; g = -3 means variable index 2.
        long g = models_good_fit(fac.data(), i, rest.data(), order.data(), nv);
        if (g > 0) {
          column_prods(b, blocks[g - 1 + off], rows, 0, true);
          const s_int *kc = fac.data() + (g - 1) * nv;
          for (long u = 0; u < nv; u++)
            if (kc[u] > 0) rest[u] = 0;
        } else if (g < 0) {
          long v = -g - 1;
          // Full indicators are built here even under sigma restrictions, because column_prods
          // takes the restriction itself, within each current column and after empty cells are
          // gone.
          Block part = main_model(vars[v], 0, vtexts[v], ev);
          // 6 is 4 + 2, drop zero columns and then sum to zero; 5 includes 4 but not 2, so zero
          // columns are dropped without a restriction. A variable coded 2 gets 0 and keeps every
          // product.
          column_prods(b, part, rows, rest[v] == 1 ? (sig ? 6 : 5) : 0, true);
          rest[v] = 0;
        } else {
          fail(ev, "Internal error: nothing left in term %s", tlabels[i].c_str());
        }
        if (b.ncols > P) fail(ev, "Internal error: predicted %ld columns for %s, got %ld", P, tlabels[i].c_str(), b.ncols);
        done = true;
        for (long u = 0; u < nv; u++)
          if (rest[u]) done = false;
      }
      if (!done) fail(ev, "Internal error: didn't complete term %s", tlabels[i].c_str());
    }
    record_term(b.ncols, b.labels, tlabels[i], assign, labels, F);
  }

  // The blocks are laid end to end, intercept first and then in term order, which is the order the
  // assign column numbers rely on.
  s_object *x = alcvec(S_MODE_NUMERIC, rows * F, ev);
  double *out = x->value.Double;
  for (auto &b : blocks) {
    if (b.ncols == 0) continue;
    std::memcpy(out, b.v.data(), sizeof(double) * static_cast<size_t>(rows * b.ncols));
    out += rows * b.ncols;
  }
  // NaNs from the arithmetic may differ in their bits, so each is rewritten to one pattern. It is
  // copied as bytes, without a floating-point conversion.
  for (double *p = x->value.Double; p < out; p++)
    if (std::isnan(*p)) {
      uint64_t na = 0x7fffffff7fffffffULL;
      std::memcpy(p, &na, sizeof na);
    }
  s_object *dims = alcvec(S_MODE_INTEGER, 2, ev);
  dims->value.Long[0] = rows;
  dims->value.Long[1] = F;
  s_object *ord = alcvec(S_MODE_INTEGER, m, ev);
  for (long i = 0; i < m; i++) ord->value.Long[i] = order[i];
  s_object *asg = alcvec(S_MODE_LIST, m + off, ev);
  // Each term gets its column numbers, or NULL when it has no columns. After an intercept at
  // column 1, a three-level factor under sum to zero has the entry (2, 2) and gets 2 and 3.
  for (long i = 0; i < m + off; i++) {
    s_object *cols = blt_in_NULL;
    if (assign[i].second > 0) {
      cols = alcvec(S_MODE_INTEGER, assign[i].second, ev);
      for (long k = 0; k < assign[i].second; k++) cols->value.Long[k] = assign[i].first + k;
    }
    asg->value.tree[i] = named(cols, names[i], ev);
  }
  s_object *tt = alcvec(S_MODE_INTEGER, nv * m, ev);
  for (long i = 0; i < nv * m; i++) tt->value.Long[i] = fac[i];
  s_object *tdims = alcvec(S_MODE_INTEGER, 2, ev);
  tdims->value.Long[0] = nv;
  tdims->value.Long[1] = m;
  s_object *lg = alcvec(S_MODE_LOGICAL, 1, ev);
  lg->value.Long[0] = intercept ? 1 : 0;
  // The parts are passed by position, so their order and the count 11 must agree with what
  // .sigma.model.matrix takes.
  s_object *parts[11] = {x, dims, char_vector(labels, ev), formula, ord, lg, char_vector(vtexts, ev),
                         char_vector(tlabels, ev), tt, tdims, asg};
  return call_with_values(nullptr, ".sigma.model.matrix", parts, 11, ev);
}

/* Column products of x and y (flags: 4 drop zero columns, 2 sum to zero). */
s_object *S_ColumnProds(s_object *x, s_object *y, s_object *flags) {
  s_evaluator *ev = S_evaluator;
  if (absent(x) || absent(y)) fail(ev, "bad object");
  Block bx, by;
  bool xnames = false, ynames = false;
  long xr = 0, yr = 0;
  // Reads either argument into a block: a matrix keeps its columns, anything else becomes one
  // column of all its elements.
  auto read = [&](s_object *o, Block &b, bool &has_names, long &rows) {
    if (has_class(o, "matrix", ev)) {
      s_object *d = attribute(o, ".Dim");
      if (!d || data_part(d)->mode != S_MODE_INTEGER || d->length != 2) fail(ev, "bad left hand matrix");
      rows = data_part(d)->value.Long[0];
      b.ncols = data_part(d)->value.Long[1];
      b.v = doubles_of(o, ev);
      if (rows < 0 || b.ncols < 0 || static_cast<long>(b.v.size()) != rows * b.ncols) fail(ev, "bad left hand matrix");
      // Column names count only when there is exactly one per column.
      has_names = matrix_colnames(o, b.labels, ev) && static_cast<long>(b.labels.size()) == b.ncols;
    } else {
      b.v = doubles_of(o, ev);
      rows = static_cast<long>(b.v.size());
      b.ncols = 1;
    }
    // Blank labels keep one label per column, so products can be labelled even when one side has
    // no names.
    if (!has_names) b.labels.assign(static_cast<size_t>(b.ncols), std::string());
  };
  read(x, bx, xnames, xr);
  read(y, by, ynames, yr);
  // column_prods walks both blocks with a single row count, so the lengths must agree before it is
  // called.
  if (yr != xr) fail(ev, "Number of rows or elements must be equal. Got %d and %d", static_cast<int>(yr), static_cast<int>(xr));
  // Missing, empty or non-integer flags mean 0: all products are kept, with no restriction.
  int fl = 0;
  if (!absent(flags) && data_part(flags)->mode == S_MODE_INTEGER && data_part(flags)->length > 0)
    fl = static_cast<int>(data_part(flags)->value.Long[0]);
  // The products replace the contents of bx, so its column count is read again for the result.
  column_prods(bx, by, xr, fl, true);
  s_object *v = alcvec(S_MODE_NUMERIC, xr * bx.ncols, ev);
  for (long i = 0; i < xr * bx.ncols; i++) v->value.Double[i] = bx.v[i];
  s_object *dims = alcvec(S_MODE_INTEGER, 2, ev);
  dims->value.Long[0] = xr;
  dims->value.Long[1] = bx.ncols;
  // Names are returned only when both sides had them; otherwise the joined labels would name one
  // side alone.
  s_object *parts[3] = {v, dims, xnames && ynames ? char_vector(bx.labels, ev) : blt_in_NULL};
  return call_with_values(nullptr, ".column.prods.matrix", parts, 3, ev);
}
