// apriori.cpp — the item-set library behind apriori.h: item numbering and
// counts, the transaction being read, level-wise counting of the item sets
// that occur in the transactions, and the rules of the frequent sets.
#include "apriori.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct ItemSet {
  std::vector<std::string> names;                // by item number
  std::unordered_map<std::string, int> numbers;  // text to item number
  std::vector<long> freq;                        // transactions holding the item
  std::vector<int> current;                      // items of the transaction being read
  std::vector<unsigned long> seen;               // per item: the transaction that last added it
  unsigned long serial = 0;                      // number of the transaction being read
  bool recoded = false;
  std::vector<int> rule;                         // items of the last rule: head, then body
};

using Set = std::vector<int>;                    // ascending item numbers

struct SetHash {
  size_t operator()(const Set &s) const {
    size_t h = s.size();
    for (int x : s)
      h ^= (size_t)(unsigned)x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};
using Level = std::unordered_map<Set, long, SetHash>;

struct Tree {
  int supportBoth = 1;
  int items = 0;
  long minSupport = 0;
  double minConfidence = 0;
  long minCount = 1;                             // count a frequent set reaches
  long transactions = 0;
  bool failed = false;                           // memory ran out while counting
  bool stopped = false;                          // the caller's stop check ended a count
  unsigned long steps = 0;                       // counting steps since the last stop check
  std::vector<long> itemCounts;                  // level 1
  std::vector<Level> upper;                      // upper[h - 2]: the sets of h >= 2 items
  // scratch of the counting
  std::vector<int> cand;
  Set prefix, sub;
  // rule extraction, prepared by apriori_ist_init
  int minLen = 1;
  long level = 0;                                // level being walked; 0 before the walk
  std::vector<Set> sets;                         // its frequent sets, in order
  size_t pos = 0, head = 0;
};

long height(const Tree *t) { return 1 + (long)t->upper.size(); }

bool frequent(const Tree *t, long count) { return count >= t->minCount; }

long countOf(const Tree *t, const Set &s) {
  if (s.empty())
    return t->transactions;
  if (s.size() == 1)
    return s[0] >= 0 && s[0] < t->items ? t->itemCounts[s[0]] : 0;
  if ((long)s.size() > height(t))
    return 0;
  const Level &level = t->upper[s.size() - 2];
  auto it = level.find(s);
  return it == level.end() ? 0 : it->second;
}

// The smallest count n with n / d reaching c, d >= 1, in the same double
// arithmetic as the confidence of a rule (so a set at the bound is kept).
long smallestReaching(long d, double c) {
  if (!(c > 0))
    return 0;
  if (c > 1)
    return LONG_MAX;                             // no rule has a confidence above 1
  long n = (long)std::ceil((double)d * c);
  while (n > 0 && (double)(n - 1) / (double)d >= c)
    n--;
  while ((double)n / (double)d < c)
    n++;
  return n;
}

int (*stopCheck)(void) = nullptr;

// Every 2^16 steps of a count the caller's stop check is asked whether to
// end it: one long transaction has C(n, h) sets of h items (10^6 items,
// 5 x 10^11 pairs), too many to wait for.
bool stopNow(Tree *t) {
  if (t->stopped)
    return true;
  if ((++t->steps & 0xFFFF) == 0 && stopCheck && stopCheck())
    t->stopped = true;
  return t->stopped;
}

// Counts into the top level h the sets of h items of the transaction whose
// every subset of h - 1 items is frequent; the items of `cand` are the
// transaction's frequent items, in ascending order.
void countSets(Tree *t, size_t start, long h) {
  if (stopNow(t))
    return;
  size_t j = t->prefix.size();
  if ((long)j == h) {
    // dropping the last item gives the prefix, frequent already
    for (size_t drop = 0; drop + 1 < j && h > 2; drop++) {
      t->sub.clear();
      for (size_t q = 0; q < j; q++)
        if (q != drop)
          t->sub.push_back(t->prefix[q]);
      if (!frequent(t, countOf(t, t->sub)))
        return;
    }
    t->upper[h - 2][t->prefix]++;
    return;
  }
  for (size_t i = start; i + (size_t)(h - (long)j) <= t->cand.size() && !t->stopped; i++) {
    t->prefix.push_back(t->cand[i]);
    if (j + 1 == 1 || (long)(j + 1) == h || frequent(t, countOf(t, t->prefix)))
      countSets(t, i + 1, h);
    t->prefix.pop_back();
  }
}

}  // namespace

extern "C" {

void *apriori_is_create(void) { return new (std::nothrow) ItemSet(); }

void apriori_ist_delete(void *tree) { delete static_cast<Tree *>(tree); }

void apriori_is_delete(void *is) { delete static_cast<ItemSet *>(is); }

long apriori_is_cnt(void *is) { return is ? (long)static_cast<ItemSet *>(is)->names.size() : 0; }

void apriori_read_transaction_start(void *is) {
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s)
    return;
  s->current.clear();
  s->serial++;
}

void apriori_add_item_to_hash(void *is, const char *item, int flag) {
  (void)flag;
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s || !item)
    return;
  try {
    if (s->numbers.count(item))
      return;
    s->numbers[item] = (int)s->names.size();
    s->names.push_back(item);
    s->freq.push_back(0);
    s->seen.push_back(0);
  } catch (const std::bad_alloc &) {
  }
}

int apriori_read_transaction_add_item(void *is, const char *item, int add_new) {
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s || !item)
    return 0;
  try {
    auto it = s->numbers.find(item);
    int n;
    if (it != s->numbers.end()) {
      n = it->second;
    } else {
      if (!add_new || s->recoded)
        return 1;                                // not an item of the set: passed over
      if (s->names.size() >= (size_t)INT_MAX)
        return 0;
      n = (int)s->names.size();
      s->numbers[item] = n;
      s->names.push_back(item);
      s->freq.push_back(0);
      s->seen.push_back(0);
    }
    if (s->seen[n] != s->serial) {               // an item met again in the transaction counts once
      s->seen[n] = s->serial;
      s->current.push_back(n);
    }
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return 1;
}

int apriori_read_transaction_end(void *is) {
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s)
    return 0;
  std::sort(s->current.begin(), s->current.end());
  if (!s->recoded)
    for (int n : s->current)
      s->freq[n]++;
  return (int)s->current.size();
}

void apriori_add_transaction_to_tree(void *is, void *tree) {
  ItemSet *s = static_cast<ItemSet *>(is);
  Tree *t = static_cast<Tree *>(tree);
  if (!s || !t || t->failed || t->stopped)
    return;
  long h = height(t);
  if (h == 1) {
    for (int n : s->current)
      if (n >= 0 && n < t->items)
        t->itemCounts[n]++;
    return;
  }
  try {
    t->cand.clear();
    for (int n : s->current)
      if (n >= 0 && n < t->items && frequent(t, t->itemCounts[n]))
        t->cand.push_back(n);
    if ((long)t->cand.size() < h)
      return;
    t->prefix.clear();
    countSets(t, 0, h);
  } catch (const std::bad_alloc &) {
    t->failed = true;
  }
}

int apriori_is_recode(void *is, int minfreq, int mode) {
  (void)mode;
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s)
    return -1;
  try {
    std::vector<std::pair<std::string, long>> kept;
    for (size_t i = 0; i < s->names.size(); i++)
      if (s->freq[i] >= minfreq)
        kept.push_back({s->names[i], s->freq[i]});
    std::sort(kept.begin(), kept.end());
    s->names.clear();
    s->numbers.clear();
    s->freq.clear();
    for (auto &k : kept) {
      s->numbers[k.first] = (int)s->names.size();
      s->names.push_back(k.first);
      s->freq.push_back(k.second);
    }
    s->seen.assign(s->names.size(), 0);
    s->current.clear();
  } catch (const std::bad_alloc &) {
    return -1;
  }
  s->recoded = true;
  return (int)s->names.size();
}

char apriori_is_getapp(void *is, int item) {
  (void)is;
  (void)item;
  return 3;                                      // every item may be head and body
}

void *apriori_ist_create(int support_both, int items, int min_support, const char *apps, double min_confidence) {
  (void)apps;
  if (items < 1)
    return nullptr;
  Tree *t = new (std::nothrow) Tree();
  if (!t)
    return nullptr;
  try {
    t->itemCounts.assign(items, 0);
  } catch (const std::bad_alloc &) {
    delete t;
    return nullptr;
  }
  t->supportBoth = support_both;
  t->items = items;
  t->minSupport = min_support;
  t->minConfidence = min_confidence;
  // a set no transaction holds is no item set of the data; with "rule
  // support both" off a set must still be able to give a rule: a body of
  // at least the minimum support count and the minimum confidence
  long least = support_both ? (long)min_support : smallestReaching(std::max(1L, (long)min_support), min_confidence);
  t->minCount = std::max(1L, least);
  return t;
}

void apriori_ist_setcnt(void *tree, int item, long count) {
  Tree *t = static_cast<Tree *>(tree);
  if (t && item >= 0 && item < t->items)
    t->itemCounts[item] = count;
}

long apriori_is_getfrq(void *is, int item) {
  ItemSet *s = static_cast<ItemSet *>(is);
  return s && item >= 0 && item < (int)s->freq.size() ? s->freq[item] : 0;
}

void apriori_ist_settac(void *tree, long transactions) {
  if (tree)
    static_cast<Tree *>(tree)->transactions = transactions;
}

int apriori_ist_check(void *tree) {
  Tree *t = static_cast<Tree *>(tree);
  return !t || t->failed ? -1 : t->stopped ? -2 : 0;
}

void apriori_set_stop_check(int (*check)(void)) { stopCheck = check; }

long apriori_ist_height(void *tree) { return tree ? height(static_cast<Tree *>(tree)) : 0; }

int apriori_ist_addlvl(void *tree) {
  Tree *t = static_cast<Tree *>(tree);
  if (!t || t->failed)
    return -1;
  try {
    // a set of h + 1 items needs two frequent sets of h items that share all but their last item
    long h = height(t);
    bool joinable = false;
    if (h == 1) {
      int n = 0;
      for (long c : t->itemCounts)
        if (frequent(t, c) && ++n >= 2)
          break;
      joinable = n >= 2;
    } else {
      std::vector<const Set *> freqSets;
      for (auto &e : t->upper[h - 2])
        if (frequent(t, e.second))
          freqSets.push_back(&e.first);
      std::sort(freqSets.begin(), freqSets.end(), [](const Set *a, const Set *b) { return *a < *b; });
      for (size_t a = 0; a + 1 < freqSets.size() && !joinable; a++)
        joinable = std::equal(freqSets[a]->begin(), freqSets[a]->end() - 1, freqSets[a + 1]->begin());
    }
    if (!joinable)
      return 1;
    t->upper.emplace_back();
  } catch (const std::bad_alloc &) {
    t->failed = true;
    return -1;
  }
  return 0;
}

void apriori_ist_init(void *tree, int minlen, int code, double value) {
  (void)code;
  (void)value;
  Tree *t = static_cast<Tree *>(tree);
  if (!t)
    return;
  t->minLen = std::max(minlen, 1);
  t->level = 0;
  t->sets.clear();
  t->pos = t->head = 0;
}

int apriori_extract_rule(void *tree, void *is, long *support, double *confidence, double *lift, double *value,
                         long *head_count, long *body_count, long *rule_count) {
  (void)value;
  Tree *t = static_cast<Tree *>(tree);
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!t || !s || t->failed || t->transactions <= 0)
    return -1;
  try {
    Set body;
    for (;;) {
      if (t->level == 0 || t->pos >= t->sets.size()) {
        // the next level's frequent sets, in order of their item numbers
        t->level = t->level == 0 ? t->minLen : t->level + 1;
        t->sets.clear();
        t->pos = t->head = 0;
        if (t->level > height(t))
          return -1;
        if (t->level == 1) {
          for (int i = 0; i < t->items; i++)
            if (frequent(t, t->itemCounts[i]))
              t->sets.push_back(Set{i});
        } else {
          for (auto &e : t->upper[t->level - 2])
            if (frequent(t, e.second))
              t->sets.push_back(e.first);
          std::sort(t->sets.begin(), t->sets.end());
        }
        continue;
      }
      const Set &set = t->sets[t->pos];
      if (t->head >= set.size()) {
        t->pos++;
        t->head = 0;
        continue;
      }
      size_t k = t->head++;
      body.clear();
      for (size_t q = 0; q < set.size(); q++)
        if (q != k)
          body.push_back(set[q]);
      long n = countOf(t, set), nb = countOf(t, body), nh = t->itemCounts[set[k]];
      if (nb <= 0 || nh <= 0)
        continue;
      long supp = t->supportBoth ? n : nb;
      double conf = (double)n / (double)nb;
      if (supp < t->minSupport || conf < t->minConfidence)
        continue;
      *support = supp;
      *confidence = conf;
      *lift = conf / ((double)nh / (double)t->transactions);
      *head_count = nh;
      *body_count = nb;
      *rule_count = n;
      s->rule.assign(1, set[k]);
      s->rule.insert(s->rule.end(), body.begin(), body.end());
      return (int)set.size();
    }
  } catch (const std::bad_alloc &) {
    t->failed = true;
    return -1;
  }
}

const char *apriori_extract_rule_item(void *is, int j) {
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s || j < 0 || j >= (int)s->rule.size())
    return "";
  return s->names[s->rule[j]].c_str();
}

}  // extern "C"
