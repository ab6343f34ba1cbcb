# A directory that is not attached, written and read by the default methods
# of user-defined databases; a name no file can carry goes through the
# directory's name-mapping file.
invisible(system("mkdir objdir"))
wr <- function(db, name, value) .Internal(db.write.default(db, name, value), "db_write_default", T, 0)
rd <- function(db, name) .Internal(db.read.default(db, name), "db_read_default", T, 0)
wr("objdir", "x", 1:3)
wr("objdir", "a/b", list(p = "q"))
rd("objdir", "x")
rd("objdir", "a/b")
rd("objdir", "absent")
.Call("s_dbobjects_directory", "objdir")
invisible(system("cat objdir/___nonfile"))
# A list as the database: the component is set (or added) in a new list.
db <- list(u = 1, v = "two")
wr(db, "v", 2)
wr(db, "w", T)
rd(db, "u")
rd(db, "nothing")
# Too few arguments, and bad directory arguments.
.Internal(db.read.default("objdir"), "db_read_default", T, 0)
.Internal(db.write.default("objdir", "y"), "db_write_default", T, 0)
.Call("s_dbobjects_directory", 1)
.Call("s_dbobjects_directory", c("objdir", "objdir"))
.Call("s_dbobjects_directory", "no/such/dir")
# Direct access reads a stored object from its file (its vectors mapped
# shared with the file); an object without a file is not found.
big <- as.double(1:2000)
d <- .Call("get_direct", "big", 1)
c(length(d), d[2000])
.Call("get_direct", "not.there", NULL)
# A retired routine of the database table only warns that it was called.
invisible(.C("compact_frame0"))
# Two others are kept for compiled code that calls them, and do nothing.
length(.C("DB_UnLock"))
# The switch that cleans the scan reader's state before a mapping file is
# read is on at first; the mapped name is read the same with it off.
.C("s_set_fix_bug_26084", 0L)[[1]]
rd("objdir", "a/b")
.C("s_set_fix_bug_26084", 1L)[[1]]
