# Replies of any length a helper announces are read whole, and a reply the
# session cannot store is refused whole: either way the next request of the
# same helper gets its own answer.
h <- "../../fixtures/prochelper"
p <- process.start(paste("exec", h))
p$status
# 70 million bytes, the alphabet over and over: more than 64 MB
process.send(p$handle, "fill 70000000\n")
x <- process.receive(p$handle)
nchar(x)
substring(x, 1, 5)
substring(x, 69999991, 70000000)
rm(x)
process.send(p$handle, "echo next\n")
process.receive(p$handle)
# a reply larger than the session's largest object is drained and refused
options(object.size = 1000000)
process.send(p$handle, "fill 2000000\n")
process.receive(p$handle)
process.send(p$handle, "echo after\n")
process.receive(p$handle)
process.send(p$handle, "fill 2000000\n")
process.breceive(p$handle)
process.send(p$handle, "echo again\n", T)
process.receive(p$handle)
process.status(p$handle)
# a helper that announces 2 GB and ends after three bytes: nothing is held
# for the rest, and the short reply is an error
process.send(p$handle, "short 2000000000\n")
process.receive(p$handle)
