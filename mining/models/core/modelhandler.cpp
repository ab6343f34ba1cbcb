/*
 * modelhandler.cpp — the common model-document reader and the parse
 * drivers.
 *
 * The parse is progressive (one token per step) so that it stops as soon as
 * a handler marks the read as done.  The parser is configured for documents
 * from outside: it never validates, never loads an external DTD or schema,
 * never resolves an external entity through its default resolver, and a
 * security manager caps entity expansion, so neither a file elsewhere nor an
 * expansion bomb can change or stall a read.
 */
#include "modelhandler.h"

#include "dqkexception.h"

#include <sys/stat.h>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/DocumentHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>

using namespace xercesc;

namespace {
// Entity references expanded per document at most; generous for any model
// document (which uses none), small enough to stop an expansion bomb.
const XMLSize_t kEntityExpansionLimit = 10000;

// call_once makes concurrent first uses wait for a single initialisation, and a call that throws
// leaves the flag unset so that the next one tries again. The handler's constructor and both parse
// functions come through here, because no Xerces object may be made before Initialize has run.
void initParserLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { XMLPlatformUtils::Initialize(); });
}

// A base-10 integer filling the whole text.
bool parseLong(const char* s, long long* v) {
  // Null and empty text fail here. On this and the out-of-range failure *v keeps the caller's
  // value, so a result must be tested before it is used.
  if (!s || !*s) return false;
  const char* end = s + std::strlen(s);
  while (s < end && (*s == ' ' || *s == '\t')) ++s;
  // from_chars accepts a minus sign but no leading plus, so the plus is stepped over by hand.
  if (s < end && *s == '+') ++s;
  auto r = std::from_chars(s, end, *v, 10);
  if (r.ec != std::errc()) return false;
  // Only blanks may follow the digits: "12 " gives 12, while "12.5" stops at the point and is
  // refused.
  for (const char* p = r.ptr; p < end; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

// A number written in the C locale ("nan" and "inf" included), whatever the
// process locale.
double parseDouble(const char* s) {
  // A null text reads as 0, and so does a text with no number at its start, since v begins at 0.
  // Text after the number is ignored: "3.5abc" gives 3.5.
  if (!s) return 0;
  const char* end = s + std::strlen(s);
  while (s < end && (*s == ' ' || *s == '\t')) ++s;
  if (s < end && *s == '+') ++s;
  double v = 0;
  auto r = std::from_chars(s, end, v);
  // On a range error from_chars leaves v untouched, which would turn "1e999" into 0. strtod
  // returns infinity for it instead.
  if (r.ec == std::errc::result_out_of_range) return std::strtod(s, nullptr);
  return v;
}

// Turns a Xerces UTF-16 string into UTF-8 bytes for messages; a null pointer becomes an empty
// string. The result is a copy, because the transcoded buffer dies with t.
std::string transcodeMessage(const XMLCh* m) {
  if (!m) return std::string();
  TranscodeToStr t(m, "UTF-8");
  return std::string(reinterpret_cast<const char*>(t.str()), t.length());
}

// The order is tied to the column numbers handleStart writes to: 0 minimum, 1 maximum, 2 mean, 3
// standard deviation. handleEnd appends a fifth column, which receives totalFreq.
const char* const kStatNames[4] = {"min", "max", "mean", "std.dev"};
}  // namespace

// The handler keeps a pointer to the caller's model and writes through it despite the const
// parameter. The model must therefore be a modifiable object that outlives the handler, and its
// content is erased as soon as a document starts.
ModelHandler::ModelHandler(const ModelTerms& m)
    : model(const_cast<ModelTerms*>(&m)),
      done(false),
      documentBytes(0),
      columnIndex(-1),
      statsIndex(-1),
      elementState(0),
      transcoder(nullptr) {
  elementName[0] = 0;
  attributeValue[0] = 0;
  // This must come before the transcoder is made: fgTransService exists only once the library is
  // initialised.
  initParserLibrary();
  XMLTransService::Codes result;
  transcoder = XMLPlatformUtils::fgTransService->makeNewTranscoderFor("UTF8", result, 512);
}

// The transcoder belongs to this handler. Copying a handler is disabled, so it is deleted once.
ModelHandler::~ModelHandler() { delete transcoder; }

// Puts the element's name into elementName, where isElement and the error messages look for it. On
// false the callbacks skip the element without recording an error.
bool ModelHandler::getElement(const XMLCh* name) {
  elementName[0] = 0;
  if (!name) return false;
  if (!XMLString::transcode(name, elementName, 512)) {
    elementName[0] = 0;
    return false;
  }
  // The array has 513 bytes, so index 512 is its last and the name is terminated at any length.
  elementName[512] = 0;
  return true;
}

bool ModelHandler::isElement(const char* name) const {
  return name && *name && elementName[0] && std::strcmp(name, elementName) == 0;
}

// Leaves the value as UTF-8 in the one shared buffer attributeValue, so each call destroys the
// value before it: callers convert or copy a value before asking for the next. An absent attribute
// and an empty one both give false.
bool ModelHandler::getAttribute(AttributeList& attrs, const char* name) {
  attributeValue[0] = 0;
  if (!name || !*name) return false;
  const XMLCh* v = attrs.getValue(name);
  if (!v) return false;
  XMLSize_t len = XMLString::stringLen(v);
  if (len == 0) return false;
  XMLSize_t eaten = 0;
  XMLSize_t n = 0;
  bool whole = true;
  if (transcoder) {
    n = transcoder->transcodeTo(v, len, reinterpret_cast<XMLByte*>(attributeValue), kAttributeBytes, eaten,
                                XMLTranscoder::UnRep_RepChar);
    // transcodeTo stops when the buffer is full and reports in eaten how many characters it took;
    // fewer than len means that the value was cut.
    whole = eaten >= len;
  } else {
    std::string s = transcodeMessage(v);
    whole = s.size() <= kAttributeBytes;
    n = whole ? s.size() : kAttributeBytes;
    std::memcpy(attributeValue, s.data(), n);
  }
  // n is at most kAttributeBytes and the buffer is one byte longer, so the terminator fits.
  attributeValue[n] = 0;
  // A value cut to the buffer would be another name: two columns sharing
  // their first bytes would become one.  Refused instead.
  if (!whole) {
    attributeValue[0] = 0;
    DQK_ThrowException("the %s attribute of the %s element is longer than %lu bytes", name, elementName,
                       kAttributeBytes);
  }
  return n > 0;
}

// This form has no length limit and leaves attributeValue alone, so it suits long texts and values
// that must survive further reads. Absent and empty values give false here too.
bool ModelHandler::getAttribute(AttributeList& attrs, const char* name, String& value) {
  value.clear();
  if (!name || !*name) return false;
  const XMLCh* v = attrs.getValue(name);
  if (!v) return false;
  TranscodeToStr t(v, "UTF-8");
  value.assign(reinterpret_cast<const char*>(t.str()), t.length());
  return !value.empty();
}

// Indexes the entries added since the last call, then looks the name up, so a run of lookups on a
// growing list costs one pass over it in total. A shrunken list is noticed by its size, but one
// cleared and refilled to the old length or beyond is not: whoever clears a list must call
// reset().
long NameIndex::find(const strVector& names, const char* name) {
  if (!name) return -1;
  if (names.size() < indexed) reset();  // the list was cleared
  // emplace does not replace an existing key, so a repeated name keeps its first position: for a,
  // b, a the answer for a is 0.
  for (; indexed < names.size(); ++indexed) positions.emplace(names[indexed].c_str(), (long)indexed);
  auto it = positions.find(name);
  return it == positions.end() ? -1 : it->second;
}

// The same scheme over the names of columns. A column's name has to be set before the next lookup,
// because an entry is indexed once and not read again.
long NameIndex::find(const factVector& columns, const char* name) {
  if (!name) return -1;
  if (columns.size() < indexed) reset();
  for (; indexed < columns.size(); ++indexed) positions.emplace(columns[indexed].name.c_str(), (long)indexed);
  auto it = positions.find(name);
  return it == positions.end() ? -1 : it->second;
}

void NameIndex::reset() {
  positions.clear();
  indexed = 0;
}

long ModelHandler::findColumn(const char* name) const { return columnLookup.find(columns, name); }

// Call this after the independent variables are known: the matrix gets one row for each of them
// read so far, and endDocument uses it only if its rows still equal their final number.
void ModelHandler::addTerm(const String& name) {
  termNames.push_back(name);
  readTerms.resize(independentNames.size(), termNames.size());
}

// Rethrows the exception in flight to find its type, so it may be called only from inside a catch
// block; elsewhere the bare throw would terminate the process. The error is kept as text, and
// runParse raises it once the parse has stopped.
void ModelHandler::elementFailed(const char* what) {
  try {
    throw;
  } catch (const DQKException& e) {
    errorText = (e.error && *e.error) ? e.error : "";
  } catch (...) {
    if (elementName[0]) {
      errorText = "bad ";
      errorText += elementName;
      errorText += " ";
      errorText += what;
    } else {
      errorText = "fatal error parsing XML";
    }
  }
  done = true;
}

// Clears what an earlier read left, so that one handler can read several documents. The model is
// emptied here, before anything new is known, so a read that fails later does not bring the old
// model back.
void ModelHandler::startDocument() {
  done = false;
  errorText.clear();
  if (!model) DQK_ThrowException("Bad model object");
  model->erase(false);
  independentNames.clear();
  dependentNames.clear();
  termNames.clear();
  readTerms = TermMatrix();
  // The name lists were just emptied, and a new document may fill them to the same length, which
  // NameIndex cannot tell from an unchanged list.
  columnLookup.reset();
  independentLookup.reset();
  termLookup.reset();
  elementState = 0;
  univariateStats = TMatrix<double>();
}

// Exceptions from the element's handling are caught here and become errorText plus done, so they
// do not unwind through the parser's own frames.
void ModelHandler::startElement(const XMLCh* name, AttributeList& attrs) {
  if (!getElement(name)) return;
  try {
    handleStart(attrs);
  } catch (...) {
    elementFailed("element");
  }
}

void ModelHandler::endElement(const XMLCh* name) {
  if (!getElement(name)) return;
  try {
    handleEnd();
  } catch (...) {
    elementFailed("element");
  }
}

// Whether the statistics being read still name a column: column
// definitions opened inside them empty the columns.
bool ModelHandler::statsColumn() const { return statsIndex >= 0 && (size_t)statsIndex < columns.size(); }

// The bits of elementState record which elements are open, and each branch checks the bits it
// needs before it sets its own. Elements with other names match no branch and are passed over.
void ModelHandler::handleStart(AttributeList& attrs) {
  const char* el = elementName;
  if (isElement("XTMetaData")) {
    if (elementState != 0) DQK_ThrowException("unexpected XTMetaData element");
    elementState |= XML_xtMetaData;
  } else if (isElement("ColumnDefinitions") || isElement("DataDictionary")) {
    // Definitions may stand alone at the top or inside XTMetaData, but not inside another
    // definitions block opened at the top, where the state is neither 0 nor marked as metadata.
    if (!(elementState == 0 || (elementState & XML_xtMetaData))) DQK_ThrowException("unexpected %s element", el);
    elementState |= XML_columnDefinitions;
    columns.clear();
    columnLookup.reset();
    columnIndex = -1;
    statsIndex = -1;  // statistics opened before no longer name a column
    // The || stops at the first attribute that has a value, so attributeValue holds that one for
    // the parse below.
    bool have = getAttribute(attrs, "fieldCount") || getAttribute(attrs, "numberOfFields");
    if (have) {
      long long count = 0;
      if (!parseLong(attributeValue, &count) || count < 1)
        DQK_ThrowException("cad fieldCount or numberOfFields attribute in the %s element", el);
      // The declared count is just a hint for reserving room: columns are added as they are read.
      // A very large claim reserves nothing, so memory follows the content rather than the number.
      if (count < 100000) columns.reserve((size_t)count);
    }
  } else if (isElement("ColumnInfo") || isElement("DataField")) {
    if (!(elementState & XML_columnDefinitions)) DQK_ThrowException("unexpected %s element", el);
    elementState |= XML_columnInfo;
    if (!getAttribute(attrs, "name")) DQK_ThrowException("bad name attribute in %s element", el);
    // The name is copied because reading the role below overwrites attributeValue.
    String name(attributeValue);
    // A name already defined adds no second column. This lookup indexes the existing columns
    // before the new one is appended, so the new one is indexed later with its name in place.
    if (findColumn(name.c_str()) < 0) {
      ++columnIndex;
      columns.resize((size_t)columnIndex + 1);
      columns[(size_t)columnIndex].name = name;
    }
    if (getAttribute(attrs, "role")) {
      if (strcasecmp(attributeValue, "independent") == 0)
        independentNames.push_back(name);
      else if (strcasecmp(attributeValue, "dependent") == 0)
        dependentNames.push_back(name);
      else if (strcasecmp(attributeValue, "weights") == 0)
        model->weights = name;
    }
  } else if (isElement("Level") || isElement("Value")) {
    if (!(elementState & XML_columnInfo) || columnIndex < 0) DQK_ThrowException("unexpected %s element", el);
    if (!getAttribute(attrs, "value")) DQK_ThrowException("bad category level in %s element", el);
    columns[(size_t)columnIndex].levels.push_back(String(attributeValue));
  } else if (isElement("UnivariateStats")) {
    if (!(elementState & XML_xtMetaData)) DQK_ThrowException("unexpected %s element", el);
    elementState |= XML_univariateStats;
    if (!getAttribute(attrs, "field") && !getAttribute(attrs, "name"))
      DQK_ThrowException("no field or variable name in UnivariateStats element");
    // attributeValue holds whichever of field and name was found. The index doubles as the row of
    // univariateStats, whose rows handleEnd lays out in the order of the columns.
    statsIndex = findColumn(attributeValue);
    if (statsIndex < 0)
      DQK_ThrowException(
          "variable name %s in UnivariateStats element not defined in the ColumnDefinitions or DataDictionary",
          attributeValue);
  } else if (isElement("NumericInfo")) {
    if (!(elementState & XML_univariateStats) || !statsColumn()) DQK_ThrowException("unexpected NumericInfo element");
    const char* var = columns[(size_t)statsIndex].name.c_str();
    static const struct {
      const char* attr;
      unsigned long column;
      const char* missing;
    } fields[4] = {
        {"mean", 2, "no mean for variable %s in NumericInfo element"},
        {"minimum", 0, "no minimum for variable %s in NumericInfo element"},
        {"maximum", 1, "no maximum for variable %s in NumericInfo element"},
        {"standardDeviation", 3, "no standard deviation for variable %s in NumericInfo element"},
    };
    // All four attributes are required. Each is converted before the next is read, since they
    // share one buffer.
    for (const auto& f : fields) {
      if (!getAttribute(attrs, f.attr)) DQK_ThrowException(f.missing, var);
      univariateStats((unsigned long)statsIndex, f.column) = parseDouble(attributeValue);
    }
  } else if (isElement("Counts")) {
    if (!(elementState & XML_univariateStats) || !statsColumn()) DQK_ThrowException("unexpected Counts element");
    FactorInfo& v = columns[(size_t)statsIndex];
    if (!getAttribute(attrs, "totalFreq"))
      DQK_ThrowException("no totalFreq for variable %s in Counts element", v.name.c_str());
    univariateStats((unsigned long)statsIndex, 4) = parseDouble(attributeValue);
    // Category elements are accepted only while this bit is set, so a column without levels
    // refuses them.
    if (!v.levels.empty()) elementState |= XML_counts;
    // The next Counts may belong to another column with as many levels, and the index would then
    // answer with the old column's positions.
    levelLookup.reset();
  } else if (isElement("Category")) {
    if (!(elementState & XML_counts) || !statsColumn()) DQK_ThrowException("Unexpected Category element");
    FactorInfo& v = columns[(size_t)statsIndex];
    if (!getAttribute(attrs, "value"))
      DQK_ThrowException("no value attribute for variable %s in Category element", v.name.c_str());
    // the first level of that name, through an index of the column's levels
    // (a scan per Category made a column of 10^6 categories quadratic)
    long level = levelLookup.find(v.levels, attributeValue);
    if (level < 0)
      DQK_ThrowException(
          "factor level %s was not specifed for variable %s in the ColumnDefinitions or DataDictionary",
          attributeValue, v.name.c_str());
    // The level is already an index by now, so this read may overwrite its name in attributeValue.
    if (!getAttribute(attrs, "freq"))
      DQK_ThrowException("no freq attribute for variable %s in Category element", v.name.c_str());
    // Counts are kept whole (64 bits): a frequency above 2^31 is not
    // silently wrapped.
    long long freq = 0;
    // Text that is not a plain integer falls back to its leading digits, so "12.0" counts as 12; a
    // number beyond 64 bits is clamped to the nearest limit.
    if (!parseLong(attributeValue, &freq)) freq = std::strtoll(attributeValue, nullptr, 10);
    // Counts run parallel to the levels. With levels a, b, c and a single Category for c of
    // frequency 7, they become 0, 0, 7.
    if (v.counts.size() < v.levels.size()) v.counts.resize(v.levels.size(), 0);
    v.counts[(size_t)level] = (long)freq;
  } else if (isElement("totalFreq")) {
    if (!(elementState & XML_counts)) DQK_ThrowException("unexpected Category totalFreq");
  }
}

// Closing an element takes back its bit, so that its children are refused outside it. The end of
// XTMetaData clears the whole state.
void ModelHandler::handleEnd() {
  if (isElement("XTMetaData")) {
    elementState = 0;
  } else if (isElement("ColumnDefinitions") || isElement("DataDictionary")) {
    elementState &= ~XML_columnDefinitions;
    if (!columns.empty()) {
      // The columns are complete at this point, so the statistics table is made here, one zeroed
      // row per column. UnivariateStats elements that follow write into those rows.
      strVector rows = columns.names();
      strVector cols;
      for (const char* n : kStatNames) cols.push_back(String(n));
      cols.push_back(String(""));
      univariateStats = TMatrix<double>(rows.size(), 5);
      univariateStats.set(0.0);
      univariateStats.setRowNames(rows);
      univariateStats.setColNames(cols);
    }
  } else if (isElement("ColumnInfo") || isElement("DataField")) {
    elementState &= ~XML_columnInfo;
  } else if (isElement("UnivariateStats")) {
    elementState &= ~XML_univariateStats;
  } else if (isElement("Counts")) {
    elementState &= ~XML_counts;
  }
}

// Moves what was collected into the model. Setting done ends the loop in runParse, and after a
// recorded error nothing is transferred.
void ModelHandler::endDocument() {
  done = true;
  if (!errorText.empty()) return;
  if (!model) DQK_ThrowException("Bad model object");
  const size_t a = independentNames.size(), b = termNames.size();
  // The terms read are used only when their matrix matches both name lists in size; otherwise the
  // variables become main effects. Three variables a, b, c then give a 3 by 3 identity, one term
  // for each.
  if (a > 0 && b > 0 && readTerms.nrow() == a && readTerms.ncol() == b) {
    readTerms.setRowNames(independentNames);
    readTerms.setColNames(termNames);
    model->termMatrix = readTerms;
  } else if (a > 0) {
    readTerms = TermMatrix(a, a);  // every variable a main effect
    for (size_t i = 0; i < a; ++i) readTerms(i, i) = 1;
    readTerms.setRowNames(independentNames);
    readTerms.setColNames(independentNames);
    model->termMatrix = readTerms;
  }
  for (size_t i = 0; i < dependentNames.size(); ++i) {
    long c = findColumn(dependentNames[i].c_str());
    if (c < 0)
      DQK_ThrowException("dependent variable %s was not defined in the ColumnDefinitions or DataDictionary",
                         dependentNames[i].c_str());
    // Grown only when too short, so responses the model already holds beyond these stay in place.
    if (model->responses.size() < i + 1) model->responses.resize(i + 1);
    FactorInfo& r = model->responses[i];
    const FactorInfo& col = columns[(size_t)c];
    r.name = col.name;
    r.levels = col.levels;
    r.counts = col.counts;
    r.weights = col.weights;
  }
  factVector collected;
  for (const String& name : independentNames) {
    long c = findColumn(name.c_str());
    if (c < 0)
      DQK_ThrowException("independent variable %s was not defined in the ColumnDefinitions or DataDictionary",
                         name.c_str());
    // A variable with levels is categorical and goes to the model as a factor; one without is
    // continuous and is known to the model through the term matrix alone.
    if (!columns[(size_t)c].levels.empty()) collected.push_back(columns[(size_t)c]);
  }
  if (!collected.empty()) model->setFactors(collected);
}

static void reportLine(String& text, const char* what, const SAXParseException& e) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s in XML parser. Line #%d", what, (int)e.getLineNumber());
  text = buf;
}

// The report lands in errorText like any error: the parse runs on because done is not set, but
// endDocument then leaves the model unfilled and runParse throws the text at the end.
void ModelHandler::warning(const SAXParseException& e) { reportLine(errorText, "warning", e); }

void ModelHandler::error(const SAXParseException& e) { reportLine(errorText, "recoverable error", e); }

// Empties the model, so that a caller who catches the exception does not find a half-read one.
void ModelHandler::fatalError(const SAXParseException& e) {
  if (!model) DQK_ThrowException("Bad model object");
  model->erase(false);
  reportLine(errorText, "fatal error", e);
}

namespace {
// Deepest element nesting a model document may have.  Model documents nest
// a few levels, trees one level per node depth: ten thousand is far beyond
// any of them, and keeps a hostile document's cost bounded.
const long kMaxNesting = 10000;

// Passes the parser's document events to the handler, counting the depth
// of elements; a document nested beyond kMaxNesting stops the read there.
class NestingGuard : public DocumentHandler {
public:
  explicit NestingGuard(ModelHandler& h) : h_(h) {}
  void characters(const XMLCh* chars, const XMLSize_t length) override { h_.characters(chars, length); }
  void endDocument() override { h_.endDocument(); }
  void endElement(const XMLCh* name) override {
    // Counted down before the event is passed on, to mirror startElement. Each parse makes its own
    // guard, so the depth starts from 0.
    --depth_;
    h_.endElement(name);
  }
  void ignorableWhitespace(const XMLCh* chars, const XMLSize_t length) override {
    h_.ignorableWhitespace(chars, length);
  }
  void processingInstruction(const XMLCh* target, const XMLCh* data) override {
    h_.processingInstruction(target, data);
  }
  void resetDocument() override { h_.resetDocument(); }
  void setDocumentLocator(const Locator* locator) override { h_.setDocumentLocator(locator); }
  void startDocument() override { h_.startDocument(); }
  void startElement(const XMLCh* name, AttributeList& attrs) override {
    if (++depth_ > kMaxNesting) {
      // An error already recorded is the earlier cause and is kept. The element too deep is not
      // forwarded, and done ends the loop in runParse after this step.
      if (h_.errorText.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "the model document nests elements more than %ld deep", kMaxNesting);
        h_.errorText = text;
      }
      h_.done = true;
      return;
    }
    h_.startElement(name, attrs);
  }

private:
  ModelHandler& h_;
  long depth_ = 0;
};

// Reads from source when it is given and from path otherwise. Errors reach the caller in two ways:
// exceptions are translated by the catch clauses, and errors noted by the callbacks are thrown
// from errorText at the end.
void runParse(ModelHandler& h, const InputSource* source, const char* path) {
  // The security manager and the guard are declared before the parser, which keeps plain pointers
  // to them, so that they are destroyed after it.
  SecurityManager security;
  security.setEntityExpansionLimit(kEntityExpansionLimit);
  NestingGuard guard(h);
  std::unique_ptr<SAXParser> parser;
  try {
    parser.reset(new SAXParser());
    parser->setDocumentHandler(&guard);
    parser->setErrorHandler(&h);
    parser->setEntityResolver(nullptr);
    // Outside documents: never validate, fetch no grammar or entity.
    parser->setValidationScheme(SAXParser::Val_Never);
    parser->setDoNamespaces(true);
    parser->setDoSchema(false);
    parser->setLoadExternalDTD(false);
    parser->setDisableDefaultEntityResolution(true);
    parser->setSecurityManager(&security);
    XMLPScanToken token;
    bool started = source ? parser->parseFirst(*source, token) : parser->parseFirst(path, token);
    if (!started) {
      // A document that fails at its first token has reported why.
      if (h.errorText.empty()) throw DQKException("Failed to initialized XLM parser");
    } else {
      // One token per step, so done is looked at between tokens. It is set by endDocument, by a
      // failed element or by the nesting limit.
      while (!h.done) {
        if (!parser->parseNext(token)) break;
      }
    }
    parser->parseReset(token);
  } catch (const DQKException& e) {
    throw DQKException(e);
  } catch (const XMLException& e) {
    // After a fatal error (bytes that are no UTF-8, say) the parser has
    // reported the line, and its next step only complains that it cannot
    // go on: the report is the one the user needs.
    if (!h.errorText.empty()) throw DQKException(h.errorText.c_str());
    throw DQKException(transcodeMessage(e.getMessage()).c_str());
  } catch (const SAXException& e) {
    throw DQKException(transcodeMessage(e.getMessage()).c_str());
  } catch (const OutOfMemoryException&) {
    throw DQKMemoryException();
  } catch (...) {
    throw DQKFatalException();
  }
  // Element callbacks and the parser's error reports do not throw, they leave text behind. Without
  // this line a failed read would look like a successful one.
  if (!h.errorText.empty()) throw DQKException(h.errorText.c_str());
}
}  // namespace

void ModelParseXMLString(const ModelHandler& handler, const char* text) {
  if (!text || !*text) return;
  initParserLibrary();
  ModelHandler& h = const_cast<ModelHandler&>(handler);
  // The source does not copy or adopt the text (the last argument is false), so the caller's
  // buffer must stay unchanged until the parse returns.
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(text), std::strlen(text), "", false);
  h.documentBytes = (long)std::strlen(text);
  runParse(h, &source, nullptr);
}

void ModelParseXMLFile(const ModelHandler& handler, const char* path) {
  if (!path || !*path) return;
  initParserLibrary();
  ModelHandler& h = const_cast<ModelHandler&>(handler);
  struct stat st;
  // A path that cannot be examined or is no regular file, a pipe for instance, has no usable size
  // and gives 0, which stands for unknown.
  h.documentBytes = stat(path, &st) == 0 && S_ISREG(st.st_mode) ? (long)st.st_size : 0;
  runParse(h, nullptr, path);
}
