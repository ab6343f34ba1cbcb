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
