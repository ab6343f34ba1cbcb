# The outcome of an evaluation sent to a Java session over its data channel.

send.results.to.java <- function(results) .Call("S_send_results_to_java", results)

# Calling Java from S: static methods and fields of Java classes in the VM
# that runs in the engine's process.  Class names are in the slash form
# ("java/lang/Math"), descriptors in the JNI form ("(JJ)J").
java.call <- function(class, method, descriptor, args = list(), client = F)
	.Call("S_call_java_method", class, method, descriptor, args, client)
java.field <- function(class, field, descriptor, client = F)
	.Call("S_get_java_field", class, field, descriptor, client)
java.attach.class.path <- function(paths, client = F)
	invisible(.Call("S_java_attach_class_path", paths, client))
java.vm.exists <- function() .Call("S_java_VM_exists")
java.input.channel <- function() .Call("S_get_java_input_channel")
# Stack traces of Java exceptions on the VM's error output: a value of 0 or
# more sets the switch (above 0 is on); the previous setting is returned.
java.stack.trace <- function(value = -1)
	.C("S_set_java_printStackTrace", value = as.integer(value))$value
