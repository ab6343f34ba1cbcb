// bench/timedate — time-date text and fields against pandas in the same run.
//
// 10^6 instants spread over 1800-2100, shown in "us/eastern": formatting
// with time_to_string, parsing the texts back with time_from_string, local
// month, day and year with time_to_month_day_year; and time_rel_seq of
// 10^5 month starts.  Each is timed as the difference between an engine
// session that does it five times and one that only prepares its input
// (best of three), divided by five, against pandas' dt.strftime, to_datetime(format=...) with the
// zone attached, the dt fields, and date_range(freq="MS") (scaled per
// step: pandas' instants end in 2262).  Goals: fields and sequences no
// slower than pandas, formatting and parsing within two times.  A second
// table gives the first call of each in a fresh session against the first
// call in the Python process, so that nothing kept from an earlier call
// flatters either side.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

#include "../common/bench_support.h"

namespace {

constexpr int kRepeats = 5;

// Seconds of `timed` in a session after `setup`: the best of `rounds`
// sessions less the best of the set-up alone, divided by `calls`.
double best_difference(const std::string &dir, const std::string &setup, const std::string &timed, int rounds,
                       int calls = kRepeats) {
  double base = INFINITY, full = INFINITY;
  for (int r = 0; r < rounds; r++) {
    base = std::fmin(base, bench::run_vorel(dir, setup));
    full = std::fmin(full, bench::run_vorel(dir, setup + timed));
  }
  return (full - base) / calls;
}

// Repeats `call` kRepeats times in a session.
std::string repeated(const std::string &call) { return "for(k in 1:" + std::to_string(kRepeats) + ") " + call; }

const char *setup_text = R"S(
n <- NN
i <- 1:n
x <- new("timeDate")
x@.Data <- list(as.integer((i * 7919) %% 109500 - 58400), as.integer((i * 104729007) %% 86400000))
x@time.zone <- "us/eastern"
x@format <- "%Y-%02m-%02d %02H:%02M:%02S"
o <- list(month.name = c("January", "February", "March", "April", "May", "June", "July",
	"August", "September", "October", "November", "December"),
	month.abb = c("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"),
	day.name = c("Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"),
	day.abb = c("Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"),
	am.pm = c("AM", "PM"), century = 1930L, zone = "us/eastern")
f <- new("timeDate")
f@.Data <- list(-58438L, 18000000L)
f@time.zone <- "us/eastern"
none <- new("timeDate")
)S";

}  // namespace

int main() {
  const char *n_env = std::getenv("TIMEDATE_BENCH_N");
  std::string n = n_env && *n_env ? n_env : "1000000";
  const std::string steps = "100000";
  const std::string dir = bench::scratch_dir("vorel_timedate_bench_");
  std::string setup = setup_text;
  setup.replace(setup.find("NN"), 2, n);
  std::string with_text = setup + "s <- .Call(\"time_to_string\", x, o, .time.zone.list)\n";

  const std::string calls[4] = {
      "y <- .Call(\"time_to_string\", x, o, .time.zone.list)\n",
      "y <- .Call(\"time_from_string\", s, \"%Y-%m-%d %H:%M:%S\", o, .time.zone.list)\n",
      "y <- .Call(\"time_to_month_day_year\", x, .time.zone.list)\n",
      "y <- .Call(\"time_rel_seq\", f, none, " + steps + "L, T, \"+1mth\", none, .time.zone.list)\n"};
  const char *names[] = {"format", "parse", "fields", "sequence"};
  std::map<std::string, double> ours, first;
  for (int k = 0; k < 4; k++) {
    const std::string &before = k == 1 ? with_text : setup;
    ours[names[k]] = best_difference(dir, before, repeated(calls[k]), 3);
    first[names[k]] = best_difference(dir, before, calls[k], 3, 1);
  }
  bench::remove_scratch(dir);

  auto py = bench::reference_timings(__FILE__, "python_timings.py 3 " + n + " " + steps);
  std::printf("bench/timedate: %s instants 1800-2100 in us/eastern, %s month steps\n", n.c_str(), steps.c_str());
  std::printf("%-10s %12s %12s %8s %s\n", "operation", "engine s", "pandas s", "ratio", "goal");
  const double goals[] = {2, 2, 1, 1};
  for (int k = 0; k < 4; k++) {
    double p = py.count(names[k]) ? py[names[k]] : NAN;
    std::printf("%-10s %12.3f %12.3f %8.2f <= %.0f\n", names[k], ours[names[k]], p, ours[names[k]] / p, goals[k]);
  }
  std::printf("the first call (of a fresh session; of the Python process):\n");
  for (int k = 0; k < 4; k++) {
    const std::string key = std::string(names[k]) + "_first";
    double p = py.count(key) ? py[key] : NAN;
    std::printf("%-10s %12.3f %12.3f %8.2f\n", names[k], first[names[k]], p, first[names[k]] / p);
  }
  return 0;
}
