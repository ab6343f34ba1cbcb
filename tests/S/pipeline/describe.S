# What a flexible transform is told about its inputs (roles, string
# widths, the summaries and level counts a client set through properties)
# and what it declares about its outputs (roles, string widths); the
# output column map; engine errors raised by complex and flexible
# functions; a one-block input read whole from a backing file.
z <- dyn.load("../../libdqkeval.so")
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
newbuf <- function(names, types = rep("double", length(names)), kind = "DQKMemoryBuf") {
	b <- dqk.create(kind, c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) {
		dqk.set(b, "column.name", i - 1, names[i])
		dqk.set(b, "column.type", i - 1, types[i])
	}
	b
}
msgs <- function(n) {
	k <- dqk.get(n, "num.messages")
	m <- character(0)
	for(i in seq(length = k)) m <- c(m, dqk.get(n, "message", i - 1))
	m
}
run <- function(bufs, nodes) {
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(b in bufs) dqk.set(b, "init")
	for(n in nodes) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
	dqk.set(p, "execute", 1000)
	invisible(p)
}
flexible <- function(fn) {
	tr <- node("DQKProcTovanTransform")
	dqk.set(tr, "flexible.transform", T)
	dqk.set(tr, "transform.temp.variable", "d1")
	dqk.set(tr, "transform", fn)
	tr
}
# an input of a number, a factor of three levels, a time-date and texts of 4
# and 33 bytes; the reader's two rows add the factor levels "1" and "2"
b <- newbuf(c("d", "f", "t", "s", "s2"), c("double", "factor", "timeDate", "string", "string"))
dqk.set(b, "column.string.bytes", 3, 4)
dqk.set(b, "column.string.bytes", 4, 33)
dqk.set(b, "column.num.levels", 1, 3)
for(k in 1:3) dqk.set(b, "column.level.name", 1, k - 1, c("lo", "mid", "hi")[k])
src <- node("DQKProcNullReader")
dqk.set(src, "total.rows", 2)
dqk.set(src, "outbuf", b)
seen <- NULL
tr <- flexible("function(l) { assign(\"seen\", l, where = 1); list(done = T) }")
dqk.set(tr, "inbuf", b)
dqk.set(tr, "req.meta.data", 0, T)
dqk.set(tr, "req.level.counts", 0, T)
dqk.set(tr, "input.column.role", 0, 0, "target")
dqk.set(tr, "input.column.min", 0, 0, -1.5)
dqk.set(tr, "input.column.max", 0, 0, 8)
dqk.set(tr, "input.column.mean", 0, 2, 0)
dqk.set(tr, "input.column.min", 0, 2, 1)
dqk.set(tr, "input.column.max", 0, 2, 10)
dqk.set(tr, "input.column.stdev", 0, 2, 2.5)
dqk.set(tr, "input.column.count.missing", 0, 3, 4)
dqk.set(tr, "prepare.input.column.level.count", 0, 1)
dqk.set(tr, "input.column.level.count", 0, 5)
dqk.set(tr, "input.column.level.count", 2, 7)
run(list(b), list(src, tr))
msgs(tr)
seen$in1.column.roles
seen$in1.column.string.widths
seen$in1.column.min
seen$in1.column.max
seen$in1.column.mean
seen$in1.column.stdev
seen$in1.column.count.missing
seen$in1.column.level.counts
# output roles and string widths declared in the test step; the test step
# lays the output out: widths 2, NA and 20 become 4 bytes, the default 33
# and 21; a role "NA" is no role
o <- newbuf(character(0))
tr <- flexible("function(l) list(out1 = data.frame(a = \"x\", b = \"y\", c = \"z\"), out1.column.roles = c(\"id\", \"NA\", \"v\"), out1.column.string.widths = c(2, NA, 20))")
dqk.set(tr, "outbuf", o)
dqk.set(tr, "init")
dqk.set(tr, "do.transform.test")
msgs(tr)
dqk.get(tr, "output.column.role.count", 0)
c(dqk.get(tr, "output.column.role", 0, 0), dqk.get(tr, "output.column.role", 0, 1), dqk.get(tr, "output.column.role", 0, 2))
c(dqk.get(o, "num.columns"), dqk.get(o, "column.type", 0))
c(dqk.get(o, "column.string.bytes", 0), dqk.get(o, "column.string.bytes", 1), dqk.get(o, "column.string.bytes", 2))
# the output column map: output column k is fed by frame column map[k]
# (0-based); a frame column the map does not name is not written, and the
# column counts are not compared
d <- data.frame(x = c(1, 2, 3), y = c(10, 20, 30))
b1 <- newbuf(c("x", "y"))
b2 <- newbuf(c("p", "q"))
w <- node("DQKProcConvertDataFrame")
dqk.set(w, "outbuf", b1)
dqk.set(w, "data.address", dqk.data.address(d))
dqk.set(w, "total.rows", 3)
tr <- node("DQKProcTovanTransform")
dqk.set(tr, "inbuf", b1)
dqk.set(tr, "outbuf", b2)
dqk.set(tr, "transform", "function(df) data.frame(a = df$x, b = df$y, c = df$x + df$y)")
dqk.set(tr, "use.output.column.map", T)
dqk.set(tr, "add.output.column.map", 0)
dqk.set(tr, "clear.output.column.map")
dqk.set(tr, "add.output.column.map", 2)
dqk.set(tr, "add.output.column.map", 0)
a <- dqk.data.address(list(numeric(3), numeric(3)))
r <- node("DQKProcConvertDataFrame")
dqk.set(r, "do.write", F)
dqk.set(r, "inbuf", b2)
dqk.set(r, "data.address", a)
dqk.set(r, "data.frame.number", 0)
dqk.set(r, "selected.rows", 0, 2)
dqk.set(r, "num.selected.columns", 2)
dqk.set(r, "selected.column", 0, 0)
dqk.set(r, "selected.column", 1, 1)
run(list(b1, b2), list(w, tr, r))
msgs(tr)
dqk.data.value(a)
# an S error in a complex or flexible function: the engine reports it,
# the node has "error executing transform", and the session goes on
for(mode in c("complex", "flexible")) {
	b <- newbuf("x")
	src <- node("DQKProcNullReader")
	dqk.set(src, "total.rows", 2)
	dqk.set(src, "outbuf", b)
	tr <- if(mode == "flexible") flexible("function(l) stop(\"bad step\")") else node("DQKProcTovanTransform")
	if(mode == "complex") {
		dqk.set(tr, "complex.transform", T)
		dqk.set(tr, "transform", "function(l) stop(\"bad step\")")
	}
	dqk.set(tr, "inbuf", b)
	run(list(b), list(src, tr))
	print(msgs(tr))
}
"still here"
# a flexible result with no "done" and no output is a mistake when it
# repeats every name of the list it was given ("temp" aside)
for(fn in c("function(l) c(l, list(extra = 1))", "function(l) { l$temp <- NULL; l }", "function(l) list(num.inputs = 1)")) {
	b <- newbuf("x")
	src <- node("DQKProcNullReader")
	dqk.set(src, "total.rows", 2)
	dqk.set(src, "outbuf", b)
	tr <- flexible(fn)
	dqk.set(tr, "inbuf", b)
	run(list(b), list(src, tr))
	print(msgs(tr))
}
# a result list whose names c() made is read by those names: "done" ends
# the node after its first chunk of two rows, as in a list made by list()
for(fn in c("function(l) c(list(done = T), list(x = 1))", "function(l) list(done = T, x = 1)")) {
	b <- newbuf("x")
	src <- node("DQKProcNullReader")
	dqk.set(src, "total.rows", 5)
	dqk.set(src, "outbuf", b)
	tr <- flexible(fn)
	dqk.set(tr, "inbuf", b)
	dqk.set(tr, "num.rows", 2)
	run(list(b), list(src, tr))
	print(c(dqk.get(tr, "rows.done"), dqk.get(tr, "done")))
}
# a one-block input: a backing file of five rows written by one pipeline,
# then read whole by a flexible function in chunks of two rows
td <- new("timeDate", .Data = list(c(3652, 3653, NA, 3660, 3700), c(86399999, 1000, NA, 0, 5)))
f <- as.integer(c(2, NA, 1, 3, 2))
attr(f, "levels") <- c("a", "b", "c")
oldClass(f) <- "factor"
d <- data.frame(n = c(1.5, NA, -2, 4, 5), s = c("u", NA, "w", "xy", "z"), f = f, t = td)
types <- c("double", "string", "factor", "timeDate")
b <- newbuf(c("n", "s", "f", "t"), types, "DQKBackingFileBuf")
dqk.set(b, "backing.file.name", "rows.bin")
dqk.set(b, "num.rows", 2)
w <- node("DQKProcConvertDataFrame")
dqk.set(w, "outbuf", b)
dqk.set(w, "data.address", dqk.data.address(d))
dqk.set(w, "total.rows", 5)
dqk.set(w, "num.rows", 2)
run(list(b), list(w))
msgs(w)
b2 <- newbuf(c("n", "s", "f", "t"), types, "DQKBackingFileBuf")
dqk.set(b2, "backing.file.name", "rows.bin")
dqk.set(b2, "num.rows", 2)
dqk.set(b2, "backing.file.total.rows", 5)
# the file keeps level numbers; the levels are the first writer's (in the order met)
dqk.set(b2, "column.num.levels", 2, 3)
for(k in 1:3) dqk.set(b2, "column.level.name", 2, k - 1, c("b", "a", "c")[k])
seen <- list()
tr <- node("DQKProcTovanTransform")
dqk.set(tr, "flexible.transform", T)
dqk.set(tr, "transform.temp.variable", "ob")
dqk.set(tr, "transform", "function(l) { assign(\"seen\", c(seen, list(l)), where = 1); list(done = T) }")
dqk.set(tr, "inbuf", b2)
dqk.set(tr, "req.one.block", 0, T)
dqk.set(tr, "num.rows", 2)
run(list(b2), list(tr))
msgs(tr)
length(seen)
x <- seen[[1]]
c(x$in1.pos, x$in1.last, x$in1.total.rows)
x$in1$n
x$in1$s
as.vector(unclass(x$in1$f))
levels(x$in1$f)
x$in1$t@.Data
# the node's helpers called directly (tovanfix)
z <- dyn.load("../../fixtures/libtovanfix.so")
addr <- .C("dqk_s_create_DQKProcTovanTransform", double(1))[[1]]
h <- new("dqkHandle", dqk.validation = "", dqk.tag = .Call("dqk_s_make_new_obj_tag", addr, c("DQKProc", "DQKObj")),
	dqk.obj.class = c("DQKProc", "DQKObj"))
fix <- function(what, a = NULL, b = NULL, c = NULL) .Call("fixTovan", what, addr, a, b, c)
# names of the right length are set; of the wrong length the engine
# refuses them and the result is null; no names leave the vector as it is
fix("names", 3, c("a", "b", "c"))
fix("names", 3, c("a", "b"))
fix("names", 2)
"still here"
# a function called on a frame; nothing to call, or nothing to call it with
fix("callFn", function(df) length(df$x) * 10, data.frame(x = 1:4))
fix("callFn", NULL, data.frame(x = 1:4))
fix("callFn", function(df) 1)
fix("callFn", function(df) stop("inside"), data.frame(x = 1))
# column names as S sees them
fix("mangled", "1st col")
dqk.set(h, "mangle.column.names", T)
fix("mangled", "1st col")
fix("mangled", "a-b")
fix("mangled", NULL)
# the width of an output string column: from the output's own widths when
# it has any (a width of 3 or less gives the default), else from the
# longest text (two bytes more, when that beats the default), else from
# input 0's string column of the same name
ib <- newbuf(c("s", "n"), c("string", "double"))
dqk.set(ib, "column.string.bytes", 0, 50)
ob <- newbuf(c("s", "n"), c("string", "string"))
dqk.set(h, "inbuf", ib)
dqk.set(h, "outbuf", ob)
fix("stringBytes", 0, 0, paste(rep("a", 40), collapse = ""))
fix("stringBytes", 0, 0, c("short", "b"))
fix("stringBytes", 0, 0)
fix("stringBytes", 0, 1)
dqk.set(h, "default.string.bytes", 12)
fix("stringBytes", 0, 1)
# the bridge's data-frame accessors: rows and column names of a frame
# (none of a null frame), and a list grown one named element at a time
fix("rowCount", data.frame(x = 1:4, y = c("a", "b", "c", "d")))
fix("rowCount", data.frame(x = numeric(0)))
fix("rowCount", NULL)
fix("columnNames", data.frame(a = 1, b.c = 2))
fix("columnNames", NULL)
fix("append", 1:3, "first", "x")
fix("append", NULL, NULL, 2.5)
fix("rowCount", matrix(1:6, 3))
