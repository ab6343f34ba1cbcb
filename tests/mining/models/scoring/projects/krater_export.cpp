// krater_export - exports a scoring model read from a data dump as a
// scoring project through the generator, as the model fits do:
//   krater_export MODEL KIND OUTDIR TEMPLATEDIR [INPUT]
// With INPUT (a data-set dump) the input goes along as "input.txt",
// through the numeric-matrix route of CGenerator::writeModelInputAndC.
// Prints the generator's answer; the exit status is 0 when it is 1.
#include <cstdio>
#include <cstring>

#include "dqkexception.h"
#include "kratergen.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: krater_export MODEL KIND OUTDIR TEMPLATEDIR [INPUT]\n");
    return 2;
  }
  KraterObject model, input;
  memset(&model, 0, sizeof model);
  memset(&input, 0, sizeof input);
  if (KraterObject_createFromFile(&model, argv[1]) != 1) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  int result = 0;
  {
    CGenerator gen(argv[3], argv[4]);
    if (argc > 5) {
      if (KraterObject_createFromFile(&input, argv[5]) != 1 || !KraterDataSet_isValid(&input)) return 2;
      int64_t nrow = krater_nrow(&input), ncol = krater_ncol(&input);
      TMatrix<double> X((unsigned long)nrow, (unsigned long)ncol);
      for (int64_t j = 0; j < ncol; ++j) {
        for (int64_t i = 0; i < nrow; ++i)
          X((unsigned long)i, (unsigned long)j) = KraterDataSet_getNonStringValue(&input, (int32_t)j, (int32_t)i);
        X.colName((unsigned long)j) = ((char* const*)krater_element(&input, 3)->data)[j];
      }
      try {
        result = gen.writeModelInputAndC(&model, X, argv[2]);
      } catch (const DQKException& e) {
        fprintf(stderr, "%s\n", e.error ? e.error : "");
        result = 0;
      }
    } else {
      result = gen.writeModelAndC(&model, argv[2]);
    }
  }
  printf("%d\n", result);
  KraterObject_destroy(&model);
  KraterObject_destroy(&input);
  return result == 1 ? 0 : 1;
}
