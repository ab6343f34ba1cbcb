# Abbreviation by the dropping rule, and long texts through abbreviate,
# strsplit, gsub and substring (these once took time in the square of the
# length).
abbreviate("International Business Machines", 12)
abbreviate("International Business Machines", 1)
abbreviate("the quick brown fox jumps over the lazy dog", 10)
abbreviate("the quick brown fox jumps over the lazy dog", 20)
abbreviate("aeiou aeiou aeiou", 5)
abbreviate("Sepal.Length Petal.Width", 6)
abbreviate("Sepal.Length Petal.Width", 6, use.classes = F)
abbreviate("abc def  ghi", 4, use.classes = F)
abbreviate("a{b}c'd\"e", 2)
long <- paste(paste(rep("International", 3000), collapse = ""), paste(rep("Business", 2000), collapse = ""))
r <- abbreviate(long, 40000)
nchar(r)
substring(r, 1, 30)
substring(r, nchar(r) - 29, nchar(r))
regexpr("B", r)
substring(r, 29961, 30020)
for (ch in c("B", "I", "a", "e", "i", "l", "n", "o", "r", "s", "t")) cat(ch, nchar(gsub(paste("[^", ch, "]", sep = ""), "", r)), "\n")
r <- abbreviate(long, 5000)
nchar(r)
nchar(gsub("I", "", r))
x <- paste(rep(c("ab", "cde"), 100000), collapse = ",")
y <- strsplit(x, ",")[[1]]
length(y)
all(y == c("ab", "cde"))
y <- strsplit(x, "(,)(c)", subpattern = 2)[[1]]
length(y)
y[1:3]
y <- strsplit(x, "[a-z]+", extract = T)[[1]]
length(y)
y[199999:200000]
nchar(gsub(",", ";;", x))
z <- substring(x, 1:nchar(x), 1:nchar(x))
length(z)
all(paste(z, collapse = "") == x)
sum(z == ",")
substring(x, 1:5, 3:7)
