# The Java graphics receiver is made only for a Java device: with no device,
# or another device current, the call is refused and nothing is changed
# (before, it ended the session, or overwrote the PostScript device's state
# so that its trailer went to standard output).
.C("S_java_dev_cpp_setup", 1L, "a")
postscript("p1.ps")
.C("S_java_dev_cpp_setup", 2L, "a")
.C("S_java_dev_cpp_setup", 7L, "a")
plot(1:3, main = "abc")
invisible(dev.off())
system("grep -c '%%Trailer' p1.ps", intern = T)
system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- p1.ps 2>&1 | tr -s ' \\r' '\\n\\n' | grep abc", intern = T)
