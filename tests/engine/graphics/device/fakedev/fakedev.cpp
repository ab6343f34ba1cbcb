/*
 * fakedev.cpp — a scripted stand-in for a graphics device program.
 *
 * Reads device-pipe commands on descriptor 15 and answers on descriptor 16
 * as a device program would: the 800-byte parameter block after 'M', the
 * echo after every other command but 'X', and the data some commands
 * expect.  Every byte it reads is appended to the file named by
 * FAKEDEV_LOG, so a test can decode the whole command stream.  The script:
 *
 *   FAKEDEV_EXIT=1       exit at once, before reading anything
 *   FAKEDEV_BADGEOM=1    answer 'M' with a zero raster size
 *   FAKEDEV_PIDFILE=f    write the process id into f
 *   FAKEDEV_ACTIONS=...  comma-separated OP:ACTION, each used on the first
 *                        command with that opcode: A or B (in place of the
 *                        echo), x (a wrong byte), eof (exit without an
 *                        answer), big (a reply count one above the request),
 *                        len3 (a menu reply of length 3), slow (the
 *                        whole answer a byte at a time, 2 ms apart, as a
 *                        busy program's answer may arrive)
 */
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

FILE *logf = nullptr;
std::map<char, std::string> actions;
bool slow = false;  // the current command's answer goes out a byte at a time

void get(void *buf, size_t n) {
  char *p = static_cast<char *>(buf);
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(15, p + got, n - got);
    if (r <= 0) std::exit(0);  // the engine closed the pipe
    got += (size_t)r;
  }
  if (logf) {
    std::fwrite(buf, 1, n, logf);
    std::fflush(logf);
  }
}
int64_t get_long() {
  int64_t v;
  get(&v, 8);
  return v;
}
std::vector<float> get_floats(int64_t n) {
  std::vector<float> v((size_t)(n > 0 ? n : 0));
  if (n > 0) get(v.data(), (size_t)n * 4);
  return v;
}
void skip(int64_t n) {
  std::vector<char> v((size_t)(n > 0 ? n : 0));
  if (n > 0) get(v.data(), (size_t)n);
}
void put(const void *p, size_t n) {
  const char *c = static_cast<const char *>(p);
  size_t piece = slow ? 1 : n;
  for (size_t at = 0; at < n; at += piece) {
    if (slow) {
      struct timespec t = {0, 2000000};
      nanosleep(&t, nullptr);
    }
    if (write(16, c + at, piece) != (ssize_t)piece) std::exit(0);
  }
}
void put_long(int64_t v) { put(&v, 8); }
void put_floats(const float *v, int64_t n) {
  if (n > 0) put(v, (size_t)n * 4);
}

/* The action for this opcode, used once. */
std::string take(char op) {
  auto it = actions.find(op);
  if (it == actions.end()) return "";
  std::string a = it->second;
  actions.erase(it);
  return a;
}

/* The echo, or what the script puts in its place; false: nothing more. */
bool echo(char op, const std::string &a) {
  if (a == "eof") std::exit(0);
  if (a == "A" || a == "B" || a == "x") {
    char c = a[0];
    put(&c, 1);
    return false;
  }
  put(&op, 1);
  return true;
}

void labels(int64_t count) {
  get_long();  // the total
  for (int64_t i = 0; i < count; i++) skip(get_long());
}

void block_reply() {
  float b[200] = {};
  b[0] = 1;
  b[7] = b[8] = b[9] = b[10] = 1;
  b[14] = 79;
  b[17] = 1;
  b[19] = 37.916668f;
  b[20] = 70;
  b[22] = 3300;
  b[24] = 2550;
  b[27] = b[28] = std::getenv("FAKEDEV_BADGEOM") ? 0.0f : 1.0f / 300;
  b[29] = -1611;
  b[30] = 1;
  b[97] = 11;
  b[98] = 8.5f;
  put(b, sizeof b);
}

void parse_actions() {
  const char *s = std::getenv("FAKEDEV_ACTIONS");
  if (!s) return;
  std::string all = s;
  size_t start = 0;
  while (start < all.size()) {
    size_t comma = all.find(',', start);
    std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.size() >= 3 && item[1] == ':') actions[item[0]] = item.substr(2);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace

int main() {
  if (std::getenv("FAKEDEV_EXIT")) return 0;
  if (const char *pf = std::getenv("FAKEDEV_PIDFILE")) {
    if (FILE *f = std::fopen(pf, "w")) {
      std::fprintf(f, "%ld\n", (long)getpid());
      std::fclose(f);
    }
  }
  if (const char *lf = std::getenv("FAKEDEV_LOG")) logf = std::fopen(lf, "ab");
  parse_actions();
  for (;;) {
    char op;
    get(&op, 1);
    std::string a = take(op);
    slow = a == "slow";
    switch (op) {
      case 'M':
        get_floats(get_long());
        if (a == "eof") return 0;
        block_reply();
        break;
      case 'D':
        get_floats(get_long());
        echo(op, a);
        break;
      case 'E': case 'W': case 'd':
        echo(op, a);
        break;
      case 'X': {
        char bye = 'X';
        put(&bye, 1);
        for (;;) pause();  // the engine kills the program
      }
      case 'P': case 'L': case 'G': case 'S': {
        int64_t n = get_long();
        std::vector<float> x = get_floats(n), y = get_floats(n);
        if (op == 'S') get_floats(2 * n);
        if (!echo(op, a)) break;
        float pen[2] = {n > 0 ? x[(size_t)n - 1] : 0, n > 0 ? y[(size_t)n - 1] : 0};
        put(pen, 8);
        break;
      }
      case 'T': {
        int64_t n = get_long();
        std::vector<float> xya = get_floats(3);
        skip(n);
        if (!echo(op, a)) break;
        float next[2] = {xya[0] + (float)n, xya[1]};
        put(next, 8);
        break;
      }
      case 'Q': {
        int64_t m = get_long();
        if (!echo(op, a)) break;
        int64_t k = a == "big" ? m + 1 : (m < 2 ? m : 2);
        put_long(k);
        std::vector<float> xs((size_t)(k > 0 ? k : 0)), ys(xs.size());
        for (int64_t i = 0; i < k; i++) xs[(size_t)i] = (float)(2 * i + 1), ys[(size_t)i] = (float)(2 * i + 2);
        put_floats(xs.data(), k);
        put_floats(ys.data(), k);
        break;
      }
      case 'h': {
        get_long();
        int64_t n = get_long();
        std::vector<float> x = get_floats(n);
        int64_t m = get_long();
        std::vector<float> y = get_floats(m);
        if (!echo(op, a)) break;
        int64_t n2 = a == "big" ? n + 1 : n;
        for (auto &v : x) v *= 2;
        x.resize((size_t)(n2 > 0 ? n2 : 0));
        put_long(n2);
        put_floats(x.data(), n2);
        put_long(m);
        put_floats(y.data(), m);
        break;
      }
      case 'i': {
        for (int k = 0; k < 3; k++) get_floats(get_long());
        get_floats(3);
        int64_t k = get_long();
        if (k > 0) skip(4 * 8 * k);
        echo(op, a);
        break;
      }
      case 's':
        skip(get_long());
        echo(op, a);
        break;
      case 'm': {
        char mode;
        get(&mode, 1);
        if (echo(op, a)) put(&mode, 1);
        break;
      }
      case 'b': {
        int64_t nrow = get_long(), ncol = get_long();
        get_floats(nrow * ncol);
        get_long();
        get_long();
        labels(ncol);
        labels(nrow);
        skip(8 * nrow);
        if (!echo(op, a)) break;
        int64_t k = a == "big" ? nrow + 1 : (nrow > 0 ? 1 : 0);
        put_long(k);
        for (int64_t i = 0; i < k; i++) put_long(i + 1);
        break;
      }
      case 'r': {
        int64_t nrow = get_long(), ncol = get_long();
        get_floats(nrow * ncol);
        labels(ncol);
        skip(1);
        skip(8 * nrow);
        echo(op, a);
        break;
      }
      case 'z': {
        char sub;
        get(&sub, 1);
        if (sub == 'm') {
          int64_t s = get_long();
          get_long();
          std::vector<int64_t> lens((size_t)(s > 0 ? s : 0));
          for (auto &l : lens) l = get_long();
          for (auto l : lens) skip(l);
          if (!echo('z', a)) break;
          if (a == "len3") {
            put_long(3);
            put("abc", 3);
          } else {
            put_long(8);
            put_long(s > 1 ? s - 1 : 0);  // the last item
          }
        } else {
          // 'p' and a key: the payload form follows from the key.
          char k1;
          get(&k1, 1);
          std::string key(1, k1);
          if (k1 == 'A' || k1 == 'c' || k1 == 'l') {
            char k2;
            get(&k2, 1);
            key += k2;
          }
          if (key == "AB" || key == "Ab" || key == "Ap" || key == "As" || key == "f") {
            int64_t n = get_long();
            for (int64_t i = 0; i < n; i++) skip(get_long());
          } else if (key == "C" || key == "o" || key == "t") {
            skip(get_long());
          } else if (key == "cb" || key == "cg" || key == "ci") {
            int64_t r = get_long(), c = get_long();
            get_floats(r * c);
          } else if (key == "P" || key == "h" || key == "w") {
            get_floats(1);
          } else if (key == "r") {
            get_floats(4);
          } else {
            get_long();
          }
          echo('z', a);
        }
        break;
      }
      default: {
        char bad = '?';
        put(&bad, 1);
      }
    }
  }
}
