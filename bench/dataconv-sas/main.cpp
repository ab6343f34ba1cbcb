// bench/dataconv-sas — SAS 7 data sets and transport files written and read
// through the conversion interface against readstat, and compressed data
// sets (run-length and RDC) read against pandas' read_sas.
//
// A Stata file of N rows (default a million; the first argument changes it)
// by fifty columns (25 numbers, 25 strings of 8) is written once.  Then the
// same conversions run through dcv and through readstat in the same run:
// Stata to SAS 7 data set and to transport file (writing), and back to Stata
// (reading).  The benchmark's own generator turns the SAS 7 data set into a
// run-length and an RDC compressed one, read by dcv and by pandas.  Reports
// rows/s and the ratios.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dataconv.h"

namespace {

using bytes = std::vector<unsigned char>;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double timed(const std::string &cmd) {
  auto t0 = std::chrono::steady_clock::now();
  if (system(cmd.c_str()) != 0) return -1;
  return seconds_since(t0);
}

double convert(int in_code, const std::string &in, int out_code, const std::string &out) {
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  int n = DCV_TransferData(h, in_code, in.c_str(), out_code, out.c_str());
  if (n <= 0) fprintf(stderr, "%s to %s: %s\n", in.c_str(), out.c_str(), DCV_GetErrorMsg(h));
  DCV_CloseEnvironment(h);
  return n > 0 ? seconds_since(t0) : -1;
}

double read_only(int code, const std::string &path, long *n) {
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  *n = 0;
  if (DCV_OpenInputFile(h, code, path.c_str()) == 0 && DCV_ReadDict(h) > 0) {
    DCV_InitReadOnly(h);
    while (DCV_ReadRecord(h) == 0) ++*n;
  }
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return seconds_since(t0);
}

bytes slurp(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t u32(const bytes &b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
void put32(bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(bytes &b, size_t at, int v) { b[at] = static_cast<unsigned char>(v), b[at + 1] = static_cast<unsigned char>(v >> 8); }

// Run-length commands: fills for runs of three or more, copies otherwise.
void rle(const unsigned char *r, int n, bytes &out) {
  int i = 0;
  while (i < n) {
    int run = 1;
    while (i + run < n && r[i + run] == r[i] && run < 18) run++;
    if (run >= 3) {
      if (r[i] == 0) out.push_back(static_cast<unsigned char>(0xF0 | (std::min(run, 17) - 2))), run = std::min(run, 17);
      else if (r[i] == ' ') out.push_back(static_cast<unsigned char>(0xE0 | (std::min(run, 17) - 2))), run = std::min(run, 17);
      else out.push_back(static_cast<unsigned char>(0xC0 | (run - 3))), out.push_back(r[i]);
      i += run;
      continue;
    }
    int k = 0;
    while (i + k < n && k < 64) {
      if (i + k + 2 < n && r[i + k] == r[i + k + 1] && r[i + k] == r[i + k + 2]) break;
      k++;
    }
    out.push_back(static_cast<unsigned char>(0x80 + k - 1));
    out.insert(out.end(), r + i, r + i + k);
    i += k;
  }
}

// RDC: literals and short fills under 16-bit control words.
void rdc(const unsigned char *r, int n, bytes &out) {
  int i = 0;
  while (i < n) {
    size_t ctl = out.size();
    out.push_back(0), out.push_back(0);
    unsigned bits = 0;
    for (int b = 0; b < 16 && i < n; b++) {
      int run = 1;
      while (i + run < n && r[i + run] == r[i] && run < 18) run++;
      if (run >= 3) {
        bits |= 0x8000u >> b;
        out.push_back(static_cast<unsigned char>(run - 3));
        out.push_back(r[i]);
        i += run;
      } else {
        out.push_back(r[i++]);
      }
    }
    out[ctl] = static_cast<unsigned char>(bits >> 8), out[ctl + 1] = static_cast<unsigned char>(bits);
  }
}

// A compressed copy of a data set written in the default style (4-byte
// words, little-endian): page 1 keeps the dictionary, the rows become
// compressed subheaders on pages of their own.
bool compress_copy(const std::string &from, const std::string &to, int kind) {
  bytes f = slurp(from);
  if (f.size() < 2048) return false;
  uint32_t psize = u32(f, 200), hlen = u32(f, 196);
  bytes p1(f.begin() + hlen, f.begin() + hlen + psize);
  size_t rs = psize - 480;  // the row-size subheader
  uint32_t reclen = u32(p1, rs + 20), nrec = u32(p1, rs + 24);
  // Every row of the plain file, in order.
  std::vector<const unsigned char *> rows;
  size_t npages = (f.size() - hlen) / psize;
  for (size_t p = 0; p < npages; p++) {
    const unsigned char *pg = f.data() + hlen + p * psize;
    int type = pg[16] | pg[17] << 8, blocks = pg[18] | pg[19] << 8, subs = pg[20] | pg[21] << 8;
    if (type != 256 && type != 512) continue;
    size_t at = (24 + 12 * size_t(subs) + 7) / 8 * 8;
    for (int r = 0; r < blocks - subs && rows.size() < nrec; r++) rows.push_back(pg + at + size_t(r) * reclen);
  }
  if (rows.size() != nrec) return false;
  // Page 1 without its rows: the pointers up to the one that ends the dictionary.
  int subs = p1[20] | p1[21] << 8;
  put16(p1, 16, 0);
  put16(p1, 18, subs);
  put32(p1, rs + 32, 4);  // compressed
  put32(p1, rs + 280, 2), put16(p1, rs + 284, 1);
  // The scheme's name where the first column text holds the data set label.
  for (int s = 0; s < subs; s++) {
    size_t ptr = 24 + 12 * size_t(s);
    uint32_t off = u32(p1, ptr);
    if (p1[ptr + 9] == 1 && u32(p1, off) == 0xFFFFFFFD) {
      memcpy(p1.data() + off + 16, kind == 1 ? "SASYZCRL" : "SASYZCR2", 8);
      break;
    }
  }
  std::vector<bytes> pages{p1};
  bytes pg(psize, 0), c;
  size_t top = psize, nptr = 0;
  auto flush = [&]() {
    put16(pg, 16, 0), put16(pg, 18, static_cast<int>(nptr)), put16(pg, 20, static_cast<int>(nptr));
    pages.push_back(pg);
    pg.assign(psize, 0);
    top = psize, nptr = 0;
  };
  for (const unsigned char *r : rows) {
    c.clear();
    if (kind == 1) rle(r, static_cast<int>(reclen), c);
    else rdc(r, static_cast<int>(reclen), c);
    if (top - c.size() < 24 + 12 * (nptr + 2)) flush();
    top -= c.size();
    memcpy(pg.data() + top, c.data(), c.size());
    size_t ptr = 24 + 12 * nptr++;
    put32(pg, ptr, static_cast<uint32_t>(top));
    put32(pg, ptr + 4, static_cast<uint32_t>(c.size()));
    pg[ptr + 8] = 4, pg[ptr + 9] = 1;
  }
  if (nptr) flush();
  bytes out(f.begin(), f.begin() + hlen);
  put32(out, 204, static_cast<uint32_t>(pages.size()));
  FILE *o = fopen(to.c_str(), "wb");
  if (!o) return false;
  fwrite(out.data(), 1, out.size(), o);
  for (auto &p : pages) fwrite(p.data(), 1, p.size(), o);
  return fclose(o) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  long rows = argc > 1 ? atol(argv[1]) : 1000000;
  char dir[] = "/tmp/dcvsasbenchXXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string d = dir;
  // The Stata file both tools start from.
  {
    int h = DCV_OpenEnvironment();
    DCV_InitUserDict(h, 50);
    for (int c = 0; c < 50; c++)
      DCV_AddUserVar(h, c, (std::string(c < 25 ? "x" : "s") + std::to_string(c)).c_str(), c < 25 ? 1 : 2, 8, 3);
    DCV_SelectAllVars(h);
    if (DCV_OpenOutFile(h, 14, (d + "/in.dta").c_str()) != 0) return 1;
    std::mt19937_64 g(80);
    static const char *words[] = {"alpha", "beta", "gamma", "", "epsilon", "zeta"};
    for (long r = 0; r < rows; r++) {
      for (int c = 0; c < 50; c++) {
        if (c < 25) {
          double x = c < 10 ? static_cast<double>(g() % 1000) : static_cast<double>(g() % 2000000) / 8.0 - 1000.0;  // exact in a float
          DCV_SetVarDouble(h, c, &x);
        } else {
          DCV_SetVarString(h, c, words[g() % 6]);
        }
      }
      if (DCV_WriteRecord(h) != 0) {
        fprintf(stderr, "writing the Stata file: %s\n", DCV_GetErrorMsg(h));
        return 1;
      }
    }
    if (DCV_CloseFiles(h) != 0) {
      fprintf(stderr, "closing the Stata file: %s\n", DCV_GetErrorMsg(h));
      return 1;
    }
    DCV_CloseEnvironment(h);
  }
  printf("data: %ld rows by 50 columns (25 numbers, 25 strings of 8)\n", rows);
  bool rs = system("command -v readstat >/dev/null 2>&1") == 0;
  struct job { const char *what; int code; const char *ext; };
  const job jobs[] = {{"SAS 7 data set", 38, "sas7bdat"}, {"transport file", 12, "xpt"}};
  for (const job &j : jobs) {
    std::string ours = d + "/ours." + j.ext, theirs = d + "/rs." + j.ext;
    double w = convert(14, d + "/in.dta", j.code, ours);
    double r = convert(j.code, ours, 14, d + "/back.dta");
    printf("%-15s dcv   write %7.2f s %10.0f rows/s   read %7.2f s %10.0f rows/s\n", j.what, w, rows / w, r, rows / r);
    if (rs) {
      double rw = timed("readstat " + d + "/in.dta " + theirs + " >/dev/null 2>&1");
      double rr = timed("readstat " + ours + " " + d + "/rsback.dta >/dev/null 2>&1");
      printf("%-15s rstat write %7.2f s %10.0f rows/s   read %7.2f s %10.0f rows/s\n", j.what, rw, rows / rw, rr,
             rows / rr);
      printf("%-15s ratio dcv/readstat: write %.2f, read %.2f\n", j.what, w / rw, r / rr);
      unlink((d + "/rsback.dta").c_str());
      unlink(theirs.c_str());
    }
    unlink((d + "/back.dta").c_str());
    if (j.code == 12) unlink(ours.c_str());
  }
  // Compressed data sets from the plain one.
  for (int kind : {1, 2}) {
    std::string p = d + (kind == 1 ? "/rle.sas7bdat" : "/rdc.sas7bdat");
    if (!compress_copy(d + "/ours.sas7bdat", p, kind)) {
      printf("compressed copy failed\n");
      break;
    }
    long n;
    double t = read_only(38, p, &n);
    const char *name = kind == 1 ? "RLE" : "RDC";
    printf("%s data set     dcv read    %7.2f s %10.0f rows/s (%ld rows)\n", name, t, n / t, n);
    std::string cmd = "/usr/bin/python3 -c \"import sys, time\nimport pandas as pd\nt0 = time.perf_counter()\n"
                      "d = pd.read_sas('" + p + "', format='sas7bdat', encoding='latin-1')\n"
                      "print(time.perf_counter() - t0, len(d))\" 2>/dev/null";
    FILE *pipe = popen(cmd.c_str(), "r");
    double pt;
    long pn;
    if (pipe && fscanf(pipe, "%lf %ld", &pt, &pn) == 2)
      printf("%s data set     pandas read %7.2f s %10.0f rows/s (%ld rows)   ratio dcv/pandas %.2f\n", name, pt,
             pn / pt, pn, t / pt);
    else
      printf("%s data set     pandas not available\n", name);
    if (pipe) pclose(pipe);
    unlink(p.c_str());
  }
  unlink((d + "/ours.sas7bdat").c_str());
  unlink((d + "/in.dta").c_str());
  rmdir(dir);
  return 0;
}
