# The README lists the everyday functions the system does not have: each
# name in backticks in that item (leaving out what is in parentheses, the
# functions to use instead) must still be absent.  When one is added, this
# fails until the README's list drops it.
readme <- paste(getenv("VOREL_TEST_DIR"), "/../../../README.md", sep = "")
l <- readLines(readme)
from <- grep("^- Everyday S functions", l)
to <- grep("^- `data.frame` makes", l)
c(length(from), length(to))
item <- paste(l[from:(to - 1)], collapse = " ")
item <- gsub("\\([^()]*\\)", "", item)
item <- gsub("\\([^()]*\\)", "", item)
pieces <- strsplit(item, "`")[[1]]
quoted <- pieces[seq(2, length(pieces), by = 2)]
named <- quoted[regexpr("^[A-Za-z.%][A-Za-z0-9._%]*$", quoted) > 0]
length(named) > 80
found <- character(0)
for (f in named) if (exists(f)) found <- c(found, f)
found
# and what the item says they give
summary(1)
x <- 1:3
is.na(x) <- 2
