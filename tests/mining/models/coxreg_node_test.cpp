// The Cox fit node through its factory over backing-file buffers in
// several chunk sizes (tie groups split across chunks): coefficients,
// log-likelihoods at the fit and at zero and the covariance against
// statsmodels' PHReg with Efron ties and strata (black box); the baseline
// hazard of a four-event tie against Efron's closed form at PHReg's
// coefficients; no events, unsorted rows and start-time models refused.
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

// The figures are the same for every column and are not computed from the rows; only the frequency
// matches the 30 rows of kRows.
std::string stats(const char* field) {
  return std::string("<UnivariateStats field=\"") + field +
         "\"><NumericInfo mean=\"1\" minimum=\"0\" maximum=\"2\" standardDeviation=\"0.5\"/>"
         "<Counts totalFreq=\"30\"/></UnivariateStats>";
}

// The entry column is declared in both variants. The flag only decides whether the response names
// it as its start time, which turns the model into one the node refuses.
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

// The constructor does the whole run: it writes the rows to a file, sends them through the node in
// chunks, then keeps the messages and the fitted document. An empty error means that no message of
// severity 4 was raised.
struct Fit {
  std::string doc, error;
  std::vector<std::string> messages;
  Fit(const std::vector<std::vector<double>>& rows, long chunk, bool start = false) {
    std::string path = "/tmp/dqk_coxreg_" + std::to_string(getpid()) + "_" + std::to_string(rand());
    {
      // The inner block closes the stream, so all bytes are in the file before the buffer reads
      // it.
      std::ofstream f(path, std::ios::binary);
      for (const auto& row : rows)
        for (int c = 0; c < 6; ++c) {
          // The rows have five values; the sixth column, entry, is filled with zeros.
          const double x = c < 5 ? row[(size_t)c] : 0.0;
          uint64_t b;
          std::memcpy(&b, &x, 8);
          // The highest byte goes first, whatever the host's own byte order: i = 0 shifts by 56
          // and i = 7 by 0. The value 1.0 therefore starts with the bytes 3F F0.
          for (int i = 0; i < 8; ++i) f.put((char)(b >> (56 - 8 * i)));
        }
    }
    DQKBackingFileBuf buf;
    buf.setNumRows(chunk);
    buf.setNumColumns(6);
    // The names must follow the order in which the values were written above.
    const char* names[] = {"x1", "x2", "time", "status", "s", "entry"};
    for (int c = 0; c < 6; ++c) buf.setColumnName(c, names[c]);
    buf.setBackingFileName(path.c_str());
    buf.setBackingFileTotalRows((int64_t)rows.size());
    void* made = nullptr;
    factory("dqk_s_create_DQKProcCoxReg")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", (double)chunk);
    set(node, "epsilon", 1e-12);
    set(node, "model.krml", description(start));
    node->setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(node);
    pipe.init();
    pipe.execute(1000000);
    for (int i = 0; i < node->getNumMessages(); ++i) {
      messages.push_back(node->getMessage(i));
      if (node->getMessageSeverity(i) == 4) error += messages.back() + ";";
    }
    // The document has to be fetched before the node is deleted.
    doc = getText(node, "fitted.model.pmml");
    delete node;
    unlink(path.c_str());
  }
};
}  // namespace

TEST(CoxRegNode, AgreesWithPHRegInEveryChunkSize) {
  // 30 takes all rows at once. With 7 the tie in rows 11 to 14 is cut before row 14, and with 4
  // before row 12. With 5 it stays whole, but the events of rows 16 to 22 are cut before row 20.
  for (long chunk : {30L, 7L, 4L, 5L}) {
    Fit f(kRows, chunk);
    // A failed run may leave no document to parse, so the test stops here.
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
    // The centres are means over all 30 rows, not over each stratum.
    for (const auto& r : kRows) c[0] += r[0] / 30, c[1] += r[1] / 30;
    double s = 0, D = 0;
    // Rows 0 to 14 are stratum 1. At its smallest time, 1, all of them are still at risk, so all
    // enter s. Rows 9 and 10 are censored at that time and therefore stay out of D, which starts
    // at row 11.
    for (size_t i = 0; i < 15; ++i) {
      const double r = std::exp((kRows[i][0] - c[0]) * kBeta[0] + (kRows[i][1] - c[1]) * kBeta[1]);
      s += r;
      if (i >= 11) D += r;
    }
    double H = 0;
    // The first step divides by the full risk sum s, the last by s - 3 D / 4.
    for (int k = 0; k < 4; ++k) H += 1 / (s - k * D / 4);
    const TMatrix<double>& t = fit.baselineSurvival;
    bool found = false;
    // The row with 1 in columns 5 and 0 is the one for stratum 1 at time 1. Column 3 is compared
    // with the hazard and column 1 with the number of tied events.
    for (unsigned long r = 0; r < t.nrow(); ++r)
      if (t(r, 5) == 1 && t(r, 0) == 1) {
        found = true;
        EXPECT_NEAR(t(r, 3), H, 1e-7) << chunk;
        EXPECT_EQ(t(r, 1), 4.0);
      }
    // Without this check a table lacking the row would pass with nothing compared.
    EXPECT_TRUE(found) << chunk;
  }
}

TEST(CoxRegNode, RefusesWhatItCannotFit) {
  auto none = kRows;
  // Column 3 is the status, so every row becomes censored. Without events the Hessian has rank 0,
  // against two covariates.
  for (auto& r : none) r[3] = 0;
  Fit noEvents(none, 7);
  EXPECT_NE(noEvents.error.find("hessian is rank defficient: 0 < 2"), std::string::npos) << noEvents.error;
  auto unsorted = kRows;
  // Both rows lie in stratum 1, and the rise from time 2 to time 5 at row 4 falls within the first
  // chunk of 7.
  std::swap(unsorted[3], unsorted[8]);  // time 2 before time 7 in stratum 1
  Fit bad(unsorted, 7);
  EXPECT_NE(bad.error.find("not sorted by decreasing stop time"), std::string::npos) << bad.error;
  // A refused run leaves no fitted document behind.
  EXPECT_EQ(bad.doc, "");
  Fit start(kRows, 7, true);
  EXPECT_NE(start.error.find("counting-process"), std::string::npos) << start.error;
}
