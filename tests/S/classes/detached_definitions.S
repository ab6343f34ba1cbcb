# A class defined in another chapter lasts as long as the chapter is
# attached: once it is detached the class has no definition (objects of it
# were still made before), and attaching it again brings the class back.
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
invisible(system("mkdir -p libA/.Data"))
invisible(system(paste("cd libA &&", vorel, "<", paste(getenv("VOREL_TEST_DIR"), "/detached_definitions.Sin", sep = ""), "2>&1")))
attach("libA")
new("K", k = 1)
kk(kobj)
detach("libA")
existsClass("K")
new("K", k = 2)
attach("libA")
new("K", k = 3)@k
# a class defined and removed here leaves no name in the list of the
# working data's classes
setClass("K2", representation(a = "numeric"))
removeClass("K2")
get("Classes", where = 1, meta = 1)
# a chapter without meta data cannot keep definitions: they are refused
# rather than kept for this session only
invisible(system("mkdir -p plain/.Data"))
attach("plain", pos = 2)
setClass("Z", representation(z = "numeric"), where = 2)
setGeneric("zf", function(x) standardGeneric("zf"), where = 2)
existsClass("Z") || isGeneric("zf")
