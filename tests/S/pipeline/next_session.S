# Handles saved in the working data name nothing in the next session: there
# a buffer of the new session answers only through its own handle, and a
# destroy through the old handle leaves it alone.  Before, tags counted
# from 0 in every session, so the old handle named the new session's first
# object: it answered that buffer's properties and destroyed it.
z <- dyn.load("../../libdqkeval.so")
b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
dqk.set(b, "num.columns", 3)
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
c(dqk.valid(b), dqk.valid(p))
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste(vorel, "<", paste(getenv("VOREL_TEST_DIR"), "/next_session.Sin", sep = ""), "2>&1"), intern = T), sep = "\n")
# this session's handles still work
dqk.get(b, "num.columns")
dqk.destroy.buf(b)
dqk.destroy.pipeline(p, T)
c(dqk.valid(b), dqk.valid(p))
