# Runs one S transcript through the engine and compares what it printed
# (standard output and standard error, merged) with the expected session.
#   -DVOREL=<engine> -DSHOME=<shome> -DINPUT=<x.S> -DEXPECTED=<x.Sout> -DWORK=<dir> [-DCHECK=1]
# VOREL_TEST_DIR names the transcript's own folder, for the helpers kept beside it;
#
# A Java VM the session starts runs under -Xcheck:jni: its line saying that
# it picked the option up is left out, and so are the JDK's own warnings
# about its font code and the report of signal handlers its watcher thread
# makes at random moments (the engine's handlers, installed before the VM
# started, are not the ones the VM expects); any JNI warning fails the
# transcript, local references beyond a frame's capacity included.
#
# CHECK=1 runs the session with the internal consistency checks on
# (S_DEBUG): the first error turns them off and says so, which is left out
# of the comparison, as are the trace lines of memory-mapped data the
# checks print.
get_filename_component(TEST_DIR ${INPUT} DIRECTORY)
# The session's working data is a ".Data" in the work folder, as the
# vorel script makes it; a transcript with a <x.S>.nodata marker beside it
# runs without one (its session keeps assignments only for itself).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(NOT EXISTS ${INPUT}.nodata)
  file(MAKE_DIRECTORY ${WORK}/.Data)
endif()
set(extra_env "")
if(CHECK)
  list(APPEND extra_env S_DEBUG=1)
endif()
# ImageMagick, which some transcripts run, keeps its scratch files in the
# work folder too (an SVG read through its delegate leaves one behind).
execute_process(COMMAND ${CMAKE_COMMAND} -E env SHOME=${SHOME} HOME=${WORK} VOREL_TEST_DIR=${TEST_DIR}
                        MAGICK_TEMPORARY_PATH=${WORK}
                        JAVA_TOOL_OPTIONS=-Xcheck:jni ${extra_env} ${VOREL}
                INPUT_FILE ${INPUT} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REPLACE "Picked up JAVA_TOOL_OPTIONS: -Xcheck:jni\n" "" out "${out}")
# A warning of the JDK's font code: the native method named first is one of
# sun.font, followed by the rest of its Java stack.
string(REGEX REPLACE "WARNING in native method: [^\n]*\n\tat sun\\.font\\.[^\n]*\n(\t[^\n]*\n)*" "" out "${out}")
string(REGEX REPLACE "Warning: SIG[A-Z0-9]+ handler modified!\n(Signal Handlers:\n)?((SIG[A-Z0-9]+:|  )[^\n]*\n)*((SIG[A-Z0-9]+:|  )[^\n]*)?"
       "" out "${out}")
# ... which it ends with this advice, also on a line of its own.
string(REPLACE "Consider using jsig library.\n" "" out "${out}")
set(jni_fault FALSE)
if(out MATCHES "(WARNING|FATAL ERROR) in native method|WARNING: JNI local refs: ")
  set(jni_fault TRUE)
endif()
if(CHECK)
  string(REPLACE " (check option turned off)" "" out "${out}")
  string(REGEX REPLACE "record_map: [^\n]*\n" "" out "${out}")
endif()
file(READ ${EXPECTED} want)
if(NOT out STREQUAL want)
  file(WRITE ${WORK}/got.Sout "${out}")
  execute_process(COMMAND diff -u ${EXPECTED} ${WORK}/got.Sout OUTPUT_VARIABLE d)
  message(FATAL_ERROR "transcript differs (exit status ${rc}):\n${d}")
endif()
if(jni_fault)
  message(FATAL_ERROR "JNI warnings under -Xcheck:jni:\n${out}")
endif()
if(EXISTS ${INPUT}.status)
  file(STRINGS ${INPUT}.status want_rc)
else()
  set(want_rc 0)
endif()
if(NOT rc EQUAL want_rc)
  message(FATAL_ERROR "exit status ${rc}, expected ${want_rc}")
endif()
