// dcvsqlite: a database driver for the conversion library over SQLite.  One
// library serves every driver kind: it is installed under each library name
// the conversion library loads.  A database is an SQLite file; its tables and
// views are the tables of the connection.
#include <dirent.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "dbglue.h"

using namespace dcv;

namespace {

// One open connection, left with the side for the release entry.
struct conn {
  // Both handles are null when nothing is open. On the input side stmt is the SELECT that
  // read_dict prepares and rd_data steps; on the output side it is the INSERT that wdict prepares
  // and wcase runs.
  sqlite3 *db = nullptr;
  sqlite3_stmt *stmt = nullptr;
  int n_cols = 0;
  int n_rows_written = 0;
};

// Makes the conn on first use and hands back the same one afterwards. close_conn empties it
// without freeing it, so a side can be opened again with the same struct; do_something is what
// deletes it.
conn *conn_of(db_side *s) {
  if (!s->release_arg) s->release_arg = new conn;
  return static_cast<conn *>(s->release_arg);
}

// The statement goes first because sqlite3_close refuses a connection that still has unfinalized
// statements. Nulling both handles makes a second call harmless, which open_db, closer and wdict
// rely on when they call it without checking the state.
void close_conn(conn *c) {
  if (!c) return;
  if (c->stmt) sqlite3_finalize(c->stmt);
  if (c->db) sqlite3_close(c->db);
  c->stmt = nullptr;
  c->db = nullptr;
}

// A name as a quoted SQL identifier.
std::string quoted(const char *name) {
  std::string q = "\"";
  // An embedded quote is doubled, so the name a"b becomes "a""b" and cannot end the identifier
  // early.
  for (const char *p = name; *p; p++) {
    if (*p == '"') q += '"';
    q += *p;
  }
  return q + "\"";
}

// The SQLite text belongs to the connection, so this has to run before close_conn; a null db
// yields "out of memory" instead.
void db_error(td *t, const char *what, sqlite3 *db) {
  snprintf(t->db_msg, sizeof t->db_msg, "%s: %s", what, db ? sqlite3_errmsg(db) : "out of memory");
}

// Frees each entry with its strdup'ed qname, reading next before the entry goes. cur_table points
// into the same list, so it is cleared together with the head.
void free_tables(db_side *s) {
  for (db_table *e = s->tables; e;) {
    db_table *n = e->next;
    free(e->qname);
    free(e);
    e = n;
  }
  s->tables = s->cur_table = nullptr;
  s->n_tables = 0;
}

// The database file of the input: the path for Access-file codes, else the
// data-source or database parameter.
const char *input_database(td *t) {
  int c = t->fp.in_type;
  if (c == 23 || c == 58) return t->in_path.c_str();
  return db_get_parm(t, 1, 3, 1);
}

// Looks for type fragments anywhere in the declared type, in any case: "bigint" matches through
// INT and "decimal(8,2)" through DEC, while "varchar(20)" matches none. A null declaration, which
// SQLite gives for a computed column of a view, counts as text.
bool numeric_decl(const char *d) {
  if (!d) return false;
  std::string u;
  for (const char *p = d; *p; p++) u += static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  return u.find("INT") != std::string::npos || u.find("REAL") != std::string::npos ||
         u.find("FLOA") != std::string::npos || u.find("DOUB") != std::string::npos ||
         u.find("NUM") != std::string::npos || u.find("DEC") != std::string::npos;
}

}  // namespace

extern "C" {

// Drops what an earlier open left, opens the file and lists its tables by name into the side.
// Returns 1, or -1 with db_msg set.
__attribute__((visibility("default"))) int open_db(td *t) {
  db_side *s = t->db_in;
  conn *c = conn_of(s);
  close_conn(c);
  free_tables(s);
  const char *path = input_database(t);
  if (!*path) {
    snprintf(t->db_msg, sizeof t->db_msg, "No database named");
    return -1;
  }
  // Read-only without the create flag, so a mistyped path fails here instead of leaving a new
  // empty database behind.
  if (sqlite3_open_v2(path, &c->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    snprintf(t->db_msg, sizeof t->db_msg, "Cannot open database: %s", path);
    // SQLite normally sets the handle even when opening fails, so it still has to be closed.
    close_conn(c);
    return -1;
  }
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(c->db,
                         "SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                         "AND name NOT LIKE 'sqlite_%' ORDER BY name",
                         -1, &st, nullptr) != SQLITE_OK) {
    db_error(t, "Cannot list the tables", c->db);
    close_conn(c);
    return -1;
  }
  db_table *last = nullptr;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const char *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    // A name over 255 bytes is left out of the list instead of being cut, since a cut name would
    // no longer select its table.
    if (!name || strlen(name) > 255) continue;
    auto *e = static_cast<db_table *>(calloc(1, sizeof(db_table)));
    snprintf(e->name, sizeof e->name, "%s", name);
    e->qname = strdup(("main." + quoted(name)).c_str());
    e->kind = 1;
    // Appending at the tail keeps the order of the query; the first entry becomes the head of the
    // list.
    if (last) last->next = e;
    else s->tables = e;
    last = e;
    s->n_tables++;
  }
  sqlite3_finalize(st);
  // The first table is preselected. With no tables this is null, and read_dict then answers "No
  // table selected".
  s->cur_table = s->tables;
  return 1;
}

// Prepares a SELECT over the current table, runs it once to measure, then builds the dictionary
// from the measurements. The statement stays prepared for rd_data. Returns the number of columns,
// or -1.
__attribute__((visibility("default"))) int read_dict(td *t) {
  db_side *s = t->db_in;
  conn *c = conn_of(s);
  if (!c->db || !s->cur_table) {
    snprintf(t->db_msg, sizeof t->db_msg, "No table selected");
    return -1;
  }
  if (c->stmt) sqlite3_finalize(c->stmt);
  c->stmt = nullptr;
  std::string sql = "SELECT * FROM " + quoted(s->cur_table->name);
  if (sqlite3_prepare_v2(c->db, sql.c_str(), -1, &c->stmt, nullptr) != SQLITE_OK) {
    db_error(t, "Cannot read the table", c->db);
    return -1;
  }
  int n = sqlite3_column_count(c->stmt);
  c->n_cols = n;
  // One pass measures the strings and the decimals and counts the rows.
  std::vector<int> width(static_cast<size_t>(n), 1), dec(static_cast<size_t>(n), 0);
  int64_t rows = 0;
  while (sqlite3_step(c->stmt) == SQLITE_ROW) {
    rows++;
    for (int i = 0; i < n; i++) {
      int ty = sqlite3_column_type(c->stmt, i);
      // Decimals are counted from the 15-digit text: 2.50 prints as "2.5" and gives 1, while 3.0
      // prints as "3" and gives 0. Text with an exponent, such as "1.5e-20", counts as 0. The
      // largest count in the column wins.
      if (ty == SQLITE_FLOAT) {
        char b[40];
        snprintf(b, sizeof b, "%.15g", sqlite3_column_double(c->stmt, i));
        const char *p = strchr(b, '.');
        int d = p && !strchr(b, 'e') ? static_cast<int>(strlen(p + 1)) : 0;
        if (d > dec[i]) dec[i] = d;
      } else if (ty != SQLITE_NULL) {
        int w = sqlite3_column_bytes(c->stmt, i);
        if (w > width[i]) width[i] = w;
      }
    }
  }
  // Rewinds the measuring pass; without it the first rd_data would not begin at the first row.
  sqlite3_reset(c->stmt);
  allocdict(t, n);
  t->fp.n_vars = n;
  int i = 0;
  for (dict_var *v = t->fp.dict; v && i < n; v = v->next, i++) {
    snprintf(v->name, sizeof v->name, "%s", sqlite3_column_name(c->stmt, i));
    const char *decl = sqlite3_column_decltype(c->stmt, i);
    // The column index is kept in the variable, so rd_data still finds the right column when some
    // variables are deselected.
    v->in_pos = static_cast<uint32_t>(i);
    v->selected = 1;
    if (numeric_decl(decl)) {
      // A numeric column in which some value showed decimals becomes type 5, otherwise type 4.
      // With values 1 and 2.25 it gets type 5, 2 decimals and width 17.
      v->stype = dec[i] ? 5 : 4;
      v->decimals = static_cast<int8_t>(dec[i]);
      v->print_width = v->in_width = static_cast<uint16_t>(dec[i] ? 17 : 11);
    } else {
      // Strings are capped at 254 bytes, so a longest value of 300 gives a width of 254.
      int w = width[i] > 254 ? 254 : width[i];
      v->stype = 1;
      v->print_width = v->in_width = static_cast<uint16_t>(w);
    }
  }
  t->fp.n_cases = rows;
  return n;
}

// Steps the statement left by read_dict and fills the record with one row. Returns 0 for a row, -1
// at the end or when nothing is prepared, and -2 with db_msg set on an SQLite error.
__attribute__((visibility("default"))) int rd_data(td *t) {
  conn *c = t->db_in ? static_cast<conn *>(t->db_in->release_arg) : nullptr;
  if (!c || !c->stmt) return -1;
  int r = sqlite3_step(c->stmt);
  if (r == SQLITE_DONE) return -1;
  if (r != SQLITE_ROW) {
    db_error(t, "Error reading the table", c->db);
    return -2;
  }
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int i = static_cast<int>(v->in_pos);
    char *slot = t->fp.rec + v->offset;
    // The type is asked before the value is fetched, because sqlite3_column_text may convert the
    // value and leave its type undefined.
    v->miss = sqlite3_column_type(c->stmt, i) == SQLITE_NULL;
    if (v->stype == 1) {
      const char *text = reinterpret_cast<const char *>(sqlite3_column_text(c->stmt, i));
      // One byte of the slot is kept for the NUL: a slot_width of 9 takes 8 bytes of text, and
      // longer text is cut.
      int room = v->slot_width ? v->slot_width - 1 : 0;
      snprintf(slot, static_cast<size_t>(room) + 1, "%s", text && !v->miss ? text : "");
    } else {
      double d = v->miss ? MISSING_VALUE : sqlite3_column_double(c->stmt, i);
      // Numbers go into the record as 8-byte doubles whatever their stype; memcpy avoids any
      // demand on the alignment of the slot.
      memcpy(slot, &d, sizeof d);
    }
  }
  return 0;
}

__attribute__((visibility("default"))) void closer(td *t) {
  if (!t->db_in) return;
  close_conn(static_cast<conn *>(t->db_in->release_arg));
  free_tables(t->db_in);
}

// SQLite takes column names that differ only in ASCII case for one name: two
// such selected variables are said by name (false) before anything is made.
bool names_distinct(td *t) {
  // Keys are lowercased in ASCII only, so "Age" and "AGE" collide. The map keeps the first
  // spelling, so that the message can show both names as given.
  std::unordered_map<std::string, const char *> seen;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string key = v->name;
    for (char &ch : key)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    auto [at, fresh] = seen.emplace(key, v->name);
    if (!fresh) {
      snprintf(t->db_msg, sizeof t->db_msg,
               "Cannot create the table: the variables %s and %s differ only in case, "
               "which the database takes for one column name",
               at->second, v->name);
      return false;
    }
  }
  return true;
}

// The output: the database file is the output path, the table parameter 5
// of the output side (the name "data" when absent).  A database file this
// call made is removed again when the table cannot be made in it.
__attribute__((visibility("default"))) int wdict(td *t) {
  // Names are checked before the file is opened, so a clash leaves the disk untouched. On success
  // a transaction is open and the INSERT is prepared; wcase adds rows to it and closew commits.
  db_side *s = t->db_out;
  conn *c = conn_of(s);
  close_conn(c);
  if (!names_distinct(t)) return -1;
  struct stat before;
  const bool made = stat(t->out_path.c_str(), &before) != 0;
  auto fail = [&]() {
    // Closing with the transaction still open rolls it back, so an existing file keeps its old
    // table. Only a file that was absent before this call is unlinked.
    close_conn(c);
    if (made) unlink(t->out_path.c_str());
    return -1;
  };
  if (sqlite3_open_v2(t->out_path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    snprintf(t->db_msg, sizeof t->db_msg, "Cannot open database: %s", t->out_path.c_str());
    return fail();
  }
  const char *table = db_get_parm(t, 2, 5, 0);
  if (!table) table = "data";
  std::string create = "CREATE TABLE " + quoted(table) + " (", insert = "INSERT INTO " + quoted(table) + " VALUES (";
  int n = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    // Both statements grow together, one column and one placeholder per selected variable. Types
    // 4, 1 and 5 named id, name and score give ("id" INTEGER, "name" TEXT, "score" REAL) and
    // VALUES (?, ?, ?).
    if (!v->selected) continue;
    if (n) create += ", ", insert += ", ";
    create += quoted(v->name) + (v->stype == 1 ? " TEXT" : v->stype == 5 || v->stype >= 7 ? " REAL" : " INTEGER");
    insert += "?";
    n++;
  }
  create += ")";
  insert += ")";
  // An existing table (its name in any case, as SQLite compares table
  // names): option 75 appends to it; otherwise the client's
  // overwrite callback (kind 1) decides whether it is replaced, and without
  // one the table is kept and the creation fails.
  bool exists = false;
  sqlite3_stmt *q = nullptr;
  if (sqlite3_prepare_v2(c->db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", -1,
                         &q, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(q, 1, table, -1, SQLITE_TRANSIENT);
    exists = sqlite3_step(q) == SQLITE_ROW;
  }
  // Finalized before the DROP below, which SQLite refuses while a SELECT on the connection is
  // still active.
  sqlite3_finalize(q);
  bool appending = exists && opt_int(t, 75) == 1;
  if (exists && !appending) {
    if (!t->query_fn || !(t->query_mask & 1) || t->query_fn(1, table, 0, t->query_user) != 1) {
      snprintf(t->db_msg, sizeof t->db_msg, "Table already exists: %s", table);
      return fail();
    }
    // The DROP runs in the same transaction as the CREATE, so a failing CREATE does not lose the
    // old table.
    create = "DROP TABLE " + quoted(table) + "; " + create;
  }
  // The order matters: the INSERT can only be prepared once its table exists. When appending,
  // CREATE is skipped, and preparing fails if the table's column count differs from the number of
  // placeholders.
  if (sqlite3_exec(c->db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
      (!appending && sqlite3_exec(c->db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ||
      sqlite3_prepare_v2(c->db, insert.c_str(), -1, &c->stmt, nullptr) != SQLITE_OK) {
    db_error(t, "Cannot create the table", c->db);
    return fail();
  }
  c->n_cols = n;
  return 0;
}

__attribute__((visibility("default"))) int wcase(td *t) {
  conn *c = t->db_out ? static_cast<conn *>(t->db_out->release_arg) : nullptr;
  if (!c || !c->stmt) return -1;
  // SQLite parameters count from 1, and i advances for selected variables only, matching the
  // placeholders wdict wrote.
  int i = 1;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const char *slot = t->fp.rec + v->offset;
    if (v->miss) {
      sqlite3_bind_null(c->stmt, i);
    } else if (v->stype == 1) {
      sqlite3_bind_text(c->stmt, i, slot, -1, SQLITE_TRANSIENT);
    } else {
      double d;
      memcpy(&d, slot, sizeof d);
      // Whole values of the integer types are bound as integers: 3.0 in type 4 is stored as 3, but
      // 3.5 stays a double. Type 5 and types from 7 up are bound as doubles even when whole.
      if (is_missing_value(d)) sqlite3_bind_null(c->stmt, i);
      else if (v->stype != 5 && v->stype < 7 && d == static_cast<double>(static_cast<int64_t>(d)))
        sqlite3_bind_int64(c->stmt, i, static_cast<int64_t>(d));
      else sqlite3_bind_double(c->stmt, i, d);
    }
    i++;
  }
  int r = sqlite3_step(c->stmt);
  // Resetting readies the INSERT for the next row, after a failure too. Old bindings survive a
  // reset, but each parameter is bound anew on every call.
  sqlite3_reset(c->stmt);
  if (r != SQLITE_DONE) {
    db_error(t, "Error writing the table", c->db);
    return -1;
  }
  c->n_rows_written++;
  return 0;
}

// Commits the rows of wcase and closes. With no open database it returns 0, so a repeated call
// does nothing. The error text is taken before the connection closes, and closing after a failed
// COMMIT discards what is still uncommitted.
__attribute__((visibility("default"))) int closew(td *t) {
  conn *c = t->db_out ? static_cast<conn *>(t->db_out->release_arg) : nullptr;
  if (!c || !c->db) return 0;
  if (c->stmt) sqlite3_finalize(c->stmt);
  c->stmt = nullptr;
  int r = sqlite3_exec(c->db, "COMMIT", nullptr, nullptr, nullptr);
  if (r != SQLITE_OK) db_error(t, "Error finishing the table", c->db);
  close_conn(c);
  return r == SQLITE_OK ? 0 : -1;
}

// The data sources: the SQLite files (".db", ".sqlite") of the directory
// named by parameter 4 of the input side, else the working directory.
__attribute__((visibility("default"))) int get_data_sources(td *t) {
  db_side *s = t->db_in;
  for (db_source *e = s->sources; e;) {
    db_source *n = e->next;
    free(e);
    e = n;
  }
  s->sources = nullptr;
  s->n_sources = 0;
  const char *dir = db_get_parm(t, 1, 4, 0);
  if (!dir) dir = ".";
  DIR *d = opendir(dir);
  // A directory that cannot be opened counts as having no sources, not as an error.
  if (!d) return 0;
  std::vector<std::string> names;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    // The name must be longer than the suffix, so a file called just ".db" is not listed.
    auto ends = [&](const char *x) { size_t k = strlen(x); return n.size() > k && n.compare(n.size() - k, k, x) == 0; };
    if (ends(".db") || ends(".sqlite")) names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  db_source **tail = &s->sources;
  static const char desc[] = "SQLite database";
  for (auto &n : names) {
    // Name and description share one allocation, each with its NUL. For "a.db" the description
    // starts at offset 5 and the text takes 5 + 16 = 21 bytes.
    size_t len = n.size() + 1 + sizeof desc;
    auto *e = static_cast<db_source *>(calloc(1, offsetof(db_source, text) + len));
    memcpy(e->text, n.c_str(), n.size() + 1);
    e->desc_off = static_cast<int16_t>(n.size() + 1);
    memcpy(e->text + e->desc_off, desc, sizeof desc);
    *tail = e;
    tail = &e->next;
    s->n_sources++;
  }
  return s->n_sources;
}

// Takes the conn itself as arg, closes whatever is still open and deletes it. A null arg is
// harmless, and the pointer must not be used again afterwards.
__attribute__((visibility("default"))) int do_something(td *, int, void *arg, int) {
  conn *c = static_cast<conn *>(arg);
  close_conn(c);
  delete c;
  return 0;
}

}  // extern "C"
