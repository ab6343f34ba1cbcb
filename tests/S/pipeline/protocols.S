# The complex and flexible list protocols, the test step, partial outputs,
# one-block inputs and dynamic outputs.
z <- dyn.load("../../libdqkeval.so")
newbuf <- function(names, kind = "DQKMemoryBuf") {
	b <- dqk.create(kind, c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) dqk.set(b, "column.name", i - 1, names[i])
	b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
msgs <- function(n) {
	k <- dqk.get(n, "num.messages")
	m <- character(0)
	for(i in seq(length = k)) m <- c(m, dqk.get(n, "message", i - 1))
	m
}
# a transform node in the given mode on `inputs` sources of `rows` numbered
# rows each, writing to `outputs` buffers read by null writers
setup <- function(fn, mode, inputs = 1, outputs = 1, rows = 3, outnames = c("x", "y")) {
	tr <- node("DQKProcTovanTransform")
	dqk.set(tr, "transform", fn)
	dqk.set(tr, paste(mode, "transform", sep = "."), T)
	dqk.set(tr, "transform.temp.variable", "t1")
	nodes <- list()
	bufs <- list()
	for(i in seq(length = inputs)) {
		b <- newbuf(c("x", "y"))
		s <- node("DQKProcNullReader")
		dqk.set(s, "total.rows", rows)
		dqk.set(s, "outbuf", b)
		dqk.set(tr, "inbuf.list", i - 1, b)
		nodes <- c(nodes, list(s))
		bufs <- c(bufs, list(b))
	}
	nodes <- c(nodes, list(tr))
	for(j in seq(length = outputs)) {
		b <- newbuf(outnames)
		w <- node("DQKProcNullWriter")
		dqk.set(w, "inbuf", b)
		dqk.set(tr, "outbuf.list", j - 1, b)
		nodes <- c(nodes, list(w))
		bufs <- c(bufs, list(b))
	}
	for(b in bufs) dqk.set(b, "init")
	for(n in nodes) dqk.set(n, "init")
	list(tr = tr, nodes = nodes, bufs = bufs)
}
run <- function(s) {
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(n in s$nodes) dqk.set(p, "add.proc", n)
	dqk.set(p, "execute", 1000)
	s
}
each <- function(x, f) {
	v <- NULL
	for(e in x) v <- c(v, f(e))
	v
}
state <- function(s) list(done = dqk.get(s$tr, "done"), rows.done = dqk.get(s$tr, "rows.done"),
	messages = msgs(s$tr), eof = each(s$bufs, function(b) dqk.get(b, "eof")))
# complex: list(done = TRUE) at the first step ends every output
state(run(setup("function(l) list(done = T)", "complex", inputs = 2, outputs = 2)))
# complex: the list it is given
shown <- NULL
s <- run(setup("function(l) { assign(\"shown\", l, where = 1); list(done = T) }", "complex"))
names(shown)
c(shown$num.inputs, shown$in1.pos, shown$in1.eof, shown$in1$y)
# flexible: a data frame goes to output 1; the node ends with its inputs
got <- NULL
s <- setup("function(l) l$in1", "flexible")
tap <- node("DQKProcTovanTransform")
dqk.set(tap, "inbuf", s$bufs[[2]])
dqk.set(tap, "transform", "function(df) { assign(\"got\", c(got, df$y), where = 1); df }")
dqk.set(tap, "init")
s$nodes[[3]] <- tap
state(run(s))
got
# flexible: returning the argument
state(run(setup("function(l) l", "flexible")))[c("done", "messages")]
# flexible: a release beyond the rows shown, a position of 0, a position of NA
state(run(setup("function(l) list(in2.release = 5000, done = T)", "flexible", inputs = 2, rows = 1000)))$messages
state(run(setup("function(l) list(in1.pos = 0, done = T)", "flexible")))$messages
state(run(setup("function(l) list(in1.pos = NA, done = T)", "flexible")))$messages
# flexible: an error element without text
state(run(setup("function(l) list(error = character(0))", "flexible")))$messages
# flexible: "temp" reaches the next step only
temps <- list()
fn <- "function(l) { assign(\"temps\", c(temps, list(l$temp)), where = 1); if(l$in1.pos == 1) list(temp = \"kept\", in1.release = 1) else list(in1.release = 1) }"
s <- run(setup(fn, "flexible"))
temps
# the test step: made-up rows and the requirements a function declares
seen <- NULL
s <- setup("function(l) { assign(\"seen\", l, where = 1); list(in1.requirements = c(\"meta.data\", \"bogus\"), out1 = l$in1) }", "flexible")
dqk.set(s$tr, "do.transform.test")
c(seen$test, seen$in1.total.rows, seen$in1$x)
each(c("req.meta.data", "req.multi.pass", "req.one.block", "req.level.counts"), function(p) dqk.get(s$tr, p, 0))
# a frame of 2500 rows into outputs of 1000 rows arrives as 1000, 1000 and 500
sizes <- NULL
s <- setup("function(l) if(l$in1.pos == 1) list(out1 = data.frame(x = seq(length = 2500), y = 1), done = T) else list(done = T)", "flexible")
dqk.set(s$tr, "output.num.rows", 1000)
tap <- node("DQKProcTovanTransform")
dqk.set(tap, "inbuf", s$bufs[[2]])
dqk.set(tap, "transform", "function(df) { assign(\"sizes\", c(sizes, length(df$x)), where = 1); df }")
dqk.set(tap, "init")
s$nodes[[3]] <- tap
state(run(s))[c("done", "messages", "eof")]
sizes
# the simple mode writes the rows beyond a chunk too, then finishes
s <- setup("function(df) data.frame(x = c(df$x, df$x), y = 0)", "simple", rows = 3)
dqk.set(s$tr, "output.num.rows", 3)
sizes <- NULL
tap <- node("DQKProcTovanTransform")
dqk.set(tap, "inbuf", s$bufs[[2]])
dqk.set(tap, "transform", "function(df) { assign(\"sizes\", c(sizes, df$x), where = 1); df }")
dqk.set(tap, "init")
s$nodes[[3]] <- tap
state(run(s))[c("done", "messages")]
sizes
# a one-block input must be on a backing-file buffer
s <- setup("function(l) list(done = T)", "flexible")
dqk.set(s$tr, "req.one.block", 0, T)
state(run(s))$messages
# a dynamic output: a longest text of 40 characters makes a column of 42 bytes
s <- setup("function(df) data.frame(x = df$x, s = c(paste(rep(\"a\", 40), collapse = \"\"), \"b\", \"c\"))", "simple", outnames = character(0))
dqk.set(s$tr, "dynamic.outputs", T)
state(run(s))$messages
b <- s$bufs[[2]]
c(dqk.get(b, "num.columns"), dqk.get(b, "column.type", 1), dqk.get(b, "column.string.bytes", 1))
# a dynamic output too large for a buffer (texts of 800000 bytes in 3000
# rows, with no limit on its size): the buffer's error stops the node and
# nothing is written (the texts went past the block it kept)
big <- paste(rep("a", 800000), collapse = "")
s <- setup("function(df) data.frame(x = df$x, s = rep(big, length(df$x)))", "simple", outnames = character(0))
dqk.set(s$tr, "dynamic.outputs", T)
dqk.set(s$tr, "max.dynamic.buf.bytes", 0)
state(run(s))[c("rows.done", "messages")]
dqk.get(s$bufs[[2]], "error")
# release and position values beyond any row count: 1e300 rows released is
# the whole chunk, and the warnings show the numbers returned
s <- setup("function(l) list(in1.release = 1e300, done = T)", "complex")
dqk.set(s$tr, "num.rows", 3)
state(run(s))[c("rows.done", "messages")]
state(run(setup("function(l) list(in1.pos = 1e300, done = T)", "complex")))$messages
state(run(setup("function(l) list(in1.release = 1e10, done = T)", "flexible")))$messages
state(run(setup("function(l) list(in1.pos = -1e10, done = T)", "flexible")))$messages
