# What a data frame loses on its way into a pipeline buffer, and what a file
# loses on its way into one, is said with the column's name: texts longer
# than the column's cells, factor values for whose level the column has no
# room, and integers that no double holds.
for(lib in c("libdqkeval.so", "libdqkio.so")) z <- dyn.load(paste("../../", lib, sep = ""))
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
newbuf <- function(names, types, bytes = NULL) {
	b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) {
		dqk.set(b, "column.name", i - 1, names[i])
		dqk.set(b, "column.type", i - 1, types[i])
		if(!is.null(bytes)) dqk.set(b, "column.string.bytes", i - 1, bytes)
	}
	b
}
messages <- function(n) for(i in seq(length = dqk.get(n, "num.messages")))
	cat(dqk.get(n, "severity", i - 1), dqk.get(n, "message", i - 1), "\n")
run <- function(bufs, nodes) {
	p <- dqk.create("DQKPipeline", "DQKObj")
	for(n in nodes) dqk.set(p, "add.proc", n)
	for(b in bufs) dqk.set(p, "add.buf", b)
	dqk.set(p, "init")
	dqk.set(p, "execute", 0)
	for(n in nodes) messages(n)
}
# a convert-data-frame node that writes d into buf, and one that reads the
# first n rows of buf's columns into the list at address a
writer <- function(d, buf) {
	w <- node("DQKProcConvertDataFrame")
	dqk.set(w, "outbuf", buf)
	dqk.set(w, "data.address", dqk.data.address(d))
	dqk.set(w, "total.rows", nrow(d))
	w
}
reader <- function(buf, a, n, columns) {
	r <- node("DQKProcConvertDataFrame")
	dqk.set(r, "do.write", F)
	dqk.set(r, "inbuf", buf)
	dqk.set(r, "data.address", a)
	dqk.set(r, "data.frame.number", 0)
	dqk.set(r, "selected.rows", 0, n - 1)
	dqk.set(r, "num.selected.columns", length(columns))
	for(k in seq(along = columns)) dqk.set(r, "selected.column", k - 1, columns[k])
	r
}
# a data frame into a buffer whose cells hold 15 bytes (16 with the end),
# and back into S: 16 bytes and 10^4 bytes are cut, 15 bytes are not
long <- paste(rep("abcdefghij", 1000), collapse = "")
d <- data.frame(s = c("fifteen bytes15", "sixteen bytes 16", long), n = c(1, 2, 3))
parts <- .dqk.split(d)
b <- newbuf(parts[[1]], parts[[2]])
a <- dqk.data.address(list(character(3), numeric(3)))
run(list(b), list(writer(d, b), reader(b, a, 3, 0:1)))
dqk.data.value(a)
# cells wide enough: nothing is cut, nothing is said
b <- newbuf(parts[[1]], parts[[2]], 10001)
a <- dqk.data.address(list(character(3), numeric(3)))
run(list(b), list(writer(d, b), reader(b, a, 3, 0:1)))
nchar(dqk.data.value(a)[[1]])
# 502 values of as many levels into a column that takes 500 levels (it
# adds them as they come): the last two values are stored as missing
lev <- paste("L", 1:502, sep = "")
d <- data.frame(f = factor(lev, levels = lev))
parts <- .dqk.split(d)
b <- newbuf(parts[[1]], parts[[2]])
a <- dqk.data.address(list(character(502)))
run(list(b), list(writer(d, b), reader(b, a, 502, 0)))
dqk.data.value(a)[[1]][c(1, 499:502)]
# a text file read by the file node into cells of 15 bytes: the two longer
# texts are cut, and the node says so
cat("s,n\nfifteen bytes15,1\nsixteen bytes 16,2\n", long, ",3\n", file = "cut.csv", sep = "")
b <- newbuf(c("s", "n"), c("string", "double"))
f <- node("DQKProcFile")
dqk.set(f, "file.type", "ascii")
dqk.set(f, "file.name", "cut.csv")
dqk.set(f, "outbuf", b)
a <- dqk.data.address(list(character(3), numeric(3)))
run(list(b), list(f, reader(b, a, 3, 0:1)))
dqk.data.value(a)
# 64-bit integers into a double column: 2^31 - 1 and its negative go as
# themselves; 2^53 + 1 has no double and goes as 2^53, which is said
d <- data.frame(i = c(as.integer(2^53) + as.integer(1), as.integer(2147483647), as.integer(-2147483647)))
b <- newbuf("i", "double")
a <- dqk.data.address(list(numeric(3)))
run(list(b), list(writer(d, b), reader(b, a, 3, 0)))
dqk.data.value(a)[[1]] == c(2^53, 2147483647, -2147483647)
