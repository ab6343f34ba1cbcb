invisible(system("rm -rf d4 aud; mkdir -p d4/.Data"))
# level 0: an audit file but no database lines
audit.file("aud")
attach("d4", pos = 2)
assign("y", 1, where = 2)
old <- options(audit = 1)
assign("x", 1:3, where = 2)
detach(2)
attach("d4", pos = 2)
get("x", where = 2)
remove("x", where = 2)
audit.stamp("hello")
# the file is the owner's only
invisible(system("stat -c %a aud"))
# the audit file is an open connection of the session: writing to the file
# goes through it, in order with the engine's own lines; it is read here
# through another process
cat("from cat\n", file = "aud", append = T)
audit.stamp("after cat")
lines <- readLines(pipe("cat aud"))
sum(substring(lines, 1, 15) == "#~New session: ")
sub(" [0-9]+$", "", grep("d4/.Data", lines, value = T))
grep("^#~stamp", lines, value = T)
grep("^from cat$", lines) < grep("^#~stamp after cat$", lines)
# the session holds the file open for writing
readLines("aud")
# opening it again writes no second session line
audit.file("aud")
lines <- readLines(pipe("cat aud"))
sum(substring(lines, 1, 15) == "#~New session: ")
options(audit = -1)
audit.file("aud")
detach(2)
invisible(system("rm -rf d4 aud"))
