// Networks from damaged or hand-written files and awkward settings: ids the
// file makes up survive a copy, counts a file cannot hold are refused
// before anything is built for them, values that are not finite reach the
// C export as C constants, networks the generated loop cannot compute are
// refused, and an evolutionary epoch with an empty population trains on.
// Hand computations of a small batch epoch close the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "mining/neunet/neunet.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/special_files.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
std::string Text(NeuNet& net) {
  std::stringstream s;
  s << net;
  return s.str();
}
// The export's text without its "** Date:" line: two exports a second
// apart differ only there.
std::string Undated(const std::string& t) {
  std::size_t at = t.find("** Date:");
  if (at == std::string::npos) return t;
  std::size_t end = t.find('\n', at);
  return t.substr(0, at) + (end == std::string::npos ? "" : t.substr(end + 1));
}
std::string Replace(std::string t, const std::string& from, const std::string& to) {
  const size_t k = t.find(from);
  EXPECT_NE(k, std::string::npos) << from;
  if (k != std::string::npos) t.replace(k, from.size(), to);
  return t;
}
std::vector<double> Weights(NeuNet& net) {
  std::vector<double> w(net.GetNumWeights());
  net.GetWeights(w.data());
  return w;
}
std::vector<double> Outputs(NeuNet& net, std::vector<double> in) {
  std::vector<double> out(net.m_nNumOutputNeurons);
  net.CalculateOutputs(in.data(), out.data());
  return out;
}
// A 2-2-1 network with weights on a grid that the file's digits carry exactly.
void Small(NeuNet& net) {
  int sizes[] = {2, 2, 1};
  net.BuildLayeredNet(3, sizes);
  const double w[] = {0.25, -0.5, 0.125, -0.75, 0.375, 0.5, 0.625, -0.25, 0.0625};
  net.SetWeights(w);
}

// Compile an exported network with a driver and evaluate it on the inputs.
std::vector<double> Compiled(const std::string& dir, int nIn, int nOut, const std::vector<std::vector<double>>& in) {
  std::ofstream d(dir + "/driver.c");
  d << "#include <stdio.h>\n#include \"net.c\"\nint main(void){double in[" << nIn << "],out[" << nOut
    << "];int i;while(1){for(i=0;i<" << nIn << ";i++)if(scanf(\"%lf\",&in[i])!=1)return 0;"
    << "eval_net(in,out);for(i=0;i<" << nOut << ";i++)printf(\"%.17g\\n\",out[i]);}}\n";
  d.close();
  std::ofstream data(dir + "/in.txt");
  data.precision(17);
  for (auto& r : in)
    for (double v : r) data << v << "\n";
  data.close();
  const std::string cmd = "gcc -std=c99 -Wall -Werror -Wno-unused-function -o " + dir + "/driver " + dir +
                          "/driver.c -lm && " + dir + "/driver < " + dir + "/in.txt > " + dir + "/out.txt";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream o(dir + "/out.txt");
  std::vector<double> r;
  for (std::string v; o >> v;) r.push_back(std::strtod(v.c_str(), nullptr));  // strtod reads nan and inf
  return r;
}
}  // namespace

TEST(NeuNetHostileFiles, MadeUpIdsSurviveACopy) {
  // Ids the file gives replace the neurons' own: negative, huge, repeated,
  // the bias neuron's.  The reader accepts them; a copy of the network
  // must still follow the connections neuron by neuron.
  NeuNet a;
  Small(a);
  const std::string t = Text(a);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"negative", Replace(t, "Neuron(5)", "Neuron(-7)")},
      {"huge", Replace(t, "Neuron(5)", "Neuron(2000000000)")},
      {"repeated", Replace(t, "Neuron(5)", "Neuron(3)")},
  };
  for (const auto& k : cases) {
    std::istringstream in(k.text);
    NeuNet b;
    in >> b;
    ASSERT_FALSE(in.fail()) << k.what;
    NeuNet c(b);
    EXPECT_EQ(Weights(c), Weights(b)) << k.what;
    EXPECT_EQ(Outputs(c, {0.4, -1.5}), Outputs(b, {0.4, -1.5})) << k.what;
    NeuNet d;
    d = b;
    EXPECT_EQ(Outputs(d, {-0.3, 2.0}), Outputs(b, {-0.3, 2.0})) << k.what;
  }
}

TEST(NeuNetHostileFiles, CountsTheFileCannotHold) {
  // The older format builds each layer as its size is read: sizes whose
  // weights the rest of the file cannot hold, or beyond ten million
  // neurons, fail the stream before the layer is built.
  const struct {
    const char* text;
    int neurons;  // built before the refusal
  } cases[] = {
      {"[layers] 2 [layersizes] 10000 10000 [Weights] 1 2 3\n", 10000},
      {"[layers] 3 [layersizes] 3 2000000000 1\n", 3},
      {"[layers] 2 [layersizes] 20000000 1\n", 0},
      {"[layers] 2 [layersizes] 2 3", 2},
  };
  for (const auto& k : cases) {
    std::istringstream in(k.text);
    NeuNet net;
    in >> net;
    EXPECT_TRUE(in.fail()) << k.text;
    EXPECT_EQ(net.m_nNumNeurons, k.neurons) << k.text;
  }
  // A file that holds its weights still reads.
  std::istringstream ok("[layers] 2 [layersizes] 2 1 [Weights] 0.5 -1 2\n");
  NeuNet net;
  ok >> net;
  EXPECT_FALSE(ok.fail());
  EXPECT_EQ(Weights(net), (std::vector<double>{0.5, -1, 2}));
}

TEST(NeuNetHostileFiles, NumbersBeyond32Bits) {
  // Ids, connection sources and squash types are ints: larger numbers were
  // cut to 32 bits, so 4294967299 named neuron 3.  Now they fail the read.
  NeuNet a;
  Small(a);
  const std::string t = Text(a);
  const std::string cases[] = {
      Replace(t, "Neuron(5)", "Neuron(4294967301)"),
      Replace(t, "\t\t3 , 0.625 ,", "\t\t4294967299 , 0.625 ,"),
      Replace(t, "Nonlinearity= 2", "Nonlinearity= 4294967298"),
      Replace(t, "m_nNumNeurons= 5", "m_nNumNeurons= 4294967301"),
  };
  for (const std::string& k : cases) {
    std::istringstream in(k);
    NeuNet b;
    in >> b;
    EXPECT_TRUE(in.fail()) << k;
  }
}

TEST(NeuNetHostileExport, ValuesThatAreNotFinite) {
  // Weights and scale factors read as nan or inf are written as the C
  // mathematics header's constants: the source compiles and computes what
  // the library computes.
  NeuNet a;
  Small(a);
  const std::string t = Text(a);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"nan weight", Replace(t, "\t\t1 , -0.75 ,", "\t\t1 , nan ,")},
      {"inf weight", Replace(t, "\t\t1 , 0.25 ,", "\t\t1 , inf ,")},
      {"-inf weight", Replace(t, "\t\t3 , 0.625 ,", "\t\t3 , -inf ,")},
      {"inf data range", Replace(Replace(t, "DataMax= 1", "DataMax= inf"), "AutoScale= Off", "AutoScale= On")},
  };
  const std::string dir = vorel_test::scratch_dir("neunethostile");
  const std::string path = dir + "/net.c";
  const std::vector<std::vector<double>> inputs = {{0.4, -1.5}, {-2.0, 0.0}, {0.0, 0.0}, {3.0, 1.0}};
  for (const auto& k : cases) {
    std::istringstream in(k.text);
    NeuNet b;
    in >> b;
    ASSERT_FALSE(in.fail()) << k.what;
    std::vector<double> expect;
    for (auto& x : inputs)
      for (double v : Outputs(b, x)) expect.push_back(v);
    std::string p = path;
    ASSERT_TRUE(b.WriteNetAsCCode(p.data())) << k.what;
    const std::vector<double> got = Compiled(dir, 2, 1, inputs);
    ASSERT_EQ(got.size(), expect.size()) << k.what;
    for (size_t i = 0; i < got.size(); i++) {
      if (std::isnan(expect[i])) EXPECT_TRUE(std::isnan(got[i])) << k.what << " " << i;
      else EXPECT_NEAR(got[i], expect[i], 1e-10) << k.what << " " << i;
    }
  }
}

TEST(NeuNetHostileExport, NetworksTheLoopCannotCompute) {
  // The generated function computes neurons in id order from zeroed sums:
  // a neuron fed by itself or a later neuron (the library reads that
  // source's output of the previous pattern), softmax outputs feeding one
  // another, and softmax outputs outside a classification network are
  // refused, and no file is left.
  const std::string dir = vorel_test::scratch_dir("neunethostile");
  const std::string path = dir + "/refused.c";
  NeuNet a;
  Small(a);
  const std::string t = Text(a);
  {
    std::istringstream in(Replace(t, "\t\t3 , 0.625 ,", "\t\t5 , 0.625 ,"));  // the output from itself
    NeuNet b;
    in >> b;
    ASSERT_FALSE(in.fail());
    std::string p = path;
    EXPECT_FALSE(b.WriteNetAsCCode(p.data()));
  }
  {
    NeuNet b;
    b.BuildFullyConnectedNet(2, 1, 3);  // output 5 feeds 6 and 7
    b.SetClassification(true);
    std::string p = path;
    EXPECT_FALSE(b.WriteNetAsCCode(p.data()));
    NeuNet c;
    int sizes[] = {2, 2, 3};
    c.BuildLayeredNet(3, sizes);
    c.SetClassification(true);
    p = path;
    EXPECT_TRUE(c.WriteNetAsCCode(p.data()));  // the same outputs without such connections
    std::remove(path.c_str());
    c.m_bClassification = false;  // softmax outputs, but no softmax pass
    p = path;
    EXPECT_FALSE(c.WriteNetAsCCode(p.data()));
  }
  std::ifstream left(path);
  EXPECT_FALSE(left.good());
}

TEST(NeuNetHostileTraining, EmptyPopulations) {
  // An evolutionary epoch with a population below one keeps the network's
  // own weights as its one individual: no read outside the population, no
  // weights that never were an individual.
  for (int pop : {0, -3, 1}) {
    NeuNet net;
    Small(net);
    net.m_nGAPopSize = pop;
    double x0[] = {0.3, -0.6}, x1[] = {-1.2, 0.8}, t0[] = {0.9}, t1[] = {0.1};
    double* in[] = {x0, x1};
    double* tg[] = {t0, t1};
    const std::vector<double> before = Weights(net);
    const double start = net.MeasureError(in, tg, 2);
    for (int e = 0; e < 3; e++) EXPECT_EQ(net.TrainOneEpoch(in, tg, 2, 10), start) << pop;
    EXPECT_EQ(Weights(net), before) << pop;
    ASSERT_NE(net.m_pGA, nullptr);
    EXPECT_EQ(net.m_pGA->m_nPopSize, 1);
  }
  // The algorithm itself with no individuals does nothing at all.
  GA ga(0, 3, 1.0, 0.5, [](double*) { return 1.0; }, 0);
  ga.DoOneGeneration();
  double genes[3] = {7, 8, 9};
  ga.GetBestIndividual(genes);
  EXPECT_EQ(genes[0], 7);
}

TEST(NeuNetHandComputed, BatchBackpropagationAndRprop) {
  // A 2-2-1 logistic network, output scaled on a data range 0..1 (squared
  // error), three patterns; expected values worked by hand in NumPy: one
  // batch epoch of the delta rule (learning rate 0.1) and two of RPROP
  // (initial step 0.1; the second epoch grows the step where the slope
  // kept its sign and takes the last change back where it turned).
  double x[3][2] = {{0.3, -0.6}, {-1.2, 0.8}, {0.5, 0.5}}, t[3][1] = {{0.9}, {0.1}, {0.4}};
  double* in[] = {x[0], x[1], x[2]};
  double* tg[] = {t[0], t[1], t[2]};
  auto make = [](NeuNet& net) {
    Small(net);
    COutputNeuron* o = static_cast<COutputNeuron*>(net.GetNeuron(5));
    o->m_bAutoScale = 1;
    o->m_dDataMin = 0;
    o->m_dDataMax = 1;
  };
  {
    NeuNet net;
    make(net);
    EXPECT_NEAR(net.TrainOneEpoch(in, tg, 3, 3), 0.302664494115185, 1e-14);
    const double w[] = {0.2518476883073776, -0.5021951218921119, 0.12403102822322848,
                        -0.7504374140304021, 0.37568364410423694, 0.5000918157080428,
                        0.6241410301321697, -0.2570946986153265, 0.05594676959829985};
    const std::vector<double> got = Weights(net);
    for (int k = 0; k < 9; k++) EXPECT_NEAR(got[k], w[k], 1e-14) << k;
  }
  {
    NeuNet net;
    make(net);
    EXPECT_NEAR(net.TrainOneEpoch(in, tg, 3, 4), 0.302664494115185, 1e-14);
    EXPECT_NEAR(net.TrainOneEpoch(in, tg, 3, 4), 0.2733760349151514, 1e-14);
    const double w[] = {0.47, -0.72, -0.095, -0.97, 0.595, 0.5, 0.625, -0.47, -0.1575};
    const double step[] = {0.12, 0.12, 0.12, 0.12, 0.12, 0.05, 0.05, 0.12, 0.12};
    const std::vector<double> got = Weights(net);
    std::vector<double> steps;
    for (int id : {3, 4, 5}) {
      CHiddenNeuron* n = static_cast<CHiddenNeuron*>(net.GetNeuron(id));
      std::vector<double> r(n->m_nNumConnections);
      n->GetLearnRates(r.data());
      steps.insert(steps.end(), r.begin(), r.end());
    }
    for (int k = 0; k < 9; k++) {
      EXPECT_NEAR(got[k], w[k], 1e-14) << k;
      EXPECT_NEAR(steps[k], step[k], 1e-15) << k;
    }
  }
}

TEST(NeuNetHostileTraining, ConnectionsAddedToNeuronsDirectly) {
  // A connection added to a neuron directly is not in the builders' weight
  // count; the minimiser and genetic epochs sized their vectors by that
  // count and wrote the flat weight vector past their end.  Now they hold
  // every weight, and the error an epoch returns is that of the weights it
  // leaves.
  for (int method : {7, 8, 9, 10}) {
    NeuNet net;
    Small(net);
    net.m_nGAPopSize = 6;
    CHiddenNeuron* out = static_cast<CHiddenNeuron*>(net.GetNeuron(5));
    ASSERT_TRUE(out->AddForwardConnection(net.GetNeuron(1), 0.5, 0.1, 0, 0, 0, 0));
    ASSERT_EQ(net.GetNumWeights(), net.m_nNumWeights + 1);
    double x0[] = {0.3, -0.6}, x1[] = {-1.2, 0.8}, t0[] = {0.9}, t1[] = {0.1};
    double* in[] = {x0, x1};
    double* tg[] = {t0, t1};
    for (int e = 0; e < 3; e++) {
      const double err = net.TrainOneEpoch(in, tg, 2, method);
      EXPECT_NEAR(err, net.MeasureError(in, tg, 2), 1e-9 * std::max(1.0, err)) << method;
    }
    for (double w : Weights(net)) EXPECT_TRUE(std::isfinite(w)) << method;
  }
}

TEST(NeuNetHostileExport, DevicesAndLinks) {
  // The export renamed its file over whatever the path named: a full
  // device became a plain file holding the C source and the export said
  // it succeeded; a link became a file.  Now a device is written in place
  // (a full one fails the export) and a link is followed.
  NeuNet net;
  Small(net);
  const std::string dir = vorel_test::scratch_dir("neunethostile");
  const std::string full = dir + "/full", null = dir + "/null";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 &&
      mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {  // devices of our own (needs root)
    std::string p = full;
    EXPECT_FALSE(net.WriteNetAsCCode(p.data()));
    p = null;
    EXPECT_TRUE(net.WriteNetAsCCode(p.data()));
    for (const std::string& d : {full, null}) {
      struct stat st;
      ASSERT_EQ(lstat(d.c_str(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode)) << d;
    }
  }
  const std::string real = dir + "/net.c", link = dir + "/link.c";
  { std::ofstream(real) << "old"; }
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  std::string p = link;
  ASSERT_TRUE(net.WriteNetAsCCode(p.data()));
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Compiled(dir, 2, 1, {{0.4, -1.5}}), Outputs(net, {0.4, -1.5}));
  // A link to a file not there yet made a plain file in the link's place;
  // now the file it names is made.  A FIFO gets the source, and a link
  // into a folder where no file can be made fails with its file unchanged.
  const std::string source = Undated(vorel_test::file_text(real));
  ASSERT_EQ(symlink("later.c", (dir + "/dangling.c").c_str()), 0);
  p = dir + "/dangling.c";
  EXPECT_TRUE(net.WriteNetAsCCode(p.data()));
  EXPECT_TRUE(vorel_test::is_link(p));
  EXPECT_EQ(Undated(vorel_test::file_text(dir + "/later.c")), source);
  {
    vorel_test::fifo_reader reader(dir + "/fifo");
    ASSERT_TRUE(reader.ok());
    p = dir + "/fifo";
    EXPECT_TRUE(net.WriteNetAsCCode(p.data()));
    EXPECT_EQ(Undated(reader.text()), source);
  }
  vorel_test::read_only_dir ro(dir + "/ro", "old");
  if (ro.ok()) {
    ASSERT_EQ(symlink(ro.file().c_str(), (dir + "/into.c").c_str()), 0);
    p = dir + "/into.c";
    EXPECT_FALSE(net.WriteNetAsCCode(p.data()));
    EXPECT_TRUE(vorel_test::is_link(p));
    EXPECT_EQ(vorel_test::file_text(ro.file()), "old");
  }
}
