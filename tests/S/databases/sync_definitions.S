# synchronize() of a chapter that another session changed brings in its new
# class and method definitions too (only its objects were read anew; the
# class kept its old slots and the new generic was unknown).
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
other <- function(text) {
	cat(text, file = "other.S")
	invisible(system(paste("cd ch &&", vorel, "< ../other.S 2>&1")))
}
invisible(system("mkdir -p ch/.Data"))
other('setClass("KS", representation(k = "numeric"))\n')
attach("ch", pos = 2)
slotNames("KS")
other('setClass("KS", representation(k = "numeric", j = "character"))\nsetGeneric("gs", function(x) standardGeneric("gs"))\nsetMethod("gs", "KS", function(x) "gs of KS")\nks <- new("KS", j = "b")\n')
slotNames("KS")
synchronize(2)
slotNames("KS")
new("KS", j = "a")@j
gs(ks)
