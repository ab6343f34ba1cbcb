# Text written to the clipboard is cached and read back; the first write of
# a new top-level expression replaces the cache, later ones in the same
# expression append.  There is no system clipboard to hand the text to.
cb <- clipboard()
cb
cat("hello", "world\n", file = cb)
readLines(cb)
{cat("a\n", file = cb); cat("b\n", file = cb)}
readLines("clipboard", 1)
readLines(cb)
cat("c\n", file = cb)
flush(cb)
close(cb)
readLines(cb)
