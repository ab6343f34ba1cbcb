# Vector utilities: ordering and sorting, means and medians, binding rows
# and columns, tabulation and case conversion.

sort.list <- function(x, partial = NULL, decreasing = F)
	.Internal(sort.list(x, partial, decreasing), "S_sort_list", T, 0)
order <- function(x, decreasing = F)
	.Internal(order(x, NULL, decreasing), "S_sort_list", T, 0)
sort <- function(x) .Internal(sort(x), "S_sort_psl", T, 0)
mean <- function(x, trim = 0, na.rm = F) .Internal(mean(x, trim, na.rm), "S_mean", T, 0)
median <- function(x, na.rm = F) .Internal(median(x, na.rm), "S_median", T, 0)
rbind <- function(..., deparse.level = 1) .Internal(rbind(..., deparse.level), "S_rcbind", T, 0)
cbind <- function(..., deparse.level = 1) .Internal(cbind(..., deparse.level), "S_rcbind", T, 1)
tabulate <- function(bin, nbins) .Call("s_tabulate", bin, nbins)
casefold <- function(x, upper = F) .Call("s_case_convert", x, if(upper) 1 else 0)
match <- function(x, table, nomatch = NA) .Internal(match(x, table, nomatch), "S_match", T, 0)
duplicated <- function(x) .Internal(duplicated(x), "S_match", T, 1)
unique <- function(x) x[!duplicated(x)]
split.codes <- function(x, codes, ngroups) .Internal(split(x, codes, ngroups), "S_split_atomic", T, 0)
