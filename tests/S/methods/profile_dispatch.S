# The profiler's call tree for generics called from loops and from the top
# level: the generic's frames as the ordinary dispatch opens them (compiled
# dispatch stands aside while the profiler is on).
area <- function(s) UseMethod("area")
area.sq <- function(s) 1
x <- structure(1, class = "sq")
k <- function(o) { s <- 0; for (i in 1:2) s <- s + area(x); s }
setClass("A", representation(x = "numeric"))
setGeneric("comb", function(e1, e2) standardGeneric("comb"))
setMethod("comb", signature("A", "A"), function(e1, e2) 1)
a <- new("A", x = 1)
k2 <- function(o) { s <- 0; for (i in 1:2) s <- s + comb(a, a); s }
f <- "profile.out"
profile.start(f)
w <- c(k(1), k2(1), area(x), comb(a, a))
profile.stop()
w
p <- readLines(f)
p[-grep("allocated", p)]
