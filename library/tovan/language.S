# The language's own functions: errors and warnings, arguments, frames and
# evaluation, parsing and deparsing.

# Without a message, stop() ends the task silently and warning() gives an
# empty warning.
stop <- function(message = NULL) .Internal(stop(message), "S_dummy", T, 11)
warning <- function(message = NULL) .Internal(warning(message), "S_dummy", T, 10)
missing <- function(x) .Internal(missing(x), "S_dummy", F, 14)
supplied <- function(x) .Internal(supplied(x), "S_dummy", F, 17)
nargs <- function() .Internal(nargs(), "S_dummy", F, 16)
substitute <- function(expr, env) .Internal(substitute(expr, env), "S_dummy", F, 18)
on.exit <- function(expression, add = F)
	if(missing(expression)) .Internal(on.exit(), "S_dummy", F, 20) else
	.Internal(on.exit(expression, add), "S_dummy", F, 20)
Recall <- function(...) .Internal(Recall(...), "S_dummy", T, 23)
eval <- function(expr, local = T) .Internal(eval(expr, local), "S_dummy", T, 26)
"&&" <- function(e1, e2) .Internal(e1 && e2, "S_dummy", F, 27)
"||" <- function(e1, e2) .Internal(e1 || e2, "S_dummy", F, 28)
quote <- function(expr) .Internal(quote(expr), "S_dummy", F, 36)
switch <- function(EXPR, ...) .Internal(switch(EXPR, ...), "S_switch", F, 0)
assign <- function(x, value, frame, where)
	if(missing(frame)) .Internal(assign(x, value), "S_assign", T, 0) else
	.Internal(assign(x, value, frame), "S_assign", T, 0)
parse <- function(file = "", n = -1, text = NULL, prompt = NULL)
{
	if(is.null(text)) .Internal(parse(file, n, prompt), "S_parse", T, 0)
	else {
		con <- textConnection(text)
		on.exit(close(con))
		.Internal(parse(con, n, prompt), "S_parse", T, 0)
	}
}
deparse <- function(expr, short = F) .Internal(deparse(expr, short), "S_deparse", T, 0)

# Further services of the evaluator's own records: string lengths, the
# restart of the calling frame, frames opened from lists, handed to other
# parents or closed, frame attributes, and removing a local variable.
nchar <- function(x) .Internal(nchar(x), "S_dummy", T, 13)
restart <- function(on = T, clear = F) .Internal(restart(on, clear), "S_dummy", T, 7)
new.frame <- function(data = list(), keep = F, call = NULL)
	.Internal(new.frame(data, keep, call), "S_dummy", T, 21)
give.frame <- function(frame, to) if(missing(to)) .Internal(give.frame(frame), "S_dummy", T, 22) else
	.Internal(give.frame(frame, to), "S_dummy", T, 22)
clear.frame <- function(frame) .Internal(clear.frame(frame), "S_dummy", T, 34)
frame.attr <- function(which, frame = NULL) .Internal(frame.attr(which, frame), "S_dummy", T, 30)
frame.attrs <- function() .Internal(frame.attrs(), "S_dummy", T, 32)
free <- function(x) .Internal(free(x), "S_dummy", F, 29)
