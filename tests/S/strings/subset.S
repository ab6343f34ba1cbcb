# String objects: construction with and without shared texts, and subsets.
x <- as.string(c("red", "green", "red", "blue"))
class(x)
length(x)
x@offsets
length(x@text)
as.character(x)
y <- as.string(c("red", "green", "red", "blue"), unique = F)
y@offsets
x[2:3]
x[-1]
x[c(T, F)]
x[[4]]
x[5]
# A subset of a small object shares its buffer ...
length(x[2]@text)
# ... while a few strings of a large, mostly unused buffer get their own.
big <- as.string(paste("t", 1:60, sep = ""))
s <- big[c(60, 8, 60, 11)]
s
s@offsets
length(s@text)
length(big[1:7]@text)
x["red"]
# Tests and operators see the strings.
mode(x)
names(x)
is.na(as.string(c("a", "-"), na.string = "-"))
x == "red"
x[x != "red"]
