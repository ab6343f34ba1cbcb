// Reads network files whose numbers are replaced by hostile values, lines
// dropped or the text cut, then evaluates and exports each network that
// reads.  Build against the address-checked library and run:
//   g++ -std=c++20 -g -fsanitize=address -I. bench/kit_user/netfile_fuzz.cc \
//       -Lbuild-asan -lneunet -Wl,-rpath,$PWD/build-asan -o /tmp/netfuzz && /tmp/netfuzz
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "mining/neunet/neunet.h"

int main() {
  NeuNet a;
  int sizes[] = {2, 3, 1};
  a.BuildLayeredNet(3, sizes);
  std::stringstream s;
  s << a;
  const std::string text = s.str();
  std::vector<std::string> cases;
  const char* values[] = {"-1", "0", "7", "99", "1000000000", "2147483648", "-2147483649", "nan", "inf", "1e308", "x"};
  std::regex number("-?[0-9][0-9.e+-]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    for (const char* v : values)
      cases.push_back(text.substr(0, it->position()) + v + text.substr(it->position() + it->length()));
  for (size_t at = 0; (at = text.find('\n', at + 1)) != std::string::npos;) {
    size_t next = text.find('\n', at + 1);
    if (next == std::string::npos) break;
    cases.push_back(text.substr(0, at) + text.substr(next));  // one line dropped
    cases.push_back(text.substr(0, at));                      // cut
  }
  const char* old[] = {"[layers] 3 [layersizes] 2 2 1 [layertypes] 2 9\n[Weights] 0.5 -0.25 0.125 1 2 3 0.75 -0.5 0.25\n",
                       "[layers] 3 [layersizes] 2 100000 1\n[Weights] 1\n",
                       "[layers] 3 [layersizes] 2 -2 1\n[Weights] 1\n",
                       "[layers] 1000 [layersizes] 1\n"};
  for (const char* o : old) cases.push_back(o);
  int read = 0;
  for (const std::string& c : cases) {
    std::istringstream in(c);
    NeuNet b;
    in >> b;
    if (in.fail() || b.m_nNumInputNeurons <= 0 || b.m_nNumOutputNeurons <= 0) continue;
    ++read;
    std::vector<double> x(b.m_nNumInputNeurons, 0.5), y(b.m_nNumOutputNeurons);
    b.CalculateOutputs(x.data(), y.data());
    char path[] = "/tmp/netfuzz.c";
    b.WriteNetAsCCode(path);
  }
  std::printf("%zu cases, %d read\n", cases.size(), read);
  std::remove("/tmp/netfuzz.c");
}
