/*
 * termmatrix.cpp — the term table held by terms (see termmatrix.h).
 */
#include "termmatrix.h"

#include "dqkexception.h"

#include <algorithm>

namespace {
// The entry of `row` in a column sorted by row, or where it would go.
TermMatrix::Column::iterator locate(TermMatrix::Column& c, unsigned long row) {
  // Binary search for the first entry whose row is not below the one asked for. With rows 1, 4, 7,
  // asking for 4 gives the second entry and asking for 5 the third, so callers must still compare
  // the row.
  return std::lower_bound(c.begin(), c.end(), row,
                          [](const TermMatrix::Entry& e, unsigned long r) { return e.row < r; });
}
TermMatrix::Column::const_iterator locate(const TermMatrix::Column& c, unsigned long row) {
  return std::lower_bound(c.begin(), c.end(), row,
                          [](const TermMatrix::Entry& e, unsigned long r) { return e.row < r; });
}
}  // namespace

const TermMatrix::Table& TermMatrix::empty() {
  // Stands in for a null t_, so that the name accessors have something to return a reference to.
  static const Table none;
  return none;
}

TermMatrix::TermMatrix(unsigned long nr, unsigned long nc) {
  // Either both counts are zero, which leaves t_ null, or neither is.
  if ((nr == 0) != (nc == 0)) DQK_ThrowException("Number of rows/columns of a matrix cannot be zero");
  if (nr) build(nr, nc);
}

TermMatrix::TermMatrix(unsigned long nr, unsigned long nc, const strVector& rn, const strVector& cn) {
  if ((nr == 0) != (nc == 0)) DQK_ThrowException("Number of rows/columns of a matrix cannot be zero");
  if (!nr) return;
  if (!rn.empty() && rn.size() != nr)
    DQK_ThrowException("Length of row names %lu does not match the number of rows", (unsigned long)rn.size());
  if (!cn.empty() && cn.size() != nc)
    DQK_ThrowException("Length of column names %lu does not match the number of columns", (unsigned long)cn.size());
  build(nr, nc);
  t_->rowNames = rn;
  t_->colNames = cn;
}

TermMatrix::TermMatrix(const TMatrix<long>& dense) { *this = dense; }

TermMatrix& TermMatrix::operator=(const TMatrix<long>& dense) {
  // Letting go of the table, rather than clearing it, leaves copies that share it unchanged.
  t_.reset();
  const unsigned long nr = dense.nrow(), nc = dense.ncol();
  if (!nr || !nc) return *this;
  build(nr, nc);
  // Rows are visited in ascending order, so push_back keeps each column sorted, as locate
  // requires.
  for (unsigned long j = 0; j < nc; ++j)
    for (unsigned long i = 0; i < nr; ++i)
      if (long v = dense(i, j)) t_->cols[j].push_back(Entry{i, v});
  if (dense.rowNames().size() == nr) t_->rowNames = dense.rowNames();
  if (dense.colNames().size() == nc) t_->colNames = dense.colNames();
  return *this;
}

void TermMatrix::build(unsigned long nr, unsigned long nc) {
  t_ = std::make_shared<Table>();
  t_->nrow = nr;
  t_->cols.assign(nc, Column());
}

// Call this before taking an iterator or reference into the columns: when the table is shared, the
// copy would leave those pointing into the old one.
TermMatrix::Table& TermMatrix::own() {
  if (!t_) t_ = std::make_shared<Table>();
  else if (t_.use_count() > 1) t_ = std::make_shared<Table>(*t_);
  return *t_;
}

// Passing also proves that t_ is not null, since both counts are 0 without a table.
void TermMatrix::check(unsigned long i, unsigned long j) const {
  if (i >= nrow()) DQK_ThrowException("Zero based row index %lu exceeds the number of rows %lu", i, nrow());
  if (j >= ncol()) DQK_ThrowException("Zero based column index %lu exceeds the number of columns %lu", j, ncol());
}

void TermMatrix::setRowNames(const strVector& names) {
  if (names.empty()) {
    // Tested first so that clearing names that are not there does not copy a shared table.
    if (t_ && !t_->rowNames.empty()) own().rowNames.clear();
    return;
  }
  if (names.size() != nrow())
    DQK_ThrowException("Length of row names %lu does not match the matrix dimension %lu", (unsigned long)names.size(),
                       nrow());
  own().rowNames = names;
}

void TermMatrix::setColNames(const strVector& names) {
  if (names.empty()) {
    if (t_ && !t_->colNames.empty()) own().colNames.clear();
    return;
  }
  if (names.size() != ncol())
    DQK_ThrowException("Length of column names %lu does not match the matrix dimension %lu",
                       (unsigned long)names.size(), ncol());
  own().colNames = names;
}

long TermMatrix::get(unsigned long i, unsigned long j) const {
  check(i, j);
  const Column& c = t_->cols[j];
  auto at = locate(c, i);
  return at != c.end() && at->row == i ? at->value : 0;
}

void TermMatrix::put(unsigned long i, unsigned long j, long v) {
  check(i, j);
  Column& c = own().cols[j];
  auto at = locate(c, i);
  const bool present = at != c.end() && at->row == i;
  // Zero is stored as the absence of an entry, which keeps the promise that column lists only
  // non-zero ones.
  if (v == 0) {
    if (present) c.erase(at);
  } else if (present) {
    at->value = v;
  } else {
    c.insert(at, Entry{i, v});
  }
}

const TermMatrix::Column& TermMatrix::column(unsigned long j) const {
  // Row 0 is tested too, so a table with columns but no rows throws here.
  check(0, j);
  return t_->cols[j];
}

void TermMatrix::set(long v) {
  if (!t_) return;
  Table& t = own();
  for (Column& c : t.cols) {
    c.clear();
    if (v != 0)
      for (unsigned long i = 0; i < t.nrow; ++i) c.push_back(Entry{i, v});
  }
}

void TermMatrix::erase() {
  if (!t_) return;
  Table& t = own();
  t.nrow = 0;
  t.cols.clear();
}

void TermMatrix::resize(unsigned long nr, unsigned long nc) {
  if (nr == nrow() && nc == ncol()) return;
  if (!nr || !nc) {
    erase();
    return;
  }
  Table& t = own();
  // Cuts the entries at row nr and beyond: going down to 5 rows, a column with rows 1, 4, 7 keeps
  // 1 and 4. Growing needs no such step, as absent entries read as 0.
  if (nr < t.nrow)
    for (Column& c : t.cols) c.erase(locate(c, nr), c.end());
  t.nrow = nr;
  t.cols.resize(nc);  // amortised: a reader adds its terms one by one
  if (!t.rowNames.empty() && t.rowNames.size() != nr) t.rowNames.resize(nr);
  if (!t.colNames.empty() && t.colNames.size() != nc) t.colNames.resize(nc);
}

void TermMatrix::addColumn(const String& name) {
  Table& t = own();
  // Columns still without a name get empty ones first, so that the new name lines up with its
  // column: after 3 unnamed columns it becomes colNames[3].
  if (t.colNames.size() < t.cols.size()) t.colNames.resize(t.cols.size());
  t.cols.emplace_back();
  t.colNames.push_back(name);
}
