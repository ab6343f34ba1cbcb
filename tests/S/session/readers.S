# A connection registered as an event reader: its function is called with
# the reader's data whenever input waits on it, taking turns with the
# standard input, one task each; at the end of its input the reader goes.
cat("one\ntwo\n", file = "rd.txt")
con <- file("rd.txt", "r")
tag <- .Call("set_s_reader", con, function(d) cat(d, readLines(con, 1), "\n"), NULL, "got")
.Call("s_get_max_reader")
.Call("s_is_task_reader", con)
1 + 1
.Call("s_get_max_reader")
.Call("s_is_task_reader", con)
# A quit expression is evaluated in place of the closing message.
cat("three\n", file = "rd2.txt")
con2 <- file("rd2.txt", "r")
tag2 <- .Call("set_s_reader", con2, function(d) cat("read", readLines(con2, 1), "\n"), quote(cat("done with rd2\n")), NULL)
2 + 2
3 + 3
# The table by position: tag, connection and function; NULLs elsewhere.
cat("four\n", file = "rd3.txt")
con3 <- file("rd3.txt", "r")
tag3 <- .Call("set_s_reader", con3, function(d) NULL, NULL, NULL)
r <- .Call("get_s_reader", 2)
r[[1]] == tag3
class(r[[2]])
is.function(r[[3]])
.Call("get_s_reader", 3)
.Call("get_s_reader", 0)
# Registering the same connection again replaces its entry.
tag3b <- .Call("set_s_reader", con3, function(d) NULL, NULL, NULL)
c(tag3b == tag3, .Call("s_get_max_reader"))
# Dropping: by tag, by connection (with warnings for no reader), and the
# function must be a function.
.Call("drop_s_reader", tag3)
.Call("drop_s_reader", 99999)
.Call("drop_s_reader", con3)
tag3 <- .Call("set_s_reader", con3, function(d) NULL, quote(cat("con3 quit\n")), NULL)
.Call("drop_s_reader", con3)
.Call("s_get_max_reader")
.Call("drop_s_reader", 0)
.Call("drop_s_reader", list(1))
.Call("set_s_reader", con3, "notfun", NULL, NULL)
.Call("s_get_max_reader")
# Timeout records for retries: the first try's, then one step longer per
# call (microseconds doubled up to 49999, then seconds up to 5).
t <- .C("initialize_timeout", integer(2))[[1]]
t
ts <- NULL
for(i in 1:13) {
	t <- .C("incr_timeout", t)[[1]]
	ts <- rbind(ts, t)
}
ts
# A descriptor that no reader has is no task.
.C("input_task", 999L)
