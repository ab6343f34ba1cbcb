// See run_vorel.h.
#include "run_vorel.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <grp.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../../../common/scratch_dir.h"
#include "../start_vorel.h"

namespace robust {

long stack_limit_kb = 0;
long address_limit_kb = 0;
long run_as_uid = -1;

fs::path build_dir() { return start_vorel::build_dir(); }

fs::path scratch(const std::string &tag) {
  std::string templ = (fs::temp_directory_path() / ("vorel_" + tag + "_XXXXXX")).string();
  char *made = mkdtemp(templ.data());
  if (!made) return fs::path();
  // removed at the latest when the test program ends: a test that fails
  // part way never reaches its own removal
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(vorel_test::remove_scratch_dirs); });
  vorel_test::scratch_dirs_made().push_back(made);
  return fs::path(made);
}

std::string unreachable_by(long uid, const fs::path &dir) {
  // The check runs as that user in a child of its own: access() then
  // answers for the child's real user, with every directory on the way.
  struct need {
    fs::path path;
    int mode;
  };
  const need needs[] = {{build_dir() / "Vorel", X_OK}, {build_dir() / "libVorel.so", R_OK},
                        {build_dir() / "shome" / "S.init", R_OK}, {dir, R_OK | X_OK}};
  int fds[2];
  if (pipe(fds) != 0) return "no pipe for the check";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int k = 0;
    if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0)
      k = -1;
    else
      for (; k < static_cast<int>(std::size(needs)); k++)
        if (access(needs[k].path.c_str(), needs[k].mode) != 0) break;
    unsigned char c = static_cast<unsigned char>(k);
    if (write(fds[1], &c, 1) != 1) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  unsigned char c = 0xff;
  ssize_t n = pid > 0 ? read(fds[0], &c, 1) : -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  std::string who = "user " + std::to_string(uid);
  if (n != 1 || c == 0xff) return who + " cannot be switched to";
  if (c >= std::size(needs)) return "";
  return who + " cannot reach " + needs[c].path.string();
}

namespace {
engine launch(const fs::path &dir, const std::vector<std::string> &env, const std::vector<std::string> &args,
              const fs::path &input_file) {
  engine e;
  int in[2], out[2];
  // close-on-exec: a second engine must not hold this one's input open
  // Everything the child needs is made before the fork: the child only
  // switches and executes, so it can never throw or return into the test
  // (which would then go on in two processes, one as the other user).
  std::vector<std::string> all = start_vorel::session_env(dir);
  for (auto &v : env) all.push_back(v);
  std::vector<char *> envp = start_vorel::c_strings(all);
  std::string prog = start_vorel::program();
  std::vector<char *> argv = start_vorel::c_strings(args, &prog);
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return e;
  pid_t pid = fork();
  if (pid == 0) {
    if (!input_file.empty()) {
      int fd = open(input_file.c_str(), O_RDONLY);
      if (fd < 0) _exit(127);
      dup2(fd, in[0]);
      close(fd);
    }
    start_vorel::child_stdio(in, out, dir);
    if (run_as_uid >= 0) {
      if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(run_as_uid)) != 0 ||
          setuid(static_cast<uid_t>(run_as_uid)) != 0)
        _exit(126);
    }
    if (stack_limit_kb > 0) {
      struct rlimit rl = {static_cast<rlim_t>(stack_limit_kb) * 1024, static_cast<rlim_t>(stack_limit_kb) * 1024};
      setrlimit(RLIMIT_STACK, &rl);
    }
    if (address_limit_kb > 0) {
      struct rlimit rl = {static_cast<rlim_t>(address_limit_kb) * 1024, static_cast<rlim_t>(address_limit_kb) * 1024};
      setrlimit(RLIMIT_AS, &rl);
    }
    execve(prog.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // writes never block: send() reads output while the engine is not reading
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);
  e.pid = pid;
  e.in = in[1];
  e.out = out[0];
  return e;
}
}  // namespace

engine start(const fs::path &dir, const std::vector<std::string> &env, const std::vector<std::string> &args,
             const std::string &prelude) {
  engine e = launch(dir, env, args, fs::path());
  if (!prelude.empty()) e.send(prelude);
  return e;
}

engine start_on_file(const fs::path &dir, const fs::path &input, const std::vector<std::string> &env) {
  return launch(dir, env, {}, input);
}

engine start_on_terminal(const fs::path &dir, const std::string &prelude,
                         const std::vector<std::string> &env, const std::vector<std::string> &wrap) {
  engine e;
  std::vector<std::string> all = start_vorel::session_env(dir);
  all.push_back("TERM=dumb");
  all.insert(all.end(), env.begin(), env.end());
  std::vector<char *> envp = start_vorel::c_strings(all);
  std::vector<std::string> args = wrap;
  args.push_back(start_vorel::program());
  std::vector<char *> argv = start_vorel::c_strings(args);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return e;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  e.pid = pid;
  e.in = master;
  e.out = fcntl(master, F_DUPFD_CLOEXEC, 0);  // finish() closes in before it reads the rest
  if (!prelude.empty()) e.send(prelude);
  return e;
}

void engine::send(const std::string &text) {
  // The output is read while the input is written: an engine that prints a
  // lot before it takes the rest of its input must not block on a full pipe
  // while this side blocks on writing to it.
  const char *p = text.data();
  size_t n = text.size();
  char buf[4096];
  while (n && in >= 0) {
    struct pollfd fds[2] = {{in, POLLOUT, 0}, {out, POLLIN, 0}};
    int r = poll(fds, out >= 0 ? 2 : 1, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (out >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      ssize_t k = read(out, buf, sizeof buf);
      if (k > 0) got.append(buf, static_cast<size_t>(k));
    }
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;  // the engine has gone
    if (fds[0].revents & POLLOUT) {
      ssize_t k = write(in, p, n);
      if (k < 0 && errno == EAGAIN) continue;
      if (k <= 0) break;
      p += k;
      n -= static_cast<size_t>(k);
    }
  }
}

namespace {
size_t occurrences(const std::string &in, const std::string &text) {
  size_t n = 0;
  for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) n++;
  return n;
}
}  // namespace

bool engine::wait_for(const std::string &text, int seconds) { return wait_for_count(text, 1, seconds); }

bool engine::wait_for_count(const std::string &text, size_t count, int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buf[4096];
  while (occurrences(got, text) < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd p = {out, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = read(out, buf, sizeof buf);
    if (n <= 0) return occurrences(got, text) >= count;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

void engine::signal(int sig) { kill(pid, sig); }

void engine::end() {
  if (pid <= 0) return;
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
  if (in >= 0) close(in);
  if (out >= 0 && out != in) close(out);
  in = out = -1;
}

result engine::finish(int seconds) {
  if (in >= 0) close(in);
  in = -1;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buf[4096];
  bool killed = false;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !killed) {
      kill(pid, SIGKILL);  // a hang fails the test instead of the suite
      killed = true;
      got += "\n<killed by the test's watchdog>\n";
    }
    struct pollfd p = {out, POLLIN, 0};
    int r = poll(&p, 1, killed ? 1000 : static_cast<int>(left.count()));
    if (r <= 0) {
      if (killed) break;
      continue;
    }
    ssize_t n = read(out, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(out);
  int st = 0;
  waitpid(pid, &st, 0);
  result r;
  r.out = got;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

result run(const fs::path &dir, const std::string &input, const std::vector<std::string> &env,
           const std::vector<std::string> &args, int seconds) {
  engine e = start(dir, env, args, input);
  return e.finish(seconds);
}

std::string read_file(const fs::path &p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const fs::path &p, const std::string &text) {
  std::ofstream f(p);
  f << text;
}

}  // namespace robust
