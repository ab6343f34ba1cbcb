# Kit objects destroyed by the S function of a transform node while the
# pipeline runs it: its own node, its pipeline (shallow and deep), a buffer.
# The handles answer as destroyed handles at once; the run ends after the
# chunk that destroyed them, the session goes on, and the objects are freed
# once the run has returned.
z <- dyn.load("../../libdqkeval.so")
newbuf <- function(names) {
	b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) dqk.set(b, "column.name", i - 1, names[i])
	b
}
# A source of many chunks, a transform whose function runs `what` on its
# first chunk, and a counting node after it; the pipeline runs them.
setup <- function(what) {
	b1 <- newbuf(c("x", "y"))
	b2 <- newbuf(c("x", "y"))
	src <- dqk.create("DQKProcNullReader", c("DQKProc", "DQKObj"))
	dqk.set(src, "total.rows", 100000)
	dqk.set(src, "outbuf", b1)
	tr <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
	dqk.set(tr, "inbuf", b1)
	dqk.set(tr, "outbuf", b2)
	dqk.set(tr, "transform", paste("function(df) { assign(\"chunks\", chunks + 1, where = 1);",
		"if(chunks == 1) {", what, "}; df }"))
	cnt <- dqk.create("DQKProcCount", c("DQKProc", "DQKObj"))
	dqk.set(cnt, "inbuf", b2)
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(b in list(b1, b2)) dqk.set(b, "init")
	for(n in list(src, tr, cnt)) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
	dqk.set(p, "add.buf", b1)
	dqk.set(p, "add.buf", b2)
	assign("chunks", 0, where = 1)
	list(b1 = b1, b2 = b2, src = src, tr = tr, cnt = cnt, p = p)
}
valid <- function(k) {
	v <- logical(length(k))
	for(i in seq(along = k)) v[i] <- dqk.valid(k[[i]])
	names(v) <- names(k)
	v
}
# the function destroys its own node
# (its pipeline still lists it until the run is over, but makes no handle on it)
k <- setup(paste("dqk.destroy.proc(k$tr); print(dqk.valid(k$tr)); print(dqk.get(k$tr, \"rows.done\"));",
	"print(is.null(dqk.get(k$p, \"get.proc.by.number\", 1)))"))
dqk.set(k$p, "execute", 1000)
chunks
valid(k)
dqk.get(k$p, "get.num.procs")
dqk.get(k$p, "get.proc.by.number", 1)@dqk.tag == k$cnt@dqk.tag
# the run ended after the execution that destroyed it: the source's, then the transform's
dqk.get(k$p, "last.execution.count")
dqk.get(k$tr, "rows.done")
dqk.set(k$tr, "init")
# the pipeline runs on without it: the source fills its buffer, the counter has nothing new
dqk.set(k$p, "execute", 1000)
chunks
dqk.get(k$p, "get.num.procs")
dqk.destroy.proc(k$tr)
dqk.destroy.pipeline(k$p, T)
valid(k)
# the function destroys its pipeline: the nodes and buffers stay
k <- setup("dqk.destroy.pipeline(k$p, F); print(dqk.valid(k$p))")
dqk.set(k$p, "execute", 1000)
chunks
valid(k)
dqk.get(k$p, "get.num.procs")
dqk.get(k$tr, "rows.done") > 0
dqk.destroy.pipeline(k$p, T)
for(n in k[c("src", "tr", "cnt")]) dqk.destroy.proc(n)
for(n in k[c("b1", "b2")]) dqk.destroy.buf(n)
valid(k)
# ... and deep: every node and buffer goes, its own node among them
k <- setup("dqk.destroy.pipeline(k$p, T); print(valid(k))")
dqk.set(k$p, "execute", 1000)
chunks
valid(k)
# the function destroys the buffer it writes to, and then the one it reads
k <- setup("dqk.destroy.buf(k$b2)")
dqk.set(k$p, "execute", 1000)
chunks
valid(k)
dqk.get(k$p, "get.num.bufs")
class(dqk.get(k$tr, "outbuf.list", 0))
k2 <- setup("dqk.destroy.buf(k2$b1); print(dqk.valid(k2$b1))")
dqk.set(k2$p, "execute", 1000)
chunks
valid(k2)
# a second destroy of the same handle, and a destroy inside a nested property call, change nothing
k3 <- setup("dqk.destroy.proc(k3$cnt); dqk.destroy.proc(k3$cnt); dqk.destroy.buf(dqk.get(k3$tr, \"outbuf.list\", 0))")
dqk.set(k3$p, "execute", 1000)
chunks
valid(k3)
# a destroy followed by an error in the same chunk: the error stays in the node, the run ends
k4 <- setup("dqk.destroy.proc(k4$cnt); stop(\"after the destroy\")")
dqk.set(k4$p, "execute", 1000)
chunks
valid(k4)
dqk.get(k4$tr, "error")
# objects made after the frees reuse nothing stale: a new node works
k5 <- setup("NULL")
dqk.set(k5$p, "execute", 5)
chunks
valid(k5)
for(k in list(k, k2, k3, k4, k5)) {
	dqk.destroy.pipeline(k$p, T)
	print(valid(k))
}
"still here"
