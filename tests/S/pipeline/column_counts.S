# A buffer's column count set to NA, Inf or a count no buffer can hold:
# the count is refused (NA and counts beyond 32 bits by the property call,
# others with the buffer's error) and the columns stay as they were.  Before, the session ended ("terminate called after throwing
# an instance of 'std::bad_alloc'") or ate all the memory until the system
# killed it, making a column record for each of the 2^63 - 1 columns an NA
# count reads as.
z <- dyn.load("../../libdqkeval.so")
b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
dqk.set(b, "num.columns", 2)
dqk.set(b, "column.name", 1, "y")
dqk.set(b, "num.columns", NA)
dqk.set(b, "num.columns", Inf)
dqk.set(b, "num.columns", 1e18)
dqk.get(b, "num.columns")
dqk.set(b, "num.columns", 1048577)
dqk.get(b, "num.columns")
dqk.get(b, "error")
dqk.get(b, "column.name", 1)
# the buffer still runs with its two columns
src <- dqk.create("DQKProcNullReader", c("DQKProc", "DQKObj"))
dqk.set(src, "total.rows", 2500)
dqk.set(src, "outbuf", b)
cnt <- dqk.create("DQKProcCount", c("DQKProc", "DQKObj"))
dqk.set(cnt, "inbuf", b)
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
dqk.set(b, "init")
for(n in list(src, cnt)) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
dqk.set(p, "execute", 0)
dqk.get(cnt, "rows.done")
# the largest count is taken; a negative count is none
dqk.set(b, "num.columns", 1048576)
dqk.get(b, "num.columns")
dqk.set(b, "num.columns", -3)
dqk.get(b, "num.columns")
dqk.destroy.pipeline(p, T)
dqk.destroy.buf(b)
