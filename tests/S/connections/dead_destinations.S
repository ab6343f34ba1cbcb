# A write that fails is reported, once, through the stream's error report;
# nothing is dropped without a word.  Once the reader of an echo pipe is
# gone, echoing through it stops: the failure is one error, and the
# session goes on (with the option alone, input lines come back on the
# output, until the echo is switched off).
p <- pipe("exec true", "w")
echoConnection(p)
sleep(1)
1
2
echoConnection(NULL)
3
# Output to a full device.
sink("/dev/full")
print(1:10)
sink()
cat(1:10, file = "/dev/full")
f <- file("/dev/full", "w")
sink(f)
1:3
sink()
close(f)
echoConnection("/dev/full")
4
echoConnection(NULL)
profile.start("/dev/full")
x <- sum(1:3)
profile.stop()
5
