# Errors and warnings from the graphics library's plotting functions name
# the call as the user typed it (not the library's own function behind it).
use.legacy.graphics(F)
postscript("n.ps")
plot(1:10)
# errors raised by the library's compiled code and by its S code
pie(c(NA, 1))
pie()
barplot("a")
barplot(1:3, names = c("a", "b"))
plot(1:3, type = "zz")
plot()
points("a")
lines(1:3, 1:2)
axis(7)
legend(1, 2, c("a", "b"), lty = "x")
legend(1, 2)
boxplot(list())
boxplot(1:10, c(1, 2), names = "a")
bxp(list(stats = matrix(1:4, 4)))
polygon(c(0, 1, 2), 1:2)
segments(1:3, 1:3, 2:4, subset = 3)
symbols(1:3, 1:3)
stars(1:3)
usa(xlim = 1)
# inside a function the call is the one written there
f <- function(v) pie(v)
f(c(NA, 1))
# collected warnings
plot(1:3, pch = "ab")
boxplot(1:10, ylim = c(3, 5))
legend(1, 3, "a", col = "nosuch", lty = 1)
g <- function() { points(2, 2, col = "nosuch"); 1 }
g()
# warnings shown at once, and turned into errors
options(warn = 1)
plot(1:3, col = "nosuch")
text(1, 1, "a", col = "zzz")
options(warn = 2)
plot(1:3, pch = "ab")
options(warn = 0)
dev.off()
# the frame attribute behind it: a function that sets name.caller has its
# errors named by its caller's call (not by frame 1's, which has none)
inner <- function(x) { frame.attr("name.caller") <- T; stop("bad value") }
outer <- function(y) inner(y)
outer(1)
inner(1)
inner2 <- function(x) { frame.attr("name.caller") <- F; stop("bad value") }
outer2 <- function(y) inner2(y)
outer2(1)
# the traditional routines name the function called, as they always have
use.legacy.graphics(T)
postscript("o.ps")
pie(c(NA, 1))
barplot("a")
plot(1:3, type = "zz")
dev.off()
use.legacy.graphics(F)
