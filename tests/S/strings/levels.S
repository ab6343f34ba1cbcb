# Levels: standard levels, given level texts, level codes as numbers,
# factors and matching against a table.
x <- as.string(c("b", "a", "b", "c"), levels = T)
levels(x)
levelsIndex(x)
as.numeric(x)
levels(x) <- c("c", "b", "a")
levelsIndex(x)
x[5] <- "d"
levelsIndex(x)
levels(x)
levels(as.string(c("c", "a", "c"), levels = 1))
y <- as.string(c("2.5", "10"))
as.numeric(y)
f <- c(2, 1, 2)
levels(f) <- c("hi", "lo")
s <- as.string(f)
s
levelsIndex(s)
levels(s)
stringMatch(c("b", "zz", "a"), c("a", "b", "c"))
stringMatch(c("b", "zz"), c("a", "b"), nomatch = 0)
as.string(c("a", "-", "b"), na.string = "-")
# Setting levels changes only the object assigned to.
x <- as.string(c("b", "a", "b"))
y <- x
levels(x) <- c("b", "a", "q")
levelsIndex(x)
levels(x)
levels(y)
g <- function(s) { levels(s) <- c("z", "b", "a"); levelsIndex(s) }
g(y)
levels(y)
# A string table added afterwards makes equal texts share their first copy.
w <- as.string(c("red", "green", "red", "blue"), unique = F)
setStringTable(w)@offsets
w@offsets
as.numeric(f)
