// Office Open XML workbook writer (.xlsx, code 54): one worksheet "Data"
// streamed record by record into a deflated zip member; texts go to the
// shared-string table, written at the end with the fixed parts.
//
// Texts are held in the library's single-byte form (ISO-8859-1) and written
// as UTF-8.  The worksheet holds at most 1,048,576 rows and 16,384 columns;
// beyond that the output is refused rather than written unreadable.

#include <cmath>

#include "formats/textcode.h"
#include "formats/worksheet/wks.h"
#include "xmlzip.h"

namespace dcv {

namespace {

// Made by init_xlsx_write, kept in the worksheet environment between records and reached again
// through state(). vars and colref run in parallel: entry k of both describes worksheet column k,
// counted from 0.
struct xlsx_writer {
  zipFile zf = nullptr;
  std::string buf;        // XML not yet handed to the member
  bool member_open = false;
  // Set by a failed open, write or close of a member and never cleared, so a failure in the middle
  // of the records still makes a later dcvZipClose return false.
  bool failed = false;
  // The next row to write, counted from 1 as in cell references.
  int row = 1;
  std::string spans;
  xstring_table strings;
  std::vector<dict_var *> vars;
  std::vector<std::string> colref;  // column letters of each selected variable
  ~xlsx_writer() {
    // Reached with zf still set only when close_xlsx_write did not finish the archive. zipClose
    // writes through the zs_ functions, so the output stream has to outlive this object.
    if (zf) xmlzip()->zipClose(zf, nullptr);
  }
};

// Null when no writer is held, as after close_xlsx_write has reset it; the callers turn that into
// -1.
xlsx_writer *state(td *t) { return static_cast<xlsx_writer *>(wks_of(t).writer.get()); }

// The package goes into the core's output stream: minizip's file operations
// over an io_stream (the core made and owns the file; it is never replaced).
voidpf zs_open(voidpf opaque, const void *, int) { return opaque; }
uLong zs_read(voidpf, voidpf s, void *buf, uLong n) { return static_cast<uLong>(io_read(static_cast<io_stream *>(s), buf, static_cast<int64_t>(n))); }
// Returning 0 for a negative result or an error flagged on the stream gives minizip a count short
// of n, which it takes as a failed write.
uLong zs_write(voidpf, voidpf s, const void *buf, uLong n) {
  io_stream *o = static_cast<io_stream *>(s);
  int64_t w = io_write(o, buf, static_cast<int64_t>(n));
  return w < 0 || (o->error & 1) ? 0 : static_cast<uLong>(w);
}
ZPOS64_T zs_tell(voidpf, voidpf s) { return static_cast<ZPOS64_T>(io_tell(static_cast<io_stream *>(s))); }
// Turns the result of io_seek into the two values minizip expects, 0 for success and -1 for
// failure. zipCloseFileInZip needs this to go back and fill in a member's sizes and checksum.
long zs_seek(voidpf, voidpf s, ZPOS64_T off, int origin) {
  return io_seek(static_cast<io_stream *>(s), static_cast<int64_t>(off), origin) == 0 ? 0 : -1;
}
// Reports success without closing anything, because close_xlsx_write still reads the stream's
// error bit after zipClose.
int zs_close(voidpf, voidpf) { return 0; }
int zs_error(voidpf, voidpf s) { return static_cast<io_stream *>(s)->error & 1; }

// Appends text escaped for XML.  The library's text is UTF-8 and goes out
// as it is; a byte that is not part of UTF-8 (text from an older
// single-byte file) is taken as Windows-1252.
void put_text(std::string &out, const char *s, size_t n) {
  // The loop header has no step: a byte below 0x80 advances i by one, and a longer sequence by the
  // k bytes text_take took. That count must be at least 1, or the loop would not end.
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      uint32_t cp;
      int k = text_take(s + i, n - i, &cp);
      // These two code points can be encoded in UTF-8 but XML forbids them, so they are tested
      // before the bytes are copied. unescape_xstring turns the escape back into the character
      // when the workbook is read.
      if (cp == 0xFFFE || cp == 0xFFFF) {
        out += cp == 0xFFFE ? "_xFFFE_" : "_xFFFF_";  // not XML characters
      } else if (k > 1) {
        out.append(s + i, static_cast<size_t>(k));
      } else {
        // A single byte from 0x80 up is no UTF-8 by itself, so the code point found for it is
        // encoded anew. A lone 0xE9, for example, goes out as the two bytes C3 A9.
        utf8_put(out, cp);
      }
      i += static_cast<size_t>(k);
      continue;
    }
    i++;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;  // a bare one is read back as a line feed
      case '_': {
        // A text that reads as the spreadsheet escape _xHHHH_ (which some
        // readers take with fewer digits too) has its underscore escaped,
        // or a reader would take it for the character
        size_t k = i + 1, h = 0;
        // i already stands after the underscore. In _x41_ two hex digits are counted and an
        // underscore follows, so the output is _x005F_x41_. In _x12345_ the count stops at four
        // and meets the 5, and in _xyz no digit is found, so both keep a plain underscore.
        if (i < n && s[i] == 'x')
          while (k < n && h < 4 && isxdigit(static_cast<unsigned char>(s[k]))) k++, h++;
        out += h > 0 && k < n && s[k] == '_' ? "_x005F_" : "_";
        break;
      }
      default:
        // Tab and line feed are legal in XML and pass unchanged. Other control characters are not,
        // even as character references, so byte 1 becomes _x0001_.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          char e[12];
          snprintf(e, sizeof e, "_x%04X_", c);  // the spreadsheet escape for control characters
          out += e;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

// Hands the XML gathered so far to the open member (once 64 KiB have
// gathered, or whatever there is when forced); false after a failed write.
bool dcvZipWrite(xlsx_writer *w, bool force) {
  // An empty buffer counts as success even when forced. A call that finds too little to write
  // returns true whatever happened before; an earlier failure shows in the next real write or in
  // dcvZipClose.
  if (w->buf.size() < (force ? 1u : 1u << 16)) return true;
  if (xmlzip()->zipWriteInFileInZip(w->zf, w->buf.data(), static_cast<unsigned>(w->buf.size())) != ZIP_OK) w->failed = true;
  // Emptied after a failure too, so the buffer does not keep growing while records still arrive.
  w->buf.clear();
  return !w->failed;
}

bool open_member(xlsx_writer *w, const char *name) {
  // Zeroed so that the entry gets no time stamp from uninitialised memory.
  zip_fileinfo zi;
  memset(&zi, 0, sizeof zi);
  if (xmlzip()->zipOpenNewFileInZip(w->zf, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION) != ZIP_OK)
    return w->failed = true, false;
  w->member_open = true;
  return true;
}

// Writes what is left and closes the member.
bool dcvZipClose(xlsx_writer *w) {
  // The result is not tested here because a failure stays in failed, and the member has to be
  // closed either way.
  dcvZipWrite(w, true);
  w->member_open = false;
  if (xmlzip()->zipCloseFileInZip(w->zf) != ZIP_OK) w->failed = true;
  return !w->failed;
}

// Writes one complete small member. The assignment replaces whatever is in buf, so the member
// before it must already have been ended with dcvZipClose, which leaves the buffer empty.
bool store(xlsx_writer *w, const char *name, const std::string &text) {
  if (!open_member(w, name)) return false;
  w->buf = text;
  return dcvZipClose(w);
}

const char *const DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char *const NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Gives the content type of every part the package holds. A member added in close_xlsx_write needs
// its own Override here, or it would count as plain application/xml through the Default for that
// extension.
std::string content_types() {
  std::string ct = "application/vnd.openxmlformats-";
  return std::string(DECL) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\"/>"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"" + ct + "officedocument.theme+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + ct + "officedocument.spreadsheetml.styles+xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct + "officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/docProps/app.xml\" ContentType=\"" + ct + "officedocument.extended-properties+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + ct + "officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + ct + "officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
         "</Types>";
}

// Targets are relative to the package root. A reader starts here and finds the workbook through
// the officeDocument relationship.
std::string package_rels() {
  const char *r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return std::string(DECL) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId3\" Type=\"" + r + "/extended-properties\" Target=\"docProps/app.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
         "<Relationship Id=\"rId1\" Type=\"" + r + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>";
}

// The creation and modification times are constants, not the time of the run, so this part is the
// same in every workbook written.
std::string core_props() {
  return std::string(DECL) +
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2006-10-24T03:27:27Z</dcterms:created>"
         "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2007-03-15T00:53:52Z</dcterms:modified>"
         "</cp:coreProperties>";
}

// The title and the count of one repeat what workbook() declares; renaming the sheet or adding
// another means changing both.
std::string app_props() {
  return std::string(DECL) +
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
         "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
         "<vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
         "<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>Data</vt:lpstr></vt:vector></TitlesOfParts>"
         "<Company></Company><LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
         "<HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion></Properties>";
}

// The sheet's r:id must match the worksheet entry in workbook_rels(). No date1904 attribute is
// set, so date serials are read in the 1900 system.
std::string workbook() {
  return std::string(DECL) + "<workbook xmlns=\"" + NS_MAIN +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
         "<workbookPr filterPrivacy=\"1\" defaultThemeVersion=\"123820\"/>"
         "<bookViews><workbookView xWindow=\"120\" yWindow=\"15\" windowWidth=\"15120\" windowHeight=\"8265\"/></bookViews>"
         "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
         "<calcPr calcId=\"124519\"/><webPublishing codePage=\"1252\"/></workbook>";
}

// Cells refer to the entries of cellXfs by position from 0, so their order must not change: 0 is
// general, 1 and 2 are the name row aligned left and right, 3 is text, 4 time, 5 date with time
// and 6 date. Entries 4 and 5 use the custom formats 167 and 168 defined at the top. A new style
// belongs at the end, with the count raised.
std::string styles() {
  return std::string(DECL) + "<styleSheet xmlns=\"" + NS_MAIN + "\">"
         "<numFmts count=\"2\"><numFmt numFmtId=\"167\" formatCode=\"[$-409]h:mm:ss\\ AM/PM;@\"/>"
         "<numFmt numFmtId=\"168\" formatCode=\"[$-409]m/d/yy\\ h:mm\\ AM/PM;@\"/></numFmts>"
         "<fonts count=\"2\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>"
         "<font><sz val=\"11\"/><color theme=\"0\"/><name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font></fonts>"
         "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
         "<fill><patternFill patternType=\"solid\"><fgColor theme=\"1\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"7\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" applyAlignment=\"1\"><alignment horizontal=\"left\"/></xf>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" applyAlignment=\"1\"><alignment horizontal=\"right\"/></xf>"
         "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"167\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"168\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
         "</styleSheet>";
}

// Targets are relative to the xl folder, so worksheets/sheet1.xml means the member
// xl/worksheets/sheet1.xml that init_xlsx_write opens.
std::string workbook_rels() {
  const char *r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return std::string(DECL) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId3\" Type=\"" + r + "/styles\" Target=\"styles.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + r + "/theme\" Target=\"theme/theme1.xml\"/>"
         "<Relationship Id=\"rId1\" Type=\"" + r + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId4\" Type=\"" + r + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "</Relationships>";
}

// A small theme of our own: twelve colours, one font pair, three fills,
// lines and effects of each kind.
std::string theme() {
  std::string s = std::string(DECL) +
                  "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Vorel\">"
                  "<a:themeElements><a:clrScheme name=\"Vorel\">"
                  "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
                  "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>";
  // Paired by index with rgb; with dk1 and lt1 above, the ten entries complete the twelve colours
  // the scheme requires, in the schema's order.
  const char *names[] = {"dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
  const char *rgb[] = {"1F497D", "EEECE1", "4F81BD", "C0504D", "9BBB59", "8064A2", "4BACC6", "F79646", "0000FF", "800080"};
  for (int i = 0; i < 10; i++) s += std::string("<a:") + names[i] + "><a:srgbClr val=\"" + rgb[i] + "\"/></a:" + names[i] + ">";
  s += "</a:clrScheme><a:fontScheme name=\"Vorel\">"
       "<a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont>"
       "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont>"
       "</a:fontScheme><a:fmtScheme name=\"Vorel\"><a:fillStyleLst>";
  for (int i = 0; i < 3; i++) s += "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  s += "</a:fillStyleLst><a:lnStyleLst>";
  // Line widths are in EMU, 12700 to the point: 0.75, 2 and 3 points.
  for (int w : {9525, 25400, 38100})
    s += "<a:ln w=\"" + std::to_string(w) + "\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>";
  s += "</a:lnStyleLst><a:effectStyleLst>";
  for (int i = 0; i < 3; i++) s += "<a:effectStyle><a:effectLst/></a:effectStyle>";
  s += "</a:effectStyleLst><a:bgFillStyleLst>";
  for (int i = 0; i < 3; i++) s += "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  s += "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
  return s;
}

// Picks the position in the cellXfs list of styles() for a variable's type. Type 1 is text, 7 a
// date, 8 a time and 9 a date with time; other types take the general format 0, for which
// write_xlx_data leaves the style attribute out.
int data_style(const dict_var *v) {
  switch (v->stype) {
    case 1: return 3;
    case 7: return 6;
    case 8: return 4;
    case 9: return 5;
    default: return 0;
  }
}

// A text cell: the input's text made UTF-8 (recode.cpp) into the shared strings.
void text_cell(td *t, xlsx_writer *w, size_t k, int style, const char *text) {
  // The cell is appended to the row start_row has opened. For column index 2 in row 5 with style 3
  // the attributes are r="C5", s="3" and t="s", and the value is the text's index in the shared
  // strings, not the text itself.
  std::string &b = w->buf;
  b += "<c r=\"";
  b += w->colref[k];
  b += std::to_string(w->row);
  b += "\" s=\"";
  b += std::to_string(style);
  b += "\" t=\"s\"";
  size_t n = strlen(text);
  // An empty text becomes a cell with a style but no value. It never enters the string table and
  // is not counted among its references.
  if (!n) {
    b += "/>";
    return;
  }
  b += "><v>";
  // Declared out here because the view may point into it; it has to last until store_xstring has
  // stored the text.
  std::string buf;
  std::string_view u = input_text(t, text, n, buf);
  b += std::to_string(store_xstring(&w->strings, u.data(), u.size()));
  b += "</v></c>";
}

// Leaves the row element open: the caller adds the cells, then the end tag, and only then moves
// row on.
void start_row(xlsx_writer *w) {
  w->buf += "<row r=\"";
  w->buf += std::to_string(w->row);
  w->buf += "\" spans=\"";
  w->buf += w->spans;
  w->buf += "\">";
}

int init_xlsx_write(td *t) {
  // The zip archive's headers are patched as its members are finished: an output
  // that cannot be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(t->fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the Excel workbook in "
                "could be made: %s", t->fp.out->name.c_str(), strerror(errno));
  wks_env &we = wks_of(t);
  auto w = std::make_shared<xlsx_writer>();
  // Handed to the environment before anything can fail, so after an early return the writer is
  // still owned there.
  we.writer = w;
  // Selected variables are taken in dictionary order, which fixes the order of the columns.
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (v->selected) w->vars.push_back(v);
  if (w->vars.size() > 16384) Put_err(t, "Sorry, Too many variables, Excel has a 16384 column limit", nullptr);
  for (size_t k = 0; k < w->vars.size(); k++) {
    char l[8];
    // k counts from 0, so 0 gives A, 26 gives AA and 16383, the last index the check above lets
    // through, gives XFD. The letters are worked out once here rather than for every cell.
    to_excel_col(static_cast<int>(k), l);
    w->colref.push_back(l);
  }
  w->spans = "1:" + std::to_string(w->vars.size());
  if (!t->fp.out) return -1;
  // the zip library is loaded here, at the first workbook
  if (!xmlzip()) {
    set_msg(t, "%s", xmlzip_why());
    return -1;
  }
  // The members are filled by position: open, read, write, tell, seek, close, error and last the
  // opaque pointer. That pointer is the output stream, which zs_open returns as the handle the
  // other functions receive. The path given to zipOpen2_64 reaches only zs_open, which ignores it.
  zlib_filefunc64_def ff{zs_open, zs_read, zs_write, zs_tell, zs_seek, zs_close, zs_error, t->fp.out};
  w->zf = xmlzip()->zipOpen2_64(t->out_path.c_str(), APPEND_STATUS_CREATE, nullptr, &ff);
  if (!w->zf) return -1;
  // This member stays open while the records arrive. An archive can write only one member at a
  // time, so all the others wait for close_xlsx_write.
  if (!open_member(w.get(), "xl/worksheets/sheet1.xml")) return -1;
  std::string &b = w->buf;
  b += DECL;
  b += "<worksheet xmlns=\"";
  b += NS_MAIN;
  b += "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<sheetPr syncVertical=\"1\" transitionEvaluation=\"1\"/>"
       "<sheetViews><sheetView showGridLines=\"1\" workbookViewId=\"0\"><selection activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>"
       "<sheetFormatPr defaultColWidth=\"9.625\" defaultRowHeight=\"12\"/>";
  if (!w->vars.empty()) {
    b += "<cols>";
    size_t k = 0;
    // The cap of 45 applies to the data's width, not to the name. A width of 60 becomes 45, but
    // with a name of 50 letters the column gets 51. A name exactly as long as the width adds
    // nothing.
    auto width = [&](dict_var *v) {
      int wd = wks_out_width(t, v);
      if (wd > 45) wd = 45;
      int nl = static_cast<int>(strlen(v->name));
      if (wd < nl) wd = nl + 1;
      return wd;
    };
    while (k < w->vars.size()) {
      int wd = width(w->vars[k]);
      // Neighbouring columns of equal width share one entry; e ends on the last of the run. Widths
      // 9, 9, 12 give an entry for columns 1 to 2 and another for column 3.
      size_t e = k;
      while (e + 1 < w->vars.size() && width(w->vars[e + 1]) == wd) e++;
      b += "<col min=\"" + std::to_string(k + 1) + "\" max=\"" + std::to_string(e + 1) + "\" width=\"" +
           std::to_string(wd) + "\" customWidth=\"1\"/>";
      k = e + 1;
    }
    b += "</cols>";
  }
  b += "<sheetData>";
  w->row = 1;
  // Without a name row the first record goes to row 1. With one, row becomes 2 below, which leaves
  // room for 1,048,575 records.
  if (!t->wks_no_vnames) {
    start_row(w.get());
    // Names in proper case unless their case is to be kept.  A name whose
    // proper case would equal another column's (ab and AB both Ab) keeps its
    // own, so that the columns stay apart when the sheet is read by name.
    std::vector<std::string> names;
    for (dict_var *v : w->vars) {
      char name[260];
      snprintf(name, sizeof name, "%s", v->name);
      if (!t->preserve_case) to_proper(name);
      names.push_back(name);
    }
    // All clashes are marked before any name is changed. Restoring ab in the same pass would leave
    // AB, now Ab, with nothing equal to it, and it would lose its own spelling.
    std::vector<bool> clash(names.size(), false);
    for (size_t k = 0; k < names.size(); k++)
      for (size_t j = 0; j < names.size(); j++)
        if (j != k && names[j] == names[k]) clash[k] = true;
    for (size_t k = 0; k < names.size(); k++)
      if (clash[k]) names[k] = w->vars[k]->name;
    // The name row uses the inverted header styles: left-aligned over text columns, right-aligned
    // over all others.
    for (size_t k = 0; k < w->vars.size(); k++)
      text_cell(t, w.get(), k, w->vars[k]->stype == 1 ? 1 : 2, names[k].c_str());
    w->buf += "</row>";
    w->row = 2;
  }
  return dcvZipWrite(w.get(), false) ? 0 : -1;
}

int write_xlx_data(td *t) {
  xlsx_writer *w = state(t);
  if (!w) return -1;
  // row is the row about to be written, so row 1,048,576 itself is still accepted and the record
  // after it is refused.
  if (w->row > 1048576) Put_err(t, "Sorry, Too many records, Excel has a 1048576 row limit", nullptr);
  start_row(w);
  std::string &b = w->buf;
  for (size_t k = 0; k < w->vars.size(); k++) {
    dict_var *v = w->vars[k];
    // A skipped cell leaves no gap to fill, because every cell written carries its own reference.
    // Missing, infinite-as-missing and NaN values are all left out this way.
    if (v->miss) continue;
    const char *slot = t->fp.rec + v->offset;
    if (v->stype == 1) {
      text_cell(t, w, k, 3, slot);
      continue;
    }
    double x;
    // Copied rather than read through a cast pointer, since a record's offset need not be aligned
    // for a double.
    memcpy(&x, slot, 8);
    if (infinite_as_missing(t, v, x) || std::isnan(x)) continue;
    // Only types 7 and 9 contain a day count to convert to the spreadsheet's serial; a time of
    // type 8 goes out as it is.
    if (v->stype == 7 || v->stype == 9) x = day_to_excel_serial(x);
    char num[40];
    dcv_gfmt(num, x);
    b += "<c r=\"";
    b += w->colref[k];
    b += std::to_string(w->row);
    int st = data_style(v);
    // The quote that closes the last attribute is added after this block, so both forms come out
    // whole: r="B2" alone, or r="B2" followed by s="6".
    if (st) {
      b += "\" s=\"";
      b += std::to_string(st);
    }
    b += "\"><v>";
    b += num;
    b += "</v></c>";
  }
  b += "</row>";
  w->row++;
  return dcvZipWrite(w, false) ? 0 : -1;
}

int close_xlsx_write(td *t) {
  xlsx_writer *w = state(t);
  if (!w) return -1;
  w->buf += "</sheetData><pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/></worksheet>";
  // The worksheet has to be closed before store() can open the next member. From here on the &&
  // chain stops at the first failure, but the archive is still closed below.
  bool ok = dcvZipClose(w);
  ok = ok && store(w, "[Content_Types].xml", content_types()) && store(w, "_rels/.rels", package_rels()) &&
       store(w, "docProps/core.xml", core_props()) && store(w, "docProps/app.xml", app_props()) &&
       store(w, "xl/workbook.xml", workbook()) && store(w, "xl/styles.xml", styles()) &&
       store(w, "xl/_rels/workbook.xml.rels", workbook_rels()) && store(w, "xl/theme/theme1.xml", theme());
  // the shared strings are always written: the package names them
  if (ok && open_member(w, "xl/sharedStrings.xml")) {
    std::string &b = w->buf;
    b += DECL;
    b += "<sst xmlns=\"";
    b += NS_MAIN;
    // refs counts every text cell that has a value, count the distinct texts among them. Both are
    // final, as no cell is written after this point.
    uint64_t refs = 0;
    uint32_t count = get_xstring_count(&w->strings, &refs);
    b += "\" count=\"" + std::to_string(refs) + "\" uniqueCount=\"" + std::to_string(count) + "\">";
    // The strings must go out in index order, because the cells already written refer to them by
    // position.
    for (uint32_t i = 0; i < count; i++) {
      uint32_t len = 0;
      const char *text = get_xstring_string_len(&w->strings, i, &len);
      b += "<si><t xml:space=\"preserve\">";
      put_text(b, text, len);
      b += "</t></si>";
      // Leaving the loop early still ends in failure: the write has set failed, and dcvZipClose
      // returns that.
      if (!dcvZipWrite(w, false)) break;
    }
    b += "</sst>";
    ok = dcvZipClose(w);
  } else {
    ok = false;
  }
  // Called after a failure as well, since it releases minizip's handle. zf is cleared next so that
  // the destructor, run by the reset, does not close it a second time; w must not be used after
  // that.
  int r = xmlzip()->zipClose(w->zf, nullptr);
  w->zf = nullptr;
  wks_of(t).writer.reset();
  // The stream's own error bit is tested too, so that a failure recorded there counts even when
  // minizip reports success.
  if (!ok || r != ZIP_OK || (t->fp.out->error & 1)) {
    set_write_msg(t, t->out_path, t->fp.out);
    return -1;
  }
  return 0;
}

}  // namespace

// Adds the text up as 16-bit words, low byte first, and takes bits 8 to 15 of the product as a
// chain number from 0 to 255. For "A" the sum is 65, the product 2,632,435 and the result 42. A
// sum that wraps on a long text does no harm, as only its low 16 bits are kept, and the largest
// product still fits in 32 bits.
unsigned hash_string(const char *s, size_t n) {
  if (!n) return 0;
  unsigned sum = 0;
  for (size_t i = 0; i < n; i++) sum += (i & 1) ? static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 8 : static_cast<unsigned char>(s[i]);
  sum &= 0xFFFF;
  return ((sum * 40499u) >> 8) & 0xFF;
}

uint32_t get_xstring_count(const xstring_table *t, uint64_t *refs) {
  if (refs) *refs = t ? t->refs : 0;
  return t ? static_cast<uint32_t>(t->items.size()) : 0;
}

// An index out of range, or a null table, gives an empty text of length 0 rather than a null
// pointer.
const char *get_xstring_string_len(const xstring_table *t, uint32_t index, uint32_t *len) {
  if (!t || index >= t->items.size()) {
    if (len) *len = 0;
    return "";
  }
  if (len) *len = t->items[index].len;
  return t->items[index].text;
}

// Returns the index of an equal text already held, or adds the text at the end. Storing a, b, a
// returns 0, 1, 0 and leaves refs at 3 with two items. Indexes go straight into cells, so items
// may never be reordered or removed.
uint32_t store_xstring(xstring_table *t, const char *text, size_t n) {
  t->refs++;
  auto &chain = t->chains[hash_string(text, n)];
  // Different texts can share a chain, so length and bytes decide; comparing the length first also
  // keeps memcmp within the stored text.
  for (uint32_t i : chain)
    if (t->items[i].len == n && memcmp(t->items[i].text, text, n) == 0) return i;
  uint32_t i = static_cast<uint32_t>(t->items.size());
  t->items.push_back({static_cast<uint32_t>(n), t->arena.dup(text, n)});
  chain.push_back(i);
  return i;
}

void register_xlsx_writer() { register_format_writer(54, init_xlsx_write, write_xlx_data, close_xlsx_write); }

}  // namespace dcv
