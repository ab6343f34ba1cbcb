# Replacement: a new text joins the buffer and its table, a known one
# reuses its offset; copies made by assignment keep their own strings.
x <- as.string(c("red", "green", "red", "blue"))
y <- x
x[2] <- "violet"
x
x@offsets
length(x@text)
y
y@offsets
length(y@text)
x[6] <- "red"
x
x[[2]] <- "green"
x@offsets
length(x@text)
f <- function(s) { s[1] <- "pink"; s }
f(y)
y
# The tables persist with the object.
data.put(x, "strings.dat")
z <- data.get("strings.dat")
z@offsets
z[4] <- "violet"
z@offsets
length(z@text)
