# The Java graphics device from S: a picture drawn by the receiver stand-in,
# its calls in order and its image written as PNG; a class path without the
# receiver class refuses the device.
rcv <- "com/dalvarin/gdevice/GrzDeviceReceiver"
calls <- function() {
	l <- java.call(rcv, "log", "()Ljava/lang/String;")
	java.call(rcv, "clearLog", "()V")
	l <- unlist(strsplit(l, "\n"))
	l[-grep("^setAttribute", l)]
}
n <- dev.count()
java.graph(c("width=800", "height=600"))
dev.count() == n + 1
.Lines(c(0.1, 0.5, 0.9), c(0.1, 0.9, 0.3))
set.am(10, 2)
.Polygon(c(0.2, 0.4, 0.3), c(0.2, 0.2, 0.5))
set.am(10, 1)
.Marks(c(0.6, 0.7, 0.8), c(0.5, 0.5, 0.5), 16)
.Text(0.5, 0.7, "abc")
.Image(c(0.6, 0.7, 0.8, 0.9), c(0.1, 0.2, 0.3), c(1, 2, 3, 4, 5, 6), 1, 6, -1)
sub(" main$", "", calls())
java.call(rcv, "writePNG", "(Ljava/lang/String;)Z", list("j.png"))
system("convert j.png -format '%w %h' info:", intern = T)
.Clear()
dev.off()
calls()
# without the receiver class on the class path nothing is opened (the
# child session's VM runs under -Xcheck:jni too: the report of signal
# handlers its watcher thread makes at random moments is left out, as the
# transcript runner leaves it out of the session's own output)
writeLines(c("n <- dev.count()", "java.graph()", "dev.count() == n"), "nojava.S")
system(paste("TOVAN_JAVA_CLASSPATH=/nonexistent", paste(getenv("SHOME"), "/../Vorel", sep = ""), "< nojava.S 2>&1 | grep -v -e 'working data' -e 'Picked up JAVA_TOOL_OPTIONS' -e 'handler modified!' -e '^Signal Handlers:' -e '^ *SIG[A-Z0-9]*:' -e 'Consider using jsig'"), intern = T)
# text and settings reach Java as the characters they spell (UTF-8): the
# receiver counts 5 characters in "Grüße" and 8 in "Grüße 日本"; a byte
# that begins no UTF-8 character is taken as Latin-1
java.graph("title=Grüße")
.Text(0.5, 0.5, "Grüße")
.Text(0.5, 0.4, "Grüße 日本")
.Text(0.5, 0.3, "\344x")
l <- calls()
l
l[2:3] == c("Text 5 Grüße 0.0", "Text 8 Grüße 日本 0.0")
dev.off()
