# Reading and writing data from S: the clipboard connection, records of
# fields (scan, count.fields), binary and fixed-width input and output,
# the field helpers and the documentation filter.

# The clipboard connection: text written to it is kept in its cache, from
# which reads take their input.
clipboard <- function() .Internal(clipboard(), "S_pipe", T, 105)
