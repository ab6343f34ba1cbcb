/*
 * inspect.cpp — the inspect debugger's prompt, command language and stop
 * decision.
 *
 * A line typed at "d> " is split into tokens (keywords, integers, names,
 * "=" and a lone backslash) and parsed by a small recursive-descent parser,
 * one instruction per line.  An instruction takes effect only once its line
 * has parsed whole.  Instructions that change only the debugger's own state
 * (step, do, complete, resume, mark, unmark, debug.options, help) are done
 * here; the others are handed back to the S side as a command name, an
 * integer argument and string arguments.  The stepping counters set here
 * are consumed by should_stop, which S_dbg_stop asks at every place where
 * instrumented code may halt.
 */
#include "core/evaluator/debug/inspect.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/connections/connection.h"
#include "core/connections/newio.h"
#include "core/evaluator/debug/marks.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"

namespace {

// ---- state -------------------------------------------------------------

long step_counter, complete_fun_flag, complete_loop_ctr, do_counter, do_ix_len, go_frame, echo_on;
// Nonzero makes should_stop halt at a mark whatever else is pending; zero makes it look at marks
// only when no step, do or complete is under way. Set to 1 again by reset_state.
long marks_hard = 1;
long loop_depth_now;  // the depth a loop end left, for complete loop

// The arguments of the current prompt and the answers it gives.
long What, NFrame, Index_len, Resume;
// Borrowed from the caller of S_debugger for the length of one prompt. A null name is replaced
// there, so the messages below can format Fname without a test.
const char *Fname = "";
// Points into the caller's index vector and holds Index_len elements. It is not copied, so it may
// be used only while the prompt that set it is running; mark and unmark without arguments hand it
// to the marks driver.
const long *Index_v;
// The command for the S side. S_debugger presets it to "unset" and keeps prompting until it
// changes or Resume is set, so an instruction that leaves both alone is followed by another
// prompt.
std::string S_Cmd;
long S_Cmd_Iarg;
// The string arguments that go with S_Cmd. They are preset to one placeholder at the start of a
// prompt, which is what the S side receives for a command that assigns none, such as where or up.
std::vector<std::string> S_Cmd_Strargs;

// Set from the environment at the start of a prompt; turns on the parser's trace lines on the
// standard error stream.
bool parse_verbose;

// The longest instruction line the prompt takes (without its newline).
constexpr size_t max_line = 254;

// Looked up again for each piece of output, so the text follows the evaluator's current output
// stream; the plain standard output serves when there is no evaluator or it has no stream of its
// own.
S_newio_FILE *out_stream() {
  if (S_evaluator && S_evaluator->_S_stdout) return S_evaluator->_S_stdout;
  return S_newio_stdout;
}

// The format attribute lets the compiler check the arguments against the format string, which it
// cannot do for a variadic function by itself.
void out(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void out(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  S_newio_vfprintf(out_stream(), fmt, ap);
  va_end(ap);
}

void put_lines(std::initializer_list<const char *> lines) {
  // The text is passed as an argument and not as the format, so a percent sign in a help line
  // prints as it stands.
  for (const char *l : lines) out("%s\n", l);
}

// Clears pending motion and restores the default options, echo off and marks hard. The arguments
// and answers of a prompt are left alone because S_debugger sets them anew for each prompt.
void reset_state() {
  step_counter = complete_fun_flag = complete_loop_ctr = do_counter = do_ix_len = go_frame = 0;
  echo_on = 0;
  marks_hard = 1;
  loop_depth_now = 0;
}

// ---- tokens ------------------------------------------------------------

enum tok_type {
  // T_ values are token classes and K_ values are reserved words. A new instruction needs its word
  // in the keywords table, a case in instruction, one in instruction_keyword so that its errors
  // show its syntax, and texts in pr_syntax and help_one.
  T_END, T_NEWLINE, T_INT, T_NAME, T_BSLASH, T_EQ, T_TRUE, T_FALSE,
  K_ALL, K_AT, K_COMPLETE, K_DEBUG_OPTIONS, K_DO, K_DOWN, K_ECHO, K_ENTER, K_ENTRY, K_EVAL, K_EXIT,
  K_FIND, K_FUNCTION, K_FUNDEF, K_HARD, K_HELP, K_KEYWORDS, K_LOOP, K_MARK, K_MARKS, K_NAMES,
  K_OBJECTS, K_ON_EXIT, K_PRINT, K_QUIT, K_RESUME, K_RETURN_VALUE, K_SHOW, K_SOFT, K_STEP, K_TRACK,
  K_TRACKS, K_UNMARK, K_UNTRACK, K_UP, K_WHERE, K_WITH, K_EDIT, K_DISABLED
};

struct keyword {
  const char *text;
  tok_type type;
};

// Matching is exact and case-sensitive. Several spellings may share one type, as name and names
// do. Since T and F are reserved here, a function with such a name has to be typed in double
// quotes.
const keyword keywords[] = {
    {"all", K_ALL}, {"at", K_AT}, {"complete", K_COMPLETE}, {"debug.options", K_DEBUG_OPTIONS},
    {"do", K_DO}, {"down", K_DOWN}, {"echo", K_ECHO}, {"enter", K_ENTER}, {"entry", K_ENTRY},
    {"eval", K_EVAL}, {"exit", K_EXIT}, {"find", K_FIND}, {"function", K_FUNCTION}, {"fundef", K_FUNDEF},
    {"hard", K_HARD}, {"help", K_HELP}, {"keyword", K_KEYWORDS}, {"keywords", K_KEYWORDS},
    {"loop", K_LOOP}, {"mark", K_MARK}, {"marks", K_MARKS}, {"name", K_NAMES}, {"names", K_NAMES},
    {"objects", K_OBJECTS}, {"on.exit", K_ON_EXIT}, {"print", K_PRINT}, {"quit", K_QUIT},
    {"resume", K_RESUME}, {"return.value", K_RETURN_VALUE}, {"show", K_SHOW}, {"soft", K_SOFT},
    {"step", K_STEP}, {"track", K_TRACK}, {"tracks", K_TRACKS}, {"unmark", K_UNMARK},
    {"untrack", K_UNTRACK}, {"up", K_UP}, {"where", K_WHERE}, {"with", K_WITH}, {"T", T_TRUE},
    {"TRUE", T_TRUE}, {"F", T_FALSE}, {"FALSE", T_FALSE}, {"DisableD_edit", K_EDIT},
    {"DisableD", K_DISABLED},
};

// ival has a meaning only for T_INT. text holds the word as typed for everything but T_NEWLINE and
// T_END, so error messages can quote it.
struct token {
  tok_type type = T_END;
  long ival = 0;
  std::string text;
};

// The lexer over one line (which ends with its newline).
struct lexer {
  std::string line;
  size_t pos = 0;

  // These characters end a word even without blanks around them, so echo=T is read as three
  // tokens: echo, "=" and T. A minus sign or a dot is not among them, which keeps -3 and on.exit
  // whole.
  static bool separator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '=' || c == '\\';
  }

  // Returns the token at pos and moves pos just past it, no further. The parser relies on this:
  // after the word eval or with has been read, the text behind it is still unscanned and
  // rest_of_line can take it raw.
  token next() {
    token t;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) pos++;
    if (pos >= line.size()) return t;  // T_END
    char c = line[pos];
    if (c == '\n') {
      pos++;
      t.type = T_NEWLINE;
      return t;
    }
    if (c == '=') {
      pos++;
      t.type = T_EQ;
      t.text = "=";
      return t;
    }
    if (c == '\\') {
      pos++;
      t.type = T_BSLASH;
      t.text = "\\";
      return t;
    }
    if (c == '"') return quoted();
    size_t start = pos;
    while (pos < line.size() && !separator(line[pos])) pos++;
    t.text = line.substr(start, pos - start);
    // Integers are tested before the keyword table. strtol clamps a number too large for a long to
    // the nearest limit, so a huge count stays huge instead of wrapping round.
    if (is_integer(t.text)) {
      t.type = T_INT;
      t.ival = std::strtol(t.text.c_str(), nullptr, 10);
      return t;
    }
    // A word counts as a name unless the table has it. Quoted text returns earlier through
    // quoted() and skips this lookup, which is how quotes turn a reserved word into a name.
    t.type = T_NAME;
    for (const keyword &k : keywords)
      if (t.text == k.text) t.type = k.type;
    return t;
  }

  // Takes one optional sign followed by at least one digit. A lone "-" is therefore a name, while
  // "-3" is an integer that gets through the parser and is refused later by the instruction's own
  // range check.
  static bool is_integer(const std::string &s) {
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); i++)
      if (s[i] < '0' || s[i] > '9') return false;
    return true;
  }

  // A quoted name: the text up to the next double quote, with escapes.  An
  // unclosed quote ends at the end of the line.
  token quoted() {
    token t;
    t.type = T_NAME;
    pos++;
    while (pos < line.size() && line[pos] != '"' && line[pos] != '\n') {
      char c = line[pos++];
      // A backslash with nothing after it on the line stands for itself, so an escape can never
      // swallow the newline that the parser needs to see.
      if (c != '\\' || pos >= line.size() || line[pos] == '\n') {
        t.text += c;
        continue;
      }
      char e = line[pos];
      // Reads one to three octal digits: \101 gives 1*64 + 0*8 + 1 = 65, the letter A in ASCII.
      // Three digits can reach 511, and the cast then keeps the low eight bits.
      if (e >= '0' && e <= '7') {
        int v = 0;
        for (int k = 0; k < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; k++)
          v = v * 8 + (line[pos++] - '0');
        t.text += static_cast<char>(v);
        continue;
      }
      pos++;
      switch (e) {
        case 'b': t.text += '\b'; break;
        case 'n': t.text += '\n'; break;
        case 'r': t.text += '\r'; break;
        case 't': t.text += '\t'; break;
        // Any other escaped character stands for itself. This is how a double quote or a backslash
        // gets into a name without ending it.
        default: t.text += e; break;
      }
    }
    if (pos < line.size() && line[pos] == '"') pos++;
    return t;
  }

  // The rest of the line, leading blanks and tabs skipped, without its
  // newline; consumed, so the next token is the newline.
  std::string rest_of_line() {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) pos++;
    size_t start = pos;
    while (pos < line.size() && line[pos] != '\n') pos++;
    return line.substr(start, pos - start);
  }
};

// ---- help and syntax texts ----------------------------------------------

void help_all() {
  put_lines({
      " ",
      "         Individual help entries are available for the following.",
      " ",
      "Advance evaluation:                    | Halt evaluation; track functions:",
      "  step - walk through expressions      |   mark, unmark - arrange to stop in a",
      "  do - do expressions atomically       |           function or at an expression",
      "  complete - a loop or function        |   track, untrack - install or change",
      "  resume - continue to next mark       |           function call reporting",
      "  enter - descend into a function call |",
      "  quit - abandon evaluation            | Examine other current frames:",
      "                                       |   up, down",
      "Display:                               |",
      "  where - current calls and expr'n     | Miscellaneous:",
      "  objects - local frame objects        |   eval - Tovan expressions you type in",
      "  show - installed tracks and marks    |   help - syntax and description",
      "  find - location of an Tovan object   |   debug.options - option settings",
      "  return.value - function return value |",
      "  on.exit - scheduled on.exit expr'ns  | Informational help entries:",
      "  fundef - function definition         |   names - when to quote",
      "                                       |   keywords - list of reserved words",
      " ",
  });
}

// Writes the syntax lines of an instruction; false when it has none.
bool pr_syntax(tok_type k) {
  switch (k) {
    case K_COMPLETE: put_lines({"syntax: complete [loop | function]"}); break;
    case K_DO: put_lines({"syntax: do [n]"}); break;
    case K_DOWN: put_lines({"syntax: down [n]"}); break;
    case K_ENTER: put_lines({"syntax: enter"}); break;
    case K_EVAL: put_lines({"syntax: eval ..."}); break;
    case K_FIND: put_lines({"syntax: find name"}); break;
    case K_MARK: put_lines({"syntax: mark name1 [name2 ...] [at entry|exit]", "        mark"}); break;
    case K_OBJECTS: put_lines({"syntax: objects"}); break;
    case K_ON_EXIT: put_lines({"syntax: on.exit"}); break;
    case K_QUIT: put_lines({"syntax: quit"}); break;
    case K_RESUME: put_lines({"syntax: resume"}); break;
    case K_RETURN_VALUE: put_lines({"syntax: return.value"}); break;
    case K_SHOW: put_lines({"syntax: show [tracks] [marks]", "        show all"}); break;
    case K_STEP: put_lines({"syntax: step [n]"}); break;
    case K_TRACK:
      put_lines({"syntax: track name1 [name2 ...] [at entry|exit] [print = T|F] [with ...]"});
      break;
    case K_UNMARK:
      put_lines({"syntax: unmark name1 [name2 ...] [at entry|exit]", "        unmark n1 [n2 ...]",
                 "        unmark all", "        unmark"});
      break;
    case K_UNTRACK: put_lines({"syntax: untrack name1 [name2 ...]"}); break;
    case K_UP: put_lines({"syntax: up [n]"}); break;
    case K_WHERE: put_lines({"syntax: where"}); break;
    case K_FUNDEF: put_lines({"syntax: fundef [name]"}); break;
    case K_DEBUG_OPTIONS: put_lines({"syntax: debug.options  [echo = T|F]  [marks = hard|soft]"}); break;
    default: return false;
  }
  return true;
}

// The syntax and description of one instruction; the overview for a word
// that names none.
void help_one(const token &t) {
  tok_type k = t.type;
  if (k == K_EDIT) return;  // the disabled edit has no syntax lines
  // The order of the tests matters because pr_syntax prints as well as answers. The three
  // informational words are excluded first, since they have a description below but no syntax
  // lines; any other word without syntax, a quoted name included, gets the general help.
  if (k != K_NAMES && k != K_KEYWORDS && k != K_HELP && !pr_syntax(k)) {
    help_all();
    return;
  }
  switch (k) {
    case K_COMPLETE:
      put_lines({"    Evaluates to the end of the smallest for, while or repeat loop",
                 "    that encloses the current expression, or to the end of the function.",
                 "    Without an argument the loop is completed when there is one, else",
                 "    the function.  After completing a function, evaluation stands after",
                 "    its return expression, before its frame goes away."});
      break;
    case K_DO:
      put_lines({"    Evaluates the next n expressions (default 1) at the same level of",
                 "    nesting as the upcoming one, each as a whole.  At the expression",
                 "    for(i in 1:3) { x <- x + i; y <- x }, `do' evaluates the whole loop",
                 "    while `step' would stop inside it.  do neither descends into called",
                 "    functions nor advances past the end of the current one."});
      break;
    case K_DOWN:
    case K_UP:
      put_lines({"    Makes the frame n frames deeper (down) or higher (up) the local frame",
                 "    (default 1).  The expression frame (1) is a legal destination, and for",
                 "    up also the session frame (0), but no frame of the debugger.  After any",
                 "    stop the local frame is that of the stopped function.  objects,",
                 "    return.value, on.exit, find, fundef and eval work in the local frame;",
                 "    mark does not.  There is no need to return to the stopped frame before",
                 "    resuming."});
      break;
    case K_ENTER:
      put_lines({"    Descends into the function called by the next expression and halts",
                 "    before its first expression.  The call must stand alone, in",
                 "    parentheses or on the right of an assignment arrow."});
      break;
    case K_EVAL:
      put_lines({"    Evaluates the rest of the line as Tovan expressions in the local frame,",
                 "    parsed as at the top-level prompt: keywords need no quoting, several",
                 "    expressions may be separated by semicolons, a leading \"!\" is a shell",
                 "    escape, and there are no continuation lines.  Assignments create or",
                 "    replace local objects.  eval recovers from evaluation errors unless an",
                 "    error has already occurred in the inspect session outside eval, after",
                 "    which an error in eval ends the session.  eval sets the error option",
                 "    to its value before the session for its duration."});
      break;
    case K_FIND:
      put_lines({"    Reports in which frame or database the name would be found from the",
                 "    local frame: the local frame, the expression frame 1, the session",
                 "    frame 0, then the search list, without regard to mode."});
      break;
    case K_MARK:
      put_lines({"    With no arguments, marks the current expression of the deepest call.",
                 "    With function names, sets marks at entry (the first expression), at",
                 "    exit (each return expression) or at both (the default).  Marking a",
                 "    function also turns on its entry and exit tracking messages."});
      break;
    case K_OBJECTS: put_lines({"    Prints the names of the objects in the local frame."}); break;
    case K_ON_EXIT: put_lines({"    Displays the on.exit expressions scheduled for the local frame."}); break;
    case K_QUIT:
      put_lines({"    Abandons evaluation and returns to the top-level prompt without",
                 "    completing the inspected expression."});
      break;
    case K_RESUME:
      put_lines({"    Continues to the next mark, or to the end of the inspected expression,",
                 "    where the debugger exits."});
      break;
    case K_RETURN_VALUE:
      put_lines({"    Prints the value the local function will return: a return expression",
                 "    must have been evaluated and its frame still be active.  The value is",
                 "    available as the local name \".ret.val.\", and return.value is the same",
                 "    as \"eval print(.ret.val.)\"; that name may change in later releases."});
      break;
    case K_SHOW:
      put_lines({"    Displays the tracked functions with their tracking specifications and",
                 "    all marks; the default shows everything."});
      break;
    case K_STEP:
      put_lines({"    Evaluates step by step (default 1 step), descending into",
                 "    subexpressions.  At the expression for(i in 1:3) { x <- x + i },",
                 "    `step' stops at x <- x + i each time round.  Loop conditions and if",
                 "    tests are not visited and calls are not stepped into; subexpressions",
                 "    are counted only in tracked, marked or entered functions.  Stepping off",
                 "    the end of a function continues in the caller."});
      break;
    case K_TRACK:
      put_lines({"    Enables tracking of the named functions: a message on entry and exit",
                 "    (print=T; on entry the call and the caller's name).  print=F suppresses",
                 "    the message.  with gives other expressions (with NULL removes them),",
                 "    evaluated in the function's frame at the location.  at restricts the",
                 "    tracking to entry or exit.  A later track changes only the options",
                 "    given."});
      break;
    case K_UNMARK:
      put_lines({"    Clears marks: with no argument the current expression's, or by mark",
                 "    numbers as shown by show, or by function names with an optional at.",
                 "    unmark all clears all marks."});
      break;
    case K_UNTRACK:
      put_lines({"    Removes tracking and the tracking specifications of the named",
                 "    functions, and clears their marks."});
      break;
    case K_WHERE:
      put_lines({"    Displays the current calls with their frame numbers and the next",
                 "    expression, and marks the local frame when it differs.  Frames of the",
                 "    debugger are not hidden.  After an error it reports the message, the",
                 "    function name and the frame number of the error."});
      break;
    case K_FUNDEF:
      put_lines({"    Prints the uninstrumented definition of a function (default the local",
                 "    function): tracked, marked or entered functions run as instrumented",
                 "    copies installed on the expression frame."});
      break;
    case K_NAMES:
      put_lines({"    Input at the \"d>\" prompt is read by the debugger's own parser:",
                 "    keywords, integers and names.  Anything not a keyword or integer is a",
                 "    name.  Double quotes force a name (as in mark \"objects\" at entry) and",
                 "    allow special characters with the escape rules of the language's",
                 "    strings.  The text after eval and after with is not scanned for",
                 "    keywords."});
      break;
    case K_KEYWORDS:
      put_lines({"Reserved words in the inspect debugger:", " ",
                 "    =             F, FALSE        T, TRUE       all           at",
                 "    complete      debug.options   do            down          echo",
                 "    enter         entry           eval          exit          find",
                 "    function      fundef          hard          help          keyword[s]",
                 "    loop          mark[s]         name[s]       objects       on.exit",
                 "    print         quit            resume        return.value  show",
                 "    soft          step            track[s]      unmark        untrack",
                 "    up            where           with", " "});
      break;
    case K_DEBUG_OPTIONS:
      put_lines({"    Changes or displays the debugger's own options (not the global",
                 "    options).  echo=T prints the expressions of functions under debugging",
                 "    before they are evaluated (no entry and exit notices).  marks=hard",
                 "    always halts at a mark; marks=soft only during resume, so marks are",
                 "    hidden during do, complete and a step over a call.  The defaults are",
                 "    echo=F, marks=hard.  Global options are changed with eval options(...)."});
      break;
    case K_HELP: help_all(); break;
    default: break;  // edit: its syntax only
  }
}

void show_dbg_options() { out("echo = %s,  marks = %s\n", echo_on ? "T" : "F", marks_hard ? "hard" : "soft"); }

// Writes to the standard error stream, apart from the debugger's normal output, and shows both the
// stepping state and the integer arguments of the latest prompt.
void globals_dump() {
  S_newio_FILE *e = S_newio_stderr;
  S_newio_fprintf(e, "\nglobals static to parser module, excluding pointers:\n\n");
  S_newio_fprintf(e, "Index_len = %ld, NFrame = %ld, Resume = %ld, What = %ld,\n", Index_len, NFrame, Resume, What);
  S_newio_fprintf(e, "complete_fun_flag = %ld, complete_loop_ctr = %ld, do_counter = %ld,\n", complete_fun_flag,
                  complete_loop_ctr, do_counter);
  S_newio_fprintf(e, "do_ix_len = %ld, echo_on = %ld, go_frame = %ld, marks_hard = %ld,\n", do_ix_len, echo_on,
                  go_frame, marks_hard);
  S_newio_fprintf(e, "step_counter = %ld\n", step_counter);
  S_newio_fprintf(e, "====================\n");
}

// The list has to agree with the in_error calls in instruction: a word named here must not be
// guarded by in_error, and an instruction that gains such a guard must leave the list.
void print_not_available(const char *instruction) {
  out("cannot `%s' in error processing.\n", instruction);
  out("instructions available at this point include:\n");
  out("\tobjects, fundef, where, find, up, down, quit, eval, ");
  out("return.value,\n\ton.exit, help\n");
}

// ---- the parser ----------------------------------------------------------

struct syntax_failure {
  token at;
};

// Keeps exactly one token of lookahead in cur. The methods look at cur to choose a case and call
// advance once it is accepted, so at a failure cur is still the token that did not fit. first
// remembers how the line began, for the choice of syntax lines after an error.
struct parser {
  lexer lx;
  token cur;
  tok_type first = T_END;

  void advance() { cur = lx.next(); }

  [[noreturn]] void fail() { throw syntax_failure{cur}; }

  // Advances only after a match; on a mismatch the unexpected token stays in cur for the message.
  void expect(tok_type t) {
    if (cur.type != t) fail();
    advance();
  }

  // An optional integer; absent means 1.
  long opt_int() {
    if (cur.type != T_INT) return 1;
    long n = cur.ival;
    advance();
    return n;
  }

  // Needs at least one name and stops at the first token that is not one. In "mark f g at exit" it
  // yields f and g and leaves at for at_part; an integer or an unquoted keyword ends the list in
  // the same way.
  std::vector<std::string> names() {
    std::vector<std::string> v;
    if (cur.type != T_NAME) fail();
    while (cur.type == T_NAME) {
      v.push_back(cur.text);
      advance();
    }
    return v;
  }

  // The optional "at entry|exit".
  std::string at_part() {
    if (cur.type != K_AT) return "at.default";
    advance();
    if (cur.type == K_ENTRY) {
      advance();
      return "entry";
    }
    if (cur.type == K_EXIT) {
      advance();
      return "exit";
    }
    fail();
  }

  // Each instruction passes through here or tests for the newline itself before it acts, so
  // trailing words make the line fail with nothing changed. It depends on read_line ending every
  // line with a newline.
  void end_of_line() { expect(T_NEWLINE); }
};

// Sets the command and its integer but not S_Cmd_Strargs, so a command with string arguments must
// assign those as well. Setting S_Cmd also ends the prompt loop in S_debugger.
void to_s(const char *cmd, long iarg = 0) {
  S_Cmd = cmd;
  S_Cmd_Iarg = iarg;
}

// Records the frame that step, do and complete are measured against and ends the prompt with
// evaluation going on. The counters are set by the callers; resume sets none, so it adds no
// stopping condition of its own.
void go_on() {
  go_frame = NFrame;
  Resume = 1;
}

// The value 5 of What is a stop in error processing, where evaluation cannot go on. Callers ask
// only after the whole line has parsed, so a mistyped instruction gets its syntax message there
// too.
bool in_error(const char *instruction) {
  if (What != 5) return false;
  print_not_available(instruction);
  return true;
}

bool at_function_end() { return What == 3 || What == 4; }

// At the end of a function there is nothing left to complete. Setting the flag there would wait
// for an end that this frame has already reached, so the user is told how to leave instead.
void complete_function() {
  if (!at_function_end()) {
    complete_fun_flag = 1;
    go_on();
  } else {
    out("already completed %s, use step or resume to get out\n", Fname);
  }
}

// Asks the loops driver how deep in loops the current place is. The depth becomes the target:
// should_stop halts when a loop end leaves one level less. fall_back is true for a bare complete,
// which turns to the function when there is no loop.
void complete_loop(bool fall_back) {
  long depth = S_dbg_loops_drvr(2, Fname, NFrame);
  if (depth > 0) {
    complete_loop_ctr = depth;
    go_on();
  } else if (fall_back) {
    complete_function();
  } else {
    out("not in or ahead of a loop in %s\n", Fname);
  }
}

// Unexpected-token message of the first error of a line.
void yyerror(const token &t) {
  if (parse_verbose) S_newio_fprintf(S_newio_stderr, "in yyerror, yychar = %d\n", static_cast<int>(t.type));
  switch (t.type) {
    case T_NEWLINE: out("incomplete instruction\n"); break;
    case T_INT: out("integer (%ld) unexpected\n", t.ival); break;
    case T_NAME:
    case T_BSLASH: out("\"%s\" inappropriate/not understood\n", t.text.c_str()); break;
    case T_END: out("inappropriate/not understood\n"); break;
    default: out("keyword \"%s\" unexpected\n", t.text.c_str()); break;
  }
}

// Tells a faulty instruction from a line that does not begin with one. The first gets its syntax
// lines, the second the plain "syntax error" of S_debugger.
bool instruction_keyword(tok_type t) {
  switch (t) {
    case K_COMPLETE: case K_DO: case K_DOWN: case K_ENTER: case K_EVAL: case K_FIND: case K_MARK:
    case K_OBJECTS: case K_ON_EXIT: case K_QUIT: case K_RESUME: case K_RETURN_VALUE: case K_SHOW:
    case K_STEP: case K_TRACK: case K_UNMARK: case K_UNTRACK: case K_UP: case K_WHERE: case K_FUNDEF:
    case K_DEBUG_OPTIONS: case K_HELP: case K_EDIT:
      return true;
    default:
      return false;
  }
}

// Parses one instruction and carries it out.
void instruction(parser &p) {
  token kw = p.cur;
  p.first = kw.type;
  if (kw.type == T_NEWLINE || kw.type == T_END) return;  // an empty line
  // Handled ahead of the common advance below, which would take the first word of the expression
  // as a token and so lose it from the text.
  if (kw.type == K_EVAL) {
    // The rest of the line is the text, not scanned for keywords.
    std::string text = p.lx.rest_of_line();
    // rest_of_line has moved the lexer to the newline, so this fetches the newline for end_of_line
    // to accept.
    p.advance();
    p.end_of_line();
    if (text.empty()) {
      out("nothing to eval\n");
      return;
    }
    to_s("eval");
    S_Cmd_Strargs = {text};
    return;
  }
  p.advance();
  switch (kw.type) {
    case K_COMPLETE: {
      int form = 0;  // 0 default, 1 loop, 2 function
      if (p.cur.type == K_LOOP) form = 1;
      else if (p.cur.type == K_FUNCTION) form = 2;
      if (form) p.advance();
      p.end_of_line();
      if (in_error("complete")) return;
      // A bare complete, form 0, is sent to complete_loop with the fall-back on; "complete loop"
      // goes there with it off and reports when there is no loop.
      if (form == 2) complete_function();
      else complete_loop(form == 0);
      return;
    }
    case K_DO: {
      long n = p.opt_int();
      p.end_of_line();
      if (in_error("do")) return;
      if (n < 1) {
        out("integer argument to `do' must be positive\n");
      } else if (!at_function_end()) {
        do_counter = n;
        // The index length of the current expression is its level of nesting. should_stop counts
        // only places whose index is no longer than this, which makes a whole loop or block one
        // expression for do.
        do_ix_len = Index_len;
        go_on();
      } else {
        out("at end of function %s, cannot do anymore; ", Fname);
        out("use step or resume to get out\n");
      }
      return;
    }
    case K_STEP: {
      long n = p.opt_int();
      p.end_of_line();
      if (in_error("step")) return;
      if (n < 1) {
        out("integer argument to `step' must be positive\n");
      } else {
        step_counter = n;
        go_on();
      }
      return;
    }
    case K_RESUME:
      p.end_of_line();
      if (in_error("resume")) return;
      go_on();
      return;
    case K_DOWN:
    case K_UP: {
      long n = p.opt_int();
      p.end_of_line();
      const char *w = kw.type == K_DOWN ? "down" : "up";
      // These set a command and do not resume, so they work in error processing as well. The S
      // side receives the direction as the command name and n as the integer argument.
      if (n < 1) out("integer argument to `%s' must be positive\n", w);
      else to_s(w, n);
      return;
    }
    case K_DEBUG_OPTIONS: {
      // Each option is a tag bit (256 echo, 512 marks) and its value in bit 0.
      std::vector<long> opts;
      // Values are only collected here and applied after the end of the line. A good option
      // followed by a bad one, as in "echo=T marks=x", therefore changes nothing.
      while (p.cur.type == K_ECHO || p.cur.type == K_MARKS) {
        bool echo = p.cur.type == K_ECHO;
        p.advance();
        p.expect(T_EQ);
        if (echo && (p.cur.type == T_TRUE || p.cur.type == T_FALSE)) {
          opts.push_back(256 | (p.cur.type == T_TRUE ? 1 : 0));
        } else if (!echo && (p.cur.type == K_HARD || p.cur.type == K_SOFT)) {
          opts.push_back(512 | (p.cur.type == K_HARD ? 1 : 0));
        } else {
          p.fail();
        }
        p.advance();
      }
      p.end_of_line();
      if (opts.empty()) {
        show_dbg_options();
        return;
      }
      bool echo_given = false;
      for (size_t i = 0; i < opts.size(); i++) {
        if (parse_verbose)
          S_newio_fprintf(S_newio_stderr, "set_dbg_options: arg %d = %#08x\n", static_cast<int>(i + 1),
                          static_cast<unsigned>(opts[i]));
        // Applied in the order typed, so a repeated option takes its last value. "echo=T
        // marks=soft" arrives as 257 and 512: 257 has the bit 256 and sets echo_on to 1, 512 lacks
        // it and sets marks_hard to 0.
        if (opts[i] & 256) {
          echo_on = opts[i] & 1;
          echo_given = true;
        } else {
          marks_hard = opts[i] & 1;
        }
      }
      // Echo also concerns the S side, so its new value is handed back and the prompt ends. A
      // change of marks alone is complete here, and the next prompt follows at once.
      if (echo_given) to_s("debug.options", echo_on);
      return;
    }
    case K_ENTER:
      p.end_of_line();
      if (in_error("enter")) return;
      to_s("enter");
      return;
    case K_FIND: {
      if (p.cur.type != T_NAME) p.fail();
      std::string name = p.cur.text;
      p.advance();
      p.end_of_line();
      to_s("find");
      S_Cmd_Strargs = {name};
      return;
    }
    case K_FUNDEF: {
      std::string name;
      if (p.cur.type == T_NAME) {
        name = p.cur.text;
        p.advance();
      }
      p.end_of_line();
      to_s("fundef");
      S_Cmd_Strargs = {name};
      return;
    }
    case K_MARK:
    case K_UNMARK: {
      bool mark = kw.type == K_MARK;
      const char *w = mark ? "mark" : "unmark";
      // Without arguments the mark belongs to the current expression, which this side knows from
      // Fname and the index, so the driver is called directly and no command is set. With names
      // the work goes to the S side further down.
      if (p.cur.type == T_NEWLINE) {
        p.advance();
        if (in_error(w)) return;
        // The driver's answer is read differently for the two requests: 1 from a mark means that
        // it was there before, 0 from an unmark means that there was none to clear.
        int r = S_dbg_marks_drvr(mark ? 2 : 3, Fname, Index_len, Index_v);
        if (mark && r == 1) out("already marked\n");
        if (!mark && r == 0) out("present location not marked\n");
        return;
      }
      if (!mark && p.cur.type == K_ALL) {
        p.advance();
        p.end_of_line();
        if (in_error(w)) return;
        S_dbg_marks_drvr(6, "", 0, nullptr);
        return;
      }
      // Numbers and names cannot be mixed: after the first integer only integers are taken, and a
      // name behind them fails at end_of_line. The numbers are those that show prints.
      if (!mark && p.cur.type == T_INT) {
        std::vector<long> nos;
        while (p.cur.type == T_INT) {
          nos.push_back(p.cur.ival);
          p.advance();
        }
        p.end_of_line();
        if (in_error(w)) return;
        S_dbg_marks_drvr(4, "", static_cast<long>(nos.size()), nos.data());
        return;
      }
      std::vector<std::string> v = p.names();
      std::string at = p.at_part();
      p.end_of_line();
      if (in_error(w)) return;
      to_s(w);
      // The names vary in number, so what follows them has a fixed place counted from the end: the
      // location is the last string.
      v.push_back("");
      v.push_back(at);
      S_Cmd_Strargs = v;
      return;
    }
    case K_TRACK: {
      std::vector<std::string> v = p.names();
      std::string at = p.at_part();
      std::string print = "print.default";
      if (p.cur.type == K_PRINT) {
        p.advance();
        p.expect(T_EQ);
        if (p.cur.type == T_TRUE) print = "TRUE";
        else if (p.cur.type == T_FALSE) print = "FALSE";
        else p.fail();
        p.advance();
      }
      std::string with = "default.expression";
      if (p.cur.type == K_WITH) {
        // cur is the word with, and the lexer stands just behind it, so the rest of the line is
        // taken unscanned. It must therefore be the last part of the instruction; a print= typed
        // after it becomes part of the expression text.
        with = p.lx.rest_of_line();
        // A with that has no text is passed as one blank, which keeps it distinct from
        // "default.expression", the value for no with at all.
        if (with.empty()) with = " ";
        p.advance();
      }
      p.end_of_line();
      if (in_error("track")) return;
      to_s("track");
      // As for mark, the tail has fixed places: the last three strings are location, print and
      // expression. "track f at entry print=T" ends in "entry", "TRUE", "default.expression".
      v.push_back("");
      v.push_back(at);
      v.push_back(print);
      v.push_back(with);
      S_Cmd_Strargs = v;
      return;
    }
    case K_UNTRACK: {
      std::vector<std::string> v = p.names();
      p.end_of_line();
      if (in_error("untrack")) return;
      to_s("untrack");
      S_Cmd_Strargs = v;
      return;
    }
    case K_SHOW: {
      std::vector<std::string> items;
      if (p.cur.type == K_ALL) {
        p.advance();
      } else {
        // Singular and plural are both accepted and sent on as the plural, in the order typed. A
        // bare show becomes "all", while "show all marks" is refused because all has to stand
        // alone.
        while (p.cur.type == K_MARK || p.cur.type == K_MARKS || p.cur.type == K_TRACK || p.cur.type == K_TRACKS) {
          items.push_back(p.cur.type == K_MARK || p.cur.type == K_MARKS ? "marks" : "tracks");
          p.advance();
        }
      }
      p.end_of_line();
      if (items.empty()) items.push_back("all");
      to_s("show");
      S_Cmd_Strargs = items;
      return;
    }
    case K_OBJECTS:
    case K_ON_EXIT:
    case K_QUIT:
    case K_RETURN_VALUE:
    case K_WHERE:
      p.end_of_line();
      // The typed word is itself the command name, which works because each of these keywords has
      // a single spelling in the table.
      to_s(kw.text.c_str());
      return;
    case K_HELP: {
      if (p.cur.type == T_NEWLINE) {
        p.advance();
        help_all();
        return;
      }
      token arg = p.cur;
      p.advance();
      p.end_of_line();
      help_one(arg);
      return;
    }
    case K_EDIT: {
      // The lexer knows this instruction only as DisableD_edit, and the name must be followed by
      // DisableD. A plain "edit" is an ordinary name and ends as a syntax error.
      if (p.cur.type != T_NAME) p.fail();
      std::string name = p.cur.text;
      p.advance();
      p.expect(K_DISABLED);
      p.end_of_line();
      to_s("edit");
      S_Cmd_Strargs = {name};
      return;
    }
    default:
      // Not an instruction: the keyword, name or integer that begins the
      // line is the unexpected token.
      p.cur = kw;
      p.fail();
  }
}

// Parses a line; false when it could not be parsed at all.
bool parse_line(const std::string &line) {
  parser p;
  p.lx.line = line;
  p.advance();
  try {
    instruction(p);
    return true;
  } catch (const syntax_failure &f) {
    yyerror(f.at);
    if (p.first == K_HELP) {
      help_all();
      return true;
    }
    if (instruction_keyword(p.first)) {
      pr_syntax(p.first);
      return true;
    }
    if (parse_verbose) S_newio_fprintf(S_newio_stderr, "yywrap called\n");
    return false;
  }
}

// Reads one line from the standard input with its newline.  0 at end of
// input.  A line longer than the prompt takes is read to its end and
// dropped with a warning, so that its tail is never run as an instruction.
int read_line(std::string &line) {
  line.clear();
  // An int and not a char, so that the end-of-input value -1 stays distinct from every byte that
  // can be read.
  int c;
  bool any = false;
  while ((c = S_newio_getc(S_newio_stdin)) != -1) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!any) return 0;
  // a line of a script saved with CR LF line ends, read as the others are
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > max_line) {
    out("warning: instruction line longer than %d characters ignored\n", static_cast<int>(max_line));
    line.clear();
  }
  line += '\n';
  return 1;
}

bool stdin_is_terminal() {
  int fd = S_newio_fileno(S_newio_stdin);
  return fd >= 0 && isatty(fd);
}

// The stop decision.
bool should_stop(long what, const char *fname, long nframe, const long *index, long index_len) {
  // The loops driver is told of these places before any return below. Its depth must follow the
  // loops whether or not evaluation halts here, or a later "complete loop" would aim at a wrong
  // level.
  if (what == 1) S_dbg_loops_drvr(3, fname, nframe);
  else if (what == 2) loop_depth_now = S_dbg_loops_drvr(4, fname, nframe);
  if (marks_hard && S_dbg_marks_drvr(7, fname, index_len, index)) {
    // A hard mark cancels the pending motion, so what is left of a "step 10" does not run on after
    // the user resumes from the mark.
    step_counter = do_counter = complete_loop_ctr = complete_fun_flag = 0;
    return true;
  }
  // Places in frames above go_frame, that is in called functions, are not counted, which steps
  // over calls; those in go_frame and its callers are. With "step 3" in frame 4, visits in frame 5
  // leave the counter at 3, and the third visit in frame 4 or lower brings it to 0 and halts.
  if (go_frame >= nframe && step_counter > 0) return --step_counter == 0;
  if (nframe == go_frame) {
    if (complete_fun_flag) {
      if (what != 3) return false;
      complete_fun_flag = 0;
      return true;
    }
    if (complete_loop_ctr) {
      // With two nested loops and "complete loop" given in the inner one the target is 2. The end
      // of the inner loop leaves depth 1 = 2 - 1 and halts; the end of a third loop inside it
      // leaves 2 and is passed over.
      if (what != 2 || loop_depth_now != complete_loop_ctr - 1) return false;
      complete_loop_ctr = 0;
      return true;
    }
    if (do_counter) {
      // The length is tested first, so deeper expressions do not use up the count. After "do 2" at
      // index length 1, places of length 3 are ignored, the first of length 1 brings the counter
      // to 1 and the second halts.
      if (index_len <= do_ix_len && --do_counter == 0) return true;
      // The end of the function halts do even when the count is not used up, because do does not
      // go on into the caller.
      if (what == 3 || what == 4) {
        do_counter = 0;
        return true;
      }
      return false;
    }
  }
  // Reached with a motion pending when this place lies in a frame the motion does not watch, for
  // instance inside a function called by the expression being stepped over. Soft marks are passed
  // over there and count again once nothing is pending.
  bool active = step_counter > 0 || do_counter > 0 || complete_loop_ctr > 0 || complete_fun_flag;
  if (!marks_hard && !active) return S_dbg_marks_drvr(7, fname, index_len, index) != 0;
  return false;
}

const long *as_longs(const s_int *v) { return reinterpret_cast<const long *>(v); }
// as_longs only reinterprets the pointer, so the index could not be read correctly if the two
// types differed in size.
static_assert(sizeof(s_int) == sizeof(long), "S integers are longs");

}  // namespace

// Runs one prompt until an instruction resumes evaluation or names a command for the S side. On a
// resume *resume is 1 and the command arguments are left as they came in; otherwise it is 0 and
// both are filled. The string arguments stay in S_Cmd_Strargs, where call_S_debugger collects them
// before the next prompt replaces them.
void S_debugger(s_int *what, char **fname, s_int *nframe, s_int *index, s_int *index_len, s_int *resume,
                char **S_cmd, s_int *S_cmd_iarg) {
  const char *v = std::getenv("S_DEBUGGER_PARSE_VERBOSE");
  // Counts as on when the variable is set and not empty, whatever its text.
  parse_verbose = v && *v;
  S_Cmd_Strargs = {"<no args>"};
  Resume = 0;
  S_Cmd = "unset";
  S_Cmd_Iarg = 0;
  What = *what;
  Fname = fname && *fname ? *fname : "";
  NFrame = *nframe;
  Index_v = as_longs(index);
  Index_len = *index_len;
  std::string line;
  for (;;) {
    command_prompt("d> ", out_stream());
    if (!read_line(line)) {
      S_newio_clearerr(S_newio_stdin);
      // An interrupt (Ctrl-C) at the prompt is no end of input: it abandons
      // the evaluation under the debugger, as it would any other, and the
      // top-level prompt comes back.
      if (SignalPending) process_signal();
      out("end-of-file ignored; use `quit' to quit\n");
      // Nothing more can come from a file or pipe: prompting again would
      // loop for ever, so the debugger quits as it would at a terminal
      // once the user typed quit.
      if (!stdin_is_terminal()) {
        S_Cmd = "quit";
        break;
      }
      continue;
    }
    if (!parse_line(line)) {
      out("syntax error\n");
      continue;
    }
    // Blank lines, help, faulty instructions and those completed here leave both untouched, so the
    // user is asked again.
    if (Resume || S_Cmd != "unset") break;
  }
  S_newio_fflush(out_stream());
  *resume = Resume ? 1 : 0;
  if (!Resume) {
    s_evaluator *ev = S_evaluator;
    size_t n = S_Cmd.size() + 1;
    // The name is copied into evaluator storage because S_Cmd is overwritten at the next prompt,
    // while the caller keeps the pointer.
    char *s = static_cast<char *>(S_alloc(static_cast<long>(n), 1, ev));
    std::memcpy(s, S_Cmd.c_str(), n);
    *S_cmd = s;
    *S_cmd_iarg = S_Cmd_Iarg;
  }
}

// The entry point from S code: it checks the argument objects, runs the prompt and packs the nine
// arguments into a list. The ninth argument is not read; its place in the list is taken by the
// string arguments of the command.
s_object *call_S_debugger(s_object *what, s_object *fname, s_object *nframe, s_object *index, s_object *index_len,
                          s_object *resume, s_object *S_cmd, s_object *S_cmd_iarg, s_object *) {
  s_evaluator *ev = S_evaluator;
  const char *int_msg = "Problem extracting integer data in c function call_S_debugger";
  const char *chr_msg = "Problem extracting character data in c function call_S_debugger";
  // Logical vectors pass as integers because both are read through value.Long. The code after
  // these checks reads element 0 without further tests, so it relies on Recover not coming back.
  for (s_object *o : {what, nframe, index_len, S_cmd_iarg})
    if (!o || (o->mode != S_MODE_INTEGER && o->mode != S_MODE_LOGICAL) || o->length < 1) Recover(int_msg, o, ev);
  // Only the mode is checked, not the length: an index may be empty as long as index_len says 0.
  if (!index || (index->mode != S_MODE_INTEGER && index->mode != S_MODE_LOGICAL)) Recover(int_msg, index, ev);
  if (!resume || (resume->mode != S_MODE_LOGICAL && resume->mode != S_MODE_INTEGER) || resume->length < 1)
    Recover(int_msg, resume, ev);
  for (s_object *o : {fname, S_cmd})
    if (!o || o->mode != S_MODE_CHARACTER || o->length < 1) Recover(chr_msg, o, ev);
  // The index length cannot claim more elements than the index has.
  if (index_len->value.Long[0] < 0 || index_len->value.Long[0] > index->length)
    Recover(int_msg, index_len, ev);
  s_int res = 0;
  // Starts as the caller's own string and integer, which are returned unchanged when the user
  // resumes, since S_debugger then writes neither.
  char *cmd = S_cmd->value.Char[0];
  s_int iarg = S_cmd_iarg->value.Long[0];
  S_debugger(what->value.Long, fname->value.Char, nframe->value.Long, index->value.Long, index_len->value.Long,
             &res, &cmd, &iarg);
  // The answers go into new objects: the ones passed in may be constants
  // of the calling function's body.
  s_object *cmd_obj = alcvec(S_MODE_CHARACTER, 1, ev);
  cmd_obj->value.Char[0] = cmd;
  s_object *iarg_obj = S_INTEGER_VECTOR(iarg, ev);
  std::vector<char *> args;
  for (const std::string &s : S_Cmd_Strargs) {
    // S_create_string_vec stores the pointers it is given, so each string is first copied into
    // evaluator storage. The std::string behind it is gone after the next prompt.
    char *c = static_cast<char *>(S_alloc(static_cast<long>(s.size() + 1), 1, ev));
    std::memcpy(c, s.c_str(), s.size() + 1);
    args.push_back(c);
  }
  s_object *r = alcvec(S_MODE_LIST, 9, ev);
  r->value.tree[0] = what;
  r->value.tree[1] = fname;
  r->value.tree[2] = nframe;
  r->value.tree[3] = index;
  r->value.tree[4] = index_len;
  r->value.tree[5] = S_LOGICAL_VECTOR(res, ev);
  r->value.tree[6] = cmd_obj;
  r->value.tree[7] = iarg_obj;
  r->value.tree[8] = S_create_string_vec(args.data(), static_cast<long>(args.size()), ev);
  return r;
}

// The answer is reversed for the caller: 0 means halt and open the prompt, 1 means go on. A
// negative index length is taken as 0.
void S_dbg_stop(s_int *what, char **fname, s_int *nframe, s_int *index, s_int *index_len, s_int *resume) {
  long len = *index_len < 0 ? 0 : *index_len;
  *resume = should_stop(*what, fname && *fname ? *fname : "", *nframe, as_longs(index), len) ? 0 : 1;
}

// Sets a step from outside the prompt: with n = 1 the next place visited in frame gframe or a
// lower one halts. The other counters are left as they are.
void S_dbg_set_step_ctr(s_int *n, s_int *gframe) {
  step_counter = *n;
  go_frame = *gframe;
}

// Tells the loops driver that the function in this frame is finished; the stepping counters are
// not touched.
void S_dbg_funexit(char **fname, s_int *nframe) { S_dbg_loops_drvr(5, fname && *fname ? *fname : "", *nframe); }

// Starts a session afresh: the marks driver and the loops driver are reset together with the
// stepping state, so no mark or loop depth of an earlier session can decide a stop.
void S_dbg_init(void) {
  S_dbg_marks_drvr(1, "", 0, nullptr);
  S_dbg_loops_drvr(1, "", 0);
  reset_state();
}

void S_dbg_state_dump(void) {
  // Pending normal output is written first, so that it comes before the dump, which goes to
  // another stream.
  S_newio_fflush(out_stream());
  globals_dump();
  S_dbg_marks_drvr(9, "", 0, nullptr);
  S_dbg_loops_drvr(6, "", 0);
}

// The vector takes the pointers and not the characters, so the strings must live at least as long
// as the vector.
s_object *S_create_string_vec(char **what, long length, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, length, ev);
  for (long i = 0; i < length; i++) v->value.Char[i] = what[i];
  return v;
}

// The values are copied, so the caller may reuse its array afterwards.
s_object *S_create_long_vec(s_int *what, long length, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_INTEGER, length, ev);
  for (long i = 0; i < length; i++) v->value.Long[i] = what[i];
  return v;
}
