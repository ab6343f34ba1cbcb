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
//
// An export is all or nothing: texts the model file cannot hold (empty,
// or with white space) are refused before anything is written, the files
// are written into a staging directory inside the output directory and
// moved into place only when all of them were written, and an output
// directory made for an export that wrote nothing is removed again.
#include "kratergen.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dqkexception.h"
#include "platform/outfile/outfile.h"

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

// The first text of the object tree that the model file cannot hold as one
// word (empty, or holding white space); null when there is none.
const char* unwritableText(const KraterObject* o, int depth = 0) {
  if (!o || depth > 64) return nullptr;
  if (o->mode == KRATER_MODE_STRING) {
    if (!o->data) return nullptr;
    for (int64_t i = 0; i < o->length; ++i) {
      const char* s = static_cast<char* const*>(o->data)[i];
      if (!s) continue;
      bool word = s[0] != '\0';
      for (const char* c = s; *c && word; ++c) word = !isspace((unsigned char)*c);
      if (!word) return s;
    }
    return nullptr;
  }
  if ((uint64_t)o->mode <= 5) return nullptr;
  for (int64_t i = 0; i <= o->length; ++i)
    if (const char* s = unwritableText(krater_element(o, i), depth + 1)) return s;
  return nullptr;
}

// A text for a message: white-space and other control characters as escapes.
std::string shown(const char* s) {
  std::string t;
  for (; *s; ++s) {
    const unsigned char c = (unsigned char)*s;
    if (c == '\n') t += "\\n";
    else if (c == '\t') t += "\\t";
    else if (c == '\r') t += "\\r";
    else if (c < 0x20 || c == 0x7F) {
      char b[8];
      snprintf(b, sizeof b, "\\x%02X", c);
      t += b;
    } else t += (char)c;
  }
  return t;
}

// Removes a staging directory and the files in it.
void removeStaging(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

}  // namespace

KRCSRCGenerator::KRCSRCGenerator(const char* outputDir, const char* templateDir) {
  if (!outputDir || !outputDir[0] || !templateDir || !templateDir[0]) return;
  if (!isDirectory(templateDir)) return;  // checked first: nothing is made for a missing template directory
  if (!isDirectory(outputDir)) {
    if (mkdir(outputDir, 0755) != 0 || !isDirectory(outputDir)) return;
    createdDir_ = true;
  }
  outputDir_ = copyText(outputDir);
  templateDir_ = copyText(templateDir);
  if (!outputDir_ || !templateDir_) {
    free(outputDir_);
    free(templateDir_);
    outputDir_ = templateDir_ = nullptr;
  }
}

KRCSRCGenerator::~KRCSRCGenerator() {
  if (createdDir_ && outputDir_) rmdir(outputDir_);  // only while nothing was written into it
  free(outputDir_);
  free(templateDir_);
}

int KRCSRCGenerator::isValid() const {
  return outputDir_ != nullptr && templateDir_ != nullptr;
}

int KRCSRCGenerator::copyFile(const char* target, const char* templateName, const char* word) const {
  if (!isValid()) return 0;
  return copyInto(outputDir_, target, templateName, word);
}

int KRCSRCGenerator::copyInto(const char* dir, const char* target, const char* templateName, const char* word) const {
  if (!isValid() || !target || !target[0]) return 0;
  std::string to = std::string(dir) + "/" + target;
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
  if (!isValid()) return 0;
  return copyAllInto(outputDir_, kind);
}

int KRCSRCGenerator::copyAllInto(const char* dir, const char* kind) const {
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
  return copyInto(dir, "readme.txt", nullptr, kind) && copyInto(dir, "KrObjects.h", nullptr, nullptr) &&
         copyInto(dir, "KrObjects.c", nullptr, nullptr) && copyInto(dir, header.c_str(), nullptr, nullptr) &&
         copyInto(dir, source.c_str(), nullptr, nullptr) && copyInto(dir, "main.c", mainTemplate.c_str(), nullptr);
}

bool KRCSRCGenerator::writeProject(const KraterObject* model, const KraterObject* input, const char* kind) const {
  failure_.clear();
  if (!isValid()) {
    failure_ = "failed to write the scoring project";
    return false;
  }
  for (const KraterObject* o : {model, input})
    if (const char* s = unwritableText(o)) {
      failure_ = "cannot export a scoring project: the name or level \"" + shown(s) +
                 "\" is empty or holds white space, which the project's model file cannot store";
      return false;
    }
  const std::string out = outputDir_;
  const std::string failed = "failed to write the scoring project into " + out;
  std::string stage = out + "/.scoring-export-XXXXXX";
  if (!mkdtemp(&stage[0])) {
    failure_ = failed;
    return false;
  }
  bool ok = copyAllInto(stage.c_str(), kind) != 0 &&
            KraterObject_writeToFile((stage + "/model.txt").c_str(), model) == 1 &&
            (!input || KraterObject_writeToFile((stage + "/input.txt").c_str(), input) == 1);
  if (ok) {
    // Every file is complete: move them into place.
    std::string header = std::string("Kr") + kind + ".h", source = std::string("Kr") + kind + ".c";
    for (const std::string& name : {std::string("readme.txt"), std::string("KrObjects.h"), std::string("KrObjects.c"),
                                    header, source, std::string("main.c"), std::string("model.txt"),
                                    std::string(input ? "input.txt" : "")}) {
      if (name.empty()) continue;
      // a link there is followed, a device or pipe written in place
      if (outfile::install((stage + "/" + name).c_str(), (out + "/" + name).c_str()) != 0) ok = false;
    }
  }
  removeStaging(stage);
  if (!ok) failure_ = failed;
  return ok;
}

bool KRCSRCGenerator::writeModelAndC(const KraterObject* model, const char* kind) const {
  return writeProject(model, nullptr, kind);
}

int KRCSRCGenerator::writeModelInputAndC(const KraterObject* model, const KraterObject* input,
                                         const char* kind) const {
  return writeProject(model, input, kind) ? 1 : 0;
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
