// The Cox fit node through its factory over backing-file buffers in
// several chunk sizes (tie groups split across chunks): coefficients,
// log-likelihoods at the fit and at zero and the covariance against
// statsmodels' PHReg with Efron ties and strata (black box); the baseline
// hazard of a four-event tie against Efron's closed form at PHReg's
// coefficients; counting-process (start, stop] rows through the second
// input against PHReg with entry times; no events, unsorted rows of either
// input and a start-time model without its second input refused.
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "coxfit.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
// x1, x2, time, status, stratum: by stratum, decreasing time, censored
// rows of a time before its events.
const std::vector<std::vector<double>> kRows = {
    {0.1, 0.72, 8, 1, 1},   {-0.28, 0.81, 8, 1, 1}, {-0.35, 0.94, 8, 1, 1}, {-0.08, 0.54, 7, 0, 1},
    {-0.63, 0.58, 5, 0, 1}, {-0.04, 0.92, 5, 0, 1}, {-1.86, 0.45, 5, 1, 1}, {0.44, 1.12, 2, 1, 1},
    {-1.31, 1.17, 2, 1, 1}, {0.88, 0.56, 1, 0, 1},  {1.71, 0.91, 1, 0, 1},  {1.79, 1.31, 1, 1, 1},
    {-0.48, 1.72, 1, 1, 1}, {0.88, 0.57, 1, 1, 1},  {0.05, 0.41, 1, 1, 1},  {-1.1, 0.72, 8, 0, 2},
    {-1.55, 0.17, 8, 1, 2}, {-1.19, 1.42, 8, 1, 2}, {0.24, 1.38, 8, 1, 2},  {-1.02, 0.75, 8, 1, 2},
    {-0.16, 1.15, 8, 1, 2}, {-0.77, 0.65, 8, 1, 2}, {-0.23, 0.89, 8, 1, 2}, {-0.71, 1.34, 7, 1, 2},
    {1.49, 1.38, 6, 1, 2},  {0.63, 0.68, 6, 1, 2},  {-0.4, 0.4, 5, 1, 2},   {0.98, 0.97, 4, 1, 2},
    {-0.21, 1.49, 3, 1, 2}, {-0.55, 1.03, 2, 1, 2}};
// statsmodels: PHReg(time, [x1, x2], status, strata, ties="efron").fit().
const double kBeta[] = {0.385200628804243, 0.5918171352308326};
const double kLogLike = -44.55684520250173, kNullLike = -46.31057065910732;
const double kCov[2][2] = {{0.09153668365828381, -0.07492540608388105}, {-0.07492540608388105, 0.5060688396975012}};

// x1, x2, stop, status, stratum, start; input 0 by stratum and decreasing
// stop (censored first), input 1 the same rows by decreasing start.  Many
// start times equal an event time of their stratum (not at risk there).
const std::vector<std::vector<double>> kIn0 = {
    {1.18, 0.87, 8, 1, 1, 7},  {-1.17, 0.88, 8, 1, 1, 5}, {-0.97, 1.87, 8, 1, 1, 1}, {0.6, 0.31, 8, 1, 1, 7},
    {0.49, 0.48, 8, 1, 1, 2},  {-0.58, 1.2, 7, 0, 1, 0},  {0.54, 0.89, 7, 1, 1, 5},  {1.18, 0.09, 6, 1, 1, 1},
    {-0.11, 0.87, 6, 1, 1, 5}, {1.73, 2, 5, 1, 1, 3},     {0.11, 1.93, 4, 0, 1, 0},  {-0.08, 1.42, 4, 1, 1, 3},
    {1.45, 1.58, 3, 1, 1, 1},  {0.59, 0.57, 3, 1, 1, 1},  {0.28, 1.38, 3, 1, 1, 0},  {-0.61, 0.84, 8, 0, 2, 7},
    {0.45, 0.28, 8, 1, 2, 5},  {0.53, 1.13, 8, 1, 2, 6},  {0.71, 1.6, 7, 0, 2, 1},   {-0.54, 1.53, 7, 1, 2, 4},
    {-0.52, 1.66, 6, 0, 2, 4}, {0.61, 0.53, 6, 1, 2, 2},  {0.7, 0.85, 6, 1, 2, 1},   {1.14, 1.55, 6, 1, 2, 2},
    {-0.54, 1.2, 6, 1, 2, 3},  {1.85, 0.08, 6, 1, 2, 5},  {-0.65, 1.1, 5, 0, 2, 4},  {-0.43, 1.12, 4, 1, 2, 3},
    {-0.11, 0.31, 4, 1, 2, 0}, {-0.1, 0.86, 2, 0, 2, 0}};
const std::vector<std::vector<double>> kIn1 = {
    {1.18, 0.87, 8, 1, 1, 7},  {0.6, 0.31, 8, 1, 1, 7},   {-1.17, 0.88, 8, 1, 1, 5}, {0.54, 0.89, 7, 1, 1, 5},
    {-0.11, 0.87, 6, 1, 1, 5}, {1.73, 2, 5, 1, 1, 3},     {-0.08, 1.42, 4, 1, 1, 3}, {0.49, 0.48, 8, 1, 1, 2},
    {-0.97, 1.87, 8, 1, 1, 1}, {1.18, 0.09, 6, 1, 1, 1},  {1.45, 1.58, 3, 1, 1, 1},  {0.59, 0.57, 3, 1, 1, 1},
    {0.11, 1.93, 4, 0, 1, 0},  {-0.58, 1.2, 7, 0, 1, 0},  {0.28, 1.38, 3, 1, 1, 0},  {-0.61, 0.84, 8, 0, 2, 7},
    {0.53, 1.13, 8, 1, 2, 6},  {0.45, 0.28, 8, 1, 2, 5},  {1.85, 0.08, 6, 1, 2, 5},  {-0.54, 1.53, 7, 1, 2, 4},
    {-0.65, 1.1, 5, 0, 2, 4},  {-0.52, 1.66, 6, 0, 2, 4}, {-0.43, 1.12, 4, 1, 2, 3}, {-0.54, 1.2, 6, 1, 2, 3},
    {0.61, 0.53, 6, 1, 2, 2},  {1.14, 1.55, 6, 1, 2, 2},  {0.7, 0.85, 6, 1, 2, 1},   {0.71, 1.6, 7, 0, 2, 1},
    {-0.11, 0.31, 4, 1, 2, 0}, {-0.1, 0.86, 2, 0, 2, 0}};
// statsmodels: PHReg(stop, [x1, x2], status, entry=start + 0.5, strata,
// ties="efron").fit().  PHReg counts a row whose entry equals an event time
// as at risk there; the node does not, so with whole-number times the
// oracle gets entries shifted by a half.
const double kStartBeta[] = {0.4447238480889655, 0.03718145563655832};
const double kStartLogLike = -34.7935701574023, kStartNullLike = -36.046555593316974;
const double kStartCov[2][2] = {{0.09167535295585244, 0.045500483401179674}, {0.04550048340117967, 0.15895378898610937}};

std::string stats(const char* field) {
  return std::string("<UnivariateStats field=\"") + field +
         "\"><NumericInfo mean=\"1\" minimum=\"0\" maximum=\"2\" standardDeviation=\"0.5\"/>"
         "<Counts totalFreq=\"30\"/></UnivariateStats>";
}

std::string description(bool start = false) {
  return std::string("<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
                     "<ColumnInfo name=\"time\" role=\"dependent\"/><ColumnInfo name=\"status\" role=\"dependent\"/>"
                     "<ColumnInfo name=\"entry\" role=\"dependent\"/>"
                     "<ColumnInfo name=\"x1\" role=\"independent\"/><ColumnInfo name=\"x2\" role=\"independent\"/>"
                     "<ColumnInfo name=\"s\" role=\"independent\"/></ColumnDefinitions>") +
         stats("time") + stats("status") + stats("entry") + stats("x1") + stats("x2") + stats("s") +
         "</XTMetaData><SurvivalModel type=\"CoxRegression\"><CovariateList><Predictor name=\"x1\"/>"
         "<Predictor name=\"x2\"/></CovariateList><SurvResponse event=\"status\" stop=\"time\"" +
         (start ? " start=\"entry\"" : "") +
         "><EventCodes failure=\"1\" rightCensor=\"0\"/></SurvResponse><LinearModel><Term name=\"x1\"><TermVar "
         "value=\"x1\"/></Term><Term name=\"x2\"><TermVar value=\"x2\"/></Term><Strata value=\"s\"/></LinearModel>"
         "</SurvivalModel></KRML>\n";
}

// Writes rows (6 columns, missing ones 0) as a backing file.
std::string writeRows(const std::vector<std::vector<double>>& rows) {
  std::string path = "/tmp/dqk_coxreg_" + std::to_string(getpid()) + "_" + std::to_string(rand());
  std::ofstream f(path, std::ios::binary);
  for (const auto& row : rows)
    for (size_t c = 0; c < 6; ++c) {
      const double x = c < row.size() ? row[c] : 0.0;
      uint64_t b;
      std::memcpy(&b, &x, 8);
      for (int i = 0; i < 8; ++i) f.put((char)(b >> (56 - 8 * i)));
    }
  return path;
}

void openRows(DQKBackingFileBuf& buf, const std::string& path, size_t rows, long chunk) {
  buf.setNumRows(chunk);
  buf.setNumColumns(6);
  const char* names[] = {"x1", "x2", "time", "status", "s", "entry"};
  for (int c = 0; c < 6; ++c) buf.setColumnName(c, names[c]);
  buf.setBackingFileName(path.c_str());
  buf.setBackingFileTotalRows((int64_t)rows);
}

struct Fit {
  std::string doc, error;
  std::vector<std::string> messages;
  // rows through input 0; `starts`, when not empty, through input 1.
  Fit(const std::vector<std::vector<double>>& rows, long chunk, bool start = false,
      const std::vector<std::vector<double>>& starts = {}) {
    const std::string path = writeRows(rows), path1 = starts.empty() ? "" : writeRows(starts);
    DQKBackingFileBuf buf, buf1;
    openRows(buf, path, rows.size(), chunk);
    if (!starts.empty()) openRows(buf1, path1, starts.size(), chunk);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcCoxReg")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", (double)chunk);
    set(node, "epsilon", 1e-12);
    set(node, "model.krml", description(start));
    node->setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    if (!starts.empty()) {
      node->setInputBuf(1, &buf1);
      pipe.addBuf(&buf1);
    }
    pipe.addProc(node);
    pipe.init();
    pipe.execute(1000000);
    for (int i = 0; i < node->getNumMessages(); ++i) {
      messages.push_back(node->getMessage(i));
      if (node->getMessageSeverity(i) == 4) error += messages.back() + ";";
    }
    doc = getText(node, "fitted.model.pmml");
    delete node;
    unlink(path.c_str());
    if (!path1.empty()) unlink(path1.c_str());
  }
};
}  // namespace

TEST(CoxRegNode, AgreesWithPHRegInEveryChunkSize) {
  for (long chunk : {30L, 7L, 4L, 5L}) {
    Fit f(kRows, chunk);
    ASSERT_EQ(f.error, "") << chunk;
    CoxRegFit fit(f.doc.c_str());
    for (unsigned long j = 0; j < 2; ++j) EXPECT_NEAR(fit.coefficients(j), kBeta[j], 1e-8) << chunk;
    EXPECT_NEAR(fit.logLike, kLogLike, 1e-9) << chunk;
    EXPECT_NEAR(fit.nullLike, kNullLike, 1e-9) << chunk;
    TMatrix<double> v = fit.covariance();
    for (unsigned long i = 0; i < 2; ++i)
      for (unsigned long j = 0; j < 2; ++j) EXPECT_NEAR(v(i, j), kCov[i][j], 1e-8) << chunk;
    EXPECT_EQ(fit.nobs, 30);
    // Stratum 1's first time holds four tied events: Efron's
    // sum over k < 4 of 1 / (s - k D / 4), s the risk sum of the whole
    // stratum and D the events', at centred covariates.
    double c[2] = {0, 0};
    for (const auto& r : kRows) c[0] += r[0] / 30, c[1] += r[1] / 30;
    double s = 0, D = 0;
    for (size_t i = 0; i < 15; ++i) {
      const double r = std::exp((kRows[i][0] - c[0]) * kBeta[0] + (kRows[i][1] - c[1]) * kBeta[1]);
      s += r;
      if (i >= 11) D += r;
    }
    double H = 0;
    for (int k = 0; k < 4; ++k) H += 1 / (s - k * D / 4);
    const TMatrix<double>& t = fit.baselineSurvival;
    bool found = false;
    for (unsigned long r = 0; r < t.nrow(); ++r)
      if (t(r, 5) == 1 && t(r, 0) == 1) {
        found = true;
        EXPECT_NEAR(t(r, 3), H, 1e-7) << chunk;
        EXPECT_EQ(t(r, 1), 4.0);
      }
    EXPECT_TRUE(found) << chunk;
  }
}

TEST(CoxRegNode, RefusesWhatItCannotFit) {
  auto none = kRows;
  for (auto& r : none) r[3] = 0;
  Fit noEvents(none, 7);
  EXPECT_NE(noEvents.error.find("hessian is rank defficient: 0 < 2"), std::string::npos) << noEvents.error;
  auto unsorted = kRows;
  std::swap(unsorted[3], unsorted[8]);  // time 2 before time 7 in stratum 1
  Fit bad(unsorted, 7);
  EXPECT_NE(bad.error.find("not sorted by decreasing stop time"), std::string::npos) << bad.error;
  EXPECT_EQ(bad.doc, "");
  Fit start(kIn0, 7, true);
  EXPECT_NE(start.error.find("needs the start-time input (input 1)"), std::string::npos) << start.error;
  EXPECT_EQ(start.doc, "");
}

TEST(CoxRegNode, CountingProcessAgreesWithPHRegInEveryChunkSize) {
  // 30 rows in one chunk, and chunks of 7, 4 and 3 that split the tie
  // groups of both strata.
  for (long chunk : {30L, 7L, 4L, 3L}) {
    Fit f(kIn0, chunk, true, kIn1);
    ASSERT_EQ(f.error, "") << chunk;
    CoxRegFit fit(f.doc.c_str());
    for (unsigned long j = 0; j < 2; ++j) EXPECT_NEAR(fit.coefficients(j), kStartBeta[j], 1e-8) << chunk;
    EXPECT_NEAR(fit.logLike, kStartLogLike, 1e-9) << chunk;
    EXPECT_NEAR(fit.nullLike, kStartNullLike, 1e-9) << chunk;
    TMatrix<double> v = fit.covariance();
    for (unsigned long i = 0; i < 2; ++i)
      for (unsigned long j = 0; j < 2; ++j) EXPECT_NEAR(v(i, j), kStartCov[i][j], 1e-8) << chunk;
    EXPECT_EQ(fit.nobs, 30);
  }
}

TEST(CoxRegNode, RefusesStartTimesOutOfOrder) {
  // Within stratum 1: start 3 before 5 next to each other, and start 2
  // before 5 four rows apart (across chunks of 4).
  auto near = kIn1;
  std::swap(near[4], near[5]);
  auto far = kIn1;
  std::swap(far[2], far[7]);
  for (const auto* rows : {&near, &far})
    for (long chunk : {30L, 4L}) {
      Fit f(kIn0, chunk, true, *rows);
      EXPECT_NE(f.error.find("not sorted by decreasing start time"), std::string::npos) << chunk << f.error;
      EXPECT_EQ(f.doc, "") << chunk;
    }
}

// The risk sets of a stratum are built from its rows in one run.  Rows of a
// stratum that came back after another stratum made a separate set of risk
// sets: the fit gave other coefficients without a word.  Now that is
// refused; strata in any order, each in one run, still agree with PHReg.
TEST(CoxRegNode, StrataMustComeEachInOneRun) {
  std::vector<std::vector<double>> reversed(kRows.begin() + 15, kRows.end());
  reversed.insert(reversed.end(), kRows.begin(), kRows.begin() + 15);
  std::vector<std::vector<double>> split(kRows.begin(), kRows.begin() + 7);
  split.insert(split.end(), kRows.begin() + 15, kRows.end());
  split.insert(split.end(), kRows.begin() + 7, kRows.begin() + 15);
  const struct {
    const char* name;
    const std::vector<std::vector<double>>* rows;
    bool refused;
  } cases[] = {{"reversed", &reversed, false}, {"split", &split, true}};
  for (const auto& c : cases)
    for (long chunk : {30L, 4L}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(chunk));
      Fit f(*c.rows, chunk);
      if (c.refused) {
        EXPECT_EQ(f.error, "the data are not grouped by stratum: stratum 1 comes again after another stratum;");
        EXPECT_EQ(f.doc, "");
        continue;
      }
      ASSERT_EQ(f.error, "");
      CoxRegFit fit(f.doc.c_str());
      // The passes stop on the change of the log-likelihood: another order
      // of the strata stops one pass apart, the coefficients 2.5e-8 away.
      for (unsigned long j = 0; j < 2; ++j) EXPECT_NEAR(fit.coefficients(j), kBeta[j], 1e-7);
      EXPECT_NEAR(fit.logLike, kLogLike, 1e-9);
    }
}

// Every iteration, and the survival pass, read the inputs again: an input
// that cannot be read twice is refused at init, before a row is read, and
// said with its slot.  A fit of one iteration without the survival pass is
// one pass, which a buffer in memory gives.
TEST(CoxRegNode, InputsReadAgainOrRefusedAtInit) {
  struct Case {
    bool start, fileFirst;
    double iterations, survival;
    int refused;  // the slot refused, -1 for none
  } cases[] = {{false, false, 20, 1, 0}, {false, false, 1, 1, 0}, {false, false, 3, 0, 0},
               {false, false, 1, 0, -1}, {true, true, 20, 1, 1},  {true, true, 1, 0, -1}};
  const std::string path = writeRows(kIn0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.iterations) + (c.start ? " with start" : ""));
    DQKBackingFileBuf file;
    DQKMemoryBuf mem0, mem1;
    openRows(file, path, kIn0.size(), 10);
    for (DQKMemoryBuf* m : {&mem0, &mem1}) {
      m->setNumRows(10);
      m->setNumColumns(6);
      const char* names[] = {"x1", "x2", "time", "status", "s", "entry"};
      for (int k = 0; k < 6; ++k) m->setColumnName(k, names[k]);
      m->init();
    }
    file.init();
    void* made = nullptr;
    factory("dqk_s_create_DQKProcCoxReg")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 10.0);
    set(node, "max.iterations", c.iterations);
    set(node, "compute.survival", c.survival);
    set(node, "model.krml", description(c.start));
    node->setInputBuf(0, c.fileFirst ? (DQKBuf*)&file : (DQKBuf*)&mem0);
    if (c.start) node->setInputBuf(1, &mem1);
    node->init();
    const std::string e = node->getError() ? node->getError() : "";
    EXPECT_EQ(e, c.refused < 0 ? "" : notReadAgain(c.refused));
    EXPECT_EQ(node->getRowsDone(), 0);
    delete node;
  }
  unlink(path.c_str());
}
