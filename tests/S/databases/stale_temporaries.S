# A session that opens a database removes the temporary files that killed
# sessions left there in the middle of a commit, and only those: a live
# writer's file and names not of the temporary form stay.
invisible(system("rm -rf d8; mkdir -p d8/.Data"))
dead <- system("sh -c 'printf %x $$'", intern = T)
for(f in c(paste("___", dead, "0", sep = ""), "___7ffffff00", "___7ffffff05.3", "___10", "___10.2", "___xyz"))
	cat("partial", file = paste("d8/.Data/", f, sep = ""))
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
invisible(system(paste("cd d8 &&", vorel, "< /dev/null")))
system("ls -a d8/.Data | grep '^___'", intern = T)
invisible(system("rm -rf d8"))
