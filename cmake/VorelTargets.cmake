# Helpers that turn the test and benchmark folders into targets without
# anyone having to edit a CMakeLists.txt:
#  - every folder below tests/ that holds files named *_test.cpp becomes one
#    GoogleTest program (one per component), linked with the engine library
#    and registered with CTest under the folder's path;
#  - every folder below bench/ that holds .cpp files becomes one benchmark
#    program bench/<folder>, built by the `benches` target only.

# The sources below root that use the checkout's paths (VOREL_SOURCE_DIR,
# VOREL_TEST_DIR), themselves or through a header of the tests (matched by
# file name), into out: only they get the path definitions, so the other
# objects are the same in every checkout and a clone in another folder hits
# ccache for them.
function(vorel_path_users root out)
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.h ${root}/*.inc)
  set(users "")
  set(others "")
  set(k 0)
  foreach(f ${texts})
    file(STRINGS ${f} hit REGEX "VOREL_(SOURCE|TEST)_DIR")
    if(hit)
      list(APPEND users ${f})
    else()
      file(STRINGS ${f} incs REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      set(inc_names "")
      foreach(i ${incs})
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" i "${i}")
        get_filename_component(i "${i}" NAME)
        list(APPEND inc_names ${i})
      endforeach()
      set(incs_${k} ${inc_names})
      list(APPEND others "${k}:${f}")
      math(EXPR k "${k} + 1")
    endif()
  endforeach()
  set(grew TRUE)
  while(grew)
    set(grew FALSE)
    set(user_names "")
    foreach(u ${users})
      get_filename_component(n ${u} NAME)
      list(APPEND user_names ${n})
    endforeach()
    set(rest "")
    foreach(o ${others})
      string(REGEX REPLACE ":.*$" "" ok "${o}")
      string(REGEX REPLACE "^[0-9]+:" "" of "${o}")
      set(hit FALSE)
      foreach(i ${incs_${ok}})
        if(i IN_LIST user_names)
          set(hit TRUE)
        endif()
      endforeach()
      if(hit)
        list(APPEND users ${of})
        set(grew TRUE)
      else()
        list(APPEND rest ${o})
      endif()
    endforeach()
    set(others ${rest})
  endwhile()
  set(${out} ${users} PARENT_SCOPE)
endfunction()

#
# The test programs are built for a quick build rather than a quick run
# (what they exercise is the engine library, built optimised): no
# optimisation, line tables only for debug information, and GoogleTest's
# header precompiled once for all of them.  ccache caches the
# precompiled header and its users when told that time macros and
# definitions around it do not matter.
function(vorel_add_unit_tests root)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${root}/*_test.cpp)
  set(dirs "")
  foreach(t ${tests})
    get_filename_component(d ${t} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  # The precompiled header is made by a program of its own, compiled as the
  # test programs are but without their path definitions (a header
  # precompiled with a definition is refused where it differs).
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tests/test_pch.cpp CONTENT "int main() { return 0; }\n")
  add_executable(test_pch ${CMAKE_BINARY_DIR}/tests/test_pch.cpp)
  target_link_libraries(test_pch PRIVATE GTest::gtest)
  target_compile_options(test_pch PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0 -g1>)
  target_precompile_headers(test_pch PRIVATE <gtest/gtest.h>)
  set_target_properties(test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(VOREL_LAUNCHER)
    set(test_launcher "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${VOREL_LAUNCHER}")
    set_target_properties(test_pch PROPERTIES CXX_COMPILER_LAUNCHER "${test_launcher}")
  endif()
  vorel_path_users(${root} users)
  foreach(d ${dirs})
    file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp)
    foreach(src ${srcs})
      if(src IN_LIST users)
        set_source_files_properties(${src} PROPERTIES COMPILE_DEFINITIONS
          "VOREL_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\";VOREL_TEST_DIR=\"${d}\"")
      endif()
    endforeach()
    file(RELATIVE_PATH rel ${root} ${d})
    string(REPLACE "/" "_" name "${rel}")
    set(exe "t_${name}")
    add_executable(${exe} ${srcs})
    target_link_libraries(${exe} PRIVATE VorelEngine GTest::gtest_main)
    target_link_options(${exe} PRIVATE -Wl,--no-as-needed)
    target_compile_options(${exe} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0 -g1>)
    target_precompile_headers(${exe} REUSE_FROM test_pch)
    if(VOREL_LAUNCHER)
      set_target_properties(${exe} PROPERTIES CXX_COMPILER_LAUNCHER "${test_launcher}")
    endif()
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                            BUILD_RPATH "${CMAKE_BINARY_DIR}")
    add_test(NAME ${rel} COMMAND ${exe} WORKING_DIRECTORY ${d})
  endforeach()
endfunction()

function(vorel_add_benches root)
  file(GLOB_RECURSE benches CONFIGURE_DEPENDS ${root}/*.cpp)
  set(dirs "")
  foreach(b ${benches})
    get_filename_component(d ${b} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  vorel_path_users(${root} users)
  foreach(d ${dirs})
    file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp)
    foreach(src ${srcs})
      if(src IN_LIST users)
        set_source_files_properties(${src} PROPERTIES COMPILE_DEFINITIONS
          "VOREL_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\";VOREL_TEST_DIR=\"${d}\"")
      endif()
    endforeach()
    file(RELATIVE_PATH rel ${root} ${d})
    string(REPLACE "/" "_" name "${rel}")
    add_executable(bench_${name} EXCLUDE_FROM_ALL ${srcs})
    target_link_libraries(bench_${name} PRIVATE VorelEngine)
    set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                                   OUTPUT_NAME ${name}
                                                   BUILD_RPATH "${CMAKE_BINARY_DIR}")
    add_dependencies(benches bench_${name})
  endforeach()
endfunction()

# Every tests/S/<area>/<name>.S is a transcript test: the engine reads it
# as its standard input with SHOME from the build and the output must equal
# <name>.Sout (<name>.S.status, when present, holds the expected exit status).
# Each is run a second time as S-check/<area>/<name> with the engine's
# internal consistency checks on (S_DEBUG), which must find nothing: the
# same session, where the first error also says that it turned the checks
# off.  A <name>.S.nocheck file beside a transcript (saying why) leaves it
# out of that run: a stress test whose objects the checks would walk at
# every step, or one that measures the storage in use.
function(vorel_add_transcripts root shome)
  file(GLOB_RECURSE scripts CONFIGURE_DEPENDS ${root}/*.S)
  foreach(s ${scripts})
    file(RELATIVE_PATH rel ${root} ${s})
    string(REGEX REPLACE "\\.S$" "" rel "${rel}")
    string(REPLACE "/" "_" flat "${rel}")
    add_test(NAME S/${rel}
             COMMAND ${CMAKE_COMMAND} -DVOREL=$<TARGET_FILE:Vorel> -DSHOME=${shome}
                     -DINPUT=${s} -DEXPECTED=${root}/${rel}.Sout
                     -DWORK=${CMAKE_BINARY_DIR}/transcripts/${flat}
                     -P ${CMAKE_SOURCE_DIR}/cmake/RunTranscript.cmake)
    if(NOT EXISTS ${s}.nocheck)
      add_test(NAME S-check/${rel}
               COMMAND ${CMAKE_COMMAND} -DVOREL=$<TARGET_FILE:Vorel> -DSHOME=${shome}
                       -DINPUT=${s} -DEXPECTED=${root}/${rel}.Sout -DCHECK=1
                       -DWORK=${CMAKE_BINARY_DIR}/transcripts/${flat}.check
                       -P ${CMAKE_SOURCE_DIR}/cmake/RunTranscript.cmake)
    endif()
  endforeach()
endfunction()
