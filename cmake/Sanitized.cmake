# The address-checked build (VOREL_ASAN): tests whose host program is not
# built by us (the Java VM, Python loading a library of ours through ctypes)
# load instrumented libraries into an uninstrumented program, which works
# only with the sanitizer's run-time loaded first.  Their environment gets
# it preloaded, with the options the build's own programs carry.  With
# PYTHON_ONLY the test is a Python script alone in needing it: it drops the
# preload again for the outside programs it starts (sanitizer_site), which
# would otherwise run with the sanitizer's run-time under them.
#   vorel_sanitized_host_tests([PYTHON_ONLY] <test> ...)   (no effect in other builds)
# The C++ library is preloaded with it: the sanitizer finds the functions it
# intercepts (the throwing of exceptions among them) when it starts, before
# the host program would load the C++ library with ours.
if(VOREL_ASAN)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                  OUTPUT_VARIABLE cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(VOREL_ASAN_RUNTIME "${asan_runtime}:${cxx_runtime}")
endif()

function(vorel_sanitized_host_tests)
  if(NOT VOREL_ASAN)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 0 arg "PYTHON_ONLY" "" "")
  foreach(t ${arg_UNPARSED_ARGUMENTS})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT
                 "LD_PRELOAD=${VOREL_ASAN_RUNTIME}" "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1")
    if(arg_PYTHON_ONLY)
      set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "PYTHONPATH=${CMAKE_SOURCE_DIR}/cmake/sanitizer_site")
    endif()
  endforeach()
endfunction()

# Every program of the build (every executable target, in every folder)
# gets the object that holds the sanitizer's options.  Libraries do not:
# the sanitizer reads the options of the program, and its own run-time
# defines the symbol too, so only the program's definition counts.
function(vorel_sanitize_programs)
  if(NOT VOREL_ASAN)
    return()
  endif()
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(subs DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        set_property(TARGET ${t} APPEND PROPERTY LINK_LIBRARIES vorel_asan_options)
      endif()
    endforeach()
  endwhile()
endfunction()
