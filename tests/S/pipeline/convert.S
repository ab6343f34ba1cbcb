# Data frames into a pipeline and back through convert-data-frame nodes.
z <- dyn.load("../../libdqkeval.so")
newbuf <- function(names, types = rep("double", length(names))) {
	b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) {
		dqk.set(b, "column.name", i - 1, names[i])
		dqk.set(b, "column.type", i - 1, types[i])
	}
	b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
writer <- function(d, buf, rows) {
	w <- node("DQKProcConvertDataFrame")
	dqk.set(w, "outbuf", buf)
	dqk.set(w, "data.address", dqk.data.address(d))
	dqk.set(w, "total.rows", rows)
	w
}
reader <- function(buf, a, first, last, columns) {
	r <- node("DQKProcConvertDataFrame")
	dqk.set(r, "do.write", F)
	dqk.set(r, "inbuf", buf)
	dqk.set(r, "data.address", a)
	dqk.set(r, "data.frame.number", 0)
	dqk.set(r, "selected.rows", first, last)
	dqk.set(r, "num.selected.columns", length(columns))
	for(k in seq(along = columns)) dqk.set(r, "selected.column", k - 1, columns[k])
	r
}
run <- function(bufs, nodes) {
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(b in bufs) dqk.set(b, "init")
	for(n in nodes) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
	dqk.set(p, "execute", 1000)
	for(n in nodes) { e <- dqk.get(n, "error"); if(e != "") print(e) }
	invisible(p)
}
# in through one node, z added by the transform, out through another
d <- data.frame(x = c(1, 2, 3), y = c(10, 20, 30))
b1 <- newbuf(c("x", "y"))
b2 <- newbuf(c("x", "y", "z"))
w <- writer(d, b1, 3)
tr <- node("DQKProcTovanTransform")
dqk.set(tr, "inbuf", b1)
dqk.set(tr, "outbuf", b2)
dqk.set(tr, "transform", "function(df) { df$z <- df$x + df$y; df }")
a <- dqk.data.address(list(numeric(3), numeric(3), numeric(3)))
r <- reader(b2, a, 0, 2, 0:2)
run(list(b1, b2), list(w, tr, r))
dqk.data.value(a)
# numbers, texts, factors and time-dates with NAs through an identity transform
td <- new("timeDate", .Data = list(c(3652, 3653, NA), c(86399999, 1000, NA)))
f <- as.integer(c(2, NA, 1))
attr(f, "levels") <- c("a", "b")
oldClass(f) <- "factor"
d <- data.frame(n = c(1.5, NA, -2), s = c("u", NA, "w"), f = f, t = td)
types <- c("double", "string", "factor", "timeDate")
b1 <- newbuf(c("n", "s", "f", "t"), types)
b2 <- newbuf(c("n", "s", "f", "t"), types)
w <- writer(d, b1, 3)
tr <- node("DQKProcTovanTransform")
dqk.set(tr, "inbuf", b1)
dqk.set(tr, "outbuf", b2)
seen <- NULL
dqk.set(tr, "transform", "function(df) { assign(\"seen\", df, where = 1); df }")
a <- dqk.data.address(list(numeric(3), character(3), character(3), list(integer(3), integer(3))))
r <- reader(b2, a, 0, 2, 0:3)
run(list(b1, b2), list(w, tr, r))
dqk.data.value(a)
seen$n
seen$s
unclass(seen$f)
seen$t@.Data
# factor codes 0 and 4 of three levels are missing
g <- list(c("f"), "factor", list(c(0, 1, 4, 3)), list(c("p", "q", "r")), 4)
g[[3]][[1]] <- as.integer(g[[3]][[1]])
b1 <- newbuf("f", "factor")
w <- node("DQKProcConvertDataFrame")
dqk.set(w, "outbuf", b1)
dqk.set(w, "data.address", .Call("dqk_s_data_address", g))
dqk.set(w, "total.rows", 4)
a <- dqk.data.address(list(character(4)))
r <- reader(b1, a, 0, 3, 0)
run(list(b1), list(w, r))
dqk.data.value(a)
# 2500 rows go out in steps of 1000, 1000 and 500, then end of data
d <- data.frame(x = seq(length = 2500))
b1 <- newbuf("x")
w <- writer(d, b1, 2500)
sizes <- NULL
tr <- node("DQKProcTovanTransform")
dqk.set(tr, "inbuf", b1)
dqk.set(tr, "transform", "function(df) { assign(\"sizes\", c(sizes, length(df$x)), where = 1); df }")
run(list(b1), list(w, tr))
sizes
dqk.get(w, "execute.count")
dqk.get(w, "done")
dqk.get(tr, "done")
# 5000 rows read in steps of 1000 all arrive
d <- data.frame(x = seq(length = 5000))
b1 <- newbuf("x")
w <- writer(d, b1, 5000)
a <- dqk.data.address(list(numeric(5000)))
r <- reader(b1, a, 0, 4999, 0)
dqk.set(r, "num.rows", 1000)
run(list(b1), list(w, r))
x <- dqk.data.value(a)[[1]]
c(length(x), sum(x == seq(length = 5000)))
# a selection of rows 10 to 19 first moves the reader to row 10
b1 <- newbuf("x")
w <- writer(d, b1, 2500)
a <- dqk.data.address(list(numeric(10)))
r <- reader(b1, a, 10, 19, 0)
run(list(b1), list(w, r))
dqk.data.value(a)[[1]]
# addresses: only those the bridge handed out
w <- node("DQKProcConvertDataFrame")
dqk.set(w, "outbuf", newbuf("x"))
for(t in c("0x", "1234", "0xZZ", "0x10", a)) {
	dqk.set(w, "data.address", t)
	dqk.set(w, "init")
	print(dqk.get(w, "error"))
}
# the number of selected columns must match the list
r <- reader(newbuf("x"), dqk.data.address(list(numeric(2), numeric(2))), 0, 1, c(0, 0, 0))
dqk.set(r, "init")
dqk.get(r, "error")
# an output column that the returned frame does not fill gets NA, not the
# rows the ring held from an earlier chunk
b1 <- newbuf(c("x", "y"))
b2 <- newbuf(c("x", "y", "z"))
dqk.set(b2, "num.rows", 3)
src <- node("DQKProcNullReader")
dqk.set(src, "total.rows", 6)
dqk.set(src, "outbuf", b1)
tr <- node("DQKProcTovanTransform")
dqk.set(tr, "inbuf", b1)
dqk.set(tr, "outbuf", b2)
dqk.set(tr, "transform", "function(df) { if(df$x[1] == 0) df$z <- c(7, 7, 7); df }")
a <- dqk.data.address(list(numeric(6), numeric(6)))
r <- reader(b2, a, 0, 5, c(0, 2))
for(n in list(src, tr, r)) dqk.set(n, "num.rows", 3)
run(list(b1, b2), list(src, tr, r))
dqk.data.value(a)
# a selection that runs past the end of the input: its rows are copied and
# the node says where the input ended (it asked for more rows forever)
d <- data.frame(x = c(1, 2, 3, 4, 5))
b1 <- newbuf("x")
w <- writer(d, b1, 5)
a <- dqk.data.address(list(numeric(10)))
r <- reader(b1, a, 0, 9, 0)
run(list(b1), list(w, r))
dqk.data.value(a)[[1]]
dqk.get(r, "done")
# a day too far for a count of milliseconds goes in as a missing time
td <- new("timeDate", .Data = list(c(3653, 1e12), c(1000, 1)))
b1 <- newbuf("t", "timeDate")
w <- writer(data.frame(t = td), b1, 2)
a <- dqk.data.address(list(list(integer(2), integer(2))))
r <- reader(b1, a, 0, 1, 0)
run(list(b1), list(w, r))
dqk.data.value(a)[[1]]
# the selection cut to fewer columns than the list has after init: the node
# refuses, reading no column for the list's later elements (the columns it
# would have used lay past the end of the selection)
d <- data.frame(x = c(1, 2, 3), y = c(10, 20, 30))
b1 <- newbuf(c("x", "y"))
w <- writer(d, b1, 3)
a <- dqk.data.address(list(numeric(3), numeric(3)))
r <- reader(b1, a, 0, 2, 0:1)
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
dqk.set(b1, "init")
for(n in list(w, r)) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
dqk.set(r, "num.selected.columns", 1)
dqk.set(p, "execute", 1000)
dqk.get(r, "error")
dqk.data.value(a)
