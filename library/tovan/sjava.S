# sjava.send.results: what the Java GUI session asks of one expression.
# The text `expr` is evaluated in the session frame and the answer is a
# list for the session library, which reads each component's kind from the
# fifth and sixth letters of its name:
#   javaResult    the value (when `result` is T);
#   javaOutput    what the evaluation printed, as one text with its
#                 newlines (when `output` is T);
#   javaWarnings  not captured here: the warnings of the evaluation are
#                 printed when the session's task ends, as at the prompt;
#   javaError     not captured here: an error ends the evaluation, its
#                 message goes to the session's output and the call has no
#                 answer;
#   javaExpr      the text `expr` (when `expression` is T).
# `warnings` and `error` are accepted for the callers that pass them.
# `remote` must be F: the answer goes back to the caller only.
sjava.send.results <- function(expr, result = T, output = F, warnings = F, error = F, expression = F, remote = F)
{
	if(remote) stop("sjava.send.results: remote results are not supported")
	if(output) {
		# The printed output goes to a file of this call's own, in S_TMPDIR
		# (or /tmp): made new by uniqueFileName (created exclusively, under
		# a name nobody can foresee, readable by its owner only), never one
		# that someone else could have put there, and removed when the call
		# ends, however it ends.
		dir <- getenv("S_TMPDIR")
		if(dir == "") dir <- "/tmp"
		file <- uniqueFileName("sjava", dir)
		on.exit(.C("S_unlink", file, 1:1, 0:0))
		sink(file)
		on.exit({
			sink()
			.C("S_unlink", file, 1:1, 0:0)
		})
		value <- eval(parse(text = expr), local = F)
		sink()
		on.exit(.C("S_unlink", file, 1:1, 0:0))
		printed <- paste(readLines(file), collapse = "\n")
	}
	else value <- eval(parse(text = expr), local = F)
	# the value as a component of a new list: $<- would refuse a NULL value
	answer <- if(result) list(javaResult = value) else list()
	if(output) answer$javaOutput <- printed
	if(expression) answer$javaExpr <- expr
	if(length(answer) == 0) answer$javaExpr <- expr
	answer
}
