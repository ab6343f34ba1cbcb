# Files written by Python's csv module, read by scan and compared, value by
# value, with what Python's csv reader gives (csv_oracle.py).
oracle <- function(what) readLines(pipe(paste("/usr/bin/python3 ../../../tests/S/io/csv_oracle.py", what)))
invisible(oracle("write"))
options(digits = 15)
a <- scan("numbers.csv", list(0, 0, 0, 0), sep = ",")
for(j in 1:4) cat(a[[j]], file = paste("scan_num", j, ".txt", sep = ""), sep = "\n")
b <- scan("table.txt", list(numeric(), "", integer()), keep.integer = T)
for(j in 1:3) cat(b[[j]], file = paste("scan_tab", j, ".txt", sep = ""), sep = "\n")
c(length(a[[1]]), length(a[[4]]), length(b[[2]]))
storage.mode(b[[3]])
oracle("check")
