/*
 * termmatrix.h — TermMatrix, the term table of a model: one row per
 * variable, one column per term, each entry the order with which the
 * variable enters the term (0 when it does not).
 *
 * A term involves a handful of variables, so the table is held by terms:
 * each column keeps only its non-zero entries, sorted by row.  A model of n
 * main effects then takes memory linear in n, not an n x n block, however
 * many columns its document names.  The interface is that of the dense
 * TMatrix<long> it replaces (shape, names, element access with the same
 * bounds messages, set, erase); a dense TMatrix<long> converts to it.
 * Copies share one table, which is copied on the first write to a shared
 * one.
 */
#ifndef VOREL_MINING_TERMMATRIX_H
#define VOREL_MINING_TERMMATRIX_H

#include "containers.h"
#include "tmatrix.h"

#include <memory>
#include <vector>

class TermMatrix {
public:
  struct Entry {
    unsigned long row;
    long value;
  };
  typedef std::vector<Entry> Column;

  // One element of a writable table, read or assigned in place.
  class Ref {
  public:
    Ref(TermMatrix& m, unsigned long i, unsigned long j) : m_(m), i_(i), j_(j) {}
    operator long() const { return m_.get(i_, j_); }
    Ref& operator=(long v) {
      m_.put(i_, j_, v);
      return *this;
    }
    Ref& operator=(const Ref& r) { return *this = (long)r; }
    Ref& operator+=(long v) { return *this = (long)*this + v; }

  private:
    TermMatrix& m_;
    unsigned long i_, j_;
  };

  TermMatrix() {}
  TermMatrix(unsigned long nr, unsigned long nc);
  TermMatrix(unsigned long nr, unsigned long nc, const strVector& rowNames, const strVector& colNames);
  TermMatrix(const TMatrix<long>& dense);  // implicit: dense tables convert
  TermMatrix& operator=(const TMatrix<long>& dense);

  unsigned long nrow() const { return t_ ? t_->nrow : 0; }
  unsigned long ncol() const { return t_ ? t_->cols.size() : 0; }
  unsigned long length() const { return nrow() * ncol(); }
  const strVector& rowNames() const { return t_ ? t_->rowNames : empty().rowNames; }
  const strVector& colNames() const { return t_ ? t_->colNames : empty().colNames; }
  void setRowNames(const strVector& names);
  void setColNames(const strVector& names);

  long get(unsigned long i, unsigned long j) const;
  long operator()(unsigned long i, unsigned long j) const { return get(i, j); }
  Ref operator()(unsigned long i, unsigned long j) {
    check(i, j);
    return Ref(*this, i, j);
  }
  // The non-zero entries of term j, by row.
  const Column& column(unsigned long j) const;
  // Every element set to v (0 empties every term).
  void set(long v);
  // The table becomes 0 x 0; the names stay, as a dense table's do.
  void erase();
  // A new shape; the entries and names that fit are kept (names are grown
  // or cut to the new counts when set).
  void resize(unsigned long nr, unsigned long nc);
  // Appends an empty term named `name`.
  void addColumn(const String& name);
  // Identity of the shared table (null when empty): copies share it.
  const void* ptr() const { return t_.get(); }
  long refCount() const { return t_ ? (long)t_.use_count() : 0; }

private:
  struct Table {
    unsigned long nrow = 0;
    std::vector<Column> cols;
    strVector rowNames, colNames;
  };
  std::shared_ptr<Table> t_;

  static const Table& empty();
  void build(unsigned long nr, unsigned long nc);
  Table& own();  // the table, copied first when shared
  void put(unsigned long i, unsigned long j, long v);
  void check(unsigned long i, unsigned long j) const;
};

#endif
