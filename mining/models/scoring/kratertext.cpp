// kratertext.cpp - data sets for scoring from comma-separated text files
// (as they stand, or read against a model's meta data), from arrays in
// memory, and the library's self-test.
//
// A text data file holds the column names on its first line and one row
// on each further line, fields separated by commas.  Lines hold at most
// 7998 characters before the line break and fields at most 255; longer
// ones refuse the file (2), as does a line holding a NUL byte.  A UTF-8
// byte-order mark at the start of the file is skipped.  An empty or
// non-numeric field of a numeric column is stored as NaN, not 0.  Every
// reader closes its file on every path and releases what it built when it
// fails.
#include "krater.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kLineBuffer = 8000;  // 7998 characters, the line break and the terminator
constexpr size_t kFieldMax = KRATER_CELL - 1;

// An open text file, closed when the reader returns.
struct TextFile {
  FILE* f = nullptr;
  ~TextFile() {
    if (f) fclose(f);
  }
};

// Reads one line without its line break; 0 at the end of the file, -1 for
// a line longer than 7998 characters, -2 for a line holding a NUL byte (a
// NUL would otherwise end the line's text early and lose its later
// fields).  A line break may be "\r\n": its carriage return does not count
// against the 7998.
int readLine(FILE* f, std::string& line) {
  line.clear();
  bool nul = false;
  int c;
  while ((c = getc_unlocked(f)) != EOF && c != '\n') {
    if (line.size() == kLineBuffer - 1) return -1;
    if (c == '\0') nul = true;
    line.push_back((char)c);
  }
  if (c == EOF && line.empty()) return 0;
  if (line.size() == kLineBuffer - 1 && (c != '\n' || line.back() != '\r')) return -1;
  if (nul) return -2;
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return 1;
}

// Goes to the start of the file's text: a UTF-8 byte-order mark there is
// no part of the first column's name.
void startOfText(FILE* f) {
  rewind(f);
  unsigned char bom[3];
  if (fread(bom, 1, 3, f) != 3 || bom[0] != 0xEF || bom[1] != 0xBB || bom[2] != 0xBF) rewind(f);
}

// The comma-separated fields of a line.
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

// The header's names: leading blanks skipped before each, trailing kept.
std::vector<std::string> headerNames(const std::string& line) {
  std::vector<std::string> names = splitFields(line);
  for (std::string& n : names) n.erase(0, n.find_first_not_of(' ') == std::string::npos ? n.size() : n.find_first_not_of(' '));
  return names;
}

// A numeric field as strtod reads it; NaN when it holds no number or
// anything but blanks after it.
double numericField(const std::string& field) {
  const char* s = field.c_str();
  char* end = nullptr;
  double x = strtod(s, &end);
  if (end == s) return NAN;
  while (*end == ' ' || *end == '\t') ++end;
  return *end ? NAN : x;
}

// Reads the header and the first data line, counts the rows and goes back
// to the start of the text; 2 on any problem of the file.  A line holding
// a NUL byte is reported by its number (the header is line 1).
KraterResult scanFile(FILE* f, const char* path, std::string& header, std::string& first, long& nrow) {
  startOfText(f);
  std::string line;
  long n = 0;
  int r;
  while ((r = readLine(f, n == 0 ? header : n == 1 ? first : line)) == 1) ++n;
  if (r == -2) Krater_error("Line %ld of %s holds a NUL character\n", n + 1, path);
  if (r != 0 || n < 2) return 2;
  nrow = n - 1;
  startOfText(f);
  return 1;
}

// Whether every field fits a cell.
bool fieldsFit(const std::vector<std::string>& fields) {
  for (const std::string& s : fields)
    if (s.size() > kFieldMax) return false;
  return true;
}

}  // namespace

static KraterResult fromTextFile(KraterObject* out, const char* path) {
  if (out == nullptr || path == nullptr || path[0] == '\0') return 2;
  TextFile tf;
  tf.f = fopen(path, "r");
  if (!tf.f) return 2;
  std::string header, first, line;
  long nrow = 0;
  if (scanFile(tf.f, path, header, first, nrow) != 1) return 2;
  std::vector<std::string> kinds = splitFields(first);
  int64_t ncol = (int64_t)kinds.size();
  std::vector<int64_t> modes(ncol);
  for (int64_t j = 0; j < ncol; ++j)
    modes[j] = !kinds[j].empty() && kinds[j][0] >= '0' && kinds[j][0] <= '9' ? KRATER_MODE_DOUBLE : KRATER_MODE_STRING;
  KraterResult r = KraterDataSet_create(out, nrow, ncol, modes.data());
  if (r != 1) {
    KraterObject_destroy(out);
    return r;
  }
  auto fail = [&](KraterResult code) {
    KraterObject_destroy(out);
    return code;
  };
  readLine(tf.f, header);
  std::vector<std::string> names = headerNames(header);
  if ((int64_t)names.size() < ncol || !fieldsFit(names)) return fail(2);
  std::vector<const char*> namePtr(ncol);
  for (int64_t j = 0; j < ncol; ++j) namePtr[j] = names[j].c_str();
  if ((r = KraterDataSet_setColumnNamesFromStrings(out, namePtr.data())) != 1) return fail(r);
  std::vector<std::vector<std::string>> strings(ncol);
  for (long i = 0; i < nrow; ++i) {
    if (readLine(tf.f, line) != 1) return fail(2);
    std::vector<std::string> fields = splitFields(line);
    if (!fieldsFit(fields)) return fail(2);
    for (int64_t j = 0; j < ncol; ++j) {
      std::string field = j < (int64_t)fields.size() ? fields[j] : std::string();
      if (modes[j] == KRATER_MODE_DOUBLE) ((double*)krater_columnData(out, j))[i] = numericField(field);
      else strings[j].push_back(field);
    }
  }
  for (int64_t j = 0; j < ncol; ++j) {
    if (modes[j] != KRATER_MODE_STRING) continue;
    std::vector<const char*> s(nrow);
    for (long i = 0; i < nrow; ++i) s[i] = strings[j][i].c_str();
    KraterObject f;
    memset(&f, 0, sizeof f);
    r = KraterFactor_createFromStrings(&f, nrow, s.data());
    if (r == 1) r = KraterDataSet_setColumnAt(out, j, &f);
    KraterObject_destroy(&f);
    if (r != 1) return fail(r);
  }
  return 1;
}

static KraterResult withModel(const KraterObject* md, KraterObject* out, const char* path) {
  if (out == nullptr || path == nullptr || path[0] == '\0' || !KraterMetaData_isValid(md)) return 2;
  TextFile tf;
  tf.f = fopen(path, "r");
  if (!tf.f) return 2;
  const KraterObject* mcols = krater_element(md, 0);
  int64_t nm = mcols->length;
  if (nm <= 0) return 2;
  const KraterObject* mnames = krater_element(mcols, nm);
  KraterHashTable* columnIndex = KraterHashTable_createHash();
  if (!columnIndex) return 3;
  for (int64_t m = nm - 1; m >= 0; --m)  // the first of equal names wins
    KraterHashTable_put(columnIndex, m < mnames->length ? ((char* const*)mnames->data)[m] : "", (int32_t)m);
  std::vector<KraterHashTable*> levelIndex(nm, nullptr);
  auto release = [&]() {
    KraterHashTable_freeHash(columnIndex);
    for (KraterHashTable* t : levelIndex) KraterHashTable_freeHash(t);
  };
  auto fail = [&](KraterResult code) {
    release();
    KraterObject_destroy(out);
    return code;
  };
  std::string header, first, line;
  long nrow = 0;
  if (scanFile(tf.f, path, header, first, nrow) != 1) return fail(2);
  int64_t nfile = (int64_t)splitFields(first).size();
  readLine(tf.f, header);
  std::vector<std::string> names = headerNames(header);
  std::vector<int64_t> fileToModel(nfile, -1);
  std::vector<int64_t> modes(nm, -1);
  for (int64_t c = 0; c < nfile && c < (int64_t)names.size(); ++c) {
    const std::string& n = names[c];
    int32_t m = KraterHashTable_get(columnIndex, n.c_str());
    if (m < 0 && n.size() >= 2 && n.front() == '"' && n.back() == '"')
      m = KraterHashTable_get(columnIndex, n.substr(1, n.size() - 2).c_str());
    if (m < 0) continue;
    fileToModel[c] = m;
    modes[m] = krater_element(krater_element(mcols, m), 0)->length > 0 ? KRATER_MODE_FACTOR : KRATER_MODE_DOUBLE;
  }
  for (int64_t m = 0; m < nm; ++m)
    if (modes[m] < 0) {  // a model column the file does not hold
      Krater_error("Column required by model not found: %s\n", ((char* const*)mnames->data)[m]);
      return fail(2);
    }
  KraterResult r = KraterDataSet_create(out, nrow, nm, modes.data());
  if (r != 1) return fail(r);
  if ((r = KraterDataSet_setColumnNamesFromStrings(out, (const char* const*)mnames->data)) != 1) return fail(r);
  for (int64_t m = 0; m < nm; ++m) {
    if (modes[m] != KRATER_MODE_FACTOR) continue;
    const KraterObject* levels = krater_element(krater_element(mcols, m), 0);
    KraterObject* factor = krater_element(krater_element(out, 0), m);
    KraterObject* slot = krater_element(factor, 1);
    KraterObject_destroy(slot);
    if ((r = KraterVector_clone(slot, levels)) != 1) return fail(r);
    if (!(levelIndex[m] = KraterHashTable_createHash())) return fail(3);
    for (int64_t k = levels->length - 1; k >= 0; --k)
      KraterHashTable_put(levelIndex[m], ((char* const*)levels->data)[k], (int32_t)k);
  }
  for (long i = 0; i < nrow; ++i) {
    if (readLine(tf.f, line) != 1) return fail(2);
    std::vector<std::string> fields = splitFields(line);
    if (!fieldsFit(fields)) return fail(2);
    for (int64_t c = 0; c < nfile; ++c) {
      int64_t m = fileToModel[c];
      if (m < 0) continue;
      std::string field = c < (int64_t)fields.size() ? fields[c] : std::string();
      if (modes[m] == KRATER_MODE_DOUBLE) {
        ((double*)krater_columnData(out, m))[i] = numericField(field);
      } else {
        int32_t k = KraterHashTable_get(levelIndex[m], field.c_str());
        if (k < 0) return fail(2);  // a field that is no level of the model
        ((int64_t*)krater_element(krater_element(krater_element(out, 0), m), 0)->data)[i] = k;
      }
    }
  }
  release();
  return 1;
}

static KraterResult fromInput(KraterObject* out, int64_t nrow, int64_t ncol, const int64_t* modes,
                                           const char* const* names, const void* const* values) {
  if (modes == nullptr || values == nullptr) return 2;
  KraterResult r = KraterDataSet_create(out, nrow, ncol, modes);
  if (r != 1) return r;
  if (names && (r = KraterDataSet_setColumnNamesFromStrings(out, names)) != 1) return r;
  for (int64_t j = 0; j < ncol; ++j) {
    KraterObject c;
    memset(&c, 0, sizeof c);
    if (values[j] == nullptr) return 2;
    if (modes[j] == KRATER_MODE_STRING)
      r = KraterFactor_createFromStrings(&c, nrow, (const char* const*)values[j]);
    else
      r = KraterVector_create(&c, nrow, KRATER_MODE_DOUBLE, values[j]);
    // The column goes into the data set made above as it is: setting it
    // through KraterDataSet_setColumnAt would check every column made so
    // far again, which is quadratic in their number.
    KraterObject* slot = r == 1 ? const_cast<KraterObject*>(krater_column(out, j)) : nullptr;
    if (slot == nullptr) {
      KraterObject_destroy(&c);
      return r == 1 ? 2 : r;
    }
    KraterObject_destroy(slot);
    *slot = c;
  }
  return 1;
}

static KraterResult selfTest() {
  // The example file lies in the template directory beside the library.
  Dl_info info;
  std::string path = "scoring-templates/example.csv";
  if (dladdr((void*)&KraterTest, &info) && info.dli_fname) {
    std::string lib = info.dli_fname;
    size_t slash = lib.rfind('/');
    if (slash != std::string::npos) path = lib.substr(0, slash + 1) + path;
  }
  KraterObject d, mm;
  memset(&d, 0, sizeof d);
  memset(&mm, 0, sizeof mm);
  KraterResult r = KraterDataSet_createFromTextFile(&d, path.c_str());
  if (r == 1) r = KraterDataSet_print(&d);
  if (r == 1) r = KraterModelMatrix_createFromDataSet(&mm, &d);
  if (r == 1) r = KraterModelMatrix_print(&mm);
  KraterObject_destroy(&d);
  if (r != 1) {
    KraterObject_destroy(&mm);
    return r;
  }
  return KraterObject_destroy(&mm);
}

// The exported entry points: nothing is thrown out of them (exhausted
// memory inside the standard containers gives 3).
KraterResult KraterDataSet_createFromTextFile(KraterObject* out, const char* path) {
  try {
    return fromTextFile(out, path);
  } catch (...) {
    if (out) KraterObject_destroy(out);
    return 3;
  }
}

KraterResult KraterDataSet_createWithModel(const KraterObject* md, KraterObject* out, const char* path) {
  try {
    return withModel(md, out, path);
  } catch (...) {
    if (out) KraterObject_destroy(out);
    return 3;
  }
}

KraterResult KraterDataSet_createFromInput(KraterObject* out, int64_t nrow, int64_t ncol, const int64_t* modes,
                                           const char* const* names, const void* const* values) {
  try {
    return fromInput(out, nrow, ncol, modes, names, values);
  } catch (...) {
    return 3;
  }
}

KraterResult KraterTest(void) {
  try {
    return selfTest();
  } catch (...) {
    return 3;
  }
}
