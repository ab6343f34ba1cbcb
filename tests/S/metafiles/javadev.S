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
# without the receiver class on the class path nothing is opened
writeLines(c("n <- dev.count()", "java.graph()", "dev.count() == n"), "nojava.S")
system(paste("TOVAN_JAVA_CLASSPATH=/nonexistent", paste(getenv("SHOME"), "/../Vorel", sep = ""), "< nojava.S 2>&1 | grep -v -e 'working data' -e 'Picked up JAVA_TOOL_OPTIONS'"), intern = T)
