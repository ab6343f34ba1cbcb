/*
 * tmatrix.h — TMatrix<T>, the dense column-major matrix of the model
 * library (T = double or long), with row and column names, one element
 * block shared by reference counting and copied on the first write to a
 * shared block, and MProxy, the selection of rows, columns, ranges and
 * index lists that is copied out or assigned to within one statement.
 *
 * The block's reference count is the 64-bit word before element 0.
 */
#ifndef VOREL_MINING_TMATRIX_H
#define VOREL_MINING_TMATRIX_H

#include "containers.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Copying or assigning a matrix goes through attach, which takes over the pointer and raises the
// count in front of the elements. Element access on a non-const matrix, set and assignment through
// a selection call copyIfNeeded before they write, so other holders keep their values; ptr() hands
// out the block without that step. Calling the matrix with a Range or Index builds an MProxy,
// which only refers to the matrix and touches elements when it is copied out or assigned to. Names
// live in each matrix beside the block, and an empty list means there are none.
template <class T> class TMatrix {
public:
  class MProxy;

  TMatrix() {}
  // A vector is a matrix of n rows and one column; n = 0 leaves the matrix empty, with a null
  // block.
  explicit TMatrix(unsigned long n) { if (n) build(n, 1); }
  TMatrix(unsigned long n, const strVector& rowNames) {
    checkRowNames(rowNames, n);
    if (n) { build(n, 1); copyNames(rowNames, strVector()); }
  }
  TMatrix(unsigned long nr, unsigned long nc) {
    checkShape(nr, nc);
    // checkShape lets zero through only for both sizes together, so testing nr alone is enough.
    if (nr) build(nr, nc);
  }
  TMatrix(unsigned long nr, unsigned long nc, const strVector& rn, const strVector& cn) {
    checkShape(nr, nc);
    if (!nr) return;
    // The names are checked before build because a constructor that throws does not run the
    // destructor, and a block allocated earlier would stay behind.
    checkRowNames(rn, nr);
    checkColNames(cn, nc);
    build(nr, nc);
    copyNames(rn, cn);
  }
  TMatrix(const T* data, unsigned long n, const strVector& rn) {
    // This form refuses a null pointer even for n = 0, while the two-dimensional ones return for
    // an empty shape before they look at data.
    if (!data) DQK_ThrowException("Invalid data.");
    checkRowNames(rn, n);
    if (n) { build(n, 1); fill(data); copyNames(rn, strVector()); }
  }
  TMatrix(const T* data, unsigned long nr, unsigned long nc) {
    checkShape(nr, nc);
    if (!nr) return;
    if (!data) DQK_ThrowException("Invalid data.");
    build(nr, nc);
    fill(data);
  }
  TMatrix(const T* data, unsigned long nr, unsigned long nc, const strVector& rn,
          const strVector& cn) {
    checkShape(nr, nc);
    if (!nr) return;
    if (!data) DQK_ThrowException("Invalid data.");
    checkRowNames(rn, nr);
    checkColNames(cn, nc);
    build(nr, nc);
    fill(data);
    copyNames(rn, cn);
  }
  TMatrix(unsigned long n, const std::vector<std::string>& rn) : TMatrix(n, toNames(rn)) {}
  TMatrix(unsigned long nr, unsigned long nc, const std::vector<std::string>& rn,
          const std::vector<std::string>& cn) : TMatrix(nr, nc, toNames(rn), toNames(cn)) {}
  TMatrix(const T* data, unsigned long n, const std::vector<std::string>& rn)
      : TMatrix(data, n, toNames(rn)) {}
  TMatrix(const T* data, unsigned long nr, unsigned long nc, const std::vector<std::string>& rn,
          const std::vector<std::string>& cn)
      : TMatrix(data, nr, nc, toNames(rn), toNames(cn)) {}
  TMatrix(const TMatrix& m) {
    checkShape(m.nrow_, m.ncol_);
    attach(m);
  }
  TMatrix(const MProxy& p) { p.copy(*this); }
  virtual ~TMatrix() { detach(); }

  TMatrix& operator=(const TMatrix& m) {
    attach(m);
    return *this;
  }
  TMatrix& operator=(const MProxy& p) {
    p.copy(*this);
    return *this;
  }

  // ---- block management
  void alloc(unsigned long n) { x = _TMAllocate((long)n, (T*)nullptr); }
  // The count is a plain long, so matrices that share a block need outside locking when several
  // threads copy or release them.
  void incRef() { if (x) ++count(); }
  // Only the pointer is cleared here; callers must set the shape themselves. A block whose count
  // is still 0 is freed at once instead of being counted down to -1.
  void decRef() {
    if (!x) return;
    if (count() == 0 || --count() == 0) _TMDealloc(x);
    x = nullptr;
  }
  // Afterwards this matrix is the sole holder of its block. If A and B share one with count 2, a
  // write through B gives B a copy with count 1 and leaves A the old block, also with count 1.
  void copyIfNeeded() {
    if (x && count() == 1) return;
    unsigned long n = nrow_ * ncol_;
    T* old = x;
    T* fresh;
    try {
      fresh = _TMAllocate((long)n, (T*)nullptr);
    } catch (...) {
      // A failed allocation leaves the matrix empty, its share of the old block given up, before
      // the exception goes on.
      makeEmpty();
      throw;
    }
    // The elements must be copied before decRef, which may free the old block.
    if (old && n) std::memcpy(fresh, old, n * sizeof(T));
    decRef();
    x = fresh;
    count() = 1;
  }
  void detach() {
    decRef();
    nrow_ = ncol_ = 0;
    cNames.clear();
    rNames.clear();
  }
  void attach(const TMatrix& m) {
    // Without this test, assigning a matrix to itself would release the very block it is about to
    // take.
    if (&m == this) return;
    detach();
    if (m.nrow_ && m.ncol_ && m.x) {
      x = m.x;
      incRef();
      nrow_ = m.nrow_;
      ncol_ = m.ncol_;
      // Name lists whose length does not fit the shape are left behind, so a copy has either a
      // full list or none.
      if (m.cNames.size() == ncol_) cNames = m.cNames;
      if (m.rNames.size() == nrow_) rNames = m.rNames;
    }
  }
  long refCount() const { return x ? reinterpret_cast<const long*>(x)[-1] : 0; }

  // ---- shape and elements
  unsigned long nrow() const { return nrow_; }
  unsigned long ncol() const { return ncol_; }
  unsigned long length() const { return nrow_ * ncol_; }
  static unsigned long elementSize() { return 8; }
  // Writing through this pointer changes the elements for every matrix that shares the block; call
  // copyIfNeeded first when that is not wanted.
  T* ptr() const { return x; }
  const strVector& rowNames() const { return rNames; }
  const strVector& colNames() const { return cNames; }
  // Gives up the block and zeroes the shape but leaves the name lists; a later resize to a real
  // size clears them.
  void erase() { resize(0); }

  // In a matrix of 3 rows, element (1, 2) is at 1 + 2 * 3 = 7. This overload copies a shared block
  // even if the caller only reads, and the reference lasts only until the block is replaced.
  T& operator()(unsigned long i, unsigned long j) {
    check(i, j);
    copyIfNeeded();
    return x[i + j * nrow_];
  }
  const T& operator()(unsigned long i, unsigned long j) const {
    check(i, j);
    return x[i + j * nrow_];
  }
  // Goes through the const overload, so reading never copies a shared block.
  T get(unsigned long i, unsigned long j) const { return (*this)(i, j); }
  T* ptr(unsigned long i, unsigned long j) const {
    check(i, j);
    return x + i + j * nrow_;
  }
  // k counts down the columns: with 3 rows, k = 7 is row 1 of column 2.
  T& operator()(unsigned long k) {
    check(k);
    copyIfNeeded();
    return x[k];
  }
  const T& operator()(unsigned long k) const {
    check(k);
    return x[k];
  }
  T get(unsigned long k) const { return (*this)(k); }
  T* ptr(unsigned long k) const {
    check(k);
    return x + k;
  }

  // ---- names
  void setRowNames(const strVector& v) {
    // An empty list removes the names and fits any number of rows.
    if (v.empty()) { rNames.clear(); return; }
    if (v.size() != nrow_)
      DQK_ThrowException("Length of row names %lu does not match the matrix dimension %lu",
                         (unsigned long)v.size(), nrow_);
    rNames = v;
  }
  void setColNames(const strVector& v) {
    if (v.empty()) { cNames.clear(); return; }
    if (v.size() != ncol_)
      DQK_ThrowException("Length of column names %lu does not match the matrix dimension %lu",
                         (unsigned long)v.size(), ncol_);
    cNames = v;
  }
  void setRowNames(const strVector::strProxy& p) {
    unsigned long c = p.count();
    if (c == 0) { rNames.clear(); return; }
    // A selection with fewer names than rows passes here, whereas the strVector form requires
    // equal lengths.
    if (c > nrow_)
      DQK_ThrowException("Length of row names %lu does not match the matrix dimension %lu", c,
                         nrow_);
    p.copy(rNames);
  }
  void setColNames(const strVector::strProxy& p) {
    unsigned long c = p.count();
    if (c == 0) { cNames.clear(); return; }
    if (c > ncol_)
      DQK_ThrowException("Length of column names %lu does not match the matrix dimension %lu",
                         c, ncol_);
    p.copy(cNames);
  }
  String& rowName(unsigned long i) {
    if (i >= nrow_) DQK_ThrowException("Invalid row index %lu, matrix has %lu rows", i, nrow_);
    // Asking for a name to write extends the list to all rows, so a matrix without names has a
    // list afterwards.
    if (rNames.size() < nrow_) rNames.resize(nrow_);
    return rNames[i];
  }
  String& colName(unsigned long j) {
    if (j >= ncol_)
      DQK_ThrowException("Invalid column index %lu, matrix has %lu columns", j, ncol_);
    if (cNames.size() < ncol_) cNames.resize(ncol_);
    return cNames[j];
  }
  const String& colName(unsigned long j) const {
    // A const matrix cannot extend its list, so a name that was not set is an error here.
    if (j >= cNames.size()) DQK_ThrowException("A column name at index %lu does not exist", j);
    return cNames[j];
  }
  strVector::strProxy colNames(const Range& r) {
    // The list is extended first so that the returned selection refers to entries that exist, even
    // if no names were set.
    if (cNames.size() < ncol_) cNames.resize(ncol_);
    return cNames(r);
  }

  // ---- values and arithmetic
  void set(T v) {
    copyIfNeeded();
    for (unsigned long k = 0; k < length(); ++k) x[k] = v;
  }
  T sum() const {
    T s = 0;
    for (unsigned long k = 0; k < length(); ++k) s += x[k];
    return s;
  }
  T colSum(unsigned long j) const {
    // An empty matrix sums to 0 for any j; the index is checked only when there are columns.
    if (!nrow_ || !ncol_) return 0;
    if (j >= ncol_)
      DQK_ThrowException("Zero based column index %lu exceeds the number of columns %lu", j, ncol_);
    T s = 0;
    for (unsigned long i = 0; i < nrow_; ++i) s += x[i + j * nrow_];
    return s;
  }
  TMatrix binary_op(double v, char op) const {
    if (!nrow_ || !ncol_) DQK_ThrowException("Invalid matrix operation");
    // The result has a block of its own, so its elements are written directly, without
    // copyIfNeeded.
    TMatrix r = sameShape();
    for (unsigned long k = 0; k < length(); ++k) {
      switch (op) {
        // The arithmetic is done in double and stored as T, so in a long matrix 0.5 * 3 = 1.5
        // becomes 1.
        case '*': r.x[k] = v * x[k]; break;
        case '+': r.x[k] = v + x[k]; break;
        // The scalar is the right operand of both - and /; a scalar minus a matrix has its own
        // free operator.
        case '-': r.x[k] = x[k] - v; break;
        case '/': r.x[k] = x[k] / v; break;
        default: break;
      }
    }
    return r;
  }
  TMatrix operator*(double v) const { return binary_op(v, '*'); }
  TMatrix operator/(double v) const { return binary_op(v, '/'); }
  TMatrix operator-(double v) const { return binary_op(v, '-'); }
  TMatrix binary_op(const TMatrix& b, char op) const {
    if (!nrow_ || !ncol_) DQK_ThrowException("Invalid matrix operation");
    if (nrow_ != b.nrow_ || ncol_ != b.ncol_)
      DQK_ThrowException("Incompatable matrix dimensions for operation, A(%lu,%lu)%cB(%lu,%lu)",
                         nrow_, ncol_, op, b.nrow_, b.ncol_);
    // The result carries the names of the left operand; those of b are not looked at.
    TMatrix r = sameShape();
    for (unsigned long k = 0; k < length(); ++k) {
      if (op == '+') r.x[k] = x[k] + b.x[k];
      else if (op == '-') r.x[k] = x[k] - b.x[k];
    }
    return r;
  }
  TMatrix operator+(const TMatrix& b) const { return binary_op(b, '+'); }
  TMatrix operator-(const TMatrix& b) const { return binary_op(b, '-'); }
  TMatrix pow(double p) const {
    TMatrix r;
    // An empty matrix gives an empty result here, while binary_op throws.
    if (!nrow_ || !ncol_) return r;
    r = sameShape();
    for (unsigned long k = 0; k < length(); ++k) r.x[k] = (T)std::pow((double)x[k], p);
    return r;
  }

  // A fresh zero matrix of this shape carrying this matrix's names as they are.
  TMatrix sameShape() const {
    TMatrix r(nrow_, ncol_);
    r.rNames = rNames;
    r.cNames = cNames;
    return r;
  }

  // ---- resizing, keeping what fits
  void resize(unsigned long r, unsigned long c) {
    // With the shape unchanged the block stays as it is, and stays shared if it was.
    if (r == nrow_ && c == ncol_) return;
    if (!r || !c) {
      decRef();
      nrow_ = ncol_ = 0;
      return;
    }
    T* fresh;
    try {
      fresh = _TMAllocate((long)(r * c), (T*)nullptr);
    } catch (...) {
      makeEmpty();
      throw;
    }
    if (!x) {
      // Without a block, any names still present belong to an earlier shape and are dropped.
      rNames.clear();
      cNames.clear();
    } else {
      unsigned long m = c < ncol_ ? c : ncol_;
      // When the old and new shapes have just one column in common, the elements are taken as one
      // run: 2 by 3 resized to 4 by 1 keeps elements 0 to 3, the whole second column included.
      if (m == 1) {
        unsigned long n = std::min(nrow_ * ncol_, r * c);
        std::memcpy(fresh, x, n * sizeof(T));
      } else {
        unsigned long rr = std::min(r, nrow_);
        // Each column needs its own copy because its start moves with the row count: going from 2
        // to 3 rows, column 1 moves from offset 2 to 3.
        for (unsigned long j = 0; j < m; ++j) std::memcpy(fresh + j * r, x + j * nrow_, rr * sizeof(T));
        if (!cNames.empty()) cNames.resize(c);
        if (!rNames.empty()) rNames.resize(r);
      }
    }
    // The old block is released only after the copy; other matrices sharing it keep it unchanged.
    decRef();
    x = fresh;
    count() = 1;
    nrow_ = r;
    ncol_ = c;
  }
  void resize(unsigned long n) {
    // Only an existing column vector of n rows is left alone; a 1 by n matrix is rebuilt as n by
    // 1.
    if (n && nrow_ == n && ncol_ == 1) return;
    if (!n) {
      decRef();
      nrow_ = ncol_ = 0;
      return;
    }
    T* fresh;
    try {
      fresh = _TMAllocate((long)n, (T*)nullptr);
    } catch (...) {
      makeEmpty();
      throw;
    }
    if (!x) {
      rNames.clear();
      cNames.clear();
    } else {
      // Elements are kept in storage order across columns, so 2 by 3 resized to 4 keeps the first
      // two columns as one; the old column names then no longer apply.
      std::memcpy(fresh, x, std::min(n, nrow_ * ncol_) * sizeof(T));
      cNames.clear();
      if (!rNames.empty()) rNames.resize(n);
    }
    decRef();
    x = fresh;
    count() = 1;
    nrow_ = n;
    ncol_ = 1;
  }

  // ---- selections
  MProxy operator()(const Range& r) const { return MProxy(this, rowSel(r)); }
  // With no column part, copy and walk read the list as positions in the whole block, counted down
  // the columns.
  MProxy operator()(const Index& rows) const { return MProxy(this, Sel(rows)); }
  MProxy operator()(const Range& r, unsigned long j) const {
    // A single index becomes a list of one, so it takes the same path as longer selections.
    return MProxy(this, rowSel(r), Sel(Index{j}));
  }
  MProxy operator()(unsigned long i, const Range& c) const {
    return MProxy(this, Sel(Index{i}), colSel(c));
  }
  MProxy operator()(const Index& rows, const Range& c) const {
    return MProxy(this, Sel(rows), colSel(c));
  }
  MProxy operator()(const Range& r, const Index& cols) const {
    return MProxy(this, rowSel(r), Sel(cols));
  }
  MProxy operator()(unsigned long i, const Index& cols) const {
    return MProxy(this, Sel(Index{i}), Sel(cols));
  }
  MProxy operator()(const Range& r, const Range& c) const {
    return MProxy(this, rowSel(r), colSel(c));
  }

  // A selection of one dimension: an index list or a range (unset: npos, npos).
  struct Sel {
    Sel() : first(Index::npos), last(Index::npos) {}
    explicit Sel(const Index& i) : index(i), first(Index::npos), last(Index::npos) {}
    Sel(unsigned long f, unsigned long l) : first(f), last(l) {}
    Index index;
    unsigned long first, last;
    bool isList() const { return !index.empty(); }
    // last is included: 2 to 4 counts 3. The pair (npos, npos) means nothing was selected.
    unsigned long rangeCount() const {
      return (first == Index::npos && last == Index::npos) ? 0 : last - first + 1;
    }
    // A list takes precedence over a range, and an empty list counts as no selection.
    unsigned long count() const { return isList() ? index.size() : rangeCount(); }
    bool selected() const { return count() != 0; }
    unsigned long at(unsigned long k) const { return isList() ? index[k] : first + k; }
  };

  class MProxy {
  public:
    // Selections are made by const methods, yet assignment writes through mat, hence the cast. The
    // matrix is not owned and must outlive the proxy; assign only to selections of matrices that
    // may be changed.
    MProxy(const TMatrix* m, const Sel& r, const Sel& c = Sel())
        : mat(const_cast<TMatrix*>(m)), rowIdx(r.index), colIdx(c.index), rFirst(r.first),
          rLast(r.last), cFirst(c.first), cLast(c.last) {}
    TMatrix& copy(TMatrix& out) const {
      // out is emptied before any element is read, so it must be a different matrix from the one
      // selected from.
      out.detach();
      Sel rs = rows(), cs = cols();
      unsigned long nR = mat->nrow_, nC = mat->ncol_;
      if (rs.selected() && cs.selected()) {
        out.resize(rs.count(), cs.count());
        for (unsigned long b = 0; b < cs.count(); ++b) {
          unsigned long c = cs.at(b);
          for (unsigned long a = 0; a < rs.count(); ++a) {
            unsigned long r = rs.at(a);
            if (c >= nC) DQK_ThrowException("Bad column index %lu, matrix has %lu columns", c, nC);
            if (r >= nR) DQK_ThrowException("Bad row index %lu, matrix has %lu rows", r, nR);
            // The resize above gave out a block nobody shares, so it can be written directly.
            out.x[a + b * out.nrow_] = mat->x[r + c * nR];
          }
        }
        if (!mat->rNames.empty())
          out.setRowNames(rs.isList() ? mat->rNames(rs.index) : mat->rNames(Range{rs.first, rs.last}));
        if (!mat->cNames.empty())
          out.setColNames(cs.isList() ? mat->cNames(cs.index) : mat->cNames(Range{cs.first, cs.last}));
      } else if (rs.isList()) {
        unsigned long n = nR * nC;
        out.resize(rs.count());
        for (unsigned long k = 0; k < rs.count() && k < n; ++k) {
          unsigned long p = rs.index[k];
          if (p >= n) DQK_ThrowException("Bad row index %lu", p);
          // Positions refer to the whole block, and the result is a column vector in list order,
          // repeats included.
          out.x[k] = mat->x[p];
        }
      } else if (rs.selected()) {
        unsigned long n = nR * nC;
        out.resize(rs.count());
        for (unsigned long p = rs.first; p <= rs.last; ++p) {
          if (p >= n) DQK_ThrowException("Bad index %lu", p);
          out.x[p - rs.first] = mat->x[p];
        }
      }
      return out;
    }
    // Values are taken from b in storage order whatever its shape, until b or the selection runs
    // out: 4 values for a 2 by 3 selection fill its first two columns and leave the third
    // unchanged.
    TMatrix& operator=(const TMatrix& b) {
      Sel rs = rows(), cs = cols();
      unsigned long nR = mat->nrow_, nC = mat->ncol_, nb = b.length();
      if (rs.selected() && cs.selected()) {
        unsigned long todo = std::min(nb, rs.count() * cs.count()), done = 0;
        // Must come before the first write. If b shares the block, it keeps the old one, so the
        // values read are not the ones being overwritten.
        if (todo) mat->copyIfNeeded();
        for (unsigned long bb = 0; bb < cs.count() && done < todo; ++bb) {
          unsigned long c = cs.at(bb);
          for (unsigned long a = 0; a < rs.count() && done < todo; ++a) {
            unsigned long r = rs.at(a);
            if (c >= nC) DQK_ThrowException("Bad column index %lu, matrix has %lu columns", c, nC);
            if (r >= nR) DQK_ThrowException("Bad row index %lu, matrix has %lu rows", r, nR);
            mat->x[r + c * nR] = b.x[done++];
          }
        }
      } else if (!rs.isList() && rs.selected()) {
        // A range without a column part is accepted only for a single column, where position and
        // row are the same.
        if (nC != 1) DQK_ThrowException("Matrix is not a column vector");
        unsigned long todo = std::min(nb, rs.count());
        if (todo) mat->copyIfNeeded();
        for (unsigned long k = 0; k < todo; ++k) {
          unsigned long p = rs.first + k;
          if (p >= nR) DQK_ThrowException("Bad row index %lu, matrix has %lu rows", p, nR);
          mat->x[p] = b.x[k];
        }
      }
      return *mat;
    }
    TMatrix& operator=(T v) { return walk(v, false); }
    TMatrix& operator+=(T v) { return walk(v, true); }

  private:
    Sel rows() const {
      Sel s(rFirst, rLast);
      // The list is put back beside the range; Sel uses it first when it is not empty.
      s.index = rowIdx;
      return s;
    }
    Sel cols() const {
      Sel s(cFirst, cLast);
      s.index = colIdx;
      return s;
    }
    // Stores or adds v at every selected element, checking each position as it comes.
    TMatrix& walk(T v, bool add) {
      Sel rs = rows(), cs = cols();
      unsigned long nR = mat->nrow_, nC = mat->ncol_, n = nR * nC;
      // Without a row selection nothing is changed, whatever the columns are.
      if (!rs.selected()) return *mat;
      // An empty matrix has no block to copy; the position checks below then throw before any
      // access.
      if (mat->x) mat->copyIfNeeded();
      if (cs.selected()) {
        for (unsigned long b = 0; b < cs.count(); ++b) {
          unsigned long c = cs.at(b);
          for (unsigned long a = 0; a < rs.count(); ++a) {
            unsigned long r = rs.at(a);
            if (c >= nC) {
              if (add) DQK_ThrowException("Bad column index %lu", c);
              DQK_ThrowException("Bad column index %lu, matrix has %lu columns", c, nC);
            }
            if (r >= nR) {
              if (add || (rs.isList() && !cs.isList())) DQK_ThrowException("Bad row index %lu", r);
              DQK_ThrowException("Bad row index %lu, matrix has %lu rows", r, nR);
            }
            T& e = mat->x[r + c * nR];
            // A position listed twice is visited twice: adding 2 over the list {1, 1} raises that
            // element by 4. When a later position is out of range, the changes already made
            // remain.
            e = add ? e + v : v;
          }
        }
      } else {
        for (unsigned long k = 0; k < rs.count(); ++k) {
          unsigned long p = rs.at(k);
          if (p >= n) {
            if (rs.isList() && !add) DQK_ThrowException("Bad row index %lu", p);
            DQK_ThrowException("Bad index %lu", p);
          }
          T& e = mat->x[p];
          e = add ? e + v : v;
        }
      }
      return *mat;
    }
    TMatrix* mat;
    Index rowIdx;
    Index colIdx;
    unsigned long rFirst, rLast, cFirst, cLast;
  };

protected:
  T* x = nullptr;
  unsigned long nrow_ = 0;
  unsigned long ncol_ = 0;
  strVector cNames;
  strVector rNames;

private:
  // Valid only while x is not null, so callers test it or have just allocated the block.
  long& count() { return reinterpret_cast<long*>(x)[-1]; }
  void makeEmpty() {
    decRef();
    nrow_ = ncol_ = 0;
    cNames.clear();
    rNames.clear();
  }
  // Meant for a matrix that holds no block, since x is overwritten without a release.
  void build(unsigned long nr, unsigned long nc) {
    x = _TMAllocate((long)(nr * nc), (T*)nullptr);
    count() = 1;
    nrow_ = nr;
    ncol_ = nc;
  }
  // Relies on build having set the shape; data must hold at least length() elements and need not
  // outlive the call.
  void fill(const T* data) { std::memcpy(x, data, length() * sizeof(T)); }
  void copyNames(const strVector& rn, const strVector& cn) {
    try {
      if (!cn.empty()) cNames = cn;
      if (!rn.empty()) rNames = rn;
    } catch (...) {
      // The constructors call this, and no destructor runs if they throw, so the block has to be
      // released here.
      makeEmpty();
      throw;
    }
  }
  static void checkShape(unsigned long nr, unsigned long nc) {
    // 0 by 0 is a valid empty matrix, but 3 by 0 is refused.
    if ((nr == 0) != (nc == 0)) DQK_ThrowException("Number of rows/columns of a matrix cannot be zero");
  }
  static void checkRowNames(const strVector& rn, unsigned long n) {
    if (!rn.empty() && rn.size() != n)
      DQK_ThrowException("Length of row names %lu does not match the number of rows",
                         (unsigned long)rn.size());
  }
  static void checkColNames(const strVector& cn, unsigned long n) {
    if (!cn.empty() && cn.size() != n)
      DQK_ThrowException("Length of column names %lu does not match the number of columns",
                         (unsigned long)cn.size());
  }
  static strVector toNames(const std::vector<std::string>& v) {
    strVector s((long)v.size());
    copy(v.data(), v.data() + v.size(), s.data());
    return s;
  }
  void check(unsigned long i, unsigned long j) const {
    // The index is unsigned, so a negative argument turns into a huge value and is caught by this
    // one test.
    if (i >= nrow_) DQK_ThrowException("Zero based row index %lu exceeds the number of rows %lu", i, nrow_);
    if (j >= ncol_)
      DQK_ThrowException("Zero based column index %lu exceeds the number of columns %lu", j, ncol_);
  }
  void check(unsigned long k) const {
    if (k >= nrow_ * ncol_)
      DQK_ThrowException("Zero based index %lu exceeds the number of elements %lu", k, nrow_ * ncol_);
  }
  Sel rowSel(const Range& r) const {
    // _dot stands for the whole dimension and is recognised by its address, so a copy of it acts
    // as an ordinary range. In an empty matrix 0 - 1 wraps to the largest value and rangeCount
    // wraps back to 0, so nothing is selected.
    return &r == &_dot ? Sel(0, nrow_ - 1) : Sel(r.first, r.last);
  }
  Sel colSel(const Range& c) const {
    return &c == &_dot ? Sel(0, ncol_ - 1) : Sel(c.first, c.last);
  }
};

TMatrix<double> operator*(double x, const TMatrix<double>& m);
TMatrix<double> operator-(double x, const TMatrix<double>& m);
TMatrix<long> operator&(const TMatrix<long>& a, const TMatrix<long>& b);

// The coding (contrast) matrix of a categorical variable, built by create.
class FactorCodingMatrix : public TMatrix<double> {
public:
  ~FactorCodingMatrix() override {}
  virtual void create(unsigned long levels) = 0;
};

// Other source files use the instantiations made in tmatrix.cpp; another element type would need
// its own there.
extern template class TMatrix<double>;
extern template class TMatrix<long>;

#endif
