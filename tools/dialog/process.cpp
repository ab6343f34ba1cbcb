// pelmoMotif's skeleton: start-up, the frame reader, replies, messages, the
// command table, the tokenizer and the general commands.
#include "pelmo.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/ShellP.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

global_info_t global_info;
int warning_level = 2;

namespace {

// Frames above this many data bytes are refused: no command line of the
// engine comes near it, and a larger length is a broken stream.
constexpr size_t kMaxFrame = 16u * 1024u * 1024u;

// Seconds the X display has to answer, at start-up and whenever the helper
// waits on it.
constexpr unsigned kOpenSeconds = 10;

void display_does_not_answer(int) {
  static const char msg[] = "Fatal error : Communications error: the X display does not answer\n";
  ssize_t r = write(2, msg, sizeof msg - 1);
  (void)r;
  _exit(1);
}

int in_fd = 0;
int out_fd = 1;
pid_t parent_pid = 0;
int saved_argc = 0;
char **saved_argv = nullptr;
XtInputId input_id = 0;

// The input buffer of the frame being handled at the outermost level.  A
// frame that arrives while a command waits for a dialog button is read into
// a buffer of its own, so that the waiting command's texts stay intact.
char *inbuf = nullptr;
size_t inbuf_len = 0;
int input_depth = 0;

struct command_entry {
  char *name;
  size_t cap;
  process_handler handler;
  command_entry *next;
};
command_entry *process_commands = nullptr;

void vmessage(int level, const char *prefix, const char *fmt, va_list ap) {
  if (level < warning_level) return;
  char text[4096];
  vsnprintf(text, sizeof text, fmt, ap);
  fprintf(stderr, "%s%s\n", prefix, text);
  fflush(stderr);
}

// Reads exactly n bytes; false at end of input or on a read error.
bool read_all(int fd, char *p, size_t n) {
  while (n > 0) {
    ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool write_all(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t r = write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

void S_process_Tovan_gone() {
  close(in_fd);
  if (input_id) XtRemoveInput(input_id);
  input_id = 0;
  process_shutdown();
}

int process_handle_command(const char *cmd, const char *args) {
  int r = cmd[0] ? S_process_callcmd(cmd, args) : -1;
  if (r != 0) Error("Problem with command: '%s' '%s'", cmd, args);
  return r;
}

void process_handle_bcommand(const char *, size_t) {
  Error("process_handle_bcommand called. It isn't supposed to be.");
}

void process_inbuf(char *buf, size_t n, bool ack_recv, bool ack_done, bool binary) {
  buf[n] = '\0';
  if (ack_recv) write_all(out_fd, "X", 1);
  if (binary) {
    process_handle_bcommand(buf, n);
  } else {
    if (buf[n - 1] != '\n') Fatal("string too long in input_handler");
    buf[n - 1] = '\0';
    char *p = buf;
    while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
    char *word = p;
    while (*p && !isspace(static_cast<unsigned char>(*p))) ++p;
    char *args = p;
    if (*p) {
      *p++ = '\0';
      while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
      args = p;
    }
    process_handle_command(word, args);
  }
  if (ack_done) write_all(out_fd, "x", 1);
}

void input_handler(XtPointer, int *, XtInputId *) {
  unsigned char type;
  if (!read_all(in_fd, reinterpret_cast<char *>(&type), 1)) { S_process_Tovan_gone(); return; }
  if (type < 'A' || type > 'H') {
    char msg[64];
    snprintf(msg, sizeof msg, "Communications error: bad command_type 0x%02x", type);
    Fatal(msg);
  }
  int32_t len;
  if (!read_all(in_fd, reinterpret_cast<char *>(&len), 4) || len < 1) { S_process_Tovan_gone(); return; }
  size_t n = static_cast<size_t>(len);
  if (n > kMaxFrame) {
    char msg[96];
    snprintf(msg, sizeof msg, "Communications error: frame of %zu bytes exceeds %zu", n, kMaxFrame);
    Fatal(msg);
  }
  char *buf;
  size_t cap;
  if (input_depth == 0) {
    if (n + 1 > inbuf_len) {
      inbuf_len = (n + 1024) / 1024 * 1024;
      inbuf = static_cast<char *>(process_realloc(inbuf, inbuf_len));
    }
    buf = inbuf;
  } else {
    cap = (n + 1024) / 1024 * 1024;
    buf = static_cast<char *>(process_alloc(cap, 1));
  }
  if (!read_all(in_fd, buf, n)) { S_process_Tovan_gone(); return; }
  int flags = type - 'A';
  ++input_depth;
  {
    server_deadline deadline;  // the command talks to the display
    process_inbuf(buf, n, flags & 1, flags & 2, flags & 4);
  }
  --input_depth;
  if (buf != inbuf) process_free(buf);
}

// General commands.

int cmd_quit(const char *, const char *) {
  process_shutdown();
  return 0;
}

int cmd_shell(const char *, const char *args) {
  size_t n = strlen(args) + 16;
  char *line = static_cast<char *>(process_alloc(n, 1));
  snprintf(line, n, "(%s) >&2", args);
  fflush(stderr);
  // The command's standard input is /dev/null, not the engine's frames: a
  // command that reads (head, read, cat) took the frames that followed, or
  // waited for ever for bytes the engine sends only after the reply.
  int saved = fcntl(in_fd, F_DUPFD_CLOEXEC, 3);
  int null_fd = open("/dev/null", O_RDONLY);
  if (saved >= 0 && null_fd >= 0) dup2(null_fd, in_fd);
  if (null_fd >= 0) close(null_fd);
  {
    server_deadline_off unlimited;  // a shell command may take as long as it likes
    if (system(line) == -1) Warning("Couldn't run shell command");
  }
  if (saved >= 0) {
    dup2(saved, in_fd);
    close(saved);
  }
  process_free(line);
  return 0;
}

int cmd_args(const char *cmd, const char *args) {
  if (strcmp(cmd, "argc") == 0) {
    return_int(saved_argc);
    return 0;
  }
  int i = S_int_of(args);
  if (i < 0 || i >= saved_argc) S_process_returnbuf(nullptr, 0);
  else S_process_returnstr(saved_argv[i]);
  return 0;
}

int cmd_warn(const char *, const char *args) {
  warning_level = S_int_of(args);
  return 0;
}

int cmd_tokens(const char *, const char *args) {
  int count;
  char **tokens;
  S_process_tokenize(args, &count, &tokens);
  S_process_tokenize_free(count, tokens);
  return 0;
}

int cmd_dump(const char *, const char *args) {
  int count;
  char **tokens;
  S_process_tokenize(args, &count, &tokens);
  for (int i = 0; i < count; ++i) {
    if (strcmp(tokens[i], "currdlg") == 0) {
      if (global_info.current) dump_dialog_info(global_info.current);
    } else {
      Warning("Bad argument to 'dump' - %s", tokens[i]);
    }
  }
  S_process_tokenize_free(count, tokens);
  return 0;
}

void process_initialize(int *argc, char **argv) {
  warning_level = 2;
  global_info.top = XtOpenApplication(&global_info.app, "PelmoMotif", nullptr, 0, argc, argv,
                                      nullptr, applicationShellWidgetClass, nullptr, 0);
  saved_argc = *argc;
  saved_argv = argv;
  S_process_addcmd("quit", cmd_quit);
  S_process_addcmd("shell", cmd_shell);
  S_process_addcmd("argc", cmd_args);
  S_process_addcmd("argv", cmd_args);
  S_process_addcmd("warn", cmd_warn);
  S_process_addcmd("tokens", cmd_tokens);
  S_process_addcmd("dump", cmd_dump);
  S_process_addcmd("dialog", process_cmd_dialog);
  S_process_addcmd("setvalue", process_cmd_setval);
  for (const char *k : widget_type_names) S_process_addcmd(k, process_cmd_widget);
}

void print_tree_line(Widget w, int depth) {
  char geom[64];
  snprintf(geom, sizeof geom, "=%dx%d+%d+%d", w->core.width, w->core.height, w->core.x, w->core.y);
  int pad = 21 + 3 * depth - static_cast<int>(strlen(geom));
  const char *cls = XtClass(w)->core_class.class_name;
  const char *name = XtName(w);
  fprintf(stderr, "%s%*s%s::%s\n", geom, pad > 0 ? pad : 0, "", cls ? cls : "<NULL>", name ? name : "<NULL>");
}

void wtDoChildren(Widget w, int depth, void (*fn)(Widget, int)) {
  if (XtIsComposite(w)) {
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; ++i) WidgetTree(c->composite.children[i], depth, fn);
  }
  if (!XtIsWidget(w)) return;  // gadgets have no pop-up children
  for (Cardinal i = 0; i < w->core.num_popups; ++i) WidgetTree(w->core.popup_list[i], depth, fn);
}

}  // namespace

void WidgetTree(Widget w, int depth, void (*fn)(Widget, int)) {
  if (!w) return;
  (fn ? fn : print_tree_line)(w, depth);
  wtDoChildren(w, depth + 1, fn);
}

void Debug(const char *fmt, ...) { va_list ap; va_start(ap, fmt); vmessage(-1, "Debugging : ", fmt, ap); va_end(ap); }
void Info(const char *fmt, ...) { va_list ap; va_start(ap, fmt); vmessage(0, "", fmt, ap); va_end(ap); }
void Warning(const char *fmt, ...) { va_list ap; va_start(ap, fmt); vmessage(1, "Warning : ", fmt, ap); va_end(ap); }
void Error(const char *fmt, ...) { va_list ap; va_start(ap, fmt); vmessage(2, "", fmt, ap); va_end(ap); }

void Fatal(const char *msg) {
  fprintf(stderr, "Fatal error : %s\n", msg ? msg : "<no message>");
  fflush(stderr);
  _exit(1);
}

void *process_alloc(size_t count, size_t size) {
  void *p = calloc(count ? count : 1, size ? size : 1);
  if (!p) Fatal("Couldn't allocate memory in process_alloc.");
  return p;
}

void *process_realloc(void *p, size_t size) {
  void *q = realloc(p, size ? size : 1);
  if (!q) Fatal("Couldn't allocate memory in process_alloc.");
  return q;
}

void process_free(void *p) { free(p); }

char *process_strdup(const char *s) {
  size_t n = strlen(s) + 1;
  char *p = static_cast<char *>(process_alloc(n, 1));
  memcpy(p, s, n);
  return p;
}

void S_process_returnbuf(const char *buf, int len) {
  int32_t n = len > 0 ? len : 0;
  if (!write_all(out_fd, reinterpret_cast<const char *>(&n), 4) ||
      (n > 0 && !write_all(out_fd, buf, static_cast<size_t>(n))))
    Warning("Process couldn't write back");
}

void S_process_returnstr(const char *s) { S_process_returnbuf(s, s ? static_cast<int>(strlen(s)) : 0); }

void return_int(long v) {
  char t[32];
  snprintf(t, sizeof t, "%ld", v);
  S_process_returnstr(t);
}

command_entry *S_process_findcmd(const char *name) {
  for (command_entry *e = process_commands; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e;
  return nullptr;
}

int S_process_addcmd(const char *name, process_handler h) {
  if (command_entry *e = S_process_findcmd(name)) {
    e->handler = h;
    return 0;
  }
  size_t need = strlen(name) + 1;
  size_t cap = (need + 14) / 15 * 15;
  command_entry *e = process_commands;
  while (e && e->name[0]) e = e->next;
  if (e) {
    if (e->cap < need) {
      e->name = static_cast<char *>(process_realloc(e->name, cap));
      e->cap = cap;
    }
  } else {
    e = static_cast<command_entry *>(process_alloc(1, sizeof(command_entry)));
    e->name = static_cast<char *>(process_alloc(cap, 1));
    e->cap = cap;
    e->next = process_commands;
    process_commands = e;
  }
  memcpy(e->name, name, need);
  e->handler = h;
  return 0;
}

int S_process_delcmd(const char *name) {
  command_entry *e = S_process_findcmd(name);
  if (!e) return -1;
  e->name[0] = '\0';
  return 0;
}

int S_process_callcmd(const char *cmd, const char *args) {
  command_entry *e = cmd[0] ? S_process_findcmd(cmd) : nullptr;
  if (!e || !e->handler) return -1;
  return e->handler(cmd, args);
}

int S_process_match(const char *word, const char *const *table, int count) {
  for (int i = 0; i < count; ++i)
    if (strcmp(word, table[i]) == 0) return i;
  return -1;
}

int S_process_tokenize(const char *text, int *count, char ***tokens) {
  *count = 0;
  *tokens = nullptr;
  if (!text || !*text) return 0;
  size_t len = strlen(text);
  char *out = static_cast<char *>(process_alloc(len + 1, 1));
  char **list = nullptr;
  int n = 0, cap = 0;
  const char *p = text;
  char *o = out;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    if (!*p) break;
    if (n == cap) {
      cap += 10;
      list = static_cast<char **>(process_realloc(list, cap * sizeof(char *)));
    }
    list[n++] = o;
    char q = *p;
    if (q == '"' || q == '\'' || q == 1 || q == 2) {
      ++p;
      while (*p && *p != q) {
        if (*p == '\\') {
          ++p;
          if (!*p) break;
        }
        *o++ = *p++;
      }
      if (*p == q) ++p;
    } else {
      const char *start = p;
      while (*p && !isspace(static_cast<unsigned char>(*p))) *o++ = *p++;
      // A carriage return, vertical tab or form feed is no separator: met
      // where a token starts, it makes an empty token of its own.
      if (p == start && *p) ++p;
    }
    *o++ = '\0';
  }
  if (n == 0) {
    process_free(out);
    process_free(list);
    return 0;
  }
  *count = n;
  *tokens = list;
  return 0;
}

void S_process_tokenize_free(int, char **tokens) {
  if (!tokens) return;
  process_free(tokens[0]);
  process_free(tokens);
}

char *S_process_xize_name(const char *text) {
  if (!text) return nullptr;
  char *s = process_strdup(text);
  for (char *p = s; *p; ++p) {
    if (*p == '\t' || *p == ' ' || *p == '.') *p = '_';
    else if (!isalnum(static_cast<unsigned char>(*p))) *p = '-';
  }
  return s;
}

bool S_read_int(const char *text, int *v, bool *in_range) {
  *v = 0;
  if (in_range) *in_range = true;
  if (!text) return false;
  const char *p = text;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  bool neg = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  // Digits are taken one by one up to the limit: a longer number is held
  // there rather than wrapped (4294967297 is not 1).
  long long n = 0, limit = neg ? -static_cast<long long>(INT_MIN) : INT_MAX;
  bool over = false;
  for (; isdigit(static_cast<unsigned char>(*p)); ++p) {
    n = n * 10 + (*p - '0');
    if (n > limit) n = limit, over = true;
  }
  *v = static_cast<int>(neg ? -n : n);
  if (in_range) *in_range = !over;
  return true;
}

int S_int_of(const char *text) {
  int v;
  S_read_int(text, &v);
  return v;
}

bool S_isyes(const char *text) {
  static const char *const yes[] = {"y", "yes", "t", "true", "on", "1"};
  if (!text) return false;
  for (const char *y : yes)
    if (strcasecmp(text, y) == 0) return true;
  return false;
}

void dump_dialog_info(dialog_info *d) {
  if (warning_level > -1 || !d) return;
  fprintf(stderr, "dump_dialog_info (%lu) next=%lu; prev=%lu;\n", d->handle, d->next ? d->next->handle : 0UL,
          d->prev ? d->prev->handle : 0UL);
  fprintf(stderr, "   widget=0x%08lx; type=%d; inuse=%c; trigger=%d;\n", reinterpret_cast<unsigned long>(d->work_area),
          d->type, d->inuse ? 'T' : 'F', d->trigger);
  fprintf(stderr, "   child_first=0x%08lx; child_last=0x%08lx;\n", reinterpret_cast<unsigned long>(d->child_first),
          reinterpret_cast<unsigned long>(d->child_last));
  if (d->child_first) {
    for (widget_info *w = d->child_first; w; w = w->next)
      fprintf(stderr, "    0x%08lx[w=0x%08lx,wt=%d]", reinterpret_cast<unsigned long>(w),
              reinterpret_cast<unsigned long>(w->widget), w->kind);
    fprintf(stderr, "\n");
  }
  WidgetTree(d->shell, 0);
  fflush(stderr);
}

// The deadline is the process's one alarm: set on entry, and what was left
// of an outer one given back on exit (a command handled while a dialog
// waits for its button returns to the wait's state).
server_deadline::server_deadline() : saved(alarm(kOpenSeconds)) {}
server_deadline::~server_deadline() { alarm(saved); }
server_deadline_off::server_deadline_off() : saved(alarm(0)) {}
server_deadline_off::~server_deadline_off() { alarm(saved); }

void process_shutdown() {
  if (global_info.top) XtDestroyWidget(global_info.top);
  exit(0);
}

int main(int argc, char **argv) {
  // A standard descriptor the program was started without is held on
  // /dev/null the wrong way round (a read or write still fails as on a
  // closed one): left free, the X connection took descriptor 0 and the
  // helper read the server's bytes as the engine's frames, waiting for ever.
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (got >= 0 && got != fd) close(got);
    }
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  parent_pid = getppid();
  // A display that takes the connection and never answers (a frozen server)
  // would keep the helper, and the engine waiting for its greeting, for ever.
  signal(SIGALRM, display_does_not_answer);
  alarm(kOpenSeconds);
  process_initialize(&argc, argv);
  alarm(0);
  in_fd = fileno(stdin);
  out_fd = fileno(stdout);
  write_all(out_fd, "S", 1);
  input_id = XtAppAddInput(global_info.app, in_fd, reinterpret_cast<XtPointer>(XtInputReadMask), input_handler, nullptr);
  for (;;) XtAppMainLoop(global_info.app);
}
