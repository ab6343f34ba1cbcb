// The neural-network training node over backing-file buffers: the held-out
// share (80 stores 50, a 7-row chunk at 50 holds out 3, the same rows each
// epoch), method names without regard to case, the stop and final-model
// values, a fit saved and loaded back (the document whole or not at all,
// a document told from a file name by its content) and the weights copied
// into a Java array through the three JNI calls.
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "DQKProcNeuNet.h"
#include "node_test_util.h"

#include <jni.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
MiningModel describe() {
  MiningModel m;
  strVector names{String("x1"), String("x2")};
  m.termMatrix = TMatrix<long>(2, 2, names, names);
  m.termMatrix.set(0);
  m.termMatrix(0, 0) = m.termMatrix(1, 1) = 1;
  m.variableStats = TMatrix<double>(2, 4);
  m.variableStats(0, 0) = 0, m.variableStats(0, 1) = 10;
  m.variableStats(1, 0) = -3, m.variableStats(1, 1) = 1;
  FactorInfo y;
  y.name = "y";
  m.responses.push_back(y);
  m.responseStats = TMatrix<double>(1, 4);
  m.responseStats(0, 0) = -2, m.responseStats(0, 1) = 6;
  return m;
}

std::string tempPath(const char* what) {
  return "/tmp/dqk_neunet_" + std::string(what) + "_" + std::to_string(getpid()) + "_" + std::to_string(rand());
}

// Rows (x1, x2, y) with y = 0.5 x1 - x2 + 1, as big-endian doubles.
std::string writeRows(long n) {
  std::string path = tempPath("rows");
  std::ofstream f(path, std::ios::binary);
  for (long i = 0; i < n; ++i) {
    const double x1 = (double)(i % 10), x2 = -3 + 0.25 * (double)(i % 16);
    for (double x : {x1, x2, 0.5 * x1 - x2 + 1}) {
      uint64_t b;
      std::memcpy(&b, &x, 8);
      for (int k = 0; k < 8; ++k) f.put((char)(b >> (56 - 8 * k)));
    }
  }
  return path;
}

// What each end of an epoch saw (recorded from the progress callback).
DQKProcNeuNet* watched = nullptr;
std::vector<std::pair<int64_t, int64_t>> seen;  // (validation rows, training rows)
void record(int) {
  if (watched) seen.push_back({watched->validateRows, watched->trainRows});
}

struct Training {
  DQKProcNeuNet node;
  std::string error;
  std::vector<std::string> messages;
  // `configure` sets properties before init.
  template <class F> Training(long rows, long chunk, F configure) {
    std::string path = writeRows(rows);
    DQKBackingFileBuf buf;
    buf.setNumRows(chunk);
    buf.setNumColumns(3);
    buf.setColumnName(0, "x1");
    buf.setColumnName(1, "x2");
    buf.setColumnName(2, "y");
    buf.setBackingFileName(path.c_str());
    buf.setBackingFileTotalRows(rows);
    set(&node, "num.rows", (double)chunk);
    node.setModel(describe());
    set(&node, "seed", 17.0);
    configure(node);
    node.setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(&node);
    watched = &node;
    seen.clear();
    DQKProc::setCallbackHandler(record);
    pipe.init();
    pipe.execute(100000);
    DQKProc::setCallbackHandler(nullptr);
    watched = nullptr;
    error = node.getError() ? node.getError() : "";
    for (long i = 0; i < node.getNumMessages(); ++i) messages.push_back(node.getMessage(i));
    unlink(path.c_str());
  }
};

double number(DQKObj* o, const char* name) {
  Prop p(name);
  o->getProperty(&p);
  return p.num;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(NeuNetNode, HeldOutRows) {
  // 80 stores 50; a chunk of 7 rows at 50 % holds out floor(3.5) = 3.
  Training r(14, 7, [](DQKProcNeuNet& n) {
    set(&n, "validation.percent", 80.0);
    set(&n, "epochs", 3.0);
  });
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.node.validationPercent, 50);
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& s : seen) EXPECT_EQ(s, std::make_pair((int64_t)6, (int64_t)8));
  EXPECT_EQ(r.node.epoch, 3);
  // The draw: k training rows of 0 .. 6, the other 3 ascending, all distinct;
  // the same seed gives the same rows (every epoch holds out the same rows).
  std::vector<long> t1, v1, t2, v2;
  const uint32_t next = DQKProcNeuNet::sampleTrainingRows(7, 4, t1, v1, 17);
  EXPECT_EQ(DQKProcNeuNet::sampleTrainingRows(7, 4, t2, v2, 17), next);
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(v1, v2);
  ASSERT_EQ(v1.size(), 3u);
  EXPECT_TRUE(std::is_sorted(v1.begin(), v1.end()));
  std::set<long> all(t1.begin(), t1.end());
  all.insert(v1.begin(), v1.end());
  EXPECT_EQ(all.size(), 7u);
  EXPECT_EQ(*all.rbegin(), 6);
}

TEST(NeuNetNode, PropertiesAndDefaults) {
  DQKProcNeuNet n;
  EXPECT_TRUE(std::isnan(number(&n, "epoch.validate.dev")));
  const struct {
    const char* name;
    int code;
  } methods[] = {{"RPROP", 4}, {"conjugategradient", 7}, {"Online", 0}, {"no-such-method", 0}};
  for (const auto& m : methods) {
    set(&n, "training.method", std::string(m.name));
    EXPECT_EQ(n.trainingMethod, m.code) << m.name;
  }
  for (double f : {3.0, 7.0}) {
    set(&n, "final.model", f);
    EXPECT_EQ(n.finalModel, 1);
  }
  set(&n, "final.model", 2.0);
  EXPECT_EQ(n.finalModel, 2);
  set(&n, "user.stop", 3.0);  // no file name follows
  EXPECT_STREQ(n.getError(), "missing neural network configuation file");
  EXPECT_TRUE(n.userStop);
  // A new node: 100 epochs of rprop, no hidden layer, rate 0.001.
  Training r(10, 5, [](DQKProcNeuNet&) {});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.node.epoch, 100);
  EXPECT_EQ(r.node.trainingMethod, 4);
  EXPECT_EQ(r.node.hiddenLayers, 0);
  EXPECT_DOUBLE_EQ(r.node.learningRate, 0.001);
  EXPECT_EQ(number(&r.node, "search.complete"), 1);
  EXPECT_EQ(number(&r.node, "data.pass.count"), 101);
  // A network without hidden layers is a fit like any other: its document
  // loads back with the same weights.
  const std::string doc = getText(&r.node, "fitted.model.pmml");
  ASSERT_FALSE(doc.empty());
  DQKProcNeuNet m;
  m.setModel(describe());
  EXPECT_TRUE(m.loadAndValidate(doc.c_str())) << (m.getError() ? m.getError() : "");
  EXPECT_EQ(m.currentFit.GetNumWeights(), r.node.bestFit.GetNumWeights());
}

TEST(NeuNetNode, SaveAndLoad) {
  Training r(20, 8, [](DQKProcNeuNet& n) {
    set(&n, "epochs", 4.0);
    set(&n, "hidden.layers", 1.0);
    set(&n, "nodes.per.layer", 3.0);
  });
  ASSERT_EQ(r.error, "");
  const std::string doc = getText(&r.node, "fitted.model.pmml");
  ASSERT_FALSE(doc.empty());
  // Saving the best fit: a whole document, which xmllint accepts.
  const std::string path = tempPath("fit");
  {
    Prop which("which");
    which.num = 1;
    struct Link : Prop {
      Prop* nx;
      Link(const char* n, Prop* x) : Prop(n), nx(x) {}
      DQKPropertyInfo* getNextProp() override { return nx; }
    } save("save.NeuNet.fit", &which);
    save.text = path;
    r.node.setProperty(&save);
  }
  EXPECT_EQ(slurp(path), doc);
  EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
  // Loaded back (from the file, and from the text itself), the weights are
  // those of the best fit to the document's precision.
  std::vector<double> best((size_t)r.node.bestFit.GetNumWeights());
  r.node.bestFit.GetWeights(best.data());
  for (const std::string& source : {path, doc}) {
    DQKProcNeuNet m;
    m.setModel(describe());
    ASSERT_TRUE(m.loadAndValidate(source.c_str())) << (m.getError() ? m.getError() : "");
    std::vector<double> w((size_t)m.currentFit.GetNumWeights());
    ASSERT_EQ(w.size(), best.size());
    m.currentFit.GetWeights(w.data());
    for (size_t k = 0; k < w.size(); ++k) EXPECT_NEAR(w[k], best[k], 1e-9 * (1 + std::fabs(best[k]))) << k;
  }
  // Nothing to write: an existing file keeps its bytes.
  {
    { std::ofstream(path) << "kept"; }
    DQKProcNeuNet fresh;
    Prop which("which");
    which.num = 1;
    struct Link : Prop {
      Prop* nx;
      Link(const char* n, Prop* x) : Prop(n), nx(x) {}
      DQKPropertyInfo* getNextProp() override { return nx; }
    } save("save.NeuNet.fit", &which);
    save.text = path;
    fresh.setProperty(&save);
    EXPECT_STREQ(fresh.getError(), "a 'best' neural net fit does not exist yet");
    EXPECT_EQ(slurp(path), "kept");
  }
  // A text that is not a document names a file, which must exist.
  DQKProcNeuNet m;
  EXPECT_FALSE(m.loadAndValidate("no-such-fit.xml"));
  EXPECT_STREQ(m.getError(), "could not instantiate a valid neural net object from file 'no-such-fit.xml'");
  // A failed save leaves no file and reports the name.
  {
    Prop which("which");
    which.num = 1;
    struct Link : Prop {
      Prop* nx;
      Link(const char* n, Prop* x) : Prop(n), nx(x) {}
      DQKPropertyInfo* getNextProp() override { return nx; }
    } save("save.NeuNet.fit", &which);
    save.text = "/nonexistent-dir/fit.xml";
    r.node.setProperty(&save);
    EXPECT_STREQ(r.node.getError(), "could not open file '/nonexistent-dir/fit.xml'");
  }
  unlink(path.c_str());
}

namespace {
// A Java double array seen through a JNI table holding only the calls the
// node makes: the class of double arrays, whose instances are the objects
// marked as such, and the three array calls.
struct FakeArray {
  std::vector<double> values;
  int gets = 0, releases = 0;
} array;
int doubles_class, a_double_array, another_object;
jclass JNICALL findClass(JNIEnv*, const char* name) {
  return std::strcmp(name, "[D") == 0 ? (jclass)&doubles_class : nullptr;
}
jboolean JNICALL exceptionCheck(JNIEnv*) { return JNI_FALSE; }
jboolean JNICALL isInstanceOf(JNIEnv*, jobject o, jclass c) {
  return c == (jclass)&doubles_class && o == (jobject)&a_double_array;
}
void JNICALL deleteLocalRef(JNIEnv*, jobject) {}
jdouble* JNICALL getElements(JNIEnv*, jdoubleArray, jboolean* copy) {
  if (copy) *copy = JNI_TRUE;
  ++array.gets;
  return new jdouble[array.values.size()]();  // a copy, as a VM may hand out
}
jsize JNICALL getLength(JNIEnv*, jarray) { return (jsize)array.values.size(); }
void JNICALL releaseElements(JNIEnv*, jdoubleArray, jdouble* e, jint mode) {
  ++array.releases;
  if (mode == 0) std::copy(e, e + array.values.size(), array.values.begin());
  delete[] e;
}

struct ObjectProp : Prop {
  JNIEnv* env;
  void* object;
  ObjectProp(JNIEnv* e, void* o) : Prop("get.current.weights"), env(e), object(o) {}
  void* getPropAsObject() override { return object; }
  void* getPropAsObjectEnv() override { return env; }
};
}  // namespace

TEST(NeuNetNode, CurrentWeightsIntoJavaArray) {
  JNINativeInterface_ table;
  std::memset(&table, 0, sizeof table);
  table.GetDoubleArrayElements = getElements;
  table.GetArrayLength = getLength;
  table.ReleaseDoubleArrayElements = releaseElements;
  table.FindClass = findClass;
  table.ExceptionCheck = exceptionCheck;
  table.IsInstanceOf = isInstanceOf;
  table.DeleteLocalRef = deleteLocalRef;
  JNIEnv env;
  env.functions = &table;
  Training r(10, 5, [](DQKProcNeuNet& n) { set(&n, "epochs", 2.0); });
  ASSERT_EQ(r.error, "");
  const size_t nw = (size_t)r.node.lastFit.GetNumWeights();
  ASSERT_GT(nw, 1u);
  std::vector<double> expect(nw);
  r.node.lastFit.GetWeights(expect.data());
  // an object that is not a double array: an error, and no array call on it
  ObjectProp other(&env, &another_object);
  r.node.setProperty(&other);
  EXPECT_EQ(std::string(r.node.getError() ? r.node.getError() : ""),
            "object to hold neural net weights is not a Java double array");
  EXPECT_EQ(array.gets, 0);
  array.values.assign(nw - 1, -7.0);  // too short: an error, the elements still released
  ObjectProp short_(&env, &a_double_array);
  r.node.setProperty(&short_);
  EXPECT_EQ(std::string(r.node.getError() ? r.node.getError() : ""),
            "array of length " + std::to_string(nw - 1) + " to hold neural net weights should be at least " +
                std::to_string(nw));
  EXPECT_EQ(array.gets, 1);
  EXPECT_EQ(array.releases, 1);
  array.values.assign(nw + 1, -7.0);
  ObjectProp fits(&env, &a_double_array);
  r.node.setProperty(&fits);
  EXPECT_EQ(array.releases, 2);
  for (size_t k = 0; k < nw; ++k) EXPECT_EQ(array.values[k], expect[k]);
  ObjectProp none(&env, nullptr);  // no array: nothing happens
  r.node.setProperty(&none);
  EXPECT_EQ(array.gets, 2);
}

// Conjugate gradients: a worse epoch halves the step, reported with the
// rates 0.5 ... 0.03125 of a unit learning rate within one epoch number;
// a sixth worse epoch restarts the directions instead of halving again.
TEST(NeuNetNode, ConjugateGradientHalvings) {
  Training r(20, 8, [](DQKProcNeuNet& n) {
    set(&n, "epochs", 200.0);
    set(&n, "accuracy", 0.0);
    set(&n, "hidden.layers", 1.0);
    set(&n, "nodes.per.layer", 3.0);
    set(&n, "learning.rate", 1.0);
    set(&n, "seed", 39.0);
    set(&n, "training.method", std::string("conjugateGradient"));
  });
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.node.epoch, 200);
  std::vector<std::pair<int, double>> halving;  // (epoch, reported rate)
  for (const std::string& m : r.messages) {
    int e;
    double a, b, rate;
    if (std::sscanf(m.c_str(), "epoch %d: SSE %lg > %lg, learning rate %lg", &e, &a, &b, &rate) == 4) {
      EXPECT_GT(a, b) << m;
      halving.push_back({e, rate});
    }
  }
  int fullRuns = 0;
  for (size_t i = 0; i < halving.size(); ++i) {
    EXPECT_GE(halving[i].second, 0.03125);  // never a sixth halving
    if (halving[i].second != 0.5) continue;
    size_t k = 1;
    while (i + k < halving.size() && halving[i + k].first == halving[i].first && k < 5 &&
           halving[i + k].second == std::ldexp(1.0, -(int)k - 1))
      ++k;
    if (k == 5) ++fullRuns;
  }
  EXPECT_GE(fullRuns, 1);
}

namespace {
// The total sum of squares of the response of writeRows(n).
double totalSumOfSquares(long n) {
  std::vector<double> y;
  for (long i = 0; i < n; ++i) y.push_back(0.5 * (double)(i % 10) - (-3 + 0.25 * (double)(i % 16)) + 1);
  double mean = 0, ss = 0;
  for (double v : y) mean += v / (double)n;
  for (double v : y) ss += (v - mean) * (v - mean);
  return ss;
}

// describe() with the response's range covering the data (0.25 to 8.5).
MiningModel describeCovered() {
  MiningModel m = describe();
  m.responseStats(0, 0) = 0, m.responseStats(0, 1) = 9;
  return m;
}
}  // namespace

// With default settings the network learns: the weight-decay multiplier is
// 1 (weights kept as they are), and one hidden layer fits the linear
// response of 400 rows to a small part of its total sum of squares (a
// multiplier of 0 leaves it at the total sum of squares).  A multiplier of
// 0, which would wipe every weight each epoch, is taken as no decay, with
// a warning.
TEST(NeuNetNode, DefaultsLearn) {
  const double tss = totalSumOfSquares(400);
  auto layer = [](DQKProcNeuNet& n) {
    n.setModel(describeCovered());
    set(&n, "hidden.layers", 1.0);
    set(&n, "nodes.per.layer", 4.0);
  };
  Training plain(400, 100, layer);
  ASSERT_EQ(plain.error, "");
  EXPECT_EQ(plain.node.epoch, 100);
  EXPECT_EQ(plain.node.weightDecay, 1.0);
  EXPECT_EQ(plain.node.bestFit.m_dWeightDecay, 1.0);
  EXPECT_LT(plain.node.bestFit.m_dEpochError, 0.05 * tss) << tss;
  // The fit's accuracy is that of the error it records (a batch method).
  EXPECT_DOUBLE_EQ(plain.node.bestFit.accuracy,
                   std::max(0.0, 1 - plain.node.bestFit.m_dEpochError / plain.node.bestFit.nullDeviance));
  Training wiped(400, 100, [&layer](DQKProcNeuNet& n) {
    layer(n);
    set(&n, "weight.decay", 0.0);
  });
  ASSERT_EQ(wiped.error, "");
  EXPECT_EQ(wiped.node.weightDecay, 1.0);
  EXPECT_EQ(wiped.node.bestFit.m_dEpochError, plain.node.bestFit.m_dEpochError);
  EXPECT_NE(std::find(wiped.messages.begin(), wiped.messages.end(),
                      "weight.decay 0 would set every weight to 0 each epoch; using 1 (no decay)"),
            wiped.messages.end());
  // A real decay (a multiplier below 1) is kept.
  Training decayed(400, 100, [&layer](DQKProcNeuNet& n) {
    layer(n);
    set(&n, "weight.decay", 0.999);
  });
  EXPECT_EQ(decayed.node.weightDecay, 0.999);
  EXPECT_EQ(decayed.node.bestFit.m_dWeightDecay, 0.999);
}

// A weight decay outside 0 to 1 (or not a number) is refused at init with
// the property's name, and nothing is trained; during training such a value
// leaves the decay in use as it is, with a warning that names it.
TEST(NeuNetNode, WeightDecayOutOfRangeRefused) {
  for (double d : {-0.5, 1.5, std::nan("")}) {
    Training bad(40, 10, [d](DQKProcNeuNet& n) { set(&n, "weight.decay", d); });
    char want[160];
    std::snprintf(want, sizeof want, "weight.decay %.5g is not between 0 and 1", d);
    EXPECT_EQ(bad.error, want) << d;
    EXPECT_EQ(bad.node.epoch, 0) << d;
    EXPECT_TRUE(bad.node.isDone()) << d;
  }
  for (double d : {0.25, 1.0}) {
    Training good(40, 10, [d](DQKProcNeuNet& n) { set(&n, "weight.decay", d); });
    EXPECT_EQ(good.error, "") << d;
    EXPECT_EQ(good.node.bestFit.m_dWeightDecay, d) << d;
  }
  Training running(40, 10, [](DQKProcNeuNet& n) { set(&n, "weight.decay", 0.5); });
  ASSERT_EQ(running.error, "");
  running.node.clearMessages();
  set(&running.node, "weight.decay", 3.0);
  EXPECT_EQ(running.node.weightDecay, 0.5);
  EXPECT_EQ(running.node.currentFit.m_dWeightDecay, 0.5);
  ASSERT_EQ(running.node.getNumMessages(), 1);
  EXPECT_STREQ(running.node.getMessage(0), "weight.decay 3 is not between 0 and 1; the weight decay stays 0.5");
  EXPECT_EQ(running.node.getError(), nullptr);
}

// A model document the reader refuses: "model.krml" set before init leaves
// its reason for init, which trains nothing (not the model that was there
// before); a model set after it is trained; "load.NeuNet.fit" names the
// reader's reason in its error.
TEST(NeuNetNode, RefusedDocumentsSayWhy) {
  std::string deep = "<?xml version=\"1.0\"?>\n";
  for (long i = 0; i < 20000; ++i) deep += i == 0 ? "<KRML>" : "<a>";
  for (long i = 20000 - 1; i >= 0; --i) deep += i == 0 ? "</KRML>" : "</a>";
  const std::string reason = "the model document nests elements more than 10000 deep";
  Training spec(40, 10, [&deep](DQKProcNeuNet& n) { set(&n, "model.krml", deep); });
  EXPECT_EQ(spec.error, "invalid model specification: " + reason);
  EXPECT_EQ(spec.node.epoch, 0);
  EXPECT_TRUE(spec.node.isDone());
  Training again(40, 10, [&deep](DQKProcNeuNet& n) {
    set(&n, "model.krml", deep);
    n.setModel(describe());
  });
  EXPECT_EQ(again.error, "");
  EXPECT_GT(again.node.epoch, 0);
  set(&again.node, "load.NeuNet.fit", deep);
  // (the message names the document as its file and is cut to the kit's
  // message length, so only its start and end are compared)
  const std::string e = again.node.getError() ? again.node.getError() : "";
  const std::string start = "could not instantiate a valid neural net object from file '<?xml";
  EXPECT_TRUE(e.compare(0, start.size(), start) == 0 && e.size() > reason.size() &&
              e.compare(e.size() - reason.size(), reason.size(), reason) == 0)
      << e.substr(0, 80) << " ... " << e.substr(e.size() > 80 ? e.size() - 80 : 0);
}

namespace {
// An integer setting exactly as the engine hands it over (NA included).
struct Whole : Prop {
  long value;
  Whole(const char* name, long v) : Prop(name), value(v) {}
  long getPropAsINT32() override { return value; }
};
}  // namespace

// An integer setting given NA, or a value beyond 32 bits, was cut to 32
// bits: NA became 2^31 - 1 epochs (a run without end) or neurons a layer
// (memory until the system ended the session).  Now it is refused by name
// and init trains nothing; setting it again with a good value takes the
// refusal back; during training a warning says the value in use stays.
TEST(NeuNetNode, IntegerSettingsBeyond32BitsRefused) {
  const long NA = (long)0x7fffffff7fffffffLL;
  const struct {
    const char* name;
    long value;
    const char* error;
  } cases[] = {
      {"epochs", NA, "epochs NA is not a 32-bit integer"},
      {"nodes.per.layer", NA, "nodes.per.layer NA is not a 32-bit integer"},
      {"hidden.layers", 2147483648L, "hidden.layers 2147483648 is not a 32-bit integer"},
      {"seed", -(1L << 40), "seed -1099511627776 is not a 32-bit integer"},
      {"validation.percent", NA, "validation.percent NA is not a 32-bit integer"},
      {"progress.notification", 1L << 33, "progress.notification 8589934592 is not a 32-bit integer"},
  };
  for (const auto& k : cases) {
    Training bad(40, 10, [&k](DQKProcNeuNet& n) {
      Whole p(k.name, k.value);
      n.setProperty(&p);
    });
    EXPECT_EQ(bad.error, k.error) << k.name;
    EXPECT_EQ(bad.node.epoch, 0) << k.name;
  }
  Training again(40, 10, [](DQKProcNeuNet& n) {
    Whole p("epochs", NA), q("epochs", 3);
    n.setProperty(&p);
    n.setProperty(&q);
  });
  EXPECT_EQ(again.error, "");
  EXPECT_EQ(again.node.epoch, 3);
  again.node.clearMessages();
  Whole p("epochs", NA);
  again.node.setProperty(&p);
  EXPECT_EQ(again.node.maxEpochs, 3);
  ASSERT_EQ(again.node.getNumMessages(), 1);
  EXPECT_STREQ(again.node.getMessage(0), "epochs NA is not a 32-bit integer; it stays as it was");
  EXPECT_EQ(again.node.getError(), nullptr);
}

// A network whose weights an int cannot count is refused before anything
// is built (two inputs, one output, as `describe` has it).
TEST(NeuNetNode, NetworksBeyondTheWeightCountRefused) {
  const struct {
    double layers, perLayer;
    const char* error;
  } cases[] = {
      {1, 2e9, "a network of 1 hidden layers of 2000000000 neurons has 8000000001 weights, more than this machine can hold"},
      {3, 40000, "a network of 3 hidden layers of 40000 neurons has 3200240001 weights, more than this machine can hold"},
  };
  for (const auto& k : cases) {
    Training bad(20, 10, [&k](DQKProcNeuNet& n) {
      set(&n, "hidden.layers", k.layers);
      set(&n, "nodes.per.layer", k.perLayer);
    });
    EXPECT_EQ(bad.error, k.error);
    EXPECT_EQ(bad.node.epoch, 0);
  }
}

// During training a learning rate or momentum the node would refuse at
// init went straight into the network (NaN made every weight NaN at the
// next update); now the value in use stays, with a warning, as for the
// weight decay.
TEST(NeuNetNode, RatesOutOfRangeDuringTrainingRefused) {
  const struct {
    const char* name;
    double value;
    const char* warning;
  } cases[] = {
      {"learning.rate", std::nan(""), "learning.rate nan is not above 0 and at most 1; the learning rate stays 0.05"},
      {"learning.rate", -0.1, "learning.rate -0.1 is not above 0 and at most 1; the learning rate stays 0.05"},
      {"learning.rate", 0.0, "learning.rate 0 is not above 0 and at most 1; the learning rate stays 0.05"},
      {"momentum", std::nan(""), "momentum nan is not between 0 and 1; the momentum stays 0.25"},
      {"momentum", 1.5, "momentum 1.5 is not between 0 and 1; the momentum stays 0.25"},
  };
  for (const auto& k : cases) {
    Training running(40, 10, [](DQKProcNeuNet& n) {
      set(&n, "training.method", std::string("batch"));
      set(&n, "learning.rate", 0.05);
      set(&n, "momentum", 0.25);
    });
    ASSERT_EQ(running.error, "");
    running.node.clearMessages();
    set(&running.node, k.name, k.value);
    EXPECT_EQ(running.node.learningRate, 0.05) << k.name;
    EXPECT_EQ(running.node.momentum, 0.25) << k.name;
    NeuNetFit& f = running.node.currentFit;
    std::vector<double> rate(f.GetNumWeights()), mom(f.GetNumWeights()), last(f.GetNumWeights());
    int at = 0;
    for (::node<CNeuron*>* n = f.m_HiddenNeurons.GetFirstNode(); n; n = n->next) {
      CHiddenNeuron* h = static_cast<CHiddenNeuron*>(n->data);
      h->GetLearnRates(rate.data() + at);
      h->GetMomentums(mom.data() + at, last.data() + at, nullptr);
      at += h->m_nNumConnections;
    }
    for (::node<CNeuron*>* n = f.m_OutputNeurons.GetFirstNode(); n; n = n->next) {
      CHiddenNeuron* h = static_cast<CHiddenNeuron*>(n->data);
      h->GetLearnRates(rate.data() + at);
      h->GetMomentums(mom.data() + at, last.data() + at, nullptr);
      at += h->m_nNumConnections;
    }
    ASSERT_EQ(at, f.GetNumWeights());
    for (int i = 0; i < at; i++) {
      EXPECT_EQ(rate[i], 0.05) << k.name;
      EXPECT_EQ(mom[i], 0.25) << k.name;
    }
    ASSERT_EQ(running.node.getNumMessages(), 1) << k.name;
    EXPECT_STREQ(running.node.getMessage(0), k.warning);
    EXPECT_EQ(running.node.getError(), nullptr);
  }
}

// Saving a fit onto a device renamed a file over it: a full device was
// replaced by a plain file holding the document and the save said nothing;
// a link was replaced by a file and what it named kept its old bytes.  Now
// a device is written in place (a full one fails the save by name) and a
// link is followed.
TEST(NeuNetNode, SaveOntoDevicesAndLinks) {
  Training r(20, 8, [](DQKProcNeuNet& n) { set(&n, "epochs", 2.0); });
  ASSERT_EQ(r.error, "");
  const std::string doc = getText(&r.node, "fitted.model.pmml");
  const std::string dir = tempPath("dir");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  auto save = [&](const std::string& path) {
    r.node.clearMessages();
    Prop which("which");
    which.num = 1;
    Linked p("save.NeuNet.fit", &which);
    p.text = path;
    r.node.setProperty(&p);
    return std::string(r.node.getError() ? r.node.getError() : "");
  };
  // Devices of our own (a full one and a null one; making them needs root).
  const std::string full = dir + "/full", null = dir + "/null";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 &&
      mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(save(full), "could not open file '" + full + "'");
    EXPECT_EQ(save(null), "");
    for (const std::string& d : {full, null}) {
      struct stat st;
      ASSERT_EQ(lstat(d.c_str(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode)) << d;
    }
  }
  const std::string real = dir + "/real.xml", link = dir + "/link.xml";
  { std::ofstream(real) << "old"; }
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  EXPECT_EQ(save(link), "");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp(real), doc);
  std::system(("rm -rf " + dir).c_str());
}

// An epoch is a pass over the rows: more than one epoch needs an input that
// can be read again, and a buffer in memory is refused at init, before a
// row is read; a single epoch is one pass, which it gives.
TEST(NeuNetNode, EpochsOverABufferInMemory) {
  for (double epochs : {0.0, 2.0, 1.0}) {  // 0: the default of 100
    SCOPED_TRACE(epochs);
    DQKMemoryBuf buf;
    buf.setNumRows(10);
    buf.setNumColumns(3);
    buf.setColumnName(0, "x1");
    buf.setColumnName(1, "x2");
    buf.setColumnName(2, "y");
    buf.init();
    DQKProcNeuNet node;
    set(&node, "num.rows", 10.0);
    node.setModel(describe());
    if (epochs > 0) set(&node, "epochs", epochs);
    node.setInputBuf(0, &buf);
    node.init();
    EXPECT_EQ(node.getError() ? std::string(node.getError()) : std::string(), epochs == 1 ? "" : notReadAgain(0));
    EXPECT_EQ(node.getRowsDone(), 0);
  }
}
