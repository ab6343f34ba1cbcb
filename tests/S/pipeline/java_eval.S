# A transform evaluated on another node's input rows into Java arrays,
# asked the way the kit's Java bridge asks (tovyfix: the engine's Java VM).
z <- dyn.load("../../libdqkeval.so")
z <- dyn.load("../../fixtures/libtovyfix.so")
made <- function(class, classes) {
	addr <- .C(paste("dqk_s_create_", class, sep = ""), double(1))[[1]]
	h <- new("dqkHandle", dqk.validation = "", dqk.tag = .Call("dqk_s_make_new_obj_tag", addr, classes),
		dqk.obj.class = classes)
	list(addr = addr, h = h)
}
b <- made("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
dqk.set(b$h, "num.columns", 1)
dqk.set(b$h, "column.name", 0, "x")
w <- made("DQKProcConvertDataFrame", c("DQKProc", "DQKObj"))
dqk.set(w$h, "outbuf", b$h)
dqk.set(w$h, "data.address", dqk.data.address(data.frame(x = seq(length = 12))))
dqk.set(w$h, "total.rows", 12)
sink <- made("DQKProcNullWriter", c("DQKProc", "DQKObj"))
dqk.set(sink$h, "inbuf", b$h)
dqk.set(b$h, "init")
dqk.set(w$h, "init")
dqk.set(w$h, "execute")
tr <- made("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
ask <- function(text, kind, n, rows, null = F) {
	dqk.set(tr$h, "transform", text)
	.Call("fixTovyEval", as.integer(kind), tr$addr, sink$addr, as.integer(n), as.integer(rows), null)
}
# a value of length 3 over 7 rows; an array of 4 for 10 rows; the rows themselves
ask("function(df) c(1.5, 2, 3)", 0, 7, 7)
ask("function(df) c(1.5, 2, 3)", 0, 4, 10)
ask("function(df) df$x * 10", 0, 5, 5)
# logicals, texts, time-dates
ask("function(df) c(T, NA, F)", 1, 4, 4)
ask("function(df) c(\"a\", \"NA\", \"\\303\\251\")", 2, 3, 3)
ask("function(df) new(\"timeDate\", .Data = list(c(3653, 3652, NA), c(1000, 86399999, 0)))", 3, 3, 3)
# failures
ask("function(df) c(1, 2)", 0, 3, 3, T)
# an array of another element type for each kind: refused, nothing written
for(k in 0:3) print(ask("function(df) c(1, 2)", k, 3, 3, as.integer(2)))
ask("function(df) \"a\"", 0, 3, 3)
ask("function(df) numeric(0)", 0, 3, 3)
ask("function(df) stop(\"no\")", 0, 3, 3)
# through the S property visitor there is no JNI environment
dqk.get(tr$h, "tovy.eval.to.doubles", sink$h, NULL, 3)
dqk.get(tr$h, "error")
# rows beyond the 12 the input holds are no rows: the array keeps its zeros
# there (it got whatever the buffer held before)
ask("function(df) df$x", 0, 15, 100)
# a day too far for a count of milliseconds is a missing time, not a wrapped one
ask("function(df) new(\"timeDate\", .Data = list(c(3653, 1e12), c(1000, 1)))", 3, 2, 2)
# the input buffer's column type changed since its init: its cells are not
# read by a layout the block does not have (a text read from number cells
# ran past the block); the node says why and the array keeps its zeros
dqk.set(b$h, "column.type", 0, "string")
ask("function(df) nchar(df$x)", 0, 3, 3)
dqk.set(b$h, "column.type", 0, "double")
ask("function(df) df$x", 0, 3, 3)
