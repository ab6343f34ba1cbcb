# Handles on kit objects: tags, validity, destruction and properties.
z <- dyn.load("../../libdqkeval.so")
.Call("dqk_s_get_validation_string")
cls <- c("DQKBuf", "DQKObj")
addr <- .C("dqk_s_create_DQKMemoryBuf", double(1))[[1]]
t1 <- .Call("dqk_s_make_new_obj_tag", addr, cls)
t2 <- .Call("dqk_s_make_new_obj_tag", addr, cls)
c(t1, t2) %% 2^32
h1 <- new("dqkHandle", dqk.validation = "", dqk.tag = t1, dqk.obj.class = cls)
h2 <- new("dqkHandle", dqk.validation = "", dqk.tag = t2, dqk.obj.class = cls)
c(dqk.valid(h1), dqk.valid(h2))
# destroying through one handle invalidates every handle of the object
dqk.destroy.buf(h1)
c(dqk.valid(h1), dqk.valid(h2))
# an address that is no live kit object is refused
.Call("dqk_s_make_new_obj_tag", addr, cls)
.Call("dqk_s_make_new_obj_tag", 12345, cls)
# the kind of object is decided from the object, not from the handle's class slot
b <- dqk.create("DQKMemoryBuf", cls)
fake <- b
fake@dqk.obj.class <- c("DQKProc", "DQKObj")
dqk.destroy.proc(fake)
dqk.destroy.proc(b)
dqk.destroy.pipeline(b, T)
dqk.valid(b)
dqk.set(b, "num.columns", 2)
dqk.get(b, "num.columns")
dqk.get(b, "no.such.property")
dqk.set(b, "no.such.property", 1)
dqk.get(1:3, "num.columns")
dqk.valid("not a handle")
# a property answering a kit object gives a handle with the object's tag
n <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
dqk.set(n, "inbuf", b)
ib <- dqk.get(n, "inbuf.list", 0)
c(ib@dqk.tag == b@dqk.tag, dqk.get(n, "inbuf.list", 0)@dqk.tag == b@dqk.tag)
ib@dqk.obj.class
# destroying a pipeline: without deep its nodes and buffers stay
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
dqk.set(p, "add.proc", n)
dqk.set(p, "add.buf", b)
dqk.destroy.pipeline(p, F)
c(dqk.valid(p), dqk.valid(n), dqk.valid(b))
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
dqk.set(p, "add.proc", n)
dqk.set(p, "add.buf", b)
dqk.destroy.pipeline(p, T)
c(dqk.valid(p), dqk.valid(n), dqk.valid(b))
# the validation string goes into handles made afterwards
.Call("dqk_s_set_validation_string", "checked")
.Call("dqk_s_get_validation_string")
dqk.create("DQKMemoryBuf", cls)@dqk.validation
# a handle made for a property's answer carries the validation string, the tag and the class names
.Call("dqk_s_set_validation_string", "v2")
n2 <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
b2 <- dqk.create("DQKMemoryBuf", cls)
dqk.set(b2, "num.columns", 4)
dqk.set(n2, "inbuf", b2)
ib2 <- dqk.get(n2, "inbuf.list", 0)
class(ib2)
c(ib2@dqk.validation, ib2@dqk.tag == b2@dqk.tag)
ib2@dqk.obj.class
# an object of a class that extends dqkHandle is a handle too; a list with the slots' names is not
setClass("myHandle", representation("dqkHandle", note = "character"))
mh <- new("myHandle", dqk.validation = "", dqk.tag = b2@dqk.tag, dqk.obj.class = cls, note = "mine")
dqk.valid(mh)
dqk.get(mh, "num.columns")
dqk.valid(list(dqk.validation = "", dqk.tag = b2@dqk.tag, dqk.obj.class = cls))
dqk.get(list(dqk.validation = "", dqk.tag = b2@dqk.tag, dqk.obj.class = cls), "num.columns")
