/*
 * modelmatrix.cpp — the design matrix.
 *
 * One block of columns is built per variable and chunk and shared by every
 * term that uses it; the design matrix is sized once per chunk to the rows
 * ready and trimmed to the rows delivered at the end.
 */
#include "modelmatrix.h"
#include "availablememory.h"

#include "dqkexception.h"
#include "factorinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Gives the bytes that can still be taken: the smaller of the system's available memory and the
// room left in the control group. A figure that cannot be read sets no bound, so where neither
// file exists the result is infinite and no design is refused.
double availableMemory() {
  double avail = INFINITY;
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %lf kB", &kb) == 1) {
        avail = kb * 1024;
        break;
      }
    std::fclose(f);
  }
  double limit = NAN, current = NAN;
  if (FILE* f = std::fopen("/sys/fs/cgroup/memory.max", "r")) {
    if (std::fscanf(f, "%lf", &limit) != 1) limit = NAN;  // "max": no limit
    std::fclose(f);
  }
  if (FILE* f = std::fopen("/sys/fs/cgroup/memory.current", "r")) {
    if (std::fscanf(f, "%lf", &current) != 1) current = NAN;
    std::fclose(f);
  }
  // Both numbers are needed for the room left. Usage can exceed the limit for a moment, so the
  // difference is held at 0.
  if (std::isfinite(limit) && std::isfinite(current)) avail = std::min(avail, std::max(0.0, limit - current));
  return avail;
}

namespace {
const unsigned long kUnbound = ~0UL;

// The design of `rows` rows (its numbers and its column names) refused
// before it is made when memory cannot hold it: an interaction of factors
// of many levels expands into the product of their counts, and a block the
// system lends but cannot give has the process killed as it is written.
void checkDesignFits(double columns, double rows) {
  // Each column costs 8 bytes per row plus its name. 1000 columns of 100000 rows need about 0.8
  // GB, which is past the threshold below, so the system is asked.
  const double need = columns * (rows * sizeof(double) + sizeof(std::string));
  if (need <= 256e6) return;   // any machine that runs a model holds it: the system is not asked
  const double avail = availableMemory();
  if (need > avail)
    DQK_ThrowException("the model's terms expand into %.0f design columns: %.0f rows of them need %.3g GB, %.3g GB "
                       "are available",
                       columns, rows, need / 1e9, avail / 1e9);
}
}  // namespace

// A block of columns over the rows of a chunk, column-major.
struct ModelMatrix::Block {
  // Changing rows alone would misplace every column, since col() finds column j at j * rows.
  // shape() sets all three members together.
  unsigned long rows = 0;
  std::vector<std::string> names;
  std::vector<double> values;  // rows * names.size()
  unsigned long ncol() const { return (unsigned long)names.size(); }
  double* col(unsigned long j) { return values.data() + j * rows; }
  const double* col(unsigned long j) const { return values.data() + j * rows; }
  void shape(unsigned long r, unsigned long c) {
    rows = r;
    names.assign(c, std::string());
    // The zeros matter: construct writes just the non-zero cells of most codings, and a row of
    // unknown level that is let through keeps zeros throughout.
    values.assign(r * c, 0.0);
  }
};

ModelMatrix::ModelMatrix() : designColumns(0), strictLevels(true), unknownLevelMap(nullptr) {}

ModelMatrix::ModelMatrix(const ModelTerms& t)
    : terms(t), designColumns(0), strictLevels(true), unknownLevelMap(nullptr) {}

// The copy takes the matrix, the terms and strictLevels, but not the binding to a buffer or the
// map of substitutes. Call init before construct on a copy: varColumns is empty, and construct
// refuses it if the model has variables.
ModelMatrix::ModelMatrix(const ModelMatrix& other)
    : DoubleMatrix(other), terms(other.terms), designColumns(0), strictLevels(other.strictLevels),
      unknownLevelMap(nullptr) {}

ModelMatrix::~ModelMatrix() { unknownLevelMap = nullptr; }

bool ModelMatrix::valid() const { return terms.valid(false); }

// With keep set, just the results of the last chunk go, while the terms, the binding and the
// column count stay. construct relies on this to run chunk after chunk after a single init.
void ModelMatrix::erase(bool keep) {
  termColumns.clear();
  missingRows.clear();
  unknownLevelRows.clear();
  if (!keep) {
    terms.erase(false);
    designColumns = 0;
    varColumns.clear();
  }
}

// Binds each model variable to a column of the buffer, checks that both agree on which are
// categorical, and counts the design columns. It has to run before construct, which reads
// varColumns and designColumns.
void ModelMatrix::init(DQKBuf& buf) {
  erase(true);
  if (buf.getNumRows() < 1 || !terms.valid(false)) return;
  const strVector& vars = terms.termMatrix.rowNames();
  const unsigned long nv = vars.size();
  varColumns.assign(nv, kUnbound);
  for (long i = 0; i < buf.getNumColumns(); ++i) {
    const char* cname = buf.getColumnName(i);
    if (!cname || !*cname) continue;
    unsigned long v = 0;
    while (v < nv && !(vars[v] == cname)) ++v;
    if (v == nv) continue;
    // When the buffer has two columns of the same name, the later one is used.
    varColumns[v] = (unsigned long)i;
    String name(cname);
    if (buf.columnTypeIsFactor(i)) {
      if (!terms.isFactor(name))
        DQK_ThrowException("data buffer has variable %s marked as categorical and the model object does not", cname);
      // Under strict levels the buffer's levels must be a subset of the model's, though their
      // order may differ: construct matches levels by text, not by number.
      if (strictLevels) {
        FactorInfo& f = terms.factorInfo(name);
        long have = buf.getNumLevels(i);
        if (have > (long)f.levels.size())
          DQK_ThrowException("data buffer has %d categories for variable %s but the model object has %d", (int)have,
                             cname, (int)f.levels.size());
        for (long j = 0; j < have; ++j) {
          const char* lv = buf.getLevelName(i, j);
          bool known = lv && *lv && std::find(f.levels.begin(), f.levels.end(), String(lv)) != f.levels.end();
          if (!known)
            DQK_ThrowException("model object categorical variable %s does not have level %s", cname, lv ? lv : "");
        }
      }
    } else if (terms.isFactor(name)) {
      DQK_ThrowException("data buffer has variable %s marked as a continuous but the model object does not", cname);
    }
  }
  // The missing names are gathered first, so that one message lists them all.
  std::string missing;
  for (unsigned long v = 0; v < nv; ++v)
    if (varColumns[v] == kUnbound) {
      if (!missing.empty()) missing += ", ";
      missing += vars[v].c_str();
    }
  if (!missing.empty())
    DQK_ThrowException("variable(s) specified in the model are not in the data buffer: %s", missing.c_str());

  // The column count is also summed in doubles, which do not wrap: a
  // product of level counts beyond the long range is refused by size.
  long cols = terms.intercept ? 1 : 0;
  double wide = (double)cols;
  const TermMatrix& tm = terms.termMatrix;
  for (unsigned long t = 0; t < tm.ncol(); ++t) {
    long product = 1;
    double exact = 1;
    for (const TermMatrix::Entry& e : tm.column(t)) {
      const unsigned long v = e.row;
      // An order of 0 or less means that the variable is not in the term. A continuous variable of
      // any order adds no factor to the product, since its powers stay one column.
      if (e.value <= 0 || v >= nv) continue;
      if (!terms.isFactor(vars[v])) continue;
      const FactorInfo& f = terms.factorInfo(vars[v]);
      long L = (long)f.levels.size();
      switch (f.coding) {
        // Columns multiply within a term and add up over terms. A 3-level factor with one column
        // per level crossed with a 4-level factor that drops one gives 3 * 3 = 9 columns.
        case FactorInfo::Indicator: product *= L, exact *= (double)L; break;
        case FactorInfo::SumToMinusOne:
        case FactorInfo::Reference:
        case FactorInfo::OrthogonalPolynomial: product *= L - 1, exact *= (double)(L - 1); break;
        default: break;  // coding 0: one column
      }
    }
    cols += product;
    wide += exact;
  }
  checkDesignFits(wide, 1.0);   // not even one row
  designColumns = cols;
}

// Multiplies every column of a with every column of b, row by row. The result is built in r and
// moved at the end because out may be a itself, as in construct.
void ModelMatrix::columnProducts(const Block& a, const Block& b, Block& out) {
  if (a.ncol() == 0 || b.ncol() == 0 || a.rows != b.rows) DQK_ThrowException("failed to compute model matrix");
  Block r;
  r.shape(a.rows, a.ncol() * b.ncol());
  for (unsigned long i = 0; i < a.ncol(); ++i)
    for (unsigned long j = 0; j < b.ncol(); ++j) {
      // The columns of b run fastest: with 2 columns in a and 3 in b, the pair (1, 2) lands in
      // column 1 * 3 + 2 = 5.
      unsigned long k = i * b.ncol() + j;
      r.names[k] = a.names[i] + ":" + b.names[j];
      const double* x = a.col(i);
      const double* y = b.col(j);
      double* z = r.col(k);
      for (unsigned long row = 0; row < a.rows; ++row) z[row] = x[row] * y[row];
    }
  out = std::move(r);
}

// A value of a categorical column that the buffer has no level name for: the
// buffer was not given the column's levels (a backing file read by a new
// buffer, say), or this value lies beyond them.
void dqkNoLevelName(DQKFilterBufReader& reader, int column, const std::string& name) {
  // Both paths below throw, so construct goes no further with a null text. They differ in whether
  // the buffer has levels for the column at all.
  DQKBuf* buf = reader.reader ? reader.reader->getBuf() : nullptr;
  if (!buf || buf->getNumLevels(column) <= 0)
    DQK_ThrowException("the data buffer has no levels for the categorical column %s: give the buffer the column's "
                       "levels",
                       name.c_str());
  DQK_ThrowException("the data buffer has a value of the categorical column %s beyond its %d levels", name.c_str(),
                     (int)buf->getNumLevels(column));
}

// Builds the design for the rows the reader has ready and returns how many it delivered. The order
// is fixed: variables are read into blocks, terms are put together from the blocks, and only then
// is the matrix trimmed.
unsigned long ModelMatrix::construct(DQKFilterBufReader& reader) {
  erase(true);
  const unsigned long n = reader.rowsReady();
  if (n == 0) return 0;
  checkDesignFits((double)designColumns, (double)n);
  resize(n, (unsigned long)designColumns);
  if (designColumns > 0) (*this)(0, 0) = 0.0;  // a block of our own, not one shared with a copy
  const TermMatrix& tm = terms.termMatrix;
  const strVector& vars = tm.rowNames();
  const unsigned long nv = vars.size(), nt = tm.ncol();
  // The binding must come from an init with the same variables, or the column numbers used below
  // would belong to others.
  if (varColumns.size() != nv) DQK_ThrowException("failed to compute model matrix");

  std::vector<std::string> names;
  names.reserve((size_t)designColumns);
  // Taken after the write above, because that write can move the matrix to storage of its own.
  double* design = ptr();
  unsigned long d = 0, r = 0;
  auto place = [&](const Block& b) {
    // The matrix was sized from init's count. If the blocks come out wider than that, the copy
    // below would run past its end, so this is refused first.
    if (d + b.ncol() > (unsigned long)designColumns) DQK_ThrowException("failed to compute model matrix");
    for (unsigned long j = 0; j < b.ncol(); ++j) {
      std::memcpy(design + (d + j) * n, b.col(j), n * sizeof(double));
      names.push_back(b.names[j]);
    }
    d += b.ncol();
  };
  // Term t occupies the columns from termColumns[t] up to, not including, termColumns[t + 1]. An
  // intercept, a two-column factor and a number give 1, 3, 4.
  termColumns.assign(nt + 1, 0);
  if (terms.intercept) {
    for (unsigned long i = 0; i < n; ++i) design[i] = 1.0;
    names.push_back("(Intercept)");
    d = 1;
    if (nt == 0) {
      r = n;
      // Without terms no variable may be read below, so the first of the reader's columns is read
      // just to learn how many rows are delivered.
      if (!reader.variables.empty()) {
        std::vector<double> tmp(n);
        r = (unsigned long)reader.getDoubleArray(reader.variables[0], tmp.data());
      }
    }
  }

  // One block per variable.
  std::vector<Block> blocks(nv);
  // Holds one text pointer per row and is reused for each categorical variable, so the pointers
  // are turned into numbers before the next read.
  std::vector<char*> texts(n);
  for (unsigned long v = 0; v < nv; ++v) {
    Block& b = blocks[v];
    const std::string vname = vars[v].c_str();
    const int column = (int)varColumns[v];
    if (!terms.isFactor(vars[v])) {
      b.shape(n, 1);
      b.names[0] = vname;
      r = (unsigned long)reader.getDoubleArray(column, b.col(0));
      continue;
    }
    const FactorInfo& f = terms.factorInfo(vars[v]);
    const unsigned long L = f.levels.size();
    const int coding = (int)f.coding;
    if (coding < 1 || coding > 4) {
      // Coding 0: the variable's numbers as one column.
      b.shape(n, 1);
      b.names[0] = vname;
      r = (unsigned long)reader.getDoubleArray(column, b.col(0));
      continue;
    }
    OrthogPolyMatrix poly;
    // Coding 1 has a column for each level, the others one fewer. The test for L keeps the
    // unsigned subtraction from wrapping when there are no levels.
    unsigned long nc = coding == 1 ? L : (L > 0 ? L - 1 : 0);
    if (coding == 4) poly.create(L);
    b.shape(n, nc);
    for (unsigned long j = 0; j < nc; ++j) {
      const char* label = coding == 4 ? poly.colName(j).c_str() : f.levels[j].c_str();
      b.names[j] = vname + "(" + label + ")";
    }
    // Each read sets r to the rows it delivered, and the last one decides the final size. Rows of
    // a block beyond r are cut off by the closing resize.
    r = (unsigned long)reader.getCharArray(column, texts.data());
    bool looked = false;
    long substitute = -1;
    bool emptySubstitute = false;
    auto fill = [&](unsigned long row, unsigned long level) {
      if (coding == 1) {
        b.col(level)[row] = 1.0;
      } else if (coding == 4) {
        for (unsigned long j = 0; j < nc; ++j) b.col(j)[row] = poly(level, j);
      } else if (level + 1 < L) {
        // Codings 2 and 3 mark a level other than the last by a 1 in its own column.
        b.col(level)[row] = 1.0;
      } else if (coding == 2) {
        // The last level has no column. Coding 2 writes -1 across all of them, coding 3 leaves
        // zeros: with levels a, b, c, a row of c reads -1, -1 or 0, 0.
        for (unsigned long j = 0; j < nc; ++j) b.col(j)[row] = -1.0;
      }
    };
    auto find = [&](const char* text) -> long {
      if (!text || !*text) return -1;
      for (unsigned long i = 0; i < L; ++i)
        if (f.levels[i] == text) return (long)i;
      return -1;
    };
    for (unsigned long j = 0; j < r; ++j) {
      if (!texts[j]) dqkNoLevelName(reader, column, vname);
      long i = find(texts[j]);
      if (i >= 0) {
        fill(j, (unsigned long)i);
        continue;
      }
      // The substitute is looked up at the first unknown level of the variable and then reused. A
      // substitute that is itself no level of the model leaves -1, and the row is treated as if
      // there were none.
      if (!looked) {
        looked = true;
        if (unknownLevelMap) {
          auto it = unknownLevelMap->find((long)column);
          if (it != unknownLevelMap->end()) {
            if (!it->second || !*it->second)
              emptySubstitute = true;
            else
              substitute = find(it->second);
          }
        }
      }
      if (substitute >= 0) {
        fill(j, (unsigned long)substitute);
        continue;
      }
      // An empty substitute asks for refusal, so it throws even when strictLevels is off.
      if (emptySubstitute || strictLevels)
        DQK_ThrowException("model object categorical variable %s does not have level %s", vname.c_str(),
                           texts[j] ? texts[j] : "");
      // The list stays sorted and free of repeats across variables. If one variable noted rows 3
      // and 7 and the next meets 5 and 7, it becomes 3, 5, 7.
      auto pos = std::lower_bound(unknownLevelRows.begin(), unknownLevelRows.end(), j);
      if (pos == unknownLevelRows.end() || *pos != j) unknownLevelRows.insert(pos, j);
    }
  }

  // The terms, in column order.
  unsigned long mainEffects = 0;
  for (unsigned long t = 0; t < nt; ++t) {
    const TermMatrix::Column& entries = tm.column(t);  // by row
    // s is the total order of the term. A single variable of order 1 is a main effect and its
    // block is placed as it is; x squared has s = 2 and is multiplied out below, as x:x.
    long s = 0;
    for (const TermMatrix::Entry& e : entries) s += std::max(0L, e.value);
    termColumns[t] = d;
    if (s == 1) {
      if (++mainEffects > nv) DQK_ThrowException("number of main effects exceeded the number of variables");
      unsigned long v = nv;
      for (const TermMatrix::Entry& e : entries)
        if (e.value == 1) {
          v = e.row;
          break;
        }
      if (v >= nv) DQK_ThrowException("failed to compute model matrix");
      const Block& b = blocks[v];
      // A factor with one level has no columns under a coding that drops one, and an empty term is
      // refused here.
      if (b.ncol() == 0) DQK_ThrowException("Bad range [%d,%d]", (int)d, (int)d - 1);
      place(b);
    } else {
      std::vector<unsigned long> listed;
      for (const TermMatrix::Entry& entry : entries) {
        const unsigned long v = entry.row;
        const long e = entry.value;
        if (e <= 0 || v >= nv) continue;
        if (e > 1 && terms.isFactor(vars[v]))
          DQK_ThrowException("order > 1 for categorical variables (nested effect) is not implemented yet");
        // A variable of order e is listed e times, so that the chain of products raises it to that
        // power.
        for (long k = 0; k < e; ++k) listed.push_back(v);
      }
      if (listed.empty()) DQK_ThrowException("failed to compute model matrix");
      // A copy, since other terms still need the variable's own block. The products then build up
      // from left to right.
      Block acc = blocks[listed[0]];
      for (size_t k = 1; k < listed.size(); ++k) columnProducts(acc, blocks[listed[k]], acc);
      if (acc.ncol() == 0) DQK_ThrowException("Bad range [%d,%d]", (int)d, (int)d - 1);
      place(acc);
    }
    termColumns[t + 1] = d;
  }
  // Without terms the loop did not run; the single entry then holds the number of columns, 1 with
  // an intercept and 0 without.
  if (nt == 0) termColumns[0] = d;

  // Until here the columns were spaced for n rows. This cuts the matrix to the r rows delivered
  // and the d columns filled, so it must follow the last place().
  resize(r, d);
  strVector cn;
  for (const std::string& s : names) cn.push_back(String(s));
  if (r > 0 && d > 0) setColNames(cn);
  missingRows = reader.excludedRows;
  return r;
}

void ModelMatrix::center(const TMatrix<double>& centre) {
  const unsigned long k = centre.nrow() * centre.ncol();
  // The centre may be a row or a column, since only its number of elements counts. It needs one
  // value for each design column, the intercept's included.
  if (k != ncol())
    DQK_ThrowException("center vector has length %d but expected %d", (int)k, (int)ncol());
  DoubleMatrix c(centre);
  aml::AbstractDoubleMatrix::center(*this, c, 1);
}
