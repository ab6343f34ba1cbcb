// kratergen.h - the scoring-code generators: export a scoring model as a
// stand-alone C project (template sources, the model and its input as
// data dumps) into a directory.
#ifndef KRATERGEN_H
#define KRATERGEN_H

#include "krater.h"
#include "tmatrix.h"

#include <string>

class KRCSRCGenerator {
 public:
  KRCSRCGenerator(const char* outputDir, const char* templateDir);
  virtual ~KRCSRCGenerator();
  KRCSRCGenerator(const KRCSRCGenerator&) = delete;
  KRCSRCGenerator& operator=(const KRCSRCGenerator&) = delete;
  virtual int isValid() const;
  int copyFile(const char* target, const char* templateName, const char* word) const;
  int copyCommonFiles(const char* word) const;
  int copyAllFilesForModel(const char* kind) const;
  bool writeModelAndC(const KraterObject* model, const char* kind) const;
  int writeModelInputAndC(const KraterObject* model, const KraterObject* input, const char* kind) const;
  // Why the last export failed, in words for the user; empty when it did not.
  const char* failure() const { return failure_.c_str(); }

 protected:
  char* outputDir_ = nullptr;
  char* templateDir_ = nullptr;

 private:
  int copyInto(const char* dir, const char* target, const char* templateName, const char* word) const;
  int copyAllInto(const char* dir, const char* kind) const;
  bool writeProject(const KraterObject* model, const KraterObject* input, const char* kind) const;
  bool createdDir_ = false;  // the output directory was made by this generator
  mutable std::string failure_;
};

class CGenerator : public KRCSRCGenerator {
 public:
  CGenerator(const char* outputDir, const char* templateDir);
  ~CGenerator() override;
  int writeModelAndC(const KraterObject* model, const char* kind) const;
  int writeModelInputAndC(const KraterObject* model, TMatrix<double>& X, const char* kind) const;
};

extern "C" KRATER_API KraterResult KraterDataSet_create_from_dMatrix(KraterObject* out, TMatrix<double>& X);

#endif
