// Office Open XML workbook reader (.xlsx): unpacks the shared strings, the
// cell formats, the sheet list and every sheet's cells into the worksheet
// core's cell store at opening.
//
// Members are read whole into a buffer of their real size, never beyond it,
// with a cap on the size a member may claim and on what it inflates to.
// Sheets are found through the workbook's relationships, not by number.  The
// XML parser loads no DTD, substitutes no external entity and never touches
// the network.
#include <unzip.h>
#include <libxml/xmlreader.h>

#include <algorithm>

#include "formats/worksheet/wks.h"

namespace dcv {

namespace {

constexpr uint64_t MEMBER_CAP = 1ull << 30;  // largest member we inflate

struct xlx_style { uint8_t kind, dec, flags; };

// Text of the parser, which is UTF-8 like the library's, appended unchanged.
void take_utf8(const unsigned char *s, std::string &out) { out += reinterpret_cast<const char *>(s); }

struct xlx_reader {
  td *t;
  unzFile zf = nullptr;
  std::vector<const char *> sst;
  std::vector<uint32_t> sst_len;
  std::vector<xlx_style> xfs;
  bool date1904 = false;
  ~xlx_reader() {
    if (zf) unzClose(zf);
  }

  // The member's bytes; false when it is absent.
  bool member(const std::string &name, std::string &buf) {
    if (unzLocateFile(zf, name.c_str(), 1) != UNZ_OK) return false;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      Put_err(t, "Invalid Excel file -- Error obtaining characteristics of %s", name.c_str());
    if (info.uncompressed_size > MEMBER_CAP) Put_err(t, "Out of memory for zip stream", nullptr);
    buf.resize(static_cast<size_t>(info.uncompressed_size));
    if (unzOpenCurrentFile(zf) != UNZ_OK) Put_err(t, "Error opening Excel stream: %s", name.c_str());
    size_t got = 0;
    while (got < buf.size()) {
      unsigned ask = static_cast<unsigned>(std::min<size_t>(buf.size() - got, 1u << 20));
      int n = unzReadCurrentFile(zf, &buf[got], ask);
      if (n < 0) {
        unzCloseCurrentFile(zf);
        Put_err(t, "Error reading Excel stream: %s", name.c_str());
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    char extra;
    // a member that inflates beyond its declared size, or short of it, is corrupt
    if (got != buf.size() || unzReadCurrentFile(zf, &extra, 1) != 0) {
      unzCloseCurrentFile(zf);
      Put_err(t, "Error reading Excel stream: %s", name.c_str());
    }
    if (unzCloseCurrentFile(zf) == UNZ_CRCERROR) Put_err(t, "CRC error in zip archive", nullptr);
    return true;
  }
};

// A text reader over memory that fetches nothing from outside.
struct xml_doc {
  xmlTextReaderPtr r = nullptr;
  explicit xml_doc(const std::string &buf) {
    r = xmlReaderForMemory(buf.data(), static_cast<int>(buf.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT |
                               XML_PARSE_HUGE);
  }
  ~xml_doc() {
    if (r) xmlFreeTextReader(r);
  }
  int read() { return xmlTextReaderRead(r); }
  int type() { return xmlTextReaderNodeType(r); }
  const char *name() { return reinterpret_cast<const char *>(xmlTextReaderConstLocalName(r)); }
  bool empty() { return xmlTextReaderIsEmptyElement(r) == 1; }
  std::string attr(const char *n) {
    xmlChar *v = xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar *>(n));
    if (!v) return std::string();
    std::string s(reinterpret_cast<char *>(v));
    xmlFree(v);
    return s;
  }
  bool has_attr(const char *n, std::string &out) {
    xmlChar *v = xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar *>(n));
    if (!v) return false;
    out = reinterpret_cast<char *>(v);
    xmlFree(v);
    return true;
  }
  const unsigned char *value() { return xmlTextReaderConstValue(r); }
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
        if (d.has_attr("uniqueCount", u)) x.sst.reserve(std::min<size_t>(strtoul(u.c_str(), nullptr, 10), 1u << 24));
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
        xmlChar *id = xmlTextReaderGetAttributeNs(
            d.r, reinterpret_cast<const xmlChar *>("id"),
            reinterpret_cast<const xmlChar *>("http://schemas.openxmlformats.org/officeDocument/2006/relationships"));
        if (id) {
          s.rid = reinterpret_cast<char *>(id);
          xmlFree(id);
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

void read_sheet(xlx_reader &x, wks_reader *r, const sheet_ref &ref, sheet_entry &sh) {
  std::string buf;
  sh.first_index = static_cast<int>(r->store.size());
  sh.name = ref.name;
  sh.has_name = true;
  if (!x.member(ref.target, buf)) return;
  xml_doc d(buf);
  if (!d.r) Put_err(x.t, "XML error reading worksheet", nullptr);
  std::vector<stored_row> rows;
  std::vector<stored_cell> cells;
  int cur_row = -1, next_row = 0, next_col = 0, dim_rows = 0, dim_cols = 0, span = 0, nvalues = 0;
  bool first_cell = true, want_value = false, in_is = false, in_t = false, have_value = false;
  int ctype = 0;  // 0 number, 1 shared string, 2 text, 3 error
  int ccol = 0;
  stored_cell cell{};
  std::string text;
  auto flush = [&]() {
    if (cur_row < 0) return;
    if (static_cast<size_t>(cur_row) >= rows.size()) rows.resize(static_cast<size_t>(cur_row) + 1);
    stored_row &sr = rows[static_cast<size_t>(cur_row)];
    sr.row = cur_row;
    // a row holds the cells its spans (or the sheet's dimension) announce
    if (!cells.empty() && cells.size() < static_cast<size_t>(span)) cells.resize(static_cast<size_t>(span), stored_cell{});
    if (!cells.empty()) {
      size_t n = cells.size();
      sr.cells = reinterpret_cast<stored_cell *>(r->arena.alloc(sizeof(stored_cell) * n));
      memcpy(sr.cells, cells.data(), sizeof(stored_cell) * n);
      sr.ncells = static_cast<int>(n);
      if (sr.ncells > r->max_cols) r->max_cols = sr.ncells;
    }
    sr.nvalues = nvalues;
    cells.clear();
    nvalues = 0;
    cur_row = -1;
  };
  auto end_cell = [&]() {
    if (have_value) {
      if (static_cast<size_t>(ccol) >= cells.size()) cells.resize(static_cast<size_t>(ccol) + 1, stored_cell{});
      if (static_cast<size_t>(ccol) >= sh.widths.size()) sh.widths.resize(static_cast<size_t>(ccol) + 1, 0);
      if (cell.content == 1 && cell.len > sh.widths[static_cast<size_t>(ccol)])
        sh.widths[static_cast<size_t>(ccol)] = static_cast<uint16_t>(std::min<uint32_t>(cell.len, 65535));
      cells[static_cast<size_t>(ccol)] = cell;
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
          int cc, rr;
          if (parse_excel_coord(ref_s.c_str(), &cc, &rr) == 0) col = cc;
        }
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
        cur_row = d.has_attr("r", rs) ? atoi(rs.c_str()) - 1 : next_row;
        if (cur_row < 0) cur_row = next_row;
        next_row = cur_row + 1;
        next_col = 0;
        std::string sp;
        span = dim_cols;
        if (d.has_attr("spans", sp) && sp.find(':') != std::string::npos) span = atoi(sp.c_str() + sp.find(':') + 1);
        if (span > 16384) span = 16384;
        if (d.empty()) flush();
      } else if (!strcmp(n, "dimension")) {
        std::string ref_s = d.attr("ref");
        size_t colon = ref_s.find(':');
        int cc, rr;
        if (parse_excel_coord(colon == std::string::npos ? ref_s.c_str() : ref_s.c_str() + colon + 1, &cc, &rr) == 0 &&
            cc < 16384 && rr < (1 << 20))
          dim_rows = rr + 1, dim_cols = cc + 1;
      }
    } else if (ty == XML_READER_TYPE_TEXT || ty == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
      if (want_value || (in_is && in_t)) {
        const unsigned char *v = d.value();
        if (ctype == 0) {
          cell.num = dcv_atof(reinterpret_cast<const char *>(v));
          if (x.date1904 && (cell.flags & (FF_DATE | FF_TIME))) cell.num += 1462;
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
  // the dimension counts rows from A1, empty ones included
  if (rows.size() < static_cast<size_t>(dim_rows)) rows.resize(static_cast<size_t>(dim_rows));
  int nrows = static_cast<int>(rows.size());
  if (first_cell) sh.first_row = 0;
  sh.nrows = nrows;
  if (nrows > 0) {
    rows.back().flags |= 1;
    for (int i = 0; i < nrows; i++) rows[static_cast<size_t>(i)].row = i;
    r->store.insert(r->store.end(), rows.begin(), rows.end());
  }
  sh.last_index = sh.first_index + nrows - 1;
}

}  // namespace

int open_xlx_file(td *t, wks_reader *r, const char *path) {
  xlx_reader x;
  x.t = t;
  x.zf = unzOpen64(path);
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
