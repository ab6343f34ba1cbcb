# Helpers started and released by the thousand leave neither descriptors
# nor ended children behind; a pipe-error expression that fails or starts
# other helpers still releases the slot (and the expression sees the
# slot's own settings); releasing a slot whose helper has gone, with a
# frame still in the write buffer, is quiet.
h <- "exec ../../fixtures/prochelper"
# a frame left in the buffer of a helper that has ended: released quietly
# (the broken pipe met on the way is no signal for the session)
p <- process.start(h)
process.send(p$handle, "quit\n")
process.bsend(p$handle, "ping")
while(process.status(p$handle) == 0) 0
process.deallocate(p$handle)
"released"
fds <- function() length(readLines(pipe("ls /proc/$PPID/fd")))
ended <- function() as.integer(readLines(pipe(
	"cat /proc/[0-9]*/stat 2>/dev/null | awk -v p=$PPID '$4 == p && $3 == \"Z\"' | wc -l")))
before <- fds()
for(i in 1:300) {
	p <- process.start(h)
	process.send(p$handle, "quit\n")
	process.deallocate(p$handle)
}
for(i in 1:100) p <- process.start(paste(h, "T"))
for(i in 1:100) p <- process.start("exit 3")
abs(fds() - before) <= 2
ended() <= 2
# an expression that raises an error: the slot is released all the same
p <- process.start(h)
process.onpipe(p$handle, stop("helper gone"))
process.send(p$handle, "short\n")
process.receive(p$handle)
process.send(p$handle, "echo late\n", T)
process.send(p$handle, "echo again\n")
# an expression that starts helpers (the table grows meanwhile)
p <- process.start(h)
process.onpipe(p$handle, {
	for(i in 1:25) r <- process.start(h)
	cat("last helper started:", process.status(r$handle), "\n")
})
process.send(p$handle, "short\n")
process.receive(p$handle)
process.send(p$handle, "echo late\n", T)
process.status(p$handle)
# empty arguments are refused as missing values, not read past their end
process.errmsg(integer(0))
process.status(integer(0))
handle.valid(integer(0))
process.start(character(0))$status
