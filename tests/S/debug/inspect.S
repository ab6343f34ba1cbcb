# The inspect debugger driven through standard input: stepping, do, marks
# (hard and soft), complete loop and function, return.value, where, and
# leaving with resume and with quit, after which the session goes on.
f <- function(n) {
	s <- 0
	for(i in 1:n) {
		s <- s + i
	}
	s * 2
}
inspect(f(3))
step 2
eval i
mark
do
eval i
debug.options marks = soft
step
unmark
unmark
complete loop
return.value
complete
do 2
return.value
where
resume
inspect(f(2))
quit
x <- 5
x
inspect(f(1))
