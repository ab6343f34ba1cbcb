// Reading the argument list of a hazard-regression fit into the plain
// records the fitting code works on: one record per covariate, the
// response with its truncation, the data set and the settings of the fit.
// Input vectors are used in place wherever no conversion is needed; every
// new array is zero-filled in the engine's current storage frame.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "glmx/hare/hare_data.h"
#include "glmx/hare/hare_fit.h"
#include "core/builtins/na.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"

namespace {

// The storage belongs to the engine's current frame, so nothing here frees it, and a record that
// must outlive that frame would need its own copy.
template <class T>
T *zeroed(long n) {
  // A count below one is raised to one, so an empty input still yields a valid pointer. With no
  // covariates, for example, the array of covariate pointers gets one unused null slot.
  if (n < 1) n = 1;
  return static_cast<T *>(S_alloc(n, static_cast<int>(sizeof(T)), S_evaluator));
}

// Null text becomes an empty string, so the result can be compared and printed without a null
// check. The extra byte holds the terminator that strcpy writes.
char *copyText(const char *text) {
  if (text == nullptr) text = "";
  char *s = zeroed<char>(static_cast<long>(std::strlen(text)) + 1);
  std::strcpy(s, text);
  return s;
}

// A message with one name in it, kept for the error that carries it.
const char *withName(const char *fmt, const char *name) {
  // The single static buffer is overwritten by the next call, so a message has to be used before
  // another is built. Text beyond 511 characters is cut off.
  static char buf[512];
  std::snprintf(buf, sizeof buf, fmt, name != nullptr ? name : "");
  return buf;
}

// A null object or one without a name simply does not match, which lets the callers test list
// elements without checking them first.
bool named(const s_object *x, const char *name) {
  return x != nullptr && x->name != nullptr && std::strcmp(x->name, name) == 0;
}

// Integers and logicals are both read through value.Long, so the two modes share the same
// conversion paths.
bool isIntegral(const s_object *x) {
  return x->mode == S_MODE_INTEGER || x->mode == S_MODE_LOGICAL;
}

// An integer or logical element as a double; its NA stays NA (as a
// number it was 9223372034707292159, which every check took for a time).
double integralValue(s_int v) { return v == S_integer_NA ? dNA : static_cast<double>(v); }

// A copy of the header whose data are the values converted to double.
s_object *asDoubleCopy(s_object *x) {
  // The values go into a new vector, leaving the caller's object as it was. Only the name pointer
  // is shared with it.
  s_object *h = alcvec(S_MODE_NUMERIC, x->length, S_evaluator);
  for (long i = 0; i < x->length; i++) h->value.Double[i] = integralValue(x->value.Long[i]);
  h->name = x->name;
  return h;
}

// Values of a numeric component as doubles: in place when double, a new
// array when integer.
double *doubleValues(s_object *x) {
  // A double vector is returned as the input's own storage, so writing through the result would
  // change the argument itself.
  if (x->mode == S_MODE_NUMERIC) return x->value.Double;
  double *d = zeroed<double>(x->length);
  if (isIntegral(x))
    for (long i = 0; i < x->length; i++) d[i] = integralValue(x->value.Long[i]);
  else
    throw glmxError("HARE internal error");
  return d;
}

// Integer and logical data are returned in place, which relies on s_int having the size and layout
// of long. Double data go into a new array and lose their fraction, so 2.9 becomes 2.
long *longValues(s_object *x) {
  if (isIntegral(x)) return reinterpret_cast<long *>(x->value.Long);
  long *d = zeroed<long>(x->length);
  if (x->mode == S_MODE_NUMERIC)
    for (long i = 0; i < x->length; i++) d[i] = static_cast<long>(x->value.Double[i]);
  else
    throw glmxError("HARE internal error");
  return d;
}

// The first element of a settings component, read by its mode.
bool firstLong(const s_object *x, long *out) {
  // On failure the output is left untouched. readStructureComponent uses this to keep a default
  // when a setting is empty or of another mode, while getStepControl turns the same result into an
  // error.
  if (x == nullptr || x->length < 1) return false;
  if (isIntegral(x)) {
    *out = x->value.Long[0];
    return true;
  }
  if (x->mode == S_MODE_NUMERIC) {
    *out = static_cast<long>(x->value.Double[0]);
    return true;
  }
  return false;
}

// Works as firstLong does but keeps fractions. An integer is accepted too, so a penalty given as
// 3L is read as 3.0.
bool firstDouble(const s_object *x, double *out) {
  if (x == nullptr || x->length < 1) return false;
  if (isIntegral(x)) {
    *out = static_cast<double>(x->value.Long[0]);
    return true;
  }
  if (x->mode == S_MODE_NUMERIC) {
    *out = x->value.Double[0];
    return true;
  }
  return false;
}

// One series entry per element of a list of per-case vectors.
void readCaseSeries(s_object *list, HareDataVector *v) {
  long n = list->length;
  v->caseData = zeroed<HareSeries>(n);
  // An empty or null element gives a null node, and its zero-filled entry then stands as a series
  // of count 0. Vectors of lengths 4, 0 and 2 give counts 4, 0 and 2. Double vectors are
  // referenced in place.
  for (long i = 0; i < n; i++) {
    s_object *d = getDoubleDataNode(list->value.tree[i], ".Data", S_MODE_NUMERIC);
    if (d != nullptr) {
      v->caseData[i].count = d->length;
      v->caseData[i].values = d->value.Double;
    }
  }
  // For a series covariate this is the number of cases, not of values; the number of values in
  // each case is in its own count.
  v->nValues = n;
  v->timeDependent = 1;
}

// Used where a series arrives without components that could state its spline type and order. A
// covariate structure whose .Data is a list does not pass through here and takes these settings
// from its other components.
void markSeries(HareDataVector *v) {
  v->time = 0;
  v->stype = copyText("ps");
  v->order = 4;
}

// Components are matched by name, so their order does not matter, and a name not listed here is
// ignored. Each one overwrites just its own fields, leaving the defaults of getDataVector for
// whatever is absent.
void readStructureComponent(s_object *c, HareDataVector *v) {
  long k = 0;
  if (named(c, ".Data")) {
    // Integers are converted into a new array, doubles are used in place, and a list is taken as
    // one series per case, which also marks the covariate as time dependent. Other modes are
    // refused.
    if (c->mode == S_MODE_INTEGER) {
      v->data = doubleValues(c);
      v->nValues = c->length;
    } else if (c->mode == S_MODE_NUMERIC) {
      v->data = c->value.Double;
      v->nValues = c->length;
    } else if (c->mode == S_MODE_LIST) {
      readCaseSeries(c, v);
    } else {
      throw glmxError("HARE internal error");
    }
  } else if (named(c, "order")) {
    if (firstLong(c, &k)) v->order = k;
  } else if (named(c, "interpOrder")) {
    if (firstLong(c, &k)) v->interpOrder = k;
    // The test also runs when no value could be read; the default of 2 then passes it.
    if (v->interpOrder != 2 && v->interpOrder != 4)
      throw glmxError(withName("the interpolation order (interpOrder) of covariate %s must be 2 or 4", v->name));
  } else if (named(c, "interactions")) {
    if (firstLong(c, &k)) v->interactions = k;
  } else if (named(c, "maxknots")) {
    if (firstLong(c, &k)) v->maxKnots = k;
  } else if (named(c, "nBasis")) {
    if (firstLong(c, &k)) v->nBasis = k;
    if (v->nBasis < 0) throw glmxError(withName("the number of basis functions of covariate %s is negative", v->name));
  } else if (named(c, "groupId")) {
    if (firstLong(c, &k)) v->groupId = k;
  } else if (named(c, "tail")) {
    if (firstLong(c, &k)) v->tail = static_cast<int>(k);
  } else if (named(c, "ordered")) {
    if (firstLong(c, &k)) v->ordered = static_cast<int>(k);
  } else if (named(c, "time")) {
    if (firstLong(c, &k)) v->time = static_cast<int>(k);
  } else if (named(c, "linearLevel")) {
    if (firstLong(c, &k)) v->linearLevel = k == 0 ? 1 : k;
    // (a linear term is removable at level 1 and kept at level 0; any other
    // level could neither be kept nor removed, and stepping would not end)
    if (v->linearLevel != 0 && v->linearLevel != 1)
      throw glmxError(withName("the linearLevel of covariate %s must be 0 or 1", v->name));
  } else if (named(c, "stype")) {
    if (c->mode == S_MODE_CHARACTER && c->length > 0) v->stype = c->value.Char[0];
  } else if (named(c, "knots")) {
    // An empty component gives a count of 0 and a null pointer, the same state as when no knots
    // were supplied.
    v->nKnots = c->length;
    v->knots = c->length > 0 ? doubleValues(c) : nullptr;
  } else if (named(c, "knotsLevel") || named(c, "igLevel")) {
    // Both names fill the same two fields, so if a structure carries both, the later component
    // wins.
    v->nLevel = c->length;
    v->level = c->length > 0 ? longValues(c) : nullptr;
  } else if (named(c, "knotList")) {
    // The record is created only for a non-empty list, so a null knotList means that none was
    // given.
    if (c->length > 0) {
      v->knotList = zeroed<HareSeries>(1);
      v->knotList->count = c->length;
      v->knotList->values = doubleValues(c);
    }
  } else if (named(c, "initialGroups")) {
    // The object is kept as it came, without conversion or checking at this point.
    v->initialGroups = c;
  }
}

// The rows, columns and values of a "Surv" matrix, or false without
// dimensions.
bool survMatrix(s_object *x, long *rows, long *cols, double **values) {
  if (x == nullptr || x->mode != S_MODE_STRUCTURE) return false;
  s_object *dim = nullptr;
  for (long i = 0; i < x->length; i++)
    if (named(x->value.tree[i], ".Dim")) dim = x->value.tree[i];
  // Only the first two dimensions are read, as rows and columns.
  if (dim == nullptr || dim->length < 2) return false;
  long *d = longValues(dim);
  // This lookup examines the first component alone, so .Data must come first in the structure,
  // whereas .Dim may stand anywhere.
  s_object *data = getDoubleDataNode(x, ".Data", S_MODE_NUMERIC);
  // The matrix is stored by columns, with row i of column c at i + c * rows. Five rows and three
  // columns therefore need at least 15 values. Zero rows pass here and are refused by getSurvData.
  if (data == nullptr || d[0] < 0 || d[1] < 2 || d[1] > 3 || data->length < d[0] * d[1])
    return false;
  *rows = d[0];
  *cols = d[1];
  *values = data->value.Double;
  return true;
}

// Argument i of the list, or null past its end.
s_object *argument(s_object *arguments, long i) {
  // A short argument list reads as if its trailing arguments were null, leaving getHareData to
  // decide whether each is optional or required.
  return i < arguments->length ? arguments->value.tree[i] : nullptr;
}

}  // namespace

// Returns a vector of the requested mode, or null for an empty node, which callers take as not
// given. A plain vector is accepted directly; a list or structure is opened one level, and its
// first element must carry the requested name. Where doubles are wanted, integers come back as a
// converted copy, so the result may or may not share storage with the argument.
s_object *getDoubleDataNode(s_object *node, const char *name, long mode) {
  if (node == nullptr || node->length == 0) return nullptr;
  if (node->mode == mode) return node;
  if (mode == S_MODE_NUMERIC && isIntegral(node)) return asDoubleCopy(node);
  if (node->mode != S_MODE_LIST && node->mode != S_MODE_STRUCTURE) {
    // A plain vector of an unsuitable mode is reported and then treated as absent. An optional
    // argument thus falls back to its default, while a required one stops the fit in the caller.
    glmxPrintf("wrong type node %s\n", name);
    return nullptr;
  }
  s_object *c = node->value.tree[0];
  if (c == nullptr) return nullptr;
  if (!named(c, name)) throw glmxError("Data vector is not of mode double");
  if (c->mode == mode) return c;
  if (mode == S_MODE_NUMERIC && c->mode == S_MODE_INTEGER) return asDoubleCopy(c);
  throw glmxError(withName("attribute %s is not of the correct type.", c->name));
}

// The defaults are set before the switch because a covariate structure may override any of them.
// The name is also set first, since the error messages for its components quote it.
HareDataVector *getDataVector(s_object *component) {
  HareDataVector *v = zeroed<HareDataVector>(1);
  v->name = copyText(component->name);
  v->interpOrder = 2;
  v->maxKnots = 10000;
  v->interactions = 2;
  v->groupId = 1;
  v->stype = copyText("NULL");
  v->linearLevel = 1;
  switch (component->mode) {
    case S_MODE_NUMERIC:
      v->data = component->value.Double;
      v->nValues = component->length;
      break;
    case S_MODE_INTEGER:
    case S_MODE_LOGICAL:
      // Integer values (the S literal 1 is one) as doubles, as the data of
      // a covariate structure are.
      v->data = asDoubleCopy(component)->value.Double;
      v->nValues = component->length;
      break;
    case S_MODE_STRUCTURE:
      // Of the two components only the first, the list of cases, is read. A structure with this
      // name but another length is handled as an ordinary covariate structure.
      if (named(component, "timeDependent") && component->length == 2) {
        s_object *cases = component->value.tree[0];
        if (cases == nullptr || cases->mode != S_MODE_LIST)
          throw glmxError("Data structure not recognized.");
        readCaseSeries(cases, v);
        markSeries(v);
      } else {
        for (long i = 0; i < component->length; i++)
          readStructureComponent(component->value.tree[i], v);
      }
      break;
    case S_MODE_LIST:
      if (component->length < 1) throw glmxError("Data structure not recognized.");
      readCaseSeries(component, v);
      markSeries(v);
      break;
    default: throw glmxError("Internal data structure is not recognized");
  }
  return v;
}

// Two columns hold time and status; three hold time, second time and status. With two columns
// time2 stays zero and time points into the response matrix itself, so it must not be modified.
HareSurvData *getSurvData(s_object *response, s_object *truncation) {
  HareSurvData *s = zeroed<HareSurvData>(1);
  long n = 0, cols = 0;
  double *y = nullptr;
  if (!survMatrix(response, &n, &cols, &y)) throw glmxError("No valid class \"Surv\" object found.");
  s->n = n;
  s->status = zeroed<long>(n);
  s->time2 = zeroed<double>(n);
  if (cols == 3) {
    s->time = zeroed<double>(n);
    for (long i = 0; i < n; i++) {
      s->time[i] = y[i];
      s->time2[i] = y[i + n];
    }
  } else {
    s->time = y;
  }
  if (n < 1) throw glmxError("The response has no observations");
  // The status is the last column. For 5 observations it starts at index 5 with two columns and at
  // index 10 with three.
  const double *st = y + (cols - 1) * n;
  for (long i = 0; i < n; i++) {
    // Only the four codes have a likelihood; a missing or other status was
    // fitted as something it is not.
    if (!(st[i] >= 0 && st[i] < 4))
      throw glmxError(hareMessage("for observation %ld the status is not 0, 1, 2 or 3", i + 1));
    s->status[i] = static_cast<long>(st[i]);
    if (s->status[i] == 3) s->nInterval++;
  }
  s->truncTime2 = zeroed<double>(n);
  s->truncStatus = zeroed<long>(n);
  // Truncation is optional and follows the same column layout as the response, with its rows
  // matched to the observations by position.
  if (truncation != nullptr && truncation->length > 0) {
    long tn = 0, tcols = 0;
    double *t = nullptr;
    if (!survMatrix(truncation, &tn, &tcols, &t))
      throw glmxError("No valid class \"Surv\" truncatio0n object found.");
    if (tn != n)
      throw glmxError("The truncation object must have one row per observation");
    s->truncated = 1;
    if (tcols == 3) {
      s->truncTime = zeroed<double>(n);
      for (long i = 0; i < n; i++) {
        s->truncTime[i] = t[i];
        s->truncTime2[i] = t[i + n];
        if (!(t[i + 2 * n] >= 0 && t[i + 2 * n] < 4))
          throw glmxError(hareMessage("for observation %ld the truncation status is not 0, 1, 2 or 3", i + 1));
        s->truncStatus[i] = static_cast<long>(t[i + 2 * n]);
      }
    } else {
      s->truncTime = t;
      // With two columns the status column is not read, and every observation gets truncation
      // status 2.
      for (long i = 0; i < n; i++) s->truncStatus[i] = 2;
    }
  } else {
    s->truncated = 0;
    s->truncTime = zeroed<double>(n);
    // Without truncation the times stay zero and every status is 1, so the arrays exist in either
    // case and can be read without a null check.
    for (long i = 0; i < n; i++) s->truncStatus[i] = 1;
  }
  return s;
}

// Every setting receives its default first, so an absent or empty control list is valid and a
// partial one changes only what it names.
void getStepControl(s_object *stepControl, HareModel *model, s_object * /*arguments*/) {
  model->stepping = 3;
  model->fAdd = 0.1;
  model->fDrop = 100;
  model->penalty = 0;
  model->adjBicHare = 0;
  model->additive = 0;
  if (stepControl == nullptr || stepControl->length == 0) return;
  // A named list arrives either as a structure (the list and its names) or
  // as a list whose elements carry their names.
  s_object *list = stepControl->mode == S_MODE_STRUCTURE ? stepControl->value.tree[0]
                   : stepControl->mode == S_MODE_LIST    ? stepControl
                                                         : nullptr;
  if (list == nullptr || list->mode != S_MODE_LIST)
    throw glmxError("stepControl object must be a list.");
  s_object *names = stepControl->mode == S_MODE_STRUCTURE && stepControl->length > 1
                        ? stepControl->value.tree[1]
                        : nullptr;
  long nNames = names != nullptr && names->mode == S_MODE_CHARACTER ? names->length : 0;
  for (long i = 0; i < list->length; i++) {
    // A separate vector of names takes precedence; elements beyond its end, or all of them when
    // there is none, fall back on the name they carry.
    const char *name = i < nNames ? names->value.Char[i]
                       : list->value.tree[i] != nullptr ? list->value.tree[i]->name
                                                        : nullptr;
    if (name == nullptr) throw glmxError("stepControl option not found");
    s_object *e = list->value.tree[i];
    double d = 0;
    long k = 0;
    bool isDouble = !std::strcmp(name, "penalty") || !std::strcmp(name, "f.add") ||
                    !std::strcmp(name, "f.drop");
    bool isInt = !std::strcmp(name, "stepping") || !std::strcmp(name, "additive") ||
                 !std::strcmp(name, "adjBicHare");
    // Unknown names stop the fit rather than being skipped, so a misspelt option cannot silently
    // leave its default in force.
    if (!isDouble && !isInt) throw glmxError("stepControl option not found");
    if (isDouble ? !firstDouble(e, &d) : !firstLong(e, &k))
      throw glmxError(withName("attribute %s is not of the correct type.", name));
    if (!std::strcmp(name, "penalty")) model->penalty = d;
    if (!std::strcmp(name, "f.add")) model->fAdd = d;
    if (!std::strcmp(name, "f.drop")) model->fDrop = d;
    if (!std::strcmp(name, "stepping")) model->stepping = static_cast<int>(k);
    if (!std::strcmp(name, "additive")) model->additive = static_cast<int>(k);
    if (!std::strcmp(name, "adjBicHare")) model->adjBicHare = static_cast<int>(k);
  }
}

// Arguments are identified by position, so the indices here must agree with the order in which the
// caller builds the list. The response is read before the weights and frequencies because their
// lengths are checked against its number of observations, and the print switches before beta
// because they control its printing.
void getHareData(s_object *arguments, HareData *data, HareModel *model) {
  s_object *covariates = argument(arguments, 0);
  // (the components are read as objects: only a list holds them)
  if (covariates != nullptr && covariates->length > 0 && covariates->mode != S_MODE_LIST)
    throw glmxError("The covariates must be given as a list");
  data->p = covariates != nullptr ? covariates->length : 0;
  data->dataVectors = zeroed<HareDataVector *>(data->p);
  for (long i = 0; i < data->p; i++) {
    data->dataVectors[i] = getDataVector(covariates->value.tree[i]);
    data->dataVectors[i]->number = i;
  }
  data->survData = getSurvData(argument(arguments, 1), argument(arguments, 14));
  const long n = data->n = data->survData->n;

  // Weights are kept as logarithms, so the zero fill stands for a weight of 1 when none are given;
  // a weight of 2 is stored as about 0.693.
  data->weights = zeroed<double>(n);
  if (s_object *w = getDoubleDataNode(argument(arguments, 2), "weights", S_MODE_NUMERIC)) {
    if (w->length != n)
      throw glmxError("The subject weights must have one value per observation");
    for (long i = 0; i < n; i++) {
      // Written as a negated comparison so that a NaN is refused along with zero and negative
      // weights, before the logarithm is taken.
      if (!(w->value.Double[i] > 0)) throw glmxError("The subject weights must be positive");
      data->weights[i] = std::log(w->value.Double[i]);
    }
  }
  if (s_object *f = getDoubleDataNode(argument(arguments, 3), "frequencies", S_MODE_NUMERIC)) {
    if (f->length != n)
      throw glmxError("The frequencies must have one value per observation");
    data->frequencies = f->value.Double;
  } else {
    data->frequencies = zeroed<double>(n);
    for (long i = 0; i < n; i++) data->frequencies[i] = 1.0;
  }
  // Eight print switches; those a shorter vector does not give are 0.
  model->printLevel = zeroed<long>(kHarePrintLevels);
  // Only integer mode is accepted here; switches given as doubles are reported and left at 0.
  if (s_object *pl = getDoubleDataNode(argument(arguments, 4), "printLevel", S_MODE_INTEGER))
    for (long i = 0; i < pl->length && i < kHarePrintLevels; i++)
      model->printLevel[i] = pl->value.Long[i];

  getStepControl(argument(arguments, 5), model, arguments);
  data->optimControl = argument(arguments, 6);

  // The starting coefficients are used in place and their number sets the initial dimension. A
  // null beta with dimension 0 tells the later steps that there is no starting point.
  if (s_object *b = getDoubleDataNode(argument(arguments, 7), "beta", S_MODE_NUMERIC)) {
    model->beta = b->value.Double;
    model->dim = b->length;
    if (model->printLevel[2] == 1) printDoubleVector("initial Estimates", model->dim, model->beta);
  } else {
    model->beta = nullptr;
    model->dim = 0;
    if (model->printLevel[2] == 1) glmxPrintf("No initial estimates are input\n\n");
  }

  // This argument is required and must be of integer mode. A double vector is not converted, so it
  // ends in the same error as a missing one.
  s_object *x = getDoubleDataNode(argument(arguments, 8), "maxDim", S_MODE_INTEGER);
  if (x == nullptr) throw glmxError("did not find maxDim");
  model->maxDim = x->value.Long[0];
  x = getDoubleDataNode(argument(arguments, 12), "gaussAdapt", S_MODE_NUMERIC);
  if (x == nullptr) throw glmxError("did not find gaussAdapt");
  // Switches arrive as numbers and count as on above 0.5, so 1 is on and 0 is off.
  data->gaussAdapt = x->value.Double[0] > 0.5;
  x = getDoubleDataNode(argument(arguments, 13), "minDis", S_MODE_NUMERIC);
  if (x == nullptr) throw glmxError("did not find minDis");
  model->minDis = x->value.Double[0];
  // The two arrays run in parallel with arguments 15, 16 and 17, so a new flag needs an entry at
  // the same place in both and a matching argument position.
  const char *flags[3] = {"allpoint", "usedeltazero", "atdata"};
  int *targets[3] = {&model->allpoint, &model->usedeltazero, &model->atdata};
  for (int k = 0; k < 3; k++) {
    x = getDoubleDataNode(argument(arguments, 15 + k), flags[k], S_MODE_NUMERIC);
    if (x == nullptr) throw glmxError(withName("did not find %s", flags[k]));
    *targets[k] = x->value.Double[0] > 0.5;
  }
}
