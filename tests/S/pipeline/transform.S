# S-transform nodes driven from S through handles: a chunk of numbered rows
# becomes a data frame, the S function adds a column, the print node shows
# the rows that came back.
z <- dyn.load("../../libdqkeval.so")
newbuf <- function(names) {
	b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) dqk.set(b, "column.name", i - 1, names[i])
	b
}
b1 <- newbuf(c("x", "y"))
b2 <- newbuf(c("x", "y", "z"))
b1@dqk.tag %% 2^32
b2@dqk.tag %% 2^32
src <- dqk.create("DQKProcNullReader", c("DQKProc", "DQKObj"))
dqk.set(src, "total.rows", 3)
dqk.set(src, "outbuf", b1)
tr <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
dqk.set(tr, "inbuf", b1)
dqk.set(tr, "outbuf", b2)
dqk.set(tr, "transform", "function(df) { df$z <- df$x + df$y; df }")
pr <- dqk.create("DQKProcPrintf", c("DQKProc", "DQKObj"))
dqk.set(pr, "inbuf", b2)
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
for(n in list(b1, b2)) dqk.set(n, "init")
for(n in list(src, tr, pr)) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
dqk.set(p, "execute", 100)
dqk.get(tr, "rows.done")
dqk.get(tr, "done")
# an engine error stays in the node; the session goes on
b3 <- newbuf(c("x", "y"))
b4 <- newbuf(c("x", "y"))
src2 <- dqk.create("DQKProcNullReader", c("DQKProc", "DQKObj"))
dqk.set(src2, "total.rows", 3)
dqk.set(src2, "outbuf", b3)
bad <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
dqk.set(bad, "inbuf", b3)
dqk.set(bad, "outbuf", b4)
dqk.set(bad, "transform", "function(df) stop(\"boom\")")
p2 <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
for(n in list(b3, b4)) dqk.set(n, "init")
for(n in list(src2, bad)) { dqk.set(n, "init"); dqk.set(p2, "add.proc", n) }
dqk.set(p2, "execute", 100)
dqk.get(bad, "error")
dqk.get(bad, "rows.done")
"still here"
# a function returning NULL is an error too; a bare function name is called by name
nulled <- function(df) NULL
dqk.set(bad, "transform", "nulled")
dqk.set(b3, "init")
dqk.set(b4, "init")
dqk.set(src2, "init")
dqk.set(bad, "init")
dqk.set(p2, "execute", 100)
dqk.get(bad, "error")
# two inputs in the simple mode
two <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
dqk.set(two, "transform", "nulled")
dqk.set(two, "inbuf.list", 0, b1)
dqk.set(two, "inbuf.list", 1, b2)
dqk.set(two, "init")
dqk.get(two, "error")
# no transform text
none <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
dqk.set(none, "inbuf", b1)
dqk.set(none, "init")
dqk.get(none, "error")
# an empty input ends the node without calling the function
called <- F
b5 <- newbuf("x")
src3 <- dqk.create("DQKProcNullReader", c("DQKProc", "DQKObj"))
dqk.set(src3, "outbuf", b5)
quiet <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
dqk.set(quiet, "inbuf", b5)
dqk.set(quiet, "transform", "function(df) { assign(\"called\", T, where = 1); df }")
p3 <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
dqk.set(b5, "init")
for(n in list(src3, quiet)) { dqk.set(n, "init"); dqk.set(p3, "add.proc", n) }
dqk.set(p3, "execute", 100)
dqk.get(quiet, "done")
dqk.get(quiet, "error")
called
# parse tests
dqk.get(quiet, "does.tovan.expression.parse", "1 +")
dqk.get(quiet, "does.tovan.expression.parse", "function(df) df")
# the temporaries' base name: only name characters
dqk.set(quiet, "transform.temp.variable", "a\"); q(\"")
dqk.get(quiet, "transform.temp.variable")
dqk.get(quiet, "error")
dqk.set(quiet, "clear.messages")
dqk.set(quiet, "transform.temp.variable", "node.1")
dqk.get(quiet, "transform.temp.variable")
dqk.get(quiet, "bogus.property")
dqk.set(quiet, "bogus.property", 1)
# indexes from properties are bounded: inputs, columns of the connected buffer, level numbers
for(a in list(list("req.one.block", 20001, T), list("req.one.block", 3, T), list("input.column.role", 0, 1, "r"),
	list("input.column.role", 0, 0, "r"), list("prepare.input.column.level.count", 0, 0),
	list("input.column.level.count", 65535, 2), list("input.column.level.count", 65534, 2))) {
	dqk.set(quiet, "clear.messages")
	if(length(a) == 3) dqk.set(quiet, a[[1]], a[[2]], a[[3]]) else dqk.set(quiet, a[[1]], a[[2]], a[[3]], a[[4]])
	print(dqk.get(quiet, "error"))
}
dqk.get(quiet, "req.one.block", 3)
# a flexible node keeps its function in the working database until it is destroyed
fx <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
dqk.set(fx, "flexible.transform", T)
dqk.set(fx, "transform", "function(l) list(done = T)")
dqk.set(fx, "transform.temp.variable", "t9")
dqk.set(fx, "init")
dqk.get(fx, "error")
exists("dqk.temp.t9.fn", where = 1)
dqk.destroy.proc(fx)
exists("dqk.temp.t9.fn", where = 1)
# The function changes the rows or a column type of the node's output buffer
# during the run (the second chunk of a 40-row ring): the change waits for
# the buffer's next init, so the node stops with the reason and writes no
# cell by a layout the block does not have (a ring of 100000 rows, a text
# cell of 16 bytes where 8 were laid out, ran past the block).
for(change in list(list("num.rows", 100000), list("column.type", 2, "string"))) {
	calls <- 0
	ob <- newbuf(c("x", "y", "z"))
	ib <- newbuf(c("x", "y"))
	dqk.set(ob, "num.rows", 40)
	dqk.set(ib, "num.rows", 40)
	gen <- dqk.create("DQKProcNullReader", c("DQKProc", "DQKObj"))
	dqk.set(gen, "total.rows", 60)
	dqk.set(gen, "num.rows", 30)
	dqk.set(gen, "outbuf", ib)
	ch <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
	dqk.set(ch, "num.rows", 30)
	dqk.set(ch, "inbuf", ib)
	dqk.set(ch, "outbuf", ob)
	assign("change", change, where = 1)
	dqk.set(ch, "transform", paste("function(df) { assign(\"calls\", calls + 1, where = 1);",
		"if(calls == 2) { if(length(change) == 2) dqk.set(ob, change[[1]], change[[2]])",
		"else dqk.set(ob, change[[1]], change[[2]], change[[3]]) };",
		"df$z <- rep(paste(rep(\"abcdefghij\", 4), collapse = \"\"), length(df$x)); df }"))
	pc <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(n in list(ib, ob)) dqk.set(n, "init")
	for(n in list(gen, ch)) { dqk.set(n, "init"); dqk.set(pc, "add.proc", n) }
	dqk.set(pc, "execute", 100)
	print(c(calls, dqk.get(ch, "rows.done")))
	print(dqk.get(ch, "error"))
}
