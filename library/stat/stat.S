# The "stat" chapter: its functions join as their routines are built.

# Checks that the wrappers of compiled routines make of what they hand on:
# the routines read a count or a setting as one value and check nothing.
# One finite number; one whole number of at least `least`; one positive number.
.one.number <- function(x) is.numeric(x) && length(x) == 1 && !is.na(x) && abs(x) < Inf
.one.count <- function(x, least = 0) .one.number(x) && x == round(x) && x >= least && x < 2^31
.one.positive <- function(x) .one.number(x) && x > 0
# Whole numbers, each from `from` to `to` (none missing).
.whole.in <- function(x, from, to) is.numeric(x) && !any(is.na(x)) && all(x == round(x) & x >= from & x <= to)
