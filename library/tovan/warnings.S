# warnings(): the warnings of the last task that had more than an
# interactive session prints when a task ends ("There were %d warnings (use
# warnings() to see them)").  They are kept in "last.warning" of the working
# data: a list whose elements are the calls, named by the warnings' texts.
# They are printed on the standard error as the end of a task prints them:
# the title, then each text (numbered when there are several) with the
# first line of its call.
warnings <- function() {
	if(!exists("last.warning", where = 1)) return(invisible(NULL))
	w <- get("last.warning", where = 1)
	n <- length(w)
	if(n == 0) return(invisible(w))
	texts <- names(w)
	if(is.null(texts)) texts <- rep("", n)
	cat("Warning messages:\n", file = stderr())
	for(i in 1:n) {
		line <- paste(if(n == 1) "  " else paste(i, ": ", sep = ""), texts[i], sep = "")
		call <- w[[i]]
		if(!is.null(call)) {
			d <- deparse(call)
			line <- paste(line, " in: ", d[1], if(length(d) > 1) " ...." else "", sep = "")
		}
		cat(line, "\n", sep = "", file = stderr())
	}
	invisible(w)
}
