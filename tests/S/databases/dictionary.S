invisible(system("rm -rf dq; mkdir -p dq/.Data"))
attach("dq", pos = 2)
assign("x1", 1, where = 2)
assign("x2", 2, where = 2)
# name, kind, status, path and database object of a directory database
database.name(2)
database.name("dq")
database.type(2)
database.type(1)
database.status(2)
database.path(2)
database.path(1)
database.object(2)
sort(database.objects(2))
sort(database.attr("names", 2))
database.position("dq")
database.required(2)
database.attached("dq")[[1]]
# attributes of the database object; integer positions are scanned in order
database.attr("foo", 2)
database.attr("foo", 2) <- "bar"
database.attr("foo", 2)
database.attr("foo", 1:5)
database.attr("foo", c(1L, 3L))
# status: read it with an empty text, set it by a partial name
database.status(2) <- ""
database.status(2) <- "rea"
database.status(2) <- "readw"
database.status(2)
database.status(2) <- "unmod"
database.status(2)
database.status(2) <- "mod"
database.status(2) <- "unmod"
database.status(2)
database.status(2) <- "nonesuch"
# the working data has no database object
database.status(1) <- "read"
# moving in the search list: beyond the end goes last
database.move(2, 4)
search()[4]
database.move("dq", 99)
search()[length(search())]
database.move("dq", 2)
search()[2]
database.move("dq", 0)
# purposes and argument counts
database.name(2, 2)
database.name(2, 9)
database.status(2, 1)
.Internal(database.attr("a", 1), "S_dictionary", T, 2)
.Internal(database.name(1, 0), "S_dictionary", T, 11)
database.name(99)
detach(2)
database.position("dq")
database.object("nonesuch")
invisible(system("rm -rf dq"))
