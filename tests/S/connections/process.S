# A helper started over framed pipes: greeting, framed commands, replies,
# acknowledgements, the wire bytes of a frame, and the ends of a helper.
h <- "../../fixtures/prochelper"
p <- process.start(h)
p$status
p$handle > 1000000000
process.errmsg(p$status)
process.send(p$handle, "echo hello world\n")
process.receive(p$handle)
process.send(p$handle, "pass\n")
process.send(p$handle, "lastframe\n")
process.receive(p$handle)
process.send(p$handle, "echo acked\n", T, F)
process.receive(p$handle)
process.send(p$handle, "pass\n", T, T)
process.send(p$handle, "lastframe\n")
process.receive(p$handle)
process.bsend(p$handle, "zz", 2, F, F, T)
process.send(p$handle, "lastframe\n")
process.receive(p$handle)
process.bsend(p$handle, "", 0)
process.send(p$handle, "lastframe\n")
process.receive(p$handle)
process.send(p$handle, "rawlen -5\n")
process.breceive(p$handle)
process.status(p$handle)
q <- process.start(paste("exec", h))
q$handle - p$handle
process.send(q$handle, "short\n")
process.receive(q$handle)
process.send(q$handle, "echo late\n", T)
process.status(q$handle)
process.send(q$handle, "echo again\n")
process.errmsg(7)
process.errmsg(-1)
b <- process.start(paste(h, "T"))
b$status
process.status(b$handle)
process.status(12)
n <- process.start("exec /nonexistent/program 2>/dev/null")
n$status
process.deallocate(p$handle)
process.status(p$handle)
process.receive(p$handle)
