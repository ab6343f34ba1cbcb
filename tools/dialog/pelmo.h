// pelmoMotif: the dialog helper program.  Shared declarations of the
// command skeleton (process.cpp), the dialog records (dialog.cpp) and the
// widget commands (widgets.cpp).
#pragma once

#include <Xm/Xm.h>

#include <cstddef>
#include <string>

struct widget_info;

struct dialog_info {
  unsigned long handle = 0;  // the engine's name for the dialog; never reused
  int type = 3;         // index in dialog_type_names, -1 for an unknown name
  bool inuse = false;
  int trigger = 0;      // 0 at rest, -1 while getbutton waits, 1 answered
  bool displayed = false;
  char *name = nullptr;
  Widget work_area = nullptr;
  Widget shell = nullptr;
  Widget container = nullptr;
  Widget button_area = nullptr;
  widget_info *child_first = nullptr;
  widget_info *child_last = nullptr;
  int widget_count = 0;
  dialog_info *next = nullptr;
  dialog_info *prev = nullptr;
};

struct widget_info {
  int kind = 0;          // index in widget_type_names
  int id = 0;
  char *name = nullptr;
  Widget widget = nullptr;  // main widget
  Widget outer = nullptr;   // the main widget or the frame around it (child of the work area)
  Widget label = nullptr;
  Widget *children = nullptr;
  int nchildren = 0;
  int selected = 0;
  char **items = nullptr;
  int nitems = 0;
  char *given = nullptr;  // a text field's text as the engine last gave it
  widget_info *next = nullptr;
  widget_info *prev = nullptr;
};

enum { W_TEXTFIELD, W_SLIDER, W_RADIOBOX, W_CHECK, W_SEPARATOR, W_PULLDOWN, W_LIST, W_NKINDS };
extern const char *const widget_type_names[W_NKINDS];

struct global_info_t {
  XtAppContext app = nullptr;
  Widget top = nullptr;
  dialog_info *head = nullptr;
  dialog_info *current = nullptr;
};
extern global_info_t global_info;

// Messages, filtered by the message level.
extern int warning_level;
void Debug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Info(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Warning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void Fatal(const char *msg);

void *process_alloc(size_t count, size_t size);
void *process_realloc(void *p, size_t size);
void process_free(void *p);
char *process_strdup(const char *s);

// Replies.
void S_process_returnbuf(const char *buf, int len);
void S_process_returnstr(const char *s);
void return_int(long v);

// Commands and tokens.
typedef int (*process_handler)(const char *cmd, const char *args);
int S_process_addcmd(const char *name, process_handler h);
int S_process_delcmd(const char *name);
int S_process_callcmd(const char *cmd, const char *args);
int S_process_match(const char *word, const char *const *table, int count);
int S_process_tokenize(const char *text, int *count, char ***tokens);
void S_process_tokenize_free(int count, char **tokens);
char *S_process_xize_name(const char *text);
bool S_isyes(const char *text);
// A decimal integer at the start of the text, read as "%d" reads it (blanks,
// a sign, digits; what follows is left).  One beyond the int range is held at
// the nearest end, with *in_range (when asked for) false.  False when the
// text starts with no number (*v is then 0).
bool S_read_int(const char *text, int *v, bool *in_range = nullptr);
int S_int_of(const char *text);  // the same, 0 for no number

// The X display has ten seconds to answer whenever the helper waits on it:
// at start, while it carries out a command, and while a dialog waits for
// its button (where the display is asked to answer once a second).  A
// display that does not answer in time (a frozen server) ends the helper
// with "Communications error: the X display does not answer", so the engine
// sees the end of its replies instead of waiting for ever.  What the helper
// waits for that is not the display (the user's button, a shell command)
// has no limit: server_deadline_off lifts it for that while.
struct server_deadline {
  unsigned saved;
  server_deadline();
  ~server_deadline();
};
struct server_deadline_off {
  unsigned saved;
  server_deadline_off();
  ~server_deadline_off();
};

// Debugging dump.
void dump_dialog_info(dialog_info *d);
void WidgetTree(Widget w, int depth, void (*fn)(Widget, int) = nullptr);

// Dialogs and widgets.
int process_cmd_dialog(const char *cmd, const char *args);
int process_cmd_widget(const char *cmd, const char *args);
int process_cmd_setval(const char *cmd, const char *args);
widget_info *find_widget_info(int id);
void return_widget_value(widget_info *w);
// A text field's text for the engine: as the engine gave it where the user
// left it alone, typed characters as UTF-8 (Latin-1 in a Latin-1 text).
std::string field_reply(const char *given, const char *field);
void return_field_text(widget_info *w);
void free_widget_info(widget_info *w);
void process_shutdown();

// A label's text as the toolkit's single-byte Latin-1 fonts show it (a
// well-formed UTF-8 character as itself, '?' beyond Latin-1, any other byte
// as its own Latin-1 character).
XmString label_string(const char *text);
