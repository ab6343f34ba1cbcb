# Compiled code follows every change of what the names it calls stand for.
add <- function(a, b) a + b
sub1 <- function(x) x - 1
add(1, 2)
# An operator defined at the top level, and removed again, in one task.
{ "-" <- function(e1, e2) 100; r <- sub1(5); rm("-"); print(r) }
sub1(5)
# The same between tasks.
"-" <- function(e1, e2) 200
sub1(5)
rm("-")
sub1(5)
# An operator defined as a local: the local's own code sees it, a function
# it calls does not.
loc <- function() { "+" <- function(e1, e2) 0; c(1 + 2, add(1, 2)) }
loc()
lp <- function() { "+" <- function(e1, e2) 0; s <- 1; for (i in 1:3) s <- s + i; s }
lp()
# A function redefined between calls and within a task.
sq <- function(x) x * x
tw <- function(x) sq(x) + 1
tw(3)
sq <- function(x) x * x * x
tw(3)
{ a1 <- tw(2); sq <- function(x) 0; a2 <- tw(2); c(a1, a2) }
tw(2)
for (i in 1:3) { if (i == 2) sq <- function(x) -x; print(tw(i)) }
# Removed.
rm(sq)
tw(3)
# Found in an attached database once the working data no longer has it.
sq <- function(x) x * x
tw(4)
attach(list(sq = function(x) 1000), name = "masking")
tw(4)
rm(sq)
tw(4)
detach("masking")
tw(4)
# A function given as an argument is never the one compiled.
ap <- function(sq, x) sq(x) + 1
ap(function(x) 50, 2)
ap(function(x) x * x, 3)
# A function that becomes a generic.
pl <- function(x) x + 1
for (i in 1:2) print(pl(1))
setGeneric("pl", function(x) standardGeneric("pl"))
setMethod("pl", "numeric", function(x) -1)
pl(1)
for (i in 1:2) print(pl(1))
