/*
 * netfile.cpp — network text files: the writer of the network-file format
 * (magic line, date, three count lines, one block per neuron), its reader,
 * and the reader of the older word-oriented "[layers]" weights file.  Lines
 * are read whole with std::getline and parsed within their length; any
 * failure of a reader sets the stream's failbit.
 */
#include "mining/neunet/neunet.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
const char kMagic[] = "QwikNet V2.18 Network File";

// Skip white space (empty lines included) and read the rest of the line.
bool NextLine(std::istream& is, std::string& line) {
  is >> std::ws;
  if (!std::getline(is, line)) return false;
  // Files with CR LF line ends leave a '\r' at the end of each line, which would break exact
  // comparisons such as "On".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}
bool Starts(const std::string& s, const char* key) { return s.compare(0, std::strlen(key), key) == 0; }

// Read a line that must begin with key; the text after it goes to rest.
bool KeyLine(std::istream& is, const char* key, std::string* rest = nullptr) {
  std::string line;
  if (!NextLine(is, line) || !Starts(line, key)) return false;
  if (rest) *rest = line.substr(std::strlen(key));
  return true;
}
// A decimal integer an int can hold (ids, counts and types are ints: a
// larger one would name another neuron once cut to 32 bits).
bool ParseInt(const std::string& s, long* v) {
  // Text after the number is accepted, so "12)" from a "Neuron(12)" line and a whole connection
  // line both give their leading id. errno must be cleared first because strtol sets it on
  // overflow but does not reset it.
  const char* b = s.c_str();
  char* e = nullptr;
  errno = 0;
  *v = std::strtol(b, &e, 10);
  return e != b && errno != ERANGE && *v >= INT_MIN && *v <= INT_MAX;
}
// Here too parsing stops at the first character that doesn't belong to the number: " 0.5 , 0.1"
// gives 0.5. Text with no number at its start is an error.
bool ParseDouble(const std::string& s, double* v) {
  const char* b = s.c_str();
  char* e = nullptr;
  *v = std::strtod(b, &e);
  return e != b;
}
bool KeyInt(std::istream& is, const char* key, long* v) {
  std::string rest;
  return KeyLine(is, key, &rest) && ParseInt(rest, v);
}
bool KeyDouble(std::istream& is, const char* key, double* v) {
  std::string rest;
  return KeyLine(is, key, &rest) && ParseDouble(rest, v);
}
bool ReadAutoScale(std::istream& is, BOOL* on) {
  std::string rest;
  if (!KeyLine(is, "AutoScale=", &rest)) return false;
  size_t k = rest.find_first_not_of(" \t");
  std::string v = k == std::string::npos ? "" : rest.substr(k);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
  // Spaces around the value have been removed, but the case must match exactly; any other word
  // makes the read fail.
  if (v == "On") *on = 1;
  else if (v == "Off") *on = 0;
  else return false;
  return true;
}
// The neuron's id from its "Neuron(" line.
bool ReadHeader(std::istream& is, const char* type, int* id) {
  std::string rest;
  long v;
  if (!KeyLine(is, "Neuron(", &rest) || !ParseInt(rest, &v)) return false;
  *id = static_cast<int>(v);
  // The opening brace and the type line must follow directly. A neuron of another type fails here,
  // after its id has already been consumed.
  return KeyLine(is, "{") && KeyLine(is, type);
}
// Read lines up to and including one that begins with "}".
bool SkipBlock(std::istream& is) {
  std::string line;
  // Lines before the brace are skipped without a check, so a block may hold additional lines after
  // the expected ones.
  while (NextLine(is, line))
    if (Starts(line, "}")) return true;
  return false;
}
// The bytes left in a stream that can tell, or -1.
long long BytesLeft(std::istream& is) {
  if (is.eof()) return 0;
  const std::streampos here = is.tellg();
  if (here < 0) return -1;
  is.seekg(0, std::ios::end);
  const std::streampos end = is.tellg();
  // The read position has to be restored, as the caller goes on parsing from there. A stream that
  // cannot seek is cleared again, so that this query does not itself count as a read failure.
  is.seekg(here);
  if (end < 0 || !is) {
    is.clear();
    is.seekg(here);
    return -1;
  }
  return static_cast<long long>(end - here);
}
// The most neurons a network file may declare.
const long kMaxNeurons = 10000000;
// The false result lets callers fail in one expression: "return Fail(is), 0" sets the failbit and
// returns 0.
bool Fail(std::istream& is) {
  is.setstate(std::ios::failbit);
  return false;
}
}  // namespace

std::ostream& operator<<(std::ostream& os, CNeuron& n) {
  n.WriteNeuron(os);
  return os;
}
std::istream& operator>>(std::istream& is, CNeuron& n) {
  if (!n.ReadNeuron(is)) is.setstate(std::ios::failbit);
  return is;
}
std::ostream& operator<<(std::ostream& os, CConnection& c) {
  // The precision stays set on the stream, so numbers written later carry 12 digits too. A weight
  // that needs more digits does not come back exactly.
  os.precision(12);
  os << c.from->m_nID << " , " << c.weight << " , " << c.learnRate << " , " << c.momentum << std::endl;
  return os;
}

// ---- writers ----
void CInputNeuron::WriteNeuron(std::ostream& os) {
  os << "Neuron(" << m_nID << ")\n{\n\tType= Input\n";
  os << "\tDataMax= " << m_dDataMax << "\n\tDataMin= " << m_dDataMin << "\n\tNeuronMax= " << m_dNeuronMax
     << "\n\tNeuronMin= " << m_dNeuronMin << "\n";
  os << "\tAutoScale= " << (m_bAutoScale ? "On" : "Off") << "\n}\n\n";
}

void CHiddenNeuron::WriteConnections(std::ostream& os) {
  os << "\tNonlinearity= " << m_eSquashType << "\n";
  // The reader matches the text up to the equals sign and ignores the words in brackets. The inner
  // braces enclose the list and the second closing brace ends the neuron's block.
  os << "\tConnections= (from neuron, weight, learning rate, momentum)\n\t{\n";
  for (int i = 0; i < m_nNumConnections; i++) {
    os << "\t\t";
    os << m_pConnections[i];
  }
  os << "\t}\n}\n\n";
}

void CHiddenNeuron::WriteNeuron(std::ostream& os) {
  // Connections that start at neuron 0 are still written by the other neurons, so the net that
  // reads the file must already have a neuron with that id.
  if (m_nID == 0) return;  // the bias neuron is implied
  os << "Neuron(" << m_nID << ")\n{\n\tType= Hidden\n";
  WriteConnections(os);
}

void COutputNeuron::WriteNeuron(std::ostream& os) {
  os << "Neuron(" << m_nID << ")\n{\n\tType= Output\n";
  os << "\tDataMax= " << m_dDataMax << "\n\tDataMin= " << m_dDataMin << "\n\tNeuronMax= " << m_dNeuronMax
     << "\n\tNeuronMin= " << m_dNeuronMin << "\n";
  os << "\tAutoScale= " << (m_bAutoScale ? "On" : "Off") << "\n";
  WriteConnections(os);
}

std::ostream& operator<<(std::ostream& os, NeuNet& net) {
  std::time_t now = std::time(nullptr);
  os << kMagic << "\n";
  // std::ctime ends its text with a newline, so none is added here.
  os << "Date: " << std::ctime(&now);
  os << "m_nNumInputNeurons= " << net.m_nNumInputNeurons << "\n";
  os << "m_nNumOutputNeurons= " << net.m_nNumOutputNeurons << "\n";
  // The reader takes the number of hidden neurons as this total minus inputs and outputs, so the
  // total must match the number of neuron blocks written.
  os << "m_nNumNeurons= " << net.m_nNumNeurons << "\n";
  // The reader expects input blocks first, then hidden, then output ones, so the walk has to
  // deliver the neurons in that order.
  for (node<CNeuron*>* n = net.GetFirstNode(); n; n = net.GetNextNode()) n->data->WriteNeuron(os);
  return os;
}
std::ostream& operator<<(std::ostream& os, NeuNet* net) { return os << *net; }

// ---- readers ----
BOOL CInputNeuron::ReadNeuron(std::istream& is) {
  if (is.fail()) return FALSE;
  int id;
  if (!ReadHeader(is, "Type= Input", &id)) return FALSE;
  m_nID = id;
  double v;
  if (!KeyDouble(is, "DataMax=", &v)) return FALSE;
  m_dDataMax = v;
  if (!KeyDouble(is, "DataMin=", &v)) return FALSE;
  m_dDataMin = v;
  if (!KeyDouble(is, "NeuronMax=", &v)) return FALSE;
  m_dNeuronMax = v;
  if (!KeyDouble(is, "NeuronMin=", &v)) return FALSE;
  m_dNeuronMin = v;
  if (!ReadAutoScale(is, &m_bAutoScale)) return FALSE;
  return SkipBlock(is) ? TRUE : FALSE;
}

// The Nonlinearity line, the connection list and the block's end.
BOOL CHiddenNeuron::ReadNonlinearityAndConnections(std::istream& is) {
  long type;
  if (!KeyInt(is, "Nonlinearity=", &type)) return FALSE;
  m_eSquashType = static_cast<eNodeType>(type);
  SetSquashFnc(m_eSquashType);
  if (!KeyLine(is, "Connections=") || !KeyLine(is, "{")) return FALSE;
  std::string line;
  for (;;) {
    if (!NextLine(is, line)) return FALSE;
    if (Starts(line, "}")) break;
    // If a comma is not found, the npos is passed on, so the test of c3 covers all three. From "3
    // , 0.25 , 0.1 , 0.9" come source 3, weight 0.25, learning rate 0.1 and momentum 0.9.
    size_t c1 = line.find(','), c2 = c1 == std::string::npos ? c1 : line.find(',', c1 + 1),
           c3 = c2 == std::string::npos ? c2 : line.find(',', c2 + 1);
    if (c3 == std::string::npos) return FALSE;  // fewer than three commas
    long from;
    double w, lr, mom;
    if (!ParseInt(line, &from) || !ParseDouble(line.substr(c1 + 1), &w) || !ParseDouble(line.substr(c2 + 1), &lr) ||
        !ParseDouble(line.substr(c3 + 1), &mom))
      return FALSE;
    // The source has to be in the net already, so a connection can't refer to a neuron whose block
    // comes later in the file.
    CNeuron* src = m_pNet->GetNeuron(static_cast<int>(from));
    if (!src) return FALSE;
    AddForwardConnection(src, w, lr, mom, 0, 0, 0);
  }
  // The loop above has consumed the brace that closes the list; this reads on to the one that
  // closes the neuron.
  return SkipBlock(is) ? TRUE : FALSE;
}

BOOL CHiddenNeuron::ReadNeuron(std::istream& is) {
  if (is.fail()) return FALSE;
  int id;
  if (!ReadHeader(is, "Type= Hidden", &id)) return FALSE;
  m_nID = id;
  return ReadNonlinearityAndConnections(is);
}

BOOL COutputNeuron::ReadNeuron(std::istream& is) {
  if (is.fail()) return FALSE;
  int id;
  if (!ReadHeader(is, "Type= Output", &id)) return FALSE;
  m_nID = id;
  double v;
  if (!KeyDouble(is, "DataMax=", &v)) return FALSE;
  m_dDataMax = v;
  if (!KeyDouble(is, "DataMin=", &v)) return FALSE;
  m_dDataMin = v;
  if (!KeyDouble(is, "NeuronMax=", &v)) return FALSE;
  m_dNeuronMax = v;
  if (!KeyDouble(is, "NeuronMin=", &v)) return FALSE;
  m_dNeuronMin = v;
  if (!ReadAutoScale(is, &m_bAutoScale)) return FALSE;
  return ReadNonlinearityAndConnections(is);
}

int NeuNet::ReadV2_18NetworkFromFile(std::istream& is) {
  std::string line;
  if (!NextLine(is, line) || !Starts(line, kMagic)) return Fail(is), 0;
  // The count lines follow the magic line after any header lines.
  std::string rest;
  for (;;) {
    if (!NextLine(is, line)) return Fail(is), 0;
    if (Starts(line, "m_nNumInputNeurons=")) break;
  }
  long I, O, N;
  if (!ParseInt(line.substr(std::strlen("m_nNumInputNeurons=")), &I) || !KeyInt(is, "m_nNumOutputNeurons=", &O) ||
      !KeyInt(is, "m_nNumNeurons=", &N))
    return Fail(is), 0;
  // With I = 2, O = 1 and N = 6 there are three hidden neurons. At least one input and one output
  // are required, and a total below their sum is refused.
  if (I <= 0 || O <= 0 || N - I - O < 0 || N > kMaxNeurons) return Fail(is), 0;
  const long H = N - I - O;
  bool ok = true;
  // The neurons are added to those the net already has; nothing is cleared first. Each one joins
  // its list before its block is read, so after a failure the last one is still in the net with
  // whatever was read. The id from the file replaces the provisional one.
  for (long k = 0; k < I && ok; k++) {
    CInputNeuron* n = new CInputNeuron(static_cast<int>(m_nNumNeurons + 1), this);
    AddNeuron(n, InputNeuronList);
    ok = n->ReadNeuron(is);
  }
  for (long k = 0; k < H && ok; k++) {
    CHiddenNeuron* n = new CHiddenNeuron(static_cast<int>(m_nNumNeurons + 1), this);
    AddNeuron(n, HiddenNeuronList);
    ok = n->ReadNeuron(is);
  }
  for (long k = 0; k < O && ok; k++) {
    COutputNeuron* n = new COutputNeuron(static_cast<int>(m_nNumNeurons + 1), this);
    AddNeuron(n, OutputNeuronList);
    ok = n->ReadNeuron(is);
  }
  m_nNumWeights = GetNumWeights();
  // A result of 0 can also mean a net without connections, so the failbit is what tells a caller
  // about an error.
  if (!ok) return Fail(is), 0;
  return m_nNumWeights;
}

void NeuNet::ReadOldWtsFromFile(std::istream& is) {
  // The position is kept because the branch without layer types goes back to it and skips the
  // header a second time.
  const std::streampos start = is.tellg();
  std::string w;
  long L = 0;
  // At least two layers are needed, so that the first can be the input layer and the last the
  // output layer.
  if (!(is >> w) || w != "[layers]" || !(is >> L) || L < 2 || L > 1000 || !(is >> w) || w != "[layersizes]") {
    Fail(is);
    return;
  }
  std::vector<int> sizes(L);
  int S = 0;
  long long needed = 0;  // connections the layers read so far need
  for (long k = 0; k < L; k++) {
    if (!(is >> sizes[k]) || sizes[k] < 0) {
      Fail(is);
      return;
    }
    // Every weight of the layers must follow in the file, at least a digit
    // and a separator each: counts that the file cannot hold are refused
    // before anything is built for them.
    if (k > 0) needed += static_cast<long long>(sizes[k]) * (sizes[k - 1] + 1);
    const long long left = BytesLeft(is);
    if (S + static_cast<long long>(sizes[k]) > kMaxNeurons || needed > 2147483647LL ||
        (left >= 0 && needed > left / 2 + 1)) {
      Fail(is);
      return;
    }
    if (sizes[k] > 0) {
      // Ids run on from layer to layer. With sizes 2, 3 and 1 the inputs are 1 and 2, the hidden
      // layer starts at 3 and connects from 1 to 2, and the output is 6 and connects from 3 to 5.
      if (k == 0) CreateAndConnectNeurons(sizes[0], 1, 0, 0, InputNeuronList);
      else
        CreateAndConnectNeurons(sizes[k], S + 1, S - sizes[k - 1] + 1, S,
                                k == L - 1 ? OutputNeuronList : HiddenNeuronList);
    }
    S += sizes[k];
  }
  if (!(is >> w)) {
    Fail(is);
    return;
  }
  if (w == "[layertypes]") {
    // The input layer has no code, so L - 1 codes follow. They are mapped to this library's
    // numbering, and a code outside 1 to 4 leaves the layer's function as it was created.
    for (long k = 1; k < L; k++) {
      int code;
      if (!(is >> code)) {
        Fail(is);
        return;
      }
      const int type = code == 1 ? 2 : code == 2 ? 3 : code == 3 ? 1 : code == 4 ? 4 : 0;
      if (type == 0) continue;
      int first = 1;
      // For k = 1 with sizes 2, 3 and 1 this gives first = 3, so ids 3 to 5 are set.
      for (long j = 0; j < k; j++) first += sizes[j];
      for (int id = first; id < first + sizes[k]; id++)
        if (CNeuron* n = GetNeuron(id)) n->SetSquashFnc(type);
    }
    if (!(is >> w)) {
      Fail(is);
      return;
    }
  } else {
    for (node<CNeuron*>* n = m_HiddenNeurons.GetFirstNode(); n; n = n->next)
      if (n->data->m_nID != 0) n->data->SetSquashFnc(2);
    for (node<CNeuron*>* n = m_OutputNeurons.GetFirstNode(); n; n = n->next) n->data->SetSquashFnc(2);
    // Read the word after the sizes once more as it comes.
    is.clear();
    is.seekg(start);
    std::string skip;
    // The header has L + 3 words: the two headings, the layer count and L sizes. With three layers
    // six words are skipped, and the next read returns the word after the sizes.
    for (long k = 0; k < L + 3; k++) is >> skip;
    w.clear();
  }
  if (m_nNumWeights <= 0) return (void)Fail(is);
  std::vector<double> weights(m_nNumWeights);
  int got = 0;
  // A word that was read ahead is handed out first; w is then empty and later calls read from the
  // stream. Without this the word after the layer types would be lost.
  auto nextWord = [&](std::string& out) -> bool {
    if (!w.empty()) {
      out = w;
      w.clear();
      return true;
    }
    return static_cast<bool>(is >> out);
  };
  std::string word;
  if (nextWord(word) && word == "[FromMin]") {
    // Each of the four blocks has one value per input neuron followed by one per output neuron. In
    // front of the second to fourth block one heading word is read, and its text is not checked.
    const int I = sizes[0], O = sizes[L - 1], T = I + O;
    std::vector<double> blocks[4];
    for (int b = 0; b < 4; b++) {
      if (b > 0 && !(is >> word)) return (void)Fail(is);
      for (int t = 0; t < T; t++) {
        double v;
        if (!(is >> v)) return (void)Fail(is);
        blocks[b].push_back(v);
      }
    }
    // One word after the fourth block is dropped. If that was the "[Weights]" heading, the next
    // word is the first weight, which the code below accepts in place of a heading.
    if (!(is >> word)) return (void)Fail(is);
    int t = 0;
    for (node<CNeuron*>* n = m_InputNeurons.GetFirstNode(); n; n = n->next, t++) {
      CInputNeuron* in = static_cast<CInputNeuron*>(n->data);
      in->m_bAutoScale = 1;
      in->m_dDataMin = blocks[0][t];
      in->m_dDataMax = blocks[1][t];
      in->m_dNeuronMin = blocks[2][t];
      in->m_dNeuronMax = blocks[3][t];
    }
    // t runs on from the inputs, so the outputs use the second part of each block. Together the
    // two lists must hold no more neurons than the T values per block.
    for (node<CNeuron*>* n = m_OutputNeurons.GetFirstNode(); n; n = n->next, t++) {
      COutputNeuron* out = static_cast<COutputNeuron*>(n->data);
      out->m_bAutoScale = 1;
      out->m_dDataMin = blocks[0][t];
      out->m_dDataMax = blocks[1][t];
      out->m_dNeuronMin = blocks[2][t];
      out->m_dNeuronMax = blocks[3][t];
    }
    if (!nextWord(word)) return (void)Fail(is);
  } else if (is.fail() && word.empty()) {
    return (void)Fail(is);
  }
  if (word != "[Weights]") {  // the first weight itself
    char* e = nullptr;
    // The word has already been taken from the stream, so it must be stored now and the loop below
    // starts at 1. The vector isn't empty, because a weight count of zero was refused above.
    weights.at(0) = std::strtod(word.c_str(), &e);
    if (e == word.c_str()) return (void)Fail(is);
    got = 1;
  }
  for (; got < m_nNumWeights; got++) {
    if (!(is >> word)) return (void)Fail(is);
    char* e = nullptr;
    weights[got] = std::strtod(word.c_str(), &e);
    if (e == word.c_str()) return (void)Fail(is);
  }
  // The weights reach the net once all of them have been read. A failure before this point leaves
  // the neurons that were built, but not the weights from the file.
  SetWeights(weights.data());
}

std::istream& operator>>(std::istream& is, NeuNet& net) {
  // The format is recognised by its first line, which is then read again by the chosen reader, so
  // the stream must be able to seek.
  const std::streampos pos = is.tellg();
  std::string line;
  is >> std::ws;
  std::getline(is, line);
  // A file of one line without a line end leaves the end-of-file state set, which has to be
  // cleared before the rest is parsed.
  is.clear();
  is.seekg(pos);
  is >> std::ws;
  if (line.compare(0, std::strlen(kMagic), kMagic) == 0) net.ReadV2_18NetworkFromFile(is);
  else if (line.compare(0, 8, "[layers]") == 0) net.ReadOldWtsFromFile(is);
  else is.seekg(pos);
  // If neither format was recognised, the stream is back at its old position and the net is
  // unchanged; no failbit is set for that case.
  return is;
}
std::istream& operator>>(std::istream& is, NeuNet* net) { return is >> *net; }
