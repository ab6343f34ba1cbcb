# A matrix bound from string objects holds its data as a string object and
# behaves as a character matrix: printing, subscripts, t, comparisons, paste.
s <- as.string(c("a", "bb", "a"))
m <- cbind(s, s)
class(m@.Data)
m
dim(m)
length(m)
m[2, 1]
m[, 2]
m[1, ]
m[1, , drop = F]
class(m[, 2])
m[4]
t(m)
m == "a"
m[m == "a"]
paste(m)
as.character(m)
r <- rbind(x = s, y = c("p", "q", "r"))
r
r["y", ]
dimnames(r)
m[2, 2] <- "zz"
m
class(m@.Data)
n <- cbind(c("a", "b"), 1:2)
class(n@.Data)
