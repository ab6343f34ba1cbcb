// libapriori against a brute-force count over every item set of small
// transaction tables, with the measures and counts its header states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "apriori.h"

namespace {
using Tx = std::vector<std::set<std::string>>;
using Row = std::tuple<std::string, long, long, long, long>;   // rule text, support, head, body, rule counts

// "h <- b1 b2" with the body in ascending order
std::string text(const std::string &h, std::vector<std::string> body) {
  std::sort(body.begin(), body.end());
  std::string t = h + " <-";
  for (auto &b : body)
    t += " " + b;
  return t;
}

std::multiset<Row> library(const Tx &txs, double minSupport, double minConf, int maxSize) {
  void *is = apriori_is_create();
  size_t largest = 0;
  for (auto &t : txs) {
    apriori_read_transaction_start(is);
    for (auto &i : t)
      apriori_read_transaction_add_item(is, i.c_str(), 1);
    largest = std::max(largest, (size_t)apriori_read_transaction_end(is));
  }
  long n = (long)txs.size();
  long minCount = (long)std::ceil(n * minSupport);
  int minFreq = (int)std::ceil(minCount * minConf);
  int items = apriori_is_recode(is, minFreq, 2);
  std::multiset<Row> rows;
  if (items <= 0) {
    apriori_is_delete(is);
    return rows;
  }
  std::vector<char> apps(items);
  for (int i = 0; i < items; i++)
    apps[i] = apriori_is_getapp(is, i);
  void *tree = apriori_ist_create(1, items, (int)minCount, apps.data(), minConf);
  for (int i = 0; i < items; i++)
    apriori_ist_setcnt(tree, i, apriori_is_getfrq(is, i));
  apriori_ist_settac(tree, n);
  int height = std::min<int>(maxSize, (int)largest);
  while (apriori_ist_height(tree) < height && apriori_ist_addlvl(tree) == 0)
    for (auto &t : txs) {
      apriori_read_transaction_start(is);
      for (auto &i : t)
        apriori_read_transaction_add_item(is, i.c_str(), 1);
      apriori_read_transaction_end(is);
      apriori_add_transaction_to_tree(is, tree);
    }
  apriori_ist_init(tree, 1, 0, 0.1);
  long supp, hc, bc, rc;
  double conf, lift, value = 0.1;
  int k;
  while ((k = apriori_extract_rule(tree, is, &supp, &conf, &lift, &value, &hc, &bc, &rc)) >= 1) {
    std::vector<std::string> body;
    for (int j = 1; j < k; j++)
      body.push_back(apriori_extract_rule_item(is, j));
    rows.insert({text(apriori_extract_rule_item(is, 0), body), supp, hc, bc, rc});
    EXPECT_NEAR(conf, (double)rc / bc, 1e-12);
    EXPECT_NEAR(lift, conf / ((double)hc / n), 1e-12);
  }
  apriori_ist_delete(tree);
  apriori_is_delete(is);
  return rows;
}

std::multiset<Row> bruteForce(const Tx &txs, double minSupport, double minConf, int maxSize) {
  std::set<std::string> all;
  size_t largest = 0;
  for (auto &t : txs) {
    all.insert(t.begin(), t.end());
    largest = std::max(largest, t.size());
  }
  std::vector<std::string> items(all.begin(), all.end());
  long n = (long)txs.size(), minCount = (long)std::ceil(n * minSupport);
  auto count = [&](const std::vector<std::string> &s) {
    long c = 0;
    for (auto &t : txs)
      if (std::all_of(s.begin(), s.end(), [&](const std::string &i) { return t.count(i); }))
        c++;
    return c;
  };
  std::multiset<Row> rows;
  size_t top = std::min<size_t>(maxSize, largest);
  for (unsigned mask = 1; mask < (1u << items.size()); mask++) {
    std::vector<std::string> s;
    for (size_t i = 0; i < items.size(); i++)
      if (mask & (1u << i))
        s.push_back(items[i]);
    if (s.size() > top)
      continue;
    long ns = count(s);
    if (ns < minCount || ns == 0)   // a set no transaction holds is no item set of the data
      continue;
    for (size_t h = 0; h < s.size(); h++) {
      std::vector<std::string> body;
      for (size_t q = 0; q < s.size(); q++)
        if (q != h)
          body.push_back(s[q]);
      long nb = count(body);
      if ((double)ns / nb < minConf)
        continue;
      rows.insert({text(s[h], body), ns, count({s[h]}), nb, ns});
    }
  }
  return rows;
}
}  // namespace

TEST(Apriori, RulesEqualBruteForce) {
  const Tx tables[] = {
      {{"a", "b"}, {"a", "b", "c"}, {"b", "c"}, {"a", "b", "c"}},
      {{"a", "b"}, {"a"}, {"b", "c"}, {"c", "d"}, {"a", "c", "d"}, {"b", "d"}, {"a", "b", "d"}},
      {{"milk", "bread"}, {"milk"}, {"bread", "eggs"}, {"milk", "bread", "eggs"}, {"eggs"}},
  };
  struct Setting {
    double support, confidence;
    int size;
  } settings[] = {{0.1, 0.8, 5}, {0.25, 0.5, 3}, {0.5, 0.3, 2}, {0.3, 0.0, 1}};
  for (const Tx &t : tables)
    for (const Setting &s : settings)
      EXPECT_EQ(library(t, s.support, s.confidence, s.size), bruteForce(t, s.support, s.confidence, s.size))
          << "support " << s.support << " confidence " << s.confidence << " size " << s.size;
}

TEST(Apriori, RecodeKeepsFrequentItemsInTextOrder) {
  void *is = apriori_is_create();
  for (auto t : {std::vector<const char *>{"z", "y"}, {"z"}, {"x", "z"}}) {
    apriori_read_transaction_start(is);
    for (const char *i : t)
      apriori_read_transaction_add_item(is, i, 1);
    apriori_read_transaction_end(is);
  }
  EXPECT_EQ(apriori_is_cnt(is), 3);
  EXPECT_EQ(apriori_is_recode(is, 2, 2), 1);   // only z occurs twice
  EXPECT_EQ(apriori_is_getfrq(is, 0), 3);
  apriori_is_delete(is);
}

// Support 0 asks for every set that occurs: not for every combination of
// the items, which no transaction holds (and which grows as 2^items).
TEST(Apriori, ZeroSupportGivesOnlySetsThatOccur) {
  Tx txs;
  for (int t = 0; t < 6; t++) {
    std::set<std::string> tx;
    for (int i = 0; i < 12; i++)
      if ((t * 7 + i * 3) % 5 < 2)
        tx.insert(std::string(1, (char)('a' + i)));
    txs.push_back(tx);
  }
  std::multiset<Row> rows = library(txs, 0.0, 0.0, 12);
  for (const Row &r : rows)
    EXPECT_GE(std::get<4>(r), 1) << std::get<0>(r);
  EXPECT_EQ(rows, bruteForce(txs, 0.0, 0.0, 12));
}

// 3000 items, each pair of which could be a candidate: the library counts
// the pairs the transactions hold (a few thousand), not the 4.5 million
// pairs of frequent items.  Every pair of a transaction occurs once.
TEST(Apriori, ManyDistinctItemsCountTheSetsThatOccur) {
  const int items = 3000, transactions = 3000;
  Tx txs;
  for (int t = 0; t < transactions; t++) {
    char a[16], b[16];
    std::snprintf(a, sizeof a, "i%04d", t % items);
    std::snprintf(b, sizeof b, "i%04d", (t * 7 + 1) % items);
    txs.push_back({a, b});
  }
  void *is = apriori_is_create();
  auto read = [&](bool tree, void *t) {
    for (auto &tx : txs) {
      apriori_read_transaction_start(is);
      for (auto &i : tx)
        apriori_read_transaction_add_item(is, i.c_str(), 1);
      apriori_read_transaction_end(is);
      if (tree)
        apriori_add_transaction_to_tree(is, t);
    }
  };
  read(false, nullptr);
  int n = apriori_is_recode(is, 1, 2);
  ASSERT_EQ(n, items);
  std::vector<char> apps(n, 3);
  void *tree = apriori_ist_create(1, n, 1, apps.data(), 0.0);
  for (int i = 0; i < n; i++)
    apriori_ist_setcnt(tree, i, apriori_is_getfrq(is, i));
  apriori_ist_settac(tree, transactions);
  ASSERT_EQ(apriori_ist_addlvl(tree), 0);
  read(true, tree);
  EXPECT_EQ(apriori_ist_check(tree), 0);
  apriori_ist_init(tree, 2, 0, 0.1);
  long supp, hc, bc, rc, rules = 0;
  double conf, lift, value = 0.1;
  while (apriori_extract_rule(tree, is, &supp, &conf, &lift, &value, &hc, &bc, &rc) >= 1) {
    rules++;
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(supp, 1);
  }
  // t and 7t + 1 differ modulo 3000 (6t + 1 is odd), and no two
  // transactions hold the same pair: each gives two rules
  EXPECT_EQ(rules, 2L * transactions);
  apriori_ist_delete(tree);
  apriori_is_delete(is);
}
