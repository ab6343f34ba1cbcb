# The test that stands in for the tests of a missing dependency: it fails
# with the message saying what is missing and what installs it.
#   cmake -DMESSAGE=<text> -P FailMissing.cmake
message(FATAL_ERROR "${MESSAGE}")
