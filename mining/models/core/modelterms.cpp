/*
 * modelterms.cpp — model terms and the model document frame.
 */
#include "modelterms.h"

#include "dqkexception.h"
#include "krater.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
// Text buffer: 5095 characters and a terminator.
const long kTextLimit = 5095;
// One less than kTextLimit, so a quoted text fills at most 5094 characters and its terminator
// lands inside the buffer.
const long kQuotedLimit = 5094;
// Static storage that each text result overwrites, as numberBuffer is for the numbers. Calls from
// two threads must not overlap, and a result has to be used or copied before the next helper that
// writes the same buffer.
char textBuffer[kTextLimit + 1];
char numberBuffer[64];

// Significant decimal digits of a 52-bit mantissa, worked out once.
int digits() {
  // log10(2) * 52 is about 15.65, so the result is 15.
  static const int d = (int)std::floor(std::log10(2.0) * 52);
  return d;
}

// "%.15g" in the C locale, whatever the process locale.
const char* formatDouble(double v, bool quoted) {
  char* p = numberBuffer;
  // Two bytes stay free past end, for the closing quote and the terminator that are added after
  // the number.
  char* end = numberBuffer + sizeof numberBuffer - 2;
  if (quoted) *p++ = '"';
  if (std::isnan(v)) {
    // The sign of a NaN is dropped. No terminator is copied here or for infinity, since the common
    // ending below writes it.
    std::memcpy(p, "nan", 3);
    p += 3;
  } else if (std::isinf(v)) {
    const char* s = v < 0 ? "-inf" : "inf";
    std::memcpy(p, s, std::strlen(s));
    p += std::strlen(s);
  } else {
    // std::to_chars ignores the locale, so the decimal separator is a point even where the process
    // uses a comma. With 15 digits 0.1 comes out as 0.1, without the binary tail.
    p = std::to_chars(p, end, v, std::chars_format::general, digits()).ptr;
  }
  if (quoted) *p++ = '"';
  *p = 0;
  return numberBuffer;
}

// The value arrives as a signed long long in both cases. An unsigned long above the signed maximum
// gets its original value back through the cast in the unsigned branch. The result carries its
// quotes, ready for use as an attribute value.
const char* formatInteger(long long v, bool isUnsigned) {
  if (isUnsigned)
    std::snprintf(numberBuffer, sizeof numberBuffer, "\"%llu\"", (unsigned long long)v);
  else
    std::snprintf(numberBuffer, sizeof numberBuffer, "\"%lld\"", v);
  return numberBuffer;
}
}  // namespace

ModelTerms::ModelTerms() : intercept(true) {}

ModelTerms::ModelTerms(const ModelTerms& other)
    : responses(other.responses), termMatrix(other.termMatrix), intercept(other.intercept) {
  // The list gets its full size first, so that a record skipped below still holds a default entry
  // at its place and the later factors keep their positions.
  factors.resize(other.factors.size());
  for (size_t i = 0; i < other.factors.size(); ++i) {
    const FactorInfo& s = other.factors[i];
    if (s.name.empty() || s.levels.empty()) continue;
    FactorInfo& d = factors[i];
    d.name = s.name;
    d.levels = s.levels;
    // Counts and weights are taken over only when there is one per level. With 3 levels and 2
    // counts, the counts are left out of the copy.
    if (s.counts.size() == s.levels.size()) d.counts = s.counts;
    if (s.weights.size() == s.levels.size()) d.weights = s.weights;
  }
}

ModelTerms::~ModelTerms() {}

// With keep true nothing changes at all. Otherwise the names are emptied along with the matrix,
// because valid compares their numbers with its dimensions; what remains is a model of the
// intercept alone, which valid accepts.
void ModelTerms::erase(bool keep) {
  if (keep) return;
  factors.clear();
  responses.clear();
  termMatrix.erase();
  termMatrix.setRowNames(strVector());
  termMatrix.setColNames(strVector());
  intercept = true;
}

// The flag is ignored. A 0 by 0 term matrix is acceptable only with an intercept, and row and
// column names must match the matrix in number. Responses are not checked here.
bool ModelTerms::valid(bool) const {
  if (!((termMatrix.nrow() >= 1 && termMatrix.ncol() >= 1) || intercept)) return false;
  if (termMatrix.rowNames().size() != termMatrix.nrow()) return false;
  if (termMatrix.colNames().size() != termMatrix.ncol()) return false;
  for (const FactorInfo& f : factors)
    if (f.name.empty() || f.levels.empty()) return false;
  return true;
}

// Virtual, so a derived model may count its responses differently. The document writers therefore
// check their index against the responses list before they read from it.
long ModelTerms::nResponse() const { return (long)responses.size(); }

// Replaces the whole list of factors or, on an exception, leaves the old one as it was: the names
// are checked first, the copy is built apart, and only the final swap touches the member. The term
// matrix must have its row names before this call. An empty list passes the check and removes all
// factors.
void ModelTerms::setFactors(const std::vector<FactorInfo, factAllocator>& list) {
  std::unordered_set<std::string> rows;
  if (!list.empty())
    for (const String& r : termMatrix.rowNames()) rows.insert(r.c_str());
  for (const FactorInfo& f : list)
    if (f.name.empty() || !rows.count(f.name.c_str()))
      DQK_ThrowException("categorical variable %s is not a variable in the model", f.name.c_str());
  factVector copy;
  copy.reserve(list.size());
  for (const FactorInfo& f : list) {
    copy.push_back(FactorInfo());
    copy.back() = f;  // the record whole
  }
  factors.swap(copy);
}

void ModelTerms::setFactors(const factVector& list) {
  // The cast selects the overload for the base vector; without it the call would resolve to this
  // same function and recurse without end.
  setFactors(static_cast<const std::vector<FactorInfo, factAllocator>&>(list));
}

// Finds the variable number i, from 0, among the rows of the term matrix that are not factors.
// With rows a, b, c and b a factor, covariate(1) passes a with seen at 1, skips b and returns c
// with seen at 2. A negative or too large index ends in the exception.
const String& ModelTerms::covariate(long i) const {
  if (i >= 0) {
    long seen = 0;
    for (const String& r : termMatrix.rowNames()) {
      bool isFac = false;
      for (const FactorInfo& f : factors)
        if (f.name == r) {
          isFac = true;
          break;
        }
      if (!isFac && ++seen == i + 1) return r;
    }
  }
  DQK_ThrowException("bad covariate index %d", (int)i);
}

const String& ModelTerms::variable(long i) const {
  if (i < 0 || (unsigned long)i >= termMatrix.rowNames().size()) DQK_ThrowException("Bad variable index %d", (int)i);
  return termMatrix.rowNames()[(size_t)i];
}

// Factors come before responses, so a name in both lists yields the factor's record. The reference
// is to the stored record, so changes through it alter the model.
FactorInfo& ModelTerms::factorInfo(const String& name) {
  if (name.empty()) DQK_ThrowException("Bad categorical variable name");
  for (FactorInfo& f : factors)
    if (f.name == name) return f;
  for (FactorInfo& f : responses)
    if (f.name == name) return f;
  DQK_ThrowException("Nonexistant categorical variable %s", name.c_str());
}

// A response counts as categorical only if it has levels, while a name in the factors list counts
// whether it has levels or not.
bool ModelTerms::isFactor(const String& name) const {
  if (name.empty()) DQK_ThrowException("Bad variable name");
  for (const FactorInfo& f : responses)
    if (f.name == name && !f.levels.empty()) return true;
  for (const FactorInfo& f : factors)
    if (f.name == name) return true;
  return false;
}

// ---- text helpers --------------------------------------------------------------
const char* ModelTerms::XMLSEOL() { return "/>\n"; }
const char* ModelTerms::XMLEOL() { return ">\n"; }
const char* ModelTerms::QFormat(long v) { return formatInteger(v, false); }
const char* ModelTerms::QFormat(unsigned long v) { return formatInteger((long long)v, true); }
const char* ModelTerms::QFormat(long long v) { return formatInteger(v, false); }
const char* ModelTerms::QFormat(double v) { return formatDouble(v, true); }
const char* ModelTerms::Format(double v) { return formatDouble(v, false); }

namespace {
// The length of the UTF-8 character at p that XML 1.0 can hold, or 0: a
// byte that begins no character, a sequence cut short, overlong or a
// surrogate, a control character other than tab, line feed and carriage
// return, and U+FFFE and U+FFFF cannot stand in a document at all.
int xmlCharLength(const unsigned char* p) {
  const unsigned c = p[0];
  if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
  // Lead bytes C0 and C1 could only begin overlong forms, and those from F5 up would pass 10FFFF,
  // so they get length 0 here, as do stray continuation bytes.
  int n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0) return 0;
  // The mask keeps the payload bits of the lead byte: 1F for two bytes, 0F for three, 07 for four.
  // For C3 A9 that gives 3, and the loop makes it 3 * 64 + 29 hex, which is E9.
  unsigned long cp = c & (0x7F >> n);
  for (int i = 1; i < n; ++i) {
    // The terminating zero fails this test too, so a sequence cut short by the end of the string
    // is refused without reading past it.
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
  return n;
}

// The start of a text for a message: bytes outside printable ASCII as \xHH.
std::string shownText(const char* text) {
  std::string t;
  // The length is tested before each addition, so an escape of four characters begun at 79 can
  // bring the text to 83.
  for (const char* p = text; *p && t.size() < 80; ++p) {
    const unsigned char c = (unsigned char)*p;
    if (c >= 0x20 && c < 0x7F) {
      t += (char)c;
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      t += b;
    }
  }
  return t;
}
}  // namespace

const char* ModelTerms::QFormat(const char* text) {
  // A null pointer gives an empty text without quotes, whereas an empty string gives a pair of
  // quotes.
  if (!text) {
    textBuffer[0] = 0;
    return textBuffer;
  }
  // A text the reader cannot take back (a Latin-1 byte, a control
  // character) would make the whole document unreadable: refused here, so
  // that no model is saved that cannot be loaded.
  for (const unsigned char* p = (const unsigned char*)text; *p;) {
    const int n = xmlCharLength(p);
    if (n == 0)
      DQK_ThrowException("cannot write \"%s\" into a model document: it is not UTF-8 text or holds a control character",
                         shownText(text).c_str());
    p += n;
  }
  long n = 0;
  auto append = [&n](const char* piece, long len) {
    // The limit applies to the escaped length, quotes included. The three characters a, less-than,
    // b take 8 bytes: two quotes, two letters and four for the reference. The text passed in must
    // not itself lie in textBuffer, which is being overwritten here.
    if (n + len > kQuotedLimit) DQK_ThrowException("character buffer limit exceeded");
    std::memcpy(textBuffer + n, piece, (size_t)len);
    n += len;
  };
  append("\"", 1);
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '"': append("&quot;", 6); break;
      case '<': append("&lt;", 4); break;
      case '>': append("&gt;", 4); break;
      case '&': append("&amp;", 5); break;
      case '\'': append("&apos;", 6); break;
      // A reader turns a raw line break or tab in an attribute into a
      // blank; as references they come back as they were.
      case '\n': append("&#10;", 5); break;
      case '\r': append("&#13;", 5); break;
      case '\t': append("&#9;", 4); break;
      // Bytes of a multibyte character pass through one at a time; the loop above has already
      // checked the sequences as a whole.
      default: append(p, 1);
    }
  }
  append("\"", 1);
  textBuffer[n] = 0;
  return textBuffer;
}

const char* ModelTerms::Quote(const char* text) { return QFormat(text); }

const char* ModelTerms::Indent(const char* text, long level) {
  // A level of 0 or more means two blanks each, a negative one the exact number of blanks: 2 gives
  // 4, and -3 gives 3.
  long blanks = level < 0 ? -level : 2 * level;
  long len = (long)std::strlen(text);
  if (blanks + len > kTextLimit) DQK_ThrowException("character buffer limit exceeded");
  // The text is moved before the blanks are written, and with memmove, so that a text already in
  // textBuffer can be indented in place. In the other order the blanks would overwrite its
  // beginning.
  std::memmove(textBuffer + blanks, text, (size_t)len);
  std::memset(textBuffer, ' ', (size_t)blanks);
  textBuffer[blanks + len] = 0;
  return textBuffer;
}

// ---- document frame -------------------------------------------------------------
bool ModelTerms::getXMLHeader(std::ostream& os) const {
  digits();
  os.clear();
  os << "<?xml version=\"1.0\"?>\n";
  os << "<KRML version=\"3.0\">\n";
  if (nResponse() > 0) {
    // Indent and Quote share textBuffer, so each result goes to the stream in a statement of its
    // own before the next call replaces it.
    os << Indent("<Header copyright=\"Dalvarin\" name=", 1);
    if (responses.empty())
      DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0,
                         (int)responses.size());
    os << Quote(responses[0].name.c_str());
  } else {
    os << Indent("<Header copyright=\"Dalvarin\"", 1);
  }
  os << XMLEOL();
  os << Indent("<Application name=\"Krater\" version=\"3.0\"/>\n", 2);
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // A field outside its range is written as 0. tm_year counts from 1900, so 124 becomes 2024; a
  // leap second, 60, is written as 00.
  int year = (t.tm_year >= 1 && t.tm_year <= 5999) ? t.tm_year + 1900 : 0;
  int month = (t.tm_mon >= 0 && t.tm_mon <= 11) ? t.tm_mon + 1 : 0;
  int day = (t.tm_mday >= 1 && t.tm_mday <= 31) ? t.tm_mday : 0;
  int hour = (t.tm_hour >= 0 && t.tm_hour <= 23) ? t.tm_hour : 0;
  int minute = (t.tm_min >= 0 && t.tm_min <= 59) ? t.tm_min : 0;
  int second = (t.tm_sec >= 0 && t.tm_sec <= 59) ? t.tm_sec : 0;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  os << Indent("<Timestamp>", 2) << stamp << "</Timestamp>\n";
  os << Indent("</Header>\n", 1);
  return os.good();
}

void ModelTerms::writeColumn(std::ostream& os, const String& name, const FactorInfo* f, const char* role) const {
  os << Indent("<ColumnInfo name=", 3);
  os << QFormat(name.c_str());
  os << " type=";
  // A column without a record or without levels is written as continuous, in one self-closing
  // element. The categorical form stays open for its Level children and is closed at the end.
  if (!f || f->levels.empty()) {
    os << "\"continuous\" role=\"" << role << "\"/>\n";
    return;
  }
  os << "\"categorical\" role=\"" << role << "\">\n";
  for (const String& level : f->levels) {
    os << Indent("<Level value=", 4);
    os << QFormat(level.c_str());
    os << XMLSEOL();
  }
  os << Indent("</ColumnInfo>\n", 3);
}

bool ModelTerms::getXMLDataDict(std::ostream& os) const {
  const long n = (long)termMatrix.nrow();
  const long r = nResponse();
  os.clear();
  os << Indent("<XTMetaData>\n", 1);
  os << Indent("<ColumnDefinitions fieldCount=", 2);
  os << QFormat(n + r) << XMLEOL();
  for (long i = 0; i < r; ++i) {
    if ((size_t)i >= responses.size()) DQK_ThrowException("bad index %d", (int)i);
    writeColumn(os, responses[(size_t)i].name, &responses[(size_t)i], "dependent");
  }
  for (long v = 0; v < n; ++v) {
    const String& name = variable(v);
    const FactorInfo* fac = nullptr;
    // The first factor of the name supplies the levels; a variable that matches none keeps the
    // null pointer, which writeColumn takes as continuous.
    for (const FactorInfo& f : factors)
      if (f.name == name) {
        fac = &f;
        break;
      }
    writeColumn(os, name, fac, "independent");
  }
  if (!weights.empty()) {
    os << Indent("<ColumnInfo name=", 3);
    os << QFormat(weights.c_str());
    os << " type=\"continuous\" role=\"weights\"/>\n";
  }
  specialColDefinitions(os);
  os << Indent("</ColumnDefinitions>\n", 2);
  os << Indent("</XTMetaData>\n", 1);
  return os.good();
}

// Leaves the root element open for the content of the model; endXMLModel writes its end tag. Both
// calls are virtual, so a derived model's own header or dictionary is used.
bool ModelTerms::beginXMLModel(std::ostream& os) const {
  getXMLHeader(os);
  getXMLDataDict(os);
  return os.good();
}

bool ModelTerms::endXMLModel(std::ostream& os) const {
  os << "</KRML>\n";
  os.flush();
  return os.good();
}

void ModelTerms::specialColDefinitions(std::ostream&) const {}

long ModelTerms::createCModelMetaData(KraterObject* meta, FactorInfo::MatrixCoding coding) const {
  const long n = (long)termMatrix.nrow(), t = (long)termMatrix.ncol();
  std::vector<const char*> names((size_t)n);
  std::vector<int64_t> levelCount((size_t)n, 0), codingCode((size_t)n, 0);
  std::vector<const FactorInfo*> info((size_t)n, nullptr);
  // The categorical variables by name, as isFactor and factorInfo find
  // them (categorical: a factor, or a response with levels; its record:
  // the first factor of the name, else the first response), without a
  // walk of every factor for every variable.
  std::unordered_map<std::string, const FactorInfo*> firstFactor, firstResponse;
  std::unordered_set<std::string> responseWithLevels;
  // emplace keeps the first record of a repeated name, which is the one factorInfo would return.
  for (const FactorInfo& f : factors) firstFactor.emplace(f.name.c_str(), &f);
  for (const FactorInfo& f : responses) {
    firstResponse.emplace(f.name.c_str(), &f);
    if (!f.levels.empty()) responseWithLevels.insert(f.name.c_str());
  }
  for (long v = 0; v < n; ++v) {
    const String& name = variable(v);
    if (name.empty()) DQK_ThrowException("Bad variable name");
    // Points into the term matrix's own row name, so the matrix must stay unchanged until the call
    // at the end has been made.
    names[(size_t)v] = name.c_str();
    auto fac = firstFactor.find(name.c_str());
    if (fac != firstFactor.end() || responseWithLevels.count(name.c_str())) {
      const FactorInfo& f = fac != firstFactor.end() ? *fac->second : *firstResponse.at(name.c_str());
      info[(size_t)v] = &f;
      int64_t k = (int64_t)f.levels.size();
      // Reference coding leaves out the last level: of 3 levels the first 2 are passed on. A
      // factor with a single level ends with a count of 0, coding 0 and no level pointer, like a
      // continuous variable.
      if (coding == FactorInfo::Reference && k > 0) k -= 1;
      levelCount[(size_t)v] = k;
      if (k > 0) codingCode[(size_t)v] = coding == FactorInfo::Indicator ? 1 : coding == FactorInfo::Reference ? 2 : 0;
    }
  }
  // The terms by their variables, as the term table holds them (a table
  // of every term by every variable took 7 GB for 30000 main effects).
  std::vector<const char*> termNames((size_t)t);
  std::vector<KraterTermEntry> entries;
  // The entries of term k run from termStart[k] up to, not including, termStart[k + 1]. Two terms
  // with 2 and 1 variables give 0, 2, 3; a term without positive entries has two equal offsets.
  std::vector<int64_t> termStart((size_t)t + 1, 0);
  for (long k = 0; k < t; ++k) {
    termNames[(size_t)k] = (size_t)k < termMatrix.colNames().size() ? termMatrix.colNames()[(size_t)k].c_str() : "";
    for (const TermMatrix::Entry& e : termMatrix.column((unsigned long)k))
      if (e.value > 0) entries.push_back(KraterTermEntry{(int64_t)e.row, (int64_t)e.value});
    termStart[(size_t)k + 1] = (int64_t)entries.size();
  }
  // Each variable's level names, as many as it has.
  std::vector<std::vector<const char*>> levels((size_t)n);
  // Holds the addresses of the inner vectors' data, which is why each inner vector gets its final
  // size before its address is taken. Variables without levels to pass keep a null pointer.
  std::vector<const char* const*> levelPtrs((size_t)n, nullptr);
  for (long v = 0; v < n; ++v) {
    if (!info[(size_t)v] || levelCount[(size_t)v] <= 0) continue;
    levels[(size_t)v].resize((size_t)levelCount[(size_t)v]);
    for (int64_t k = 0; k < levelCount[(size_t)v]; ++k) levels[(size_t)v][(size_t)k] = info[(size_t)v]->levels[(size_t)k].c_str();
    levelPtrs[(size_t)v] = levels[(size_t)v].data();
  }
  // The arrays passed here are locals and end with this function. The result code goes back to the
  // caller as it is, with no exception for a failure code.
  return (long)krater_metaDataCreateTermList(meta, n, t, names.data(), levelCount.data(), termNames.data(),
                                             entries.data(), termStart.data(), codingCode.data(), levelPtrs.data());
}
