// kraterjava.cpp - the native side of the Java tree-ensemble and
// naive-Bayes predictors: their output_model methods turn the Java arrays
// into a scoring model with its meta data and export it as a scoring
// project ("Tree" or "NaiveBayes").
//
// Every array's length is compared with the count that the arguments give
// before anything is read, every string is checked for presence, the
// numbers the scoring reads are checked (a NaN or an infinity there would
// make every prediction NaN), and the template directory is checked before
// the output directory is made; any failure returns 0 with nothing written,
// and a refused number is said on the standard output.  Nothing is thrown into Java:
// a JNI call that raises (a copy that runs out of memory, an element out
// of range) is checked at once and its exception cleared, so the call
// still ends with 0 and no exception pending.  A string element's local
// reference is deleted only after its text has been released.
#include <jni.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/connections/java_text.h"
#include "kratergen.h"

namespace {

// True when the JNI call just made raised; the exception is cleared, as
// these methods answer every failure with 0 and raise nothing in Java.
bool raised(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// a x b, or -1 when the product of two counts overflows (no array holds
// -1 elements, so an overflowing count is refused like a short array).
jlong product(jlong a, jlong b) {
  jlong r;
  return a < 0 || b < 0 || __builtin_mul_overflow(a, b, &r) ? -1 : r;
}

// The UTF-8 text of a Java string (a character outside the BMP as its
// four bytes, not JNI's modified UTF-8), kept by the holder.
struct JText {
  JNIEnv* env;
  jstring s;
  std::string held;
  const char* text = nullptr;
  JText(JNIEnv* e, jstring str) : env(e), s(str) {
    if (!s) return;
    bool ok = java_text::string_text(env, s, &held);
    if (!raised(env) && ok) text = held.c_str();
  }
  ~JText() = default;
  JText(const JText&) = delete;
  JText& operator=(const JText&) = delete;
};

// The native copy of a Java long or double array, released (mode 0).
template <class A, class T>
struct JArray {
  JNIEnv* env;
  A a;
  T* data = nullptr;
  jsize length = 0;
  JArray(JNIEnv* e, A arr) : env(e), a(arr) {
    if (!a) return;
    length = env->GetArrayLength(a);
    if constexpr (std::is_same_v<A, jlongArray>) data = env->GetLongArrayElements(a, nullptr);
    else data = env->GetDoubleArrayElements(a, nullptr);
    if (raised(env)) data = nullptr;
  }
  ~JArray() {
    if (!data) return;
    if constexpr (std::is_same_v<A, jlongArray>) env->ReleaseLongArrayElements(a, data, 0);
    else env->ReleaseDoubleArrayElements(a, data, 0);
  }
  bool holds(jlong count) const { return data && count >= 0 && (jlong)length >= count; }
  JArray(const JArray&) = delete;
  JArray& operator=(const JArray&) = delete;
};
using JLongs = JArray<jlongArray, jlong>;
using JDoubles = JArray<jdoubleArray, jdouble>;

// Appends the text of element i of a Java string array; false when the
// element is missing or cannot be read.  The element's local reference is
// deleted once its text is released, so long arrays never fill the frame.
bool readString(JNIEnv* env, jobjectArray a, jsize i, std::vector<std::string>& out) {
  jstring s = (jstring)env->GetObjectArrayElement(a, i);
  if (raised(env) || !s) return false;
  bool ok;
  {
    JText t(env, s);
    ok = t.text != nullptr;
    if (ok) out.push_back(t.text);
  }
  env->DeleteLocalRef(s);
  return ok;
}

// Reads count strings of a Java string array (count checked against its
// length); false when one is missing.
bool readStrings(JNIEnv* env, jobjectArray a, jlong count, std::vector<std::string>& out) {
  if (count < 0 || (count > 0 && (!a || env->GetArrayLength(a) < count))) return false;
  out.clear();
  for (jlong i = 0; i < count; ++i)
    if (!readString(env, a, (jsize)i, out)) return false;
  return true;
}

// Pointers to the texts of a vector of strings.
std::vector<const char*> pointers(const std::vector<std::string>& v) {
  std::vector<const char*> p;
  for (const std::string& s : v) p.push_back(s.c_str());
  return p;
}

// Meta data in which every column is a term of its own with split value
// 0; 1, or 0 when a name is missing or an array falls short.
int createMetaDataFromJava(JNIEnv* env, jlong ncol, jlong maxLevels, jobjectArray columnNames,
                           jlongArray levelCounts, jobjectArray levelNames, KraterObject* out) {
  if (ncol <= 0 || maxLevels < 0) return 0;
  std::vector<std::string> names;
  if (!readStrings(env, columnNames, ncol, names)) return 0;
  JLongs counts(env, levelCounts);
  if (!counts.holds(ncol)) return 0;
  const jlong places = product(ncol, maxLevels);
  if (places < 0 || (maxLevels > 0 && (!levelNames || env->GetArrayLength(levelNames) < places))) return 0;
  std::vector<std::vector<std::string>> levels(ncol);
  std::vector<std::vector<const char*>> levelPtr(ncol);
  std::vector<const char* const*> levelArrays(ncol, nullptr);
  std::vector<int64_t> nlevels(ncol), splits(ncol, 0);
  // Term j is column j alone: one entry a term (a table of every term by
  // every column took ncol^2 numbers).
  std::vector<KraterTermEntry> entries(ncol);
  std::vector<int64_t> termStart(ncol + 1);
  for (jlong j = 0; j < ncol; ++j) {
    nlevels[j] = counts.data[j];
    if (nlevels[j] < 0 || nlevels[j] > maxLevels) return 0;
    for (jlong k = 0; k < nlevels[j]; ++k)
      if (!readString(env, levelNames, (jsize)(j * maxLevels + k), levels[j])) return 0;
    levelPtr[j] = pointers(levels[j]);
    levelArrays[j] = levelPtr[j].data();
    entries[j] = KraterTermEntry{(int64_t)j, 1};
    termStart[j + 1] = j + 1;
  }
  std::vector<const char*> namePtr = pointers(names);
  return krater_metaDataCreateTermList(out, ncol, ncol, namePtr.data(), nlevels.data(), namePtr.data(), entries.data(),
                                       termStart.data(), splits.data(), levelArrays.data()) == 1
             ? 1
             : 0;
}

// Exports a model through a generator; 0 unless the project was written.
// Why an export failed goes to the standard output, where the generator
// writes its other messages: Java sees only the 0.
jint exportModel(const char* outputDir, const char* templateDir, const KraterObject* model, const char* kind) {
  CGenerator gen(outputDir, templateDir);
  if (!gen.isValid()) {
    printf("cannot access one of directories: %s, %s\n", outputDir, templateDir);
    fflush(stdout);
    return 0;
  }
  if (gen.writeModelAndC(model, kind) == 1) return 1;
  if (gen.failure()[0]) printf("%s\n", gen.failure());
  fflush(stdout);
  return 0;
}

// Says on the standard output, where the generator writes its messages,
// why the model's numbers cannot be exported; answers 0.
jint refuseNumber(const char* what, double x, const char* need) {
  printf("cannot export a scoring project: %s is %.17g, %s\n", what, x, need);
  fflush(stdout);
  return 0;
}

bool whole(double x) { return std::isfinite(x) && x == std::floor(x); }

// The numbers of the trees that the scoring reads, node by node of each
// tree's node count: the node id (a whole number from 1), the split column
// (a column of the ncol converted ones, or negative for a leaf) and a
// leaf's fitted value (regression) or class probabilities (from 0 to 1).
// 1 when they are numbers the scoring can use, else 0 with the reason said.
jint treeNumbersUsable(jlong nTrees, jlong maxNodes, const jlong* nodeCounts, jlong nLevels, jlong ncol,
                       const double* ids, const double* splits, const double* probs, const double* fitted) {
  char what[160];
  for (jlong i = 0; i < nTrees; ++i)
    for (jlong r = 0; r < nodeCounts[i]; ++r) {
      const jlong k = i * maxNodes + r;
      snprintf(what, sizeof what, "the node id of node %lld of tree %lld", (long long)r, (long long)i);
      if (!whole(ids[k]) || ids[k] < 1) return refuseNumber(what, ids[k], "not a whole number from 1");
      snprintf(what, sizeof what, "the split column of node %lld of tree %lld", (long long)r, (long long)i);
      if (!whole(splits[k]) || splits[k] >= (double)ncol)
        return refuseNumber(what, splits[k], "neither a column of the data nor negative (a leaf)");
      if (splits[k] >= 0) continue;
      if (nLevels == 0 && !std::isfinite(fitted[k])) {
        snprintf(what, sizeof what, "the fitted value of leaf %lld of tree %lld", (long long)r, (long long)i);
        return refuseNumber(what, fitted[k], "not a finite number");
      }
      for (jlong q = 0; q < nLevels; ++q) {
        const double p = probs[k * nLevels + q];
        snprintf(what, sizeof what, "class probability %lld of leaf %lld of tree %lld", (long long)q, (long long)r,
                 (long long)i);
        if (!(p >= 0 && p <= 1)) return refuseNumber(what, p, "not a probability from 0 to 1");
      }
    }
  return 1;
}

// The priors (finite, 0 or more: the scoring scales them to sum 1) and the
// probabilities of each variable's levels in each class (from 0 to 1) of a
// naive-Bayes model; 1 when usable, else 0 with the reason said.
jint bayesNumbersUsable(jlong nIndep, jlong nDep, const jlong* levelCounts, jlong maxLevels, const double* priors,
                        const double* probs) {
  char what[160];
  for (jlong d = 0; d < nDep; ++d) {
    snprintf(what, sizeof what, "prior %lld", (long long)d);
    if (!(std::isfinite(priors[d]) && priors[d] >= 0)) return refuseNumber(what, priors[d], "not a finite number of 0 or more");
  }
  for (jlong j = 0; j < nIndep; ++j)
    for (jlong g = 0; g < levelCounts[j]; ++g)
      for (jlong d = 0; d < nDep; ++d) {
        const double p = probs[j * maxLevels * nDep + g * nDep + d];
        snprintf(what, sizeof what, "the probability of level %lld of variable %lld in class %lld", (long long)g,
                 (long long)j, (long long)d);
        if (!(p >= 0 && p <= 1)) return refuseNumber(what, p, "not a probability from 0 to 1");
      }
  return 1;
}

}  // namespace

namespace {

jint treeExport(JNIEnv* env, jstring outputDir, jstring templateDir, jlong nTrees, jlong nLevels, jlong maxComparisons,
    jlongArray nodeCounts, jdoubleArray nodeIds, jdoubleArray splitColumns, jdoubleArray operators,
    jdoubleArray comparisonValues, jdoubleArray classProbabilities, jdoubleArray fittedValues,
    jobjectArray dependentLevels, jlong ncol, jlong maxLevels, jobjectArray columnNames, jlongArray levelCounts,
    jobjectArray levelNames) {
  if (!env || nTrees <= 0 || nLevels < 0 || maxComparisons < 0) return 0;
  JText out(env, outputDir), templ(env, templateDir);
  JLongs counts(env, nodeCounts);
  JDoubles ids(env, nodeIds), splits(env, splitColumns), ops(env, operators), values(env, comparisonValues),
      probs(env, classProbabilities), fitted(env, fittedValues);
  KraterObject md, model;
  memset(&md, 0, sizeof md);
  memset(&model, 0, sizeof model);
  if (!createMetaDataFromJava(env, ncol, maxLevels, columnNames, levelCounts, levelNames, &md)) {
    KraterObject_destroy(&md);
    return 0;
  }
  jint result = 0;
  std::vector<std::string> levels;
  jlong maxNodes = 0;
  bool ok = out.text && templ.text && counts.holds(nTrees);
  for (jlong i = 0; ok && i < nTrees; ++i) {
    if (counts.data[i] < 0) ok = false;
    else if (counts.data[i] > maxNodes) maxNodes = counts.data[i];
  }
  jlong nodes = product(nTrees, maxNodes);
  ok = ok && maxNodes > 0 && ids.holds(nodes) && splits.holds(nodes) && ops.holds(nodes) && fitted.holds(nodes) &&
       values.holds(product(nodes, maxComparisons)) && probs.holds(product(nodes, nLevels)) &&
       readStrings(env, dependentLevels, nLevels, levels);
  ok = ok && treeNumbersUsable(nTrees, maxNodes, counts.data, nLevels, ncol, ids.data, splits.data, probs.data,
                              fitted.data);
  if (ok) {
    std::vector<int64_t> nodeCount(counts.data, counts.data + nTrees);
    std::vector<const char*> levelPtr = pointers(levels);
    if (KraterTreeModel_create(&model, &md, nTrees, nLevels, maxComparisons, nodeCount.data(), ids.data,
                               splits.data, ops.data, values.data, probs.data, fitted.data,
                               levelPtr.empty() ? nullptr : levelPtr.data()) == 1)
      result = exportModel(out.text, templ.text, &model, "Tree");
  }
  KraterObject_destroy(&model);
  KraterObject_destroy(&md);
  return result;
}

jint bayesExport(JNIEnv* env, jstring outputDir, jstring templateDir, jlong nIndep, jlong nDep,
    jlongArray indepLevelCounts, jdoubleArray priors, jdoubleArray probabilities, jobjectArray classNames,
    jlong ncol, jlong maxLevels, jobjectArray columnNames, jlongArray levelCounts, jobjectArray levelNames) {
  if (!env || nIndep <= 0 || nDep <= 0) return 0;
  JText out(env, outputDir), templ(env, templateDir);
  JLongs counts(env, indepLevelCounts);
  JDoubles prior(env, priors), probs(env, probabilities);
  std::vector<std::string> classes;
  if (!out.text || !templ.text || !counts.holds(nIndep) || !prior.holds(nDep) ||
      !readStrings(env, classNames, nDep, classes))
    return 0;
  jlong largest = 0;
  for (jlong j = 0; j < nIndep; ++j) {
    if (counts.data[j] < 0) return 0;
    if (counts.data[j] > largest) largest = counts.data[j];
  }
  if (!probs.holds(product(product(largest, nDep), nIndep))) return 0;
  if (!bayesNumbersUsable(nIndep, nDep, counts.data, largest, prior.data, probs.data)) return 0;
  KraterObject md, model;
  memset(&md, 0, sizeof md);
  memset(&model, 0, sizeof model);
  jint result = 0;
  if (createMetaDataFromJava(env, ncol, maxLevels, columnNames, levelCounts, levelNames, &md)) {
    std::vector<int64_t> nl(counts.data, counts.data + nIndep);
    std::vector<const char*> classPtr = pointers(classes);
    if (KraterNaiveBayesModel_create(&model, &md, nIndep, nDep, nl.data(), prior.data, probs.data,
                                     classPtr.data()) == 1)
      result = exportModel(out.text, templ.text, &model, "NaiveBayes");
  }
  KraterObject_destroy(&model);
  KraterObject_destroy(&md);
  return result;
}

}  // namespace

// The native methods: nothing is thrown into the Java VM (an exception of
// the standard containers gives 0 like any other failure).
extern "C" KRATER_API jint JNICALL Java_com_dalvarin_krater_tree_model_TreePredictor_output_1model(
    JNIEnv* env, jobject, jstring outputDir, jstring templateDir, jlong nTrees, jlong nLevels, jlong maxComparisons,
    jlongArray nodeCounts, jdoubleArray nodeIds, jdoubleArray splitColumns, jdoubleArray operators,
    jdoubleArray comparisonValues, jdoubleArray classProbabilities, jdoubleArray fittedValues,
    jobjectArray dependentLevels, jlong ncol, jlong maxLevels, jobjectArray columnNames, jlongArray levelCounts,
    jobjectArray levelNames) {
  try {
    return treeExport(env, outputDir, templateDir, nTrees, nLevels, maxComparisons, nodeCounts, nodeIds, splitColumns,
                      operators, comparisonValues, classProbabilities, fittedValues, dependentLevels, ncol, maxLevels,
                      columnNames, levelCounts, levelNames);
  } catch (...) {
    return 0;
  }
}

extern "C" KRATER_API jint JNICALL Java_com_dalvarin_krater_tree_model_NaiveBayesPredictor_output_1model(
    JNIEnv* env, jobject, jstring outputDir, jstring templateDir, jlong nIndep, jlong nDep,
    jlongArray indepLevelCounts, jdoubleArray priors, jdoubleArray probabilities, jobjectArray classNames,
    jlong ncol, jlong maxLevels, jobjectArray columnNames, jlongArray levelCounts, jobjectArray levelNames) {
  try {
    return bayesExport(env, outputDir, templateDir, nIndep, nDep, indepLevelCounts, priors, probabilities, classNames,
                       ncol, maxLevels, columnNames, levelCounts, levelNames);
  } catch (...) {
    return 0;
  }
}
