# The inspect debugger.  inspect(f(...)) runs the call with an instrumented
# copy of f (functions marked, tracked or entered get theirs on the
# expression frame, frame 1): before each expression the copy asks the
# engine whether to halt (.dbg.stop), and at a halt the "d> " prompt reads
# instructions.  The engine carries out those that only
# change the debugger's state; the others come back here as a command name
# with arguments and are done by .dbg.command.  The session ends when the
# call returns (its value is the value of inspect) or at quit.
inspect <- function(expr)
{
	# one session at a time: a second one (an eval typed at the prompt)
	# would clear the marks, tracks and stepping of the first
	if(any(.Call("S_dbg_frames") == ".dbg.stop"))
		stop("an inspect session is running: resume or quit it first")
	call <- substitute(expr)
	if(mode(call) != "call" || mode(call[[1]]) != "name")
		stop("inspect needs a call of a named function, as in inspect(f(x))")
	fname <- as.character(call[[1]])
	# looked up as from the inspected code, not among this function's locals
	f <- .dbg.lookup(fname)
	if(is.null(f) && !.dbg.exists(fname))
		stop(paste("Object \"", fname, "\" not found", sep = ""))
	if(mode(f) != "function") stop(paste(fname, "is not a function"))
	if(mode(f[[length(f)]]) == "internal")
		stop(paste(fname, "is a built-in function: it has no expressions to inspect"))
	.C("S_dbg_init")
	.dbg.cleanup()
	on.exit(.dbg.cleanup())
	assign(".dbg.inspected", fname, frame = 1)
	# the definition that runs, shown even if edit replaces the function
	assign(".dbg.inspected.def", f, frame = 1)
	copy <- .Call("S_dbg_instrument", f, fname)
	# halt at the first expression of the function
	.C("S_dbg_set_step_ctr", 1L, 1000000L)
	.dbg.run(call, fname, copy)
}
# Runs the inspected call with its function's name standing for the
# instrumented copy in this frame alone: the call's frame has the name, so
# errors, warnings and where name it as usual, while calls from the
# function itself (recursion) find the original and run at full depth
# unless marked or entered.  The arguments are found as at the top level.
.dbg.run <- function(.dbg.call., .dbg.fname., .dbg.copy.)
{
	assign(.dbg.fname., .dbg.copy.)
	eval(.dbg.call.)
}
# The check before each expression of an instrumented function.
.dbg.stop <- function(what, fname, index)
{
	frames <- .Call("S_dbg_frames")
	nf <- length(frames) - 1
	# Functions the debugger itself calls (cat, deparse, print...) may run
	# instrumented when tracked or marked: within the debugger's own work
	# (its displays, its clean-up, an eval typed at the prompt) they neither
	# halt nor report.  Only built-ins are called up to this test.
	if(any(frames[-length(frames)] == ".dbg.stop") || any(frames == ".dbg.cleanup"))
		return(invisible(NULL))
	tr <- .dbg.tracks()[[fname]]
	if(!is.null(tr)) {
		entry <- what == 0 && length(index) == 1 && index[1] == 1
		if((entry && tr$at != "exit") || (what == 3 && tr$at != "entry"))
			.dbg.track.report(tr, entry, fname, nf)
	}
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
	e <- .dbg.orig(fname)
	e <- e[[length(e)]]
	# a body without braces counts as a brace of one expression
	if(mode(e) != "{") e <- list(e)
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
		if(r[[7]] == "enter") {
			if(.dbg.enter(what, fname, index)) break
			next
		}
		local <- .dbg.command(r[[7]], r[[8]], r[[9]], local, nf, fname, index, what)
	}
	invisible(NULL)
}
# Carries out one instruction handed back by the prompt; the local frame
# after it.
.dbg.command <- function(cmd, n, args, local, nf, fname, index, what = 0)
{
	frames <- .Call("S_dbg_frames")
	# the frames up and down may go to: the session frame 0, the expression
	# frame 1 and the calls down to the stopped one, without the debugger's
	# own (inspect and the evaluation of the inspected call)
	ok <- 0:nf
	k <- match("inspect", frames[seq(length = nf)])
	if(!is.na(k) && k + 2 <= nf && frames[k + 1] == ".dbg.run") ok <- ok[ok < k | ok > k + 2]
	switch(cmd,
		up = {
			at <- sum(ok <= local)
			if(at - n < 1) cat("top of stack: frame 0\n")
			local <- ok[max(1, at - n)]
		},
		down = {
			at <- sum(ok <= local)
			if(at + n > length(ok)) cat("bottom of stack: frame", nf, "\n")
			local <- ok[min(length(ok), at + n)]
		},
		objects = {
			o <- if(local >= 1) .Call("S_dbg_frame_objects", as.integer(local)) else character(0)
			# the debugger's own objects on the expression frame are not the user's
			o <- o[substring(o, 1, 5) != ".dbg."]
			if(length(o)) print(o) else cat("no objects in frame ", local, "\n", sep = "")
		},
		where = {
			for(i in seq(along = frames))
				cat(if(i == local) "->" else "  ", i, ": ", frames[i], "\n", sep = "")
			e <- .dbg.expr(fname, index)
			if(!is.null(e)) cat("next:", deparse(e), "\n")
		},
		eval = {
			# after an error outside eval (error processing) an error in
			# eval ends the session; otherwise it is reported and the
			# prompt comes back
			if(what == 5) print(eval(parse(text = args), local = max(local, 1)))
			else {
				v <- .dbg.eval.text(args, max(local, 1))
				if(length(v)) print(v[[1]])
			}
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
			d <- .dbg.orig(x)
			if(mode(d) == "function") print(d)
			else cat("`", x, "' is not a function\n", sep = "")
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
			if(any(args == "all" | args == "tracks")) .dbg.show.tracks()
		},
		mark = ,
		unmark = {
			k <- match("", args)
			at <- args[k + 1]
			op <- if(cmd == "mark") 1L else 0L
			for(g in args[seq(length = k - 1)]) {
				# marked functions run instrumented, with their entry and
				# exit messages on
				if(cmd == "mark") {
					if(!.dbg.install(g)) next
					if(is.null(.dbg.tracks()[[g]]))
						.dbg.set.track(g, "at.default", "print.default", "default.expression")
				}
				if(at != "exit") .C("S_dbg_fun_mark", g, 1L, 1L, op)
				if(at != "entry") .C("S_dbg_fun_mark", g, 0L, 1L, op)
			}
		},
		quit = {
			cat("inspect session ended\n")
			.C("S_dbg_init")
			.dbg.quit()
		},
		track = {
			k <- match("", args)
			for(g in args[seq(length = k - 1)])
				if(.dbg.install(g)) .dbg.set.track(g, args[k + 1], args[k + 2], args[k + 3])
		},
		untrack = {
			for(g in args) {
				tr <- .dbg.tracks()
				tr[[g]] <- NULL
				assign(".dbg.tracks", tr, frame = 1)
				.C("S_dbg_del_fun_marks", g)
				.dbg.uninstall(g)
			}
		},
		edit = .dbg.edit(args[1]),
		debug.options = NULL,
		cat("`", cmd, "' is not available in this debugger\n", sep = ""))
	local
}
# Evaluates text in frame `local` for an eval command: list(value), or
# NULL after an error in it.  The error is reported as any error is, and the
# restart of this frame brings evaluation back here instead of ending the
# evaluation under the debugger; `failed` is the local that tells the
# second run of the body from the first.
.dbg.eval.text <- function(text, local, failed = F)
{
	restart(T)
	if(failed) return(NULL)
	failed <- T
	list(eval(parse(text = text), local = local))
}
# edit: the function's definition is written to a temporary file, the
# editor (the environment variable EDITOR, else vi) is run on it, and the
# definition read back is assigned on the working data.  Calls begun after
# the edit use it; frames already running, and the instrumented copies of
# this session, keep the definition they run until the session ends.  A
# text that does not give a function leaves the function as it was.
.dbg.edit <- function(g)
{
	f <- .dbg.orig(g)
	if(mode(f) != "function") {
		cat("`", g, "' is not a function\n", sep = "")
		return(invisible(NULL))
	}
	if(mode(f[[length(f)]]) == "internal") {
		cat("`", g, "' is a built-in function\n", sep = "")
		return(invisible(NULL))
	}
	file <- .Call("S_dbg_temp_file", deparse(f))
	ed <- getenv("EDITOR")
	if(!nchar(ed)) ed <- "vi"
	system(paste(ed, " '", file, "'", sep = ""))
	v <- .dbg.eval.text(paste(readLines(file), collapse = "\n"), 1)
	system(paste("rm -f '", file, "'", sep = ""))
	if(length(v) == 0 || mode(v[[1]]) != "function") {
		cat("edit gave no function; `", g, "' unchanged\n", sep = "")
		return(invisible(NULL))
	}
	assign(g, v[[1]], where = 1)
	cat("`", g, "' replaced; calls begun from now on use the new definition\n", sep = "")
	if(!is.null(.dbg.originals()[[g]]))
		cat("(this session's instrumented copy runs the old one until it ends)\n")
	invisible(NULL)
}
# Abandons the inspected evaluation.
.dbg.quit <- function() stop("quit from inspect")
# The original definition of a function that may run as an instrumented
# copy on the expression frame.
.dbg.orig <- function(fname)
{
	o <- .dbg.originals()[[fname]]
	if(is.null(o) && exists(".dbg.inspected", frame = 1) &&
		get(".dbg.inspected", frame = 1) == fname)
		o <- get(".dbg.inspected.def", frame = 1)
	if(is.null(o)) .dbg.lookup(fname) else o
}
# The object a name stands for, looked up as from the inspected code: this
# function's only local is its argument.
.dbg.lookup <- function(.dbg.name.)
	if(exists(.dbg.name.)) get(.dbg.name.) else NULL
.dbg.exists <- function(.dbg.name.) exists(.dbg.name.)
# Removes the instrumented copies and the tracks of a session.
.dbg.cleanup <- function()
{
	# a copy removed at the prompt (eval remove(...)) is gone already
	for(g in names(.dbg.originals()))
		if(exists(g, frame = 1)) remove(g, frame = 1)
	for(x in c(".dbg.originals", ".dbg.tracks", ".dbg.inspected", ".dbg.inspected.def"))
		if(exists(x, frame = 1)) remove(x, frame = 1)
	invisible(NULL)
}
.dbg.originals <- function()
	if(exists(".dbg.originals", frame = 1)) get(".dbg.originals", frame = 1) else list()
.dbg.tracks <- function()
	if(exists(".dbg.tracks", frame = 1)) get(".dbg.tracks", frame = 1) else list()
# Puts an instrumented copy of the function on the expression frame, where
# calls from the inspected code find it; FALSE when there is no such function.
.dbg.install <- function(g)
{
	o <- .dbg.originals()
	if(!is.null(o[[g]])) return(T)
	f <- .dbg.lookup(g)
	if(mode(f) != "function") {
		cat("`", g, "' is not a function\n", sep = "")
		return(F)
	}
	if(mode(f[[length(f)]]) == "internal") {
		cat("`", g, "' is a built-in function\n", sep = "")
		return(F)
	}
	o[[g]] <- f
	assign(".dbg.originals", o, frame = 1)
	assign(g, .Call("S_dbg_instrument", f, g), frame = 1)
	T
}
.dbg.uninstall <- function(g)
{
	o <- .dbg.originals()
	if(is.null(o[[g]])) return(invisible(NULL))
	o[[g]] <- NULL
	assign(".dbg.originals", o, frame = 1)
	if(exists(g, frame = 1)) remove(g, frame = 1)
	invisible(NULL)
}
# Installs or changes the tracking of g: only the options given change; a
# new track reports at entry and exit with the message and no expressions.
.dbg.set.track <- function(g, at, pr, with)
{
	tr <- .dbg.tracks()
	t <- tr[[g]]
	if(is.null(t)) t <- list(at = "both", print = T, with = "")
	if(at != "at.default") t$at <- at
	if(pr != "print.default") t$print <- pr == "TRUE"
	if(with != "default.expression") {
		w <- gsub("^[ \t]+|[ \t]+$", "", with)
		t$with <- if(w == "NULL") "" else w
	}
	tr[[g]] <- t
	assign(".dbg.tracks", tr, frame = 1)
}
# The tracking message and expressions of frame nf at its entry or exit.
.dbg.track.report <- function(tr, entry, fname, nf)
{
	if(tr$print) {
		if(entry) {
			fc <- .Call("S_dbg_frame_call", as.integer(nf))
			call <- fc[[1]]
			if(mode(call) == "call") call[[1]] <- call(fname)[[1]]
			p <- fc[[2]]
			frames <- .Call("S_dbg_frames")
			caller <- if(p >= 1 && p <= length(frames)) frames[p] else "top level"
			if(caller == "" || caller == ".dbg.run") caller <- "top level"
			cat("entering ", deparse(call), " called from ", caller, "\n", sep = "")
		}
		else cat("leaving ", fname, "\n", sep = "")
	}
	# a mistake in the expressions is reported, as one in eval is, and the
	# evaluation under the debugger goes on
	if(nchar(tr$with)) .dbg.eval.text(tr$with, nf)
	invisible(NULL)
}
.dbg.show.tracks <- function()
{
	tr <- .dbg.tracks()
	if(length(tr) == 0) {
		cat("no functions tracked\n")
		return(invisible(NULL))
	}
	for(g in names(tr)) {
		t <- tr[[g]]
		cat("track ", g, ": at ", if(t$at == "both") "entry and exit" else t$at,
			", print = ", if(t$print) "T" else "F", sep = "")
		if(nchar(t$with)) cat(", with ", t$with, sep = "")
		cat("\n")
	}
	invisible(NULL)
}
# enter: the next expression must be a call of a named function, alone, in
# parentheses or on the right of an assignment arrow.  Its function runs as
# an instrumented copy and evaluation halts before its first expression.
.dbg.enter <- function(what, fname, index)
{
	e <- if(what == 0) .dbg.expr(fname, index) else NULL
	repeat {
		if(is.null(e)) break
		m <- mode(e)
		if(m == "(") e <- e[[2]]
		else if(m == "<-" || m == "<<-" || m == "=") e <- e[[2]]
		else break
	}
	if(is.null(e) || mode(e) != "call" || mode(e[[1]]) != "name") {
		cat("no function call to enter\n")
		return(F)
	}
	g <- as.character(e[[1]])
	if(!.dbg.install(g)) return(F)
	.C("S_dbg_set_step_ctr", 1L, 1000000L)
	T
}
