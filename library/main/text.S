# Text: cat and paste, sprintf, substrings and abbreviation, pattern
# matching with POSIX regular expressions, system commands.  The bodies are
# braced so that every control argument, defaults included, reaches the
# internal routine in the order of its call image.

cat <- function(..., file = "", sep = " ", fill = F, labels = NULL, append = F) {
	.Internal(cat(..., file, sep, fill, labels, append), "S_cat", T, 0)
}
paste <- function(..., sep = " ", collapse = NULL) {
	.Internal(paste(..., sep, collapse), "S_paste", T, 0)
}
sprintf <- function(fmt, ...) {
	.Internal(sprintf(fmt, ...), "S_sprintf", T, 0)
}
system <- function(command, intern = F, stop.on.error = F) {
	.Internal(system(command, intern, stop.on.error), "S_system", T, 0)
}
# A line typed as "!command" runs the command through the shell.
.System <- function(command) invisible(system(command))
substring <- function(text, first, last = 1000000) {
	.Call("s_substring_get", text, first, last)
}
abbreviate <- function(names.arg, minlength = 4, use.classes = T) {
	.Call("s_abb_names", names.arg, minlength, use.classes)
}
regexpr <- function(pattern, text, extended = T, fixed = F, ignore.case = F, subpattern = 0, perl = F) {
	.Internal(regexpr(pattern, text, extended, fixed, ignore.case, subpattern, perl), "S_internal_grep3", T, 0)
}
sub <- function(pattern, replacement, x, ignore.case = F, extended = T, fixed = F, perl = F) {
	.Internal(sub(pattern, replacement, x, FALSE, ignore.case, extended, fixed, perl), "S_internal_regex_replace", T, 0)
}
gsub <- function(pattern, replacement, x, ignore.case = F, extended = T, fixed = F, perl = F) {
	.Internal(gsub(pattern, replacement, x, TRUE, ignore.case, extended, fixed, perl), "S_internal_regex_replace", T, 0)
}
strsplit <- function(x, split, extended = T, fixed = F, ignore.case = F, perl = F, extract = F, subpattern = 0) {
	.Internal(strsplit(x, split, extended, fixed, ignore.case, perl, extract, subpattern), "S_internal_strsplit", T, 0)
}
regMatch <- function(pattern, text, extended = T, style = 0) {
	.Call("s_reg_match", pattern, text, extended, style)
}
"substring<-" <- function(text, first, last = 1000000, value) {
	.Call("s_substring_repl", text, first, last, value)
}
make.names <- function(names) {
	.C("make_names", paste(names), length(names))[[1]]
}
pmatch <- function(input, table, nomatch = NA) {
	r <- .C("p_match", paste(input), paste(table), c(length(input), length(table)), rep.int(0:0, length(input)))[[4]]
	r[r == 0] <- nomatch
	r
}
grep <- function(pattern, text, ignore.case = F, value = F, extended = T, fixed = F, perl = F) {
	if(length(pattern) != 1 || !(is.character(pattern) || is.numeric(pattern) || is.logical(pattern)) ||
	   inherits(pattern, "factor"))
		stop("pattern must be one character string")
	# (the flags checked here, not by a helper of the stat chapter: objects
	# comes here while the library itself is being built)
	for(f in list(ignore.case, value, extended, fixed, perl))
		if(length(f) != 1 || !(is.logical(f) || is.numeric(f)) || is.na(f))
			stop("ignore.case, value, extended, fixed and perl must each be TRUE or FALSE")
	i <- regexpr(pattern, text, extended = extended, fixed = fixed, ignore.case = ignore.case, perl = perl)
	w <- seq(along = text)[!is.na(i) & i > 0]
	if(value) text[w] else w
}
findCalls <- function(f, name, calls = F, replacement = F) {
	.Internal(findCalls(f, name, calls, replacement), "S_find_calls", T, 0)
}
substituteString <- function(pattern, replacement, x, global = T, ignore.case = F, extended = T, fixed = F, perl = F) {
	.Internal(substituteString(pattern, replacement, x, global, ignore.case, extended, fixed, perl), "S_internal_regex_replace", T, 0)
}
matchDelimiters <- function(text, delims = c("(", ")"), escape = "", comment = "") {
	.Internal(matchDelimiters(text, delims, escape, comment), "S_match_delimiters", T, 0)
}
unpaste <- function(str, sep = "/") {
	str <- as.character(str)
	sep <- as.character(sep)
	if(length(sep) != 1 || is.na(sep)) stop("sep must be one character string")
	n <- length(str)
	k <- max(1, .C("S_cnt_flds_str", str, n, sep, 0:0, rep.int(1:1, n))[[5]])
	.C("S_unpaste", str, n, sep, 0:0, k, vector("list", k))[[6]]
}
