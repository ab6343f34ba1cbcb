# Canonical paths by reference: each path replaced by its canonical form,
# each message by "" or the system's text; "DOS" is taken as "LOCAL".
home <- as.vector(.C("S_realpath", as.vector(getenv("HOME")), "", 1L)[[1]])
r <- .C("S_realpath", c(".", "no/such/file", "./.Data/../."), c("x", "y", "z"), 3L)
r[[1]] == c(home, "", home)
r[[2]]
.C("S_realpath_ex", ".", "", 1L, "LOCAL")[[1]] == home
.C("S_realpath_ex", ".", "", 1L, "DOS")[[1]] == home
.C("S_realpath_ex", ".", "", 1L, "UNIX")
# The modification time of an object's file: the file's own time; -1 for a
# name without a file, 0 for .Random.seed.
x <- 1:10
f <- paste(".Data/", .C("True_file_name", "x", 1L, 0L)[[1]], sep = "")
t <- .C("S_file_mod_time", "x", 1L, 0L, t = 0L)$t
t == .C("S_stat_files8", f, 1L, 0L, 0L, 0L, mt = 0L, 0L, 0L)$mt
.C("S_file_mod_time", "no.such.object", 1L, 0L, t = 0L)$t
.C("S_file_mod_time", ".Random.seed", 1L, 0L, t = 5L)$t
.C("S_file_mod_time", "x", 0L, 0L, t = 0L)
.C("S_file_mod_time", "x", 1L, 2L, t = 0L)
# Environment references in paths: $NAME ends at a slash (kept) and
# $(NAME) at its parenthesis; a variable that is not set is an error.
setenv("VORELPATH=abc")
.Call("S_expandEnv", c("$VORELPATH/y", "$(VORELPATH)z", "plain", ""))
.Call("S_expandEnv", "$VORELUNSET/x")
.Call("S_expandEnv", 1)
# Directories: the expand flags reused along the paths, writable asked
# only where its flag is TRUE.
setenv("VORELDIR=.Data")
.Call("S_isDirectory", c(".", "nosuch", "$VORELDIR", f), F, c(F, T, T, F))
.Call("S_isDirectory", c(".", "$VORELDIR"), T, T)
.Call("S_isDirectory", ".", 1, T)
.Call("S_isDirectory", ".", T, "x")
.Call("S_isDirectory", c(".", "."), c(T, T, T), T)
.Call("S_isDirectory", c(".", "."), T, logical(0))
.Call("S_isDirectory", 2, T, T)
# The version text, short and with the build-time text; the current time
# as ctime's 25 characters ending in a newline.
.Call("s_get_version", F)
.Call("s_get_version", T)
now <- .Call("S_ctime_time")
nchar(now)
substring(now, 25, 25) == "\n"
