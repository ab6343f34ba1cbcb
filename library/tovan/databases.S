# Database queries, masking, synchronisation and object checks.

synchronize <- function(where = NULL, meta = 0)
	invisible(if(missing(meta)) .Internal(synchronize(where), "S_sync", T, 0) else
		.Internal(synchronize(where, meta), "S_sync", T, 0))
synchronizeData <- function(where = NULL, meta = 0)
	invisible(if(missing(meta)) .Internal(synchronizeData(where), "S_sync", T, 1) else
		.Internal(synchronizeData(where, meta), "S_sync", T, 1))
masked <- function(where = 1, meta = 0, front = F)
	.Internal(masked(where, meta, front), "S_masked", T, 0)
names.in.dir <- function(dir = ".") .Internal(names.in.dir(dir), "S_names_in_dir", T, 0)
object.size <- function(x) .Internal(object.size(x), "S_obj_size", T, 0)
check.object <- function(x) .Call("s_check_obj", x)
audit.file <- function(file = ".Audit") .Call("s_set_audit", file)
audit.stamp <- function(text) invisible(.C("stamp_audit", as.character(text)))
