# A helper's pipe-error expression, flushing a frame that stays in the
# write buffer, and the slot's process id and streams.
h <- "../../fixtures/prochelper"
p <- process.start(paste("exec", h))
p$status
# a frame without a final newline and without acknowledgements waits in
# the buffer; flushing sends it, and the helper answers it
process.bsend(p$handle, "ping")
process.flush(p$handle)
process.receive(p$handle)
# the process id is the helper's own; the two streams are distinct
g <- process.getparms(p$handle)
process.send(p$handle, "pid\n")
as.integer(process.receive(p$handle)) == g$pid
g$write != 0 && g$read != 0 && g$write != g$read
# a pipe error runs the expression instead of warning, and frees the slot
process.onpipe(p$handle, cat("pipe error seen for", "helper\n"))
process.send(p$handle, "short\n")
process.receive(p$handle)
process.send(p$handle, "echo late\n", T)
process.status(p$handle)
process.flush(p$handle)
process.getparms(p$handle)
# with the expression removed, the warning is back
q <- process.start(paste("exec", h))
process.onpipe(q$handle, cat("not this\n"))
process.onpipe(q$handle, remove = T)
process.send(q$handle, "short\n")
process.receive(q$handle)
process.send(q$handle, "echo late\n", T)
process.status(q$handle)
# a length beyond the data is refused, and nothing is sent
r <- process.start(paste("exec", h))
process.bsend(r$handle, "ab\n", length = 4)
process.bsend(r$handle, "ab\n", length = 1e9)
process.bsend(r$handle, "ping", length = 4)
process.flush(r$handle)
process.receive(r$handle)
