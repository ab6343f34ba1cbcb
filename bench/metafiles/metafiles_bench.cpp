/*
 * metafiles_bench.cpp — costs of the WMF, EMF and Java graphics devices.
 *
 *  1. A polyline of 10^6 points, a dashed polyline of 10^5 points and 10^5
 *     marks written to EMF and to WMF by an engine session, against Debian's
 *     gnuplot writing the same picture with its emf terminal in the same run
 *     (goal: no slower than gnuplot).  Session start-up and the making of the
 *     data are measured apart and taken off.
 *  2. The Java device: 10^5 lines calls of 10 points through the device, in
 *     this process, against the same receiver calls (the attributes, then
 *     Lines) made directly from Java in the same run (goal: within 3 times).
 */
#include <jni.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "graphics/device/device.h"

extern "C" {
JNIEnv *TovanJava_getEnvInThread(int *attached);
s_object *S_jgdevice(char **settings);
}

namespace {

std::string scratch() { return bench::scratch_dir("vorel-metafiles-"); }

double session(const std::string &dir, const std::string &s) {
  double best = INFINITY;
  for (int r = 0; r < 3; r++) best = std::fmin(best, bench::run_vorel(dir, s));
  return best;
}

double timed_shell(const std::string &cmd) {
  double best = INFINITY;
  for (int r = 0; r < 3; r++) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) return NAN;
    best = std::fmin(best, t);
  }
  return best;
}

const char *data =
    "x <- seq(0, 1, length = 1000000)\n"
    "y <- 0.5 + 0.4 * sin(x * 60)\n"
    "u <- seq(0, 1, length = 100000)\n"
    "v <- 0.5 + 0.3 * cos(u * 40)\n";
const char *picture =
    ".Lines(x, y)\n"
    "set.am(8, 3)\n"
    ".Lines(u, v)\n"
    "set.am(8, 1)\n"
    ".Marks(u, 1 - u, 1)\n"
    "dev.off()\n";

void write_data(const std::string &file, long n, double (*f)(double)) {
  FILE *o = std::fopen(file.c_str(), "w");
  for (long i = 0; i < n; i++) {
    double x = (double)i / (n - 1);
    std::fprintf(o, "%.7g %.7g\n", x, f(x));
  }
  std::fclose(o);
}

double java_device_seconds(long calls, double *direct) {
  // the receiver class is among the helper classes of the build's SHOME
  setenv("TOVAN_JAVA_CLASSPATH", (bench::build_dir() + "/shome/java/classes").c_str(), 0);
  S_init(0, nullptr);
  device_init(S_evaluator);
  char empty[] = "";
  char *s = empty;
  S_jgdevice(&s);
  int attached = 0;
  JNIEnv *env = TovanJava_getEnvInThread(&attached);
  jclass c = env->FindClass("com/dalvarin/gdevice/GrzDeviceReceiver");
  jmethodID keep = env->GetStaticMethodID(c, "keepLog", "(Z)V");
  env->CallStaticVoidMethod(c, keep, (jboolean)0);
  float x[10], y[10];
  for (int i = 0; i < 10; i++) x[i] = 0.1f * i, y[i] = 0.5f + 0.04f * i;
  s_int n = 10;
  for (int i = 0; i < 1000; i++) cur_device->ops.lines(x, y, &n, cur_device);  // warm up the VM
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; i++) cur_device->ops.lines(x, y, &n, cur_device);
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  jmethodID td = env->GetStaticMethodID(c, "timeDirect", "(I[F[F)J");
  jfloatArray ax = env->NewFloatArray(10), ay = env->NewFloatArray(10);
  env->SetFloatArrayRegion(ax, 0, 10, x);
  env->SetFloatArrayRegion(ay, 0, 10, y);
  env->CallStaticLongMethod(c, td, (jint)1000, ax, ay);
  *direct = (double)env->CallStaticLongMethod(c, td, (jint)calls, ax, ay) / 1e9;
  s_int num = cur_device->number;
  S_shutdown_device(&num);
  return t;
}

}  // namespace

int main() {
  std::string dir = scratch();
  std::printf("metafile devices benchmark in %s\n", dir.c_str());
  double base = session(dir, data);
  double emf = session(dir, std::string(data) + "emf.graph(\"b#.emf\")\n" + picture) - base;
  double wmf = session(dir, std::string(data) + "wmf.graph(\"b#.wmf\")\n" + picture) - base;
  std::string gp = dir + "/gp";
  write_data(gp + ".lines", 1000000, [](double x) { return 0.5 + 0.4 * std::sin(x * 60); });
  write_data(gp + ".dashed", 100000, [](double x) { return 0.5 + 0.3 * std::cos(x * 40); });
  write_data(gp + ".marks", 100000, [](double x) { return 1 - x; });
  std::string cmd = "gnuplot -e \"set terminal emf; set output '" + dir + "/g.emf'; unset key; plot '" + gp +
                    ".lines' with lines, '" + gp + ".dashed' with lines dt 2, '" + gp +
                    ".marks' with points pt 6\" > /dev/null 2>&1";
  double g = timed_shell(cmd);
  std::printf("polyline 1e6 + dashed 1e5 + marks 1e5  EMF %.3f s  gnuplot emf %.3f s  ratio %.2f (goal <= 1)\n", emf,
              g, emf / g);
  std::printf("polyline 1e6 + dashed 1e5 + marks 1e5  WMF %.3f s  gnuplot emf %.3f s  ratio %.2f (goal <= 1)\n", wmf,
              g, wmf / g);
  double direct = 0;
  double dev = java_device_seconds(100000, &direct);
  std::printf("Java device 1e5 lines calls  %.3f s  the same calls from Java %.3f s  ratio %.2f (goal <= 3)\n", dev,
              direct, dev / direct);
  std::string rm = "rm -rf " + dir;
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
