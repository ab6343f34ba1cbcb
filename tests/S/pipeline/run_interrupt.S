# An interrupt (Ctrl-C) during a pipeline's run: the run ends at once with
# "Interrupt", the expression that started it stops, and the session goes
# on; the nodes keep their state, so a later run carries on.  Before, a run
# of kit nodes alone never looked at the interrupt (a run of 10^10 rows
# went on for hours, deaf to Ctrl-C), and one through a transform node
# ended the run but let the expression go on as if nothing had happened.
z <- dyn.load("../../libdqkeval.so")
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
newbuf <- function(names) {
	b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) dqk.set(b, "column.name", i - 1, names[i])
	b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
# 10^10 rows from a source to a counting node, with a transform between
# them or not; the pipeline runs until everything is done.
setup <- function(transform) {
	b1 <- newbuf(c("x", "y"))
	src <- node("DQKProcNullReader")
	dqk.set(src, "total.rows", 1e10)
	dqk.set(src, "outbuf", b1)
	cnt <- node("DQKProcCount")
	bufs <- list(b1)
	nodes <- list(src)
	if(transform) {
		b2 <- newbuf(c("x", "y"))
		tr <- node("DQKProcTovanTransform")
		dqk.set(tr, "inbuf", b1)
		dqk.set(tr, "outbuf", b2)
		dqk.set(tr, "transform", "function(df) df")
		bufs <- c(bufs, list(b2))
		nodes <- c(nodes, list(tr))
		dqk.set(cnt, "inbuf", b2)
	}
	else dqk.set(cnt, "inbuf", b1)
	nodes <- c(nodes, list(cnt))
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(b in bufs) dqk.set(b, "init")
	for(n in nodes) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
	list(p = p, src = src, cnt = cnt, nodes = nodes)
}
interrupted <- function(k) {
	sh("(sleep 1; kill -INT $PPID) > /dev/null 2>&1 &")
	dqk.set(k$p, "execute", 0)
	"not reached"
}
# kit nodes alone
k <- setup(F)
t0 <- now()
interrupted(k)
now() - t0 < 60
done <- dqk.get(k$src, "rows.done")
done > 0 && done < 1e10
dqk.get(k$p, "error")
dqk.set(k$p, "execute", 4)
dqk.get(k$p, "last.execution.count")
dqk.get(k$src, "rows.done") > done
# through a transform: the interrupt came while its S function ran or
# between its chunks; either way the call stops
k2 <- setup(T)
t0 <- now()
interrupted(k2)
now() - t0 < 60
dqk.get(k2$src, "rows.done") < 1e10
dqk.destroy.pipeline(k$p, T)
dqk.destroy.pipeline(k2$p, T)
"still here"
