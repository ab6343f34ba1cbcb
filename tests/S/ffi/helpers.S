z <- dyn.load("../../fixtures/libfixhelp.so")
# colon-list walk, text buffer, absolute paths
.C("fixpathel", out = "")$out
.C("fixebuf", res = integer(9), text = "")
# files and directories
cat("hello world\n", file = "h1.txt")
.C("S_mkdir", c("d1", "d1", "no/such/d2"), 3L, codes = integer(3), msg = rep("", 3))[c("codes", "msg")]
.C("S_isdir", c("d1", "h1.txt", "nothing"), 3L, r = integer(3))$r
.C("S_C_is_symlink", c("d1", "h1.txt"), 2L, r = integer(2))$r
.C("S_file_lengths", c("h1.txt", "nothing"), 2L, len = integer(2), msg = c("", ""))[c("len", "msg")]
.C("S_access", c("h1.txt", "nothing", "h1.txt"), 3L, c(0L, 4L), 2L, r = integer(3))$r
.C("S_access2", c("h1.txt", "nothing"), 2L, 0L, 1L, ok = integer(2), msg = c("x", "x"))[c("ok", "msg")]
flags <- .C("S_copy_files", c("nothing", "h1.txt"), c("c1.txt", "c2.txt"), 2L, f = c(1L, 1L), 0L)$f
flags
.C("S_copy_files", c("h1.txt"), "c2.txt", 1L, f = 1L, 1L)$f
# a full device: the warning counts the bytes that reached it; a copy over several buffers
.C("S_copy_files", "h1.txt", "/dev/full", 1L, f = 1L, 0L)$f
cat(rep("abcdefghi", 20000), file = "big.txt", sep = "\n")
.C("S_copy_files", "big.txt", "big2.txt", 1L, f = 1L, 0L)$f
.C("S_file_lengths", "big2.txt", 1L, len = 0L, msg = "")$len
.C("S_unlink", c("big.txt", "big2.txt"), 2L, code = 0L)$code
.C("S_file_lengths", c("c1.txt", "c2.txt"), 2L, len = integer(2), msg = c("", ""))$len
.C("S_rename_files", c("c2.txt", "nothing"), c("c3.txt", "c4.txt"), 2L, code = 0L)$code
.C("S_isdir", c("c2.txt", "c3.txt"), 2L, r = integer(2))$r
.C("S_unlink2", c("d1", "c3.txt", "nothing"), 3L, codes = integer(3), msg = c("y", "", ""))[c("codes", "msg")]
.C("S_unlink", c("h1.txt", "nothing"), 2L, code = 0L)$code
.C("S_isdir", c("d1", "h1.txt"), 2L, r = integer(2))$r
# reading parts of a file; the working directory
cat("0123456789abcdef\n", file = "r.txt")
.C("S_readfile", "r.txt", pos = 0L, n = -1L, t = "", 1L)[c("pos", "n", "t")]
.C("S_readfile", "r.txt", pos = 10L, n = -1L, t = "", 0L)[c("pos", "n", "t")]
.C("S_readfile", "r.txt", pos = 3L, n = 4L, t = "", 1L)[c("pos", "n", "t")]
.C("S_readfile", "nothing", 0L, -1L, "", 1L)
.C("S_readfile", "ClipBoard", 0L, -1L, "", 1L)
z <- .C("S_mkdir", "d3", 1L, 0L, "")
.Call("S_call_setwd", "d3")
.C("S_isdir", c("../d3", "d3"), 2L, r = integer(2))$r
z <- .Call("S_call_setwd", "..")
.Call("S_call_setwd", "nothing")
.C("S_unlink2", c("d3", "r.txt"), 2L, codes = integer(2), "")$codes
.C("fixdosdate", r = integer(2))$r
.C("fixgui", r = integer(3) + 5L)$r
# record sizes: a header is ten words (two ints padded), a name record four
sz <- .Call("S_get_struct_sizes")
names(sz)
sz[c("s_object", "s_name")]
# environment
all(.C("S_getenv_byname", c("HOME", "VOREL_SURELY_UNSET_NAME"), 2L, v = c("", ""))$v == c(getenv("HOME"), ""))
# dates in universal time; years outside 0..9999 fit
z <- .C("fixutc")
.C("S_convert_date", 1L, 11L, 6L, as.integer(c(0, 86399, 253402300800, -62198755200, 1e14, -1e13)), "", integer(6), t = rep("", 6))$t
.C("S_convert_date", 1L, 10L, 1L, 0L, "", 0L, t = "")$t
.C("S_convert_date", 10L, 10L, 2L, 0, c("a", "b"), 0, t = c("", ""))$t
.C("S_convert_date", 1L, 1L, 2L, c(5L, 7L), "", to = integer(2), "")$to
.C("S_convert_date", 12L, 12L, 1L, 0, "", 0, "")
.C("S_convert_date", 10L, 1L, 1L, 0, "", 0, "")
.C("S_convert_date", 2L, 1L, 1L, 0, "", 0, "")
.C("S_convert_date", 1L, 3L, 1L, 0, "", 0, "")
# vectors and lists from compiled code
l <- .Call("fixmklist")
l
.Call("fixmknum", 4L)
.Call("fixtake", c(1.5, 2, 3))
.Call("fixtake", 1:3)
.Call("fixtakeint", 1:4)
.Call("fixtakeint", c(1.5, 2))
.Call("fixtakeint", l[[1]])
.Call("fixclass", 1:2, "integer")
.Call("fixclass", 1:2, "numeric")
# a data frame's columns from compiled code; a list is no data frame
.Call("fixdfcols", data.frame(a = 1:2, b = c(0.5, 1), c = c("x", "y")))
.Call("fixdfcols", list(1, 2))
