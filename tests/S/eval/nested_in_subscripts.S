# A replacement run inside the subscript, value or other argument of a
# nested replacement.  f(g(x), i) <- v takes its steps from the inside
# out: v first, then g(x) into a holder, then the holder's f(...) <- v
# (its other arguments evaluated now), then g(x) <- holder into x as x
# stands at that moment.  So in l$x[{ names(l)[1] <- "z"; 1 }] <- 5 the
# component 1:3 is taken before the subscript renames it; the subscript
# then names l (z, y), the holder becomes c(5, 2, 3), and l$x <- holder
# adds a component x: list(z = 1:3, y = 2, x = c(5, 2, 3)).
l <- list(x = 1:3, y = 2); l$x[{ names(l)[1] <- "z"; 1 }] <- 5; l
# the same in a function, on its argument: the caller's list unchanged
f <- function(l) { l$x[{ names(l)[1] <- "z"; 1 }] <- 5; l }
l <- list(x = 1:3, y = 2); f(l); l
# in the name argument of attr<-: the holder is 1:3, given u = 1, and
# added as x: names z, y, x; x is 1:3 with the attribute u = 1
l <- list(x = 1:3, y = 2); attr(l$x, {names(l)[1] <- "z"; "u"}) <- 1; names(l); l$x; attributes(l$x)
# in the argument of a replacement function of the user's: as the first
"elt<-" <- function(x, i, value) { x[i] <- value; x }
l <- list(x = 1:3, y = 2); elt(l$x, { names(l)[1] <- "z"; 1 }) <- 5; l
# in the argument of a function called in the subscript: the argument
# runs in the caller's frame while the outer replacement's holders are set
g <- function(i) i
l <- list(x = 1:3, y = 2); l$x[g({ names(l)[1] <- "z"; 1 })] <- 5; names(l); l$x
# a nested replacement in the value runs before the component is taken:
# names z, y, so l$x is NULL, NULL[1] <- 5 is 5, added as x
l <- list(x = 1:3, y = 2); l$x[1] <- { names(l)[1] <- "z"; 5 }; l
# the subscript writes the same component: the holder took 1:3 first, and
# c(0, 2, 3) is written back over the subscript's c(1, 10, 3)
l <- list(x = 1:3, y = 2); l$x[{ l$x[2] <- 10L; 1 }] <- 0L; l$x
# three deep, the subscript three deep too: l$a (list(b = 1:3)) is taken
# first, the subscript adds c to l$a, the write back of list(b = c(1, 0,
# 3)) replaces it: c is gone again
l <- list(a = list(b = 1:3)); l$a$b[{ l$a$c <- 1; 2 }] <- 0L; l
# an inner nested replacement inside an inner one
l <- list(x = 1:3, y = c(a = 1, b = 2)); l$x[{ names(l$y)[{ l$y[1] <- 9; 2 }] <- "B"; 3 }] <- 0L; l
# an error in the inner one: l as it was, no holder left
l <- list(x = 1:3, y = 2); l$x[{ names(l)[1] <- stop("inner"); 1 }] <- 5
l
c(exists(".A0"), exists(".A1"), exists(".A2"), exists(".A3"))
# holders of the user's own keep their values
g <- function() {
  .A0 <- "mine"; .A2 <- "two"; l <- list(x = 1:3, y = 2)
  l$x[{ names(l)[1] <- "z"; 1 }] <- 5
  list(.A0, .A2, exists(".A1"), exists(".A3"), l$x)
}
g()
# 40 steps with 30 more in the subscript: 70 holders, over the 64 there
# are: refused, l as it was
deep <- function(x, k) paste(x, paste(rep("[[1]]", k), collapse = ""), sep = "")
l <- 0; for (k in 1:40) l <- list(l)
eval(parse(text = paste(deep("l", 39), "[{", deep("l", 29), "[1] <- 1; 1 }] <- 2")))
eval(parse(text = deep("l", 40)))
# 20 steps on l with 20 on m in the subscript: 40 holders, both written
l <- c(1, 2, 3); for (k in 1:19) l <- list(l); m <- l
eval(parse(text = paste(deep("l", 19), "[{", deep("m", 19), "[3] <- 30; 2 }] <- 20")))
eval(parse(text = deep("l", 19))); eval(parse(text = deep("m", 19)))
# in a loop: each pass takes the first component, renames it in the
# subscript and writes it back under its new name, i at position i
l <- list(a = c(0, 0, 0))
for (i in 1:3) l[[names(l)[1]]][{ names(l)[1] <- paste("n", i, sep = ""); i }] <- i
l
# variables of the user's named as holders are: the replacement's own
# holders take other names, and .A0 and .A1 read as the user's
x <- list(y = 1:3); .A1 <- 5L; x$y[2] <- .A1; x$y
.A0 <- 2L; x$y[.A0] <- 0L; x$y; c(.A0, .A1)
# and kept aside while a replacement that does not use them runs
x$y[3] <- 9L; x$y; c(.A0, .A1)
f <- function() {
  x <- list(y = 1:3); .A1 <- 5L; x$y[2] <- .A1
  .A0 <- c(1, 2); names(.A0)[2] <- "b"
  x$y[3] <- 0L
  list(x$y, .A0, .A1)
}
f()
# a string naming the target: the component is taken from the object
l <- list(x = 1:3); "l"$x[2] <- 0L; l$x
f <- function(l) { "l"$x[3] <- 0L; names("l")[1] <- "z"; l }
f(l); l$x
