// kratergen.cpp - the scoring-code generators.
//
// An export copies the template sources of a model kind (the common
// "readme.txt", "KrObjects.h" and "KrObjects.c", then "Kr<Kind>.h",
// "Kr<Kind>.c" and "<Kind>_main.c" as "main.c") and writes the model as
// "model.txt" (and an input as "input.txt").  Every template is checked
// before anything is copied, lines are copied whole whatever their
// length, and "$$model" in "readme.txt" becomes the kind word (the search
// resumes after each inserted word).  Every failure is passed on to the
// caller.
#include "kratergen.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dqkexception.h"

namespace {

bool isDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

char* copyText(const char* s) {
  size_t n = strlen(s);
  char* c = static_cast<char*>(malloc(n + 1));
  if (c) memcpy(c, s, n + 1);
  return c;
}

// Replaces every "$$model" by word, resuming after each inserted word.
void replaceModelWord(std::string& line, const std::string& word) {
  static const std::string key = "$$model";
  size_t at = 0;
  while ((at = line.find(key, at)) != std::string::npos) {
    line.replace(at, key.size(), word);
    at += word.size();
  }
}

}  // namespace

KRCSRCGenerator::KRCSRCGenerator(const char* outputDir, const char* templateDir) {
  if (!outputDir || !outputDir[0] || !templateDir || !templateDir[0]) return;
  if (!isDirectory(templateDir)) return;  // checked first: nothing is made for a missing template directory
  if (!isDirectory(outputDir) && (mkdir(outputDir, 0755) != 0 || !isDirectory(outputDir))) return;
  outputDir_ = copyText(outputDir);
  templateDir_ = copyText(templateDir);
  if (!outputDir_ || !templateDir_) {
    free(outputDir_);
    free(templateDir_);
    outputDir_ = templateDir_ = nullptr;
  }
}

KRCSRCGenerator::~KRCSRCGenerator() {
  free(outputDir_);
  free(templateDir_);
}

int KRCSRCGenerator::isValid() const {
  return outputDir_ != nullptr && templateDir_ != nullptr;
}

int KRCSRCGenerator::copyFile(const char* target, const char* templateName, const char* word) const {
  if (!isValid() || !target || !target[0]) return 0;
  std::string to = std::string(outputDir_) + "/" + target;
  std::string from = std::string(templateDir_) + "/" + (templateName && templateName[0] ? templateName : target);
  if (!exists(from)) {
    printf("bad input file\n");
    return 0;
  }
  FILE* in = fopen(from.c_str(), "r");
  if (!in) {
    printf("cannot open input file for reading:%s.\n", from.c_str());
    return 0;
  }
  FILE* out = fopen(to.c_str(), "w");
  if (!out) {
    printf("cannot open output file for writing:%s.\n", to.c_str());
    fclose(in);
    return 0;
  }
  std::string line, w = word ? word : "";
  char buf[2040];
  bool ok = true, pending = false;
  while (fgets(buf, sizeof buf, in)) {
    size_t n = strlen(buf);
    bool end = n > 0 && buf[n - 1] == '\n';
    line.append(buf, end ? n - 1 : n);
    pending = true;
    if (!end) continue;  // a long line: gather the rest of it
    if (!w.empty()) replaceModelWord(line, w);
    if (fprintf(out, "%s\n", line.c_str()) < 0) ok = false;
    line.clear();
    pending = false;
  }
  if (pending) {  // a last line without its line break gets one
    if (!w.empty()) replaceModelWord(line, w);
    if (fprintf(out, "%s\n", line.c_str()) < 0) ok = false;
  }
  if (ferror(in)) ok = false;
  fclose(in);
  if (fclose(out) != 0) ok = false;
  if (!ok) {
    printf("cannot open output file for writing:%s.\n", to.c_str());
    remove(to.c_str());
  }
  return ok ? 1 : 0;
}

int KRCSRCGenerator::copyCommonFiles(const char* word) const {
  return copyFile("readme.txt", nullptr, word) && copyFile("KrObjects.h", nullptr, nullptr) &&
         copyFile("KrObjects.c", nullptr, nullptr);
}

int KRCSRCGenerator::copyAllFilesForModel(const char* kind) const {
  if (!isValid() || !kind || !kind[0]) return 0;
  std::string k = kind;
  // The kind word names template files: only the eight kinds, so that no
  // word reaches outside the two directories.
  static const char* const kinds[] = {"LinearRegression", "LogisticRegression", "KMeansCluster",
                                      "PrincipalComponents", "NeuralNetwork", "CoxRegression", "Tree",
                                      "NaiveBayes"};
  bool known = false;
  for (const char* w : kinds) known = known || k == w;
  if (!known) {
    printf("bad input file\n");
    return 0;
  }
  std::string header = "Kr" + k + ".h", source = "Kr" + k + ".c", mainTemplate = k + "_main.c";
  // Every template must be there before anything is copied.
  for (const std::string& name : {std::string("readme.txt"), std::string("KrObjects.h"), std::string("KrObjects.c"),
                                  header, source, mainTemplate})
    if (!exists(std::string(templateDir_) + "/" + name)) {
      printf("bad input file\n");
      return 0;
    }
  return copyCommonFiles(kind) && copyFile(header.c_str(), nullptr, nullptr) &&
         copyFile(source.c_str(), nullptr, nullptr) && copyFile("main.c", mainTemplate.c_str(), nullptr);
}

bool KRCSRCGenerator::writeModelAndC(const KraterObject* model, const char* kind) const {
  if (!isValid() || !copyAllFilesForModel(kind)) return false;
  std::string path = std::string(outputDir_) + "/model.txt";
  return KraterObject_writeToFile(path.c_str(), model) == 1;
}

int KRCSRCGenerator::writeModelInputAndC(const KraterObject* model, const KraterObject* input,
                                         const char* kind) const {
  if (!writeModelAndC(model, kind)) return 0;
  std::string path = std::string(outputDir_) + "/input.txt";
  return KraterObject_writeToFile(path.c_str(), input) == 1 ? 1 : 0;
}

CGenerator::CGenerator(const char* outputDir, const char* templateDir) : KRCSRCGenerator(outputDir, templateDir) {}

CGenerator::~CGenerator() = default;

int CGenerator::writeModelAndC(const KraterObject* model, const char* kind) const {
  return KRCSRCGenerator::writeModelAndC(model, kind) ? 1 : 0;
}

int CGenerator::writeModelInputAndC(const KraterObject* model, TMatrix<double>& X, const char* kind) const {
  KraterObject d;
  memset(&d, 0, sizeof d);
  KraterDataSet_create_from_dMatrix(&d, X);
  int r = KRCSRCGenerator::writeModelInputAndC(model, &d, kind);
  KraterObject_destroy(&d);
  return r;
}

extern "C" KraterResult KraterDataSet_create_from_dMatrix(KraterObject* out, TMatrix<double>& X) {
  if (!out || X.ncol() == 0 || X.nrow() == 0) return 2;
  int64_t nrow = (int64_t)X.nrow(), ncol = (int64_t)X.ncol();
  std::vector<int64_t> modes(ncol, KRATER_MODE_DOUBLE);
  KraterResult r = KraterDataSet_create(out, nrow, ncol, modes.data());
  for (int64_t i = 0; i < ncol && r == 1; ++i) {
    double* column = &X(0, (unsigned long)i);  // writable access: unshares the storage, columns are contiguous
    memcpy(krater_columnData(out, i), column, (size_t)nrow * sizeof(double));
  }
  // The matrix's column names, when it has them all, name the columns, so
  // that an exported input can be matched to the model's columns.
  const strVector& names = X.colNames();
  if (r == 1 && names.size() == (size_t)ncol) {
    std::vector<std::string> texts;
    for (unsigned long j = 0; j < (unsigned long)ncol; ++j) texts.emplace_back(names[j].c_str());
    std::vector<const char*> ptrs;
    for (const std::string& t : texts) ptrs.push_back(t.c_str());
    r = KraterDataSet_setColumnNamesFromStrings(out, ptrs.data());
  }
  if (r != 1) {
    KraterObject_destroy(out);
    DQK_ThrowException("Internal error: cannot create KraterDataSet in KraterDataSet_create_from_dMatrix");
  }
  return 1;
}
