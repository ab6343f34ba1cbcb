# Reading and writing data from S: the clipboard connection, records of
# fields (scan, count.fields), binary and fixed-width input and output,
# the field helpers and the documentation filter.

# The clipboard connection: text written to it is kept in its cache, from
# which reads take their input.
clipboard <- function() .Internal(clipboard(), "S_pipe", T, 105)

# Records of fields from a file or connection ("" is the standard input)
# into a vector like what, or a list with one component per field of a
# record.  Fields are separated by sep (white space when ""); widths gives
# fixed-width fields, read through a separator of their own when sep is "".
scan <- function(file = "", what = numeric(), n = -1, sep = "", multi.line = F,
	flush = F, append = F, widths = NULL, strip.white = NULL, skip = 0,
	keep.integer = F)
{
	if(length(widths) && !nchar(sep)) sep <- "\001"
	.Internal(scan(file, what, n, sep, multi.line, flush, append, widths,
		strip.white, skip, keep.integer), "S_scan", T, 2)
}

# The number of fields on each non-blank line.
count.fields <- function(file, sep = "", skip = 0)
	.Internal(count.fields(file, sep, skip), "S_scan", T, 3)

# Integer fields of scan parsed like numbers with the integer conversion
# (TRUE) or with the exact integer parser; the previous setting.
fixIntegerScan <- function(value = -1)
{
	if(!.one.flag(value)) stop("value must be TRUE, FALSE or -1 (to ask)")
	as.logical(.C("s_set_fix_integer_scan", v = as.integer(value))$v)
}

# Splits each line of input at fixed columns (starts, 1-based) and writes
# the fields, joined by sep, to output; both connections already open.
makeFields <- function(starts, input, output, sep = ",", strip = F)
{
	if(!.numeric.data(starts)) stop("starts must be numbers: the first column of each field")
	.Call("s_make_fields", as.integer(starts), input, output, as.character(sep), as.logical(strip))
}

# Whether every string of x is a number or one of na.strings, and the
# values up to the first that is neither.
numericFieldNA <- function(x, na.strings = "NA")
{
	x <- as.character(x)
	na.strings <- as.character(na.strings)
	r <- .C("S_numeric_field_na", x, length(x), values = double(length(x)), ok = integer(1),
		na.strings, length(na.strings))
	list(ok = r$ok == 1, values = r$values)
}

# Binary input and output: n values of the mode of what (a mode name or an
# object of the mode), size bytes each (NA: the mode's own), in the byte
# order endian, converted on reading to output's mode; strings end at NUL.
readBin <- function(con, what, n = 1, size = NA, signed = T, endian = "little", output = NULL)
	.Internal(readBin(con, what, n, size, signed, endian, output), "S_internal_readBin", T, 0)
writeBin <- function(object, con, size = NA, endian = "little")
	invisible(.Internal(writeBin(object, con, size, endian), "S_internal_writeBin", T, 0))

# Fixed-width strings: nchars bytes each, read back as strings; written
# cut or padded with NUL bytes to nchars, each followed by eos (and its
# NUL) when eos is given.
readChar <- function(con, nchars)
	.Internal(readChar(con, nchars), "S_internal_readChar", T, 0)
writeChar <- function(object, con, nchars = nchar(object), eos = NULL)
	invisible(.Internal(writeChar(object, con, nchars, eos), "S_internal_writeChar", T, 0))

# The documentation filter: a help file read into a list of sections
# (docInput), and such a list written as plain text (docOutput) or LaTeX
# (docLatex), each through a 4-by-n command table of character strings.
docInput <- function(con, table) .Call("doc_input", con, table)
docOutput <- function(doc, con = "", table)
	invisible(.Call("doc_output", doc, con, table))
docLatex <- function(title1, title2, doc, con = "", table, standalone = F)
	invisible(.Call("doc_latex", as.character(title1), as.character(title2), doc, con, table, as.logical(standalone)))
