// The device table and the parameter block: numbering, switching, shutdown,
// the status listing and the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "graphics/device/device.h"
#include "graphics/device/displaylist.h"
#include "graphics/device/grz_imports.h"
#include "test_devices.h"

using namespace gr_test;

// Exercises the device table through its own calls and checks the numbers handed out, the current
// device and the messages printed. The tests begin with fresh_table() because the table, the
// parameter block and the recorder log are global and would carry over. Devices come from
// open_recorder(), which also makes the new device current, and the recorder notes the calls it
// gets in recorder_log(). Calls expected to complain run inside run_captured, which reports
// whether an error was raised and what was written.
TEST(ParameterBlock, NullDeviceGeometryAfterStartup) {
  fresh_table();
  EXPECT_EQ(S_get_am(1), 1.0);
  EXPECT_EQ(S_get_am(30), 0.0);
  EXPECT_EQ(S_get_am(23), 3300.0);
  EXPECT_EQ(S_get_am(25), 2550.0);
  EXPECT_FLOAT_EQ((float)S_get_am(20), 37.916668f);
  EXPECT_FLOAT_EQ((float)S_get_am(28), 1.0f / 300.0f);
  if (defltz_) {
    EXPECT_EQ(S_get_am(15), 79.0);
    EXPECT_EQ(S_get_am(166), 1.5);
    for (int s = 158; s <= 161; s++) EXPECT_EQ(S_get_am(s), 255.0) << s;
  }
}

TEST(ParameterBlock, SetRoundsToSingleAndSurvivesSwitch) {
  fresh_table();
  // 0.1 has no exact single form, so the slot reads back as the nearest single widened to double,
  // and the exact comparison below holds.
  S_set_am(200, 0.1);
  EXPECT_EQ(S_get_am(200), 0.10000000149011612);
  gr_device *a = open_recorder();
  S_set_am(9, 2.5);
  gr_device *b = open_recorder();
  // Opening b brings in b's own parameter block, so the 2.5 written for a stays hidden until a is
  // current again.
  EXPECT_NE(S_get_am(9), 2.5);
  set_device(a->number);
  EXPECT_EQ(S_get_am(9), 2.5);
  set_device(b->number);
  EXPECT_NE(S_get_am(9), 2.5);
}

TEST(DeviceTable, NumbersAreReusedLowestFirst) {
  fresh_table();
  EXPECT_EQ(open_recorder()->number, 2);
  EXPECT_EQ(open_recorder()->number, 3);
  EXPECT_EQ(open_recorder()->number, 4);
  s_int three = 3;
  S_shutdown_device(&three);
  EXPECT_EQ(open_recorder()->number, 3);
  // Four opens leave device_number at 5 although 3 was used twice. The listing runs up to that
  // number, so entry 5 shows as shutdown.
  EXPECT_EQ(device_number, 5);
  testing::internal::CaptureStdout();
  S_device_status();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Status of devices (10 allocated, 5 ever used):\n"
            " 1 (which= 1): active\n"
            " 2 (which= 2): active\n"
            " 3 (which= 3): active\n"
            " 4 (which= 4): active\n"
            " 5 : shutdown\n");
  // Devices 2, 3 and 4 count; entry 1 does not, though the listing calls it active.
  EXPECT_EQ(S_n_devices(), 3);
}

TEST(DeviceTable, StatusAfterStartup) {
  fresh_table();
  testing::internal::CaptureStdout();
  S_device_status();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Status of devices (10 allocated, 1 ever used):\n 1 (which= 1): active\n");
}

TEST(DeviceTable, ShutdownOfCurrentMovesToNextWrappingPastNull) {
  fresh_table();
  open_recorder();
  open_recorder();
  gr_device *four = open_recorder();
  EXPECT_EQ(cur_device, four);
  // Closing 4 finds nothing higher and wraps past 1 to 2, closing 2 moves up to 3, and closing 3
  // leaves only the null device.
  s_int n = 4;
  S_shutdown_device(&n);
  EXPECT_EQ(cur_device->number, 2);
  n = 2;
  S_shutdown_device(&n);
  EXPECT_EQ(cur_device->number, 3);
  n = 3;
  S_shutdown_device(&n);
  EXPECT_EQ(cur_device, &deflt_device);
  size_t wraps = 0;
  for (size_t p = recorder_log().find("wrap;"); p != std::string::npos; p = recorder_log().find("wrap;", p + 1)) wraps++;
  EXPECT_EQ(wraps, 3u) << recorder_log();
}

TEST(DeviceTable, TableGrowsOnTheTenthNumber) {
  fresh_table();
  // Eight opens take numbers 2 to 9 and fit in 10 entries; the ninth gets number 10 and makes the
  // table grow.
  for (int i = 0; i < 8; i++) open_recorder();
  EXPECT_EQ(dev_allocated, 10);
  gr_device *ten = open_recorder();
  EXPECT_EQ(ten->number, 10);
  EXPECT_EQ(dev_allocated, 20);
  EXPECT_EQ(get_devicep(10), ten);
}

TEST(DeviceTable, InvalidNumbersWarnOrFail) {
  fresh_table();
  open_recorder();
  s_int one = 1, nine = 9;
  Outcome o = run_captured([&] { S_shutdown_device(&one); });
  EXPECT_FALSE(o.raised);
  EXPECT_TRUE(has(o.err, "Device 1 does not exist")) << o.err;
  o = run_captured([&] { S_shutdown_device(&nine); });
  EXPECT_TRUE(has(o.err, "Device 9 does not exist"));
  EXPECT_EQ(S_swap_device(0), 2);
  o = run_captured([&] { EXPECT_EQ(S_swap_device(7), 0); });
  EXPECT_TRUE(has(o.err, "S_swap_device : no such device"));
  o = run_captured([&] { set_device(7); });
  EXPECT_TRUE(has(o.err, "set_device : no such device"));
  o = run_captured([&] { new_device(&recorder_template(), 7); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Invalid device number 7");
  s_int bad = 8;
  o = run_captured([&] { S_set_device(&bad); });
  EXPECT_TRUE(has(o.err, "No such device, setting device to next device"));
  // The argument is also an output: the unknown 8 is replaced by 2, the device really selected.
  EXPECT_EQ(bad, 2);
  EXPECT_EQ(cur_device->number, 2);
}

TEST(DeviceTable, NextAndPrevious) {
  fresh_table();
  open_recorder();
  open_recorder();
  open_recorder();  // 2 3 4
  s_int n = 4;
  S_next_device(&n);
  EXPECT_EQ(n, 2);
  n = 2;
  S_prev_device(&n);
  EXPECT_EQ(n, 4);
  n = 3;
  S_prev_device(&n);
  EXPECT_EQ(n, 2);
}

TEST(DeviceTable, SelectIsNotCalledForCurrentDevice) {
  fresh_table();
  gr_device *a = open_recorder();
  recorder_log().clear();
  set_device(a->number);
  EXPECT_EQ(recorder_log(), "");
  open_recorder();
  set_device(a->number);
  // The device being left is told first, with 0, and then the one being entered, with 1.
  EXPECT_NE(recorder_log().find("select 0 3;select 1 2;"), std::string::npos) << recorder_log();
}

TEST(DeviceTable, RequestDeviceChange) {
  fresh_table();
  open_recorder();
  open_recorder();
  // The result codes are 2 for the device already current, 1 for an unknown number, 0 for an
  // accepted request and 3 when a request is already waiting.
  s_int n = 3, two = 2, nine = 9;
  EXPECT_EQ(S_request_device_change(&n), 2);
  EXPECT_EQ(S_request_device_change(&nine), 1);
  EXPECT_EQ(S_request_device_change(&two), 0);
  EXPECT_EQ(S_request_device_change(&two), 3);
  ASSERT_NE(_action_queue, nullptr);
  EXPECT_EQ(_action_queue->value.tree[1]->value.Long[0], 2);
  _action_queue = nullptr;
}

TEST(NullDevice, RefusesDrawing) {
  fresh_table();
  float x[2] = {0, 1};
  s_int n = 2;
  Outcome o = run_captured([&] { deflt_device.ops.lines(x, x, &n, &deflt_device); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Graphics attempted before device specified");
  o = run_captured([&] { zparmz_(); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Device not active");
}

TEST(ZerrpzReport, WarnsUnlessErrIsNegative) {
  fresh_table();
  bgrp_[95] = 0;
  // The lengths travel beside the strings. The routine name is cut to six characters and the
  // trailing blanks of the message are dropped.
  Outcome o = run_captured([&] { zerrpz_("zscalzabc", "Bad thing   ", 9, 12); });
  EXPECT_TRUE(has(o.err, "Graphics error: Bad thing (in zscalz)")) << o.err;
  bgrp_[95] = -1;
  o = run_captured([&] { zerrpz_("zscalz", "Other", 6, 5); });
  EXPECT_EQ(o.err, "");
  // Every ordered comparison with NaN is false, so the report must test for err >= 0; testing for
  // not negative by negating err < 0 would warn here.
  bgrp_[95] = NAN;
  o = run_captured([&] { zerrpz_("zscalz", "Other", 6, 5); });
  EXPECT_EQ(o.err, "");
  bgrp_[95] = 0;
}
