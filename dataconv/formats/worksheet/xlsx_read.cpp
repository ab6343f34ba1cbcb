// Office Open XML workbook reader (.xlsx): unpacks the shared strings, the
// cell formats, the sheet list and every sheet's cells into the worksheet
// core's cell store at opening.
//
// Members are read whole into a buffer that grows as their data arrives
// (never by the size a member claims, so a small archive costs little), up
// to the size it declares and a cap on what it inflates to.  A sheet's
// tables are sized by the rows and cells that hold values: each row keeps
// only its cells (with their columns), and a row or column beyond the
// format's limits (1,048,576 rows, 16,384 columns) makes the file corrupt.
// Sheets are found through the workbook's relationships, not by number.  The
// XML parser loads no DTD, substitutes no external entity and never touches
// the network.

#include <algorithm>
#include <cerrno>

#include "formats/textcode.h"
#include "formats/worksheet/wks.h"
#include "xmlzip.h"

namespace dcv {

namespace {

constexpr uint64_t MEMBER_CAP = 1ull << 30;  // largest member we inflate
constexpr long MAX_ROWS = 1048576;           // the format's rows and columns
constexpr int MAX_COLS = 16384;

struct xlx_style { uint8_t kind, dec, flags; };

// Text of the parser, which is UTF-8 like the library's, appended unchanged.
void take_utf8(const unsigned char *s, std::string &out) { out += reinterpret_cast<const char *>(s); }

// A shared string's text with the spreadsheet escapes _xHHHH_ (a character
// XML cannot hold, such as a control character, or, as _x005F_, an
// underscore that would otherwise begin one) as the characters they stand
// for; _x0000_ and the surrogate halves, no characters of a text, stay.
std::string unescape_xstring(const std::string &s) {
  if (s.find("_x") == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
        isxdigit(static_cast<unsigned char>(s[i + 2])) && isxdigit(static_cast<unsigned char>(s[i + 3])) &&
        isxdigit(static_cast<unsigned char>(s[i + 4])) && isxdigit(static_cast<unsigned char>(s[i + 5]))) {
      unsigned cp = static_cast<unsigned>(strtoul(s.substr(i + 2, 4).c_str(), nullptr, 16));
      if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {  // no character of a text: kept as written
        out += s[i];
        continue;
      }
      utf8_put(out, cp);
      i += 6;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct xlx_reader {
  td *t;
  unzFile zf = nullptr;
  std::vector<const char *> sst;
  std::vector<uint32_t> sst_len;
  std::vector<xlx_style> xfs;
  bool date1904 = false;
  ~xlx_reader() {
    if (zf) xmlzip()->unzClose(zf);
  }

  // The member's bytes; false when it is absent.
  bool member(const std::string &name, std::string &buf) {
    if (xmlzip()->unzLocateFile(zf, name.c_str(), 1) != UNZ_OK) return false;
    unz_file_info64 info;
    if (xmlzip()->unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      Put_err(t, "Invalid Excel file -- Error obtaining characteristics of %s", name.c_str());
    if (info.uncompressed_size > MEMBER_CAP) Put_err(t, "Out of memory for zip stream", nullptr);
    const size_t declared = static_cast<size_t>(info.uncompressed_size);
    if (xmlzip()->unzOpenCurrentFile(zf) != UNZ_OK) Put_err(t, "Error opening Excel stream: %s", name.c_str());
    // the buffer grows with what arrives, in chunks of at most 64 KiB; one
    // byte beyond the declared size is asked for, to find a member that
    // inflates to more
    buf.clear();
    char chunk[65536];
    for (;;) {
      size_t room = declared + 1 - buf.size();
      int n = xmlzip()->unzReadCurrentFile(zf, chunk, static_cast<unsigned>(std::min(room, sizeof chunk)));
      if (n < 0) {
        xmlzip()->unzCloseCurrentFile(zf);
        Put_err(t, "Error reading Excel stream: %s", name.c_str());
      }
      if (n == 0) break;
      buf.append(chunk, static_cast<size_t>(n));
      if (buf.size() > declared) break;
    }
    // a member that inflates beyond its declared size, or short of it, is corrupt
    if (buf.size() != declared) {
      xmlzip()->unzCloseCurrentFile(zf);
      Put_err(t, "Error reading Excel stream: %s", name.c_str());
    }
    if (xmlzip()->unzCloseCurrentFile(zf) == UNZ_CRCERROR) Put_err(t, "CRC error in zip archive", nullptr);
    return true;
  }
};

// A text reader over memory that fetches nothing from outside.
struct xml_doc {
  xmlTextReaderPtr r = nullptr;
  explicit xml_doc(const std::string &buf) {
    r = xmlzip()->xmlReaderForMemory(buf.data(), static_cast<int>(buf.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT |
                               XML_PARSE_HUGE);
  }
  ~xml_doc() {
    if (r) xmlzip()->xmlFreeTextReader(r);
  }
  int read() { return xmlzip()->xmlTextReaderRead(r); }
  int type() { return xmlzip()->xmlTextReaderNodeType(r); }
  const char *name() { return reinterpret_cast<const char *>(xmlzip()->xmlTextReaderConstLocalName(r)); }
  bool empty() { return xmlzip()->xmlTextReaderIsEmptyElement(r) == 1; }
  std::string attr(const char *n) {
    xmlChar *v = xmlzip()->xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar *>(n));
    if (!v) return std::string();
    std::string s(reinterpret_cast<char *>(v));
    xmlzip()->xml_free(v);
    return s;
  }
  bool has_attr(const char *n, std::string &out) {
    xmlChar *v = xmlzip()->xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar *>(n));
    if (!v) return false;
    out = reinterpret_cast<char *>(v);
    xmlzip()->xml_free(v);
    return true;
  }
  const unsigned char *value() { return xmlzip()->xmlTextReaderConstValue(r); }
};

void read_shared_strings(xlx_reader &x, wks_reader *r) {
  std::string buf;
  if (!x.member("xl/sharedStrings.xml", buf)) return;
  xml_doc d(buf);
  if (!d.r) Put_err(x.t, "XML error reading string table", nullptr);
  std::string text;
  bool in_si = false, in_t = false;
  int rc;
  while ((rc = d.read()) == 1) {
    int ty = d.type();
    const char *n = d.name();
    if (ty == XML_READER_TYPE_ELEMENT) {
      if (!strcmp(n, "sst")) {
        std::string u;
        // room for what the member can hold (each string takes at least
        // five bytes), not for what it claims
        if (d.has_attr("uniqueCount", u)) x.sst.reserve(std::min<size_t>(strtoul(u.c_str(), nullptr, 10), buf.size() / 5));
      } else if (!strcmp(n, "si")) {
        in_si = true;
        text.clear();
        if (d.empty()) {
          x.sst.push_back(r->arena.dup("", 0));
          x.sst_len.push_back(0);
          in_si = false;
        }
      } else if (!strcmp(n, "t") && in_si) {
        in_t = !d.empty();
      }
    } else if ((ty == XML_READER_TYPE_TEXT || ty == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) && in_t) {
      take_utf8(d.value(), text);
    } else if (ty == XML_READER_TYPE_END_ELEMENT) {
      if (!strcmp(n, "t")) in_t = false;
      else if (!strcmp(n, "si") && in_si) {
        text = unescape_xstring(text);
        if (text.size() > 32767) text.resize(32767);
        x.sst.push_back(r->arena.dup(text.data(), text.size()));
        x.sst_len.push_back(static_cast<uint32_t>(text.size()));
        in_si = false;
      }
    }
  }
  if (rc < 0) Put_err(x.t, "XML error reading string table", nullptr);
}

void read_styles(xlx_reader &x) {
  std::string buf;
  if (!x.member("xl/styles.xml", buf)) return;
  xml_doc d(buf);
  if (!d.r) Put_err(x.t, "XML error reading style sheet", nullptr);
  struct custom { int id, kind, dec; };
  std::vector<custom> fmts;
  bool in_xfs = false;
  int rc;
  while ((rc = d.read()) == 1) {
    int ty = d.type();
    const char *n = d.name();
    if (ty == XML_READER_TYPE_ELEMENT) {
      if (!strcmp(n, "numFmt")) {
        std::string code = d.attr("formatCode");
        int dec = 0;
        int kind = check_vtype(code.c_str(), static_cast<int>(code.size()), &dec);
        fmts.push_back({atoi(d.attr("numFmtId").c_str()), kind, dec});
      } else if (!strcmp(n, "cellXfs")) {
        in_xfs = !d.empty();
      } else if (!strcmp(n, "xf") && in_xfs) {
        int id = atoi(d.attr("numFmtId").c_str());
        int kind = -1, dec = 0;
        for (auto &f : fmts)
          if (f.id == id) kind = f.kind, dec = f.dec;
        if (kind < 0) built_in_fmts(id, &kind, &dec);
        uint8_t fl = kind == FK_DATE ? FF_DATE : kind == FK_TIME ? FF_TIME : kind == FK_TEXT ? FF_TEXT
                     : kind == FK_DATETIME ? FF_DATE | FF_TIME : FF_DEC;
        x.xfs.push_back({static_cast<uint8_t>(kind), static_cast<uint8_t>(dec), fl});
      }
    } else if (ty == XML_READER_TYPE_END_ELEMENT && !strcmp(n, "cellXfs")) {
      break;
    }
  }
  if (rc < 0) Put_err(x.t, "XML error reading style sheet", nullptr);
}

struct sheet_ref { std::string name, rid, target; };

std::vector<sheet_ref> read_workbook(xlx_reader &x) {
  std::vector<sheet_ref> sheets;
  std::string buf;
  if (!x.member("xl/workbook.xml", buf)) return sheets;
  {
    xml_doc d(buf);
    if (!d.r) Put_err(x.t, "XML error reading style sheet", nullptr);
    int rc;
    while ((rc = d.read()) == 1) {
      if (d.type() != XML_READER_TYPE_ELEMENT) continue;
      const char *n = d.name();
      if (!strcmp(n, "workbookPr")) {
        std::string v = d.attr("date1904");
        x.date1904 = v == "1" || v == "true";
      } else if (!strcmp(n, "sheet")) {
        sheet_ref s;
        std::string nm = d.attr("name");
        take_utf8(reinterpret_cast<const unsigned char *>(nm.c_str()), s.name);
        xmlChar *id = xmlzip()->xmlTextReaderGetAttributeNs(
            d.r, reinterpret_cast<const xmlChar *>("id"),
            reinterpret_cast<const xmlChar *>("http://schemas.openxmlformats.org/officeDocument/2006/relationships"));
        if (id) {
          s.rid = reinterpret_cast<char *>(id);
          xmlzip()->xml_free(id);
        }
        sheets.push_back(s);
      }
    }
    if (rc < 0) Put_err(x.t, "XML error reading style sheet", nullptr);
  }
  // the relationships name each sheet's member
  std::string rels;
  std::vector<std::pair<std::string, std::string>> targets;
  if (x.member("xl/_rels/workbook.xml.rels", rels)) {
    xml_doc d(rels);
    while (d.r && d.read() == 1)
      if (d.type() == XML_READER_TYPE_ELEMENT && !strcmp(d.name(), "Relationship"))
        targets.push_back({d.attr("Id"), d.attr("Target")});
  }
  for (size_t i = 0; i < sheets.size(); i++) {
    std::string tg;
    for (auto &p : targets)
      if (p.first == sheets[i].rid) tg = p.second;
    if (tg.empty()) tg = "worksheets/sheet" + std::to_string(i + 1) + ".xml";
    if (tg[0] == '/') tg = tg.substr(1);
    else tg = "xl/" + tg;
    sheets[i].target = tg;
  }
  return sheets;
}

// A row of a sheet as read: its number, the columns it spans and the cells
// that hold values (with their columns, ascending), kept in the arena.
struct read_row {
  int row, ncells, nvalues, nstored;
  stored_cell *cells;
  uint16_t *cols;
};

// Cells (column, cell) of one row in the order met: sorted by column, a
// column met twice keeping its last cell, and stored in the arena.
void store_cells(wks_reader *r, std::vector<std::pair<int, stored_cell>> &cells, read_row &out) {
  std::stable_sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  size_t n = 0;
  for (size_t k = 0; k < cells.size(); k++) {
    if (n > 0 && cells[n - 1].first == cells[k].first) cells[n - 1] = cells[k];
    else cells[n++] = cells[k];
  }
  cells.resize(n);
  out.nstored = static_cast<int>(n);
  out.cells = reinterpret_cast<stored_cell *>(r->arena.alloc(sizeof(stored_cell) * n));
  out.cols = reinterpret_cast<uint16_t *>(r->arena.alloc(sizeof(uint16_t) * n));
  for (size_t k = 0; k < n; k++) {
    out.cols[k] = static_cast<uint16_t>(cells[k].first);
    out.cells[k] = cells[k].second;
  }
}

// The column of a cell reference ("XFD9"), -1 when it names none; beyond
// the format's last column the file is corrupt.
int cell_column(xlx_reader &x, const std::string &ref, const std::string &member) {
  const char *p = ref.c_str();
  while (*p == ' ') p++;
  int n = 0;
  int col = from_excel_col(p, &n);
  if (col < 0) return -1;
  if (isalpha(static_cast<unsigned char>(p[n])) || col >= MAX_COLS)
    Put_err(x.t, "Invalid Excel file -- a cell beyond column XFD in %s", member.c_str());
  return col;
}

void read_sheet(xlx_reader &x, wks_reader *r, const sheet_ref &ref, sheet_entry &sh) {
  std::string buf;
  sh.first_index = static_cast<int>(r->store.size());
  sh.name = ref.name;
  sh.has_name = true;
  if (!x.member(ref.target, buf)) return;
  xml_doc d(buf);
  if (!d.r) Put_err(x.t, "XML error reading worksheet", nullptr);
  std::vector<read_row> rows;                     // the rows that hold cells, as met
  std::vector<std::pair<int, stored_cell>> cells;  // the current row's
  int cur_row = -1, dim_rows = 0, dim_cols = 0, span = 0, nvalues = 0;
  long next_row = 0;
  int next_col = 0;
  bool first_cell = true, want_value = false, in_is = false, in_t = false, have_value = false;
  int ctype = 0;  // 0 number, 1 shared string, 2 text, 3 error
  int ccol = 0;
  stored_cell cell{};
  std::string text;
  auto flush = [&]() {
    if (cur_row < 0) return;
    if (!cells.empty()) {
      read_row rr{cur_row, 0, nvalues, 0, nullptr, nullptr};
      store_cells(r, cells, rr);
      // a row spans the columns its spans (or the sheet's dimension) announce
      rr.ncells = std::max(rr.cols[rr.nstored - 1] + 1, span);
      if (rr.ncells > r->max_cols) r->max_cols = rr.ncells;
      rows.push_back(rr);
    }
    cells.clear();
    nvalues = 0;
    cur_row = -1;
  };
  auto end_cell = [&]() {
    if (have_value) {
      if (static_cast<size_t>(ccol) >= sh.widths.size()) sh.widths.resize(static_cast<size_t>(ccol) + 1, 0);
      if (cell.content == 1 && cell.len > sh.widths[static_cast<size_t>(ccol)])
        sh.widths[static_cast<size_t>(ccol)] = static_cast<uint16_t>(std::min<uint32_t>(cell.len, 65535));
      cells.push_back({ccol, cell});
      nvalues++;
    }
    have_value = false;
  };
  int rc;
  while ((rc = d.read()) == 1) {
    int ty = d.type();
    if (ty == XML_READER_TYPE_ELEMENT) {
      const char *n = d.name();
      if (n[0] == 'c' && n[1] == 0) {
        std::string ref_s, s, tt;
        int col = next_col;
        if (d.has_attr("r", ref_s)) {
          int cc = cell_column(x, ref_s, ref.target);
          if (cc >= 0) col = cc;
        }
        if (col >= MAX_COLS) Put_err(x.t, "Invalid Excel file -- a cell beyond column XFD in %s", ref.target.c_str());
        next_col = col + 1;
        if (first_cell) sh.first_row = cur_row, first_cell = false;
        int xf = d.has_attr("s", s) ? atoi(s.c_str()) : 0;
        tt.clear();
        d.has_attr("t", tt);
        ctype = tt.empty() || tt == "n" || tt[0] == 'b' || tt[0] == 'f' ? 0 : tt == "e" ? 3 : tt == "s" ? 1 : 2;
        ccol = col;
        cell = stored_cell{};
        cell.dec = 0;
        cell.flags = FF_DEC;
        if (xf >= 0 && static_cast<size_t>(xf) < x.xfs.size()) {
          cell.fkind = x.xfs[static_cast<size_t>(xf)].kind;
          cell.dec = x.xfs[static_cast<size_t>(xf)].dec;
          cell.flags = x.xfs[static_cast<size_t>(xf)].flags;
        }
        have_value = false;
        want_value = false;
        if (d.empty()) end_cell();
      } else if (n[0] == 'v' && n[1] == 0) {
        want_value = !d.empty();
        text.clear();
      } else if (!strcmp(n, "is")) {
        in_is = true;
        text.clear();
      } else if (n[0] == 't' && n[1] == 0 && in_is) {
        in_t = !d.empty();
      } else if (!strcmp(n, "row")) {
        flush();
        std::string rs;
        long number = 0;  // from 1; 0 when the row does not say
        if (d.has_attr("r", rs)) {
          char *end = nullptr;
          errno = 0;
          long v = strtol(rs.c_str(), &end, 10);
          if (end != rs.c_str() && errno == 0 && v > 0) number = v;
          if (errno == ERANGE && v > 0) number = MAX_ROWS + 1;
        }
        long row = number > 0 ? number - 1 : next_row;
        if (row >= MAX_ROWS) Put_err(x.t, "Invalid Excel file -- a row beyond row 1048576 in %s", ref.target.c_str());
        cur_row = static_cast<int>(row);
        next_row = row + 1;
        next_col = 0;
        std::string sp;
        span = dim_cols;
        if (d.has_attr("spans", sp) && sp.find(':') != std::string::npos) span = atoi(sp.c_str() + sp.find(':') + 1);
        if (span > MAX_COLS) span = MAX_COLS;
        if (d.empty()) flush();
      } else if (!strcmp(n, "dimension")) {
        std::string ref_s = d.attr("ref");
        size_t colon = ref_s.find(':');
        int cc, rr;
        if (parse_excel_coord(colon == std::string::npos ? ref_s.c_str() : ref_s.c_str() + colon + 1, &cc, &rr) == 0 &&
            cc < MAX_COLS && rr >= 0 && rr < MAX_ROWS)
          dim_rows = rr + 1, dim_cols = cc + 1;
      }
    } else if (ty == XML_READER_TYPE_TEXT || ty == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
      if (want_value || (in_is && in_t)) {
        const unsigned char *v = d.value();
        if (ctype == 0) {
          cell.num = dcv_atof(reinterpret_cast<const char *>(v));
          if (x.date1904 && (cell.flags & (FF_DATE | FF_TIME))) cell.num += 1462;
          else if (cell.flags & FF_DATE) cell.num = excel_serial_to_day(cell.num);
          cell.content = 2;
          have_value = true;
        } else if (ctype == 3) {
          cell.content = 0;
          cell.flags |= FF_ERROR;
          have_value = true;
        } else if (ctype == 1) {
          unsigned long i = strtoul(reinterpret_cast<const char *>(v), nullptr, 10);
          if (i < x.sst.size() && x.sst_len[i]) {
            cell.content = 1;
            cell.text = x.sst[i];
            cell.len = x.sst_len[i];
          }
          have_value = true;
        } else {
          std::string s;
          take_utf8(v, s);
          if (s.size() > 32767) s.clear();
          if (!s.empty()) {
            cell.content = 1;
            cell.text = r->arena.dup(s.data(), s.size());
            cell.len = static_cast<uint32_t>(s.size());
          }
          have_value = true;
        }
        want_value = false;
        in_t = false;
      }
    } else if (ty == XML_READER_TYPE_END_ELEMENT) {
      const char *n = d.name();
      if (n[0] == 'c' && n[1] == 0) end_cell();
      else if (!strcmp(n, "is")) in_is = false;
      else if (n[0] == 'v' && n[1] == 0) want_value = false;
      else if (!strcmp(n, "row")) flush();
    }
  }
  if (rc < 0) Put_err(x.t, "XML error reading worksheet", nullptr);
  flush();
  // The sheet's rows from A1 in the store, empty ones included: to its last
  // row that holds cells, or as far as the dimension counts.  A row met
  // twice keeps the cells of both, the later one's where they meet.
  int nrows = dim_rows;
  for (const read_row &rr : rows) nrows = std::max(nrows, rr.row + 1);
  if (first_cell) sh.first_row = 0;
  sh.nrows = nrows;
  r->store.resize(static_cast<size_t>(sh.first_index) + static_cast<size_t>(nrows));
  stored_row *sheet_rows = r->store.data() + sh.first_index;
  for (int i = 0; i < nrows; i++) sheet_rows[i].row = i;
  std::vector<std::pair<int, stored_cell>> both;
  for (const read_row &rr : rows) {
    stored_row &sr = sheet_rows[rr.row];
    if (sr.cells) {
      both.clear();
      for (int k = 0; k < sr.nstored; k++) both.push_back({sr.cols[k], sr.cells[k]});
      for (int k = 0; k < rr.nstored; k++) both.push_back({rr.cols[k], rr.cells[k]});
      read_row merged{rr.row, std::max(sr.ncells, rr.ncells), sr.nvalues + rr.nvalues, 0, nullptr, nullptr};
      store_cells(r, both, merged);
      sr.cells = merged.cells, sr.cols = merged.cols, sr.nstored = merged.nstored;
      sr.ncells = merged.ncells, sr.nvalues = merged.nvalues;
    } else {
      sr.cells = rr.cells, sr.cols = rr.cols, sr.nstored = rr.nstored;
      sr.ncells = rr.ncells, sr.nvalues = rr.nvalues;
    }
  }
  if (nrows > 0) sheet_rows[nrows - 1].flags |= 1;
  sh.last_index = sh.first_index + nrows - 1;
}

}  // namespace

int open_xlx_file(td *t, wks_reader *r, const char *path) {
  xlx_reader x;
  x.t = t;
  // the zip and XML libraries are loaded here, at the first workbook
  if (!xmlzip()) Put_err(t, "%s", xmlzip_why());
  x.zf = xmlzip()->unzOpen64(path);
  if (!x.zf) Put_err(t, "Error opening zip archive %s", path);
  t->fp.in_encoding = "UTF-8";
  read_shared_strings(x, r);
  read_styles(x);
  std::vector<sheet_ref> refs = read_workbook(x);
  r->sheets.assign(refs.size(), sheet_entry());
  for (size_t i = 0; i < refs.size(); i++) read_sheet(x, r, refs[i], r->sheets[i]);
  if (r->sheets.empty()) r->sheets.resize(1);
  r->nsheets = static_cast<int>(r->sheets.size());
  r->date1904 = x.date1904;
  for (auto &sh : r->sheets) r->sheet_names.push_back(sh.name);
  return 1;
}

}  // namespace dcv
