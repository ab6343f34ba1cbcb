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
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dataconv.h"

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

// Reads the file as a client would; the answers themselves are not judged
// here (a clean error and a read are both fine), only that the reading ends.
uint64_t dicts_read = 0, records_read = 0;

void read_all(int code, const std::string &path) {
  int h = DCV_OpenEnvironment();
  if (h < 0) return;
  if (DCV_OpenInputFile(h, code, path.c_str()) == 0) {
    if (DCV_FormatHasMembers(h) == 1) {
      char name[512] = {0};
      if (DCV_GetMemberName(h, 0, name, nullptr) >= 0) DCV_SetMember(h, name);
    }
    int n = DCV_ReadDict(h);
    if (n >= 0) dicts_read++;
    if (n >= 0 && DCV_InitReadOnly(h)) {
      for (int i = 0; i < 200000 && DCV_ReadRecord(h) == 0; i++) {
        records_read++;
        for (int v = 0; v < n; v++) {
          void *p = nullptr;
          int type = 0;
          DCV_GetVarData(h, v, &p, &type);
          if (p && type == 2) (void)strlen(static_cast<const char *>(p));
        }
      }
    }
  }
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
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
  for (uint64_t k = first; k < first + count; k++) {
    {
      FILE *at = fopen((work / "at").c_str(), "w");
      if (at) {
        fprintf(at, "%llu\n", static_cast<unsigned long long>(k));
        fclose(at);
      }
    }
    std::vector<uint8_t> b = make_case(seed, k, cuts.size(), cuts);
    FILE *f = fopen(case_path.c_str(), "wb");
    if (!f) return 2;
    if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
    fclose(f);
    alarm(20);
    read_all(code, case_path);
    alarm(0);
  }
  printf("%llu cases, %llu dictionaries read, %llu records\n", static_cast<unsigned long long>(count),
         static_cast<unsigned long long>(dicts_read), static_cast<unsigned long long>(records_read));
  return 0;
}
