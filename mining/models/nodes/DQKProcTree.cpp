/*
 * DQKProcTree.cpp — the tree node.
 *
 * Each chunk's rows without missing values become one tree (treegrow.h)
 * sized to the node slots the chunk allows.  Up to 10 trees are kept; a
 * later tree replaces the kept tree that scores worst, when that one
 * scores worse than it.  A kept tree waits on disk as its TreeModel
 * element, in a file created exclusively (mkstemp, mode 0600) in the
 * document's directory or else TMPDIR.  A replacing tree is written to a
 * fresh file before the old one goes, so a failed write loses nothing.
 * The temporary files are removed on every way out: after the document is
 * written, when the node stops with an error, when init starts a new run
 * and when the node is destroyed; and, for a node the host never destroys
 * (a host that exits, or is interrupted, with the node still waiting for
 * rows), when the process ends.  The document is rendered in memory and
 * put in place of the file only when complete.
 */
#include "DQKProcTree.h"
#include "fitcategorical.h"

#include "DQKProcPrinComp.h"
#include "DQKPropertyInfo.h"
#include "dqkexception.h"
#include "dqkfilterbufreader.h"
#include "treegrow.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

DQK_FACTORY(DQKProcTree) { *out = new DQKProcTree(); }

namespace {
const char* what(const DQKException& e) { return e.error ? e.error : ""; }

// The kept trees' files of every tree node of the process, each with the
// process that made it and the file it made (device, inode and the time of
// its last change: an inode number is soon given to a new file).  Whatever
// is still listed when the process ends (normally or by exit after an
// error) is removed; a child process that inherited the list (fork) removes
// nothing, and a name that now holds another file than the one made is
// left alone, so no file but the run's own is touched.
struct Temporary {
  std::string name;
  pid_t pid;
  dev_t dev;
  ino_t ino;
  timespec changed;
};
std::mutex temporaryLock;
std::vector<Temporary>* temporaries = new std::vector<Temporary>;  // never freed: exit handlers may outlive statics

bool stillOurs(const Temporary& t) {
  struct stat st;
  return t.pid == getpid() && lstat(t.name.c_str(), &st) == 0 && st.st_dev == t.dev && st.st_ino == t.ino &&
         st.st_ctim.tv_sec == t.changed.tv_sec && st.st_ctim.tv_nsec == t.changed.tv_nsec;
}

void removeAtExit() {
  std::lock_guard<std::mutex> hold(temporaryLock);
  for (const Temporary& t : *temporaries)
    if (stillOurs(t)) unlink(t.name.c_str());
  temporaries->clear();
}

// Lists the file just written as descriptor fd under the name.
void listTemporary(const std::string& name, int fd) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(removeAtExit); });
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  std::lock_guard<std::mutex> hold(temporaryLock);
  temporaries->push_back(Temporary{name, getpid(), st.st_dev, st.st_ino, st.st_ctim});
}

// Removes a listed file (when it is still the one made) and unlists it.
void removeTemporary(const std::string& name) {
  std::lock_guard<std::mutex> hold(temporaryLock);
  for (auto t = temporaries->begin(); t != temporaries->end(); ++t)
    if (t->name == name) {
      if (stillOurs(*t)) unlink(name.c_str());
      temporaries->erase(t);
      return;
    }
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t k = write(fd, text.data() + done, text.size() - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    done += (size_t)k;
  }
  return true;
}
}  // namespace

DQKProcTree::DQKProcTree()
    : m_wCol(-1), m_yCol(-1), m_minSize(0), m_minCut(0), m_minDev(0), m_maxRows(0), m_keep(0) {}

DQKProcTree::~DQKProcTree() { removeTemporaries(); }

const TreeFit* DQKProcTree::setModel(const MiningModel& model) {
  try {
    m_fit.erase(false);
    m_fit.setModel(model);
    return &m_fit;
  } catch (const DQKException& e) {
    addError(what(e));
    return nullptr;
  }
}

void DQKProcTree::erase(bool keepSpecification) {
  m_x = TMatrix<double>();
  m_use.clear();
  m_where.clear();
  m_minSize = m_minCut = 0;
  m_minDev = 0;
  m_keep = 0;
  m_wCol = m_yCol = -1;
  if (!keepSpecification) m_fit.erase(false);
}

double DQKProcTree::score(double V, double N, double T) { return (V / N) * (1 + 0.1 * (T - N) / T); }

bool DQKProcTree::isCategorical(const String& name) const { return fitIsCategorical(m_fit, name); }

const FactorInfo& DQKProcTree::categoricalRecord(const char* name) const { return fitCategoricalRecord(m_fit, name); }

long DQKProcTree::checkTreeFactorColumn(DQKBuf* buf, int column) {
  const char* name = buf->getColumnName(column);
  const FactorInfo& rec = categoricalRecord(name);
  const long K = (long)rec.levels.size();
  const long have = buf->columnTypeIsFactor(column) ? buf->getNumLevels(column) : 0;
  if (have != K)
    DQK_ThrowException("Data buffer has %d categories for variable %s but the model object has %d", (int)have, name,
                       (int)K);
  for (long i = 0; i < K; ++i) {
    const char* lv = buf->getLevelName(column, i);
    long at = -1;
    for (long j = 0; lv && *lv && j < K && at < 0; ++j)
      if (rec.levels[(size_t)j] == lv) at = j;
    if (at < 0) DQK_ThrowException("Tree object categorical variable %s does not have level %s", name, lv ? lv : "");
    if (at != i)
      DQK_ThrowException("The order of the categorical variable levels for %s do not match between the data buffer and "
                         "the tree object",
                         name);
  }
  return K;
}

void DQKProcTree::init() {
  m_fit.erase(true);
  m_wCol = m_yCol = -1;
  removeTemporaries();  // a new run starts with no kept trees
  DQKProc::init();
  checkBufs(1, 1, 0, 1);
  if (hasError()) return;
  try {
    const strVector& preds = m_fit.termMatrix.rowNames();
    const long p = (long)preds.size();
    if (p == 0) DQK_ThrowException("No variables");
    if (m_fit.responses.empty()) DQK_ThrowException("No response");
    if (m_xmlFile.empty()) DQK_ThrowException("no XML file specification");
    m_ncat.assign((size_t)p + 1, 0);
    DQKBuf* buf = getInputBuf(0);
    const FactorInfo& resp = m_fit.responses[0];
    for (long c = 0; c < buf->getNumColumns(); ++c) {
      const char* name = buf->getColumnName(c);
      const auto at = name ? std::find(preds.begin(), preds.end(), String(name)) : preds.end();
      const bool factorColumn = buf->columnTypeIsFactor(c);
      if (at != preds.end() || (name && resp.name == name)) {
        if (factorColumn && (!name || !*name)) DQK_ThrowException("Bad variable name");
        if (factorColumn && !isCategorical(name))
          DQK_ThrowException("Data buffer has variable %s marked as categorical but the tree model object does not",
                             name);
        // A column must be categorical exactly when the model says so: the
        // codes and the split labels mean levels only then.
        const long K = factorColumn || isCategorical(name) ? checkTreeFactorColumn(buf, (int)c) : 0;
        if (at != preds.end()) {
          m_ncat[(size_t)(at - preds.begin())] = K;
        } else {
          m_ncat[(size_t)p] = K;
          m_yCol = c;
        }
      } else if (name && !m_fit.weights.empty() && m_fit.weights == name) {
        m_wCol = c;
      }
    }
    if (m_yCol < 0) DQK_ThrowException("Buffer is missing the dependent variable %s", resp.name.c_str());
    char msg[200];
    if (m_minSize == 1) {
      addWarning("Specified a minimum node size is 1. It must be at least 2.");
      m_minSize = 2;
    } else if (m_minSize < 1) {
      addWarning("Using default minimum node size of 10.");
      m_minSize = 10;
    }
    if (m_minCut < 1) {
      addWarning("Using default minimum number of nodes before split of 5.");
      m_minCut = 5;
    }
    const std::int64_t h = m_minSize / 2;
    if (m_minCut > h) {
      m_minCut = h;
      std::snprintf(msg, sizeof msg, "Using minimum number of nodes before split of (minimum node size)/2 = %d", (int)h);
      addWarning(msg);
    }
    if (m_minDev < 0) {
      addWarning("Using default minimum node deviance of 0.01.");
      m_minDev = 0.01;
    }
    if (m_keep == 0) {
      addInformation("Selecting the 10 best trees, or keeping all trees if fewer than 10.");
      m_keep = 10;
    }
    m_files.reserve(m_keep);
    m_dev.reserve(m_keep);
    m_N.reserve(m_keep);
    const size_t slash = m_xmlFile.rfind('/');
    m_tempDir = slash == String::npos || slash == 0 ? String() : String(m_xmlFile.substr(0, slash));
  } catch (const DQKException& e) {
    addError(what(e));
    setDone(1);
  }
}

// Creates a private temporary file holding the latest tree and returns its
// name; nothing is left behind when it fails.
String DQKProcTree::saveTree() const {
  std::ostringstream os;
  m_fit.getXMLTree(os);
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = !m_tempDir.empty() ? std::string(m_tempDir.c_str()) : tmp && *tmp ? std::string(tmp) : "/tmp";
  std::string name = dir + "/treeXXXXXX";
  const int fd = mkstemp(name.data());  // exclusive, mode 0600
  if (fd < 0) DQK_ThrowException("Failed to save the fitted tree to disk");
  bool ok = os.good() && writeAll(fd, os.str());
  const bool listed = ok;
  if (listed) listTemporary(name, fd);
  if (close(fd) != 0) ok = false;
  if (!ok) {
    if (listed) removeTemporary(name);
    else unlink(name.c_str());
    DQK_ThrowException("Could not create temporary XML file %s", name.c_str());
  }
  return String(name.c_str());
}

// Keeps the latest tree (deviance D, n rows) when it is among the best.
void DQKProcTree::keep(double D, long n) {
  char msg[300];
  if (m_files.size() < m_keep) {
    m_files.push_back(saveTree());
    m_dev.push_back(D);
    m_N.push_back(n);
    std::snprintf(msg, sizeof msg, "Keeping tree fit with deviance %8.2f, N=%d", D, (int)n);
    addInformation(msg);
  } else {
    double T = getRowsDone() > 1 ? (double)getRowsDone() : 1.0;
    if (getExecuteCount() > 1) T /= (double)getExecuteCount();
    const double mine = score(D, (double)n, T);
    size_t worst = m_files.size();
    double worstScore = mine;
    for (size_t i = 0; i < m_files.size(); ++i) {
      const double s = score(m_dev[i], (double)m_N[i], T);
      if (s > worstScore) worstScore = s, worst = i;
    }
    if (worst == m_files.size()) return;  // every kept tree is at least as good
    const String fresh = saveTree();
    std::snprintf(msg, sizeof msg, "Replacing tree fit with deviance %8.2f, N=%d, with fit with deviance %8.2f, N=%d",
                  m_dev[worst], (int)m_N[worst], D, (int)n);
    addInformation(msg);
    removeTemporary(m_files[worst].c_str());
    m_files[worst] = fresh;
    m_dev[worst] = D;
    m_N[worst] = n;
  }
  assert(m_dev.size() == m_files.size());
  assert(m_dev.size() == m_N.size());
}

// Reads one chunk of r rows, grows its tree and keeps it when it is good.
void DQKProcTree::grow(long r) {
  const strVector& preds = m_fit.termMatrix.rowNames();
  const unsigned long p = preds.size();
  if (m_x.nrow() < (unsigned long)r) {
    m_x = TMatrix<double>((unsigned long)r, p + 2);
    m_use.assign((size_t)r, 1);
    m_where.assign((size_t)r, 0);
  }
  const long capacity = (long)m_x.nrow();
  if (m_x.ncol() < 3) DQK_ThrowException("Invalid X matrix.");
  if (m_fit.responses.empty())
    DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
  const FactorInfo& resp = m_fit.responses[0];
  DQKNaNExclude filter(getInputBufReader(0));
  strVector vars(preds);
  vars.push_back(resp.name);
  if (m_wCol >= 0) vars.push_back(m_fit.weights);
  filter.setVariables(vars);
  double* X = m_x.ptr();
  double* Y = X + (p + 1) * (unsigned long)capacity;
  double* W = X + p * (unsigned long)capacity;
  const long n = filter.getDoubleArray(resp.name, Y);
  if (m_minSize >= n) {
    char msg[200];
    std::snprintf(msg, sizeof msg,
                  "Skipping a data chunk: minimum node size %d is greater or equal to the data chunk size %d.",
                  (int)m_minSize, (int)n);
    addWarning(msg);
    return;
  }
  if (!resp.levels.empty())
    for (long i = 0; i < n; ++i) Y[i] += 1.0;
  for (unsigned long k = 0; k < p; ++k) {
    if (preds[k].empty()) DQK_ThrowException("Bad variable name");
    double* col = X + k * (unsigned long)capacity;
    filter.getDoubleArray(preds[k], col);
    if (isCategorical(preds[k]))
      for (long i = 0; i < n; ++i) col[i] += 1.0;  // the tree code counts categories from 1
  }
  if (m_wCol >= 0) filter.getDoubleArray((int)m_wCol, W);
  else std::fill(W, W + n, 1.0);
  std::fill(m_use.begin(), m_use.end(), 1);

  const long slots = m_maxRows > 0 ? (long)m_maxRows : (4 * n + m_minSize - 2) / (m_minSize - 1) + 10;
  m_fit.resize((unsigned long)slots);
  const long ld = capacity, np = (long)p, minSize = (long)m_minSize, minCut = (long)m_minCut;
  long count = 0;
  tree_grow(X, &ld, Y, W, m_ncat.data(), m_use.data(), &n, &np, m_fit.nodeNumbers.data(), m_fit.splitVars.data(),
            m_fit.cutLeft.data(), m_fit.cutRight.data(), m_fit.counts.data(), m_fit.deviances.data(),
            m_fit.yvals.data(), m_fit.yprobs.data(), &minSize, &minCut, &m_minDev, &slots, &count, m_where.data());
  m_fit.nodeCount = count;
  m_fit.prepared = true;
  keep(m_fit.deviances[0], n);
}

void DQKProcTree::writeDocument() {
  std::ostringstream os;
  m_fit.ModelTerms::getXMLHeader(os);
  m_fit.ModelTerms::getXMLDataDict(os);
  const bool classification = !m_fit.responses.empty() && !m_fit.responses[0].levels.empty();
  os << "  <TreeList modelType=" << (classification ? "\"classification\">\n" : "\"regression\">\n");
  m_fit.MiningModel::getXMLSchema(os);
  for (const String& f : m_files) {
    std::ifstream in(f.c_str(), std::ios::binary);
    if (!in) DQK_ThrowException("Could open temporary XML file %s", f.c_str());
    const std::string tree((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) DQK_ThrowException("Could open temporary XML file %s", f.c_str());
    os << tree;
  }
  os << "  </TreeList>\n";
  m_fit.ModelTerms::endXMLModel(os);
  char failure[1200];
  std::snprintf(failure, sizeof failure, "Could not create XML file %s", m_xmlFile.c_str());
  if (!os.good()) DQK_ThrowException("%s", failure);
  dqkWriteFileAtomically(m_xmlFile.c_str(), os.str(), failure);
}

void DQKProcTree::removeTemporaries() {
  for (const String& f : m_files) removeTemporary(f.c_str());
  m_files.clear();
  m_dev.clear();
  m_N.clear();
}

// The run ends with an error: nothing is kept, and the output learns it
// gets no more rows.
void DQKProcTree::stop() {
  removeTemporaries();
  setDone(1);
  if (DQKBufWriter* w = getOutputBufWriter(0)) w->setEOF();
}

void DQKProcTree::execute() {
  const long r = executeRequestRows();
  if (r < 0) return;
  if (r > 0) {
    try {
      grow(r);
    } catch (const DQKException& e) {
      addError(what(e));
    } catch (...) {
      addError("Internal error in tree proceedure");
    }
    if (hasError()) {
      stop();
      return;
    }
  }
  executeReleaseRows(r, 0);
  if (!isDone() || m_files.empty()) return;
  try {
    writeDocument();
  } catch (const DQKException& e) {
    setError(what(e));
  } catch (...) {
    addError("Internal error in tree proceedure");
  }
  removeTemporaries();
}

void DQKProcTree::setProperty(DQKPropertyInfo* info) {
  if (info->isPropName("model.krml")) {
    try {
      MiningModel spec(info->getPropAsString());
      if (!spec.valid(false)) DQK_ThrowException("Invalid model specification");
      setModel(spec);
    } catch (const DQKException& e) {
      addError(what(e));
    } catch (...) {
      addError("Internal Error: Failed to set model specification");
    }
  } else if (info->isPropName("XMLFile")) {
    const char* s = info->getPropAsString();
    m_xmlFile = s ? s : "";
  } else if (info->isPropName("min.size")) {
    m_minSize = info->getPropAsINT32();
  } else if (info->isPropName("min.cut")) {
    m_minCut = info->getPropAsINT32();
  } else if (info->isPropName("max.rows")) {
    m_maxRows = info->getPropAsINT32();
  } else if (info->isPropName("min.dev")) {
    m_minDev = info->getPropAsDouble();
  } else {
    DQKProc::setProperty(info);
  }
}

void DQKProcTree::getProperty(DQKPropertyInfo* info) {
  if (info->isPropName("min.size")) info->setPropAsINT32((long)m_minSize);
  else if (info->isPropName("min.cut")) info->setPropAsINT32((long)m_minCut);
  else if (info->isPropName("max.rows")) info->setPropAsINT32((long)m_maxRows);
  else if (info->isPropName("min.dev")) info->setPropAsDouble(m_minDev);
  else DQKProc::getProperty(info);
}
