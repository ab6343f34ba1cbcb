// The application kind: read once from S_DISPLAY_MODE and S_INPUT_MODE,
// kept until S_get_mode_envars, and the application name a "tovan+gui"
// client may replace (message 500).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "client_fake.h"
#include "core/evaluator/app_kind.h"

namespace {
struct mode_env {
  mode_env(const char *display, const char *input) {
    if (display) setenv("S_DISPLAY_MODE", display, 1);
    else unsetenv("S_DISPLAY_MODE");
    if (input) setenv("S_INPUT_MODE", input, 1);
    else unsetenv("S_INPUT_MODE");
    S_get_mode_envars();
    client_fake::reset();
  }
  ~mode_env() {
    unsetenv("S_DISPLAY_MODE");
    unsetenv("S_INPUT_MODE");
    S_get_mode_envars();
    client_fake::reset();
  }
};
}  // namespace

TEST(AppKind, ConsoleWhenNothingIsSet) {
  mode_env env(nullptr, nullptr);
  EXPECT_EQ(is_console_app(0), 1);
  EXPECT_EQ(is_console_app(1), 1);
  EXPECT_EQ(is_ui_app("any"), 0);
  EXPECT_EQ(which_ui_app(), nullptr);
  EXPECT_EQ(is_nullmode_app(0), 1);
  EXPECT_EQ(is_nullmode_app(1), 1);
}

TEST(AppKind, TableOfModes) {
  struct row {
    const char *display, *input;
    int display_console, input_console, any_ui, gui_ui, display_unset, input_unset;
  } rows[] = {
      {"CONSOLE", nullptr, 1, 1, 0, 0, 0, 1},
      {"tovan+gui", nullptr, 0, 0, 1, 1, 0, 1},
      {"tovan+java", "console", 0, 1, 1, 0, 0, 0},
      {nullptr, "gui", 1, 0, 0, 0, 1, 0},
  };
  for (const row &r : rows) {
    mode_env env(r.display, r.input);
    SCOPED_TRACE(r.display ? r.display : "(unset)");
    EXPECT_EQ(is_console_app(0), r.display_console);
    EXPECT_EQ(is_console_app(1), r.input_console);
    EXPECT_EQ(is_ui_app("any"), r.any_ui);
    EXPECT_EQ(is_ui_app("TOVAN+GUI"), r.gui_ui);  // compared without case
    EXPECT_EQ(is_nullmode_app(0), r.display_unset);
    EXPECT_EQ(is_nullmode_app(1), r.input_unset);
  }
}

TEST(AppKind, EnvironmentIsReadOnceUntilAskedAgain) {
  mode_env env("motif", nullptr);
  EXPECT_STREQ(which_ui_app(), "motif");
  setenv("S_DISPLAY_MODE", "console", 1);
  EXPECT_STREQ(which_ui_app(), "motif");  // the flags stay as first read
  EXPECT_EQ(is_console_app(0), 0);
  S_get_mode_envars();
  EXPECT_STREQ(which_ui_app(), "console");
  EXPECT_EQ(is_console_app(0), 1);
}

TEST(AppKind, ByReferenceForms) {
  mode_env env("tovan+java", nullptr);
  s_int flag = 0, result = -1;
  S_is_console_app(&flag, &result);
  EXPECT_EQ(result, 0);
  char name[] = "Tovan+Java";
  char *names[] = {name};
  S_is_ui_app(names, &result);
  EXPECT_EQ(result, 1);
  flag = 1;
  S_is_nullmode_app(&flag, &result);
  EXPECT_EQ(result, 1);
}

TEST(AppKind, ApplicationNameAndTheGuiClient) {
  {
    mode_env env(nullptr, nullptr);
    EXPECT_STREQ(get_app_name(1), "TOVAN");
    EXPECT_STREQ(get_app_name(0), "Tovan");
    EXPECT_TRUE(client_fake::messages.empty());
  }
  mode_env env("tovan+gui", nullptr);
  static const char other[] = "MyApp";
  client_fake::on_message = [](const client_message &m) {
    if (m.code != 500) return;
    if (reinterpret_cast<long>(m.args[0]) == 1) *static_cast<const char **>(m.args[1]) = other;
  };
  EXPECT_STREQ(get_app_name(1), "MyApp");
  EXPECT_STREQ(get_app_name(0), "Tovan");  // the client left this one alone
  ASSERT_EQ(client_fake::messages.size(), 2u);
  EXPECT_EQ(client_fake::messages[0].code, 500);
}

TEST(AppKind, FloatingPointControlWord) {
  s_int value = 0, mask = 0;
  S_control_floating_point_linux(&value, &mask);  // no bits replaced: a query
  s_int start = value;
  EXPECT_EQ(start & 0x1f3f, 0x033f);  // extended precision, nearest, all exceptions masked
  // Precision control (bits 8-9) to double: only the masked bits change.
  value = 0x0200;
  mask = 0x0300;
  S_control_floating_point_linux(&value, &mask);
  EXPECT_EQ(value, start);
  value = 0;
  mask = 0;
  S_control_floating_point_linux(&value, &mask);
  EXPECT_EQ(value, (start & ~0x0300L) | 0x0200);
  // The whole word back.
  value = start;
  mask = -1;
  S_control_floating_point_linux(&value, &mask);
  value = 0;
  mask = 0;
  S_control_floating_point_linux(&value, &mask);
  EXPECT_EQ(value, start);
}

TEST(AppKind, CompactTimeRatioExchanges) {
  double v = 0.25;
  S_set_compact_time_ratio(&v);
  EXPECT_DOUBLE_EQ(v, 0.1);
  S_set_compact_time_ratio(&v);
  EXPECT_DOUBLE_EQ(v, 0.25);
}
