// The questions compiled code asks a GUI client: whether a standard stream
// is a terminal (asked once, message 504, the client filling three answers),
// whether start-up code runs (506) and whether the main menu is up (505).
// Outside a "tovan+gui" display no message is sent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "client_fake.h"

extern "C" int TovGUI_isatty(int fd);
extern "C" int TovGUI_isinstartupcode(int flag);
extern "C" int TovGUI_isinmainmenu(int flag);
extern "C" void S_get_mode_envars(void);

namespace {
struct gui_env {
  explicit gui_env(const char *mode) {
    if (mode) setenv("S_DISPLAY_MODE", mode, 1);
    else unsetenv("S_DISPLAY_MODE");
    S_get_mode_envars();  // the application kind is read again
    client_fake::reset();
  }
  ~gui_env() {
    unsetenv("S_DISPLAY_MODE");
    S_get_mode_envars();
    client_fake::reset();
  }
};
}  // namespace

TEST(GuiQueries, ConsoleDisplayAsksNoClient) {
  gui_env env(nullptr);
  client_fake::answer = 9;
  EXPECT_EQ(TovGUI_isatty(0), isatty(0));
  EXPECT_EQ(TovGUI_isinstartupcode(1), 0);
  EXPECT_EQ(TovGUI_isinmainmenu(1), 0);
  EXPECT_TRUE(client_fake::messages.empty());
}

TEST(GuiQueries, OtherGuiKindAsksNoClient) {
  gui_env env("java+gui");
  EXPECT_EQ(TovGUI_isinstartupcode(1), 0);
  EXPECT_EQ(TovGUI_isinmainmenu(0), 0);
  EXPECT_TRUE(client_fake::messages.empty());
}

TEST(GuiQueries, GuiClientAnswersEachQuestion) {
  gui_env env("tovan+gui");
  // The terminal question: one message fills the answers for 0, 1 and 2.
  client_fake::on_message = [](const client_message &m) {
    if (m.code != 504) return;
    long *answers = static_cast<long *>(m.args[0]);
    answers[0] = 1;
    answers[1] = 0;
    answers[2] = 1;
  };
  EXPECT_EQ(TovGUI_isatty(0), 1);
  EXPECT_EQ(TovGUI_isatty(1), 0);
  EXPECT_EQ(TovGUI_isatty(2), 1);
  ASSERT_EQ(client_fake::messages.size(), 1u);
  EXPECT_EQ(client_fake::messages[0].code, 504);
  EXPECT_EQ(client_fake::messages[0].args.size(), 1u);
  client_fake::on_message = nullptr;

  client_fake::messages.clear();
  client_fake::answer = 1;
  EXPECT_EQ(TovGUI_isinstartupcode(3), 1);
  client_fake::answer = 0;
  EXPECT_EQ(TovGUI_isinmainmenu(4), 0);
  ASSERT_EQ(client_fake::messages.size(), 2u);
  EXPECT_EQ(client_fake::messages[0].code, 506);
  EXPECT_EQ(reinterpret_cast<long>(client_fake::messages[0].args[0]), 3);
  EXPECT_EQ(client_fake::messages[1].code, 505);
  EXPECT_EQ(reinterpret_cast<long>(client_fake::messages[1].args[0]), 4);
}
