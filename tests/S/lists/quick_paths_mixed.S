# Reads and replacements of lists and vectors of every kind, mixed at random
# (bench/fuzz_lists/lists_gen.py 7 250): the output is what the same
# program gives through eval(quote(...)) statement by statement, with the
# internal checks on and on a build before the quick paths.
l1 <- list(1, "b", TRUE)
l2 <- as.list(1:4)
l3 <- list(a = 1, b = 2)
v1 <- c(1.5, 2, NA)
v2 <- c(a = 1L, b = 2L)
bi <- get("[[")
i <- 1; k <- 2
s <- 0; for(i in 1:2) s <- s + l2[[i]]; s
length <- function(x) 2
for(i in seq(along = l1)) l1[[i]] <- 0
rm(length)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
"+" <- function(e1, e2) "plus"
l2[[3L]] + 1
remove("+")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- NaN; x[[3L]] <- 1; stop("part way") }
h(l1)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- TRUE; x[[2.7]] <- 1; stop("part way") }
h(l1)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
i <- 4; k <- 2
v2[[i]] <- l1[[k]]
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
v2 <- as.list(l1)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- 1e-310; x[[2.7]] <- 1; stop("part way") }
h(l2)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
f <- function(x) { for(i in 1:5) x[[i]] <- 1e-310; x }
l2 <- f(v2)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
i <- 3L; k <- 0.5
l2[[i]] <- l3[[k]]
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
v2[[c(1, 2)]] <- 3
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
length <- function(x) 2
for(i in seq(along = v1)) v1[[i]] <- 1e-310
rm(length)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
"[[.foo" <- function(x, i) "mine"
l3[["a"]]
remove("[[.foo")
l1 <- l2
l2[[0.5]] <- NA
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
"+" <- function(e1, e2) "plus"
v1[[k]] + 1
remove("+")
f <- function(x) { for(i in c(3, 1)) x[[i]] <- NaN; x }
l1 <- f(v2)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
l2 <- l3
l3[[c(1, 2)]] <- "s"
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
l1[[0.5]] <- 1e308*10
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
s <- 0; for(i in 2:3) s <- s + l3[[i]]; s
w <- 0; while(w < 2) { w <- w + 1; v1[[w]] <- NA; if(w == 1) next }
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)
l1[[k]] + 1
for(i in 1:2) l1[[i]] <- l1[[i]] + 1
remove("[[")
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
f <- function(x) { for(i in c(3, 1)) x[[i]] <- FALSE; x }
v1 <- f(v2)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
f2 <- function(l) { l[[2]] <- NULL; l[[1]] <- l[[2]] + 1; l }
l1 <- f2(l3)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
l1 <- v2
v2[[c(1, 2)]] <- 0
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
l3["a"] <- TRUE
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
assign("l1", get("v1")); get("l1")[[-1]]
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
assign("l3", get("v2")); get("l3")[[0]]
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- "s"; x[[i]] <- 1; stop("part way") }
h(v2)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
g <- function() for(i in 1:2) v1[[i]] <<- 1L
g()
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l2 <- l2
l2[[factor("a")]] <- TRUE
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
v1 <- as.list(1:6)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l2 <- list(1:3, letters[1:2])
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
as.list <- function(x) list("own")
l2 <- as.list(l3)
rm(as.list)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
"+" <- function(e1, e2) "plus"
v2[[2^31]] + 1
remove("+")
tf <- function() { for(i in 1:3) { v2[[i]] <- i; if(i == 2) stop("half") } }
tf()
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
assign("v1", get("l1")); get("v1")[["b"]]
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l2[[NA]] <- -0
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
l3 <- l1
l1[[as.integer(NA)]] <- 0
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
l1[[0]] * 2 - v2[[2.7]]
g <- function() for(i in 1:2) v2[[i]] <<- list(1)
g()
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
v2[c(TRUE, FALSE)] <- 3
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
g <- function() for(i in 1:2) v2[[i]] <<- 1L
g()
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
v1[[c(1, 2)]] * 2 - v1[[TRUE]]
l2[[k]] + 1
for(i in 1:3) { if(i == 2) v1 <- l3; l3[[i]] <- v1[[i]] }
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
"+" <- function(e1, e2) "plus"
l1[[NULL]] + 1
remove("+")
v2[[NULL]] > 1
i <- -1; k <- 1e10
l1[[i]] <- l3[[k]]
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
tf <- function() { for(i in 1:3) { l2[[i]] <- i; if(i == 2) stop("half") } }
tf()
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
"+" <- function(e1, e2) "plus"
l3[[as.integer(NA)]] + 1
remove("+")
w <- 0; while(w < 2) { w <- w + 1; l2[[w]] <- FALSE; if(w == 1) next }
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
w <- 0; while(w < 2) { w <- w + 1; l2[[w]] <- -0; if(w == 1) next }
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
g <- function() for(i in 1:2) l1[[i]] <<- -0
g()
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
for(i in 0:2) l2[[i]] <- -0
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
for(i in 1:3) { if(i == 2) l3 <- l3; l3[[i]] <- l3[[i]] }
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
l2[[NA]] * 2 - v1[[NA]]
"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)
v2[[1]] + 1
for(i in 1:2) v2[[i]] <- v2[[i]] + 1
remove("[[")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
i <- 4; k <- NA
l3[[i]] <- l1[[k]]
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)
l2[["b"]] + 1
for(i in 1:2) l2[[i]] <- l2[[i]] + 1
remove("[[")
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
v1[[4]] + 1
l2[[0]] + 1
v2[["b"]] > 1
options(check = T)
v2[[1L]] <- 1L
length(v2)
options(check = F)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
length <- function(x) 2
for(i in seq(along = v2)) v2[[i]] <- 0
rm(length)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
w <- 0; while(w < 2) { w <- w + 1; l1[[w]] <- 1:2; if(w == 1) next }
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
v1[[NA]] > 1
for(i in 0:2) l2[[i]] <- TRUE
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
as.list <- function(x) list("own")
l3 <- as.list(l3)
rm(as.list)
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
l1[[2^31]] > 1
as.list <- function(x) list("own")
v1 <- as.list(v2)
rm(as.list)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
length <- function(x) 2
for(i in seq(along = l2)) l2[[i]] <- 0
rm(length)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
"[[.foo" <- function(x, i) "mine"
l2[[1]]
remove("[[.foo")
w <- 0; while(w < 2) { w <- w + 1; l2[[w]] <- -0; if(w == 1) next }
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
options(check = T)
l1[[1L]] <- 0
length(l1)
options(check = F)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
length <- function(x) 2
for(i in seq(along = l1)) l1[[i]] <- NA
rm(length)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
l1[[2^31]] <- NaN
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
l1 <- structure(1:4, names = c("a", "b", "c", "d"))
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
options(check = T)
v2[[1L]] <- list(1)
length(v2)
options(check = F)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
length <- function(x) 2
for(i in seq(along = v1)) v1[[i]] <- FALSE
rm(length)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
"+" <- function(e1, e2) "plus"
l3[[NA]] + 1
remove("+")
"[[.foo" <- function(x, i) "mine"
l2[[2.7]]
remove("[[.foo")
"[[.foo" <- function(x, i) "mine"
l3[[factor("a")]]
remove("[[.foo")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- NA; x[[factor("a")]] <- 1; stop("part way") }
h(l1)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
w <- 0; while(w < 2) { w <- w + 1; l1[[w]] <- 3; if(w == 1) next }
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
f2 <- function(l) { l[[2]] <- 1:2; l[[1]] <- l[[2]] + 1; l }
l2 <- f2(l3)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
v1[[k]] > 1
assign("l2", get("v1")); get("l2")[[factor("a")]]
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
v1 <- as.list(l2)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
s <- 0; for(i in 1:2) s <- s + v1[[i]]; s
for(i in 1:3) { if(i == 2) l1 <- l3; l3[[i]] <- l1[[i]] }
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
"[[.foo" <- function(x, i) "mine"
v1[[4]]
remove("[[.foo")
"+" <- function(e1, e2) "plus"
v2[[NULL]] + 1
remove("+")
l2[[3L]] * 2 - l1[["zz"]]
l2[[0]] <- list(1)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- NaN; x[[0]] <- 1; stop("part way") }
h(l3)
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
"+" <- function(e1, e2) "plus"
v2[[i]] + 1
remove("+")
l3[[i]] + 1
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- 3; x[[1]] <- 1; stop("part way") }
h(l1)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
l3[[as.integer(NA)]] + 1
l3 <- as.list(l1)
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
l3 <- NULL
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
options(check = T)
l2[[1]] <- 0
length(l2)
options(check = F)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
l1 <- l3
l3[[-1]] <- TRUE
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
f <- function(x) { for(i in c(3, 1)) x[[i]] <- NA; x }
v2 <- f(l3)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
"+" <- function(e1, e2) "plus"
l2[[1e10]] + 1
remove("+")
l3 <- structure(1:4, names = c("a", "b", "c", "d"))
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
length <- function(x) 2
for(i in seq(along = l2)) l2[[i]] <- TRUE
rm(length)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
"[[.foo" <- function(x, i) "mine"
l1[[factor("a")]]
remove("[[.foo")
length <- function(x) 2
for(i in seq(along = v1)) v1[[i]] <- FALSE
rm(length)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l2[-(1:2)] <- list(1)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
for(i in 1:3) { if(i == 2) v1 <- l2; l2[[i]] <- v1[[i]] }
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l1[["b"]] > 1
for(i in c(1, NA)) v1[[i]] <- 1L
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
assign("l3", get("v2")); get("l3")[[as.integer(NA)]]
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
m <- matrix(c(1.5, NA, 3, 4, 5, 6), 3)
cat(deparse(m[, "a"]), "\n")
m[, 1] <- 2.5
cat(deparse(m), "\n"); cat(deparse(attributes(m)), "\n")
for(i in seq(along = l3)) l3[[i]] <- NULL
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
l3[[1e10]] <- 2.5
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
l3 <- NULL
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
"+" <- function(e1, e2) "plus"
l2[[NULL]] + 1
remove("+")
l1 <- as.list(c(T, F, NA))
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
as.list <- function(x) list("own")
v1 <- as.list(l1)
rm(as.list)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
f <- function(x) { for(i in seq(along = x)) x[[i]] <- NaN; x }
l1 <- f(l2)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
f2 <- function(l) { l[[2]] <- FALSE; l[[1]] <- l[[2]] + 1; l }
v1 <- f2(v2)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)
l2[[k]] + 1
for(i in 1:2) l2[[i]] <- l2[[i]] + 1
remove("[[")
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
i <- NULL; k <- "b"
l2[[i]] <- l1[[k]]
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- 1e308*10; x[[NULL]] <- 1; stop("part way") }
h(v2)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
"+" <- function(e1, e2) "plus"
v2[[factor("a")]] + 1
remove("+")
w <- 0; while(w < 2) { w <- w + 1; l2[[w]] <- 0; if(w == 1) next }
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
l3[[4]] > 1
"[[.foo" <- function(x, i) "mine"
v2[["b"]]
remove("[[.foo")
i <- 1; k <- 2^31
v2[[i]] <- l2[[k]]
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
w <- 0; while(w < 2) { w <- w + 1; l1[[w]] <- 1L; if(w == 1) next }
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
f2 <- function(l) { l[[2]] <- FALSE; l[[1]] <- l[[2]] + 1; l }
l1 <- f2(v2)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)
l3[["zz"]] + 1
for(i in 1:2) l3[[i]] <- l3[[i]] + 1
remove("[[")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
for(i in 1:3) { if(i == 2) l2 <- l2; l2[[i]] <- l2[[i]] }
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
"[[.foo" <- function(x, i) "mine"
v1[[3L]]
remove("[[.foo")
f2 <- function(l) { l[[2]] <- 3; l[[1]] <- l[[2]] + 1; l }
l1 <- f2(l3)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
i <- FALSE; k <- "zz"
l2[[i]] <- l1[[k]]
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
i <- 1; k <- c(1, 2)
l3[[i]] <- v2[[k]]
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
v1[[factor("a")]] <- 1L
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
m <- matrix(as.list(1:6), 3)
cat(deparse(m[, "a"]), "\n")
m[, 2] <- FALSE
cat(deparse(m), "\n"); cat(deparse(attributes(m)), "\n")
"[[.foo" <- function(x, i) "mine"
l1[[NA]]
remove("[[.foo")
v1[[TRUE]] + 1
v2[["zz"]] + 1
l2[0] <- 1L
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
for(i in 1:3) { if(i == 2) l3 <- v2; v2[[i]] <- l3[[i]] }
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
options(check = T)
v2[[1L]] <- 1L
length(v2)
options(check = F)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)
v1[[1]] + 1
for(i in 1:2) v1[[i]] <- v1[[i]] + 1
remove("[[")
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
v1 <- 1+2i
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- 1L; x[[FALSE]] <- 1; stop("part way") }
h(l3)
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
s <- 0; for(i in seq(along = l1)) s <- s + l1[[i]]; s
l2[[k]] * 2 - l1[["zz"]]
g <- function() for(i in 1:2) l1[[i]] <<- list(1)
g()
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
as.list <- function(x) list("own")
l3 <- as.list(l1)
rm(as.list)
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
for(i in 0:2) l1[[i]] <- 0
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
f2 <- function(l) { l[[2]] <- NA; l[[1]] <- l[[2]] + 1; l }
l2 <- f2(l3)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- 1e308*10; x[[NA]] <- 1; stop("part way") }
h(v2)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
g <- function() for(i in 1:2) v1[[i]] <<- "s"
g()
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
length <- function(x) 2
for(i in seq(along = v2)) v2[[i]] <- 1L
rm(length)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
v1[[as.integer(NA)]] <- 1e308*10
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l3[[2]] > 1
length <- function(x) 2
for(i in seq(along = l2)) l2[[i]] <- "s"
rm(length)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
s <- 0; for(i in 2:3) s <- s + l3[[i]]; s
i <- TRUE; k <- c(1, 2)
l3[[i]] <- v1[[k]]
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
length <- function(x) 2
for(i in seq(along = v1)) v1[[i]] <- 3
rm(length)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l2 <- l1
l1[[NULL]] <- 1:2
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
w <- 0; while(w < 2) { w <- w + 1; v1[[w]] <- -0; if(w == 1) next }
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
s <- 0; for(i in 1:2) s <- s + v1[[i]]; s
l2 <- as.list(l1)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
l3[[1e10]] + 1
w <- 0; while(w < 2) { w <- w + 1; v2[[w]] <- FALSE; if(w == 1) next }
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- NaN; x[[k]] <- 1; stop("part way") }
h(v1)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
v1[1] <- 1e308*10
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)
l3[[1e10]] + 1
for(i in 1:2) l3[[i]] <- l3[[i]] + 1
remove("[[")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
f2 <- function(l) { l[[2]] <- 1e308*10; l[[1]] <- l[[2]] + 1; l }
v2 <- f2(v2)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
l1["a"] <- "s"
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
i <- 1; k <- 0
v1[[i]] <- v1[[k]]
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
v1[[0.5]] <- -0
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l1 <- structure(list(x = 1, y = 2), class = "bar")
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
"[[.foo" <- function(x, i) "mine"
l2[["a"]]
remove("[[.foo")
v2[[k]] > 1
i <- 2; k <- 1
v1[[i]] <- l1[[k]]
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
w <- 0; while(w < 2) { w <- w + 1; l2[[w]] <- 1:2; if(w == 1) next }
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
l3[["b"]] <- NA
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
"+" <- function(e1, e2) "plus"
v1[[2.7]] + 1
remove("+")
f <- function(x) { for(i in 2) x[[i]] <- "s"; x }
v2 <- f(v2)
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
l1 <- as.list(v2)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
f <- function(x) { for(i in seq(along = x)) x[[i]] <- 3; x }
l3 <- f(v1)
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)
v2[[-1:-2]] + 1
for(i in 1:2) v2[[i]] <- v2[[i]] + 1
remove("[[")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
v1 <- list(a = 1, b = list(2, 3), c = "x")
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)
v1[["zz"]] + 1
for(i in 1:2) v1[[i]] <- v1[[i]] + 1
remove("[[")
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
f2 <- function(l) { l[[2]] <- -0; l[[1]] <- l[[2]] + 1; l }
l3 <- f2(v1)
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l3[[1e10]] <- 3
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
assign("l1", get("l2")); get("l1")[[TRUE]]
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
"+" <- function(e1, e2) "plus"
l1[[c(1, 2)]] + 1
remove("+")
f <- function(x) { for(i in 2) x[[i]] <- TRUE; x }
l2 <- f(l2)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
tf <- function() { for(i in 1:3) { l3[[i]] <- i; if(i == 2) stop("half") } }
tf()
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
options(check = T)
l2[[1]] <- list(1)
length(l2)
options(check = F)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
v1[[NA]] > 1
options(check = T)
l2[[1]] <- 1L
length(l2)
options(check = F)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
assign("l3", get("v1")); get("l3")[[k]]
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
l2[[NA]] + 1
i <- 4; k <- 1e10
v2[[i]] <- v1[[k]]
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
s <- 0; for(i in 1:2) s <- s + v1[[i]]; s
for(i in 1:3) l1[[i]] <- 1:2
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
length <- function(x) 2
for(i in seq(along = l2)) l2[[i]] <- 1e308*10
rm(length)
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
f <- function(x) { for(i in c(3, 1)) x[[i]] <- FALSE; x }
l1 <- f(v1)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l3[7] <- TRUE
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
g <- function() for(i in 1:2) v1[[i]] <<- "s"
g()
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l1 <- as.list(v1)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
"[[.foo" <- function(x, i) "mine"
l1[["zz"]]
remove("[[.foo")
for(i in 1:3) { if(i == 2) v2 <- l1; l1[[i]] <- v2[[i]] }
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
for(i in c(1, NA)) l3[[i]] <- NA
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
m <- matrix(as.list(1:6), 2)
cat(deparse(m[, 1]), "\n")
m[, 1] <- 0
cat(deparse(m), "\n"); cat(deparse(attributes(m)), "\n")
v1[[4]] * 2 - v1[["zz"]]
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- 2.5; x[[c(1, 2)]] <- 1; stop("part way") }
h(v1)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l3 <- as.list(c(2.5, NA, 4))
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
s <- 0; for(i in 2:3) s <- s + v1[[i]]; s
v1[c(2, NA)] <- "s"
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
i <- FALSE; k <- -1
l1[[i]] <- v1[[k]]
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- 1e-310; x[["zz"]] <- 1; stop("part way") }
h(l1)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
l2[[6]] + 1
m <- matrix(letters[1:6], 3)
cat(deparse(m[, TRUE]), "\n")
m[, 1] <- 2.5
cat(deparse(m), "\n"); cat(deparse(attributes(m)), "\n")
for(i in 1:3) { if(i == 2) l1 <- v2; v2[[i]] <- l1[[i]] }
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
for(i in c(1, NA)) v2[[i]] <- NA
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
for(i in seq(along = l2)) l2[[i]] <- 2.5
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
l3 <- as.list(l2)
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
s <- 0; for(i in 2:3) s <- s + l1[[i]]; s
"+" <- function(e1, e2) "plus"
l2[["b"]] + 1
remove("+")
l1[[c(1, 2)]] <- 1:2
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
l3 <- as.list(v1)
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
f <- function(x) { for(i in 1:5) x[[i]] <- TRUE; x }
l1 <- f(l2)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(l2), "\n"); cat(deparse(attributes(l2)), "\n")
as.list <- function(x) list("own")
l1 <- as.list(l2)
rm(as.list)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
v2 <- v1
v1[["zz"]] <- 1e308*10
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
tf <- function() { for(i in 1:3) { l1[[i]] <- i; if(i == 2) stop("half") } }
tf()
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
m <- matrix(c(T, F, NA, T, T, F), 3)
cat(deparse(m[, -1]), "\n")
m[, 1] <- 0
cat(deparse(m), "\n"); cat(deparse(attributes(m)), "\n")
l3[NA] <- FALSE
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
l1[7] <- 3
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
l3 <- v2
v2[[3L]] <- TRUE
cat(deparse(v2), "\n"); cat(deparse(attributes(v2)), "\n")
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
v1[[c(1, 2)]] <- 1L
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
h <- function(x) { on.exit(cat("exit", length(x), "\n")); x[[2]] <- NaN; x[[factor("a")]] <- 1; stop("part way") }
h(l1)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
v2[["b"]] > 1
assign("v1", get("l3")); get("v1")[[TRUE]]
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
f <- function(x) { for(i in 1:5) x[[i]] <- FALSE; x }
l1 <- f(v1)
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
g <- function() for(i in 1:2) v1[[i]] <<- list(1)
g()
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
tf <- function() { for(i in 1:3) { l3[[i]] <- i; if(i == 2) stop("half") } }
tf()
cat(deparse(l3), "\n"); cat(deparse(attributes(l3)), "\n")
assign("l1", get("l2")); get("l1")[[6]]
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
l1 <- v1
v1[[3L]] <- "s"
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
as.list <- function(x) list("own")
v1 <- as.list(l3)
rm(as.list)
cat(deparse(v1), "\n"); cat(deparse(attributes(v1)), "\n")
l1 <- as.list(c(T, F, NA))
cat(deparse(l1), "\n"); cat(deparse(attributes(l1)), "\n")
