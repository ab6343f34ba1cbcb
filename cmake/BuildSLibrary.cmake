# Builds SHOME from the S library sources through the engine's own boot
# path.  Each chapter of the search list under library/ becomes a directory
# with its ".Data" and "__Meta" databases:
#   1. the chapter's sources are run by the engine as its initialisation file
#      (the chapters before it already booted and on the search list), and
#      the objects they define are written with data.dump into the chapter's
#      "all.Sdata";
#   2. the engine boots the chapter (BOOTING_S=1 in its directory), which
#      restores the dump into the chapter's ".Data" as object files and must
#      answer "S datasets booted".
# Sessions then find the library's objects along the search list, read as
# they are used: nothing is parsed at start-up.  The options the sources set
# (".Options") are stored with the chapter that sets them and read by the
# search-list set-up.  Every top-level assignment of a source file begins a
# line with the name (optionally quoted) followed by " <- "; other top-level
# code runs only while the chapter is built.  S.init only runs the user's
# ".First"; the site adds its own expressions there.
#   -DSRC=<source library dir> -DSHOME=<output dir> -DVOREL=<engine program>
set(chapters tovan stat data trellis main)
file(MAKE_DIRECTORY ${SHOME}/library)
set(work ${SHOME}/boot-work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# Fresh databases for every chapter first: stale objects of an earlier build
# must not be seen while the chapters are booted in turn.
foreach(ch ${chapters})
  set(dir ${SHOME}/library/${ch})
  if(NOT IS_DIRECTORY ${SRC}/${ch})
    file(REMOVE_RECURSE ${dir})
    continue()
  endif()
  file(REMOVE_RECURSE ${dir}/.Data ${dir}/__Meta)
  file(MAKE_DIRECTORY ${dir}/.Data ${dir}/__Meta)
  file(REMOVE ${dir}/all.Sdata ${dir}/meta.Sdata)
endforeach()

foreach(ch ${chapters})
  if(NOT IS_DIRECTORY ${SRC}/${ch})
    continue()
  endif()
  set(dir ${SHOME}/library/${ch})
  file(GLOB srcs ${SRC}/${ch}/*.S)
  list(SORT srcs)
  set(text "")
  foreach(s ${srcs})
    file(READ ${s} body)
    string(APPEND text "${body}\n")
  endforeach()
  file(WRITE ${dir}/${ch}.S "${text}")

  # The names the chapter assigns at top level, in order, each once.  Square
  # brackets and semicolons would upset CMake's lists: they travel encoded.
  string(REPLACE "[" "@LB@" plain "${text}")
  string(REPLACE "]" "@RB@" plain "${plain}")
  string(REPLACE ";" "@SC@" plain "${plain}")
  string(REGEX MATCHALL "(^|\n)\"?[^ \"#\t\n{}]+\"? <- " found "${plain}")
  set(names "")
  foreach(m ${found})
    string(REGEX REPLACE "^\n" "" m "${m}")
    string(REGEX REPLACE " <- $" "" m "${m}")
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" m "${m}")
    list(APPEND names "${m}")
  endforeach()
  if(text MATCHES "(^|\n)options\\(")
    list(APPEND names ".Options")
  endif()
  list(REMOVE_DUPLICATES names)
  set(quoted "")
  foreach(n ${names})
    string(REPLACE "\\" "\\\\" n "${n}")
    string(REPLACE "\"" "\\\"" n "${n}")
    list(APPEND quoted "\"${n}\"")
  endforeach()
  list(JOIN quoted ", " quoted)
  string(REPLACE "@LB@" "[" quoted "${quoted}")
  string(REPLACE "@RB@" "]" quoted "${quoted}")
  string(REPLACE "@SC@" ";" quoted "${quoted}")
  # Class and method definitions the sources made went to the session's
  # meta-data: they are dumped for the chapter's "__Meta" (not the list of
  # group members, which every session makes at its start).
  file(WRITE ${work}/dump-${ch}.S "data.dump(c(${quoted}), file = \"${dir}/all.Sdata\")\n"
       ".meta <- objects(where = 0, meta = 1)\n"
       "if(length(.meta <- .meta[.meta != \".GroupsList\"])) "
       "data.dump(.meta, file = \"${dir}/meta.Sdata\", where = 0, meta = 1)\n")

  execute_process(COMMAND ${CMAKE_COMMAND} -E env SHOME=${SHOME} HOME=${work} ${VOREL} -i ${dir}/${ch}.S
                  INPUT_FILE ${work}/dump-${ch}.S WORKING_DIRECTORY ${work}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/all.Sdata OR out MATCHES "Problem|Error during initialization")
    message(FATAL_ERROR "dumping chapter ${ch} failed (${rc}): ${out}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SHOME=${SHOME} BOOTING_S=1 ${VOREL}
                  WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "S datasets booted")
    message(FATAL_ERROR "booting chapter ${ch} failed (${rc}): ${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${work})

# S.init runs the user's own start-up function, a ".First" function in the
# working data, at the start of each session.  It is looked for among the
# names of the working data rather than with exists(), which answers FALSE
# for an object file it cannot read: a damaged .First is reported.
file(WRITE ${SHOME}/S.init.new "# Site additions run at the start of every session.\n"
     "# A function .First in the working data runs at the start of each session.\n"
     "if(any(objects(where = 1) == \".First\") && is.function(.First)) .First()\n")
file(RENAME ${SHOME}/S.init.new ${SHOME}/S.init)
