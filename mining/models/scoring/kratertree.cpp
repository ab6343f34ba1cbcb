/*
 * kratertree.cpp - the tree-ensemble scoring model: one description
 * matrix per tree (node id, split column, operator, comparison values,
 * fitted value, class probabilities per node row; the root is node 1 and
 * the children of node a are 2a and 2a + 1).  The ensemble predicts the
 * mean of its trees' leaf values.
 *
 * Each call looks node ids up in tables of its own, so trees score on
 * several threads at once.  A row whose search meets a node that the tree
 * does not hold, or a split column beyond the input, gets NaN.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* A description row packed for the search: split column, operator, first
   comparison value and the children's rows (-1 where the tree holds no
   such node). */
typedef struct KtreeNode {
  int64_t column; /* the input column a numeric node tests */
  double split;
  double first;
  int64_t op;
  int64_t left;
  int64_t right;
  int64_t kind; /* KTREE_LEAF, KTREE_NUMERIC (one comparison), KTREE_GENERAL, KTREE_BEYOND (no such column) */
} KtreeNode;

enum { KTREE_LEAF, KTREE_NUMERIC, KTREE_GENERAL, KTREE_BEYOND };

#define KTREE_BLOCK 256 /* rows walked by all the trees together */

/* A node of a tree packed for the level-by-level walk: the comparison
   value, the offset of its column in the block of copied columns and the
   children (a leaf, and the node standing for "no such node", lead to
   themselves). */
typedef struct KtreeStep {
  double first;
  int64_t offset;
  int32_t child[2]; /* [0] when the comparison is false, [1] when true */
} KtreeStep;

/* A tree whose nodes on every path are leaves, missing nodes, nodes of a
   column beyond the input or numeric nodes of one operator: walked by all
   the rows of a block together, a level at a time, with no branch on the
   data.  The last step is the dead node, whose values are NaN. */
typedef struct KtreeFast {
  int ok;
  int64_t op;
  int64_t depth;    /* levels from the root to the deepest leaf */
  int64_t root;
  KtreeStep* step;  /* description rows, then the dead node */
  double* value;    /* nout per step */
} KtreeFast;

/* Node id to description row, by open addressing on the id, and the
   packed rows. */
typedef struct KtreeIndex {
  int64_t capacity; /* a power of two */
  int64_t* id;
  int64_t* row;     /* -1 for a free slot */
  KtreeNode* node;  /* per description row */
  int64_t root;     /* the row of node 1, or -1 */
} KtreeIndex;

static uint64_t ktree_slot(int64_t id, int64_t capacity) {
  return ((uint64_t)id * 0x9E3779B97F4A7C15ull) >> 7 & (uint64_t)(capacity - 1);
}

static int64_t ktree_find(const KtreeIndex* x, int64_t id) {
  uint64_t s = ktree_slot(id, x->capacity);
  while (x->row[s] >= 0) {
    if (x->id[s] == id) return x->row[s];
    s = (s + 1) & (uint64_t)(x->capacity - 1);
  }
  return -1;
}

/* Indexes a tree for an input of p columns, marking in used the columns
   that its nodes test. */
static int ktree_indexOpen(KtreeIndex* x, const KraterObject* tree, int64_t p, int64_t Q,
                           const unsigned char* categorical, unsigned char* used) {
  int64_t n = krater_nrow(tree);
  const double* t = krater_matrixData(tree);
  x->capacity = 16;
  while (x->capacity < 2 * n) x->capacity *= 2;
  x->id = (int64_t*)malloc((size_t)x->capacity * sizeof(int64_t));
  x->row = (int64_t*)malloc((size_t)x->capacity * sizeof(int64_t));
  x->node = (KtreeNode*)malloc((size_t)n * sizeof(KtreeNode));
  if (x->id == NULL || x->row == NULL || x->node == NULL) return 0;
  for (int64_t s = 0; s < x->capacity; ++s) x->row[s] = -1;
  for (int64_t r = 0; r < n; ++r) {
    if (!(t[r] >= 1 && t[r] < 4.6e18)) continue; /* rows without a node id */
    int64_t id = (int64_t)t[r];
    uint64_t s = ktree_slot(id, x->capacity);
    while (x->row[s] >= 0 && x->id[s] != id) s = (s + 1) & (uint64_t)(x->capacity - 1);
    if (x->row[s] < 0) { /* the first row of an id holds it */
      x->id[s] = id;
      x->row[s] = r;
    }
  }
  for (int64_t r = 0; r < n; ++r) {
    int64_t id = t[r] >= 1 && t[r] < 4.6e18 ? (int64_t)t[r] : 0;
    x->node[r].split = t[r + 1 * n];
    x->node[r].op = (int64_t)t[r + 2 * n];
    x->node[r].first = krater_ncol(tree) > 3 ? t[r + 3 * n] : 0.0;
    x->node[r].left = id ? ktree_find(x, 2 * id) : -1;
    x->node[r].right = id ? ktree_find(x, 2 * id + 1) : -1;
    double split = x->node[r].split;
    if (split < 0) x->node[r].kind = KTREE_LEAF;
    else if (!(split < (double)p)) x->node[r].kind = KTREE_BEYOND;
    else x->node[r].kind = !categorical[(int64_t)split] && Q >= 1 && x->node[r].op >= 0 && x->node[r].op <= 4
                               ? KTREE_NUMERIC
                               : KTREE_GENERAL;
    if (split >= 0 && split < (double)p) {
      x->node[r].column = (int64_t)split;
      used[(int64_t)split] = 1;
    }
  }
  x->root = ktree_find(x, 1);
  return 1;
}

static void ktree_indexClose(KtreeIndex* x) {
  free(x->id);
  free(x->row);
  free(x->node);
  x->id = x->row = NULL;
  x->node = NULL;
}

/* Packs a tree for the level-by-level walk when it has that form (f->ok;
   otherwise it is walked the general way).  usedIndex gives each input
   column's place among the copied columns.  Returns 0 when out of
   memory. */
static int ktree_fastOpen(KtreeFast* f, const KtreeIndex* x, const KraterObject* tree, int64_t Q, int64_t L,
                          int64_t nout, const int64_t* usedIndex) {
  int64_t n = krater_nrow(tree), dead = n, top = 0;
  const double* m = krater_matrixData(tree);
  f->ok = 0;
  f->op = -1;
  f->depth = 0;
  f->root = x->root < 0 ? dead : x->root;
  f->step = NULL;
  f->value = NULL;
  if (n >= INT32_MAX) return 1;
  f->step = (KtreeStep*)malloc((size_t)(n + 1) * sizeof(KtreeStep));
  f->value = (double*)malloc((size_t)((n + 1) * nout) * sizeof(double));
  int64_t* stack = (int64_t*)malloc((size_t)(2 * (n + 1)) * sizeof(int64_t));
  if (f->step == NULL || f->value == NULL || stack == NULL) {
    free(stack);
    return 0;
  }
  for (int64_t r = 0; r <= n; ++r) {
    f->step[r].first = 0.0;
    f->step[r].offset = 0;
    f->step[r].child[0] = f->step[r].child[1] = (int32_t)r;
  }
  for (int64_t q = 0; q < nout; ++q) f->value[dead * nout + q] = NAN;
  int ok = 1;
  if (x->root >= 0) { /* (row, depth) pairs; every row is reached once, the ids being a tree */
    stack[top++] = x->root;
    stack[top++] = 0;
  }
  while (top > 0) {
    int64_t d = stack[--top], r = stack[--top];
    const KtreeNode* node = &x->node[r];
    if (d > f->depth) f->depth = d;
    for (int64_t q = 0; q < nout; ++q) f->value[r * nout + q] = L > 0 ? m[r + (4 + Q + q) * n] : m[r + (3 + Q) * n];
    if (node->kind == KTREE_LEAF) continue;
    if (node->kind == KTREE_BEYOND) { /* the search ends without a leaf */
      f->step[r].child[0] = f->step[r].child[1] = (int32_t)dead;
      if (d + 1 > f->depth) f->depth = d + 1;
      continue;
    }
    if (node->kind != KTREE_NUMERIC || (f->op >= 0 && node->op != f->op)) {
      ok = 0;
      break;
    }
    f->op = node->op;
    f->step[r].first = node->first;
    f->step[r].offset = usedIndex[node->column] * KTREE_BLOCK;
    f->step[r].child[0] = (int32_t)(node->left < 0 ? dead : node->left);
    f->step[r].child[1] = (int32_t)(node->right < 0 ? dead : node->right);
    if (d + 1 > f->depth) f->depth = d + 1;
    if (node->left >= 0) {
      stack[top++] = node->left;
      stack[top++] = d + 1;
    }
    if (node->right >= 0) {
      stack[top++] = node->right;
      stack[top++] = d + 1;
    }
  }
  free(stack);
  f->ok = ok;
  return 1;
}

static void ktree_fastClose(KtreeFast* f) {
  free(f->step);
  free(f->value);
  f->step = NULL;
  f->value = NULL;
}

/* Every row of the block (nb rows, columns at KTREE_BLOCK apart in blk)
   moves down one level per pass, independently of the others, and ends on
   its leaf's (or the dead node's) step in at[]. */
#define KTREE_LEVELS(TRUTH)                                \
  for (int64_t s = 0; s < f->depth; ++s)                   \
    for (int64_t i = 0; i < nb; ++i) {                     \
      const KtreeStep* st = &step[at[i]];                  \
      double x = blk[st->offset + i], c = st->first;       \
      at[i] = st->child[(TRUTH) ? 1 : 0];                  \
    }

static void ktree_fastWalk(const KtreeFast* f, const double* blk, int64_t nb, int32_t* at) {
  const KtreeStep* step = f->step;
  for (int64_t i = 0; i < nb; ++i) at[i] = (int32_t)f->root;
  switch (f->op) {
    case 0: KTREE_LEVELS(!(x == c)); break;
    case 1: KTREE_LEVELS(x >= c); break;
    case 2: KTREE_LEVELS(x > c); break;
    case 3: KTREE_LEVELS(x <= c); break;
    default: KTREE_LEVELS(x < c); break;
  }
}
#undef KTREE_LEVELS

/* The leaf that a row (its values) reaches from the root: its description
   row, or -1 when the search meets a node the tree does not hold or a split
   column beyond the input's columns. */
static int64_t getModelLeafNum(const KraterObject* tree, const KtreeIndex* index, const double* values, int64_t Q,
                               const unsigned char* categorical) {
  const double* t = krater_matrixData(tree);
  int64_t nr = krater_nrow(tree), r = index->root;
  for (;;) {
    if (r < 0) return -1;
    const KtreeNode* node = &index->node[r];
    if (node->kind == KTREE_NUMERIC) { /* the common node: one comparison */
      double x = values[node->column], f = node->first;
      int truth;
      switch (node->op) {
        case 0: truth = !(x == f); break;
        case 1: truth = x >= f; break;
        case 2: truth = x > f; break;
        case 3: truth = x <= f; break;
        default: truth = x < f; break;
      }
      r = truth ? node->right : node->left;
      continue;
    }
    if (node->kind == KTREE_LEAF) return r;
    if (node->kind == KTREE_BEYOND) return -1;
    int64_t s = (int64_t)node->split, o = node->op;
    int made = 0, falsehood = 0;
    double x = values[s];
    for (int64_t q = 0; q < Q; ++q) {
      double f = q == 0 ? node->first : t[r + (3 + q) * nr];
      if (categorical[s] ? f == -1.0 : q > 0) break;
      int truth;
      switch (o) {
        case 0: truth = !(x == f); break;
        case 1: truth = x >= f; break;
        case 2: truth = x > f; break;
        case 3: truth = x <= f; break;
        case 4: truth = x < f; break;
        default: return r; /* an unknown operator ends the search here */
      }
      made = 1;
      if (!truth) {
        falsehood = 1;
        break;
      }
    }
    r = made && !falsehood ? node->right : node->left;
  }
}

KraterResult KraterTreeModel_create(KraterObject* out, const KraterObject* md, int64_t nTrees, int64_t L, int64_t Q,
                                    const int64_t* nodeCounts, const double* nodeIds, const double* splitColumns,
                                    const double* operators, const double* comparisons, const double* probabilities,
                                    const double* fitted, const char* const* levels) {
  if (out == NULL || md == NULL || nTrees <= 0 || nodeCounts == NULL || L < 0 || Q < 0) return 2;
  int64_t maxNodes = 0;
  for (int64_t i = 0; i < nTrees; ++i) {
    if (nodeCounts[i] < 0) return 2;
    if (nodeCounts[i] > maxNodes) maxNodes = nodeCounts[i];
  }
  if (maxNodes <= 0 || nodeIds == NULL || splitColumns == NULL || operators == NULL ||
      (Q > 0 && comparisons == NULL) || (L > 0 && (probabilities == NULL || levels == NULL)) ||
      (L == 0 && fitted == NULL))
    return 2;
  int64_t flag = L > 0, ncol = L + Q + 4;
  KraterResult r = KraterList_add(out, md, "metaData");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_LONG, 1, &flag, "classification");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_LONG, 1, &L, "outputLevels");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_LONG, 1, &Q, "maxComparisons");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_STRING, L, levels, "dmDependentLevels");
  double* m = (double*)malloc((size_t)(maxNodes * ncol) * sizeof(double));
  if (m == NULL && r == 1) r = 3;
  for (int64_t i = 0; i < nTrees && r == 1; ++i) {
    for (int64_t k = 0; k < maxNodes * ncol; ++k) m[k] = 0.0;
    for (int64_t row = 0; row < maxNodes; ++row) {
      int64_t at = i * maxNodes + row;
      if (row >= nodeCounts[i]) { /* rows past the tree's nodes stand for no node */
        m[row + 1 * maxNodes] = -1.0;
        continue;
      }
      m[row] = nodeIds[at];
      m[row + 1 * maxNodes] = splitColumns[at];
      m[row + 2 * maxNodes] = operators[at];
      for (int64_t q = 0; q < Q; ++q) m[row + (3 + q) * maxNodes] = comparisons[at * Q + q];
      m[row + (3 + Q) * maxNodes] = fitted ? fitted[at] : 0.0;
      for (int64_t q = 0; q < L; ++q) m[row + (4 + Q + q) * maxNodes] = probabilities[at * L + q];
    }
    r = krater_addMatrix(out, maxNodes, ncol, m, "treeDescription");
  }
  free(m);
  if (r == 1) out->mode = KRATER_MODE_NAMEDLIST;
  return r;
}

int64_t KraterTreeModel_isValid(const KraterObject* model) {
  if (!KraterList_isValid(model) || model->length < 6 || !KraterList_isValid(krater_element(model, 0))) return 0;
  for (int64_t i = 1; i <= 4; ++i)
    if (!KraterVector_isValid(krater_element(model, i))) return 0;
  for (int64_t i = 5; i < model->length; ++i)
    if (!KraterDoubleMatrix_isValid(krater_element(model, i))) return 0;
  return 1;
}

KraterResult KraterTreeModel_print(const KraterObject* model) {
  if (!KraterTreeModel_isValid(model)) {
    krater_dumpLocation(__FILE__, __LINE__);
    Krater_error("Invalid pModel\n");
    return 2;
  }
  if (krater_printTitled("Meta Data:", krater_element(model, 0)) != 1 ||
      krater_printTitled("Classification:", krater_element(model, 1)) != 1 ||
      krater_printTitled("Num Levels Output:", krater_element(model, 2)) != 1 ||
      krater_printTitled("Dependent Levels:", krater_element(model, 4)) != 1 ||
      krater_printTitled("Num Max Comparisons:", krater_element(model, 3)) != 1)
    return 2;
  for (int64_t i = 5; i < model->length; ++i) {
    printf("Tree Description (%d):\n", (int)(i - 5));
    if (KraterDoubleMatrix_print(krater_element(model, i)) != 1) return 2;
  }
  return 1;
}

/* The long held by a one-element vector part of the model (0 otherwise). */
static int64_t ktree_long(const KraterObject* model, int64_t i) {
  const KraterObject* v = krater_element(model, i);
  return KraterVector_isLong(v) && v->length > 0 ? ((const int64_t*)v->data)[0] : 0;
}

KraterResult KraterTreeModel_predict(KraterObject* out, const KraterObject* d, const KraterObject* inputMd,
                                     const KraterObject* model) {
  KraterObject X;
  KraterColumns cols;
  KraterResult r = krater_predictInput(&X, &cols, out, d, inputMd, model, KraterTreeModel_isValid(model), 0);
  if (r != 1) return r;
  int64_t L = ktree_long(model, 2), Q = ktree_long(model, 3), nTrees = model->length - 5;
  int64_t p = cols.p, nrow = cols.nrow, nout = L > 0 ? L : 1;
  const KraterObject* levels = krater_element(model, 4);
  const KraterObject* mcols = krater_element(krater_element(model, 0), 0);
  KtreeIndex* index = (KtreeIndex*)calloc((size_t)nTrees, sizeof(KtreeIndex));
  KtreeFast* fast = (KtreeFast*)calloc((size_t)nTrees, sizeof(KtreeFast));
  int64_t* usedIndex = (int64_t*)calloc((size_t)(p > 0 ? p : 1), sizeof(int64_t));
  int32_t* at = (int32_t*)malloc((size_t)KTREE_BLOCK * sizeof(int32_t));
  double* blk = NULL;
  int64_t pu = 0;
  int general = 0; /* whether some tree is walked the general way */
  unsigned char* categorical = (unsigned char*)calloc((size_t)(p > 0 ? p : 1), 1);
  unsigned char* used = (unsigned char*)calloc((size_t)(p > 0 ? p : 1), 1);
  double* rows = (double*)malloc((size_t)(KTREE_BLOCK * (p > 0 ? p : 1)) * sizeof(double));
  int shapes = L >= 0 && Q >= 0 && (L == 0 || (KraterVector_isString(levels) && levels->length == L));
  for (int64_t i = 0; i < nTrees; ++i)
    shapes = shapes && krater_ncol(krater_element(model, 5 + i)) - 4 - L == Q; /* no sum that could wrap */
  /* a level count the model does not hold names no storage */
  int64_t nmade = shapes ? nout : 1;
  char** names = (char**)calloc((size_t)nmade, sizeof(char*));
  char* text = (char*)calloc((size_t)nmade, KRATER_CELL + 8);
  double** outCol = (double**)calloc((size_t)nmade, sizeof(double*));
  if (!shapes) r = 2;
  else if (index == NULL || categorical == NULL || used == NULL || rows == NULL || names == NULL || text == NULL ||
           outCol == NULL || fast == NULL || usedIndex == NULL || at == NULL)
    r = 0;
  for (int64_t j = 0; r == 1 && j < p && j < mcols->length; ++j)
    categorical[j] = krater_element(krater_element(mcols, j), 0)->length > 0;
  for (int64_t i = 0; i < nTrees && r == 1; ++i)
    if (!ktree_indexOpen(&index[i], krater_element(model, 5 + i), p, Q, categorical, used)) r = 0;
  for (int64_t j = 0; r == 1 && j < p; ++j)
    if (used[j]) usedIndex[j] = pu++;
  if (r == 1 && (blk = (double*)malloc((size_t)(KTREE_BLOCK * (pu > 0 ? pu : 1)) * sizeof(double))) == NULL) r = 0;
  for (int64_t i = 0; i < nTrees && r == 1; ++i) {
    if (!ktree_fastOpen(&fast[i], &index[i], krater_element(model, 5 + i), Q, L, nout, usedIndex)) r = 0;
    if (!fast[i].ok) general = 1;
  }
  if (r == 1) {
    for (int64_t j = 0; j < nout; ++j) {
      names[j] = text + (KRATER_CELL + 8) * j;
      if (L > 0) snprintf(names[j], KRATER_CELL, "Pr(%s)", ((char* const*)levels->data)[j]);
      else strcpy(names[j], "PREDICT.fit");
    }
    if (krater_outputDataSet(out, nrow, nout, KRATER_MODE_DOUBLE, (const char* const*)names) != 1) r = 0;
  }
  if (r == 1) {
    for (int64_t j = 0; j < nout; ++j) outCol[j] = (double*)krater_columnData(out, j);
    /* Row blocks, the columns the trees test copied (column by column for
       the level-by-level walk, row by row for the general one), then
       walked by every tree in order, so the block stays in cache. */
    for (int64_t i0 = 0; i0 < nrow; i0 += KTREE_BLOCK) {
      int64_t nb = nrow - i0 < KTREE_BLOCK ? nrow - i0 : KTREE_BLOCK;
      for (int64_t j = 0; j < p; ++j)
        if (used[j]) {
          memcpy(blk + usedIndex[j] * KTREE_BLOCK, cols.col[j] + i0, (size_t)nb * sizeof(double));
          if (general)
            for (int64_t i = 0; i < nb; ++i) rows[i * p + j] = cols.col[j][i0 + i];
        }
      for (int64_t t = 0; t < nTrees; ++t) {
        const KraterObject* tree = krater_element(model, 5 + t);
        const double* m = krater_matrixData(tree);
        int64_t nr = krater_nrow(tree);
        if (fast[t].ok) {
          ktree_fastWalk(&fast[t], blk, nb, at);
          for (int64_t q = 0; q < nout; ++q) {
            double* o = outCol[q] + i0;
            const double* v = fast[t].value + q;
            if (t == 0)
              for (int64_t i = 0; i < nb; ++i) o[i] = v[at[i] * nout];
            else
              for (int64_t i = 0; i < nb; ++i) o[i] += v[at[i] * nout];
          }
          continue;
        }
        for (int64_t i = 0; i < nb; ++i) {
          int64_t leaf = getModelLeafNum(tree, &index[t], rows + i * p, Q, categorical);
          for (int64_t q = 0; q < nout; ++q) {
            double add = leaf < 0 ? NAN : L > 0 ? m[leaf + (4 + Q + q) * nr] : m[leaf + (3 + Q) * nr];
            outCol[q][i0 + i] = t == 0 ? add : outCol[q][i0 + i] + add;
          }
        }
      }
    }
    for (int64_t q = 0; q < nout; ++q)
      for (int64_t i = 0; i < nrow; ++i) outCol[q][i] /= (double)nTrees;
  }
  for (int64_t i = 0; index != NULL && i < nTrees; ++i) ktree_indexClose(&index[i]);
  for (int64_t i = 0; fast != NULL && i < nTrees; ++i) ktree_fastClose(&fast[i]);
  free(fast);
  free(usedIndex);
  free(at);
  free(blk);
  free(index);
  free(categorical);
  free(used);
  free(rows);
  free(names);
  free(text);
  free(outCol);
  krater_columnsClose(&cols);
  KraterObject_destroy(&X);
  return r;
}

KraterResult KraterTreeModel_destroy(KraterObject* model) {
  return KraterObject_destroy(model);
}
