# The inspect debugger.  inspect(f(...)) runs the call with an instrumented
# copy of f put on the expression frame (frame 1): before each expression of
# f the copy asks the engine whether to halt (.dbg.stop), and at a halt the
# "d> " prompt reads instructions.  The engine carries out those that only
# change the debugger's state; the others come back here as a command name
# with arguments and are done by .dbg.command.  The session ends when the
# call returns (its value is the value of inspect) or at quit.
inspect <- function(expr)
{
	call <- substitute(expr)
	if(mode(call) != "call" || mode(call[[1]]) != "name")
		stop("inspect needs a call of a named function, as in inspect(f(x))")
	fname <- as.character(call[[1]])
	f <- get(fname)
	if(mode(f) != "function") stop(paste(fname, "is not a function"))
	.C("S_dbg_init")
	call[[1]] <- .Call("S_dbg_instrument", f, fname)
	# halt at the first expression of the function
	.C("S_dbg_set_step_ctr", 1L, 1000000L)
	eval(call, local = F)
}
# The check before each expression of an instrumented function.
.dbg.stop <- function(what, fname, index)
{
	nf <- length(.Call("S_dbg_frames")) - 1
	r <- .C("S_dbg_stop", as.integer(what), fname, as.integer(nf), index,
		length(index), resume = integer(1))
	if(r$resume == 0)
		.dbg.prompt(what, fname, nf, index)
	if(what == 3) .C("S_dbg_funexit", fname, as.integer(nf))
	invisible(NULL)
}
# The expression at an index of a function's original definition.
.dbg.expr <- function(fname, index)
{
	if(any(index == 0)) return(NULL)	# the end of the function
	e <- get(fname)
	e <- e[[length(e)]]
	for(i in index) e <- e[[i]]
	e
}
# The prompt loop of one halt.
.dbg.prompt <- function(what, fname, nf, index)
{
	local <- nf
	if(what == 3) cat("end of function ", fname, "\n", sep = "")
	else if(what == 1 || what == 2)
		cat(fname, ": ", c("start", "end")[what], " of loop\n", sep = "")
	else cat(fname, ": ", deparse(.dbg.expr(fname, index)), "\n", sep = "")
	repeat {
		r <- .Call("call_S_debugger", as.integer(what), fname, as.integer(nf),
			as.integer(index), length(index), F, "", 0L, "")
		if(r[[6]]) break
		local <- .dbg.command(r[[7]], r[[8]], r[[9]], local, nf, fname, index)
	}
	invisible(NULL)
}
# Carries out one instruction handed back by the prompt; the local frame
# after it.
.dbg.command <- function(cmd, n, args, local, nf, fname, index)
{
	frames <- .Call("S_dbg_frames")
	switch(cmd,
		up = {
			to <- max(0, local - n)
			if(to != local - n) cat("top of stack: frame 0\n")
			local <- to
		},
		down = {
			to <- min(nf, local + n)
			if(to != local + n) cat("bottom of stack: frame", nf, "\n")
			local <- to
		},
		where = {
			for(i in seq(along = frames))
				cat(if(i == local) "->" else "  ", i, ": ", frames[i], "\n", sep = "")
			e <- .dbg.expr(fname, index)
			if(!is.null(e)) cat("next:", deparse(e), "\n")
		},
		eval = {
			v <- eval(parse(text = args), local = max(local, 1))
			print(v)
		},
		find = {
			x <- args[1]
			if(local >= 1 && exists(x, frame = local)) cat(x, "found in frame", local, "\n")
			else if(exists(x, frame = 1)) cat(x, "found in frame 1\n")
			else if(exists(x, frame = 0)) cat(x, "found in frame 0\n")
			else {
				w <- find(x)
				if(length(w)) cat(x, "found in", w[1], "\n")
				else cat(x, "not found\n")
			}
		},
		fundef = {
			x <- if(nchar(args[1])) args[1] else fname
			print(get(x))
		},
		return.value = {
			if(local >= 1 && exists(".ret.val.", frame = local))
				print(get(".ret.val.", frame = local))
			else cat("no return value available\n")
		},
		on.exit = {
			a <- .Call("S_dbg_on_exit", as.integer(local))
			if(is.null(a)) cat("no on.exit expressions\n") else print(a)
		},
		show = {
			if(any(args == "all" | args == "marks")) {
				code <- 1L
				repeat {
					m <- .Call("call_S_dbg_get_marks", 0L, "", 0L, code)
					code <- m[[4]]
					if(code == 1) break
					cat("mark ", m[[1]], ": ", m[[2]], " at ", paste(m[[3]], collapse = ","),
						"\n", sep = "")
				}
			}
			if(any(args == "all" | args == "tracks")) cat("no functions tracked\n")
		},
		mark = ,
		unmark = {
			k <- match("", args)
			at <- args[k + 1]
			op <- if(cmd == "mark") 1L else 0L
			for(g in args[seq(length = k - 1)]) {
				if(at != "exit") .C("S_dbg_fun_mark", g, 1L, 1L, op)
				if(at != "entry") .C("S_dbg_fun_mark", g, 0L, 1L, op)
			}
		},
		quit = {
			cat("inspect session ended\n")
			.C("S_dbg_init")
			.dbg.quit()
		},
		debug.options = NULL,
		cat("`", cmd, "' is not available in this debugger\n", sep = ""))
	local
}
# Abandons the inspected evaluation.
.dbg.quit <- function() stop("quit from inspect")
