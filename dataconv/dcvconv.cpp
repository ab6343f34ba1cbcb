// dcvconv: a small driver of the conversion interface for the tests.
//
//   dcvconv [options] CODE PATH
//     -k TEXT   keep/drop statement ("keep a b", "drop c")
//     -w TEXT   WHERE filter
//     -o N=V    numeric option N set to V (DCV_SetOption)
//     -d C      input delimiter (character, or "tab")
//     -c N      century cutoff
//     -n TEXT   missing-value text of the input ("extended" for letter codes)
//     -s N      seed of the portable generator
//     -l N      lines the dictionary pass reads (0: all)
//     -V N      Stata output release (DCV_SetStataVer4)
//     -x C:PATH convert: write the selected variables to PATH as code C
//                instead of printing the records ("wrote N" or "error ...")
//     -N TEXT   missing-value text of the output ("extended" for letter codes)
//     -q C      output quote character ("none" for no quoting)
//     -e C      output delimiter (character, or "tab")
//     -r TEXT   worksheet input: the range or named range to read (DCV_SetWksRangeWithName)
//     -p N      worksheet input: the sheet to read, from 0 (DCV_SetWksPage)
//     -S PATH   Excel workbook output: the style sheet (option 101)
//
// Prints "dict" lines (index, name, type, print width, decimals, label),
// then one "rec" line per record with each value as "miss:text", the value
// text being the shortest exact number, the string, or the day number of a
// date; then "end" with the answer of the last read and the cases moved.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dataconv.h"

static void print_field(const char *s) {
  for (; *s; s++) {
    if (*s == '\\') fputs("\\\\", stdout);
    else if (*s == '\t') fputs("\\t", stdout);
    else if (*s == '\n') fputs("\\n", stdout);
    else putchar(*s);
  }
}

int main(int argc, char **argv) {
  std::string keep, where, na, out_na, convert;
  std::string wks_range, style_sheet;
  int wks_page = -1;
  int out_quote = -1, out_delim = 0;
  std::vector<std::pair<int, int>> opts;
  int delim = 0, cutoff = -1, seed = -1, look = -1, stata_release = 0;
  bool stata_set = false;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    const char *a = argv[i + 1];
    switch (argv[i][1]) {
      case 'V': stata_release = atoi(a), stata_set = true; break;
      case 'k': keep = a; break;
      case 'w': where = a; break;
      case 'o': {
        const char *eq = strchr(a, '=');
        if (!eq) return 2;
        opts.push_back({atoi(a), atoi(eq + 1)});
        break;
      }
      case 'd': delim = strcmp(a, "tab") == 0 ? '\t' : a[0]; break;
      case 'c': cutoff = atoi(a); break;
      case 'n': na = a; break;
      case 's': seed = atoi(a); break;
      case 'l': look = atoi(a); break;
      case 'x': convert = a; break;
      case 'N': out_na = a; break;
      case 'q': out_quote = strcmp(a, "none") == 0 ? ' ' : a[0]; break;
      case 'e': out_delim = strcmp(a, "tab") == 0 ? '\t' : a[0]; break;
      case 'r': wks_range = a; break;
      case 'p': wks_page = atoi(a); break;
      case 'S': style_sheet = a; break;
      default: return 2;
    }
  }
  if (argc - i != 2) {
    fprintf(stderr, "usage: dcvconv [options] CODE PATH\n");
    return 2;
  }
  int code = atoi(argv[i]);
  const char *path = argv[i + 1];
  int h = DCV_OpenEnvironment();
  if (h < 0) return 3;
  for (auto &o : opts) DCV_SetOption(h, o.first, o.second, nullptr);
  if (!style_sheet.empty()) DCV_SetOption(h, 101, 0, style_sheet.c_str());
  if (delim) DCV_TxtDelimiter(h, delim);
  if (cutoff >= 0) DCV_TxtCenturyCutoff(h, cutoff);
  if (!na.empty()) DCV_SetNaString(h, 1, na.c_str());
  if (seed >= 0) DCV_SetOption(h, 16, seed, nullptr);
  if (look >= 0) DCV_TxtLookMaxLines(h, look);
  if (!out_na.empty()) DCV_SetNaString(h, 2, out_na.c_str());
  if (out_quote >= 0) DCV_SetOption(h, 20, out_quote, nullptr);
  if (out_delim) DCV_SetOption(h, 18, out_delim, nullptr);
  if (stata_set) DCV_SetStataVer4(h, stata_release);
  int r = DCV_OpenInputFile(h, code, path);
  if (r < 0) {
    printf("error open %d %s\n", r, DCV_GetErrorMsg(h));
    return 1;
  }
  if (wks_page >= 0 && DCV_SetWksPage(h, wks_page) < 0) printf("error page %d\n", wks_page);
  if (!wks_range.empty() && DCV_SetWksRangeWithName(h, wks_range.c_str()) < 0) printf("error range %s\n", wks_range.c_str());
  int n = DCV_ReadDict(h);
  if (n < 0) {
    printf("error dict %d %s\n", n, DCV_GetErrorMsg(h));
    return 1;
  }
  if (!keep.empty()) {
    r = DCV_DoVarSelect(h, keep.c_str(), 0, 1);
    printf("select %d %s\n", r, DCV_GetErrorMsg(h));
  }
  if (!where.empty()) {
    r = DCV_ParseWhere(h, where.c_str(), 1);
    if (r < 0) {
      printf("error where %d %s\n", r, DCV_GetErrorMsg(h));
      return 1;
    }
  }
  for (int k = 0; k < n; k++) {
    if (!DCV_GetVarSelect(h, k)) continue;
    char name[DCV_MAX_NAME], label[DCV_MAX_LABEL];
    DCV_CopyVarName(h, k, name);
    DCV_CopyVarLabel(h, k, label);
    printf("dict\t%d\t", k);
    print_field(name);
    printf("\t%d\t%d\t%d\t", DCV_GetVarType(h, k), DCV_GetVarPrintWidth(h, k), DCV_GetVarNDec(h, k));
    print_field(label);
    printf("\n");
  }
  if (!convert.empty()) {
    int out_code = atoi(convert.c_str());
    const char *colon = strchr(convert.c_str(), ':');
    if (!colon) return 2;
    if (DCV_OpenOutFile(h, out_code, colon + 1) < 0) {
      printf("error out %s\n", DCV_GetErrorMsg(h));
      return 1;
    }
    int moved = DCV_TransferAllRecords(h);
    if (moved < 0) {
      printf("error transfer %d %s\n", moved, DCV_GetErrorMsg(h));
      DCV_CloseFiles(h);
      return 1;
    }
    r = DCV_CloseFiles(h);
    if (r != 0) {
      printf("error close %s\n", DCV_GetErrorMsg(h));
      return 1;
    }
    printf("wrote %d\n", moved);
    DCV_CloseEnvironment(h);
    return 0;
  }
  if (!DCV_InitReadOnly(h)) {
    printf("error init %s\n", DCV_GetErrorMsg(h));
    return 1;
  }
  for (;;) {
    r = DCV_ReadRecord(h);
    if (r != 0) break;
    printf("rec");
    for (int k = 0; k < n; k++) {
      if (!DCV_GetVarSelect(h, k)) continue;
      void *p;
      int type;
      int miss = DCV_GetVarMissing(h, k);
      DCV_GetVarData(h, k, &p, &type);
      printf("\t%d:", miss);
      if (miss) continue;
      if (type == 2) {
        print_field(static_cast<const char *>(p));
      } else {
        double d;
        memcpy(&d, p, 8);
        printf("%.17g", d);
      }
    }
    printf("\n");
  }
  printf("end\t%d\t%lld", r, static_cast<long long>(DCV_GetCasesMoved(h)));
  if (r < -1) printf("\t%s", DCV_GetErrorMsg(h));
  printf("\n");
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return r == -1 ? 0 : 1;
}
