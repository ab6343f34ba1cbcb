# The scoring interface beside libdqkmisc: the template directory of the
# exported scoring projects (build/scoring-templates, next to the library),
# the exporter that the project tests drive, and those tests.
set(KRATER_TEMPLATE_DIR ${CMAKE_BINARY_DIR}/scoring-templates)
set(KRATER_TEMPLATE_SRC ${CMAKE_SOURCE_DIR}/platform/scoring-templates)
file(GLOB KRATER_TEMPLATE_INPUTS CONFIGURE_DEPENDS ${KRATER_TEMPLATE_SRC}/* ${CMAKE_CURRENT_LIST_DIR}/krater*.cpp
     ${CMAKE_CURRENT_LIST_DIR}/krater.h)
add_custom_command(OUTPUT ${KRATER_TEMPLATE_DIR}/.stamp
  COMMAND ${CMAKE_COMMAND} -DOUT=${KRATER_TEMPLATE_DIR} -DTEMPLATES=${KRATER_TEMPLATE_SRC}
          -DMODELS=${CMAKE_CURRENT_LIST_DIR} -P ${KRATER_TEMPLATE_SRC}/assemble.cmake
  DEPENDS ${KRATER_TEMPLATE_INPUTS}
  COMMENT "Assembling the scoring-project templates")
add_custom_target(scoring_templates ALL DEPENDS ${KRATER_TEMPLATE_DIR}/.stamp)

set(KRATER_TEST_DIR ${CMAKE_SOURCE_DIR}/tests/mining/models/scoring)
add_executable(krater_export ${KRATER_TEST_DIR}/projects/krater_export.cpp)
target_link_libraries(krater_export PRIVATE dqkmisc_objects)
set_target_properties(krater_export PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fixtures)
add_dependencies(krater_export scoring_templates dqkmisc)
add_test(NAME mining/models/scoring/scoring_projects
         COMMAND /usr/bin/python3 ${KRATER_TEST_DIR}/projects/scoring_projects_test.py $<TARGET_FILE:dqkmisc>
                 ${KRATER_TEMPLATE_DIR} $<TARGET_FILE:krater_export> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(mining/models/scoring/scoring_projects PROPERTIES TIMEOUT 300)
vorel_sanitized_host_tests(mining/models/scoring/scoring_projects)
if(VOREL_JAVAC)
  add_test(NAME mining/models/scoring/java_predictors
           COMMAND bash ${KRATER_TEST_DIR}/java/run_java_tests.sh $<TARGET_FILE:dqkmisc> ${KRATER_TEMPLATE_DIR}
                   ${VOREL_JAVAC})
  set_tests_properties(mining/models/scoring/java_predictors PROPERTIES TIMEOUT 300)
  vorel_sanitized_host_tests(mining/models/scoring/java_predictors)
endif()
if(TARGET bench_scoring)
  target_link_libraries(bench_scoring PRIVATE dqkmisc_objects)
endif()
