/*
 * apriori.h — a small item-set library with the 21 functions the
 * association-rules node of the pipeline bridge looks up by name, and a
 * 22nd it uses when it finds it, `apriori_set_stop_check(check)`: a count
 * asks `check` every 2^16 steps whether to end (nonzero: end now); a tree
 * whose count was ended counts nothing more, and `apriori_ist_check`
 * answers -2 for it (-1 when memory ran out, 0 otherwise).
 *
 * Item sets.  An item set numbers the item texts it meets and counts in
 * how many transactions each item occurs; it keeps the transaction read
 * last (its items, without repeats).  `apriori_is_recode(is, minfreq, mode)`
 * keeps the items that occur in at least `minfreq` transactions, numbers
 * them 0, 1, ... in ascending byte order of their texts (`mode` is not
 * used), and from then on a transaction keeps only such items.
 *
 * Item-set trees.  A tree counts item sets level by level (level-wise
 * apriori): level 1 holds the items with their counts
 * (`apriori_ist_setcnt`); `apriori_ist_addlvl` opens level h + 1 when two
 * frequent sets of level h share all but their last item, and the
 * transactions added afterwards (`apriori_add_transaction_to_tree`) count
 * into it each of their sets of h + 1 items whose every subset of h items
 * is frequent.  Only sets that occur in a transaction are held, so the
 * tree grows with the data and not with the square of the item count.  A
 * set is frequent when it occurs in at least one transaction and its
 * count reaches the tree's minimum support count (with "rule support
 * both" on) or, off, the smallest count that can still give a rule of
 * the minimum confidence from a body of the minimum support count.
 *
 * Rules.  For every frequent set S of at least `minlen` items (given to
 * `apriori_ist_init`) and every item h of S, the rule h <- S \ {h} is
 * given, sets in order of size and then of item numbers, heads in order
 * of item number.  With N transactions, n(X) the number of transactions
 * holding every item of X (n of the empty set is N):
 *   body count   = n(S \ {h}),  head count = n({h}),  rule count = n(S);
 *   support count = n(S) with "rule support both" on, else the body count;
 *   confidence  = n(S) / n(S \ {h})         (the first measure);
 *   lift        = confidence / (n({h}) / N)  (the second measure).
 * A rule is given when its support count reaches the minimum support
 * count and its confidence the minimum confidence of the tree.
 * `apriori_extract_rule` answers, for the next rule, its number of items
 * (head and body) and stores the support count, confidence, lift, and as
 * the first, second and third counts the head count, the body count and
 * the rule count; it answers -1 when no rule is left.  Rules are made as
 * they are asked for, so a caller that takes them a few at a time holds
 * only the tree.
 * `apriori_extract_rule_item(is, j)` is the text of item j of that rule:
 * 0 the head, then the body in ascending item number.
 */
#ifndef VOREL_PLATFORM_APRIORI_H
#define VOREL_PLATFORM_APRIORI_H

#ifdef __cplusplus
extern "C" {
#endif

#define APRIORI_API __attribute__((visibility("default")))

APRIORI_API void *apriori_is_create(void);
APRIORI_API void apriori_ist_delete(void *tree);
APRIORI_API void apriori_is_delete(void *is);
APRIORI_API long apriori_is_cnt(void *is);
APRIORI_API void apriori_read_transaction_start(void *is);
APRIORI_API void apriori_add_item_to_hash(void *is, const char *item, int flag);
APRIORI_API int apriori_read_transaction_add_item(void *is, const char *item, int add_new);
APRIORI_API int apriori_read_transaction_end(void *is);
APRIORI_API void apriori_add_transaction_to_tree(void *is, void *tree);
APRIORI_API int apriori_is_recode(void *is, int minfreq, int mode);
APRIORI_API char apriori_is_getapp(void *is, int item);
APRIORI_API void *apriori_ist_create(int support_both, int items, int min_support, const char *apps,
                                     double min_confidence);
APRIORI_API void apriori_ist_setcnt(void *tree, int item, long count);
APRIORI_API long apriori_is_getfrq(void *is, int item);
APRIORI_API void apriori_ist_settac(void *tree, long transactions);
APRIORI_API int apriori_ist_check(void *tree);
APRIORI_API void apriori_set_stop_check(int (*check)(void));
APRIORI_API long apriori_ist_height(void *tree);
APRIORI_API int apriori_ist_addlvl(void *tree);
APRIORI_API void apriori_ist_init(void *tree, int minlen, int code, double value);
APRIORI_API int apriori_extract_rule(void *tree, void *is, long *support, double *confidence, double *lift,
                                     double *value, long *head_count, long *body_count, long *rule_count);
APRIORI_API const char *apriori_extract_rule_item(void *is, int j);

#ifdef __cplusplus
}
#endif

#endif
