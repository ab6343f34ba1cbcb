// dcvfuzz: feeds one reader of the conversion library a long series of
// damaged copies of a seed file, in one process, for the address-checked
// build (make asan's build-asan, target dcvfuzz).
//
//   dcvfuzz CODE SEED WORKDIR [FIRST [COUNT]]
//
// Case k of a seed is decided by k alone, so that a case that brought the
// process down is made again by its number:
//   - the first cases cut the file at every length up to 4096 bytes, and
//     at 1024 lengths spread over the rest (every structural boundary of a
//     small seed is among them);
//   - the others damage a copy: bytes flipped, a 2-, 4- or 8-byte field of
//     either byte order set to a count or length that is out of all
//     proportion (0, -1, 2^31-1, 2^31, 2^32-1, 2^63, sizes just past the
//     file's), a piece deleted or repeated, a field inflated after a cut.
// The damaged copy is written under the seed's own name into WORKDIR (beside
// copies of the seed's companion files, which keep their bytes), and read as
// a client reads: open, the first member when the format has members,
// dictionary, every record (at most 200000).  Before each case its number
// goes to WORKDIR/at, so that a driver (bench/dataconv-fuzz/run.py) can keep
// the case that failed and go on from the next.  A case that runs longer
// than 20 seconds ends the process with status 3.
//
// Besides what brings the process down, each case is judged, and a case
// worth a look is appended to WORKDIR/flags (class, case number, detail)
// and its bytes kept as WORKDIR/flag-CLASS-K (the first few of each class):
//   slow   the case took more than 10 seconds;
//   memory the heap held more than 1 GB at some point of the case (the
//          address-checked build's allocator counts it) or the process's
//          resident size rose to a new peak 1.5 GB above its size before;
//   rows   the read ended as a clean end of data without a warning, but
//          with another number of records than the header gave;
//   cut    a cut copy of the seed read to a clean end without a warning,
//          but with fewer records or another number of variables than the
//          whole seed (for formats whose header counts them; the driver
//          knows which).
// Each error message met for the first time (the case's path written as
// FILE) is appended to WORKDIR/errors with the case number, so that the
// driver can judge whether the messages name the file.
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <set>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dataconv.h"

#if defined(__SANITIZE_ADDRESS__)
// The allocator's hooks of the address sanitizer's run-time library.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *);
#define DCVFUZZ_HEAP_HOOKS 1
#endif

namespace {

namespace fs = std::filesystem;

// SplitMix64: the case's own generator.
struct rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
};

// Bytes of the heap in use and their peak since the case began.
std::atomic<int64_t> heap_now{0}, heap_peak{0};
#ifdef DCVFUZZ_HEAP_HOOKS
void on_malloc(const volatile void *, size_t size) {
  int64_t now = heap_now.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
  int64_t peak = heap_peak.load(std::memory_order_relaxed);
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
void on_free(const volatile void *p) {
  if (p) heap_now.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)),
                            std::memory_order_relaxed);
}
#endif

// The process's resident size and the peak of its life, in bytes (the
// peak tells of a case only when the case raised it).
int64_t resident() {
  FILE *f = fopen("/proc/self/statm", "r");
  long long pages = 0, rss = 0;
  if (f) {
    if (fscanf(f, "%lld %lld", &pages, &rss) != 2) rss = 0;
    fclose(f);
  }
  return rss * sysconf(_SC_PAGESIZE);
}
int64_t peak_resident() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<int64_t>(u.ru_maxrss) * 1024;
}

double seconds_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::vector<size_t> cut_lengths(size_t n) {
  std::vector<size_t> out;
  for (size_t L = 0; L < n && L < 4096; L++) out.push_back(L);
  if (n > 4096)
    for (size_t i = 0; i < 1024; i++) out.push_back(4096 + (n - 4096) * i / 1024);
  return out;
}

void put_field(std::vector<uint8_t> &b, size_t at, int width, uint64_t v, bool big) {
  for (int i = 0; i < width && at + static_cast<size_t>(i) < b.size(); i++) {
    int shift = big ? 8 * (width - 1 - i) : 8 * i;
    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
  }
}

void inflate(std::vector<uint8_t> &b, rng &r, size_t seed_size) {
  if (b.empty()) return;
  static const int widths[] = {2, 4, 8};
  int width = widths[r.below(3)];
  size_t at = r.below(b.size());
  if (r.below(2)) at &= ~static_cast<size_t>(width - 1);  // aligned fields are the common kind
  const uint64_t values[] = {0,
                             ~0ull,
                             0x7FFFull,
                             0x8000ull,
                             0xFFFFull,
                             0x7FFFFFFFull,
                             0x80000000ull,
                             0xFFFFFFFFull,
                             0x8000000000000000ull,
                             static_cast<uint64_t>(seed_size) + 1,
                             static_cast<uint64_t>(seed_size) * 16,
                             1ull << (8 * r.below(8)),
                             r.next()};
  uint64_t v = values[r.below(sizeof values / sizeof values[0])];
  put_field(b, at, width, v, r.below(2) != 0);
}

std::vector<uint8_t> make_case(const std::vector<uint8_t> &seed, uint64_t k, size_t ncuts,
                               const std::vector<size_t> &cuts) {
  if (k < ncuts) return std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<long>(cuts[k]));
  rng r{k * 0x2545F4914F6CDD1Dull + 17};
  std::vector<uint8_t> b = seed;
  int steps = 1 + static_cast<int>(r.below(4));
  for (int s = 0; s < steps; s++) {
    switch (r.below(6)) {
      case 0:  // bytes flipped
        for (int i = 0, n = 1 + static_cast<int>(r.below(8)); i < n && !b.empty(); i++)
          b[r.below(b.size())] ^= static_cast<uint8_t>(1u << r.below(8));
        break;
      case 1:
      case 2:
        inflate(b, r, seed.size());
        break;
      case 3:  // a piece deleted
        if (b.size() > 1) {
          size_t at = r.below(b.size()), len = 1 + r.below(std::min<size_t>(512, b.size() - at));
          b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
        }
        break;
      case 4:  // a piece repeated
        if (!b.empty() && b.size() < (64u << 20)) {
          size_t at = r.below(b.size()), len = 1 + r.below(std::min<size_t>(512, b.size() - at));
          std::vector<uint8_t> piece(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
          b.insert(b.begin() + static_cast<long>(at), piece.begin(), piece.end());
        }
        break;
      case 5:  // cut, then a field inflated
        if (!b.empty()) b.resize(r.below(b.size()));
        inflate(b, r, seed.size());
        break;
    }
  }
  return b;
}

// Reads the file as a client would.  A clean error and a read are both
// fine; what the read gave is returned for judging.
uint64_t dicts_read = 0, records_read = 0;

struct outcome {
  int vars = -1;          // variables of the dictionary (-1: none read)
  int header_rows = -1;   // records the header gives (-1: not known)
  int64_t rows = 0;       // records read
  int last = 0;           // answer of the last read (-1: end of data)
  int warnings = 0;       // warnings and errors reported without stopping
  std::string error;      // the message of a failed open, dictionary or read
};

int warnings_seen = 0;
void count_message(int level, const char *text, int, int64_t) {
  if (level == 1 && text) warnings_seen++;
}

outcome read_all(int code, const std::string &path) {
  outcome o;
  int h = DCV_OpenEnvironment();
  if (h < 0) return o;
  warnings_seen = 0;
  const uint64_t words[2] = {0, 0x0FFFFFFF};
  DCV_SetInfoCallback(h, 1, words, 0, 0, count_message);
  if (DCV_OpenInputFile(h, code, path.c_str()) == 0) {
    if (DCV_FormatHasMembers(h) == 1) {
      char name[512] = {0};
      if (DCV_GetMemberName(h, 0, name, nullptr) >= 0) DCV_SetMember(h, name);
    }
    int n = DCV_ReadDict(h);
    if (n >= 0) {
      dicts_read++;
      o.vars = n;
      o.header_rows = DCV_GetNCases(h);
    } else {
      o.error = DCV_GetErrorMsg(h);
    }
    if (n >= 0 && DCV_InitReadOnly(h)) {
      int r = 0;
      for (int i = 0; i < 200000 && (r = DCV_ReadRecord(h)) == 0; i++) {
        records_read++;
        o.rows++;
        for (int v = 0; v < n; v++) {
          void *p = nullptr;
          int type = 0;
          DCV_GetVarData(h, v, &p, &type);
          if (p && type == 2) (void)strlen(static_cast<const char *>(p));
        }
      }
      o.last = r;
      if (r < -1) o.error = DCV_GetErrorMsg(h);
    } else if (n >= 0) {
      o.error = DCV_GetErrorMsg(h);
    }
  } else {
    o.error = DCV_GetErrorMsg(h);
  }
  o.warnings = warnings_seen;
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return o;
}

// The message with the case's path (and its file name) written as FILE.
std::string with_file(std::string m, const std::string &path) {
  std::string name = fs::path(path).filename().string();
  for (const std::string &s : {path, name})
    for (size_t at; !s.empty() && (at = m.find(s)) != std::string::npos;) m.replace(at, s.size(), "FILE");
  for (char &c : m)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return m;
}

void on_alarm(int) { _exit(3); }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: dcvfuzz CODE SEED WORKDIR [FIRST [COUNT]]\n");
    return 2;
  }
  int code = atoi(argv[1]);
  fs::path seed_path = argv[2], work = argv[3];
  uint64_t first = argc > 4 ? strtoull(argv[4], nullptr, 10) : 0;
  uint64_t count = argc > 5 ? strtoull(argv[5], nullptr, 10) : 4000;
  std::ifstream in(seed_path, std::ios::binary);
  std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (seed.empty()) {
    fprintf(stderr, "dcvfuzz: cannot read %s\n", argv[2]);
    return 2;
  }
  fs::create_directories(work);
  // Companions of the seed (same base name) keep their bytes beside the case.
  for (auto &e : fs::directory_iterator(seed_path.parent_path().empty() ? fs::path(".") : seed_path.parent_path()))
    if (e.path().stem() == seed_path.stem() && e.path().filename() != seed_path.filename())
      fs::copy_file(e.path(), work / e.path().filename(), fs::copy_options::overwrite_existing);
  std::string case_path = (work / seed_path.filename()).string();
  std::vector<size_t> cuts = cut_lengths(seed.size());
  signal(SIGALRM, on_alarm);
#ifdef DCVFUZZ_HEAP_HOOKS
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
#endif
  // The whole seed, read first: what a cut copy is measured against.
  fs::copy_file(seed_path, case_path, fs::copy_options::overwrite_existing);
  outcome whole = read_all(code, case_path);
  FILE *flags = fopen((work / "flags").c_str(), "a");
  FILE *errors = fopen((work / "errors").c_str(), "a");
  if (!flags || !errors) return 2;
  fprintf(flags, "seed\t-\tvars %d rows %lld header %d last %d\n", whole.vars, static_cast<long long>(whole.rows),
          whole.header_rows, whole.last);
  fflush(flags);
  std::set<std::string> messages;
  int kept[4] = {0, 0, 0, 0};
  auto flag = [&](int cls, uint64_t k, const std::vector<uint8_t> &b, const char *fmt, auto... args) {
    static const char *names[] = {"slow", "memory", "rows", "cut"};
    fprintf(flags, "%s\t%llu\t", names[cls], static_cast<unsigned long long>(k));
    fprintf(flags, fmt, args...);
    fputc('\n', flags);
    fflush(flags);
    if (kept[cls]++ < 5) {
      std::string keep = (work / ("flag-" + std::string(names[cls]) + "-" + std::to_string(k))).string();
      if (FILE *f = fopen(keep.c_str(), "wb")) {
        if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
        fclose(f);
      }
    }
  };
  for (uint64_t k = first; k < first + count; k++) {
    // Each file is removed and made again rather than cut to nothing and
    // rewritten: a file system may flush a file truncated and rewritten at
    // its close (as ext4 does), and waiting for the disk twice a case would
    // make the run a hundred times slower.
    {
      unlink((work / "at").c_str());
      FILE *at = fopen((work / "at").c_str(), "w");
      if (at) {
        fprintf(at, "%llu\n", static_cast<unsigned long long>(k));
        fclose(at);
      }
    }
    std::vector<uint8_t> b = make_case(seed, k, cuts.size(), cuts);
    unlink(case_path.c_str());
    FILE *f = fopen(case_path.c_str(), "wb");
    if (!f) return 2;
    if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
    fclose(f);
    heap_now.store(0);
    heap_peak.store(0);
    int64_t rss0 = resident(), peak0 = peak_resident();
    double t0 = seconds_now();
    alarm(20);
    outcome o = read_all(code, case_path);
    alarm(0);
    double took = seconds_now() - t0;
    int64_t peak1 = peak_resident(), rss_grew = peak1 > peak0 ? peak1 - rss0 : 0;
    if (took > 10) flag(0, k, b, "%.1f s", took);
    if (heap_peak.load() > (int64_t(1) << 30) || rss_grew > (int64_t(3) << 29))
      flag(1, k, b, "heap %lld MB, resident +%lld MB", static_cast<long long>(heap_peak.load() >> 20),
           static_cast<long long>(rss_grew >> 20));
    bool clean_end = o.vars >= 0 && o.last == -1 && o.warnings == 0 && o.rows < 200000;
    if (clean_end && o.header_rows > 0 && o.rows != o.header_rows)
      flag(2, k, b, "header %d read %lld", o.header_rows, static_cast<long long>(o.rows));
    if (clean_end && k < cuts.size() && whole.vars >= 0 && whole.last == -1 &&
        (o.rows < whole.rows || o.vars != whole.vars))
      flag(3, k, b, "cut at %zu: vars %d rows %lld of %d %lld", b.size(), o.vars, static_cast<long long>(o.rows),
           whole.vars, static_cast<long long>(whole.rows));
    if (!o.error.empty()) {
      std::string m = with_file(o.error, case_path);
      if (messages.insert(m).second) {
        fprintf(errors, "%llu\t%s\n", static_cast<unsigned long long>(k), m.c_str());
        fflush(errors);
      }
    }
  }
  fclose(flags);
  fclose(errors);
  printf("%llu cases, %llu dictionaries read, %llu records\n", static_cast<unsigned long long>(count),
         static_cast<unsigned long long>(dicts_read), static_cast<unsigned long long>(records_read));
  return 0;
}
