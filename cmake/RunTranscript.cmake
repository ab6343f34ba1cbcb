# Runs one S transcript through the engine and compares what it printed
# (standard output and standard error, merged) with the expected session.
#   -DVOREL=<engine> -DSHOME=<shome> -DINPUT=<x.S> -DEXPECTED=<x.Sout> -DWORK=<dir>
# VOREL_TEST_DIR names the transcript's own folder, for the helpers kept beside it;
get_filename_component(TEST_DIR ${INPUT} DIRECTORY)
# The session's working data is a ".Data" in the work folder, as the
# vorel script makes it; a transcript with a <x.S>.nodata marker beside it
# runs without one (its session keeps assignments only for itself).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(NOT EXISTS ${INPUT}.nodata)
  file(MAKE_DIRECTORY ${WORK}/.Data)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env SHOME=${SHOME} HOME=${WORK} VOREL_TEST_DIR=${TEST_DIR}
                        ${VOREL}
                INPUT_FILE ${INPUT} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(READ ${EXPECTED} want)
if(NOT out STREQUAL want)
  file(WRITE ${WORK}/got.Sout "${out}")
  execute_process(COMMAND diff -u ${EXPECTED} ${WORK}/got.Sout OUTPUT_VARIABLE d)
  message(FATAL_ERROR "transcript differs (exit status ${rc}):\n${d}")
endif()
if(EXISTS ${INPUT}.status)
  file(STRINGS ${INPUT}.status want_rc)
else()
  set(want_rc 0)
endif()
if(NOT rc EQUAL want_rc)
  message(FATAL_ERROR "exit status ${rc}, expected ${want_rc}")
endif()
