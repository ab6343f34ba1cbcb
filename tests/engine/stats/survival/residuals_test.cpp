// Cox model residuals and group sums.  References: a brute-force Python
// computation straight from the definitions (risk sets, Breslow and Efron
// hazard steps, risk-set means) on tied, stratified data with offsets and
// case weights; its Breslow score residuals also equal statsmodels' PHReg
// score_residuals (black box).  The score residuals and Schoenfeld residuals
// must sum to the fit's score at the same coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/survival/postfit.h"
#include "stats/survival/survival.h"

namespace {

using V = std::vector<double>;
using I = std::vector<s_int>;

// Twelve rows in two strata, rows 0-6 and 7-11, with times ascending inside each. Ties are
// deliberate: under kStatus two events share time 2 and two share time 4 in the first stratum, and
// two share time 1 in the second, while time 3 there pairs an event with a censored row.
const V kTime = {1, 2, 2, 3, 4, 4, 5, 1, 1, 3, 3, 6};
const V kStart = {0, 0.5, 0, 1.5, 0, 0.5, 2.5, 0, 0, 1.5, 0.5, 0};
const I kStatus = {1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1};
// Differs from kStatus only in rows 3 and 5, so time 4 now ties an event with a censored row
// instead of two events.
const I kEvent = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1};  // the (start, stop] sample
// A 1 marks the last row of a stratum; it is not a stratum label. Rows of a stratum must therefore
// stay contiguous, and reordering rows means moving the marks too.
const I kStrata = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Stored by column: twelve values of the first covariate, then twelve of the second, so row k of
// covariate j is at j * kN + k.
const V kX = {0.5, 1.2, -0.3, 0.8, 2.0, -1.0, 0.1, 1.5, -0.5, 0.3, 0.9, -1.2,
              1,   0,   1,    1,   0,   0,    1,   0,   1,    1,   0,   1};
const V kOff = {0.1, 0, -0.2, 0, 0.3, 0, 0, 0.1, 0, 0, -0.1, 0.2};
const V kWt = {1, 2, 1, 1, 0.5, 1, 1, 1, 3, 1, 1, 1};
// exp(offset + x b) at b = (0.2, -0.3)
const V kScore = {0.9048374180359596, 1.2712491503214047, 0.5712090638488148,
                  0.8693582353988059, 2.0137527074704766, 0.8187307530779818,
                  0.7557837414557256, 1.4918246976412703, 0.6703200460356392,
                  0.7866278610665534, 1.0832870676749584, 0.7117703227626098};
constexpr s_int kN = 12, kP = 2;

// One reference case. The score and Schoenfeld values use the column layout of kX. In weighted
// cases the weights enter the hazards and means, but the residuals are not multiplied by their own
// row's weight, so a caller must apply it before summing.
struct Ref {
  // 0 is Breslow and 1 is Efron handling of tied events.
  s_int method;
  bool weighted;
  V mart, score, scho;
};
// brute force, right-censored data (Schoenfeld residuals take no weights)
const Ref kCox[] = {
    {0, false,
     {0.8744139721595808, 0.41999241250275016, 0.739385791529732, -0.3966448061397281, -1.0411844914506658, 0.1701163158431151, -0.7660791944447846, 0.37104630682097617, 0.7173928885661685, 0.3636619892847846, -0.8763187420582348, -0.5757824426136943},
     {-0.2650497399888166, 0.14072232605896534, -0.8512693392538055, 0.013251153921918078, -1.2046126203908525, -0.35641599612804153, 0.5963472963040967, 0.3798468990751199, -0.7003775398556922, 0.1709537683533988, -0.51316750430664, 0.8719680527516507, 0.49804308725705093, -0.13198518521776953, 0.48810470059212674, -0.2484948928833542, 0.3689522497390149, 0.02501270459491961, -0.5485569009771882, -0.1696297908112433, 0.38942518378136715, 0.11172618256952593, 0.4523307931606656, -0.27857993346305665},
     {-0.3031169999882446, 0.3533484028856235, -1.1466515971143765, 0.8, 1.0846966373702305, -1.9153033626297695, 0.1, 1.0237183124918958, -0.9762816875081042, 0.1617870510340454, 0.9, 0.0, 0.5695735694010136, -0.34862252029858215, 0.6513774797014178, 1.0, -0.21062638284952456, -0.21062638284952456, 1.0, -0.45716609407754305, 0.542833905922457, 0.41960462339234506, 0.0, 0.0}},
    {0, true,
     {0.8788590415312096, 0.24883403527710768, 0.6624793751909495, -0.5136934151877559, -1.3600581035412245, 0.04047197987520068, -0.8857560001932072, 0.019257436556836094, 0.5593239599024148, 0.1781663831318407, -1.1317698914537815, -0.7436258079421394},
     {-0.18396528577358404, 0.11000695042216457, -0.6899764817169012, -0.03511695023346377, -1.76578475384329, 0.05543468213679681, 0.45432948895189557, 0.023856695647487047, -0.4257404582973226, 0.0924106442061699, -0.7746021109048029, 1.0526643430864617, 0.5139641043015437, -0.06953602498520983, 0.4469900346598711, -0.3324384852123572, 0.4696713747347741, 0.01720864681091311, -0.599598936615742, -0.011107170266393407, 0.23672097801674077, 0.07288619083706038, 0.6542943115748551, -0.31372381129879884},
     {}},
    {1, false,
     {0.8744139721595808, 0.5036043210462013, 0.7769550437834248, -0.4202784293755917, -0.9982894842325785, 0.18755612433234345, -0.9239615477133803, 0.48187540340186835, 0.7671916117269082, 0.31471941652246654, -0.9437189178672556, -0.6200675137839872},
     {-0.2650497399888166, 0.1629624635519769, -0.9028969654251369, 0.01744542357100016, -1.1495131398931044, -0.3442453217293684, 0.6769889470443422, 0.5286131009141434, -0.7003256024223388, 0.15399374629013296, -0.5769637270591264, 0.9230495969335317, 0.49804308725705093, -0.16365824335104967, 0.509622237124778, -0.2628208868072826, 0.3649429930111004, -0.017367091755307762, -0.6216330566252559, -0.23316735439071398, 0.39871711492205253, 0.09448545605419667, 0.49598828580810356, -0.2941799879282513},
     {-0.3031169999882446, 0.34378391630624794, -1.156216083693752, 0.8, 1.1556204172533207, -1.8443795827466793, 0.1, 1.0832900318111487, -0.9167099681888513, 0.1617870510340454, 0.9, 0.0, 0.5695735694010136, -0.3519277482858729, 0.6480722517141271, 1.0, -0.2792945169876172, -0.2792945169876172, 1.0, -0.47888055446347866, 0.5211194455365213, 0.41960462339234506, 0.0, 0.0}},
    {1, true,
     {0.8788590415312096, 0.34892080630646166, 0.7074512603394066, -0.5754536854495352, -1.3706125585517062, 0.03618085869284174, -1.0595728084509932, 0.1653411676111477, 0.6249636114514274, 0.07365501063353264, -1.275695404210059, -0.8381916083889029},
     {-0.18396528577358404, 0.17419535086147436, -0.7126151626309607, -0.05404665026978621, -1.7773024379815845, 0.08998151782529917, 0.49239652946689044, 0.21053329236348872, -0.4630551976102716, 0.07505303616828074, -0.8848610625100077, 1.1788072305163233, 0.5139641043015437, -0.11757049917659948, 0.4574415071746058, -0.3612989607621734, 0.4994880950999656, -0.018192662520798902, -0.655233229419873, -0.0955323589600818, 0.26412882990815756, 0.029045964009642267, 0.737846230772309, -0.3533920889474306},
     {}},
};
// brute force, the (start, stop] sample with weights kWt
const Ref kAg[] = {
    {0, true,
     {0.8451721592509771, 0.1259140859910045, 0.6072478817088833, 0.2990701362041791, -1.3582383661301753, -0.9587881701047717, -0.36541099597618903, -0.12636400553236338, 0.4938920281752188, 0.6953045067719799, -1.237512761404136, -0.8131038243611368},
     {-0.23211259867605788, 0.03756322904227627, -0.6854052420895888, 0.18176098036367483, -1.563197251788503, 1.6277964637002704, 0.16030289934295558, -0.15727211543459063, -0.3730880933651281, 0.11249126572132007, -0.8468695507749702, 1.1510850860234876, 0.6317086121236835, -0.03023398571266317, 0.45709489813843146, 0.05811798529112555, 0.44121452466377215, 0.2984205544466522, -0.21940215971860214, 0.06494250155655501, 0.2400651280749006, 0.2917529857070569, 0.6638857192533061, -0.37689982380512044},
     {}},
    {1, true,
     {0.8451721592509771, 0.22995243365129098, 0.6539953246915472, 0.21686742296613465, -1.5486500164765873, -1.0362037699967583, -0.36541099597618903, 0.016165012340321527, 0.5579344441325973, 0.6953045067719799, -1.4394722122434134, -0.9458006392666793},
     {-0.23211259867605788, 0.08743402627977764, -0.7226718603627188, 0.17186839986323213, -1.8146060789905718, 1.7578280620449023, 0.16030289934295558, 0.02389592716822586, -0.4066625512169407, 0.11249126572132007, -1.006132042449292, 1.3251054836546916, 0.6317086121236835, -0.06255383793518222, 0.4828120319351844, 0.0035512236960296706, 0.5052295304214172, 0.32444711355583045, -0.21940215971860214, -0.005949902810794744, 0.28043518793528754, 0.2917529857070569, 0.7495257089997411, -0.45332715579877375},
     {}},
};

void expect_all(const V &got, const V &want, double tol, const char *what) {
  // A fatal assertion leaves only this helper, before the loop could index past the shorter
  // vector; the calling test carries on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i], want[i], tol) << what << " " << i;
}

// The S_ routines take their arguments, scalars included, through pointers to non-const data. The
// wrappers hand them local copies, so the shared constants cannot be altered between calls.
V coxmart(s_int method, const V &time, const I &status, I strata, const V &score, const V &wt) {
  s_int n = static_cast<s_int>(time.size());
  V res(n);
  V t = time, sc = score, w = wt;
  I st = status;
  S_coxmart(&n, &method, t.data(), st.data(), strata.data(), sc.data(), w.data(), res.data());
  return res;
}

// The vectors are taken by value so that they double as the writable copies the routine needs.
V agmart(s_int method, V start, V stop, I event, V score, V wt, I strata) {
  s_int n = static_cast<s_int>(stop.size());
  V res(n);
  S_agmart(&n, &method, start.data(), stop.data(), event.data(), score.data(), wt.data(),
           strata.data(), res.data());
  return res;
}

// Sort indices by stratum and decreasing stop (censored rows first among
// equal stops when censored_first) and by decreasing start.
V agmart2(s_int method, V start, V stop, I event, V score, V wt, const I &marks,
          bool censored_first) {
  s_int n = static_cast<s_int>(stop.size());
  I ends, sort1, sort2;
  long s0 = 0;
  for (long k = 0; k < n; k++) {
    // A stratum closes at a mark or at the last row, so the final stratum is handled even when its
    // mark is absent.
    if (marks[k] != 1 && k != n - 1) continue;
    std::vector<long> rows;
    for (long m = s0; m <= k; m++) rows.push_back(m);
    auto by_stop = rows;
    // For the first stratum with kTime, kEvent and censored_first the order is 6, 5, 4, 3, 1, 2,
    // 0: row 5 is censored and goes ahead of row 4, the event at the same time 4. With the flag
    // off these two swap. Rows equal in both stop and event keep their original order because the
    // sort is stable.
    std::stable_sort(by_stop.begin(), by_stop.end(), [&](long a, long b) {
      if (stop[a] != stop[b]) return stop[a] > stop[b];
      return censored_first ? event[a] < event[b] : event[a] > event[b];
    });
    auto by_start = rows;
    // The second ordering covers the same rows by entry time. With kStart the first stratum
    // becomes 6, 3, 1, 5, 0, 2, 4.
    std::stable_sort(by_start.begin(), by_start.end(),
                     [&](long a, long b) { return start[a] > start[b]; });
    // Both index vectors hold 0-based row numbers of the whole sample, not positions within the
    // stratum. The data vectors themselves are never rearranged, so the residuals come back in row
    // order.
    for (long r : by_stop) sort1.push_back(r);
    for (long r : by_start) sort2.push_back(r);
    // Cumulative end, one past the stratum's last row: 7 and 12 for kStrata, not the sizes 7 and
    // 5.
    ends.push_back(k + 1);
    s0 = k + 1;
  }
  s_int nstrat = static_cast<s_int>(ends.size());
  long nev = 0;
  // Work space is sized by the number of events, not rows: kStatus and kEvent both hold nine,
  // giving 18 slots. The sum works only because the indicators are 0 or 1.
  for (s_int e : event) nev += e;
  V res(n), work(2 * nev);
  S_agmart2(&n, &method, start.data(), stop.data(), event.data(), &nstrat, ends.data(),
            sort1.data(), sort2.data(), score.data(), wt.data(), res.data(), work.data());
  return res;
}

// Response matrix by column: the twelve times, then the twelve status values as doubles.
V cox_y() {
  V y = kTime;
  for (s_int s : kStatus) y.push_back(static_cast<double>(s));
  return y;
}
// Same idea with three columns: start, stop, event. Right-censored data fits this form when the
// starts are all zero.
V ag_y(const V &start, const V &stop, const I &event) {
  V y = start;
  y.insert(y.end(), stop.begin(), stop.end());
  for (s_int e : event) y.push_back(static_cast<double>(e));
  return y;
}

V coxscore(s_int method, const V &wt) {
  s_int n = kN, p = kP;
  V y = cox_y(), x = kX, sc = kScore, w = wt, res(n * p), work(2 * p);
  I st = kStrata;
  S_coxscore(&n, &p, y.data(), x.data(), st.data(), sc.data(), w.data(), &method, res.data(),
             work.data());
  return res;
}

// Takes the three-column response of ag_y, where coxscore builds its own two-column one. The work
// vector is also larger, 6 * p against 2 * p.
V agscore(s_int method, V y, const V &wt) {
  s_int n = kN, p = kP;
  V x = kX, sc = kScore, w = wt, res(n * p, 0.0), work(6 * p);
  I st = kStrata;
  S_agscore(&n, &p, y.data(), x.data(), st.data(), sc.data(), w.data(), &method, res.data(),
            work.data());
  return res;
}

// The score of S_coxfit2 at b = (0.2, -0.3) (no iterations).
V fit_score(double method, const V &wt) {
  // With maxiter 0 the coefficients stay at their starting values, so u is the score at the same b
  // that kScore was computed for. Any step away from it would break the comparison with the
  // residual sums.
  s_int n = kN, p = kP, maxiter = 0, flag;
  // These sizes are literals for two covariates and twelve rows; they do not follow kP and kN if
  // the sample grows.
  V t = kTime, x = kX, off = kOff, w = wt, beta = {0.2, -0.3}, u(2), imat(4), ll(2), means(2),
    work(2 * 4 + 6 + 2 * 12);
  I st = kStatus, strata = kStrata;
  double eps = 1e-9, tol = 1e-9, sc = method;
  S_coxfit2(&maxiter, &n, &p, t.data(), st.data(), x.data(), off.data(), w.data(),
            strata.data(), means.data(), beta.data(), u.data(), imat.data(), ll.data(), &flag,
            work.data(), &eps, &tol, &sc);
  return u;
}

TEST(Coxmart, AgreesWithBruteForce) {
  const V ones(kN, 1.0);
  for (const Ref &r : kCox)
    expect_all(coxmart(r.method, kTime, kStatus, kStrata, kScore, r.weighted ? kWt : ones),
               r.mart, 1e-12, "coxmart");
}

TEST(Martingale, ThreeRoutinesAgreeAndSumToZeroPerStratum) {
  const V ones(kN, 1.0), zeros(kN, 0.0);
  for (s_int method : {0, 1}) {
    // right-censored data as (0, time] intervals
    V cm = coxmart(method, kTime, kStatus, kStrata, kScore, ones);
    V am = agmart(method, zeros, kTime, kStatus, kScore, ones, kStrata);
    expect_all(am, cm, 1e-12, "agmart");
    // The order of censored rows and events within a tie must not change the result, so both sort
    // orders are held to the same reference.
    for (bool cf : {true, false})
      expect_all(agmart2(method, zeros, kTime, kStatus, kScore, ones, kStrata, cf), cm, 1e-12,
                 "agmart2");
    double s0 = 0, s1 = 0;
    // Within a stratum the expected events add up to the observed ones, so unit-weight residuals
    // sum to zero. The limits 7 and 12 repeat the stratum ends in kStrata.
    for (long k = 0; k < 7; k++) s0 += cm[k];
    for (long k = 7; k < 12; k++) s1 += cm[k];
    EXPECT_NEAR(s0, 0, 1e-12);
    EXPECT_NEAR(s1, 0, 1e-12);
    // (start, stop] data with entry times: both against the brute force
    V am2 = agmart(method, kStart, kTime, kEvent, kScore, ones, kStrata);
    double t0 = 0, t1 = 0;
    for (long k = 0; k < 7; k++) t0 += am2[k];
    for (long k = 7; k < 12; k++) t1 += am2[k];
    EXPECT_NEAR(t0, 0, 1e-12);
    EXPECT_NEAR(t1, 0, 1e-12);
  }
  // With case weights it is the weighted sum that vanishes, not the plain one, so these cases are
  // compared value by value only.
  for (const Ref &r : kAg) {
    expect_all(agmart(r.method, kStart, kTime, kEvent, kScore, kWt, kStrata), r.mart, 1e-12,
               "agmart weighted");
    for (bool cf : {true, false})
      expect_all(agmart2(r.method, kStart, kTime, kEvent, kScore, kWt, kStrata, cf), r.mart,
                 1e-12, "agmart2 weighted");
  }
}

TEST(Coxmart, EfronEqualsBreslowWithoutTiesAndCensoredGroupsTakeRunningHazard) {
  const V time = {1, 2, 3, 3, 4}, score = {1.5, 0.5, 2, 1, 1}, wt(5, 1.0);
  const I status = {1, 1, 0, 0, 1}, strata(5, 0);
  V b = coxmart(0, time, status, strata, score, wt);
  // The only tied rows, the two at time 3, are censored. Efron's correction acts on tied events
  // alone, so both methods must give the same hazards.
  expect_all(coxmart(1, time, status, strata, score, wt), b, 1e-15, "efron");
  // hazard after time 2: 1/6 + 1/4.5; the censored group at 3 keeps it
  const double h2 = 1 / 6.0 + 1 / 4.5;
  // The scores sum to 6 at time 1 and to 4.5 once row 0 has left, so h2 = 0.1667 + 0.2222 =
  // 0.3889. Row 2 has score 2 and no event, giving -0.7778.
  EXPECT_NEAR(b[2], -2 * h2, 1e-15);
  EXPECT_NEAR(b[3], -1 * h2, 1e-15);
  // The last subject is alone at risk with score 1, so its own event adds a hazard of 1/1 and the
  // residual reduces to -h2.
  EXPECT_NEAR(b[4], 1 - (h2 + 1.0), 1e-15);
}

TEST(ScoreResiduals, CoxscoreAgreesWithBruteForceAndSumsToTheScore) {
  const V ones(kN, 1.0);
  for (const Ref &r : kCox) {
    const V &w = r.weighted ? kWt : ones;
    V res = coxscore(r.method, w);
    expect_all(res, r.score, 1e-12, "coxscore");
    // the fit's score is the case-weighted sum of the residuals
    V u = fit_score(static_cast<double>(r.method), w);
    for (int j = 0; j < 2; j++) {
      double s = 0;
      // The residuals are per row without the case weight, so it is applied here; with unit
      // weights this is the plain column sum.
      for (int k = 0; k < kN; k++) s += w[k] * res[j * kN + k];
      EXPECT_NEAR(s, u[j], 1e-12);
    }
  }
}

// With zero entry times each subject is at risk from the start, so the risk sets are those of the
// right-censored routine and the same references apply.
TEST(ScoreResiduals, AgscoreOnRightCensoredDataEqualsCoxscore) {
  const V ones(kN, 1.0), zeros(kN, 0.0);
  for (const Ref &r : kCox) {
    const V &w = r.weighted ? kWt : ones;
    expect_all(agscore(r.method, ag_y(zeros, kTime, kStatus), w), r.score, 1e-12, "agscore");
  }
  for (const Ref &r : kAg)
    expect_all(agscore(r.method, ag_y(kStart, kTime, kEvent), kWt), r.score, 1e-12,
               "agscore entry");
}

TEST(ScoreResiduals, OneMeanPerEventTimeVersionsAgreeWithBreslow) {
  const V ones(kN, 1.0), zeros(kN, 0.0);
  // coxres12: score residual = x * martingale residual - result
  s_int n = kN, p = kP, method = 0;
  // S_coxres12 overwrites x with its result. The untouched kX is therefore needed in the check
  // below to supply the original covariates.
  V y = cox_y(), x = kX, sc = kScore, work(2 * p);
  I st = kStrata;
  S_coxres12(&n, &p, y.data(), x.data(), st.data(), sc.data(), &method, work.data());
  // S_coxres12 takes no case weights, so the martingale and score residuals it is compared with
  // use unit weights.
  V mart = coxmart(0, kTime, kStatus, kStrata, kScore, ones);
  V want = coxscore(0, ones);
  for (int j = 0; j < 2; j++)
    for (int k = 0; k < kN; k++)
      EXPECT_NEAR(kX[j * kN + k] * mart[k] - x[j * kN + k], want[j * kN + k], 1e-12);
  // agres12 equals agscore with Breslow ties
  V yag = ag_y(kStart, kTime, kEvent), x2 = kX, res(n * p, 0.0), w3(3 * p);
  I st2 = kStrata;
  S_agres12(&n, &p, yag.data(), x2.data(), st2.data(), sc.data(), &method, res.data(), w3.data());
  expect_all(res, agscore(0, yag, ones), 1e-12, "agres12");
}

TEST(ScoreResiduals, Coxres12KeepsStrataApart) {
  // the second stratum has no events: its rows receive nothing
  s_int n = 4, p = 1, method = 1;
  // Rows 0 and 1 form the first stratum, with events at times 1 and 2; rows 2 and 3 repeat those
  // times without events. Hazard leaking across the stratum mark would make the last two results
  // nonzero.
  V y = {1, 2, 1, 2, 1, 1, 0, 0}, x = {1, 2, 3, 4}, sc = {1, 2, 1, 1}, work(2);
  I st = {0, 1, 0, 1};
  S_coxres12(&n, &p, y.data(), x.data(), st.data(), sc.data(), &method, work.data());
  EXPECT_EQ(x[2], 0);
  EXPECT_EQ(x[3], 0);
  // first stratum: time 1, risk set {1, 2} with mean (1 + 4)/3; time 2, {2}
  const double m1 = 5.0 / 3, h1 = 1 / 3.0;
  // Each row collects (event - score * hazard) * mean over the event times it is at risk for. Row
  // 0 sees only time 1: (1 - 1/3) * 5/3 = 10/9.
  EXPECT_NEAR(x[0], (1 - h1 * 1) * m1, 1e-15);
  // Row 1 has score 2 and passes time 1 without an event, giving -5/3 * 2/3 = -10/9. At time 2 it
  // is alone at risk, so the hazard is 1/2 and the second term is zero.
  EXPECT_NEAR(x[1], -m1 * 2 * h1 + (1 - 1.0 / 2 * 2) * 2, 1e-15);
}

TEST(Schoenfeld, AgreesWithBruteForceAndSumsToTheScore) {
  for (const Ref &r : kCox) {
    // The weighted cases hold no Schoenfeld references, and the routine takes no weights.
    if (r.weighted) continue;
    s_int n = kN, p = kP, method = r.method;
    V zeros(kN, 0.0), y = ag_y(zeros, kTime, kStatus), x = kX, sc = kScore, work(3 * p);
    I st = kStrata;
    // The score vector comes before the strata here, the reverse of the other residual routines.
    // Both are double and integer pointers, and x is replaced by the residuals.
    S_coxscho(&n, &p, y.data(), x.data(), sc.data(), st.data(), &method, work.data());
    // The reference includes the censored rows, which hold plain covariates such as 0.8 in row 3.
    // Row 11 is alone at risk at its event, so its residuals are zero.
    expect_all(x, r.scho, 1e-12, "coxscho");
    V u = fit_score(static_cast<double>(r.method), V(kN, 1.0));
    for (int j = 0; j < 2; j++) {
      // Only event rows may enter the sum, since the censored ones still hold covariates rather
      // than residuals.
      double s = 0;
      for (int k = 0; k < kN; k++)
        if (kStatus[k] == 1) s += x[j * kN + k];
      EXPECT_NEAR(s, u[j], 1e-12);
    }
    // censored rows keep their covariates
    for (int k = 0; k < kN; k++)
      if (kStatus[k] == 0) {
        for (int j = 0; j < 2; j++) EXPECT_EQ(x[j * kN + k], kX[j * kN + k]);
      }
  }
}

TEST(Rowsum, GroupsInOrderOfFirstRow) {
  s_int dim[2] = {4, 2};
  double na = -999;
  V x = {1, 2, 3, 4, 10, 20, 30, 40}, g = {3, 1, 3, 2};
  // Works in place: dim[0] goes in as the row count and comes back as the number of groups, the
  // sums replace the top of each column of x, and g is overwritten.
  S_rowsum(dim, &na, x.data(), g.data());
  EXPECT_EQ(dim[0], 3);
  // Group 3 appears first and sums rows 0 and 2 to 1 + 3 = 4; groups 1 and 2 follow in order of
  // appearance, not of value.
  EXPECT_EQ(x[0], 4);
  EXPECT_EQ(x[1], 2);
  EXPECT_EQ(x[2], 4);
  // The second column still begins at x[4]: the stride stays at the original four rows although
  // only three groups are left.
  EXPECT_EQ(x[4], 40);
  EXPECT_EQ(x[5], 20);
  EXPECT_EQ(x[6], 40);
  for (double v : g) EXPECT_EQ(v, -1);
}

TEST(Rowsum, MissingValuesAndNegativeGroups) {
  s_int dim[2] = {5, 1};
  double na = -999;
  // The groups appear as -2, 7, -5. Group -2 contains the missing code, group 7 adds 2 to a NaN,
  // and group -5 is a single ordinary row.
  V x = {1, -999, 2, NAN, 5}, g = {-2, -2, 7, 7, -5};
  S_rowsum(dim, &na, x.data(), g.data());
  EXPECT_EQ(dim[0], 3);
  EXPECT_EQ(x[0], -999);        // a group holding the missing value
  EXPECT_TRUE(std::isnan(x[1]));  // NaN is not the missing value but spreads
  EXPECT_EQ(x[2], 5);
  // The marks left in g lie below the smallest group number, -5. A fixed mark of -1, as seen with
  // positive groups, could coincide with a real group once negative numbers are allowed.
  for (double v : g) EXPECT_LT(v, -5);
}

}  // namespace
