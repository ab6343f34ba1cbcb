// bench/java-bridges — the two Java bridges against what they stand in for,
// in the same run:
//   10^7 double rows made, copied and read by Java transforms of the kit in
//   1,000-row chunks, against the same array copies in plain Java in the
//   same VM (fifteen rounds of each, in turns, the side going first
//   alternating; the ratio of the best rounds, and of the median ones).
//   The machine is a virtual one on a shared host: for stretches of one to
//   several seconds the host slows the virtual CPUs' throughput (a fixed C
//   loop of fills, copies and sums slows by up to 1.5 times at the same
//   moments while a chain of dependent adds keeps its pace, so the clock
//   holds and the core's shared resources are taken), and the transform's
//   call-heavy chunks slow more than the plain copy loops (about 1.5 times
//   against 1.27), so a run that falls in such a stretch gives a ratio
//   above 2 on both its best and median rounds.  More rounds do not avoid
//   it: the stretches come and go at the host's pace.  Each chunk crosses
//   between Java and the library seven times: the three nodes' calls of
//   processChunk and the four double transfers (each reaching its array in
//   place); the queries and settings of rows, last chunk, releases and done
//   cross none.  Like for like: both sides fill, make the same four copies
//   and sum in the same order; the plain copies go through the first half
//   of their two-chunk arrays where the kit's rings of two chunks take the
//   chunks in turn in both halves (about 2% of the plain side's time, left
//   to its favour);
//   100 MB of engine output reaching a Java GUI through handleOutput,
//   against `Vorel` writing the same output to a pipe (its start-up, timed
//   with an empty program, taken off).
// Goal: both within 2 times.  The load average is printed beside the
// figures.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/bench_support.h"

namespace {

std::string java_bin() {
  const char *home = std::getenv("JAVA_HOME");
  return std::string(home ? home : "/usr/lib/jvm/default-java") + "/bin/java";
}

// Runs a command and gives back what it printed.
std::string capture(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The number after "<key> " in the text, NaN when absent.
double field(const std::string &text, const std::string &key, int which = 0) {
  size_t at = text.find(key + " ");
  if (at == std::string::npos) return NAN;
  const char *p = text.c_str() + at + key.size() + 1;
  char *end = nullptr;
  double v = std::strtod(p, &end);
  for (int i = 0; i < which; i++) v = std::strtod(end, &end);
  return v;
}

// Seconds of a Vorel session reading the file, its output read through a pipe.
double vorel_to_pipe(const std::string &build, const std::string &dir, const std::string &file, long *bytes) {
  std::string cmd = "cd " + dir + " && SHOME=" + build + "/shome HOME=" + dir + " " + build + "/Vorel < " + file;
  auto t0 = std::chrono::steady_clock::now();
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return NAN;
  static char buf[1 << 16];
  size_t n;
  long total = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) total += static_cast<long>(n);
  pclose(p);
  *bytes = total;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  std::string build = bench::build_dir();
  char tmpl[] = "/tmp/java-bridges-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string cp = build + "/shome/java/classes:" + build + "/java/classes:" + build + "/java/dqkjava-classes:" + build +
                   "/bench/java-bridges-classes";
  std::string jsig = "/usr/lib/jvm/default-java/lib/server/libjsig.so";
  std::string java = "cd " + dir + " && LD_PRELOAD=" + jsig + " SHOME=" + build + "/shome HOME=" + dir + " " +
                     java_bin() + " -Djava.library.path=" + build + " -cp " + cp + " JavaBridgesBench ";

  std::string t = capture(java + "transform 10000000 1000 " + build + "/libdqkbase.so " + build + "/libdqkjava.so 15");
  double transform = field(t, "transform"), plain = field(t, "plain");
  double transform_median = field(t, "transform", 1), plain_median = field(t, "plain", 1);

  std::string code = dir + "/output.S", empty = dir + "/empty.S";
  FILE *f = std::fopen(code.c_str(), "w");
  std::fputs("x <- paste(rep(\"a\", 999), collapse = \"\")\nfor(i in 1:100000) cat(x, \"\\n\", sep = \"\")\n", f);
  std::fclose(f);
  f = std::fopen(empty.c_str(), "w");
  std::fclose(f);
  std::string o = capture(java + "output " + code);
  double gui = field(o, "output"), gui_bytes = field(o, "output", 1);
  long pipe_bytes = 0, none = 0;
  double start = vorel_to_pipe(build, dir, empty, &none);
  double pipe = vorel_to_pipe(build, dir, code, &pipe_bytes) - start;

  std::string load = capture("cut -d' ' -f1-3 /proc/loadavg");
  std::printf("java-bridges (load %s)\n", load.substr(0, load.find('\n')).c_str());
  std::printf("  transform 1e7 rows, 1000-row chunks  %8.3f s   plain Java copies %8.3f s   ratio %.2f (medians %.2f)\n",
              transform, plain, transform / plain, transform_median / plain_median);
  std::printf("  engine output to handleOutput %.0f MB %8.3f s   Vorel to a pipe %.0f MB %8.3f s   ratio %.2f\n",
              gui_bytes / 1e6, gui, pipe_bytes / 1e6, pipe, gui / pipe);
  std::string rm = "rm -rf " + dir;
  return std::system(rm.c_str()) == 0 && std::isfinite(transform) && std::isfinite(gui) ? 0 : 1;
}
