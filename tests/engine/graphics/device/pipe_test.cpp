// The pipe client against the scripted fake device program: start-up and
// its failures, the parameter diff, the echo and its faults, replies with
// data, the menu, wrap-up, signal dispositions, and the whole logged command
// stream decoded by an independent decoder written from the command table.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/device/device.h"
#include "graphics/device/displaylist.h"
#include "graphics/device/graphics.h"
#include "graphics/drivers/gr_pipe.h"
#include "test_devices.h"

using namespace gr_test;

namespace {

/* The decoded exchange without the one "D" line that sends the parameter defaults
 * the device got when it opened (they go out before the first command after it). */
std::string without_defaults(std::string d) {
  // The search keeps the newline before the "D" and erases through the line's own newline: "M\nD
  // 1=2\nW\n" becomes "M\nW\n". Only the first such line goes, so a later diff would still show up
  // in a comparison.
  size_t at = d.find("\nD ");
  if (at != std::string::npos) d.erase(at + 1, d.find('\n', at + 1) - at);
  return d;
}

// Holds the files and the environment of one run of the fake program. The program inherits the
// environment, so the session must be built before open(), and with two sessions the newest one's
// settings hold for the next start. The destructor removes only the files; the device is closed by
// the test.
struct PipeSession {
  std::string dir, log, pidfile;
  PipeSession(const char *actions = nullptr, bool exit_at_once = false, bool bad_geometry = false) {
    // mkdtemp fills in the X's in place, so the template must be a writable array and not a string
    // literal.
    char tmpl[] = "/tmp/vorel_pipe_XXXXXX";
    dir = mkdtemp(tmpl);
    log = dir + "/log";
    pidfile = dir + "/pid";
    setenv("FAKEDEV_LOG", log.c_str(), 1);
    setenv("FAKEDEV_PIDFILE", pidfile.c_str(), 1);
    // The environment outlives a session, so each setting that is not asked for is cleared;
    // otherwise the script of an earlier test would steer this program too.
    if (actions)
      setenv("FAKEDEV_ACTIONS", actions, 1);
    else
      unsetenv("FAKEDEV_ACTIONS");
    if (exit_at_once)
      setenv("FAKEDEV_EXIT", "1", 1);
    else
      unsetenv("FAKEDEV_EXIT");
    if (bad_geometry)
      setenv("FAKEDEV_BADGEOM", "1", 1);
    else
      unsetenv("FAKEDEV_BADGEOM");
  }
  // rmdir takes only an empty directory, so both files go first. Removing a log or pid file that
  // was never written just fails, which is fine here.
  ~PipeSession() {
    std::remove(log.c_str());
    std::remove(pidfile.c_str());
    rmdir(dir.c_str());
  }
  // Opens the fake program as a pipe device; false when the start failed.
  Outcome open(std::string program = FAKEDEV) {
    // The program name is taken by value to give a writable buffer for the char pointer. An error
    // in the start does not leave this function; it shows as raised in the Outcome.
    return run_captured([&] {
      char *path = program.data();
      s_int n = 0;
      graphicspipe(&path, nullptr, &n);
    });
  }
  // Gives 0 when the file is missing or holds no number. To kill(), 0 means the caller's own
  // process group and succeeds, so a 0 must not pass for the program's process id.
  pid_t pid() const {
    std::ifstream f(pidfile);
    long p = 0;
    f >> p;
    return (pid_t)p;
  }
  // The decoded command stream.
  std::string decoded() const {
    // Call this after the device is closed, when the log is complete. The decoder's exit status is
    // checked as well, so a stream it rejects fails the test and prints what it had decoded.
    std::string cmd = std::string("/usr/bin/python3 ") + VOREL_TEST_DIR + "/decode_pipe.py " + log;
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
  }
};

// The last point, (3, 6), matters: it comes back as the pen position and is what the diff and
// answer tests look for.
float xs[3] = {1, 2, 3}, ys[3] = {4, 5, 6};
s_int three = 3;

void lines() { zlinsz_c(xs, ys, &three); }

// With a null new action sigaction only reads the disposition. Both signals are checked together,
// so a call that leaves either of them changed is noticed.
bool sigint_is(void (*h)(int)) {
  struct sigaction now {}, pipe_now {};
  sigaction(SIGINT, nullptr, &now);
  sigaction(SIGPIPE, nullptr, &pipe_now);
  return now.sa_handler == h && pipe_now.sa_handler == SIG_DFL;  // SIGPIPE as the test process has it
}

int sigints = 0;
void count_sigint(int) { sigints++; }

// Separate from the captured form so that a test can run it under run_captured itself and look at
// the messages of the close; captures cannot be nested.
void shutdown_uncaptured() {
  s_int n = cur_device->number;
  S_shutdown_device(&n);
}

// Drops the Outcome, so an error in the close goes unseen here; tests that use this judge the
// close by the log or the process.
void shutdown_current() { run_captured(shutdown_uncaptured); }

}  // namespace

// A process id of 0 shows that no program ran to write the pid file, and the device count shows
// that no half-made device stays in the table.
TEST(PipeClient, MissingProgramFailsBeforeAnyFork) {
  fresh_table();
  PipeSession s;
  Outcome o = s.open("/nonexistent/devprog");
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(),
            "Cannot execute graphics program '/nonexistent/devprog' -- it does not exist or is not executable");
  EXPECT_EQ(cur_device, &deflt_device);
  EXPECT_EQ(S_n_devices(), 0);
  EXPECT_EQ(s.pid(), 0);
}

// The recorder is opened first so that there is a device to fall back to: the failed start must
// make it current again, not the default device, and the count of 1 is the recorder alone.
TEST(PipeClient, ProgramThatExitsAtOnce) {
  fresh_table();
  gr_device *before = open_recorder();
  PipeSession s(nullptr, true);
  Outcome o = s.open();
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "zparmz : Device not active");
  EXPECT_EQ(cur_device, before);  // the failed device was removed
  EXPECT_EQ(S_n_devices(), 1);
}

TEST(PipeClient, StartWithBadGeometryFails) {
  fresh_table();
  PipeSession s(nullptr, false, true);
  Outcome o = s.open();
  EXPECT_TRUE(o.raised);
  EXPECT_TRUE(has(last_message(), "zparmz")) << last_message();
  EXPECT_EQ(cur_device, &deflt_device);
  pid_t pid = s.pid();
  // Asserted, because kill() on 0 would test this process's own group instead of the program.
  ASSERT_GT(pid, 0);
  EXPECT_EQ(kill(pid, 0), -1);  // killed and reaped
}

// The values must be those the program sent at the start. The raster size is compared as a float,
// since 1/300 has no exact binary form.
TEST(PipeClient, StartTakesTheProgramsBlock) {
  fresh_table();
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  EXPECT_EQ(S_get_am(30), -1611);
  EXPECT_EQ(S_get_am(23), 3300);
  EXPECT_FLOAT_EQ((float)S_get_am(28), 1.0f / 300);
  shutdown_current();
}

// The decoder counts slots from one while bgrp_ counts from zero: bgrp_[5] and bgrp_[6] print as 6
// and 7, bgrp_[99] as 100. A diff goes out just before the command that finds it.
TEST(PipeClient, DiffOnlyWhenSlotsChanged) {
  fresh_table();
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  lines();  // the pen reply moves slots 6-7 to (3, 6)
  lines();  // so these two differ from what the program saw ...
  lines();  // ... but not this one
  // NaN is unequal even to itself, so a comparison by value finds this slot changed at each
  // command, although nobody touches it again.
  bgrp_[99] = NAN;
  lines();
  lines();  // NaN: sent again every time
  shutdown_current();
  std::string d = s.decoded();
  // The third "L" follows the second with no "D" between them: once sent, the new pen position
  // counts as known to the program.
  EXPECT_NE(d.find("L n=3 x=1,2,3 y=4,5,6\nD 6=3 7=6\nL n=3 x=1,2,3 y=4,5,6\nL n=3"), std::string::npos) << d;
  EXPECT_NE(d.find("D 100=nan\nL n=3 x=1,2,3 y=4,5,6\nD 100=nan\nL n=3 x=1,2,3 y=4,5,6\n"), std::string::npos) << d;
}

// Works on the raw log because the layout of the bytes is the point. A "D" is one letter, an
// 8-byte count and 4 bytes for each number counted.
TEST(PipeClient, AllSlotsChangedIsOneDiff) {
  fresh_table();
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  zrfshz_();  // sends the defaults of the open device first
  for (int i = 0; i < 200; i++) bgrp_[i] += 1;
  zrfshz_();
  shutdown_current();
  std::ifstream f(s.log, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The opening 'M' has a count of 0, so it takes 1 + 8 = 9 bytes and the first diff can be looked
  // for from there.
  size_t first = raw.find('D', 9);  // after 'M' and its count
  ASSERT_NE(first, std::string::npos);
  long long n1;
  // The count is not aligned in the buffer, so it is copied out and not read through a cast
  // pointer.
  std::memcpy(&n1, raw.data() + first + 1, 8);
  // Skips the first diff by its length instead of searching on from it, since a byte inside its
  // numbers could equal 'D'.
  size_t at = raw.find('D', first + 9 + 4 * (size_t)n1);
  ASSERT_NE(at, std::string::npos);
  long long count;
  std::memcpy(&count, raw.data() + at + 1, 8);
  // All 200 slots changed and each sends its number and its value: 400 numbers, or 1600 bytes. The
  // next command, the refresh 'd', must stand right behind them, which proves there is no second
  // diff.
  EXPECT_EQ(count, 400);
  EXPECT_EQ(raw[at + 9 + 1600], 'd');
}

// An 'A' in place of the echoed letter unwinds the call but keeps the device. The second lines()
// runs uncaptured, so an error there would fail the test.
TEST(PipeClient, EchoAAbortsTheCall) {
  fresh_table();
  PipeSession s("L:A");
  ASSERT_FALSE(s.open().raised);
  void (*before)(int) = SIG_DFL;
  // Set explicitly, so that the check after the unwind compares with a known handler and not with
  // whatever an earlier test left.
  signal(SIGINT, before);
  Outcome o = run_captured(lines);
  EXPECT_TRUE(o.raised);
  EXPECT_TRUE(sigint_is(before));
  lines();  // the device goes on
  shutdown_current();
}

TEST(PipeClient, EchoBRaisesSigint) {
  fresh_table();
  PipeSession s("L:B");
  ASSERT_FALSE(s.open().raised);
  // The counter is shared by the whole file, so it starts from zero here. The handler has to be in
  // place before the call: under the default disposition a SIGINT would end the test process.
  sigints = 0;
  signal(SIGINT, count_sigint);
  Outcome o = run_captured(lines);
  // Exactly one: the signal reached the caller's own handler and was neither swallowed nor raised
  // twice.
  EXPECT_EQ(sigints, 1);
  EXPECT_TRUE(o.raised);
  EXPECT_TRUE(sigint_is(count_sigint));
  signal(SIGINT, SIG_DFL);
  shutdown_current();
}

TEST(PipeClient, WrongByteIsAMismatch) {
  fresh_table();
  PipeSession s("L:x");
  ASSERT_FALSE(s.open().raised);
  // A handler other than the default makes the later check meaningful, as a client that merely
  // reset SIGINT to SIG_DFL would fail it.
  signal(SIGINT, count_sigint);
  Outcome o = run_captured(lines);
  EXPECT_TRUE(o.raised);
  EXPECT_TRUE(has(o.err, "Mismatch: wanted 'L', got 'x' (you should shut down this graphics device)\n")) << o.err;
  EXPECT_TRUE(sigint_is(count_sigint));
  signal(SIGINT, SIG_DFL);
  shutdown_current();
}

TEST(PipeClient, EndOfFileMeansTheDeviceDied) {
  fresh_table();
  PipeSession s("L:eof");
  ASSERT_FALSE(s.open().raised);
  Outcome o = run_captured(lines);
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Current graphics device died: remove it with dev.off()");
  EXPECT_TRUE(sigint_is(SIG_DFL));
  pid_t pid = s.pid();
  // Wrap-up of a dead program: 'W' meets end of file quietly (reported
  // once), 'X' is skipped on the failed stream, and the program is reaped.
  o = run_captured(shutdown_uncaptured);
  EXPECT_FALSE(o.raised);
  // An ended program that nobody waited for remains as a zombie, and kill() with signal 0 still
  // succeeds on it. A result of -1 therefore shows that it was reaped too.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(cur_device, &deflt_device);
}

TEST(PipeClient, WrapSendsWAndXThenReaps) {
  fresh_table();
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  pid_t pid = s.pid();
  ASSERT_GT(pid, 0);
  // Shows that the program was alive before the close, so that its absence afterwards is the work
  // of the close.
  EXPECT_EQ(kill(pid, 0), 0);
  shutdown_current();
  EXPECT_EQ(kill(pid, 0), -1);
  // errno belongs to the kill() just above, so no other call may come between the two.
  EXPECT_EQ(errno, ESRCH);
  std::string d = s.decoded();
  EXPECT_EQ(d.substr(d.size() - 4), "W\nX\n") << d;
}

// Here the program dies while answering the 'W' itself, so its death has not been reported before
// and the close has to say so. It must still reap the process.
TEST(PipeClient, WrapOfAProgramThatDiedWarns) {
  fresh_table();
  PipeSession s("W:eof");
  ASSERT_FALSE(s.open().raised);
  pid_t pid = s.pid();
  Outcome o = run_captured(shutdown_uncaptured);
  EXPECT_TRUE(has(o.err, "Current graphics device died already (some wrapup procedures may not have been done)"))
      << o.err;
  EXPECT_EQ(kill(pid, 0), -1);
}

// A bad menu answer does not unwind: the call prints a message and returns 0. The next call gets a
// good answer, 2. choice starts at -1, so that the 0 is known to come from the call.
TEST(PipeClient, MenuReplies) {
  fresh_table();
  PipeSession s("z:len3");
  ASSERT_FALSE(s.open().raised);
  char a[] = "first", b[] = "second";
  char *items[] = {a, b};
  s_int n = 2, choice = -1;
  Outcome o = run_captured([&] { choice = cur_device->ops.menu(items, &n, "Pick", cur_device); });
  EXPECT_FALSE(o.raised);
  EXPECT_EQ(choice, 0);
  EXPECT_TRUE(has(o.err, "Failure 2 in graphics pipe menu")) << o.err;
  o = run_captured([&] { choice = cur_device->ops.menu(items, &n, "Pick", cur_device); });
  EXPECT_EQ(choice, 2);
  // An empty menu is still sent, with an empty title and no items, and the refused first one is in
  // the log as well.
  s_int none = 0;
  run_captured([&] { cur_device->ops.menu(items, &none, "", cur_device); });
  shutdown_current();
  std::string d = s.decoded();
  EXPECT_NE(d.find("zm title='Pick' items=first,second\nzm title='Pick' items=first,second\nzm title='' items=\n"),
            std::string::npos)
      << d;
}

// The caller's arrays are just as large as the request, so a larger count from the program would
// write past their ends. Each call must stop with an error, and the brush and pen counts stay 0.
TEST(PipeClient, ReplyCountsAboveTheRequestAreRefused) {
  fresh_table();
  {
    PipeSession s("b:big");
    ASSERT_FALSE(s.open().raised);
    float data[2] = {1, 2};
    // Label positions count from one: in "a\0b" the "a" starts at 1, its null is at 2 and "b"
    // starts at 3. With one column only pos[0] applies to ctext.
    s_int nrow = 2, ncol = 1, zero = 0, chosen[2], nchosen = 0, pos[2] = {1, 3}, hl[2] = {0, 0};
    char text[] = "a\0b", ctext[] = "c";
    Outcome o = run_captured([&] {
      zbrshz_(data, &nrow, &ncol, &zero, &zero, pos, ctext, pos, text, hl, chosen, &nchosen);
    });
    EXPECT_TRUE(o.raised);
    EXPECT_EQ(last_message(), "device driver increased count in zbrshz");
    EXPECT_EQ(nchosen, 0);
    // The error left the call midway, so the flag is cleared by hand before the device is closed.
    in_graphics = 0;
    shutdown_current();
  }
  {
    PipeSession s("Q:big");
    ASSERT_FALSE(s.open().raised);
    float x[2], y[2];
    s_int count = 0, m = 2;
    Outcome o = run_captured([&] { zrdpnz_c(x, y, &count, &m); });
    EXPECT_TRUE(o.raised);
    EXPECT_EQ(last_message(), "device driver increased count in readpen");
    EXPECT_EQ(count, 0);
    in_graphics = 0;
    shutdown_current();
  }
  PipeSession s("h:big");
  ASSERT_FALSE(s.open().raised);
  float hx[1] = {5};
  s_int code = 1, nx = 1, ny = 0;
  Outcome o = run_captured([&] { zhookz_(&code, hx, &nx, nullptr, &ny); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "device driver increased n in hook");
  shutdown_current();
}

TEST(PipeClient, ReadpenAndHookData) {
  fresh_table();
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  float x[5] = {}, y[5] = {};
  // m is the room in the arrays and count the number of points received, here 2 of at most 5.
  s_int count = 0, m = 5;
  zrdpnz_c(x, y, &count, &m);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x[1], 3);
  EXPECT_EQ(y[1], 4);
  float hx[2] = {1.5f, 2}, hy[1] = {7};
  s_int code = 9, nx = 2, ny = 1;
  zhookz_(&code, hx, &nx, hy, &ny);
  // The hook's array serves both ways: 1.5 is sent and overwritten by the 3 from the answer, and
  // nx goes in as the number sent and comes back as the number received.
  EXPECT_EQ(hx[0], 3);
  EXPECT_EQ(nx, 2);
  shutdown_current();
}

// A program may write its answer in pieces (a busy or slow program, a
// program whose writes are split): the engine reads each answer whole.
TEST(PipeClient, AnswersThatArriveInPiecesAreReadWhole) {
  fresh_table();
  PipeSession s("L:slow,Q:slow,h:slow,z:slow,T:slow");
  ASSERT_FALSE(s.open().raised);
  Outcome o = run_captured(lines);
  EXPECT_FALSE(o.raised) << o.err;
  EXPECT_EQ(bgrp_[5], 3);  // the last point, from the answer
  EXPECT_EQ(bgrp_[6], 6);
  float tx = 1, ty = 2, adj = 0;
  char text[] = "abcd";
  s_int len = 4;
  o = run_captured([&] { cur_device->ops.text(&tx, &ty, text, &len, &adj, cur_device); });
  EXPECT_FALSE(o.raised) << o.err;
  // The fake program moves x on by one for each character: 1 + 4 = 5, while y stays 2.
  EXPECT_EQ(bgrp_[85], 5);
  EXPECT_EQ(bgrp_[86], 2);
  float x[5] = {}, y[5] = {};
  s_int count = 0, m = 5;
  o = run_captured([&] { zrdpnz_c(x, y, &count, &m); });
  EXPECT_FALSE(o.raised) << o.err;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x[1], 3);
  EXPECT_EQ(y[1], 4);
  float hx[2] = {1.5f, 2}, hy[1] = {7};
  s_int code = 9, nx = 2, ny = 1;
  o = run_captured([&] { zhookz_(&code, hx, &nx, hy, &ny); });
  EXPECT_FALSE(o.raised) << o.err;
  EXPECT_EQ(hx[0], 3);
  EXPECT_EQ(nx, 2);
  char a[] = "first", b[] = "second";
  char *items[] = {a, b};
  s_int n = 2, choice = -1;
  o = run_captured([&] { choice = cur_device->ops.menu(items, &n, "Pick", cur_device); });
  EXPECT_FALSE(o.raised) << o.err;
  EXPECT_EQ(choice, 2);
  // and the conversation is still in step
  o = run_captured(lines);
  // Bytes left over from an answer read only in part would be taken as the echo of this command
  // and give a mismatch, so a quiet call shows that each earlier answer was used up.
  EXPECT_FALSE(o.raised) << o.err;
  EXPECT_EQ(o.err, "");
  shutdown_current();
}

// A program that died is reported once; later calls on its device do
// nothing and say nothing more, until the device is closed.
TEST(PipeClient, ADeadProgramIsReportedOnce) {
  fresh_table();
  PipeSession s("L:eof");
  ASSERT_FALSE(s.open().raised);
  Outcome o = run_captured(lines);
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Current graphics device died: remove it with dev.off()");
  float tx = 1, ty = 2, adj = 0, x[2], y[2], hx[1] = {5};
  char text[] = "ab";
  // The outputs start at values other than 0 (count 7, nx 1, choice -1), so the zeros checked
  // below prove that the quiet calls still set them.
  s_int len = 2, count = 7, m = 2, code = 1, nx = 1, ny = 0;
  char a[] = "first";
  char *items[] = {a};
  s_int one = 1, choice = -1;
  // Each call is captured on its own, so a message or an unwind is pinned to the call that made
  // it.
  for (auto call : std::vector<std::function<void()>>{
           lines, [&] { cur_device->ops.text(&tx, &ty, text, &len, &adj, cur_device); },
           [&] { zrdpnz_c(x, y, &count, &m); }, [&] { zhookz_(&code, hx, &nx, nullptr, &ny); },
           [&] { choice = cur_device->ops.menu(items, &one, "Pick", cur_device); }}) {
    o = run_captured(call);
    EXPECT_FALSE(o.raised) << last_message();
    EXPECT_EQ(o.err, "");
  }
  EXPECT_EQ(count, 0);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(nx, 0);
  EXPECT_TRUE(sigint_is(SIG_DFL));
  o = run_captured(shutdown_uncaptured);
  EXPECT_FALSE(o.raised);
  EXPECT_EQ(cur_device, &deflt_device);
}

// Three and three positions with 4 values are accepted, which fits (3 - 1) x (3 - 1) cells. Two
// and two would bound one cell, so a count of 2 is refused.
TEST(PipeClient, ImageDimensionsAreCheckedFirst) {
  fresh_table();
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  float v[4] = {0, 1, 2, 3};
  s_int one = 1, zero = 0, two = 2;
  float lo = 0, hi = 1, na = -1;
  Outcome o = run_captured([&] { zimagz_(v, v, v, &one, &one, &zero, &lo, &hi, &na); });
  EXPECT_EQ(last_message(), "zimagz: arrays too small");
  in_graphics = 0;
  o = run_captured([&] { zimagz_(v, v, v, &two, &two, &two, &lo, &hi, &na); });
  EXPECT_EQ(last_message(), "zimagz: bad dimensions");
  in_graphics = 0;
  s_int four = 4, three3 = 3;
  s_int rgba[2] = {1, 2};
  s_int k = 2;
  float g3[3] = {0, 1, 2};
  zimagrgbaz_(g3, g3, v, &three3, &three3, &four, &lo, &hi, &na, rgba, rgba, rgba, rgba, &k);
  shutdown_current();
  EXPECT_NE(s.decoded().find("i nx=3 ny=3 nz=4 lim=0,1,-1 k=2 1,2 1,2 1,2 1,2\n"), std::string::npos);
}

TEST(PipeClient, FlushAndSignalledOnlyPrint) {
  fresh_table();
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  Outcome o = run_captured([] { zflshz_c(); });
  EXPECT_EQ(o.out, "Flush not implemented for graphicspipe\n");
  o = run_captured([] { cur_device->ops.signalled(); });
  EXPECT_EQ(o.out, "Signalled not implemented for graphicspipe\n");
  shutdown_current();
  // The comparison is exact: nothing between the start and the wrap-up shows that neither
  // operation sent a command.
  EXPECT_EQ(without_defaults(s.decoded()), "M n=0 \nW\nX\n");
}

TEST(PipeClient, ReplaySendsThePageAgain) {
  fresh_table();
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  zejecz_c();
  lines();
  float tx = 0.5f, ty = 0.25f, adj = 0;
  char hello[] = "hello";
  s_int five = 5;
  ztextz_c(&tx, &ty, hello, &five, &adj);
  // One unit for each character again: 0.5 + 5 = 5.5.
  EXPECT_EQ(bgrp_[85], 5.5f);  // the next character position from the reply
  S_draw_displaylist();
  shutdown_current();
  std::string d = s.decoded();
  // The first "L" comes from the direct call and the second from the replay. If the first is
  // missing, npos + 1 wraps to 0 and the second search fails too, so one assertion covers both.
  size_t first = d.find("L n=3 x=1,2,3 y=4,5,6");
  size_t second = d.find("L n=3 x=1,2,3 y=4,5,6", first + 1);
  ASSERT_NE(second, std::string::npos) << d;
  // Searching from the first "L" passes over the page command sent before it, so the "E" found
  // here belongs to what came later.
  EXPECT_NE(d.find("E", first), std::string::npos);
  EXPECT_NE(d.find("T n=5 x=0.5 y=0.25 adj=0 'hello'", second), std::string::npos) << d;
}

TEST(PipeClient, PostScriptOptionsOnlyOnAPipeDevice) {
  fresh_table();
  open_recorder();
  char key[] = "F", *keyp = key;
  s_int v = 3;
  S_send_ps_int(&v, &keyp);  // not a pipe device: nothing happens
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  S_send_ps_int(&v, &keyp);
  char lw[] = "w", *lwp = lw;
  float w = 2.5f;
  s_int one = 1;
  S_send_ps_floats(&w, &one, &lwp);
  char cb[] = "cb", *cbp = cb;
  float colors[6] = {1, 2, 3, 4, 5, 6};
  s_int rows = 2, cols = 3;
  S_send_ps_colors(colors, &rows, &cols, &cbp);
  char t[] = "t", *tp = t, title[] = "Title", *titlep = title;
  S_send_ps_string(&titlep, &tp);
  char ab[] = "AB", *abp = ab, s1[] = "x", s2[] = "yz";
  char *strs[] = {s1, s2};
  s_int two = 2;
  S_send_ps_strings(strs, &two, &abp);
  shutdown_current();
  // The whole stream is compared, so order, key and type of each option count, and an extra
  // command would fail the test.
  EXPECT_EQ(without_defaults(s.decoded()),
            "M n=0 \nzp F int=3\nzp w floats=2.5\nzp cb colors=2x3 1,2,3,4,5,6\nzp t string=Title\n"
            "zp AB strings=x,yz\nW\nX\n");
}

TEST(PipeClient, EveryCommandDecodes) {
  fresh_table();
  PipeSession s;
  ASSERT_FALSE(s.open().raised);
  zejecz_c();
  lines();
  zpntsz_c(xs, ys, &three);
  zpolyz_c(xs, ys, &three);
  zsegsz_c(xs, ys, ys, xs, &three);
  float tx = 1, ty = 2, adj = 0.5f;
  char none[] = "";
  s_int zero = 0;
  ztextz_c(&tx, &ty, none, &zero, &adj);  // no characters: the count and three floats
  // The length is passed twice, by pointer and as a trailing value, as Fortran does with character
  // arguments.
  char opt[] = "-P lp";
  s_int optlen = 5;
  zsavez_(opt, &optlen, 5);
  zrfshz_();
  char mode = 't';
  zsmodz_(&mode, 1);
  float data[4] = {1, 2, 3, 4};
  // hist goes in as 5 and is expected in the log as 1: the program is told only whether it is
  // nonzero.
  s_int nrow = 2, ncol = 2, hist = 5, spin = 0, chosen[2], nchosen = 0;
  char coltext[] = "a\0bb", rowtext[] = "r1\0r2";
  // Only the distances between label positions matter. The columns start at 10, and 12 - 10 = 2 is
  // "a" plus its null; the rows go from 1 to 4, "r1" plus its null.
  s_int colpos[2] = {10, 12}, rowpos[2] = {1, 4}, hl[2] = {0, 1};
  zbrshz_(data, &nrow, &ncol, &hist, &spin, colpos, coltext, rowpos, rowtext, hl, chosen, &nchosen);
  EXPECT_EQ(nchosen, 1);
  char type = 'p';
  zspinz_(data, &nrow, &ncol, colpos, coltext, &type, hl);
  shutdown_current();
  std::string d = s.decoded();
  // Each line is looked for on its own, so their order is not checked; a failure prints the
  // missing line and the whole stream.
  for (const char *want : {"E\n", "P n=3 x=1,2,3 y=4,5,6\n", "G n=3 x=1,2,3 y=4,5,6\n", "S n=3 1,2,3 4,5,6 4,5,6 1,2,3\n",
                           "T n=0 x=1 y=2 adj=0.5 ''\n", "s '-P lp'\n", "d\n", "m t\n",
                           "b 2x2 hist=1 spin=0 cols=a,bb rows=r1,r2 hl=0,1\n", "r 2x2 cols=a,bb type=p\n"})
    EXPECT_NE(d.find(want), std::string::npos) << want << "\n" << d;
}

TEST(PipeClient, EndOfGraphicsClosesEveryProgram) {
  fresh_table();
  PipeSession a;
  ASSERT_FALSE(a.open().raised);
  pid_t first = a.pid();
  // Built only after the first program has started, which thus keeps its own log and pid file when
  // the environment changes.
  PipeSession b;
  ASSERT_FALSE(b.open().raised);
  pid_t second = b.pid();
  ASSERT_NE(first, second);
  // Both programs must end, not just that of the current device, and the table must be back at the
  // default device.
  run_captured([] { gr_wrap(); });
  EXPECT_EQ(kill(first, 0), -1);
  EXPECT_EQ(kill(second, 0), -1);
  EXPECT_EQ(cur_device, &deflt_device);
  EXPECT_EQ(device_number, 1);
  std::string d = b.decoded();
  EXPECT_EQ(d.substr(d.size() - 4), "W\nX\n") << d;
}
