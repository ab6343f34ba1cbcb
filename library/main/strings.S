# The "string" class: character data kept as offsets into one shared text
# buffer, with a table of the distinct texts and, optionally, levels that
# number them, so that a string object can serve as a factor.

# x as a string object.  With unique, equal texts share one copy; levels
# may be TRUE (the sorted distinct texts), the level texts themselves, or
# an integer code (1: in order of first appearance, 2: in buffer order,
# 3: the position of the first occurrence).  Texts equal to na.string are
# missing.  A factor keeps its levels.
as.string <- function(x, unique = T, levels = NULL, na.string = NULL)
{
	if(is.string(x)) {
		if(length(levels) > 0) levels(x) <- levels
		return(x)
	}
	if(!is.character(x) && length(attr(x, "levels")) > 0) {
		x <- .Call("s_factor_to_string", x)
		if(length(levels) > 0) levels(x) <- levels
		return(x)
	}
	.Call("s_character_to_string", x, unique, levels, na.string)
}
string <- function(length = 0)
{
	if(!.one.count(length)) stop("length must be one whole number, 0 or more")
	as.string(character(length))
}
is.string <- function(x) any(class(x) == "string")

# The levels chosen when levels are asked for without being given: the
# distinct texts, sorted, without missing ones.
standardLevels <- function(x)
{
	# Missing texts are known to the object itself: as character data they
	# become the NA text, which is.na does not tell from other texts.
	missing <- is.na(x)
	x <- as.character(x)
	x <- x[!missing]
	x <- x[!duplicated(x)]
	x[sort.list(x)]
}

# Level indices of a string object (made from standardLevels when it has
# none), or the codes of a factor; with.levels attaches the level texts.
levelsIndex <- function(x, with.levels = F) .Call("s_levels_index", x, with.levels)

# For each text of x, its level in table (by default the position of its
# first occurrence there), or nomatch.
stringMatch <- function(x, table, nomatch = NA)
{
	if(!.numeric.data(nomatch)) stop("nomatch must be one number")
	.Call("s_match_char_string", x, table, as.integer(nomatch))
}

# A string object whose equal texts share one copy through a string table.
setStringTable <- function(x) .Call("s_set_string_table", x)
