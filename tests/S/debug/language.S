# The d> command language through call_S_debugger, reading the lines below
# as its standard input: syntax errors and their syntax lines, the
# instructions handed back to S with their arguments, the messages of the
# instructions done at the prompt, error processing, help, and an
# over-long line, which is dropped whole.
dbg <- function(what = 0) .Call("call_S_debugger", as.integer(what), "f", 2L, c(1L, 2L), 2L, F, "", 0L, "")
r <- dbg()
step x
Mark
marks
do 0
do
r[[6]]
r <- dbg()
track f at exit print = F with cat(x)
r[7:9]
r <- dbg()
show tracks mark
r[[9]]
r <- dbg()
eval
eval x + 1; "y"
r[[9]]
r <- dbg(3)
do 2
complete function
quit
r[[7]]
r <- dbg(5)
step
up 2
r[7:8]
r <- dbg()
mark "objects" at entry
r[[9]]
r <- dbg()
up 0
help keywords
help mark
debug.options
debug.options marks = soft echo = T
r[7:8]
r <- dbg()
debug.options
help
mark
mark
unmark
unmark
unmark 0 7
complete loop
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx where
fundef "g h"
r[[7]]
r[[9]]
