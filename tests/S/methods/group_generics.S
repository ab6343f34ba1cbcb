# Methods for the group generics (Arith, Compare and Logic under Ops, and
# Math) apply to every member operator or function for which no closer
# method applies; in them ".Generic" names the member that was called.
setClass("Money", representation(v = "numeric", cur = "character"))
m <- new("Money", v = c(1, 2), cur = "USD")
# a member with a method of its own, dispatched before the group has any
setMethod("*", signature("Money", "Money"), function(e1, e2) "times, own method")
m * m
m * 2
# classes defined after that table was made
setClass("Euro", representation("Money"))
e <- new("Euro", v = 10, cur = "EUR")
setMethod("Arith", signature("Money", "numeric"), function(e1, e2)
	new("Money", v = switch(.Generic, "+" = e1@v + e2, "-" = e1@v - e2, "*" = e1@v * e2,
		"/" = e1@v / e2, "^" = e1@v ^ e2, "%/%" = e1@v %/% e2, "%%" = e1@v %% e2), cur = e1@cur))
setMethod("Arith", signature("numeric", "Money"), function(e1, e2) paste(.Generic, "numeric, Money"))
(m + 1)@v
# a class defined after the group's table was made, before a member's
setClass("Pound", representation("Money"))
(m - 1)@v
(m * 3)@v
(m / 4)@v
(m ^ 2)@v
(m %/% 2)@v
(m %% 2)@v
(e + 5)@v
2 * m
m * m
# a method for one member comes before the group's
setMethod("+", signature("Money", "numeric"), function(e1, e2) "plus, own method")
m + 1
(m - 1)@v
# Ops for two Money objects; Compare, closer to "<", comes before it
setMethod("Ops", signature("Money", "Money"), function(e1, e2) paste("Ops", .Generic))
m == m
m & e
m - e
setMethod("Compare", signature("Money", "Money"), function(e1, e2) paste("Compare", .Generic))
m < e
m == m
m | m
# a group method defined again replaces the one its members used
setMethod("Arith", signature("Money", "numeric"), function(e1, e2) paste("Arith again", .Generic))
m * 3
m - 1
m + 1
setMethod("Math", "Money", function(x) {
	x@v <- get(.Generic)(x@v)
	x
})
sqrt(new("Money", v = c(4, 9), cur = "X"))@v
abs(new("Euro", v = -3, cur = "E"))@v
cumsum(m)@v
# plain numbers, unary operators and old-style methods are as before
1 + 2
-5
+2
7 - 3
sqrt(16)
c(1, 2) == 2
z <- structure(1:3, class = "zz")
Ops.zz <- function(e1, e2) paste("old-style", .Generic, .Group)
z + 1
# the methods are there in the next session
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste(vorel, "<", paste(getenv("VOREL_TEST_DIR"), "/group_generics.Sin", sep = ""), "2>&1"), intern = T), sep = "\n")
