# Replacements, subscripts and frame numbers typed at the prompt give the
# right value or end in an error, and the session goes on.  (The cases
# that raise no error come first, so that the run with the internal
# checks on checks them too.)
#
# x[i] <- v of a list value into a held list: the components written in
# once kept only the value's count, so that they went with the value (a
# call's list, a variable given something else) while the list still held
# them, and a change through the value's variable showed in the list.
f <- function() {x <- list(1, 2); x[2] <- list(c(1.5, 2)); x[[2]]}
f()
f <- function() {v <- list(c(1.5, 2)); x <- list(1, 2); x[2] <- v; v <- 0; y <- c(7, 8); x[[2]]}
f()
f <- function() {v <- list(c(1.5, 2)); x <- list(1, 2); x[2] <- v; v[[1]][1] <- 9; list(x[[2]], v[[1]])}
f()
f <- function() {x <- list(1, 2); x[2] <- list(a = c(1.5, 2)); x}
f()
(function() {x <- 1:3; x[2] <- data.frame(a = 1); x[[2]]})()
{x <- c("p", "q"); x["zz"] <- list(c(3, 4)); x$zz}
{x <- list(1, 2); x[2] <- list(c(1.5, 2)); NULL}
x[[2]]
{x <- list(1, 2); x[1:2] <- list(c(1.5, 2), 3:4); x[[1]] + x[[2]]}
f <- function() {x <- as.list(1:4); for (i in 1:1000) x[i %% 4 + 1] <- list(c(i, -i)); unlist(x)}
f()
f <- function() {x <- list(c(1, 2), 3); x[2] <- list(x[[1]]); x[1] <- list(5); y <- x; x[2] <- list(0); list(x[[2]], y[[2]])}
f()
# A frame made by new.frame is cleared as before.
f <- function() { fr <- new.frame(list(a = 1), T); g <- function(k) clear.frame(k); g(fr); 2 }
f()
# A frame on the chain of calls that reached clear.frame is still in use:
# clearing it (frame 1 from inside two calls, or a fraction or complex
# number that comes to 1) once freed the storage of the calls still
# running, an internal error at their end.
(function(x) (function() clear.frame(1))())(1)
(function(x) (function() clear.frame(1.5))())(1)
(function(x) (function() clear.frame(1+2i))())(1)
(function(x) (function() clear.frame(3))())(1)
(function() clear.frame(1))()
clear.frame(1)
x <- 1:3
x
cat("still here\n")
