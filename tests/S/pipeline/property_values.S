# A property given a function or a list: the coercion's error stopped
# inside a node's own handlers, which swallowed the engine's unwinding and
# left it broken ("Internal error: data for incrementing ref. count didn't
# point to a valid arena" at the next step).  Now the value is refused.
z <- dyn.load("../../libdqkeval.so")
z <- dyn.load("../../libdqkmisc.so")
n <- dqk.create("DQKProcPrinComp", c("DQKProc", "DQKObj"))
dqk.set(n, "model.krml", function(x) 1)
dqk.get(n, "error")
b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
dqk.set(b, "num.columns", function(x) 1)
dqk.set(b, "num.columns", list(1, sum))
dqk.set(b, "num.columns", 2)
dqk.get(b, "num.columns")
g <- dqk.create("DQKProcIGLM", c("DQKProc", "DQKObj"))
dqk.set(g, "epsilon", sum)
dqk.set(g, "epsilon", 1e-9)
dqk.get(g, "epsilon")
x <- list(a = 1:3, b = c("p", "q"))
x$a * 2
