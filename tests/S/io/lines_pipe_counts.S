# Lines through a pipe in numbers around the steps the store of their
# starts is readied in (a thousand lines and doubling, a megabyte of starts
# at most) and around the count from which the store is kept as the result
# rather than copied: every line read, in order, none twice.
n <- c(0, 1, 1023, 1024, 1025, 2048, 2049, 4097, 131071, 131072, 131073, 262145, 393217)
ok <- logical(0)
got <- numeric(0)
for (k in n) {
	v <- readLines(pipe(paste("seq 1", k)))
	got <- c(got, length(v))
	ok <- c(ok, length(v) == k && (k == 0 || (v[1] == "1" && v[k] == as.character(k) &&
		sum(as.numeric(v)) == k * (k + 1) / 2 && (k == 1 || all(as.numeric(v[-1]) - as.numeric(v[-k]) == 1)))))
}
got
all(ok)
# the result is an ordinary vector: it grows, is changed and copied
v <- readLines(pipe("seq 1 200000"))
w <- v
v[200001] <- "more"
w[1] <- "first"
c(length(v), length(w), v[1], w[1], v[200000], v[200001])
# the limit on the size of one object holds as before
options(object.size = 1200000)
readLines(pipe("seq 1 200000"))
