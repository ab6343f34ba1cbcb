/* libdataconv: the conversion interface.
 *
 * Every call takes the environment handle first and answers an int: 0, a
 * count or a handle on success, a small negative code on failure.  A handle
 * that names no open environment answers -1.  The text of the last message
 * is read with DCV_GetErrorMsg.
 *
 * Buffer sizes the copy calls never exceed:
 *   DCV_CopyErrorMsg   DCV_MAX_ERRMSG   bytes (254 characters and a zero)
 *   DCV_CopyVarName    DCV_MAX_NAME     bytes (255 characters and a zero)
 *   DCV_CopyVarLabel   DCV_MAX_LABEL    bytes
 *   DCV_CopyVarDataStr DCV_MAX_DATASTR  bytes
 *   DCV_GetMemberName, DCV_GetTableName  DCV_MAX_NAME bytes
 *   DCV_DBGetSource    DCV_MAX_NAME     bytes in each of its two buffers
 */
#ifndef DATACONV_H
#define DATACONV_H

#include <stddef.h>
#include <stdint.h>

#if defined(DCV_BUILDING)
#define DCV_API __attribute__((visibility("default")))
#else
#define DCV_API
#endif

#define DCV_MAX_ERRMSG 255
#define DCV_MAX_NAME 256
#define DCV_MAX_LABEL 4096
#define DCV_MAX_DATASTR 32769

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*dcv_info_fn)(int, const char *, int, int64_t);
typedef int (*dcv_query_fn)(int, const char *, int, int64_t);

/* Environments and messages */
DCV_API int DCV_OpenEnvironment(void);
DCV_API int DCV_CloseEnvironment(int h);
DCV_API const char *DCV_GetErrorMsg(int h);
DCV_API int DCV_CopyErrorMsg(int h, char *buf);
DCV_API int DCV_SetInfoCallback(int h, int on, const uint64_t *words, int ignored, int64_t user,
                                dcv_info_fn fn);
DCV_API int DCV_SetCallbackFunc(int h, int mask, int64_t user, dcv_query_fn fn);
DCV_API int DCV_SetWindowHandle(int h, int value);
DCV_API const char *DCV_GetDLLVersion(void);
DCV_API int DCV_SetSasStyle(int h, int style);

/* Files */
DCV_API int DCV_OpenInputFile(int h, int code, const char *path);
DCV_API int DCV_ReadDict(int h);
DCV_API int DCV_OpenOutFile(int h, int code, const char *path);
DCV_API int DCV_CloseFiles(int h);
DCV_API void DCV_SavePosn(int h);
DCV_API int DCV_RestorePosn(int h);
DCV_API int DCV_TransferData(int h, int in_code, const char *in_path, int out_code,
                             const char *out_path);
DCV_API int DCV_FileHasVarLabels(int h);

/* Options */
DCV_API int DCV_SetOption(int h, int code, int value, const void *str);
DCV_API int DCV_SetDictOption(int h, int code, int value, const void *data);
DCV_API int DCV_SetGauss96(int h, int flag);
DCV_API int DCV_SetStataVer4(int h, int release);
DCV_API int DCV_CheckSASNames(int h);
DCV_API int DCV_SetNaString(int h, int side, const char *text);
DCV_API int DCV_TxtMaxCols(int h, int v);
DCV_API int DCV_TxtReadVnames(int h, int v);
DCV_API int DCV_TxtWriteVnames(int h, int v);
DCV_API int DCV_TxtLookMaxLines(int h, int v);
DCV_API int DCV_TxtMaxLineWidth(int h, int v);
DCV_API int DCV_TxtQuoteChar(int h, int v);
DCV_API int DCV_TxtDelimiter(int h, int v);
DCV_API int DCV_TxtDateOrder(int h, int v);
DCV_API int DCV_TxtDatePunct(int h, int v);
DCV_API int DCV_TxtCurrencyMark(int h, int v);
DCV_API int DCV_TxtDecimalPoint(int h, int v);
DCV_API int DCV_Txt000Punct(int h, int v);
DCV_API int DCV_TxtCenturyCutoff(int h, int v);
DCV_API int DCV_TxtWriteCentury(int h, int v);
DCV_API int DCV_TxtWriteSchema(int h, int v);
DCV_API int DCV_TxtWritePrecision(int h, int v);
DCV_API int DCV_TxtSetRange(int h, int first_row, int last_row, int first_col, int last_col);
DCV_API int DCV_SetDateFmt(int h, int kind, int pos, const char *pattern);
DCV_API int DCV_PreserveCase(int h, int flag);
DCV_API int DCV_SetOutBtOrd(int h, int order);
DCV_API int DCV_SetOldVersion(int h, int flag);
DCV_API int DCV_ComplexFileSet(int h, int flag);
DCV_API int DCV_ComplexFileGet(int h);
DCV_API int DCV_UseGFormat(int h, int flag);
DCV_API int DCV_CenturyOn(int h, int flag);
DCV_API int DCV_OleNoInit(int h, ...);
DCV_API int DCV_RandInt(int n, void *state, int flag);

/* Records */
DCV_API int DCV_ReadRecord(int h);
DCV_API int DCV_WriteRecord(int h);
DCV_API int DCV_TransferOneRecord(int h);
DCV_API int DCV_TransferNRecords(int h, int n);
DCV_API int DCV_TransferAllRecords(int h);
DCV_API void *DCV_InitReadOnly(int h);
DCV_API int DCV_InitUserDict(int h, int n);
// The character encoding of the texts a client hands over with its own
// dictionary (DCV_InitUserDict), such as "ISO-8859-1"; outputs that name an
// encoding name this one.  Without it the texts are taken as UTF-8.
DCV_API int DCV_SetTextEncoding(int h, const char *name);
// The character encoding the open input names for its texts ("UTF-8" for an
// Excel 2007 workbook or text with a byte-order mark, ...), or the empty text.
DCV_API const char *DCV_GetTextEncoding(int h);
DCV_API int DCV_AddUserVar(int h, int index, const char *name, int ttype, int width, int dec);
DCV_API int DCV_DefineAsciiVar(int h, int index, const char *name, int ttype, int width, int dec,
                               int line, int column);
DCV_API int DCV_ParseWhere(int h, const char *text, int keep);
DCV_API int DCV_DoVarSelect(int h, const char *text, int mode, int reset);
DCV_API int DCV_GetNCases(int h);
DCV_API int64_t DCV_GetCasesMoved(int h);
DCV_API int DCV_GetPercentTransferred(int h);

/* Storage-type optimisation: one pass over the input chooses the smallest
   storage type of each numeric variable (flags: 1 exact single precision,
   2 drop constant variables, 4 measure widths). */
DCV_API void *DCV_OptimizeInit(int h, int flags);
DCV_API int DCV_OptimizeDo(int h, int n);

/* Variables */
DCV_API const char *DCV_GetVarName(int h, int i);
DCV_API int DCV_CopyVarName(int h, int i, char *buf);
DCV_API int DCV_VarNameMadeUp(int h, int i);
DCV_API int DCV_GetVarType(int h, int i);
DCV_API int DCV_GetVarTypeExt(int h, int i);
DCV_API int DCV_GetVarPrintWidth(int h, int i);
DCV_API int DCV_GetVarNDec(int h, int i);
DCV_API int DCV_GetTType(int h, int i);
DCV_API int DCV_SetTType(int h, int i, int t);
DCV_API void DCV_SetDictVarToString(int h, int i, int width);
DCV_API int DCV_GetNativeFormat(int h, int i, const char **fmt);
DCV_API void DCV_SetVarSelect(int h, int i, int flag);
DCV_API int DCV_GetVarSelect(int h, int i);
DCV_API int DCV_SelectAllVars(int h);
DCV_API int DCV_SelectAllVarsExt(int h, int flag);
DCV_API int DCV_SetVarSelectName(int h, const char *spec, int flag);
DCV_API const char *DCV_GetVarLabel(int h, int i);
DCV_API int DCV_CopyVarLabel(int h, int i, char *buf);
DCV_API int DCV_SetVarLabel(int h, int i, const char *text);
DCV_API int DCV_SetWksCellNote(int h, int index, const char *text, int kind);
DCV_API int DCV_GetVarData(int h, int i, void **value, int *type);
DCV_API int DCV_GetVarDataExt(int h, int i, void **value, const char **label, int *type);
DCV_API int DCV_CopyVarDataStr(int h, int i, char *buf);
DCV_API int DCV_CopyVarDataNumb(int h, int i, double *dst);
DCV_API double DCV_GetVarDataVB(int h, int i, char *buf, unsigned char *status);
DCV_API int DCV_GetVarMissing(int h, int i);
DCV_API void DCV_SetVarData(int h, int i, const void *src);
DCV_API void DCV_SetVarDouble(int h, int i, const double *v);
DCV_API void DCV_SetVarString(int h, int i, const char *text);
DCV_API void DCV_SetVarAnyFromStr(int h, int i, const char *text);
DCV_API void DCV_SetVarMissing(int h, int i);
DCV_API void DCV_SetVarMissingExt(int h, int i, int code);
DCV_API int DCV_GetNValueLabels(int h, int i);
DCV_API int DCV_GetValueLabel(int h, int entry, int *value, const char **text);
DCV_API int DCV_GetValueLabelStr(int h, int entry, const char **value, const char **text);
DCV_API int DCV_GetValueLabelExt(int h, int entry, double *dv, char *vbuf, char *lbuf, int lsize);
DCV_API int DCV_SetNValueLabels(int h, int i, int n);
DCV_API int DCV_SetValueLabel(int h, int entry, int value, const char *label);
DCV_API int DCV_SetValueLabelExt(int h, int entry, const char *vtext, const char *label, double dv);
DCV_API int DCV_AreValueLabelsPresent(int h);

/* Dates */
DCV_API int DCV_MdyToIdate(int month, int day, int year, double *out);
DCV_API int DCV_IdateToMdy(const double *v, int *month, int *day, int *year);
DCV_API int DCV_ToIDate(int month, int day, int year, int hh, int mm, int ss, double *out);
DCV_API int DCV_FromIDate(const double *v, int *month, int *day, int *year, int *hh, int *mm,
                          int *ss);
DCV_API int DCV_FormatIDate(int h, const char *pattern, char *buf, int size, double value);

/* Members of multi-member files and database tables */
DCV_API int DCV_FormatHasMembers(int h);
DCV_API int DCV_FormatHasTables(int h);
DCV_API int DCV_ReadMembers(int h);
DCV_API int DCV_GetNTables(int h);
DCV_API int DCV_GetMemberName(int h, int index, char *buf, void *unused);
DCV_API int DCV_GetTableName(int h, int index, char *buf, void *unused);
DCV_API int DCV_SetMember(int h, const char *name);
DCV_API int DCV_SetTable(int h, const char *name);
DCV_API int DCV_SetFirstMember(int h);
DCV_API int DCV_SetFirstTable(int h);
DCV_API int DCV_GetDatasetInfo(int h, int item, int *result, void *name);

/* Database connections: side 1 input, 2 output; parameters 0 server,
 * 1 user, 2 password, 3 database or data source, 4 connection text,
 * 5 table, 6 SQL text, 7 and 8 passed to the driver. */
DCV_API int DCV_DBSetParm(int h, int side, int index, const char *text);
/* The folder database drivers load from instead of the library's own: an
 * absolute directory owned by the user or root and writable by nobody else
 * (checked again at each load); NULL or "" goes back to the library's
 * folder.  0, or -1 with a message. */
DCV_API int DCV_DBSetDriverDir(int h, const char *dir);
DCV_API const char *DCV_DBGetParm(int h, int side, int index);
DCV_API int DCV_DBGetParmVB(int h, int side, int index, char *buf, int size);
DCV_API int DCV_DBReadSources(int h, int code);
DCV_API int DCV_DBGetSource(int h, int index, char *name, char *desc);
DCV_API const char *DCV_GetQualifiedTname(int h, const char *name);

/* Worksheets: sheet, range and name-row choices of an input (before its
 * dictionary is read), the cell-level interface over a loaded workbook, and
 * the heading calls of worksheet outputs (Lotus codes 0, 1, 11, 15; the
 * older Excel worksheet, code 7). */
DCV_API int DCV_SetWksRange(int h, int first_row, int first_col, int last_row, int last_col);
DCV_API int DCV_SetWksMinStrWidth(int h, int width);
DCV_API int DCV_SetWksUseNullCol(int h, int flag);
DCV_API int DCV_SetWksRetNullRows(int h, int flag);
DCV_API int DCV_SetWksNameRow(int h, int mode, int row);
DCV_API int DCV_GetWksNameStat(int h);
DCV_API int DCV_SetWksPage(int h, int sheet);
DCV_API int DCV_GetWksNPages(int h);
DCV_API int DCV_GetWksPageName(int h, int index, char *buf);
DCV_API int DCV_GetWksNRanges(int h);
DCV_API int DCV_GetWksRangeName(int h, int index, char *buf);
DCV_API int DCV_GetWksRangeCoord(int h, int index, char *buf);
DCV_API int DCV_SetWksRangeWithName(int h, const char *name);
DCV_API int DCV_SetWksRangeWithNumb(int h, int index);
DCV_API int DCV_SetWksReadFromBottom(int h, int rows);
DCV_API int DCV_SetWksReadMode(int h, int mode);
DCV_API int DCV_GetWksStartRow(int h);
DCV_API int DCV_GetWksStartPage(int h);
DCV_API int DCV_GetWksLabel(int h, char *buf, int size);
DCV_API int DCV_CellGetNRowsInSheet(int h, int sheet, int ignored);
DCV_API int DCV_CellGetRowHandle(int h, int sheet, int row);
DCV_API int DCV_CellGetNColsInRow(int h, int row_handle, int ignored);
DCV_API int DCV_CellGetData(int h, int row_handle, int col, void **value, const char **text, int *type);
DCV_API int DCV_CellGetDataStr(int h, int row_handle, int col, char *buf);
DCV_API double DCV_CellGetDataVB(int h, int row_handle, int col, char *buf, unsigned char *status);
DCV_API int DCV_CellGetColWidths(int h, unsigned char *buf);
DCV_API int DCV_SetWksWriteHeading(int h);
DCV_API int DCV_SetWksNoVnames(int h, int flag);
DCV_API int DCV_SetWksColWidth(int h, int index, int width);
DCV_API int DCV_WriteWksText(int h, const char *text, int col, int right);
DCV_API int DCV_IncHdrRow(int h, int n);
DCV_API int DCV_WriteVnames(int h);

/* For other libraries of the system */
DCV_API void *dcvi_calloc(size_t count, size_t size);
DCV_API void dcvi_free(void *p);
DCV_API int dcvi_sub_fmacro(const char *in_path, const char *out_path, char *text, size_t room);
DCV_API void *dcvi_Pool_alloc(void *env, size_t size, int zero, int position);
DCV_API void *dcvi_add_new_var(void *env, void *previous);
DCV_API int dcvi_hs_mangle_names_uni(void *env, int limit, int *total_out, const char *first_set,
                                     const char *other_set, const char *last_set,
                                     const char *suffix_set);
DCV_API void Split_Path(const char *path, char *buf, size_t room);
/* Gauss missing-value tests on an element in the machine's byte order: 1 when
   the eight bytes of a double, or the four of a float, hold a missing value
   (a NaN, as the Gauss reader takes it), else 0. */
DCV_API int chkgsdmiss(const void *bytes);
DCV_API int chkgsfmiss(const void *bytes);
/* Removes the temporaries of outputs not yet finished (a program's handler of
   a terminating signal calls it; it only unlinks, which a handler may do). */
DCV_API void dcvi_remove_unfinished_outputs(void);

#ifdef __cplusplus
}
#endif
#endif
