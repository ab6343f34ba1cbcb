# Replacements whose target is a call of a call, as users type them.
# Each is f(x)[i] <- v, that is x <- "f<-"(x, value = "[<-"(f(x), i, v)),
# worked out by hand below.
# names(x)[2] <- "B" on c(a = 1, b = 2, c = 3): names a, B, c; on an
# unnamed pair NULL[2] <- "b" is c("", "b"), which names both
x <- c(a = 1, b = 2, c = 3); names(x)[2] <- "B"; x
x <- c(1, 2); names(x)[2] <- "b"; names(x)
# attr(x, "a")[2] <- 10: NULL[2] <- 10 is c(NA, 10); then c(NA, 20)
x <- 1:3; attr(x, "a")[2] <- 10; attr(x, "a"); attr(x, "a")[2] <- 20; attr(x, "a")
# dim(m)[1] <- 3 on 2 by 3: dim c(3, 3) asks for 9 elements: refused, m
# kept; dim(m)[2:1] <- dim(m) gives dim c(3, 2), the elements as they lie
m <- matrix(1:6, 2); dim(m)[1] <- 3
dim(m)
dim(m)[2:1] <- dim(m); m
# levels(f)[1] <- "z": the codes stay, the first level is named z
f <- factor(c("a", "b", "a")); levels(f)[1] <- "z"; f; levels(f)
# three deep: x[[2]]$a[3] <- 100 changes that element alone
x <- list(1, list(a = 1:5, b = "k")); x[[2]]$a[3] <- 100L; x[[2]]$a; x[[2]]$b; x[[1]]
# substring(s, 1, 1) <- "X": the first letter of each string
s <- c("abc", "def"); substring(s, 1, 1) <- "X"; s
# length(x) <- 5 pads with NA
x <- 1:3; length(x) <- 5; x
# x[i][j] <- v: x[i] is taken, its j-th element set, written back at i
x <- 1:10; x[2:6][2] <- 0L; x
x <- 1:5; x[-1][2] <- 0L; x
x <- 1:5; x[c(T, F)][2] <- 0L; x
x <- 1:5; x[x > 2][1] <- 0L; x
# NA subscripts select nothing
x <- 1:5; x[NA] <- 1L; x; x[c(1, NA)] <- 0L; x
# a replacement function of the user's, on a name, a component and names
"second<-" <- function(x, value) { x[2] <- value; x }
y <- 1:3; second(y) <- 9L; y
l <- list(x = 1:3); second(l$x) <- 9L; l$x
v <- c(a = 1, b = 2); second(names(v)) <- "B"; v
# the target missing
nope[2] <- 1
nope$x[2] <- 1
# a replacement that fails part way leaves its target as it was
"bad<-" <- function(x, value) { x[1] <- value; stop("fails part way") }
w <- 1:3; bad(w) <- 100L
w
l <- list(x = 1:3, m = matrix(1:4, 2)); bad(l$x) <- 100L
l$m[1, 5] <- 0L
l$x; l$m
# on a function's arguments: the caller's objects keep their values
h <- function(x, e, m, f) {
  names(x)[1] <- "z"; names(x) <- c("p", "q", "r"); x$r[2] <- 0L; attr(x$r, "u") <- 1
  names(e) <- c("", "p", "q"); e[[2]] <- 1
  dimnames(m)[[1]][2] <- "B"; dim(m) <- NULL
  levels(f)[1] <- "z"
  list(names(x), x$r, e, m, levels(f))
}
x <- list(a = 1, b = "s", c = 1:3); e <- quote(g(a, b))
m <- matrix(1:4, 2, dimnames = list(c("a", "b"), c("c", "d"))); f <- factor(c("a", "b", "a"))
h(x, e, m, f)
x; e; m; f
# a second holder of the same list or call: the same
k <- x; names(k)[2] <- "B"; k2 <- x; names(k2) <- c("p", "q", "r"); k3 <- e; names(k3) <- c("", "p", "q")
names(x); names(k); names(k2); e; k3
# "<<-" is no replacement; a function changes a top-level list through a
# local copy and assigns the copy back
G <- list(x = 1:3)
up <- function() G$x[2] <<- 0L
up()
up2 <- function() { g <- G; g$x[2] <- 0L; names(g$x)[3] <- "c"; G <<- g; invisible() }
up2()
G
# objects of this session's database, changed at the top level in later
# tasks, as the next session reads them back
P <- list(x = 1:3, y = c(a = 1, b = 2))
Q <- 1:4
P$x[2] <- 0L; names(P$y)[2] <- "B"; attr(P$x, "u") <- "w"; names(Q)[4] <- "d"
P$x[{ names(P)[1] <- "z"; 1 }] <- 5L
P$y[{ stop("no subscript") }] <- 0
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste(vorel, "<", paste(getenv("VOREL_TEST_DIR"), "/compound_replacements.Sin", sep = ""), "2>&1"), intern = T), sep = "\n")
