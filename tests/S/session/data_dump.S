x <- c(1.5, NA)
data.dump("x", file = "")
s <- c("a\tb", "q\"", "back\\slash")
data.dump("s", file = "")
data.dump(c("x", "nope"), file = "")
is.char <- function(o) mode(o) == "character"
data.dump(c("x", "s"), file = "", test = is.char)
data.dump(c("x", "s"), file = "saved")
x <- 0
s <- "gone"
data.restore("saved", print = T)
x
s
data.put(x, "one")
y <- data.get("one")
y
data.dump("x", file = "", meta = 3)
