# Messages diverted to a file; the first file the session makes for
# itself (a unique name) must leave the terminal's message stream alone.
m <- .Call("s_c_sink_ex", file("msg.txt"), 2, "w")
cat("sunk message\n", file = stderr())
n <- uniqueFileName("a")
m <- .Call("s_c_sink", NULL, 2)
cat("message\n", file = stderr())
readLines("msg.txt")
