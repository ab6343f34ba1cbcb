// oracle.h — runs a Python (NumPy/statsmodels/SciPy) script as a black-box
// oracle: the numbers go in a file named by argv[1], the script prints the
// expected numbers separated by blanks.
#ifndef VOREL_TEST_MINING_ORACLE_H
#define VOREL_TEST_MINING_ORACLE_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

inline std::vector<double> oracle(const std::string& script, const std::vector<double>& input,
                                  const std::string& scriptFile = "") {
  char dir[] = "/tmp/m86oracleXXXXXX";
  if (!mkdtemp(dir)) return {};
  std::string in = std::string(dir) + "/in.txt", py = std::string(dir) + "/s.py";
  {
    std::ofstream f(in);
    f.precision(17);
    for (double v : input) f << v << "\n";
  }
  std::string run = scriptFile;
  if (run.empty()) {
    std::ofstream f(py);
    f << "import sys\nimport numpy as np\nx = np.loadtxt(sys.argv[1], ndmin=1)\n" << script;
    run = py;
  }
  std::string cmd = "/usr/bin/python3 " + run + " " + in;
  std::vector<double> out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    double v;
    while (fscanf(p, "%lf", &v) == 1) out.push_back(v);
    pclose(p);
  }
  unlink(in.c_str());
  unlink(py.c_str());
  rmdir(dir);
  return out;
}

// A fixed pseudo-random sequence (a linear congruential generator), uniform on (0, 1).
struct TestRng {
  unsigned long s;
  explicit TestRng(unsigned long seed) : s(seed) {}
  double next() {
    s = s * 6364136223846793005UL + 1442695040888963407UL;
    return ((s >> 11) + 0.5) / 9007199254740992.0;
  }
};

#define EXPECT_REL(a, b, tol) EXPECT_NEAR((a), (b), (tol) * (1.0 + std::fabs(b)))

#endif
