# readBin and readChar take their counts as upper bounds: a count far
# beyond what a file or a pipe holds gives what is there (room is made for
# what comes, not for the count), and numbers read into single or double
# precision of the other width keep NA as NA.  The files are packed by
# Python's struct module (bin_counts.py); v(i) = (i %% 1000) / 4 - 100.
invisible(system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/bin_counts.py", sep = ""), "write")))
v <- function(i) (i %% 1000) * 0.25 - 100
check <- function(x, want) c(length(x), length(x) == length(want) && all(x == want))
# counts beyond a file's end: the doubles 1..5, four of them when cut
readBin("d5", "double", 1e9)
readBin("d5", "double", 2^62)
readBin("d5cut", "double", 1e12)
x <- readBin("d5", "integer", 1e12, size = 1); c(length(x), sum(x))
readBin("d5", "integer", 1e15, size = 8, output = "double") == c(4607182418800017408, 4611686018427387904, 4613937818241073152, 4616189618054758400, 4617315517961601024)
readBin("s3", "character", 1e12)
f <- file("d5", "rb")
readBin(f, "double", 2)
readBin(f, "double", 1e9)
close(f)
# through a pipe: short of the count, and more than one piece of room
readBin(pipe("cat d5"), "double", 1e9)
check(readBin(pipe("cat dbig"), "double", 1e9), v(0:2199999))
check(readBin(pipe("cat dbig"), "double", 2200000), v(0:2199999))
check(readBin(pipe("cat dbig"), "double", 2199999), v(0:2199998))
check(readBin(pipe("cat i2big"), "integer", 1e9, size = 2), 0:8999999 %% 1000 - 500)
# fixed-width strings beyond the end
readChar("txt", 1e12)
readChar("txt", c(2, 2^40, 3))
nchar(readChar(pipe("cat x3m"), 1e12))
nchar(readChar(pipe("cat x3m"), c(1e6, 1e12, 5)))
# NA of one width read into the other: NA, not NaN
x <- readBin("na4", "single", 3, output = "double"); x; is.na(x); is.nan(x)
x <- readBin("na4", "double", 3, size = 4); x; is.nan(x)
x <- readBin("na8", "double", 3, output = "single"); x; is.na(x); is.nan(x)
