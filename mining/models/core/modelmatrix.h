/*
 * modelmatrix.h — the design matrix of a model over the rows of a data
 * chunk: the intercept, the continuous variables, the coded levels of the
 * categorical ones and the product columns of interactions.  `init` checks
 * a buffer against the model once; `construct` rebuilds the matrix from the
 * rows a filtered reader delivers for each chunk.
 */
#ifndef VOREL_MINING_MODELMATRIX_H
#define VOREL_MINING_MODELMATRIX_H

#include "DQKBuf.h"
#include "doublematrix.h"
#include "dqkfilterbufreader.h"
#include "modelterms.h"

#include <string>

#include <map>

class ModelMatrix : public DoubleMatrix {
public:
  // Substitute level names per buffer column, for levels the model lacks.
  typedef std::map<long, char*> UnknownLevelMap;

  ModelMatrix();
  explicit ModelMatrix(const ModelTerms& terms);
  ModelMatrix(const ModelMatrix& other);
  ~ModelMatrix() override;

  bool valid() const;
  void erase(bool keep);
  void init(DQKBuf& buf);
  unsigned long construct(DQKFilterBufReader& reader);
  void center(const TMatrix<double>& centre);
  long nMissing() const { return (long)missingRows.size(); }

  ModelTerms terms;
  long designColumns;
  Index varColumns;
  Index termColumns;
  Index missingRows;
  Index unknownLevelRows;
  bool strictLevels;
  UnknownLevelMap* unknownLevelMap;

private:
  struct Block;
  static void columnProducts(const Block& a, const Block& b, Block& out);
};

// Throws the error for a value of categorical column `column` that the
// reader's buffer has no level name for.
[[noreturn]] void dqkNoLevelName(DQKFilterBufReader& reader, int column, const std::string& name);

#endif
