// bench/dcvconv — the conversion library reading and writing each file
// format that an outside tool also reads or writes, at three sizes, with
// the maximum resident size of each side beside its time.
//
// Every run is a process of its own, so that its maximum resident size
// (wait4) is its own: our side is this program started again with a child
// command, which reads or writes through the library's interface; the
// outside side is bench/dcvconv/peers.py (pandas, SciPy) or ReadStat's
// command line.  The table (the same numbers and texts on both sides, made
// by one formula): N rows of eight numbers and two strings; the MAT-files
// hold the eight numbers as one matrix.
//
// Rows, per format and size:
//   F.read   the file read into memory: our read of every record, each
//            number copied out and each text looked at, against pandas'
//            read_csv, read_stata, read_sas or read_excel, or SciPy's
//            loadmat; for SPSS system and portable files (which pandas
//            reads only through a package Debian lacks) the conversion to
//            delimited text, ours against ReadStat's;
//   F.write  the table written from memory against pandas' to_csv,
//            to_stata or to_excel, or SciPy's savemat; for the formats
//            pandas does not write (SPSS system and portable files, SAS
//            transport files and data sets) the conversion of the Stata
//            file to F, ours against ReadStat's.
// The files read were written by the outside tools (pandas, SciPy;
// ReadStat made the SPSS files and the SAS data set from the Stata file),
// but for the SAS transport file, which ReadStat writes in version 8 (the
// library and pandas read version 5): the library wrote it.  Times are the
// job's own inside its process, the same work on both sides: the process
// started, the Python modules imported (SciPy's and xlrd's too) and the
// table to write made in memory before the timer; inside it the library's
// set-up on our side, the file opened, read or written, and closed.  The
// ReadStat rows time whole processes on both sides.  Each side's best of
// BENCH_REPS rounds (at least five) in turns, with the spread; growth is
// the time over that of the size before.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dataconv.h"
#include "../common/bench_support.h"

namespace {

const char *const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon"};

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ---------------------------------------------------------------- our side
// Reads every record of the file: numbers copied out, texts looked at.
int childRead(int code, const char *path) {
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  if (DCV_OpenInputFile(h, code, path) != 0) return std::printf("error %s\n", DCV_GetErrorMsg(h)), 1;
  int n = DCV_ReadDict(h);
  if (n < 1) return std::printf("error %s\n", DCV_GetErrorMsg(h)), 1;
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  std::vector<int> text(n);
  for (int k = 0; k < n; k++) text[k] = DCV_GetVarType(h, k) == 2;
  long rows = 0;
  double sum = 0;
  size_t chars = 0;
  int r;
  while ((r = DCV_ReadRecord(h)) == 0) {
    rows++;
    for (int k = 0; k < n; k++) {
      if (text[k]) {
        void *p;
        int type;
        if (DCV_GetVarData(h, k, &p, &type) == 0 && p) chars += std::strlen(static_cast<const char *>(p));
      } else {
        double x;
        if (DCV_CopyVarDataNumb(h, k, &x) == 0) sum += x;
      }
    }
  }
  if (r < -1) return std::printf("error %s\n", DCV_GetErrorMsg(h)), 1;
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  std::printf("t %.9f n %ld sum %.17g chars %zu\n", since(t0), rows, sum, chars);
  return 0;
}

// Writes the table of n rows (the eight numbers alone when `numbers`).
// The table is made in memory first, as the outside side makes its data
// frame or matrix before its timer: the time is the library's set-up and
// the writing of the file alone.
int childWrite(int code, const char *path, long n, bool numbers) {
  std::vector<double> x(static_cast<size_t>(n) * 8);
  for (long i = 0; i < n; i++)
    for (int j = 0; j < 8; j++)
      x[static_cast<size_t>(i) * 8 + j] = static_cast<double>((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500;
  std::vector<char> ids;
  if (!numbers) {
    ids.resize(static_cast<size_t>(n) * 24);
    for (long i = 0; i < n; i++) std::snprintf(&ids[static_cast<size_t>(i) * 24], 24, "id%07ld", i);
  }
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  int vars = numbers ? 8 : 10;
  DCV_InitUserDict(h, vars);
  for (int j = 0; j < 8; j++) {
    DCV_AddUserVar(h, j, ("X" + std::to_string(j + 1)).c_str(), 1, 12, 3);
    DCV_SetTType(h, j, 5);   // stored as doubles
  }
  if (!numbers) {
    DCV_AddUserVar(h, 8, "S1", 2, 9, 0);
    DCV_AddUserVar(h, 9, "S2", 2, 7, 0);
  }
  DCV_SelectAllVars(h);
  if (DCV_OpenOutFile(h, code, path) != 0) return std::printf("error %s\n", DCV_GetErrorMsg(h)), 1;
  for (long i = 0; i < n; i++) {
    const double *row = &x[static_cast<size_t>(i) * 8];
    for (int j = 0; j < 8; j++) DCV_SetVarDouble(h, j, &row[j]);
    if (!numbers) {
      DCV_SetVarString(h, 8, &ids[static_cast<size_t>(i) * 24]);
      DCV_SetVarString(h, 9, kWords[i % 5]);
    }
    if (DCV_WriteRecord(h) < 0) return std::printf("error %s\n", DCV_GetErrorMsg(h)), 1;
  }
  if (DCV_CloseFiles(h) != 0) return std::printf("error %s\n", DCV_GetErrorMsg(h)), 1;
  DCV_CloseEnvironment(h);
  std::printf("t %.9f n %ld\n", since(t0), n);
  return 0;
}

int childConvert(int in, const char *src, int out, const char *dst) {
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  int moved = DCV_TransferData(h, in, src, out, dst);
  if (moved < 0) return std::printf("error %s\n", DCV_GetErrorMsg(h)), 1;
  DCV_CloseEnvironment(h);
  std::printf("t %.9f n %d\n", since(t0), moved);
  return 0;
}

// ---------------------------------------------------------------- runs
struct Run {
  double wall = NAN, own = NAN;   // the process's seconds, and the job's as it printed them
  long rss_kb = 0;
  std::string out;
};

// Runs argv as a process of its own, its output read back, its resource
// use taken with wait4.
Run spawn(const std::vector<std::string> &argv) {
  Run r;
  int fd[2];
  if (pipe(fd) != 0) return r;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(fd[0]);
    close(fd[1]);
    std::vector<char *> a;
    for (const std::string &s : argv) a.push_back(const_cast<char *>(s.c_str()));
    a.push_back(nullptr);
    execv(a[0], a.data());
    _exit(127);
  }
  close(fd[1]);
  char buf[4096];
  ssize_t k;
  while ((k = read(fd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(k));
  close(fd[0]);
  int status = 0;
  struct rusage ru {};
  if (pid < 0 || wait4(pid, &status, 0, &ru) < 0) return r;
  r.wall = since(t0);
  r.rss_kb = ru.ru_maxrss;
  double t;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (std::sscanf(r.out.c_str(), "t %lf", &t) == 1) r.own = t;
  } else {
    r.wall = NAN;
  }
  return r;
}

std::string g_self, g_build, g_peers;

// A side of a row: how to start it, and whether its time is the job's own
// (the process started, imports done) or the whole process's.
struct Side {
  std::vector<std::string> argv;
  bool whole = false;
};

struct Result {
  bench::Times ours, peer;
  long rss_ours = 0, rss_peer = 0;
  bool ok = true;
};

// The two sides in turns; each side's file `clean_*` (its output) is
// removed before each of its runs.
Result measure(const std::string &row, const Side &ours, const Side &peer, const std::string &clean_ours,
               const std::string &clean_peer) {
  Result res;
  auto one = [&](const Side &s, const std::string &clean, long *rss) {
    if (!clean.empty()) unlink(clean.c_str());
    Run r = spawn(s.argv);
    *rss = std::max(*rss, r.rss_kb);
    double t = s.whole ? r.wall : r.own;
    if (!std::isfinite(t)) {
      res.ok = false;
      std::fprintf(stderr, "dcvconv: %s, %s failed: %s\n", row.c_str(), s.argv[0].c_str(), r.out.substr(0, 200).c_str());
    }
    return t;
  };
  auto [a, b] = bench::compare(bench::reps(), [&] { return one(ours, clean_ours, &res.rss_ours); },
                               [&] { return one(peer, clean_peer, &res.rss_peer); });
  res.ours = a;
  res.peer = b;
  return res;
}

std::map<std::string, std::pair<double, double>> g_before;   // row -> the times at the size before
std::string g_heading_peer;

// The heading of the rows that follow, given again whenever the peer
// changes, so that each row's peer is the one its heading names.
void heading(const std::string &peer) {
  if (peer == g_heading_peer) return;
  g_heading_peer = peer;
  std::printf("%-18s %9s %9s %7s %7s %7s %8s %8s  %s\n", "row", "ours s", (peer + " s").c_str(), "ratio", "spread",
              "(peer)", "MB ours", ("MB " + peer).c_str(), "growth ours/peer");
}

void printRow(const std::string &row, long n, const std::string &peer, const Result &r) {
  heading(peer);
  if (r.ours.n == 0 || r.peer.n == 0 || r.ours.best >= 1e300 || r.peer.best >= 1e300) {
    std::printf("%-18s failed\n", row.c_str());
    return;
  }
  double ratio = r.ours.best / r.peer.best;
  long m = n;
  int e = 0;
  while (m >= 10 && m % 10 == 0) m /= 10, e++;
  std::string name = row + "." + std::to_string(m) + "e" + std::to_string(e);   // csv.read.1e6, xls.read.6e4
  char growth[64] = "";
  auto it = g_before.find(row);
  if (it != g_before.end())
    std::snprintf(growth, sizeof growth, "%6.1f %6.1f", r.ours.best / it->second.first, r.peer.best / it->second.second);
  g_before[row] = {r.ours.best, r.peer.best};
  std::printf("%-18s %9.4f %9.4f %7.2f %6.0f%% %6.0f%% %8.1f %8.1f  %s%s\n", name.c_str(), r.ours.best,
              r.peer.best, ratio, 100 * r.ours.spread(), 100 * r.peer.spread(), r.rss_ours / 1024.0,
              r.rss_peer / 1024.0, growth, r.ok ? "" : "  (a run failed)");
  std::fflush(stdout);
}

struct Format {
  const char *name;
  int code;          // read and written as this file-type code
  int write_code;    // written as this one (the MAT-file: version 4)
  const char *read_peer, *write_peer;   // "pandas", "scipy", "readstat"
  std::vector<long> sizes;
};

int bench_main() {
  const long E3 = 1000, E4 = 10000, E5 = 100000, E6 = 1000000;
  const std::vector<Format> formats = {
      {"csv", 18, 18, "pandas", "pandas", {E4, E5, E6}},
      {"dta", 14, 14, "pandas", "pandas", {E4, E5, E6}},
      {"sav", 22, 22, "readstat", "readstat", {E4, E5, E6}},
      {"por", 13, 13, "readstat", "readstat", {E3, E4, 30000}},   // ReadStat reads portable files at about 3 ms a row
      {"xpt", 12, 12, "pandas", "readstat", {E4, E5, E6}},
      {"sas7bdat", 38, 38, "pandas", "readstat", {E4, E5, E6}},
      {"xlsx", 54, 54, "pandas", "pandas", {E3, E4, E5}},
      {"xls", 48, 48, "xlrd", "pandas", {E3, E4, 60000}},
      {"mat", 29, 29, "scipy", "scipy", {E4, E5, E6}},
  };
  std::vector<long> sizes;
  for (const Format &f : formats)
    for (long n : f.sizes)
      if (std::find(sizes.begin(), sizes.end(), n) == sizes.end()) sizes.push_back(n);
  std::sort(sizes.begin(), sizes.end());
  char tmpl[] = "/tmp/dcvconv_benchXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  std::printf("dcvconv: the conversion library against pandas, SciPy and ReadStat, each run a process of its own "
              "(best of %d, load %s)\n", bench::reps(), bench::load_average().c_str());
  const std::string py = "/usr/bin/python3", rs = "/usr/bin/readstat";
  for (long n : sizes) {
    const std::string d = root + "/" + std::to_string(n);
    if (std::system(("mkdir -p " + d).c_str()) != 0) return 1;
    // The fixtures: pandas and SciPy's, ReadStat's from the Stata file, and
    // the library's SAS transport file.
    Run mk = spawn({py, g_peers, "make", d, std::to_string(n)});
    if (!std::isfinite(mk.wall)) std::fprintf(stderr, "dcvconv: the fixtures of %ld rows were not made\n", n);
    for (const char *x : {"sav", "por", "sas7bdat"}) spawn({rs, d + "/t.dta", d + "/t." + x});
    spawn({g_self, "conv", "14", d + "/t.dta", "12", d + "/t.xpt"});
    for (const Format &f : formats) {
      if (std::find(f.sizes.begin(), f.sizes.end(), n) == f.sizes.end()) continue;
      const std::string file = d + "/t." + f.name, code = std::to_string(f.code);
      const bool mat = std::string(f.name) == "mat";
      std::string row = std::string(f.name) + ".read";
      if (bench::row_wanted(row) || bench::row_wanted(f.name)) {
        Side ours{{g_self, "read", code, file}}, peer{{py, g_peers, "read", f.name, file}};
        if (std::string(f.read_peer) == "readstat") {   // both convert the file to delimited text
          ours = Side{{g_self, "conv", code, file, "18", d + "/ours.csv"}, true};
          peer = Side{{rs, file, d + "/peer.csv"}, true};
        }
        printRow(row, n, f.read_peer, measure(row, ours, peer, d + "/ours.csv", d + "/peer.csv"));
        unlink((d + "/ours.csv").c_str());
        unlink((d + "/ours.SCH").c_str());
        unlink((d + "/peer.csv").c_str());
      }
      row = std::string(f.name) + ".write";
      if (bench::row_wanted(row) || bench::row_wanted(f.name)) {
        const std::string ours_out = d + "/ours." + f.name, peer_out = d + "/peer." + f.name;
        Side ours{{g_self, mat ? "write-numbers" : "write", std::to_string(f.write_code), ours_out,
                   std::to_string(n)}},
            peer{{py, g_peers, "write", f.name, peer_out, std::to_string(n)}};
        if (std::string(f.write_peer) == "readstat") {   // both convert the Stata file to the format
          ours = Side{{g_self, "conv", "14", d + "/t.dta", std::to_string(f.write_code), ours_out}, true};
          peer = Side{{rs, d + "/t.dta", peer_out}, true};
        }
        Result r = measure(row, ours, peer, ours_out, peer_out);
        printRow(row, n, f.write_peer, r);
        for (const std::string &x : {ours_out, peer_out, d + "/ours.SCH"}) unlink(x.c_str());
      }
    }
    std::system(("rm -rf " + d).c_str());
  }
  std::printf("load after: %s\n", bench::load_average().c_str());
  std::system(("rm -rf " + root).c_str());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  char exe[4096];
  ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (k <= 0) return 1;
  exe[k] = 0;
  g_self = exe;
  if (argc >= 4 && std::strcmp(argv[1], "read") == 0) return childRead(std::atoi(argv[2]), argv[3]);
  if (argc >= 5 && std::strcmp(argv[1], "write") == 0) return childWrite(std::atoi(argv[2]), argv[3], std::atol(argv[4]), false);
  if (argc >= 5 && std::strcmp(argv[1], "write-numbers") == 0)
    return childWrite(std::atoi(argv[2]), argv[3], std::atol(argv[4]), true);
  if (argc >= 6 && std::strcmp(argv[1], "conv") == 0)
    return childConvert(std::atoi(argv[2]), argv[3], std::atoi(argv[4]), argv[5]);
  g_build = bench::build_dir();
  // The script beside the source, found as bench/common finds its peers.
  std::string src = __FILE__;
  std::string dir = src.substr(0, src.find_last_of('/'));
  if (!dir.empty() && dir[0] != '/') dir = g_build + "/" + dir;
  g_peers = dir + "/peers.py";
  return bench_main();
}
