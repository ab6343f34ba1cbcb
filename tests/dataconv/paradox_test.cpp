// The Paradox reader's closer: a table written by the writer from a text
// file, read, and its storage let go.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dcv.h"
#include "formats/formats.h"

using namespace dcv;

namespace {

TEST(Paradox, ReaderStorageReleased) {
  char d[] = "/tmp/dcvpxXXXXXX";
  ASSERT_TRUE(mkdtemp(d));
  std::string dir = d, csv = dir + "/in.csv", db = dir + "/t.db";
  std::ofstream(csv) << "name,n\nab,1\ncd,2\n";
  int h = DCV_OpenEnvironment();
  DCV_TxtReadVnames(h, 1);
  ASSERT_EQ(DCV_TransferData(h, 18, csv.c_str(), 10, db.c_str()), 2) << DCV_GetErrorMsg(h);  // two records
  td *t = get_handle_to_td(h);
  ASSERT_EQ(DCV_OpenInputFile(h, 10, db.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 2) << DCV_GetErrorMsg(h);
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  ASSERT_EQ(DCV_ReadRecord(h), 0);
  void *v;
  int type;
  DCV_GetVarData(h, 0, &v, &type);
  EXPECT_STREQ(static_cast<const char *>(v), "ab");
  EXPECT_NE(t->fp.fmt_state, nullptr);
  EXPECT_EQ(px_close_in_storage(t), 0);
  EXPECT_EQ(t->fp.fmt_state, nullptr);
  EXPECT_EQ(px_close_in_storage(t), -1);  // nothing open now
  EXPECT_EQ(px_put_fields_data_to_dict(t), -1);
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

// Field values against the stated encodings: big-endian with the top bit
// inverted; doubles with the top bit set, or all bytes inverted when
// negative; day 1 is 0001-01-01.
TEST(Paradox, FieldDecodersAndSetters) {
  unsigned char b[17];
  int k;
  const unsigned char m1[] = {0x7F, 0xFF}, zero[] = {0x80, 0x00}, null2[] = {0, 0};
  px_decode_short(m1, &k);
  EXPECT_EQ(k, -1);
  px_decode_short(zero, &k);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(px_is_null(3, zero, 2), 0);  // 0 is stored, not null
  EXPECT_EQ(px_is_null(3, null2, 2), 1);
  ASSERT_EQ(px_add_short_field_val_in_rec(b, -1.7), 0);  // truncated toward zero
  EXPECT_EQ(memcmp(b, m1, 2), 0);
  ASSERT_EQ(px_add_short_field_val_in_rec(b, 0), 0);
  EXPECT_EQ(memcmp(b, zero, 2), 0);
  EXPECT_EQ(px_add_short_field_val_in_rec(b, NAN), 33);
  int32_t l;
  ASSERT_EQ(px_add_longint_field_val_in_rec(b, -2147483647.0), 0);
  px_decode_long_autoinc(b, &l);
  EXPECT_EQ(l, -2147483647);
  EXPECT_EQ(px_add_longint_field_val_in_rec(b, 2147483648.0), 33);
  // -2.5 is stored as the inverse of its big-endian bytes C0 04 00 .. 00
  ASSERT_EQ(px_add_num_money_field_val_in_rec(b, -2.5), 0);
  const unsigned char inv[] = {0x3F, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(memcmp(b, inv, 8), 0);
  double x;
  px_decode_numeric_money(b, &x);
  EXPECT_EQ(x, -2.5);
  ASSERT_EQ(px_add_num_money_field_val_in_rec(b, 1.0), 0);
  const unsigned char one[] = {0xBF, 0xF0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(b, one, 8), 0);
  // dates: 0001-01-01 is day 1, 2000-03-01 day 730180 (Python's toordinal)
  struct { int y, m, d; int64_t day; } dates[] = {{1, 1, 1, 1}, {2000, 3, 1, 730180}, {2024, 2, 29, 738945}};
  for (auto &c : dates) {
    ASSERT_EQ(px_add_date_field_val_in_rec(b, c.y, c.m, c.d), 0);
    px_decode_long_autoinc(b, &l);
    EXPECT_EQ(l, c.day);
    int y, m, d;
    px_decode_date(b, &y, &m, &d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
  EXPECT_EQ(px_add_date_field_val_in_rec(b, 2023, 2, 29), 38);
  EXPECT_EQ(px_add_date_field_val_in_rec(b, 0, 1, 1), 38);
  EXPECT_EQ(px_add_date_field_val_in_rec(b, 2023, 13, 1), 38);
  // times in milliseconds of the day; a timestamp holds both
  ASSERT_EQ(px_add_time_field_val_in_rec(b, 13, 45, 30, 250), 0);
  int32_t ms;
  EXPECT_EQ(px_decode_time(b, &ms), 0);
  EXPECT_EQ(ms, ((13 * 60 + 45) * 60 + 30) * 1000 + 250);
  ASSERT_EQ(px_add_timestamp_field_val_in_rec(b, 2000, 3, 1, 0, 0, 1, 0), 0);
  int64_t days;
  EXPECT_EQ(px_decode_timestamp(b, &days, &ms), 0);
  EXPECT_EQ(days, 730180);
  EXPECT_EQ(ms, 1000);
  memset(b, 0, 8);
  EXPECT_EQ(px_is_null(21, b, 8), 1);
  EXPECT_EQ(px_decode_timestamp(b, &days, &ms), 38);  // day 0 is no day
  // logical: 0x80 false, 0x81 true, anything else 3
  for (auto [byte, want] : {std::pair{0x80, 0}, {0x81, 1}, {0x82, 3}}) {
    b[0] = static_cast<unsigned char>(byte);
    px_decode_logical(b, &k);
    EXPECT_EQ(k, want);
  }
  // BCD: byte 0 bit 7 for a positive value, the decimals in its low 6 bits;
  // 32 digits of 4 bits; a negative value has every digit inverted
  memset(b, 0, sizeof b);
  b[0] = 0x80 | 2;
  b[15] = 0x12, b[16] = 0x34;  // the digits ...1234 with 2 decimals
  px_decode_bcd(b, &x);
  EXPECT_DOUBLE_EQ(x, 12.34);
  for (int i = 1; i < 17; i++) b[i] ^= 0xFF;
  b[0] = 2;
  px_decode_bcd(b, &x);
  EXPECT_DOUBLE_EQ(x, -12.34);
  // texts fit their field or are refused
  memset(b, 0, sizeof b);
  EXPECT_EQ(px_add_alpha_field_val_in_rec(b, 4, "abcd", 4), 0);
  EXPECT_EQ(memcmp(b, "abcd", 4), 0);
  EXPECT_EQ(px_add_alpha_field_val_in_rec(b, 4, "abcde", 5), 42);
}


// The table layer the reader stands on: the table information, the fields
// by number, the walk over the records and the storage's lifecycle.
TEST(Paradox, TableLayerReading) {
  char d[] = "/tmp/dcvpxXXXXXX";
  ASSERT_TRUE(mkdtemp(d));
  std::string dir = d, csv = dir + "/in.csv", db = dir + "/t.db";
  std::ofstream(csv) << "name,n\nab,1.5\ncd,2\n";
  int h = DCV_OpenEnvironment();
  DCV_TxtReadVnames(h, 1);
  ASSERT_EQ(DCV_TransferData(h, 18, csv.c_str(), 10, db.c_str()), 2) << DCV_GetErrorMsg(h);
  td *t = get_handle_to_td(h);
  ASSERT_EQ(DCV_OpenInputFile(h, 10, db.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 2) << DCV_GetErrorMsg(h);
  // a second table in the same environment is refused
  EXPECT_EQ(px_read_and_process_db(t), 27);
  px_db_info info;
  ASSERT_EQ(px_get_db_info(t, &info), 0);
  EXPECT_EQ(info.file_type, 2);
  EXPECT_EQ(info.block_size, 16384);
  EXPECT_EQ(info.n_records, 2);
  EXPECT_EQ(info.n_fields, 2);
  EXPECT_EQ(info.version, 12);
  EXPECT_EQ(info.code_page, 850);
  EXPECT_EQ(info.protection, 0);
  EXPECT_EQ(info.auto_increment, 0);
  EXPECT_STREQ(info.sort_order, "ascii");
  EXPECT_STREQ(info.table_name, "t");
  int type, size, offset;
  const char *name;
  ASSERT_EQ(px_get_field_info_by_index(t, 1, &type, &size, &name, &offset), 0);
  EXPECT_EQ(type, 1);  // alpha, as wide as the longest text
  EXPECT_STREQ(name, "name");
  EXPECT_EQ(offset, 0);
  int alpha = size;
  ASSERT_EQ(px_get_field_info_by_index(t, 2, &type, &size, &name, &offset), 0);
  EXPECT_EQ(type, 6);  // numeric
  EXPECT_EQ(size, 8);
  EXPECT_EQ(offset, alpha);
  EXPECT_EQ(info.record_size, alpha + 8);
  EXPECT_EQ(px_get_field_info_by_index(t, 0, &type, &size, &name, &offset), 30);
  EXPECT_EQ(px_get_field_info_by_index(t, 3, &type, &size, &name, &offset), 31);
  // the records in order, then the end; no field value before a record
  const unsigned char *bytes;
  ASSERT_EQ(px_goto_first_record(t), 0);
  EXPECT_EQ(px_get_field_value_by_index(t, 1, &bytes, &name, &type, &size), 63);
  for (const char *want : {"ab", "cd"}) {
    ASSERT_EQ(px_get_next_record(t), 0);
    ASSERT_EQ(px_get_field_value_by_index(t, 1, &bytes, &name, &type, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), 2), want);
    ASSERT_EQ(px_get_field_value_by_index(t, 2, &bytes, &name, &type, &size), 0);
    EXPECT_STREQ(name, "n");
  }
  double x;
  px_decode_numeric_money(bytes, &x);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(px_get_next_record(t), 63);
  // back to the first record
  ASSERT_EQ(px_goto_first_record(t), 0);
  ASSERT_EQ(px_get_next_record(t), 0);
  ASSERT_EQ(px_get_field_value_by_index(t, 2, &bytes, &name, &type, &size), 0);
  px_decode_numeric_money(bytes, &x);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(px_clean_storage(t), 0);
  EXPECT_EQ(px_clean_storage(t), 43);
  EXPECT_EQ(px_get_db_info(t, &info), 43);
  EXPECT_EQ(px_get_next_record(t), 43);
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

// The table layer the writer stands on, used for the fields the dictionary
// writer never makes (logical and autoincrement), with its refusals; the
// table is then read back through the conversion interface.
TEST(Paradox, TableLayerWriting) {
  char d[] = "/tmp/dcvpxXXXXXX";
  ASSERT_TRUE(mkdtemp(d));
  std::string dir = d, db = dir + "/made.db";
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  EXPECT_EQ(px_init_new_fields_array(t, 3), 43);  // no storage yet
  ASSERT_EQ(px_inti_new_db_storage(t), 0);
  EXPECT_EQ(px_inti_new_db_storage(t), 27);
  EXPECT_EQ(px_init_new_fields_array(t, 0), 29);
  EXPECT_EQ(px_init_new_fields_array(t, 256), 29);
  ASSERT_EQ(px_init_new_fields_array(t, 3), 0);
  for (int type : {12, 13, 14, 15, 16, 23, 24, 7}) EXPECT_EQ(px_check_acceptable_field_type(type), 33) << type;
  for (int type : {1, 2, 3, 4, 5, 6, 9, 20, 21, 22}) EXPECT_EQ(px_check_acceptable_field_type(type), 0) << type;
  EXPECT_EQ(px_fill_new_fields_array_with_one_record(t, 0, "id", 22, 4), 30);
  EXPECT_EQ(px_fill_new_fields_array_with_one_record(t, 4, "id", 22, 4), 31);
  EXPECT_EQ(px_fill_new_fields_array_with_one_record(t, 1, "abcdefghijklmnopqrstuvwxyz", 22, 4), 32);
  EXPECT_EQ(px_fill_new_fields_array_with_one_record(t, 1, "memo", 12, 10), 33);
  ASSERT_EQ(px_fill_new_fields_array_with_one_record(t, 1, "id", 22, 4), 0);
  EXPECT_EQ(px_fill_new_fields_array_with_one_record(t, 2, "id2", 22, 4), 34);
  ASSERT_EQ(px_fill_new_fields_array_with_one_record(t, 2, "flag", 9, 1), 0);
  EXPECT_EQ(px_create_db_header(t, 12, 16), 29);  // field 3 not described
  EXPECT_EQ(px_fill_new_fields_array_with_one_record(t, 3, "txt", 1, 0), 35);
  EXPECT_EQ(px_fill_new_fields_array_with_one_record(t, 3, "txt", 1, 256), 35);
  EXPECT_EQ(px_fill_new_fields_array_with_one_record(t, 3, "txt", 1, 6), 0);
  unsigned char *rec = nullptr;
  EXPECT_EQ(px_int_new_rec_buffer(t, &rec), 53);  // no header yet
  EXPECT_EQ(px_create_db_header(t, 4, 16), 28);
  EXPECT_EQ(px_create_db_header(t, 9, 16), 44);   // above 4 KB blocks need version 10
  EXPECT_EQ(px_create_db_header(t, 12, 3), 44);
  // a version 5 to 9 header is written as 9, with its own marks
  ASSERT_EQ(px_create_db_header(t, 7, 4), 0);
  t->fp.out = io_std_create_excl(db.c_str(), 1, 0);
  ASSERT_NE(t->fp.out, nullptr);
  ASSERT_EQ(px_int_new_rec_buffer(t, &rec), 0);
  ASSERT_EQ(px_create_db_file(t), 0);
  ASSERT_EQ(io_flush(t->fp.out), 0);
  unsigned char head[124];
  {
    std::ifstream in(db, std::ios::binary);
    in.read(reinterpret_cast<char *>(head), sizeof head);
    ASSERT_TRUE(in);
  }
  EXPECT_EQ(head[5], 4);
  EXPECT_EQ(head[18], 66);
  EXPECT_EQ(head[57], 9);
  EXPECT_EQ(head[88] | head[89] << 8, 0x0109);
  // the table itself: version 12, 16 KB blocks
  ASSERT_EQ(px_create_db_header(t, 12, 16), 0);
  ASSERT_EQ(px_int_new_rec_buffer(t, &rec), 0);
  ASSERT_EQ(px_create_db_file(t), 0);
  for (int k = 0; k < 3; k++) {
    memset(rec, 0, 11);
    ASSERT_EQ(px_add_auto_inc_field_val_in_rec(t, rec), 0);
    ASSERT_EQ(px_add_logical_field_val_in_rec(rec + 4, k), 0);  // 2 leaves the field null
    std::string text = "row" + std::to_string(k);
    ASSERT_EQ(px_add_alpha_field_val_in_rec(rec + 5, 6, text.c_str(), text.size()), 0);
    if (k == 0) {
      // the first value is 1, big-endian with its top bit inverted; false is 0x80
      const unsigned char first[] = {0x80, 0, 0, 1, 0x80};
      EXPECT_EQ(memcmp(rec, first, 5), 0);
    }
    if (k > 0) {
      EXPECT_EQ(rec[4], k == 1 ? 0x81 : 0);
    }
    ASSERT_EQ(px_put_record_in_cache(t), 0);
  }
  t->out_path = db;
  ASSERT_EQ(px_close_out_storage(t), 0);
  EXPECT_EQ(px_clean_new_db_storage(t), 43);  // the close let go of it
  io_close(t->fp.out);
  t->fp.out = nullptr;
  // the header's auto-increment value advanced with each record
  {
    std::ifstream in(db, std::ios::binary);
    in.read(reinterpret_cast<char *>(head), sizeof head);
    ASSERT_TRUE(in);
  }
  EXPECT_EQ(head[73] | head[74] << 8 | head[75] << 16 | head[76] << 24, 3);
  EXPECT_EQ(head[6], 3);  // records
  DCV_CloseEnvironment(h);
  // read back: the autoincrement numbers, the logicals (the null one missing)
  // and the texts
  h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_OpenInputFile(h, 10, db.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 3) << DCV_GetErrorMsg(h);
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  for (int k = 0; k < 3; k++) {
    ASSERT_EQ(DCV_ReadRecord(h), 0) << k;
    void *v;
    int vt;
    ASSERT_EQ(DCV_GetVarData(h, 0, &v, &vt), 0);
    EXPECT_EQ(*static_cast<double *>(v), k + 1);
    int miss = DCV_GetVarData(h, 1, &v, &vt);
    if (k < 2) {
      EXPECT_EQ(miss, 0);
      EXPECT_EQ(*static_cast<double *>(v), k);
    } else {
      EXPECT_NE(miss, 0);
    }
    ASSERT_EQ(DCV_GetVarData(h, 2, &v, &vt), 0);
    EXPECT_STREQ(static_cast<const char *>(v), ("row" + std::to_string(k)).c_str());
  }
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
