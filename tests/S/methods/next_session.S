# Classes, generics, methods and coerce methods assigned in this session are
# there in the next one (their definitions live in the working data's meta
# database); there the first conversion runs before any class definition
# was read: the method's integer result is an instance of "numeric".
setClass("Pt", representation(x = "numeric", y = "numeric"))
setClass("Pt3", representation("Pt", z = "numeric"))
setGeneric("norm2", function(p) standardGeneric("norm2"))
setMethod("norm2", "Pt", function(p) sqrt(p@x^2 + p@y^2))
setAs("Pt", "numeric", function(from) as.integer(c(from@x, from@y)))
p <- new("Pt", x = 3, y = 4)
q <- new("Pt3", x = 1, y = 2, z = 2)
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste(vorel, "<", paste(getenv("VOREL_TEST_DIR"), "/next_session.Sin", sep = ""), "2>&1"), intern = T), sep = "\n")
