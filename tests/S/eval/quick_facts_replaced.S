# Operands that run many quick calls of functions seen for the first time
# (2000 wrappers, each called once in turn) while the quick call of an
# operator or a subscript waits for them: what was worked out about the
# waiting call's own function is read again only while still its own.
calls <- list()
for (i in 1:2000) {
  assign(paste("w", i, sep = ""), eval(parse(text = "function(x) .Internal(length(x), \"S_extract\", T, 6)")), where = 1)
  calls[[i]] <- parse(text = paste("w", i, "(1)", sep = ""))[[1]]
}
storm <- function(value) { for (cl in calls) eval(cl); value }
{ FALSE | FALSE; storm(TRUE) | FALSE }
{ FALSE | FALSE; FALSE | storm(FALSE) }
v <- c(a = 1, b = 2, c = 3)
{ v[1]; v[storm("b")] }
{ v[1]; v[storm(-1)] }
