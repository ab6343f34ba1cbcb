// dcvconv: the conversion library from a shell.
//
// Reads one input by its file-type code and path, and either prints its
// dictionary and records or converts it to another file type (-x).  Every
// path out of main goes through one place that closes the file pair and the
// environment, so that nothing the library made for the run (the Quattro
// transfer file among them) is left behind, whatever failed.
//
// Printed form: "dict" lines (index, name, type, print width, decimals,
// label), then one "rec" line per record with each value as "miss:text",
// the value text being the shortest exact number, the string, or the day
// number of a date; then "end" with the answer of the last read and the
// cases moved.  A conversion prints "wrote N", or "error ..." with the
// library's message.  The library's warnings (a string cut to a format's
// width, labels dropped, names changed) and the errors it reports without
// stopping go to standard error, one line each after "dcvconv: ".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dataconv.h"

namespace {

// The file types of the library: code, format, and which ways it goes.
struct file_type {
  int code;
  const char *name;
  const char *ways;
};
const file_type file_types[] = {
    {0, "Lotus 1-2-3 worksheet", "read, write"},
    {1, "Lotus 1-2-3 worksheet (second variant)", "read, write"},
    {2, "dBASE table", "read, write"},
    {3, "dBASE table", "read, write"},
    {5, "dBASE II table", "read, write"},
    {6, "dBASE table", "read, write"},
    {7, "Excel worksheet, single sheet (BIFF2)", "read, write"},
    {8, "dBASE table", "read, write"},
    {9, "Gauss data set", "read, write"},
    {10, "Paradox table", "read, write"},
    {11, "Quattro Pro notebook", "read, write"},
    {12, "SAS transport file (XPORT), members", "read, write"},
    {13, "SPSS portable file", "read, write"},
    {14, "Stata data file", "read, write"},
    {15, "Lotus 1-2-3 worksheet (third variant)", "read, write"},
    {16, "Systat file", "read, write"},
    {17, "S object file", "read, write"},
    {18, "delimited text (with a .SCH schema beside it on writing)", "read, write"},
    {19, "fixed-format text with a .SCH schema file", "read, write"},
    {20, "SAS version 6 data set", "read, write"},
    {22, "SPSS system file", "read, write"},
    {23, "Access file (first database driver library)", "read, write"},
    {24, "ODBC data source (first database driver library)", "read, write"},
    {25, "Sybase (second database driver library)", "read, write"},
    {26, "Oracle (second database driver library)", "read, write"},
    {27, "Informix (second database driver library)", "read, write"},
    {28, "fourth database of the second driver library", "read, write"},
    {29, "Matlab file, version 4 (versions 5 and 7 are read too)", "read, write"},
    {31, "HTML table", "write"},
    {32, "Epi Info file", "read, write"},
    {33, "Limdep data file", "read, write"},
    {34, "MineSet schema (.schema) and data (.data)", "read, write"},
    {35, "JMP data table", "read, write"},
    {36, "OSIRIS dictionary and data", "read"},
    {37, "Minitab worksheet", "read, write"},
    {38, "SAS 7/8/9 data set (sas7bdat)", "read, write"},
    {39, "SPSS program with fixed-format data (.dat)", "write"},
    {40, "SAS program with fixed-format data (.dat)", "write"},
    {41, "Stata program with a dictionary (.dct) and fixed-format data (.dat)", "write"},
    {42, "Oracle (its own driver library)", "read, write"},
    {43, "database driver among the program's own symbols", "read, write"},
    {44, "DB2 (its own driver library)", "read, write"},
    {45, "Sybase (its own driver library)", "read, write"},
    {46, "SPSS data-list schema with fixed-format data (.dat)", "read, write"},
    {48, "Excel workbook (BIFF8 compound file)", "read, write"},
    {49, "SAS CPORT file, members", "read"},
    {51, "R data file, members", "read, write"},
    {52, "SAS version 6 data set of PC DOS", "read"},
    {53, "SPSS data-list schema with the data in the same file", "read, write"},
    {54, "Excel 2007 workbook (xlsx)", "read, write"},
    {55, "SPSS data-list schema with comma-delimited data (.dat)", "read, write"},
    {56, "Matlab file, version 5/7", "write (read as 29)"},
    {57, "Triple-S survey: definition and its data (.asc), members", "read, write"},
    {58, "Access file (first database driver library, second code)", "read, write"},
    {129, "SAS version 6 data set", "read"},
};

void usage(FILE *f) {
  fputs("usage: dcvconv [options] CODE PATH\n"
        "\n"
        "Reads PATH as file type CODE and prints its dictionary and records,\n"
        "or, with -x, converts it to another file type.  The library's warnings\n"
        "(strings cut to a format's width, labels dropped, names changed) go to\n"
        "standard error.\n"
        "\n"
        "options:\n"
        "  -h         this text\n"
        "  -x C:PATH  convert: write the selected variables to PATH as file type C\n"
        "             and print \"wrote N\" (or \"error ...\"); the PATH stdout is\n"
        "             standard output (this program's own lines then go to standard\n"
        "             error)\n"
        "  -O FLAGS   before converting, read the input once and give each number the\n"
        "             smallest storage type that holds its values (so that decimal\n"
        "             columns of a text file can be written to Stata); FLAGS adds up:\n"
        "             0 the types only: decimals within -99999 to 99999 are stored in\n"
        "             single precision (about 7 digits kept), 1 such a value is single\n"
        "             precision only when it converts back exactly (else double),\n"
        "             2 drop variables of one constant value, 4 measure the widths of\n"
        "             strings and numbers\n"
        "  -k TEXT    keep or drop variables (\"keep a b\", \"drop c\")\n"
        "  -w TEXT    WHERE filter on the records\n"
        "  -o N=V     numeric library option N set to V\n"
        "  -d C       input delimiter (a character, or \"tab\")\n"
        "  -c N       century cutoff of two-digit years\n"
        "  -n TEXT    missing-value text of the input (\"extended\" for letter codes)\n"
        "  -s N       seed of the library's random generator, 1 to 2147483646 (the same\n"
        "             seed draws the same sample; without one the clock seeds it)\n"
        "  -l N       lines the dictionary pass of a text file reads (0: all)\n"
        "  -V N       older Stata output form: 2 format 111 (Stata/SE 7), 0 format 110,\n"
        "             another positive N 108, a negative N 105 (-o 77=R chooses by\n"
        "             Stata release R)\n"
        "  -N TEXT    missing-value text of the output (\"extended\" for letter codes)\n"
        "  -q C       output quote character (\"none\" for no quoting)\n"
        "  -e C       output delimiter (a character, or \"tab\")\n"
        "  -r TEXT    worksheet input: the range or named range to read\n"
        "  -p N       worksheet input: the sheet to read, from 0\n"
        "  -S PATH    Excel workbook output: the style sheet\n"
        "\n"
        "file types (CODE):\n",
        f);
  for (const file_type &t : file_types) fprintf(f, "  %3d  %-68s %s\n", t.code, t.name, t.ways);
  fputs("\n"
        "example: convert a comma-separated file with decimal columns to Stata,\n"
        "keeping every value exactly\n"
        "  dcvconv -O 1 -x 14:out.dta 18 in.csv\n",
        f);
}

// Where the program's own lines go: standard output, or standard error
// while the converted file goes to standard output.
FILE *report = stdout;

void print_field(const char *s) {
  for (; *s; s++) {
    if (*s == '\\') fputs("\\\\", report);
    else if (*s == '\t') fputs("\\t", report);
    else if (*s == '\n') fputs("\\n", report);
    else fputc(*s, report);
  }
}

// A message of the library, one line on standard error.  Level 1 carries
// the classed messages (errors, warnings); the progress notes some writers
// send at level 2 are not shown.
void show_message(int level, const char *text, int, int64_t) {
  if (level != 1 || !text) return;
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) n--;
  fprintf(stderr, "dcvconv: %.*s\n", static_cast<int>(n), text);
}

// A whole decimal number from an option's argument; false for anything else.
bool to_int(const char *s, int *out) {
  char *end = nullptr;
  long v = strtol(s, &end, 10);
  if (!*s || *end || v < -2147483647L || v > 2147483647L) return false;
  *out = static_cast<int>(v);
  return true;
}

// True when the two paths name one existing file (links followed).
bool same_file(const char *a, const char *b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A standard descriptor the program was started without is held open on
// /dev/null the wrong way round, so that using it still fails as on a
// closed descriptor, while no file the library opens can take its number
// (this program's lines would otherwise be written into that file).
void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (got >= 0 && got != fd) close(got);
    }
}

// A terminating signal (an interrupt, a kill, a file grown past the size
// limit) removes the temporaries of an unfinished output, so the files it
// was to replace stay as they were, then ends the program as the signal
// would have.
void end_on_signal(int sig) {
  dcvi_remove_unfinished_outputs();
  raise(sig);  // the handler was reset: delivered as the default once this returns
}

void clean_up_on_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGXCPU}) {
    struct sigaction now = {}, was = {};
    if (sigaction(sig, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;  // kept ignored
    now.sa_handler = end_on_signal;
    sigemptyset(&now.sa_mask);
    now.sa_flags = SA_RESETHAND;
    sigaction(sig, &now, nullptr);
  }
}

struct run_options {
  std::string keep, where, na, out_na, convert;
  std::string wks_range, style_sheet;
  int wks_page = -1;
  int out_quote = -1, out_delim = 0;
  std::vector<std::pair<int, int>> opts;
  int delim = 0, cutoff = -1, seed = -1, look = -1, stata_release = 0;
  bool stata_set = false;
  int optimize = -1;  // flags of the storage-type pass; -1: no pass
};

// Runs the request in environment h; the caller closes what is open.
int run(int h, const run_options &o, int code, const char *path) {
  // "stdout" as the output's path is standard output (the library's rule):
  // the converted file alone goes there.
  const char *out_colon = o.convert.empty() ? nullptr : strchr(o.convert.c_str(), ':');
  report = out_colon && strcmp(out_colon + 1, "stdout") == 0 ? stderr : stdout;
  // Warnings and the errors that do not stop a call (the library's "w"
  // class); formats and catalogs that fail still stop the run.
  const uint64_t words[2] = {0, 0x0FFFFFFF};
  DCV_SetInfoCallback(h, 1, words, 0, 0, show_message);
  for (auto &p : o.opts) DCV_SetOption(h, p.first, p.second, nullptr);
  if (!o.style_sheet.empty()) DCV_SetOption(h, 101, 0, o.style_sheet.c_str());
  if (o.delim) DCV_TxtDelimiter(h, o.delim);
  if (o.cutoff >= 0) DCV_TxtCenturyCutoff(h, o.cutoff);
  if (!o.na.empty()) DCV_SetNaString(h, 1, o.na.c_str());
  if (o.seed >= 0) DCV_SetOption(h, 16, o.seed, nullptr);
  if (o.look >= 0) DCV_TxtLookMaxLines(h, o.look);
  if (!o.out_na.empty()) DCV_SetNaString(h, 2, o.out_na.c_str());
  if (o.out_quote >= 0) DCV_SetOption(h, 20, o.out_quote, nullptr);
  if (o.out_delim) DCV_SetOption(h, 18, o.out_delim, nullptr);
  if (o.stata_set) DCV_SetStataVer4(h, o.stata_release);
  int r = DCV_OpenInputFile(h, code, path);
  if (r < 0) {
    fprintf(report, "error open %d %s\n", r, DCV_GetErrorMsg(h));
    return 1;
  }
  // A sheet or range that cannot be chosen ends the run: reading the whole
  // file instead would pass off other data as the part asked for.
  if (o.wks_page >= 0 && DCV_SetWksPage(h, o.wks_page) < 0) {
    fprintf(report, "error page %d\n", o.wks_page);
    return 1;
  }
  if (!o.wks_range.empty() && DCV_SetWksRangeWithName(h, o.wks_range.c_str()) < 0) {
    fprintf(report, "error range %s\n", o.wks_range.c_str());
    return 1;
  }
  int n = DCV_ReadDict(h);
  if (n < 0) {
    fprintf(report, "error dict %d %s\n", n, DCV_GetErrorMsg(h));
    return 1;
  }
  if (!o.keep.empty()) {
    r = DCV_DoVarSelect(h, o.keep.c_str(), 0, 1);
    const char *said = DCV_GetErrorMsg(h);
    fprintf(report, "select %d %s\n", r, said);
    // 0 is a failure unless the message counts what was done ("0 variables
    // were dropped"): a name that matches nothing must not give an output
    // without the variables asked for.
    if (r == 0 && !(said && isdigit(static_cast<unsigned char>(said[0])))) return 1;
  }
  if (!o.where.empty()) {
    r = DCV_ParseWhere(h, o.where.c_str(), 1);
    if (r < 0) {
      fprintf(report, "error where %d %s\n", r, DCV_GetErrorMsg(h));
      return 1;
    }
  }
  // The storage-type pass reads the whole input once and rewinds it.
  if (o.optimize >= 0) {
    if (!DCV_OptimizeInit(h, o.optimize)) {
      fprintf(report, "error optimize %s\n", DCV_GetErrorMsg(h));
      return 1;
    }
    const int chunk = 4096;
    for (;;) {
      int k = DCV_OptimizeDo(h, chunk);
      if (k < 0) {
        fprintf(report, "error optimize %s\n", DCV_GetErrorMsg(h));
        return 1;
      }
      if (k < chunk) break;
    }
  }
  for (int k = 0; k < n; k++) {
    if (!DCV_GetVarSelect(h, k)) continue;
    char name[DCV_MAX_NAME], label[DCV_MAX_LABEL];
    DCV_CopyVarName(h, k, name);
    DCV_CopyVarLabel(h, k, label);
    fprintf(report, "dict\t%d\t", k);
    print_field(name);
    fprintf(report, "\t%d\t%d\t%d\t", DCV_GetVarType(h, k), DCV_GetVarPrintWidth(h, k), DCV_GetVarNDec(h, k));
    print_field(label);
    fprintf(report, "\n");
  }
  if (!o.convert.empty()) {
    int out_code = atoi(o.convert.c_str());
    const char *colon = strchr(o.convert.c_str(), ':');
    // An output that is the input file itself (the same path, or another
    // name of it through a link) is refused: the converted file would take
    // the place of the data it was made from.
    if (same_file(path, colon + 1)) {
      fprintf(report, "error out %s is the input file; nothing was written\n", colon + 1);
      return 1;
    }
    if (DCV_OpenOutFile(h, out_code, colon + 1) < 0) {
      fprintf(report, "error out %s\n", DCV_GetErrorMsg(h));
      return 1;
    }
    int moved = DCV_TransferAllRecords(h);
    if (moved < 0) {
      // The message is the transfer's; closing removes the incomplete output.
      fprintf(report, "error transfer %d %s\n", moved, DCV_GetErrorMsg(h));
      return 1;
    }
    r = DCV_CloseFiles(h);
    if (r != 0) {
      fprintf(report, "error close %s\n", DCV_GetErrorMsg(h));
      return 1;
    }
    fprintf(report, "wrote %d\n", moved);
    return 0;
  }
  if (!DCV_InitReadOnly(h)) {
    fprintf(report, "error init %s\n", DCV_GetErrorMsg(h));
    return 1;
  }
  for (;;) {
    r = DCV_ReadRecord(h);
    if (r != 0) break;
    fprintf(report, "rec");
    for (int k = 0; k < n; k++) {
      if (!DCV_GetVarSelect(h, k)) continue;
      void *p;
      int type;
      int miss = DCV_GetVarMissing(h, k);
      DCV_GetVarData(h, k, &p, &type);
      fprintf(report, "\t%d:", miss);
      if (miss) continue;
      if (type == 2) {
        print_field(static_cast<const char *>(p));
      } else {
        double d;
        memcpy(&d, p, 8);
        fprintf(report, "%.17g", d);
      }
    }
    fprintf(report, "\n");
  }
  fprintf(report, "end\t%d\t%lld", r, static_cast<long long>(DCV_GetCasesMoved(h)));
  if (r < -1) fprintf(report, "\t%s", DCV_GetErrorMsg(h));
  fprintf(report, "\n");
  return r == -1 ? 0 : 1;
}

// Lines that could not be written make a failed run, not a success.
int output_written(int rc) {
  errno = 0;
  if (fflush(stdout) == 0 && !ferror(stdout)) return rc;
  if (errno) fprintf(stderr, "dcvconv: cannot write to standard output (%s)\n", strerror(errno));
  else fprintf(stderr, "dcvconv: cannot write to standard output\n");
  return rc ? rc : 1;
}

int bad_usage(const char *what, const char *arg) {
  fprintf(stderr, "dcvconv: %s%s%s\n\n", what, arg ? " " : "", arg ? arg : "");
  usage(stderr);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  hold_standard_descriptors();
  clean_up_on_signals();
  run_options o;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; i++) {
    const char *opt = argv[i];
    if (strcmp(opt, "-h") == 0 || strcmp(opt, "--help") == 0) {
      usage(stdout);
      return output_written(0);
    }
    if (opt[2] || !strchr("VkwodcnslxNqerpSO", opt[1])) return bad_usage("unknown option", opt);
    if (i + 1 >= argc) return bad_usage("option needs an argument:", opt);
    const char *a = argv[++i];
    bool ok = true;
    switch (opt[1]) {
      case 'V': ok = to_int(a, &o.stata_release), o.stata_set = true; break;
      case 'k': o.keep = a; break;
      case 'w': o.where = a; break;
      case 'o': {
        const char *eq = strchr(a, '=');
        int n = 0, v = 0;
        ok = eq && to_int(std::string(a, eq).c_str(), &n) && to_int(eq + 1, &v);
        if (ok) o.opts.push_back({n, v});
        break;
      }
      case 'd': o.delim = strcmp(a, "tab") == 0 ? '\t' : a[0]; break;
      case 'c': ok = to_int(a, &o.cutoff); break;
      case 'n': o.na = a; break;
      // the generator takes seeds 1 to 2^31 - 2 and would put the clock in
      // place of any other: the sample asked to repeat would not
      case 's': ok = to_int(a, &o.seed) && o.seed >= 1 && o.seed <= 2147483646; break;
      case 'l': ok = to_int(a, &o.look); break;
      case 'x': {
        const char *colon = strchr(a, ':');
        int c = 0;
        ok = colon && colon[1] && to_int(std::string(a, colon).c_str(), &c);
        o.convert = a;
        break;
      }
      case 'N': o.out_na = a; break;
      case 'q': o.out_quote = strcmp(a, "none") == 0 ? ' ' : a[0]; break;
      case 'e': o.out_delim = strcmp(a, "tab") == 0 ? '\t' : a[0]; break;
      case 'r': o.wks_range = a; break;
      case 'p': ok = to_int(a, &o.wks_page); break;
      case 'S': o.style_sheet = a; break;
      case 'O': ok = to_int(a, &o.optimize) && o.optimize >= 0 && o.optimize <= 7; break;
    }
    if (!ok) return bad_usage((std::string("bad argument of ") + opt + ":").c_str(), a);
  }
  if (argc == 1) {
    usage(stdout);
    return 2;
  }
  if (argc - i != 2) return bad_usage("expected CODE PATH after the options", nullptr);
  int code = 0;
  if (!to_int(argv[i], &code)) return bad_usage("not a file-type code:", argv[i]);
  int h = DCV_OpenEnvironment();
  if (h < 0) {
    fprintf(stderr, "dcvconv: the conversion library cannot open an environment (%d)\n", h);
    return 3;
  }
  int rc = run(h, o, code, argv[i + 1]);
  // Whatever run left open is closed here, on every path.
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return output_written(rc);
}
