/*
 * DQKProcNeuNet.cpp — the neural-network training node.  Four fits take
 * part: the current fit is trained; the last fit is the current one as it
 * stood when the epoch began, and every deviance of the epoch is measured
 * with it; the best fit is the last fit of the epoch with the smallest
 * validation deviance; the saved fit is the previous epoch's last fit, the
 * reference of the conjugate-gradient step control.  Documents written to
 * files are rendered in memory first and replace the file whole.
 */
#include "DQKProcNeuNet.h"

#include "DQKProcPrinComp.h"
#include "DQKPropertyInfo.h"
#include "dqkexception.h"
#include "platform/libaml/randommersenne.h"
#include "platform/liblamath/lamath.h"

#include <jni.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <unistd.h>

// Trains a neural network by repeated passes over the input, and lets properties steer the run
// while it goes on. init settles the settings and builds or adopts a network; execute feeds
// training rows to currentFit chunk by chunk and gathers deviances; at the end of the input
// endOfEpoch scores the pass, then stops or rewinds. The sums of a pass are cleared only after
// doCallback, so getProperty can still report them during the callback. Many setProperty branches
// test epoch and the network, because a change during training must reach currentFit at once,
// while an earlier one waits for init.
DQK_FACTORY(DQKProcNeuNet) { *out = new DQKProcNeuNet(); }

namespace {
// The position in this table is the method code, so the order must not change: codes 0 and 1 are
// the online methods, codes from 2 up are treated as batch, and code 7, conjugateGradient, has its
// own branches throughout. setTrainingMethod loops over exactly these 11 names.
const char* const kMethods[] = {"online",  "onlineFast",        "batch",   "batchFast", "rprop",       "quickProp",
                                "deltaBarDelta", "conjugateGradient", "vmetric", "powell",    "evolutionary"};

// Whether a fit holds a trained-or-trainable network.  A network without
// hidden layers (inputs straight to outputs) counts; the fit's own
// valid(false) asks for hidden neurons.
bool hasNetwork(const NeuNetFit& f) {
  return f.valid(true) && f.m_nNumInputNeurons > 0 && f.m_nNumOutputNeurons > 0 && f.m_nNumWeights > 0;
}

// Text of a DQKException, never null.
const char* what(const DQKException& e) { return e.error ? e.error : ""; }
}  // namespace

// Several zeros here stand for "not set": init turns maxEpochs 0 into 100 and learningRate 0 into
// 0.001. hiddenLayers and nodesPerLayer are replaced only when negative, so their 0 stays. Method
// 4 is rprop, and seed -1 asks init for a seed from the clock.
DQKProcNeuNet::DQKProcNeuNet()
    : epoch(0), maxEpochs(0), nodesPerLayer(0), hiddenLayers(0), progressInterval(5), finalModel(1),
      cgRestartEpoch(0), seed(-1), sampleSeed(-1), bestEpoch(0), trainingMethod(4), accuracy(0), momentum(0),
      learningRate(0), weightDecay(1.0), validateDev(0), trainDev(0), prevDev(DQKObj::getDoubleNaN()),
      searchComplete(false), userStop(false), validationPercent(0), halvings(0), validateRows(0), trainRows(0),
      trainHits(0) {}

// Settings and fits are carried over, but the progress of the search is not: the deviances,
// bestEpoch, halvings and the stop flags start afresh, and savedFit stays empty. Refusals are
// copied too, so a copy of a node with a refused setting is also stopped by init.
DQKProcNeuNet::DQKProcNeuNet(const DQKProcNeuNet& o)
    : DQKProcModel(o), currentFit(o.currentFit), lastFit(o.lastFit), bestFit(o.bestFit), epoch(o.epoch),
      maxEpochs(o.maxEpochs), nodesPerLayer(o.nodesPerLayer), hiddenLayers(o.hiddenLayers),
      progressInterval(o.progressInterval), finalModel(o.finalModel), cgRestartEpoch(o.cgRestartEpoch), seed(o.seed),
      sampleSeed(o.seed), bestEpoch(0), trainingMethod(o.trainingMethod), accuracy(o.accuracy), momentum(o.momentum),
      learningRate(o.learningRate), weightDecay(o.weightDecay), validateDev(0), trainDev(0),
      prevDev(DQKObj::getDoubleNaN()), searchComplete(false), userStop(false), validationPercent(o.validationPercent),
      halvings(0), validateRows(o.validateRows), trainRows(o.trainRows), trainHits(o.trainHits),
      specRefusal(o.specRefusal), settingRefusals(o.settingRefusals) {}

DQKProcNeuNet::~DQKProcNeuNet() {
  for (NeuNetFit* f : {&currentFit, &lastFit, &bestFit, &savedFit}) f->erase(false);
}

// NA (as the engine hands it over) and values beyond 32 bits are refused
// rather than cut to 32 bits, which turns NA into 2^31 - 1 epochs or
// neurons a layer.
bool DQKProcNeuNet::wholeSetting(DQKPropertyInfo* info, const char* name, long* value) {
  const long v = info->getPropAsINT32();
  if (v >= INT32_MIN && v <= INT32_MAX) {
    // A good value withdraws an earlier refusal of the same setting, so a bad epochs value
    // followed by 50 no longer stops init.
    settingRefusals.erase(name);
    *value = v;
    return true;
  }
  char msg[160];
  if (v == (long)0x7fffffff7fffffffLL)
    std::snprintf(msg, sizeof msg, "%s NA is not a 32-bit integer", name);
  else
    std::snprintf(msg, sizeof msg, "%s %ld is not a 32-bit integer", name, v);
  // Once training is under way the old value is still usable, so this is only a warning. Before
  // that, the refusal is stored under the setting's name for init to report.
  if (hasNetwork(currentFit) && epoch > 0) {
    addWarning((std::string(msg) + "; it stays as it was").c_str());
  } else {
    settingRefusals[name] = msg;
    addError(msg);
  }
  return false;
}

void DQKProcNeuNet::note(const char* format, ...) {
  char msg[1024];
  va_list ap;
  va_start(ap, format);
  // Longer messages are cut at 1023 characters, which can happen when a path is part of the text.
  std::vsnprintf(msg, sizeof msg, format, ap);
  va_end(ap);
  addInformation(msg);
}

// The weight decay multiplies every weight before each update: 0 would
// wipe the network every epoch, so it is taken as no decay (1), with a
// warning.
void DQKProcNeuNet::keepWeights() {
  if (weightDecay != 0) return;
  weightDecay = 1.0;
  addWarning("weight.decay 0 would set every weight to 0 each epoch; using 1 (no decay)");
}

// Only the first response is looked at, as in getDataChunk, which builds indicator columns from
// that response alone.
bool DQKProcNeuNet::categorical() const {
  return !currentFit.responses.empty() && !currentFit.responses[0].levels.empty();
}

void DQKProcNeuNet::setModel(const MiningModel& model) {
  try {
    // The old network goes before the new terms come in, so weights sized for other inputs cannot
    // be taken for trained ones. If the new model is refused, the fit stays empty.
    currentFit.erase(false);
    currentFit.setModel(model);
    specRefusal.clear();  // a model in place of a refused one
  } catch (const DQKException& e) {
    addError(what(e));
  }
}

void DQKProcNeuNet::init() {
  userStop = searchComplete = false;
  bestFit.erase(false);
  epoch = 0;
  trainDev = validateDev = 0;
  trainHits = 0;
  prevDev = DQKObj::getDoubleNaN();
  trainRows = validateRows = 0;
  bestEpoch = 0;
  // Sets the phase of the periodic conjugate-gradient restart in endOfEpoch, which tests
  // (cgRestartEpoch - epoch) % 15. From -1 the first restart falls where epoch is 14 and the next
  // where it is 29, unless failed halvings or a property change move it.
  cgRestartEpoch = -1;
  if (maxEpochs < 1) maxEpochs = 100;
  if (nodesPerLayer < 0) nodesPerLayer = 10;
  if (hiddenLayers < 0) hiddenLayers = 1;
  if (hiddenLayers > 3) hiddenLayers = 3;
  // The tests are written as "not in range" so that NaN, which fails every comparison, also gets
  // the default. A plain test for being out of range would let NaN through.
  if (!(accuracy >= 0 && accuracy < 1)) accuracy = 1e-6;
  if (!(momentum >= 0 && momentum <= 1)) momentum = 0;
  if (!(learningRate > 0 && learningRate <= 1)) learningRate = 0.001;
  // A weight decay outside 0 to 1 is refused by name rather than replaced
  // without a word: the network the user asked for is not the one trained.
  if (!(weightDecay >= 0 && weightDecay <= 1)) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "weight.decay %.5g is not between 0 and 1", weightDecay);
    addError(msg);
    setDone(1);
    return;
  }
  // The clock value is stored in seed itself, so each epoch can return to it and a later init of
  // the same node uses it again.
  if (seed == -1) seed = (std::int64_t)std::time(nullptr);
  sampleSeed = seed;
  // Must come before the network is initialised below, so that what the fit draws from its
  // generator there depends on this seed.
  currentFit.SeedRandom((unsigned)seed);
  if (validationPercent > 50) validationPercent = 50;
  if (validationPercent < 0) validationPercent = 0;
  // Reported again here, and before DQKProcModel::init, because that call clears the messages and
  // would let the run start with a setting the user never got. The model's refusal goes first, and
  // only one setting is named.
  if (!specRefusal.empty() || !settingRefusals.empty()) {
    addError(!specRefusal.empty() ? specRefusal.c_str() : settingRefusals.begin()->second.c_str());
    setDone(1);
    return;
  }
  if (!currentFit.valid(true)) {
    addError("failed to initialize neural network object: invalid model");
    setDone(1);
    return;
  }
  halvings = 0;
  DQKProcModel::init();
  if (hasError()) return;
  // With a limit of 1 the search is complete after the first counted epoch and the input is never
  // rewound, so an input that can be read only once will do.
  if (maxEpochs > 1 && !requireMultiPassInput(0)) return;  // an epoch is a pass over the rows
  keepWeights();
  try {
    // A network that came with the model or from a file keeps its own layers; hiddenLayers and
    // nodesPerLayer shape only a new one.
    if (hasNetwork(currentFit))
      currentFit.init(trainingMethod);
    else
      currentFit.init((size_t)hiddenLayers, (size_t)nodesPerLayer, trainingMethod);
    currentFit.SetLearningRate(learningRate);
    // Conjugate gradient starts without momentum or decay. The user's values stay in the members,
    // and setTrainingMethod passes them to the network when the method changes.
    if (trainingMethod == 7) {
      currentFit.SetMomentum(0);
      currentFit.m_dWeightDecay = 1.0;
    } else {
      currentFit.SetMomentum(momentum);
      currentFit.m_dWeightDecay = weightDecay;
    }
    if (progressInterval < 0) progressInterval = 0;
    // The deviance of the first epoch is therefore that of the starting weights, before any
    // update.
    lastFit = currentFit;
  } catch (const DQKException& e) {
    addError(what(e));
    setDone(1);
  }
}

// Splits a chunk by drawing k training rows without replacement; what is left becomes the
// validation set. With 5 rows and k = 3, drawing position 1 twice takes row 1 and then row 2,
// since the list has closed up to 0, 2, 3, 4. The result is the seed for the next chunk, so chunks
// are split differently, yet the whole sequence repeats when it starts again from the same seed.
std::uint32_t DQKProcNeuNet::sampleTrainingRows(long rows, long k, std::vector<long>& trainIdx,
                                                std::vector<long>& validIdx, std::int64_t seed) {
  validIdx.clear();
  trainIdx.clear();
  for (long i = 0; i < rows; ++i) validIdx.push_back(i);
  TRandomMersenne gen((long)seed);
  for (long i = 0; i < k && !validIdx.empty(); ++i) {
    const long j = gen.IRandom(0, (long)validIdx.size() - 1);
    trainIdx.push_back(validIdx[(size_t)j]);
    validIdx.erase(validIdx.begin() + j);  // the rest stays ascending
  }
  return (std::uint32_t)(gen.Random() * 4294967295.0);
}

// Returns a sum over the rows in idx, not a mean, so that chunks can be added up; getProperty
// divides by the row count. A fit without a network, or one whose input count differs from the
// columns of X, gives 0. hits may be null when correct classifications need not be counted.
double DQKProcNeuNet::deviance(NeuNetFit& fit, const TMatrix<double>& X, const TMatrix<double>& Y,
                               const std::vector<long>& idx, std::int64_t* hits) {
  if (!hasNetwork(fit) || fit.m_nNumOutputNeurons <= 0) return 0;
  const unsigned long n = X.nrow(), p = X.ncol(), q = Y.ncol();
  const unsigned long K = (unsigned long)fit.m_nNumOutputNeurons;
  if (p != (unsigned long)fit.m_nNumInputNeurons) return 0;
  std::vector<double> in(p), out(K);
  const bool classes = categorical();
  double dev = 0;
  for (long r : idx) {
    for (unsigned long j = 0; j < p; ++j) in[j] = X.ptr()[(unsigned long)r + j * n];
    fit.CalculateOutputs(in.data(), out.data());
    if (classes) {
      double sum = 0, ysum = 0;
      unsigned long truth = K;  // the last level
      for (unsigned long k = 0; k < K; ++k) sum += out[k];
      for (unsigned long k = 0; k < q && k < K; ++k) {
        const double y = Y.ptr()[(unsigned long)r + k * n];
        ysum += y;
        if (y == 1) truth = k;
      }
      // The network has no output for the last level; its probability is what the others leave.
      // With three levels and outputs 0.2 and 0.3, rest is 0.5, and a row of the last level adds
      // -log(0.5), about 0.69. Outputs that sum to more than 1 give 0, not a negative value.
      const double rest = std::max(1 - sum, 0.0);
      if (ysum == 0) {
        truth = K;
        dev -= std::log(std::max(rest, 1e-8));
      } else {
        // The floor of 1e-8 keeps the logarithm finite: one row adds at most about 18.4.
        dev -= std::log(std::max(out[truth], 1e-8));
      }
      if (hits) {
        unsigned long best = 0;
        double top = out[0];
        for (unsigned long k = 1; k < K; ++k)
          if (out[k] > top) top = out[k], best = k;
        // The comparison is strict, so on a tie the prediction goes to a level with its own
        // output, not to the last one.
        if (rest > top) best = K;
        if (best == truth) ++*hits;
      }
    } else {
      const double e = Y.ptr()[r] - out[0];
      dev += e * e;
    }
  }
  return dev;
}

void DQKProcNeuNet::execute() {
  const long n = executeRequestRows();
  if (n < 0) {
    setDone(1);
    return;
  }
  DQKBufReader* reader = getInputBufReader(0);
  bool failed = false;
  try {
    const long rows = getDataChunk();
    if (rows > 0) {
      // Rounds down: 250 rows at 5 percent give 12 validation rows, while 9 rows at 10 percent
      // give none and the whole chunk is trained on.
      const long v = (long)(rows * validationPercent / 100);
      const bool batch = lastFit.trainMethod >= 2;
      std::vector<long> trainIdx, validIdx;
      if (v == 0) {
        currentFit.rowBind(modelMatrix, responseMatrix);
        trainRows += rows;
        for (long i = 0; i < rows; ++i) trainIdx.push_back(i);
      } else {
        validateRows += v;
        trainRows += rows - v;
        // The returned seed replaces sampleSeed, so the next chunk draws another split; endOfEpoch
        // sets it back.
        sampleSeed = sampleTrainingRows(rows, rows - v, trainIdx, validIdx, sampleSeed);
        if (rows > v) {
          const unsigned long p = modelMatrix.ncol(), q = responseMatrix.ncol(), m = trainIdx.size();
          TMatrix<double> X(m, p), Y(m, q);
          for (unsigned long i = 0; i < m; ++i) {
            for (unsigned long j = 0; j < p; ++j) X(i, j) = modelMatrix((unsigned long)trainIdx[i], j);
            for (unsigned long j = 0; j < q; ++j) Y(i, j) = responseMatrix((unsigned long)trainIdx[i], j);
          }
          currentFit.rowBind(X, Y);
        }
      }
      if (!trainIdx.empty()) {
        // For batch methods the fit's own running error for the epoch is used, so it is assigned
        // and not added. Online methods are measured separately with lastFit, chunk by chunk.
        if (batch)
          trainDev = currentFit.m_dEpochError;
        else
          trainDev += deviance(lastFit, modelMatrix, responseMatrix, trainIdx, &trainHits);
      }
      if (!validIdx.empty()) validateDev += deviance(lastFit, modelMatrix, responseMatrix, validIdx, nullptr);
    }
    // Releases the n rows that were requested, not the number kept: rows dropped for missing
    // values are spent too, and would otherwise be handed out again.
    reader->releaseRows(n);
    incrementRowsDone(n);
    // Both conditions are needed, because the end of the input can be known while rows still wait
    // to be read.
    if (reader->getEOF() && reader->getRowsReady() == 0) endOfEpoch();
  } catch (const DQKException& e) {
    addError(what(e));
    setDone(1);
    failed = true;
  } catch (...) {
    addError("internal error in procedure during estimation");
    setDone(1);
    failed = true;
  }
  if (isDone()) {
    if (!failed && !hasError()) finish();
    // savedFit only serves the comparison between epochs. The other three fits stay, since the
    // fitted model may still be asked for through getProperty.
    savedFit.erase(false);
    emptyChunk();
  }
}

// Closes a pass in a fixed order: currentFit ends its epoch, conjugate gradient judges the step,
// lastFit is scored and compared with bestFit, the callback runs, and only then is it decided
// whether to stop or to prepare the next pass. Errors are thrown to execute, which marks the node
// done.
void DQKProcNeuNet::endOfEpoch() {
  DQKBufReader* reader = getInputBufReader(0);
  if (currentFit.rowCount == 0) {
    if (rowsMissing > 0) note("Data set has %d rows with one or more missing values", (int)rowsMissing);
    DQK_ThrowException("there is no valid data to fit the neural network");
  }
  currentFit.endEpoch();
  if (trainingMethod == 7) {
    if (!hasNetwork(savedFit)) {
      currentFit.cacheGradient();
    } else if (currentFit.m_dEpochError > savedFit.m_dEpochError) {
      if (++halvings > 5) {
        currentFit.eraseGradientCache();
        cgRestartEpoch = epoch;
        halvings = 0;
      } else {
        // The rate shown is the halved one: a learning rate of 0.8 at the third halving is
        // reported as 0.1.
        note("epoch %d: %s %.5g > %.5g, learning rate %.5g", epoch, devianceName(), currentFit.m_dEpochError,
             savedFit.m_dEpochError, std::pow(0.5, (double)halvings) * learningRate);
        // Only the first halving goes back to the weights the pass began with and caches the
        // update to be shortened. Later halvings reuse that cache.
        if (halvings == 1) {
          currentFit = lastFit;
          currentFit.cacheLastUpdate();
        }
        currentFit.stepHalve();
        // The next pass then measures the shortened step, not the one that failed.
        lastFit = currentFit;
      }
    } else {
      if ((cgRestartEpoch - epoch) % 15 == 0) {
        currentFit.eraseGradientCache();
        cgRestartEpoch = epoch;
      } else {
        currentFit.cacheGradient();
      }
      halvings = 0;
    }
  }
  // A pass that ended in a halving is not counted as an epoch: it neither uses up maxEpochs nor
  // touches bestFit or the convergence test.
  if (halvings != 0) {
    doCallback();
  } else if (hasNetwork(lastFit)) {
    lastFit.m_dEpochError = trainDev;
    // Without validation rows the training deviance stands in, so the best fit and the convergence
    // test always have a score to work with.
    if (validationPercent == 0) {
      validateDev = trainDev;
      validateRows = trainRows;
    }
    lastFit.score = validateDev;
    // lastFit was copied before the first pass had seen any rows, so its null deviance and row
    // count are filled in now.
    if (lastFit.nullDeviance == 0) {
      lastFit.nullDeviance = currentFit.nullDeviance;
      lastFit.rowCount = (long)trainRows;
    }
    if (lastFit.trainMethod < 2) {
      lastFit.m_nNumCorrect = trainHits;
      lastFit.computeAccuracy();
    } else if (!lastFit.m_bClassification) {
      // the accuracy a batch epoch left is of the previous epoch's error:
      // the fit's document must give the one of the error it records
      lastFit.computeAccuracy();
    }
    ++epoch;
    // The first epoch is always taken, since bestFit holds nothing comparable yet. After that a
    // lower score is needed, so on a tie the earlier epoch stays.
    if (epoch == 1 || bestFit.score > lastFit.score) {
      bestEpoch = epoch;
      bestFit = lastFit;
    }
    // Relative change of the score: from 200 to 199.9 it is 0.0005, which stops the search at
    // accuracy 0.001 but not at 1e-6. The first epoch has no predecessor and gets DBL_MAX, so it
    // cannot count as converged. The small constant keeps a previous deviance of 0 from dividing
    // by zero.
    const double r = std::isnan(prevDev) ? DBL_MAX : std::fabs(validateDev - prevDev) / (prevDev + 2.220446049250313e-14);
    searchComplete = epoch >= maxEpochs || accuracy > r;
    doCallback();
  } else {
    // Without a network no epoch could ever be counted: stop, never loop.
    DQK_ThrowException("there is not a valid neural net fit");
  }
  // Tested after doCallback, so a stop requested during the callback takes effect in this same
  // pass.
  if (userStop || searchComplete) {
    // During a halving lastFit holds a trial step that was never accepted; the last accepted fit
    // is savedFit.
    if (userStop && trainingMethod == 7 && halvings != 0) lastFit = savedFit;
    reader->releaseRows(reader->getRowsReady());
    if (DQKBufWriter* w = getOutputBufWriter(0)) w->setEOF();
    setDone(1);
  }
  if (halvings == 0 && !isDone()) {
    // The product is tested first so that an interval of 0 turns the notes off before the
    // remainder by zero is reached. With 5, notes come at epochs 1, 5, 10 and so on.
    if (progressInterval * epoch > 0 && (epoch == 1 || epoch % progressInterval == 0))
      note("epoch %d: %s=%.5g", epoch, devianceName(), lastFit.score);
    // The order matters: the scored fit must move to savedFit before lastFit is overwritten with
    // the newly updated weights.
    savedFit = lastFit;
    prevDev = savedFit.score;
    lastFit = currentFit;
    // The copied error belongs to the previous weights; NaN marks the new fit as not yet measured.
    lastFit.m_dEpochError = DQKObj::getDoubleNaN();
  }
  // Starting from the same seed gives each pass the same training and validation rows, as long as
  // the chunks have the same sizes. Otherwise scores of different epochs would not be comparable.
  sampleSeed = seed;
  trainDev = validateDev = 0;
  trainRows = trainHits = validateRows = 0;
  if (!isDone()) {
    currentFit.beginEpoch();
    rewindInput(0);
    setRowsDone(0);
    reader->setRequestRows(getNumRows());
  }
}

void DQKProcNeuNet::finish() {
  const char* name = finalModel == 2 ? "last" : finalModel == 3 ? "saved" : "best";
  // Choice 3 is the network read from a file on user.stop, which loadAndValidate puts in
  // currentFit; despite the label, it is not savedFit.
  const NeuNetFit& f = finalModel == 2 ? lastFit : finalModel == 3 ? currentFit : bestFit;
  note("%s fit: training data %s=%.5g", name, devianceName(), f.m_dEpochError);
  if (validationPercent > 0) note("%s fit: test data %s=%.5g", name, devianceName(), f.score);
}

// Reads a network from a file, or from the text itself if that begins with '<', and puts it in
// place of currentFit. All checks work on a separate object, so a refused document leaves the
// training state as it was. Returns false after adding the error message.
bool DQKProcNeuNet::loadAndValidate(const char* path) {
  const char* p = path ? path : "";
  try {
    const char* s = p;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
    NeuNetFit loaded;
    std::string why;  // the reader's reason, when it refused the document
    try {
      // A document is told by its content, never by a file of that name.
      if (*s == '<') {
        NeuNetFit fromText(p);
        loaded = fromText;
      } else {
        if (access(p, R_OK) != 0) DQK_ThrowException("no file");
        loaded.readFile(p);
      }
    } catch (const DQKException& e) {
      // "no file" is only an internal marker: it is left out here, so an unreadable path gets the
      // general message without a reason.
      if (e.error && *e.error && std::strcmp(e.error, "no file") != 0) why = e.error;
      loaded.erase(false);
    }
    if (!hasNetwork(loaded)) {
      // A document given inline stands where the file name goes: its start
      // is enough to tell it, and leaves room for the reader's reason.
      const std::string shown = std::strlen(p) > 200 ? std::string(p, 200) + "..." : std::string(p);
      if (why.empty()) DQK_ThrowException("could not instantiate a valid neural net object from file '%s'", shown.c_str());
      DQK_ThrowException("could not instantiate a valid neural net object from file '%s': %s", shown.c_str(), why.c_str());
    }
    // With no network in place there is nothing to compare with, so any usable one is accepted.
    if (hasNetwork(currentFit)) {
      // Inputs are fed by position, so the names must agree in order as well. If the file has b, a
      // and the model a, b, the message says b was expected at index 1, not 2. The second loop
      // finds what the first cannot: with a, b in the file and a, b, c in the model, only c is
      // reported there.
      const strVector a = loaded.termMatrix.rowNames(), b = currentFit.termMatrix.rowNames();
      for (size_t i = 0; i < a.size(); ++i) {
        size_t j = 0;
        while (j < b.size() && !(b[j] == a[i])) ++j;
        if (j == b.size())
          DQK_ThrowException("neural net specified in file '%s' has input variable %s which is not in the current model",
                             p, a[i].c_str());
        if (j != i)
          DQK_ThrowException("neural net specified in file '%s' has input variables in the wrong order. Expected varible "
                             "%s at index %d not %d",
                             p, a[i].c_str(), (int)(i + 1), (int)(j + 1));
      }
      for (size_t j = 0; j < b.size(); ++j) {
        size_t i = 0;
        while (i < a.size() && !(a[i] == b[j])) ++i;
        if (i == a.size())
          DQK_ThrowException("current neural net has input variable %s which is not in the neural net specified in file '%s'",
                             b[j].c_str(), p);
      }
      if (loaded.responses.empty())
        DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
      if (currentFit.responses.empty())
        DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
      if (!(loaded.responses[0].name == currentFit.responses[0].name))
        DQK_ThrowException("current neural net has output variable %s, but the neural net specified in file '%s' has "
                           "output variable %s",
                           currentFit.responses[0].name.c_str(), p, loaded.responses[0].name.c_str());
      const bool mine = !currentFit.responses[0].levels.empty(), theirs = !loaded.responses[0].levels.empty();
      if (mine && !theirs)
        DQK_ThrowException("current neural net is a classification neural net, but the neural net specified in file "
                           "'%s' is not",
                           p);
      if (theirs && !mine)
        DQK_ThrowException("the neural net specified in file '%s' is a classification neural net, but current neural "
                           "net is not ",
                           p);
    }
    currentFit = loaded;
    // The method set on this node wins over the one stored in the document.
    currentFit.trainMethod = trainingMethod;
    lastFit.erase(false);
    prevDev = DQKObj::getDoubleNaN();
    trainDev = validateDev = 0;
    savedFit.erase(false);
    if (epoch > 0) note("epoch %d: loaded neural net fit from file '%s'", epoch, p);
    return true;
  } catch (const DQKException& e) {
    addError(what(e));
    return false;
  }
}

// Renders the chosen fit completely in memory and throws on failure, so getProperty never hands
// out part of a document.
std::string DQKProcNeuNet::document() {
  NeuNetFit& f = finalModel == 2 ? lastFit : finalModel == 3 ? currentFit : bestFit;
  if (!hasNetwork(f)) DQK_ThrowException("there is not a valid neural net fit");
  std::ostringstream os;
  f.getXML(os);
  if (!os.good()) DQK_ThrowException("failed to write XML file");
  return os.str();
}

void DQKProcNeuNet::saveFit(const char* path, DQKPropertyInfo* next) {
  const char* p = path ? path : "";
  if (!next) {
    // Nothing says which fit: the file is left as it is.
    return;
  }
  NeuNetFit* f;
  int from;
  // The property that follows the file name selects the fit: 1 is the best one, any other value
  // the most recent.
  if (next->getPropAsINT32() == 1) {
    if (!hasNetwork(bestFit)) DQK_ThrowException("a 'best' neural net fit does not exist yet");
    f = &bestFit;
    from = bestEpoch;
  } else {
    // As in endOfEpoch, lastFit is only a trial step while a halving is pending, so the accepted
    // fit is written instead.
    f = trainingMethod == 7 && halvings != 0 ? &savedFit : &lastFit;
    if (!hasNetwork(*f)) DQK_ThrowException("there is not a valid neural net fit");
    from = epoch;
  }
  std::ostringstream os;
  f->getXML(os);
  if (!os.good()) DQK_ThrowException("could not open file '%s'", p);
  char failure[1200];
  std::snprintf(failure, sizeof failure, "could not open file '%s'", p);
  dqkWriteFileAtomically(p, os.str(), failure);
  note("saved neural network from epoch %d to file '%s'", from, p);
}

void DQKProcNeuNet::setTrainingMethod(const char* name) {
  int code = -1;
  for (int i = 0; i < 11; ++i)
    if (name && stricmp(name, kMethods[i]) == 0) code = i;
  if (code < 0) return;  // not a method: nothing changes
  // Before training only the code is stored, and init applies it to the network.
  if (epoch == 0 || !hasNetwork(currentFit)) {
    trainingMethod = code;
    return;
  }
  // Cached gradients belong to conjugate gradient only and are dropped on leaving it.
  if (trainingMethod == 7 && code != 7) currentFit.eraseGradientCache();
  currentFit.SetMomentum(momentum);
  currentFit.m_dWeightDecay = weightDecay;
  currentFit.SetLearningRate(learningRate);
  trainingMethod = code;
  currentFit.trainMethod = code;
  note("epoch %d: changed the training method to %s", epoch, kMethods[code]);
  if (code == 7) {
    currentFit.cacheGradient();
    // One less than epoch, because with epoch itself the test in endOfEpoch would be 0 % 15 and
    // the gradient cached just above would be erased at once.
    cgRestartEpoch = epoch - 1;
  }
  // A pending halving is abandoned, so endOfEpoch goes back to counting epochs.
  halvings = 0;
}

// Perturbs the last accepted weights, not those currentFit has since been updated to: savedFit
// during a halving, lastFit otherwise. Without either network nothing happens. A percent of 5 is
// passed on as 0.05.
void DQKProcNeuNet::jitter(long percent) {
  bool applied = false;
  if (trainingMethod == 7 && halvings != 0) {
    if (hasNetwork(savedFit)) {
      lastFit = savedFit;
      currentFit = savedFit;
      applied = true;
    }
  } else if (hasNetwork(lastFit)) {
    currentFit = lastFit;
    applied = true;
  }
  if (!applied) return;
  currentFit.PerturbWeights((double)percent / 100);
  note("epoch %d: jittered weights by %d percent", epoch, (int)percent);
  if (trainingMethod == 7) {
    // The search direction was built for the old weights, so conjugate gradient starts again from
    // the perturbed ones.
    currentFit.eraseGradientCache();
    halvings = 0;
    cgRestartEpoch = epoch - 1;
  }
}

// Copies the weights of lastFit into an array supplied by the Java caller. Without a network the
// array keeps its contents and no error is raised.
void DQKProcNeuNet::copyWeights(DQKPropertyInfo* info) {
  jdoubleArray array = (jdoubleArray)info->getPropAsObject();
  JNIEnv* env = (JNIEnv*)info->getPropAsObjectEnv();
  if (!array || !env) return;
  // The object must be a Java double array: the array calls take no other
  // (a class that cannot be found leaves its exception to the Java caller).
  jclass doubles = env->FindClass("[D");
  if (!doubles || env->ExceptionCheck()) {
    setError("failed to get neural network weights");
    return;
  }
  const bool isDoubles = env->IsInstanceOf(array, doubles);
  env->DeleteLocalRef(doubles);
  if (!isDoubles) {
    setError("object to hold neural net weights is not a Java double array");
    return;
  }
  jdouble* elements = nullptr;
  try {
    elements = env->GetDoubleArrayElements(array, nullptr);
    if (!elements) DQK_ThrowException("failed to get neural network weights");
    const long length = (long)env->GetArrayLength(array);
    const long need = hasNetwork(lastFit) ? (long)lastFit.GetNumWeights() : 0;
    // Must come before GetWeights, which is given no length and would write past the end of a
    // short array.
    if (length < need)
      DQK_ThrowException("array of length %d to hold neural net weights should be at least %d", (int)length, (int)need);
    if (need > 0) lastFit.GetWeights(elements);
  } catch (const DQKException& e) {
    setError(what(e));
  } catch (...) {
    setError("failed to get neural network weights");
  }
  // Mode 0 copies the values back to the Java array and frees the buffer. It stands after the
  // handlers so that the elements are also released when a check above has thrown.
  if (elements) env->ReleaseDoubleArrayElements(array, elements, 0);
}

void DQKProcNeuNet::setProperty(DQKPropertyInfo* info) {
  long v;
  try {
    if (info->isPropName("model.krml")) {
      // The reader's reason, when it refused the document, goes with the error.
      specRefusal.clear();
      try {
        MiningModel spec(info->getPropAsString());
        if (!spec.valid(false)) DQK_ThrowException("invalid model specification");
        setModel(spec);
      } catch (const DQKException& e) {
        const std::string why = e.error ? e.error : "";
        // Kept as well as reported, so that init can refuse to run. The reason is appended only if
        // it says more than the general text.
        specRefusal = "invalid model specification";
        if (!why.empty() && why != specRefusal) specRefusal += ": " + why;
        addError(specRefusal.c_str());
      }
    } else if (info->isPropName("save.NeuNet.fit")) {
      saveFit(info->getPropAsString(), info->getNextProp());
    } else if (info->isPropName("load.NeuNet.fit")) {
      if (loadAndValidate(info->getPropAsString())) {
        // The loaded network has no gradient history, so the cache, a pending halving and the
        // restart phase are all reset.
        if (trainingMethod == 7) {
          currentFit.eraseGradientCache();
          halvings = 0;
          cgRestartEpoch = epoch - 1;
        }
        // The count of this run goes on; the one that came with the document is replaced.
        currentFit.epochCount = (unsigned long)epoch;
        currentFit.beginEpoch();
      }
    } else if (info->isPropName("epochs")) {
      if (!wholeSetting(info, "epochs", &v)) return;
      maxEpochs = (int)v;
      if (hasNetwork(currentFit) && epoch != 0) note("epoch %d: changed the epoch limit to %d", epoch, maxEpochs);
    } else if (info->isPropName("accuracy")) {
      accuracy = info->getPropAsDouble();
      if (hasNetwork(currentFit) && epoch > 0) note("epoch %d: changed the convergence tolerance to %.5g", epoch, accuracy);
    } else if (info->isPropName("hidden.layers")) {
      if (!wholeSetting(info, "hidden.layers", &v)) return;
      hiddenLayers = (int)v;
    } else if (info->isPropName("nodes.per.layer")) {
      if (!wholeSetting(info, "nodes.per.layer", &v)) return;
      nodesPerLayer = (int)v;
    } else if (info->isPropName("learning.rate")) {
      const double r = info->getPropAsDouble();
      // Before a network exists any value is stored, and init replaces one that is out of range.
      if (hasNetwork(currentFit) && !(r > 0 && r <= 1)) {
        // the network would take it at once (NaN makes every weight NaN):
        // the rate in use stays, and the user is told
        char msg[160];
        std::snprintf(msg, sizeof msg, "learning.rate %.5g is not above 0 and at most 1; the learning rate stays %.5g",
                      r, learningRate);
        addWarning(msg);
        return;
      }
      learningRate = r;
      if (hasNetwork(currentFit)) {
        currentFit.SetLearningRate(learningRate);
        if (epoch > 0) note("epoch %d: changed the learning rate to %.5g", epoch, learningRate);
      }
    } else if (info->isPropName("momentum")) {
      const double m = info->getPropAsDouble();
      if (hasNetwork(currentFit) && !(m >= 0 && m <= 1)) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "momentum %.5g is not between 0 and 1; the momentum stays %.5g", m, momentum);
        addWarning(msg);
        return;
      }
      momentum = m;
      if (hasNetwork(currentFit)) {
        currentFit.SetMomentum(momentum);
        if (epoch > 0) note("epoch %d: changed the momentum to %.5g", epoch, momentum);
      }
    } else if (info->isPropName("weight.decay")) {
      const double d = info->getPropAsDouble();
      if (hasNetwork(currentFit) && !(d >= 0 && d <= 1)) {
        // during training the value in use stays, and the user is told
        char msg[160];
        std::snprintf(msg, sizeof msg, "weight.decay %.5g is not between 0 and 1; the weight decay stays %.5g", d,
                      weightDecay);
        addWarning(msg);
        return;
      }
      weightDecay = d;
      if (hasNetwork(currentFit)) {
        // Turns 0 into 1 before the value reaches the network.
        keepWeights();
        currentFit.m_dWeightDecay = weightDecay;
        if (epoch > 0) note("epoch %d: changed the weight decay to %.5g", epoch, weightDecay);
      }
    } else if (info->isPropName("validation.percent")) {
      if (!wholeSetting(info, "validation.percent", &v)) return;
      validationPercent = v < 0 ? 0 : v > 50 ? 50 : v;
    } else if (info->isPropName("training.method")) {
      setTrainingMethod(info->getPropAsString());
    } else if (info->isPropName("seed")) {
      if (!wholeSetting(info, "seed", &v)) return;
      seed = v;
    } else if (info->isPropName("final.model")) {
      const long f = info->getPropAsINT32();
      // 3 is not accepted here; it can be chosen only through user.stop, which also names the file
      // to load.
      finalModel = f == 1 || f == 2 ? (int)f : 1;
    } else if (info->isPropName("user.stop")) {
      // Only sets the flag: the current pass runs to its end, and endOfEpoch then stops the node.
      userStop = true;
      const long f = info->getPropAsINT32();
      finalModel = f >= 1 && f <= 3 ? (int)f : 1;
      if (f == 3) {
        DQKPropertyInfo* next = info->getNextProp();
        const char* file = next ? next->getPropAsString() : nullptr;
        if (!file || !*file)
          addError("missing neural network configuation file");
        else
          loadAndValidate(file);
      }
    } else if (info->isPropName("get.current.weights")) {
      copyWeights(info);
    } else if (info->isPropName("jitter.weights")) {
      if (!wholeSetting(info, "jitter.weights", &v)) return;
      jitter(v);
    } else if (info->isPropName("progress.notification")) {
      if (!wholeSetting(info, "progress.notification", &v)) return;
      progressInterval = (int)v;
    } else {
      DQKProcModel::setProperty(info);
    }
  } catch (const DQKException& e) {
    addError(what(e));
  }
}

void DQKProcNeuNet::getProperty(DQKPropertyInfo* info) {
  const double nan = DQKObj::getDoubleNaN();
  if (info->isPropName("fitted.model.pmml")) {
    // The whole document or no text at all.
    std::string text;
    try {
      text = document();
    } catch (const DQKException& e) {
      addError(what(e));
      text.clear();
    } catch (...) {
      addError("failed to write XML file");
      text.clear();
    }
    info->setPropAsString(text.c_str());
  } else if (info->isPropName("data.pass.count")) {
    info->setPropAsINT32(epoch + 1);
  } else if (info->isPropName("user.stop")) {
    info->setPropAsINT32(userStop ? 1 : 0);
  } else if (info->isPropName("epoch")) {
    info->setPropAsINT32(epoch);
  } else if (info->isPropName("epoch.dev")) {
    // Mean deviance per training row. endOfEpoch clears the count after the callback, so between
    // passes and after the end of training this is NaN.
    info->setPropAsDouble(trainRows != 0 && epoch != 0 ? trainDev / (double)trainRows : nan);
  } else if (info->isPropName("epoch.validate.dev")) {
    // Without a validation share endOfEpoch copies the training sums, so during the callback of a
    // counted epoch this equals epoch.dev.
    info->setPropAsDouble(epoch == 0 ? nan : validateRows == 0 ? 0 : validateDev / (double)validateRows);
  } else if (info->isPropName("epoch.best.weights")) {
    info->setPropAsINT32(bestEpoch);
  } else if (info->isPropName("number.weights")) {
    info->setPropAsINT32(hasNetwork(currentFit) ? currentFit.GetNumWeights() : 0);
  } else if (info->isPropName("epoch.accuracy") || info->isPropName("epoch.delta.dev")) {
    // These two names are recognised but carry no value in this node.
    info->setPropAsDouble(nan);
  } else if (info->isPropName("search.complete")) {
    info->setPropAsINT32(searchComplete ? 1 : 0);
  } else {
    DQKProcModel::getProperty(info);
  }
}
