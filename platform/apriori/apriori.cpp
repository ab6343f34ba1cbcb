// apriori.cpp — the item-set library behind apriori.h: item numbering and
// counts, the kept transactions, level-wise counting of candidate sets
// and the rules of the frequent sets.
#include "apriori.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

struct ItemSet {
  std::vector<std::string> names;          // by item number
  std::map<std::string, int> numbers;      // text to item number
  std::vector<long> freq;                  // transactions holding the item
  std::vector<int> current;                // items of the transaction being read
  bool recoded = false;
  std::vector<int> rule;                   // items of the last rule: head, then body
};

using Set = std::vector<int>;              // ascending item numbers

struct Tree {
  int supportBoth = 1;
  int items = 0;
  long minSupport = 0;
  double minConfidence = 0;
  long transactions = 0;
  std::vector<std::map<Set, long>> levels; // levels[h - 1]: the sets of h items
  // rules prepared by apriori_ist_init
  struct Rule {
    Set items;                             // head first, then the body
    long support, head, body, count;
    double confidence, lift;
  };
  std::vector<Rule> rules;
  size_t next = 0;
};

bool frequent(const Tree *t, long count) { return t->supportBoth ? count >= t->minSupport : count >= 1; }

long countOf(const Tree *t, const Set &s) {
  if (s.empty())
    return t->transactions;
  if (s.size() > t->levels.size())
    return 0;
  auto &level = t->levels[s.size() - 1];
  auto it = level.find(s);
  return it == level.end() ? 0 : it->second;
}

}  // namespace

extern "C" {

void *apriori_is_create(void) { return new ItemSet(); }

void apriori_ist_delete(void *tree) { delete static_cast<Tree *>(tree); }

void apriori_is_delete(void *is) { delete static_cast<ItemSet *>(is); }

long apriori_is_cnt(void *is) { return is ? (long)static_cast<ItemSet *>(is)->names.size() : 0; }

void apriori_read_transaction_start(void *is) {
  if (is)
    static_cast<ItemSet *>(is)->current.clear();
}

void apriori_add_item_to_hash(void *is, const char *item, int flag) {
  (void)flag;
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s || !item || s->numbers.count(item))
    return;
  s->numbers[item] = (int)s->names.size();
  s->names.push_back(item);
  s->freq.push_back(0);
}

int apriori_read_transaction_add_item(void *is, const char *item, int add_new) {
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s || !item)
    return 0;
  auto it = s->numbers.find(item);
  int n;
  if (it != s->numbers.end()) {
    n = it->second;
  } else {
    if (!add_new || s->recoded)
      return 1;                            // not an item of the set: passed over
    n = (int)s->names.size();
    s->numbers[item] = n;
    s->names.push_back(item);
    s->freq.push_back(0);
  }
  if (std::find(s->current.begin(), s->current.end(), n) == s->current.end())
    s->current.push_back(n);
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
  if (!s || !t || t->levels.empty())
    return;
  auto &top = t->levels.back();
  const Set &tr = s->current;
  for (auto &e : top)
    if (std::includes(tr.begin(), tr.end(), e.first.begin(), e.first.end()))
      e.second++;
}

int apriori_is_recode(void *is, int minfreq, int mode) {
  (void)mode;
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s)
    return -1;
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
  s->recoded = true;
  return (int)s->names.size();
}

char apriori_is_getapp(void *is, int item) {
  (void)is;
  (void)item;
  return 3;                                // every item may be head and body
}

void *apriori_ist_create(int support_both, int items, int min_support, const char *apps, double min_confidence) {
  (void)apps;
  if (items < 1)
    return nullptr;
  Tree *t = new Tree();
  t->supportBoth = support_both;
  t->items = items;
  t->minSupport = min_support;
  t->minConfidence = min_confidence;
  t->levels.resize(1);
  for (int i = 0; i < items; i++)
    t->levels[0][Set{i}] = 0;
  return t;
}

void apriori_ist_setcnt(void *tree, int item, long count) {
  Tree *t = static_cast<Tree *>(tree);
  if (t && item >= 0 && item < t->items)
    t->levels[0][Set{item}] = count;
}

long apriori_is_getfrq(void *is, int item) {
  ItemSet *s = static_cast<ItemSet *>(is);
  return s && item >= 0 && item < (int)s->freq.size() ? s->freq[item] : 0;
}

void apriori_ist_settac(void *tree, long transactions) {
  if (tree)
    static_cast<Tree *>(tree)->transactions = transactions;
}

int apriori_ist_check(void *tree) { return tree ? 0 : -1; }

long apriori_ist_height(void *tree) { return tree ? (long)static_cast<Tree *>(tree)->levels.size() : 0; }

int apriori_ist_addlvl(void *tree) {
  Tree *t = static_cast<Tree *>(tree);
  if (!t)
    return -1;
  std::vector<Set> freqSets;
  for (auto &e : t->levels.back())
    if (frequent(t, e.second))
      freqSets.push_back(e.first);
  std::map<Set, long> next;
  for (size_t a = 0; a < freqSets.size(); a++)
    for (size_t b = a + 1; b < freqSets.size(); b++) {
      const Set &x = freqSets[a], &y = freqSets[b];
      if (!std::equal(x.begin(), x.end() - 1, y.begin()))
        continue;                          // sets joined share all but their last item
      Set c = x;
      c.push_back(y.back());
      std::sort(c.begin(), c.end());
      bool ok = true;
      for (size_t drop = 0; drop < c.size() && ok; drop++) {
        Set sub;
        for (size_t k = 0; k < c.size(); k++)
          if (k != drop)
            sub.push_back(c[k]);
        ok = frequent(t, countOf(t, sub));
      }
      if (ok)
        next[c] = 0;
    }
  if (next.empty())
    return 1;
  t->levels.push_back(next);
  return 0;
}

void apriori_ist_init(void *tree, int minlen, int code, double value) {
  (void)code;
  (void)value;
  Tree *t = static_cast<Tree *>(tree);
  if (!t)
    return;
  t->rules.clear();
  t->next = 0;
  for (size_t h = 0; h < t->levels.size(); h++) {
    if ((int)h + 1 < minlen)
      continue;
    for (auto &e : t->levels[h]) {
      if (!frequent(t, e.second))
        continue;
      const Set &s = e.first;
      for (size_t k = 0; k < s.size(); k++) {
        Set body;
        for (size_t q = 0; q < s.size(); q++)
          if (q != k)
            body.push_back(s[q]);
        long n = e.second, nb = countOf(t, body), nh = countOf(t, Set{s[k]});
        if (nb <= 0 || nh <= 0 || t->transactions <= 0)
          continue;
        long support = t->supportBoth ? n : nb;
        double conf = (double)n / (double)nb;
        if (support < t->minSupport || conf < t->minConfidence)
          continue;
        Tree::Rule r;
        r.items.push_back(s[k]);
        r.items.insert(r.items.end(), body.begin(), body.end());
        r.support = support;
        r.head = nh;
        r.body = nb;
        r.count = n;
        r.confidence = conf;
        r.lift = conf / ((double)nh / (double)t->transactions);
        t->rules.push_back(r);
      }
    }
  }
}

int apriori_extract_rule(void *tree, void *is, long *support, double *confidence, double *lift, double *value,
                         long *head_count, long *body_count, long *rule_count) {
  (void)value;
  Tree *t = static_cast<Tree *>(tree);
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!t || !s || t->next >= t->rules.size())
    return -1;
  const Tree::Rule &r = t->rules[t->next++];
  *support = r.support;
  *confidence = r.confidence;
  *lift = r.lift;
  *head_count = r.head;
  *body_count = r.body;
  *rule_count = r.count;
  s->rule = r.items;
  return (int)r.items.size();
}

const char *apriori_extract_rule_item(void *is, int j) {
  ItemSet *s = static_cast<ItemSet *>(is);
  if (!s || j < 0 || j >= (int)s->rule.size())
    return "";
  return s->names[s->rule[j]].c_str();
}

}  // extern "C"
