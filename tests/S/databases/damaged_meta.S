# Chapters whose meta data holds a damaged object: the lists of generics
# and classes ("Generics", "Classes") are passed over with a warning, so the
# chapter attaches and detaches (it stayed on the search list, neither
# attached nor detachable, and later lines failed); a damaged methods
# object is passed over as an invalid one is.
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
for(d in c("gen", "cls", "mth")) {
	invisible(system(paste("mkdir -p", paste(d, ".Data", sep = "/"))))
	invisible(system(paste("cd", d, "&&", vorel, "<", paste(getenv("VOREL_TEST_DIR"), "/damaged_meta.Sin", sep = ""), "2>&1")))
}
invisible(system("printf garbage > gen/.Data/__Meta/Generics"))
invisible(system("printf 'not an object file' > cls/.Data/__Meta/Classes"))
invisible(system("printf garbage > mth/.Data/__Meta/M#kb"))
attach("gen")
a <- 2
new("KB", k = 1)@k
detach("gen")
attach("cls")
new("KB", k = 2)@k
kb(new("KB"))
detach("cls")
attach("mth")
kb(new("KB"))
a + 1
detach("mth")
search()
