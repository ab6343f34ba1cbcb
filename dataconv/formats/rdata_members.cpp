// R workspaces (file-type code 51): the saved objects that can become a
// table (data frames, factors, matrices, plain vectors) are the input's
// members; the selected member's dictionary has its row names as a first
// variable, factor levels as value labels (or as texts with option 91),
// dates and date-times, and variable labels; rows are served from the
// decoded tree by index.
//
// The reader state is owned by this module, one per environment, from the
// open of the input to its close.
#include <cmath>
#include <cstring>
#include <map>
#include <strings.h>

#include "formats/rdata.h"
#include "formats/rdata_reader.h"

namespace dcv {

namespace {

// Opening decodes the file and lists its transferable objects; a selection call, or option 9, then
// picks one, read_rdata_dict turns it into dictionary variables, and read_rdata_data fills one
// record per call. The link between the last two is `bindings`: entry k says where the k-th
// dictionary variable gets its values, so both lists must grow together. `count` is the number of
// rows while the dictionary is built and the row cursor afterwards. Members, bindings and many
// labels point into the decoded tree, so they are valid only while the state exists.
const uint32_t kWarnings = 0x0FFFFFF0, kErrors = 0xF;

// A listed member has one of the first four kinds; KIND_ANY serves only as a filter in calls that
// pick a member.
enum { KIND_FRAME = 1, KIND_FACTOR = 2, KIND_MATRIX = 3, KIND_VECTOR = 4, KIND_ANY = 5 };
// The mode tells read_rdata_data how to find a value: directly by row, through a factor's levels
// as text, as a checked factor code, or by row and column in a matrix.
enum { MODE_PLAIN = 1, MODE_LEVEL_TEXT = 2, MODE_CODED = 3, MODE_CELL = 4 };

// Keeps the pairlist node and not the value, because the node holds both: the name is its tag and
// the object is its car.
struct member {
  const rdata_item *binding;
  int kind;
  int rtype;
};

// Describes the source of one variable. read_type chooses the conversion when a row is read,
// separately from the storage type set in the dictionary: a Date column may hold doubles or
// integers, and that is looked up in the item.
struct column_binding {
  const rdata_item *item = nullptr;
  int mode = MODE_PLAIN;
  int64_t column = 0;                 // matrix cells
  const rdata_item *levels = nullptr; // factors
  int read_type = 0;                  // 1 text, 2 byte, 4 integer, 6 double, 7 date, 9 date-time
  bool compact = false;               // compact row names: row + 1
};

struct rdata_state {
  rdata_reader dec;
  std::vector<member> members;
  int selected = -1;
  std::vector<column_binding> bindings;
  bool row_names = false, compact = false;
  int32_t count = 0;
};

// Keyed by the environment's address. An entry left behind would be found by a later environment
// at the same address, so close_rdata has to remove it.
std::map<const td *, std::unique_ptr<rdata_state>> &states() {
  static std::map<const td *, std::unique_ptr<rdata_state>> m;
  return m;
}

// Null means no input is open for this environment; callers turn that into their own code.
rdata_state *state(td *t) {
  auto it = states().find(t);
  return it == states().end() ? nullptr : it->second.get();
}

// The first attribute pair named `name` of the node, else of its CAR, of
// the CAR's CAR, and so on.
const rdata_item *search_attrib(const rdata_item *node, const char *name) {
  // Going down the CARs lets the caller pass a binding node: its own attributes are tried first,
  // then those of its value. The bound also ends the walk if references form a cycle.
  for (int guard = 0; node && guard < kRdataMaxDepth; node = node->car, guard++)
    for (const rdata_item *a = node->attrib; a; a = a->cdr)
      if (a->tag && a->tag->text == name) return a;
  return nullptr;
}

// The first string of a character vector, or null.
const rdata_item *first_string(const rdata_item *v) {
  // An NA first element is returned as an item with empty text; callers that care must test
  // na_string.
  if (!v || v->type != 16 || v->items.empty() || !v->items[0]) return nullptr;
  return v->items[0];
}

const char *name_of(const rdata_item *binding) { return binding->tag ? binding->tag->text.c_str() : ""; }

int list_members(td *t, rdata_state *s) {
  for (const rdata_item *node = s->dec.top; node; node = node->cdr) {
    const rdata_item *value = node->car;
    // An object saved as NULL has nothing to transfer.
    if (!value) continue;
    const rdata_item *cls = search_attrib(node, "class");
    if (cls) {
      const rdata_item *first = first_string(cls->car);
      if (!first) {
        char text[600];
        snprintf(text, sizeof text, "%s%s%s %s", "ERROR: \t", "Object:", name_of(node),
                 "Attribute \"Class\" has not associated data");
        info_msg(t, kErrors, "", text);
        return 25;
      }
      // Only the first class string counts. A classed object whose first class is neither of these
      // is left out, even if it has a dim attribute, because `continue` skips the tests below.
      if (first->text == "data.frame") s->members.push_back({node, KIND_FRAME, value->type});
      else if (first->text == "factor") s->members.push_back({node, KIND_FACTOR, value->type});
      continue;
    }
    // Must precede the switch: a matrix is an ordinary vector with a dim attribute and would
    // otherwise be listed as a plain one.
    if (search_attrib(node, "dim")) {
      s->members.push_back({node, KIND_MATRIX, value->type});
      continue;
    }
    switch (value->type) {
      case 10: case 13: case 14: case 15: case 24: case 9:
        s->members.push_back({node, KIND_VECTOR, value->type});
        break;
      case 16:
        // Character vectors are listed only without attributes, so one with element names is left
        // out; dict_from_vector applies the same rule.
        if (!value->attrib && !node->attrib) s->members.push_back({node, KIND_VECTOR, value->type});
        break;
      default: break;
    }
  }
  return 0;
}

void set_name(dict_var *v, const std::string &name) {
  // Longer names are cut so that the closing zero still fits the field.
  size_t n = name.size() < sizeof v->name - 1 ? name.size() : sizeof v->name - 1;
  memcpy(v->name, name.data(), n);
  v->name[n] = 0;
  v->name_len = static_cast<uint16_t>(n);
}

int64_t longest(td *t, const rdata_item *v) {
  // Widths are in bytes and lie between 1 and 32767. Missing strings count as 0, so a column of
  // only NA gets width 1.
  int64_t w = 1;
  for (int64_t k = 0; v && k < v->length; k++) {
    int64_t len = 0;
    int miss;
    srdt_get_vector_data(t, v, k, &miss, &len);
    if (len > w) w = len;
  }
  return w > 32767 ? 32767 : w;
}

// A new dictionary variable at the end of the list, with its binding.
dict_var *new_var(td *t, rdata_state *s, const std::string &name, int stype, int width, int decimals,
                  const column_binding &b) {
  // Appends at the end, which keeps the variable's place in the list equal to its index in
  // `bindings`. An empty dictionary passes a null `last`.
  dict_var *last = t->fp.dict;
  while (last && last->next) last = last->next;
  dict_var *v = add_new_var(t, last);
  set_name(v, name);
  v->stype = static_cast<uint16_t>(stype);
  v->in_width = v->print_width = static_cast<uint16_t>(width < 0 ? 0 : width);
  v->decimals = static_cast<int8_t>(decimals);
  v->selected = 1;
  s->bindings.push_back(b);
  return v;
}

// Levels as value labels 1..n of a coded factor variable.
int set_levels(td *t, dict_var *v, const rdata_item *levels) {
  // A coded factor can't be described without levels, so an empty set is an error and not an empty
  // table.
  if (!levels || levels->length < 1) return 50;
  // The label count is stored in 16 bits, hence the cap at 65535. Higher codes still transfer but
  // have no label.
  int64_t n = levels->length > 65535 ? 65535 : levels->length;
  auto *tab = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * static_cast<size_t>(n), 1, 51));
  if (!tab) return 55;
  for (int64_t k = 0; k < n; k++) {
    int miss;
    const char *text = static_cast<const char *>(srdt_get_vector_data(t, levels, k, &miss, nullptr));
    // R numbers factor levels from 1, so element 0 labels the value 1.
    tab[k].value = static_cast<double>(k + 1);
    // The table keeps a pointer to the level's text in the decoded tree, with no copy. A missing
    // level gets an empty label.
    tab[k].text = text ? text : "";
  }
  v->vlabels = tab;
  v->n_vlabels = static_cast<uint16_t>(n);
  t->fp.vlab_present = 1;
  return 0;
}

// Storage type, width and decimals of a plain vector column.
bool plain_type(td *t, const rdata_item *v, bool table, int *stype, int *width, int *dec, int *rt) {
  // `table` is true for data frame and matrix columns, which get display widths; a lone numeric
  // vector gets width 0. Text is measured in both cases. Types outside these return false and
  // leave the outputs alone.
  switch (v->type) {
    case 10: case 13: *stype = 4, *rt = 4, *width = table ? 10 : 0, *dec = -1; return true;
    case 14: *stype = 6, *rt = 6, *width = table ? 12 : 0, *dec = table ? 2 : -1; return true;
    case 16: *stype = 1, *rt = 1, *width = static_cast<int>(longest(t, v)), *dec = -1; return true;
    default: return false;
  }
}

void complex_warning(td *t, const std::string &name) {
  char text[600];
  snprintf(text, sizeof text, "%s%s[%s] %s", "WARNING:", "Variable ", name.c_str(), "has unsupported COMPLEX type ");
  info_msg(t, kWarnings, "", text);
}

int row_names_var(td *t, rdata_state *s, const rdata_item *rn, bool character_only) {
  column_binding b;
  b.item = rn;
  // Integer row names are accepted for data frames only; a matrix passes character_only and gets
  // 82 for them.
  if (rn->type == 13 && !character_only) {
    b.read_type = 4;
    // Taken from the state, so dict_from_frame must have recognised compact row names before
    // calling this.
    b.compact = s->compact;
    new_var(t, s, "rownames", 4, 12, -1, b);
    return 0;
  }
  if (rn->type == 16) {
    b.read_type = 1;
    new_var(t, s, "rownames", 1, static_cast<int>(longest(t, rn)), -1, b);
    return 0;
  }
  return character_only ? 82 : 81;
}

int dict_from_frame(td *t, rdata_state *s, const member &m) {
  const rdata_item *names = search_attrib(m.binding, "names");
  if (!names) return 32;
  if (!names->car) return 33;
  if (names->car->length < 1) return 34;
  if (names->car->type != 16) return 41;
  const rdata_item *nv = names->car;
  int64_t ncol = nv->length;
  const rdata_item *rn = search_attrib(m.binding, "row.names");
  int64_t nobs = -1;
  if (rn && rn->car) {
    s->row_names = true;
    int miss = 0;
    if (rn->car->type == 13 && rn->car->length > 0) srdt_get_vector_data(t, rn->car, 0, &miss, nullptr);
    // R stores automatic row names in short form as an integer vector whose first element is NA.
    // Its length is not the row count, so nobs stays -1 and is taken from the first usable column.
    if (rn->car->type == 13 && rn->car->length > 0 && miss) s->compact = true;
    else nobs = rn->car->length;
  }
  const rdata_item *vlabels = search_attrib(m.binding, "var.labels");
  const rdata_item *vl = vlabels ? vlabels->car : nullptr;
  if (search_attrib(m.binding, "val.labels") && search_attrib(m.binding, "val.labels")->car) t->fp.vlab_present = 1;
  // The columns: the first item of the value's CAR chain that has elements.
  const rdata_item *cols = m.binding->car;
  while (cols && cols->items.empty() && cols->car) cols = cols->car;
  if (!cols || cols->items.empty()) return 63;
  for (int64_t c = 0; c < ncol; c++) {
    int miss = 0;
    int64_t len = 0;
    const char *cname = static_cast<const char *>(srdt_get_vector_data(t, nv, c, &miss, &len));
    if (!cname || miss || !*cname) return 35;
    if (c == 0 && s->row_names) {
      // A real column already has this name, in any letter case, so the generated one is dropped
      // to avoid a duplicate.
      if (!strcasecmp(cname, "rownames")) {
        s->row_names = false;
        s->compact = false;
      } else {
        // Done on the first pass, before the column itself is added, which makes the row names the
        // first variable.
        int r = row_names_var(t, s, rn->car, false);
        if (r) return r;
      }
    }
    if (c >= static_cast<int64_t>(cols->items.size())) return 63;
    const rdata_item *col = cols->items[static_cast<size_t>(c)];
    if (!col) return 42;
    column_binding b;
    b.item = col;
    int stype = 0, width = 0, dec = -1, rt = 0;
    if (col->type == 15) {
      // Skipped before new_var, so neither a variable nor a binding is added and the two lists
      // stay aligned.
      complex_warning(t, cname);
      continue;
    }
    if (!plain_type(t, col, true, &stype, &width, &dec, &rt)) return 43;
    // Reached only by columns that aren't complex. Columns of another length aren't refused here:
    // when rows are read, elements past a column's end come out as missing.
    if (nobs < 0) nobs = col->length;
    b.read_type = rt;
    const rdata_item *levels = nullptr;
    std::string label;
    bool has_label = false;
    if (col->attrib) {
      const rdata_item *cls = search_attrib(col, "class");
      // A column that has attributes must have a class among them; without one it is refused with
      // 45.
      if (!cls) return 45;
      if (!cls->car) return 36;
      const rdata_item *cv = cls->car;
      // Runs from the last class to the first, so where two classes set the same field the one
      // listed first has the final say. Each class must be known here, otherwise 46 is returned.
      for (int64_t k = cv->length - 1; k >= 0; k--) {
        int cm = 0;
        const char *cn = static_cast<const char *>(srdt_get_vector_data(t, cv, k, &cm, nullptr));
        if (!cn || cm) return 44;
        std::string name = cn;
        if (name == "Date") {
          stype = 7, b.read_type = 7;
        } else if (name == "POSIXt") {
          // The two date-time classes are accepted only as a pair. For c("POSIXct", "POSIXt") the
          // loop meets POSIXt first, finds its partner and sets type 9; POSIXct then only checks
          // that POSIXt is there.
          if (cv->length < 2) return 88;
          bool ct = false;
          for (int64_t j = 0; j < cv->length; j++) {
            const char *o = static_cast<const char *>(srdt_get_vector_data(t, cv, j, &cm, nullptr));
            if (o && !cm && !strcmp(o, "POSIXct")) ct = true;
          }
          if (!ct) return 89;
          stype = 9, b.read_type = 9;
        } else if (name == "POSIXct") {
          bool pt = false;
          for (int64_t j = 0; j < cv->length; j++) {
            const char *o = static_cast<const char *>(srdt_get_vector_data(t, cv, j, &cm, nullptr));
            if (o && !cm && !strcmp(o, "POSIXt")) pt = true;
          }
          if (!pt) return 89;
        } else if (name == "factor") {
          const rdata_item *lv = search_attrib(col, "levels");
          if (!lv) return 47;
          if (!lv->car) return 48;
          levels = lv->car;
          if (opt_int(t, 91)) {
            // The width comes from the longest level and not from the codes, since the level's
            // text is what goes into the record.
            b.mode = MODE_LEVEL_TEXT, b.read_type = 1, stype = 1, width = static_cast<int>(longest(t, levels));
          } else {
            b.mode = MODE_CODED, b.read_type = 4, stype = 4, width = 10;
          }
          b.levels = levels;
        } else if (name == "labelled") {
          const rdata_item *la = search_attrib(col, "label");
          const rdata_item *f = la ? first_string(la->car) : nullptr;
          // The column's own label is used only if the data frame has no var.labels.
          if (!vl && f && !f->na_string) label = f->text, has_label = true;
        } else {
          return 46;
        }
      }
    }
    dict_var *v = new_var(t, s, cname, stype, width, dec, b);
    if (b.mode == MODE_CODED) {
      int r = set_levels(t, v, levels);
      if (r) return r;
    }
    // Indexed by column number c and not by variable number, because the row names and skipped
    // complex columns shift the latter.
    if (vl && c < vl->length) {
      int lm = 0;
      const char *text = static_cast<const char *>(srdt_get_vector_data(t, vl, c, &lm, nullptr));
      if (lm || (text && !strcmp(text, "NA"))) {
        info_msg(t, kWarnings, "",
                 "WARNING:Missing variable label was found. Most likely it happened because the original variable "
                 "label contained \"NA\" string. RData treats it as the missing value.");
      } else if (text) {
        v->label = text;
      }
    } else if (has_label) {
      char *copy = static_cast<char *>(Pool_alloc(t, label.size() + 1, 0, 51));
      // `label` is local to this pass of the loop, so the variable needs a copy that outlives it.
      memcpy(copy, label.c_str(), label.size() + 1);
      v->label = copy;
    }
  }
  if (s->bindings.empty()) {
    info_msg(t, kWarnings, "", "WARNING:No variables available for transfer were found");
    return 78;
  }
  // nobs is still negative if the row names were compact and every column was complex; the row
  // count is then 0.
  s->count = static_cast<int32_t>(nobs < 0 ? 0 : nobs);
  return 0;
}

int dict_from_factor(td *t, rdata_state *s, const member &m) {
  const rdata_item *f = m.binding->car;
  if (!f) return 79;
  const rdata_item *lv = search_attrib(m.binding, "levels");
  if (!lv) return 47;
  if (!lv->car) return 48;
  if (lv->car->length < 1) return 50;
  // The values must be integers because they serve as codes into the levels; read_rdata_data reads
  // them as int32_t.
  if ((f->type != 13 && f->type != 10) || f->length < 1) return 67;
  column_binding b;
  b.item = f;
  b.levels = lv->car;
  if (opt_int(t, 91)) {
    b.mode = MODE_LEVEL_TEXT, b.read_type = 1;
    new_var(t, s, name_of(m.binding), 1, static_cast<int>(longest(t, lv->car)), -1, b);
  } else {
    b.mode = MODE_CODED, b.read_type = 4;
    dict_var *v = new_var(t, s, name_of(m.binding), 4, 10, -1, b);
    int r = set_levels(t, v, lv->car);
    if (r) return r;
  }
  s->count = static_cast<int32_t>(f->length);
  return 0;
}

int dict_from_vector(td *t, rdata_state *s, const member &m) {
  const rdata_item *v = m.binding->car;
  if (v->type == 9) return 56;
  if (v->type == 15) return 70;
  // Repeats the test of list_members, here also covering attributes on the binding node.
  if (v->type == 16 && (v->attrib || m.binding->attrib)) return 68;
  column_binding b;
  b.item = v;
  int stype = 0, width = 0, dec = -1, rt = 0;
  if (v->type == 24) {
    b.read_type = 2;
    // Raw vectors have no entry in plain_type, so they are handled here, with read_type 2 for
    // single bytes.
    new_var(t, s, name_of(m.binding), 3, 0, -1, b);
  } else if (plain_type(t, v, false, &stype, &width, &dec, &rt)) {
    b.read_type = rt;
    new_var(t, s, name_of(m.binding), stype, width, dec, b);
  } else {
    return 68;
  }
  s->count = static_cast<int32_t>(v->length);
  return 0;
}

int dict_from_matrix(td *t, rdata_state *s, const member &m) {
  const rdata_item *dim = search_attrib(m.binding, "dim");
  if (!dim) return 32;
  // Only the first two extents are used, as rows and columns. The type test guarantees that the
  // reads below get a pointer to integers.
  if (!dim->car || dim->car->type != 13 || dim->car->length < 2) return 33;
  int miss = 0;
  int32_t nobs = *static_cast<const int32_t *>(srdt_get_vector_data(t, dim->car, 0, &miss, nullptr));
  if (miss) return 72;
  if (nobs < 1) return 71;
  int32_t ncol = *static_cast<const int32_t *>(srdt_get_vector_data(t, dim->car, 1, &miss, nullptr));
  if (miss) return 74;
  if (ncol < 1) return 73;
  const rdata_item *v = m.binding->car;
  // The product is formed in 64 bits. Without this check, rows could be announced that the vector
  // has no cells for.
  if (static_cast<int64_t>(nobs) * ncol > v->length) return 63;
  const rdata_item *dn = search_attrib(m.binding, "dimnames");
  const rdata_item *colnames = nullptr;
  if (dn && dn->car && dn->car->type == 19 && dn->car->length == 2) {
    if (v->attrib) {
      const rdata_item *cls = search_attrib(dn->car, "class");
      if (cls) {
        if (!cls->car) return 36;
        const rdata_item *f = first_string(cls->car);
        if (!f || f->na_string) return 44;
        if (f->text != "Date" && f->text != "factor") return 46;
        return 76;
      }
    }
    const rdata_item *rn = dn->car->items[0];
    // A null entry is R's NULL, meaning that this dimension has no names.
    if (rn) {
      s->row_names = true;
      int r = row_names_var(t, s, rn, true);
      if (r) return r;
    }
    colnames = dn->car->items[1];
  }
  if (v->type == 9 || v->type == 24) return 43;
  int stype = 0, width = 0, dec = -1, rt = 0;
  bool complex = v->type == 15;
  if (!complex && !plain_type(t, v, true, &stype, &width, &dec, &rt)) return 75;
  for (int32_t c = 0; c < ncol; c++) {
    std::string name;
    if (colnames && colnames->type == 16 && c < colnames->length) {
      int cm = 0;
      const char *n = static_cast<const char *>(srdt_get_vector_data(t, colnames, c, &cm, nullptr));
      if (n && !cm && *n) name = n;
    }
    // Unnamed columns are numbered from 0, so the first one is COL_0.
    if (name.empty()) name = "COL_" + std::to_string(c);
    if (complex) {
      complex_warning(t, name);
      continue;
    }
    column_binding b;
    b.item = v;
    // All columns share the one vector, and `column` selects the slice when a row is read.
    b.mode = MODE_CELL;
    b.column = c;
    b.read_type = rt;
    new_var(t, s, name, stype, width, dec, b);
  }
  // Row names alone don't make a table. A complex matrix ends here, since each of its columns was
  // skipped.
  if (s->bindings.empty() || (s->row_names && s->bindings.size() == 1)) {
    info_msg(t, kWarnings, "", "WARNING:No variables available for transfer were found");
    return 78;
  }
  s->count = nobs;
  return 0;
}

// `step` is 1 while the dictionary is built and 2 while rows are read.
void dict_error(td *t, int code, int step) {
  char buf[DCV_MAX_ERRMSG + 200] = {0};
  dcv_get_error_message(t, 1, code, step, buf, 1, sizeof buf);
  set_msg(t, "%s", buf);
}

}  // namespace

int get_rdata_pmembers(td *t) {
  if (state(t)) states().erase(t);
  auto owned = std::make_unique<rdata_state>();
  rdata_state *s = owned.get();
  // Stored before decoding starts, so after a failure the state is still there for
  // get_rdata_nmembers to query and close_rdata to release.
  states()[t] = std::move(owned);
  s->dec.in = t->fp.in;
  int r = srdt_get_file_id(t, &s->dec);
  if (r == 0) r = srdt_read_and_parse_file(t, &s->dec);
  // Listing needs a complete tree, so any earlier error leaves the member list empty.
  if (r == 0) r = list_members(t, s);
  return r;
}

int get_rdata_nmembers(td *t, int kind) {
  rdata_state *s = state(t);
  if (!s) return -1;
  if (kind < 1 || kind > 5) return 54;
  // The kind is checked for range but doesn't filter. Member numbers run over all kinds, and the
  // calls that take a number return 31 if the member there is of another kind.
  return static_cast<int>(s->members.size());
}

int get_rdata_name_by_num(td *t, int kind, int n, char *buffer) {
  rdata_state *s = state(t);
  if (!s) return 26;
  if (kind < 1 || kind > 5) return 54;
  if (n < 0 || n >= static_cast<int>(s->members.size())) return -1;
  const member &m = s->members[static_cast<size_t>(n)];
  if (!m.binding) return 30;
  if (kind != KIND_ANY && kind != m.kind) return 31;
  // The caller's buffer must hold DCV_MAX_NAME bytes; a longer name is cut.
  snprintf(buffer, DCV_MAX_NAME, "%s", name_of(m.binding));
  return 0;
}

int select_rdata_member_by_name(td *t, const char *name, int kind) {
  rdata_state *s = state(t);
  if (!s) return 26;
  if (kind < 1 || kind > 5) return 54;
  for (size_t k = 0; k < s->members.size(); k++) {
    const member &m = s->members[k];
    if (!m.binding) return 30;
    // With duplicate names the first member that also matches the kind wins. A failed search
    // leaves the earlier selection in place.
    if (name && !strcmp(name_of(m.binding), name) && (kind == KIND_ANY || kind == m.kind)) {
      s->selected = static_cast<int>(k);
      return 0;
    }
  }
  return -1;
}

int select_rdata_pmembers(td *t, int n, int kind) {
  rdata_state *s = state(t);
  if (!s) return 26;
  if (kind < 1 || kind > 5) return 54;
  if (n < 0 || n >= static_cast<int>(s->members.size())) return -1;
  const member &m = s->members[static_cast<size_t>(n)];
  if (!m.binding) return 30;
  if (kind != KIND_ANY && kind != m.kind) return 31;
  // Stored only after all checks, so a refused call keeps the earlier selection.
  s->selected = n;
  return 0;
}

int read_rdata_dict(td *t) {
  rdata_state *s = state(t);
  if (!s) {
    dict_error(t, 26, 1);
    return -1;
  }
  if (s->selected < 0) {
    // Option 9 allows a default: with nothing selected, the first member is taken. Without the
    // option this is error 27.
    if (opt_int(t, 9) && !s->members.empty()) {
      s->selected = 0;
    } else {
      dict_error(t, 27, 1);
      return -1;
    }
  }
  // Clears what an earlier dictionary left. Old bindings would otherwise stay in front and shift
  // each variable to the wrong source.
  s->bindings.clear();
  s->row_names = s->compact = false;
  t->fp.dict = nullptr;
  const member &m = s->members[static_cast<size_t>(s->selected)];
  int r;
  switch (m.kind) {
    case KIND_FRAME: r = dict_from_frame(t, s, m); break;
    case KIND_FACTOR: r = dict_from_factor(t, s, m); break;
    case KIND_MATRIX: r = dict_from_matrix(t, s, m); break;
    default: r = dict_from_vector(t, s, m); break;
  }
  if (r) {
    dict_error(t, r, 1);
    return -1;
  }
  t->fp.n_cases = s->count;
  // From here `count` is the next row to read; the number of rows lives in n_cases.
  s->count = 0;
  t->fp.rd_rec = read_rdata_data;
  return 0;
}

int read_rdata_data(td *t) {
  rdata_state *s = state(t);
  if (!s) return -2;
  // Returns -1 at the normal end of the data, -2 on an error and 0 when a record was filled.
  if (s->count >= t->fp.n_cases) return -1;
  int64_t row = s->count;
  size_t k = 0;
  int code = 0;
  for (dict_var *v = t->fp.dict; v && !code; v = v->next, k++) {
    if (k >= s->bindings.size()) {
      code = 59;
      break;
    }
    // k still advances for a skipped variable, since `continue` runs the loop's increment; the
    // pairing with `bindings` depends on that.
    if (!v->selected) continue;
    const column_binding &b = s->bindings[k];
    if (!b.item) {
      code = 59;
      break;
    }
    char *slot = t->fp.rec + v->offset;
    int miss = 0;
    int64_t len = 0;
    // R stores a matrix column by column. With 3 rows, column 2 and row 1 give element 2 * 3 + 1 =
    // 7.
    int64_t index = b.mode == MODE_CELL ? b.column * t->fp.n_cases + row : row;
    const void *p = srdt_get_vector_data(t, b.item, index, &miss, &len);
    // Tested before p and miss are used, because the stored vector is only the short form and says
    // nothing about this row. The value is the row number from 1.
    if (b.compact) {
      double d = static_cast<double>(row + 1);
      memcpy(slot, &d, 8);
      v->miss = 0;
      continue;
    }
    // No element at this index: the value is missing, and a text slot is emptied so that it
    // doesn't keep the previous row's text.
    if (!p) {
      v->miss = 1;
      if (b.read_type == 1) slot[0] = 0;
      continue;
    }
    v->miss = miss ? 1 : 0;
    if (b.mode == MODE_LEVEL_TEXT || b.mode == MODE_CODED) {
      int32_t codev = *static_cast<const int32_t *>(p);
      if (miss) {
        if (b.read_type == 1) slot[0] = 0;
        continue;
      }
      // A code outside 1..n has no level. For levels "lo" and "hi", code 2 reads element 1, "hi",
      // and code 3 fails with 49.
      if (codev < 1 || codev > b.levels->length) {
        code = 49;
        break;
      }
      if (b.mode == MODE_CODED) {
        double d = codev;
        // Numeric slots receive an 8-byte double whatever the storage type, so integer codes are
        // widened first.
        memcpy(slot, &d, 8);
      } else {
        int lm = 0;
        const char *text = static_cast<const char *>(srdt_get_vector_data(t, b.levels, codev - 1, &lm, &len));
        // One byte of the slot is kept for the closing zero. Trailing blanks are removed before
        // the cut, so they don't use up room.
        int room = v->slot_width ? v->slot_width - 1 : 0;
        int n = static_cast<int>(text ? strlen(text) : 0);
        while (n > 0 && text[n - 1] == ' ') n--;
        if (n > room) n = room;
        if (n) memcpy(slot, text, static_cast<size_t>(n));
        slot[n] = 0;
      }
      continue;
    }
    double d = 0;
    switch (b.read_type) {
      case 1: {
        const char *text = static_cast<const char *>(p);
        int room = v->slot_width ? v->slot_width - 1 : 0;
        int n = static_cast<int>(strlen(text));
        while (n > 0 && text[n - 1] == ' ') n--;
        if (n > room) n = room;
        if (n) memcpy(slot, text, static_cast<size_t>(n));
        slot[n] = 0;
        // Leaves the switch and goes on to the next variable, so the numeric copy below can't
        // overwrite the text.
        continue;
      }
      case 2: d = *static_cast<const uint8_t *>(p); break;
      case 4: d = *static_cast<const int32_t *>(p); break;
      case 6: d = *static_cast<const double *>(p); break;
      case 7: {
        double x = b.item->type == 14 ? *static_cast<const double *>(p) : *static_cast<const int32_t *>(p);
        // R counts dates in days from 1 January 1970. The shift turns day 0 into 25569 and day 1
        // into 25570.
        d = x + 25569;
        break;
      }
      case 9: {
        double x = b.item->type == 14 ? *static_cast<const double *>(p) : *static_cast<const int32_t *>(p);
        // Rounding down keeps the time of day positive before 1970: -43200 seconds gives day -1
        // and a fraction of 0.5, so 25568.5. Likewise 129600 seconds gives 25570.5.
        double days = std::floor(x / 86400.0);
        d = days + 25569 + (x - days * 86400.0) / 86400.0;
        break;
      }
      default: code = b.mode == MODE_CODED ? 61 : 43; break;
    }
    // A missing number leaves the slot as it was, so readers must look at v->miss first.
    if (!code && !miss) memcpy(slot, &d, 8);
  }
  // Advances on an error too, so a further call goes on with the next row.
  s->count++;
  if (code) {
    dict_error(t, code, 2);
    return -2;
  }
  return 0;
}

int rdata_rewind(td *t) {
  rdata_state *s = state(t);
  if (!s) return 20;
  // The data is in memory, so resetting the cursor is enough and the stream isn't touched.
  s->count = 0;
  return 0;
}

int close_rdata(td *t) {
  auto it = states().find(t);
  if (it == states().end()) return 20;
  // Ends the life of the level texts and variable labels that the dictionary points to, so they
  // must not be used after the close.
  srdt_clean_up(&it->second->dec);
  states().erase(it);
  return 0;
}

int get_rdata_get_type(td *t, int *out) {
  rdata_state *s = state(t);
  if (!s) return 20;
  *out = s->selected < 0 ? 0 : s->members[static_cast<size_t>(s->selected)].kind;
  return 0;
}

// The open of an input of type 51: decode, list, and fail with the
// format's message when nothing can be transferred.
int rdata_open(td *t) {
  int r = get_rdata_pmembers(t);
  // Asked even if decoding failed, which works because the state is stored first. It has to come
  // before any close_rdata, which would make it -1.
  int n = get_rdata_nmembers(t, KIND_ANY);
  if (r == 6 || r == 83 || r == 84) {
    char buf[DCV_MAX_ERRMSG + 200] = {0};
    dcv_get_error_message(t, 1, r, 1, buf, 0, sizeof buf);
    set_msg(t, "%s", buf);
    close_rdata(t);
    return -1;
  }
  // Also catches decoding errors such as 18, since no members are listed after those.
  if (n <= 0) {
    set_msg(t, "%s", "The input RData file contains 0 members, which could be transferred");
    close_rdata(t);
    return -1;
  }
  // What remains is code 25 from list_members after at least one member was found; its message has
  // already been issued there.
  if (r != 0) {
    close_rdata(t);
    return -1;
  }
  return 0;
}

}  // namespace dcv
