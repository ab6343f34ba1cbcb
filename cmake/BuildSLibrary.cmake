# Builds SHOME from the S library sources: one directory per chapter of the
# search list under library/, each with its (empty) ".Data" and "__Meta"
# databases and the chapter's sources, and S.init, the initialisation file
# that defines the library's objects at start-up.  Each chapter is then
# booted by the engine itself (BOOTING_S=1), which must answer
# "S datasets booted".
#   -DSRC=<source library dir> -DSHOME=<output dir> -DVOREL=<engine program>
set(chapters tovan stat data trellis main)
file(MAKE_DIRECTORY ${SHOME}/library)
set(init "")
foreach(ch ${chapters})
  if(NOT IS_DIRECTORY ${SRC}/${ch})
    continue()
  endif()
  set(dir ${SHOME}/library/${ch})
  file(MAKE_DIRECTORY ${dir}/.Data ${dir}/__Meta)
  file(GLOB srcs ${SRC}/${ch}/*.S)
  list(SORT srcs)
  set(text "")
  foreach(s ${srcs})
    file(READ ${s} body)
    string(APPEND text "${body}\n")
  endforeach()
  file(WRITE ${dir}/${ch}.S "${text}")
  string(APPEND init "${text}")
endforeach()
file(WRITE ${SHOME}/S.init.new "${init}")
file(RENAME ${SHOME}/S.init.new ${SHOME}/S.init)
foreach(ch ${chapters})
  if(NOT IS_DIRECTORY ${SHOME}/library/${ch})
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SHOME=${SHOME} BOOTING_S=1 ${VOREL}
                  WORKING_DIRECTORY ${SHOME}/library/${ch}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "S datasets booted")
    message(FATAL_ERROR "booting chapter ${ch} failed (${rc}): ${out}")
  endif()
endforeach()
