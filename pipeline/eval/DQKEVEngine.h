// The bridge's side of the engine: the error guard that keeps an engine
// error inside the bridge, the temporary frame around a node's work, the
// calls the bridge builds and evaluates, and small constructors and
// readers of engine vectors.  Every routine whose name starts with `ev`
// must run inside `DQKEVguard::run` (or within an S call that reaches the
// bridge), since the engine may raise an error in it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct s_object;
struct s_evaluator;

namespace dqkev {

// The S integer NA (integers and logicals are 64-bit).
constexpr int64_t kIntNA = 0x7fffffff7fffffffLL;
// Kit and S day origins differ by 3653 days.
constexpr int64_t kDayOffset = 3653;
constexpr int64_t kMsPerDay = 86400000LL;

s_evaluator *evaluator();

// Runs `body` with the frame current now as its recovery point: an engine
// error raised in `body` has been reported by the engine on its error
// output, the frames above are cleared, and the result is false.  Any
// other exception also gives false.  The evaluator's restart state, frame
// and expression depth are restored on every path.
bool guarded(const std::function<void()> &body);

// An interrupt (Ctrl-C) that a guarded evaluation stopped: it ends the
// pipeline's run, and the call from S that started the run raises it
// again at the prompt once the kit has returned (takeInterrupt).
bool interruptPending();
[[noreturn]] void raiseTakenInterrupt();
bool takeInterrupt();

// A temporary frame for one node operation; `opened` is set when the
// evaluation had to be opened for it (and so is closed with the frame).
bool openTempFrame(bool &opened);
bool closeTempFrame(bool opened);

// Constructors (engine storage of the current frame).
s_object *chr(const char *text);
char *copyText(const char *text);   // a copy in engine storage
s_object *newNumericScalar(double x);
double numericNA();
s_object *newIntegerScalar(int64_t n);
s_object *newLogicalScalar(int64_t v);
s_object *vec(int mode, long n);
// The engine's interned copy of a name.
const char *internName(const char *text);
s_object *nameObject(const char *name);

// A call of the named S function (or of a function object) with the given
// arguments; a null argument name means unnamed.  Each argument is passed
// as a fresh header sharing the value's data.
using Arg = std::pair<const char *, s_object *>;
s_object *makeCall(const char *fn, std::initializer_list<Arg> args);
s_object *makeCallFn(s_object *fn, std::initializer_list<Arg> args);
// Evaluates in the current frame.
s_object *evalHere(s_object *call);
// Parses text into expressions and evaluates them (the value of the last).
s_object *parseAndEval(const char *text);
void parseOnly(const char *text);
// The transform called with `arg` as its one argument: by the name `text`
// when byName, else `text` evaluated to a function first (nothing is called
// when that gives no function).  Guarded: null on an engine error.
s_object *callTransform(bool byName, const char *text, s_object *arg);

// Readers.
bool isNullObject(const s_object *x);
long objectLength(const s_object *x);
int modeOf(const s_object *x);
s_object *element(const s_object *list, long i);
const char *stringAt(const s_object *x, long i);   // null past the end
s_object *coerceToClass(s_object *x, const char *className);
// The value as a plain vector of the mode (itself when it has it; integers,
// logicals and numbers converted directly; else S's as(x, className)); null
// when that gives another mode.
s_object *asMode(s_object *x, int mode, const char *className);
// A list of the values under the names (a null name: no name).
s_object *namedList(const std::vector<std::pair<std::string, s_object *>> &elements);
// The first element of a list under the name (header names, or the names
// attribute of a list that has one), or null.
s_object *getListElement(s_object *list, const char *name);
bool hasListElement(s_object *list, const char *name);
// Whether both are lists and every name of a's elements other than "temp"
// names an element of b (a list without elements: true; one whose elements
// have no names: false).
bool listNamesContained(s_object *a, s_object *b);

// Accessors for nodes and for C++ code linking the bridge: C++ functions
// exported from the library, not routines for S's .Call (so they stay out
// of the engine's table of compiled routines).  The number of
// rows of a data frame (S's nrow as a whole number, else the number of its
// row names): 0 for a null frame or an engine error.  Guarded.
[[gnu::visibility("default")]] long dataFrameRowCount(s_object *frame);
// The column names of a data frame (S's names, as character): null for a
// null frame or an engine error.  Guarded.
[[gnu::visibility("default")]] s_object *dataFrameColumnNames(s_object *frame);
// Grows the list by one element: a new header sharing obj's data (counted
// as one more reference), named `name` when that is not empty.
[[gnu::visibility("default")]] void appendListElement(s_object *list, s_object *obj, const char *name);

}  // namespace dqkev
