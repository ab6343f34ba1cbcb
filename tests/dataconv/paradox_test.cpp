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

}  // namespace
