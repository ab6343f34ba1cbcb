// Calls every exported conversion call with mistyped arguments, each case in
// a child process of its own, in each state an environment can be in.  Prints
// one line per case that does not end normally (signal, address report or a
// wrong answer where the interface promises one).
//
//   g++ -std=c++20 -I dataconv/include dcv_calls.cc -L build/dataconv -ldataconv
//   ./a.out [state-filter] [case-filter]
// With DCV_LEAKS set, each case closes every environment and exits through
// the leak check (the address-checked build).
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dataconv.h"

namespace {

// These paths are globals because the state and case lambdas capture nothing but a loop value.
// main fills both before the first child is forked, and each lambda reads them when it runs, not
// when the tables are built.
std::string dir;
std::string csv;

// States: each makes a handle to call with.
struct State {
  const char *name;
  std::function<int()> make;
};

// Setup that fails ends the child at once with a status from 90 to 93, which the parent prints as
// "exit 90" and so on. A broken setup can thus be told from a case that went wrong. _exit leaves
// the stdio buffers inherited from the parent unwritten.
int open_env() {
  int h = DCV_OpenEnvironment();
  if (h < 0) _exit(90);
  return h;
}

// The order runs from handles that no environment stands behind, through closed ones, to
// environments taken further and further along the reading path and then the writing path. The
// parent calls nothing in the library, so in the state "never" the handle 7 has not been handed
// out in that process.
std::vector<State> states() {
  return {
      {"never", [] { return 7; }},
      {"minus1", [] { return -1; }},
      {"intmin", [] { return INT_MIN; }},
      {"intmax", [] { return INT_MAX; }},
      {"closed",
       [] {
         // A first environment is left open on purpose. The closed handle is then tried while the
         // library still holds a live one, rather than with everything gone.
         open_env();
         int h = open_env();
         DCV_CloseEnvironment(h);
         return h;
       }},
      {"closed_twice",
       [] {
         open_env();
         int h = open_env();
         DCV_CloseEnvironment(h);
         // The second close is part of the setup, so the case starts after the library has already
         // dealt with a stale handle once.
         DCV_CloseEnvironment(h);
         return h;
       }},
      {"idle", [] { return open_env(); }},
      {"input_open",
       [] {
         int h = open_env();
         // The file is opened but its dictionary is not read, so calls about variables come
         // earlier than the usual order allows. The next state adds DCV_ReadDict and differs in
         // nothing else.
         if (DCV_OpenInputFile(h, 18, csv.c_str()) != 0) _exit(91);
         return h;
       }},
      {"dict_read",
       [] {
         int h = open_env();
         if (DCV_OpenInputFile(h, 18, csv.c_str()) != 0 || DCV_ReadDict(h) < 0) _exit(91);
         return h;
       }},
      {"readonly",
       [] {
         int h = open_env();
         if (DCV_OpenInputFile(h, 18, csv.c_str()) != 0 || DCV_ReadDict(h) < 0) _exit(91);
         // Checked steps end here. The results of the next two calls are ignored, so trouble in
         // them shows only as a crash or through the case that follows. One record has been asked
         // for, which gives the data getters a current row to look at.
         DCV_InitReadOnly(h);
         DCV_ReadRecord(h);
         return h;
       }},
      {"files_closed",
       [] {
         int h = open_env();
         if (DCV_OpenInputFile(h, 18, csv.c_str()) != 0 || DCV_ReadDict(h) < 0) _exit(91);
         DCV_InitReadOnly(h);
         DCV_ReadRecord(h);
         // The dictionary and a record were read before this close, so cases in this state ask for
         // things the environment held a moment ago.
         DCV_CloseFiles(h);
         return h;
       }},
      {"userdict",
       [] {
         int h = open_env();
         // Room for two variables, with neither described yet. Index 0 and 1 are inside the
         // dictionary but have no name or type from the caller.
         if (DCV_InitUserDict(h, 2) != 0) _exit(92);
         return h;
       }},
      {"userdict_out",
       [] {
         int h = open_env();
         if (DCV_InitUserDict(h, 2) != 0) _exit(92);
         // One variable of each of the types 1 and 2, after which an output file is opened, so the
         // write cases have somewhere to put a record. The variables are added before the open,
         // and a failed open ends the child with 93.
         DCV_AddUserVar(h, 0, "a", 1, 8, 2);
         DCV_AddUserVar(h, 1, "b", 2, 8, 0);
         std::string out = dir + "/o.csv";
         if (DCV_OpenOutFile(h, 18, out.c_str()) != 0) _exit(93);
         return h;
       }},
  };
}

// One misuse of the interface, run with whatever handle the state made. Nothing inspects the
// return values, so a case is judged by how its process ends. name is a bare pointer, and its text
// must outlive the table.
struct Case {
  const char *name;
  std::function<void(int)> call;
};

// Indexes on both sides of the valid range. The input file and the user dictionaries made by the
// states have two variables, so 0 and 1 are valid there, 5 is just past the end, and the rest are
// negative or extreme.
const int idx[] = {-1, 0, 1, 5, INT_MAX, INT_MIN};
// Long enough to overrun any ordinary fixed buffer for a name, path or label if it were copied
// without a bound.
std::string big(100000, 'x');
const char bad_utf8[] = "\xff\xfe\xc3(\xed\xa0\x80";

// The body is variadic so that commas outside parentheses, as in declarations and braced lists,
// pass through the preprocessor whole. The lambda captures nothing and can use only h, globals and
// its own locals. Cases that depend on a loop value are therefore pushed by hand with a capture.
#define C(name, ...) cases.push_back({name, [](int h) { __VA_ARGS__; }})

// Builds the table in the parent without calling the library. A case runs later, once for each
// selected state, in its own child. Many cases chain several calls, because a bad value that is
// accepted quietly may do its damage only in a later read or write.
std::vector<Case> make_cases() {
  std::vector<Case> cases;
  C("GetErrorMsg", DCV_GetErrorMsg(h));
  C("CopyErrorMsg null", DCV_CopyErrorMsg(h, nullptr));
  C("CopyErrorMsg", { char b[DCV_MAX_ERRMSG]; DCV_CopyErrorMsg(h, b); });
  C("SetInfoCallback nulls", DCV_SetInfoCallback(h, 1, nullptr, 0, 0, nullptr));
  C("SetCallbackFunc null", DCV_SetCallbackFunc(h, 3, 0, nullptr));
  C("SetWindowHandle", DCV_SetWindowHandle(h, -1));
  C("SetSasStyle", DCV_SetSasStyle(h, INT_MIN));
  for (int code : {-1, 0, 18, 999, INT_MAX, INT_MIN}) {
    // Static because Case stores just the pointer from c_str(), and the strings have to live on
    // after this function returns. The lambdas take code by value for the same reason: the loop
    // variable is gone when they run.
    static std::vector<std::string> names;
    names.push_back("OpenInputFile null code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_OpenInputFile(h, code, nullptr); }});
    names.push_back("OpenInputFile empty code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_OpenInputFile(h, code, ""); }});
    names.push_back("OpenInputFile big code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_OpenInputFile(h, code, big.c_str()); }});
    names.push_back("OpenOutFile null code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_OpenOutFile(h, code, nullptr); }});
    names.push_back("OpenOutFile big code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_OpenOutFile(h, code, big.c_str()); }});
    names.push_back("OpenOutFile badutf8 code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) {
                       std::string p = dir + "/" + bad_utf8;
                       DCV_OpenOutFile(h, code, p.c_str());
                     }});
  }
  // The second open meets an environment that already has an input file. In the state "input_open"
  // the first call does so too.
  C("OpenInputFile twice", { DCV_OpenInputFile(h, 18, csv.c_str()); DCV_OpenInputFile(h, 18, csv.c_str()); });
  C("ReadDict", DCV_ReadDict(h));
  C("ReadDict twice", { DCV_ReadDict(h); DCV_ReadDict(h); });
  C("CloseFiles twice", { DCV_CloseFiles(h); DCV_CloseFiles(h); });
  C("SavePosn", DCV_SavePosn(h));
  C("RestorePosn", DCV_RestorePosn(h));
  // The position is saved while files may be open and restored after they are closed, so it refers
  // to a file that is no longer there.
  C("RestorePosn after CloseFiles", { DCV_SavePosn(h); DCV_CloseFiles(h); DCV_RestorePosn(h); });
  C("TransferData nulls", DCV_TransferData(h, 18, nullptr, 18, nullptr));
  C("FileHasVarLabels", DCV_FileHasVarLabels(h));
  for (int code : {-1, 0, 63, 64, 65, 200, INT_MAX, INT_MIN}) {
    static std::vector<std::string> names;
    names.push_back("SetOption null str code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_SetOption(h, code, -1, nullptr); }});
    names.push_back("SetOption big str code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_SetOption(h, code, 1, big.c_str()); }});
    names.push_back("SetDictOption null code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_SetDictOption(h, code, -1, nullptr); }});
    names.push_back("SetDictOption big code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_SetDictOption(h, code, 1, big.c_str()); }});
  }
  for (int code = 0; code <= 12; code++) {
    static std::vector<std::string> names;
    names.push_back("SetDictOption empty code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_SetDictOption(h, code, 0, ""); }});
    names.push_back("SetDictOption badutf8 code " + std::to_string(code));
    cases.push_back({names.back().c_str(), [code](int h) { DCV_SetDictOption(h, code, 0, bad_utf8); }});
  }
  C("SetNaString null", { DCV_SetNaString(h, 0, nullptr); DCV_SetNaString(h, 1, nullptr); DCV_SetNaString(h, 2, nullptr); });
  C("SetNaString big", { DCV_SetNaString(h, 0, big.c_str()); DCV_SetNaString(h, 1, big.c_str()); DCV_SetNaString(h, -1, big.c_str()); });
  C("Txt setters", {
    for (int v : {-1, 0, INT_MAX, INT_MIN}) {
      DCV_TxtMaxCols(h, v); DCV_TxtReadVnames(h, v); DCV_TxtWriteVnames(h, v); DCV_TxtLookMaxLines(h, v);
      DCV_TxtMaxLineWidth(h, v); DCV_TxtQuoteChar(h, v); DCV_TxtDelimiter(h, v); DCV_TxtDateOrder(h, v);
      DCV_TxtDatePunct(h, v); DCV_TxtCurrencyMark(h, v); DCV_TxtDecimalPoint(h, v); DCV_Txt000Punct(h, v);
      DCV_TxtCenturyCutoff(h, v); DCV_TxtWriteCentury(h, v); DCV_TxtWriteSchema(h, v); DCV_TxtWritePrecision(h, v);
      DCV_TxtSetRange(h, v, v, v, v);
    }
  });
  // The limits are set before the open so that the lookup and the read run under them. INT_MAX
  // also tests sums: a width of 2147483647 plus one for a terminator no longer fits an int.
  C("Txt huge max line then read", {
    DCV_TxtMaxLineWidth(h, INT_MAX); DCV_TxtLookMaxLines(h, INT_MAX); DCV_TxtMaxCols(h, INT_MAX);
    DCV_OpenInputFile(h, 18, csv.c_str()); DCV_ReadDict(h);
  });
  C("Txt negative max line then read", {
    DCV_TxtMaxLineWidth(h, -1); DCV_TxtLookMaxLines(h, -1); DCV_TxtMaxCols(h, -1);
    DCV_OpenInputFile(h, 18, csv.c_str()); DCV_ReadDict(h);
  });
  C("Txt zero max line then read", {
    DCV_TxtMaxLineWidth(h, 0); DCV_TxtLookMaxLines(h, 0); DCV_TxtMaxCols(h, 0);
    DCV_OpenInputFile(h, 18, csv.c_str()); DCV_ReadDict(h);
  });
  C("SetDateFmt", {
    for (int k : {-1, 0, 1, 8, 9, INT_MAX, INT_MIN}) {
      DCV_SetDateFmt(h, k, k, nullptr); DCV_SetDateFmt(h, k, 0, ""); DCV_SetDateFmt(h, k, 1, big.c_str());
      DCV_SetDateFmt(h, k, -1, bad_utf8);
    }
  });
  C("misc setters", {
    DCV_PreserveCase(h, -1); DCV_SetOutBtOrd(h, INT_MIN); DCV_SetOldVersion(h, -1); DCV_ComplexFileSet(h, -1);
    DCV_ComplexFileGet(h); DCV_UseGFormat(h, -1); DCV_CenturyOn(h, -1); DCV_SetGauss96(h, -1);
    DCV_SetStataVer4(h, INT_MIN); DCV_CheckSASNames(h); DCV_OleNoInit(h);
  });
  // This call takes no handle, so the state makes no difference to it. The counts 0 and -1 and the
  // null pointer are what is being tried.
  C("RandInt null", { DCV_RandInt(0, nullptr, 0); DCV_RandInt(-1, nullptr, 1); DCV_RandInt(INT_MAX, nullptr, 0); });
  C("ReadRecord", DCV_ReadRecord(h));
  // The input has three data rows, so nearly every one of these calls asks for a record past the
  // end, where the call must go on answering in an orderly way.
  C("ReadRecord x1000", { for (int i = 0; i < 1000; i++) DCV_ReadRecord(h); });
  C("WriteRecord", DCV_WriteRecord(h));
  C("TransferOneRecord", DCV_TransferOneRecord(h));
  C("TransferNRecords", { DCV_TransferNRecords(h, -1); DCV_TransferNRecords(h, INT_MAX); DCV_TransferNRecords(h, INT_MIN); });
  C("TransferAllRecords", DCV_TransferAllRecords(h));
  C("InitReadOnly", DCV_InitReadOnly(h));
  C("InitReadOnly twice read", { DCV_InitReadOnly(h); DCV_InitReadOnly(h); DCV_ReadRecord(h); });
  C("InitUserDict -1", DCV_InitUserDict(h, -1));
  C("InitUserDict 0", DCV_InitUserDict(h, 0));
  // 2^31 - 1 variables take the memory asked for (a terabyte; the library
  // sets no bound): only with DCV_HUGE set, and under a limit of memory.
  if (getenv("DCV_HUGE")) C("InitUserDict INT_MAX", DCV_InitUserDict(h, INT_MAX));
  C("InitUserDict 10^6", DCV_InitUserDict(h, 1000000));
  C("InitUserDict INT_MIN", DCV_InitUserDict(h, INT_MIN));
  // The second call shrinks the dictionary from three variables to one. Index 2 was valid for the
  // first size and is outside the second, which shows whether the bound followed the change.
  C("InitUserDict twice", { DCV_InitUserDict(h, 3); DCV_InitUserDict(h, 1); DCV_AddUserVar(h, 2, "z", 1, 8, 0); });
  C("AddUserVar", {
    for (int i : idx) {
      DCV_AddUserVar(h, i, nullptr, 1, 8, 0); DCV_AddUserVar(h, i, "", 2, 0, 0);
      DCV_AddUserVar(h, i, big.c_str(), 2, INT_MAX, INT_MIN); DCV_AddUserVar(h, i, bad_utf8, -1, -1, -1);
      DCV_AddUserVar(h, i, "v", 2, -5, 0);
    }
  });
  // Carries the negative numbers past the definition into opening, setting, writing and closing,
  // where a stored width would be used to size or pad a field.
  C("AddUserVar neg width then open out", {
    DCV_AddUserVar(h, 0, "a", 2, -5, 0); DCV_AddUserVar(h, 1, "b", 1, 0, -3);
    std::string out = dir + "/nw.csv"; DCV_OpenOutFile(h, 18, out.c_str());
    DCV_SetVarString(h, 0, "hello"); DCV_WriteRecord(h); DCV_CloseFiles(h);
  });
  C("DefineAsciiVar", {
    for (int i : idx) {
      DCV_DefineAsciiVar(h, i, nullptr, 1, 8, 0, 1, 1); DCV_DefineAsciiVar(h, i, big.c_str(), 2, INT_MAX, 0, INT_MAX, INT_MAX);
      DCV_DefineAsciiVar(h, i, "v", 1, 8, INT_MIN, -1, -1); DCV_DefineAsciiVar(h, i, "v", 1, -8, 0, 0, 0);
    }
  });
  C("DefineAsciiVar huge start end", { DCV_DefineAsciiVar(h, 1, "v", 1, 8, 0, 1, INT_MAX); DCV_DefineAsciiVar(h, -1, nullptr, 0, 0, 0, 0, 0); });
  // The ranges are defined before the file is opened, since the reads are what apply them. One
  // variable ends at -100, before its start, and the other runs to 1000, far beyond the few
  // characters on any line of the input.
  C("DefineAsciiVar neg start then read", {
    DCV_SetOption(h, 9, 1, nullptr);
    DCV_DefineAsciiVar(h, 0, "v", 1, 8, 0, 1, -100); DCV_DefineAsciiVar(h, 1, "w", 2, 100, 0, 1, 1000);
    DCV_DefineAsciiVar(h, -1, nullptr, 0, 0, 0, 0, 0);
    DCV_OpenInputFile(h, 19, csv.c_str()); DCV_ReadDict(h); DCV_InitReadOnly(h);
    for (int i = 0; i < 4; i++) DCV_ReadRecord(h);
  });
  C("ParseWhere", {
    DCV_ParseWhere(h, nullptr, 1); DCV_ParseWhere(h, "", 1); DCV_ParseWhere(h, big.c_str(), 1);
    DCV_ParseWhere(h, bad_utf8, 1); DCV_ParseWhere(h, "WHERE ((((((((((", 1); DCV_ParseWhere(h, "x > ", 0);
  });
  // A recursive parser goes one level deeper for each parenthesis, so 100000 of them would need as
  // many stack frames unless depth is bounded. The two cases after this one reach the same depth
  // through other operators.
  C("ParseWhere deep", { std::string s(100000, '('); DCV_ParseWhere(h, s.c_str(), 1); });
  C("ParseWhere deep minus", { std::string s(100000, '-'); s += "1 > 0"; DCV_ParseWhere(h, s.c_str(), 1); });
  // 50000 copies of the four-character "not " and a final "1" make an expression of 200001
  // characters. Unlike the unclosed parentheses it is complete, so a parser cannot get out of it
  // by finding a missing end.
  C("ParseWhere deep not", { std::string s; for (int i = 0; i < 50000; i++) s += "not "; s += "1"; DCV_ParseWhere(h, s.c_str(), 1); });
  C("DoVarSelect", {
    DCV_DoVarSelect(h, nullptr, 0, 0); DCV_DoVarSelect(h, "", -1, -1); DCV_DoVarSelect(h, big.c_str(), INT_MAX, INT_MIN);
    DCV_DoVarSelect(h, bad_utf8, 1, 1); DCV_DoVarSelect(h, "keep a-", 1, 1); DCV_DoVarSelect(h, "drop :", 2, 0);
  });
  C("counts", { DCV_GetNCases(h); DCV_GetCasesMoved(h); DCV_GetPercentTransferred(h); });
  C("OptimizeInit/Do", { DCV_OptimizeInit(h, -1); DCV_OptimizeDo(h, -1); DCV_OptimizeDo(h, INT_MAX); DCV_OptimizeDo(h, INT_MIN); });
  C("OptimizeDo without init", { DCV_OptimizeDo(h, 10); });
  C("var getters", {
    for (int i : idx) {
      // The buffers have the sizes the library's own header gives. An address-checked build would
      // report a write even one byte past them.
      DCV_GetVarName(h, i); char b[DCV_MAX_NAME]; DCV_CopyVarName(h, i, b); DCV_VarNameMadeUp(h, i);
      DCV_GetVarType(h, i); DCV_GetVarTypeExt(h, i); DCV_GetVarPrintWidth(h, i); DCV_GetVarNDec(h, i);
      DCV_GetTType(h, i); const char *f; DCV_GetNativeFormat(h, i, &f); DCV_GetVarSelect(h, i);
      DCV_GetVarLabel(h, i); char l[DCV_MAX_LABEL]; DCV_CopyVarLabel(h, i, l);
      void *v; int ty; DCV_GetVarData(h, i, &v, &ty); const char *lab; DCV_GetVarDataExt(h, i, &v, &lab, &ty);
      static char ds[DCV_MAX_DATASTR]; DCV_CopyVarDataStr(h, i, ds); double d; DCV_CopyVarDataNumb(h, i, &d);
      unsigned char st[4]; DCV_GetVarDataVB(h, i, ds, st); DCV_GetVarMissing(h, i);
      DCV_GetNValueLabels(h, i);
    }
  });
  C("var getters null", {
    for (int i : idx) {
      DCV_CopyVarName(h, i, nullptr); DCV_GetNativeFormat(h, i, nullptr); DCV_CopyVarLabel(h, i, nullptr);
      DCV_GetVarData(h, i, nullptr, nullptr); DCV_GetVarDataExt(h, i, nullptr, nullptr, nullptr);
      DCV_CopyVarDataStr(h, i, nullptr); DCV_CopyVarDataNumb(h, i, nullptr); DCV_GetVarDataVB(h, i, nullptr, nullptr);
    }
  });
  C("var setters", {
    for (int i : idx) {
      DCV_SetTType(h, i, INT_MAX); DCV_SetTType(h, i, -1); DCV_SetDictVarToString(h, i, INT_MAX);
      DCV_SetDictVarToString(h, i, -1); DCV_SetVarSelect(h, i, -1); DCV_SetVarLabel(h, i, big.c_str());
      DCV_SetVarLabel(h, i, ""); DCV_SetVarLabel(h, i, bad_utf8);
      double d = 1.5; DCV_SetVarDouble(h, i, &d); DCV_SetVarString(h, i, big.c_str()); DCV_SetVarString(h, i, "");
      // The year in the second string has twenty nines, about 1e20, which is beyond 64-bit
      // integers. Month and day 99 are out of range as well.
      DCV_SetVarAnyFromStr(h, i, big.c_str()); DCV_SetVarAnyFromStr(h, i, "99/99/99999999999999999999");
      // The year is the lowest 32-bit integer, and its negation does not fit the same type, so
      // code that takes its absolute value is put to the test.
      DCV_SetVarAnyFromStr(h, i, "1/2/-2147483648"); DCV_SetVarAnyFromStr(h, i, "");
      DCV_SetVarMissing(h, i); DCV_SetVarMissingExt(h, i, INT_MIN); DCV_SetVarData(h, i, big.c_str());
    }
  });
  C("var setters null", {
    for (int i : idx) {
      DCV_SetVarLabel(h, i, nullptr); DCV_SetVarDouble(h, i, nullptr); DCV_SetVarString(h, i, nullptr);
      DCV_SetVarAnyFromStr(h, i, nullptr); DCV_SetVarData(h, i, nullptr); DCV_SetWksCellNote(h, i, nullptr, 1);
    }
  });
  // The bad types are set before reading starts, so conversion of real values has to cope with
  // them. With three data rows, the fourth read asks for a record beyond the end.
  C("SetTType bad then read", {
    DCV_SetTType(h, 0, 1000); DCV_SetTType(h, 1, -50); DCV_InitReadOnly(h);
    for (int i = 0; i < 4; i++) { DCV_ReadRecord(h); static char ds[DCV_MAX_DATASTR]; DCV_CopyVarDataStr(h, 0, ds); DCV_CopyVarDataStr(h, 1, ds); }
  });
  C("SetTType bad then write", {
    DCV_SetTType(h, 0, 1000); DCV_SetTType(h, 1, -50);
    std::string out = dir + "/tt.csv"; DCV_OpenOutFile(h, 18, out.c_str()); DCV_TransferAllRecords(h); DCV_CloseFiles(h);
  });
  for (int tt = -1; tt <= 8; tt++) {
    static std::vector<std::string> names;
    names.push_back("SetTType " + std::to_string(tt) + " then read and write");
    // The handle goes through reading and then writing under the same type, for types on both
    // sides of zero up to 8. Both variables get the type, so a text column and a numeric column of
    // the input are each converted to it.
    cases.push_back({names.back().c_str(), [tt](int h) {
                       DCV_SetTType(h, 0, tt); DCV_SetTType(h, 1, tt); DCV_InitReadOnly(h);
                       static char ds[DCV_MAX_DATASTR];
                       for (int i = 0; i < 4; i++) { DCV_ReadRecord(h); DCV_CopyVarDataStr(h, 0, ds); DCV_CopyVarDataStr(h, 1, ds); }
                       std::string out = dir + "/t" + std::to_string(tt) + ".csv";
                       // Read as a number, 123456789012345 is far above the 32-bit maximum of
                       // 2147483647 yet exact in a double, so narrow and wide types are treated
                       // differently. "abc" has no numeric reading.
                       DCV_OpenOutFile(h, 18, out.c_str()); DCV_SetVarString(h, 0, "123456789012345"); DCV_SetVarString(h, 1, "abc");
                       DCV_WriteRecord(h); DCV_CloseFiles(h);
                     }});
  }
  C("SetDictVarToString huge then read", {
    DCV_SetDictVarToString(h, 0, INT_MAX); DCV_InitReadOnly(h);
    for (int i = 0; i < 4; i++) { DCV_ReadRecord(h); static char ds[DCV_MAX_DATASTR]; DCV_CopyVarDataStr(h, 0, ds); }
  });
  // Besides null, empty and overlong names, the patterns include a lone "-" and ":", which are
  // range or wildcard marks without names, and a range whose end, 99999999999, does not fit 32
  // bits.
  C("select", {
    DCV_SelectAllVars(h); DCV_SelectAllVarsExt(h, -1); DCV_SetVarSelectName(h, nullptr, 1);
    DCV_SetVarSelectName(h, "", 1); DCV_SetVarSelectName(h, big.c_str(), 1); DCV_SetVarSelectName(h, "-", 1);
    DCV_SetVarSelectName(h, ":", 0); DCV_SetVarSelectName(h, "0-99999999999", 1); DCV_SetVarSelectName(h, "-2147483648", 1);
    DCV_SetVarSelectName(h, bad_utf8, 1);
  });
  // Reads a record when no variable is left selected, so anything sized by the number of selected
  // variables has a count of zero.
  C("deselect all then read", { DCV_SelectAllVarsExt(h, 0); DCV_InitReadOnly(h); DCV_ReadRecord(h); });
  C("value labels", {
    for (int i : idx) {
      DCV_SetNValueLabels(h, i, -1); DCV_SetNValueLabels(h, i, INT_MAX); DCV_SetNValueLabels(h, i, INT_MIN);
      for (int e : idx) {
        // The getters come before the setters in each round. The first round looks at labels that
        // were asked for but not filled, and later rounds look at whatever the earlier setters
        // left behind.
        int v; const char *t; DCV_GetValueLabel(h, e, &v, &t); const char *vv; DCV_GetValueLabelStr(h, e, &vv, &t);
        double d; char vb[40000], lb[10]; DCV_GetValueLabelExt(h, e, &d, vb, lb, 10); DCV_GetValueLabelExt(h, e, &d, vb, lb, -1);
        DCV_GetValueLabelExt(h, e, &d, vb, lb, 0);
        DCV_SetValueLabel(h, e, 1, big.c_str()); DCV_SetValueLabelExt(h, e, big.c_str(), big.c_str(), 1.0);
      }
    }
    DCV_AreValueLabelsPresent(h);
  });
  // Two labels are asked for first, so in the loop 0 and 1 are inside the table and the null
  // pointers reach the code behind the bounds check.
  C("value labels null", {
    DCV_SetNValueLabels(h, 0, 2);
    for (int e : idx) {
      DCV_GetValueLabel(h, e, nullptr, nullptr); DCV_GetValueLabelStr(h, e, nullptr, nullptr);
      DCV_GetValueLabelExt(h, e, nullptr, nullptr, nullptr, 10); DCV_SetValueLabel(h, e, 1, nullptr);
      DCV_SetValueLabelExt(h, e, nullptr, nullptr, 1.0);
    }
  });
  // Three labels are asked for and one is filled; then two are asked for, one with a null text and
  // one at index 5, past the end. Writing the file makes the library walk over the entries left
  // unset.
  C("value labels then write", {
    DCV_SetNValueLabels(h, 0, 3); DCV_SetValueLabel(h, 0, 1, "one"); DCV_SetNValueLabels(h, 1, 2);
    DCV_SetValueLabelExt(h, 0, "x", nullptr, 0); DCV_SetValueLabelExt(h, 5, "x", "y", 0);
    std::string out = dir + "/vl.sav"; DCV_OpenOutFile(h, 3, out.c_str()); DCV_WriteRecord(h); DCV_CloseFiles(h);
  });
  C("dates", {
    double d; int m, dd, y, hh, mm, ss;
    for (int v : idx) {
      DCV_MdyToIdate(v, v, v, &d); DCV_ToIDate(v, v, v, v, v, v, &d);
      DCV_FormatIDate(h, "%Y-%m-%d", nullptr, 0, 1.0);
    }
    double bad[] = {1e300, -1e300, __builtin_nan(""), __builtin_inf(), -__builtin_inf(), 9.2e18};
    for (double b : bad) {
      // 9.2e18 lies just under the 64-bit limit of about 9.22e18: it converts to an integer, but
      // adding or scaling can then overflow. 1e300, the infinities and the NaN have no integer
      // value at all.
      DCV_IdateToMdy(&b, &m, &dd, &y); DCV_FromIDate(&b, &m, &dd, &y, &hh, &mm, &ss);
      char buf[64]; DCV_FormatIDate(h, "dd/mm/yyyy hh:mm:ss", buf, sizeof buf, b);
    }
  });
  C("dates null", {
    DCV_MdyToIdate(1, 1, 100, nullptr); DCV_IdateToMdy(nullptr, nullptr, nullptr, nullptr);
    DCV_ToIDate(1, 1, 2000, 0, 0, 0, nullptr); DCV_FromIDate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    double v = 1000; DCV_IdateToMdy(&v, nullptr, nullptr, nullptr); DCV_FromIDate(&v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  // A date written as yyyy-mm-dd takes ten characters and a terminator, eleven bytes, against a
  // buffer of eight. Sizes 0 and -1 leave no room even for the terminator.
  C("FormatIDate", {
    char buf[8]; DCV_FormatIDate(h, nullptr, buf, 8, 1.0); DCV_FormatIDate(h, big.c_str(), buf, 8, 1.0);
    DCV_FormatIDate(h, "yyyy-mm-dd", buf, 0, 1.0); DCV_FormatIDate(h, "yyyy-mm-dd", buf, -1, 1.0);
    DCV_FormatIDate(h, "yyyy-mm-dd", buf, 8, 1e300); DCV_FormatIDate(h, bad_utf8, buf, 8, 1.0);
  });
  C("members", {
    DCV_FormatHasMembers(h); DCV_FormatHasTables(h); DCV_ReadMembers(h); DCV_GetNTables(h);
    char b[DCV_MAX_NAME];
    for (int i : idx) { DCV_GetMemberName(h, i, b, nullptr); DCV_GetTableName(h, i, b, nullptr); DCV_GetMemberName(h, i, nullptr, nullptr); }
    DCV_SetMember(h, nullptr); DCV_SetMember(h, big.c_str()); DCV_SetTable(h, nullptr); DCV_SetTable(h, "");
    DCV_SetFirstMember(h); DCV_SetFirstTable(h);
  });
  C("DatasetInfo", {
    int r = 0; char nb[8]; char *np = nb;
    for (int it : {-1, 0, 1, 2, 3, 4, 5, INT_MAX, INT_MIN}) {
      DCV_GetDatasetInfo(h, it, nullptr, nullptr); DCV_GetDatasetInfo(h, it, &r, nullptr);
      // r goes in by address and may come back changed, so it is set again before each call that
      // has a buffer. The value 8 matches nb, while -1 is a length no buffer can have.
      r = 8; DCV_GetDatasetInfo(h, it, &r, &np); r = -1; DCV_GetDatasetInfo(h, it, &r, &np);
    }
  });
  // The two loops give 36 pairs of indexes, so a bad first index meets good and bad second ones
  // and the other way round.
  C("DB", {
    for (int s : idx) for (int i : idx) {
      DCV_DBSetParm(h, s, i, nullptr); DCV_DBSetParm(h, s, i, big.c_str()); DCV_DBGetParm(h, s, i);
      char b[16]; DCV_DBGetParmVB(h, s, i, b, 16); DCV_DBGetParmVB(h, s, i, b, 0); DCV_DBGetParmVB(h, s, i, b, -1);
      DCV_DBGetParmVB(h, s, i, nullptr, 16);
    }
    DCV_DBSetDriverDir(h, nullptr); DCV_DBSetDriverDir(h, big.c_str());
    for (int c : idx) DCV_DBReadSources(h, c);
    char n[DCV_MAX_NAME], d[DCV_MAX_NAME];
    for (int i : idx) { DCV_DBGetSource(h, i, n, d); DCV_DBGetSource(h, i, nullptr, nullptr); }
    DCV_GetQualifiedTname(h, nullptr); DCV_GetQualifiedTname(h, big.c_str());
  });
  C("wks", {
    for (int v : idx) {
      DCV_SetWksRange(h, v, v, v, v); DCV_SetWksMinStrWidth(h, v); DCV_SetWksUseNullCol(h, v);
      DCV_SetWksRetNullRows(h, v); DCV_SetWksNameRow(h, v, v); DCV_SetWksPage(h, v); DCV_SetWksRangeWithNumb(h, v);
      DCV_SetWksReadFromBottom(h, v); DCV_SetWksReadMode(h, v); DCV_SetWksColWidth(h, v, v); DCV_IncHdrRow(h, v);
      DCV_SetWksNoVnames(h, v);
      char b[DCV_MAX_NAME]; DCV_GetWksPageName(h, v, b); DCV_GetWksRangeName(h, v, b); DCV_GetWksRangeCoord(h, v, b);
      DCV_CellGetNRowsInSheet(h, v, 0); DCV_CellGetRowHandle(h, v, v); DCV_CellGetNColsInRow(h, v, 0);
      void *val; const char *t; int ty; DCV_CellGetData(h, v, v, &val, &t, &ty); DCV_CellGetDataStr(h, v, v, b);
      unsigned char st[4]; DCV_CellGetDataVB(h, v, v, b, st);
    }
    DCV_GetWksNameStat(h); DCV_GetWksNPages(h); DCV_GetWksNRanges(h); DCV_GetWksStartRow(h); DCV_GetWksStartPage(h);
    char lb[8]; DCV_GetWksLabel(h, lb, 8); DCV_GetWksLabel(h, lb, 0); DCV_GetWksLabel(h, lb, -1); DCV_GetWksLabel(h, nullptr, 8);
    DCV_SetWksRangeWithName(h, nullptr); DCV_SetWksRangeWithName(h, ""); DCV_SetWksRangeWithName(h, big.c_str());
    DCV_SetWksRangeWithName(h, "A1:ZZZZZZZZZZZZZZ99999999999"); DCV_SetWksRangeWithName(h, ":");
    DCV_CellGetColWidths(h, nullptr); DCV_SetWksWriteHeading(h);
    DCV_WriteWksText(h, nullptr, 0, 0); DCV_WriteWksText(h, big.c_str(), INT_MAX, -1); DCV_WriteWksText(h, "", -1, 0);
    DCV_WriteVnames(h);
  });
  // The four characters fill b completely with no terminator, so only the length passed along
  // marks its end. The allocation request at the end of the case multiplies to more than size_t
  // can hold.
  C("dcvi", {
    char b[4] = {'a', '$', '(', 'x'}; dcvi_sub_fmacro(nullptr, nullptr, b, 4); dcvi_sub_fmacro("", "", b, 0);
    dcvi_sub_fmacro(big.c_str(), big.c_str(), b, sizeof b); Split_Path(nullptr, b, 4); Split_Path(big.c_str(), b, 4);
    Split_Path("/a/b/c", b, 0); dcvi_free(nullptr); dcvi_calloc(SIZE_MAX, 2);
  });
  C("CloseEnvironment twice", { DCV_CloseEnvironment(h); DCV_CloseEnvironment(h); DCV_GetErrorMsg(h); DCV_ReadRecord(h); });
  // A new environment may or may not be given the number just freed. The old handle is used after
  // the reopening, so it can be stale or can name the new environment, and both have to be
  // handled.
  C("CloseEnvironment then reopen use", { DCV_CloseEnvironment(h); int g = DCV_OpenEnvironment(); DCV_ReadRecord(g); DCV_GetVarName(h, 0); });
  return cases;
}

}  // namespace

int main(int argc, char **argv) {
  char tmpl[] = "/tmp/dcvfuzzXXXXXX";
  dir = mkdtemp(tmpl);
  csv = dir + "/in.csv";
  FILE *f = fopen(csv.c_str(), "w");
  // Column a is numeric and column b is text, under a header line. There are three data rows, and
  // the last has both fields empty, so missing values are met in each column.
  fputs("a,b\n1.5,x\n2,yy\n,\n", f);
  fclose(f);
  // An absent filter becomes an empty string, which selects everything. The state filter must
  // match the whole name, while the case filter matches any part: "ReadDict" picks both "ReadDict"
  // and "ReadDict twice".
  const char *sf = argc > 1 ? argv[1] : "";
  const char *cf = argc > 2 ? argv[2] : "";
  auto cases = make_cases();
  int n = 0, flagged = 0;
  for (auto &s : states()) {
    if (*sf && strcmp(sf, s.name) != 0) continue;
    for (auto &c : cases) {
      if (*cf && !strstr(c.name, cf)) continue;
      n++;
      // The child inherits a copy of unwritten output. Without this flush, a child that leaves
      // through exit() would print the pending lines a second time.
      fflush(stdout);
      // A process for each pair keeps a crash, damaged memory or a leftover environment from
      // reaching the next pair.
      pid_t p = fork();
      if (p == 0) {
        // Bounds the setup and the case together to 20 seconds. A call that hangs is then ended by
        // SIGALRM and reported as a signal, like a crash.
        alarm(20);
        int h = s.make();
        c.call(h);
        if (getenv("DCV_LEAKS")) {
          // Everything closed, the leak check at exit sees only what the
          // library lost.
          for (int k = 0; k < 64; k++) {
            // Handles are small numbers, so the sweep covers 0 to 63 without knowing which ones
            // the case opened. Most were not open, and the close calls must tolerate that.
            DCV_CloseFiles(k);
            DCV_CloseEnvironment(k);
          }
          // exit() runs the handlers registered for process end, where the leak check does its
          // work. _exit() would skip them.
          exit(0);
        }
        _exit(0);
      }
      int st = 0;
      // Waiting here keeps the children strictly one after another, so cases that write the same
      // file name in dir do not collide.
      waitpid(p, &st, 0);
      // Both kinds of bad ending count: death by a signal, and a nonzero status such as an address
      // report or a failed setup gives.
      if (!(WIFEXITED(st) && WEXITSTATUS(st) == 0)) {
        flagged++;
        if (WIFSIGNALED(st))
          printf("FLAG %s | %s | signal %d\n", s.name, c.name, WTERMSIG(st));
        else
          printf("FLAG %s | %s | exit %d\n", s.name, c.name, WEXITSTATUS(st));
      }
    }
  }
  // The first number counts pairs of state and case that were run, not entries in the case table.
  printf("%d cases, %d flagged\n", n, flagged);
  // The status is reduced to 0 or 1. A raw count would be cut to eight bits, and 256 flagged cases
  // would look like success.
  return flagged != 0;
}
