# Runs at test time (ctest includes it through the file wiper_test() writes):
# lists a GoogleTest executable's suites and writes one CTest test per suite,
# "Suite.*", which runs the suite's cases in one process. A failing case is
# named in the test's output by GoogleTest's own report.
#
# wiper_suite_tests(EXECUTABLE exe WORKING_DIRECTORY dir OUTPUT file
#                   [LABELS label...] [ENVIRONMENT var=value...])
function(wiper_suite_tests)
  cmake_parse_arguments(ARG "" "EXECUTABLE;WORKING_DIRECTORY;OUTPUT" "LABELS;ENVIRONMENT" ${ARGN})
  execute_process(COMMAND ${ARG_EXECUTABLE} --gtest_list_tests
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARG_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
  endif()
  # Lines at the left margin name a suite ("Suite." or "Prefix/Suite/0.  #
  # TypeParam = ..."); its cases follow, indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # The test main's status when every case it ran was skipped. A death test
  # forks; threads an earlier case of the suite left running could hold a
  # lock the child needs, so death tests start a fresh process instead.
  list(APPEND ARG_ENVIRONMENT WIPER_SKIPPED_STATUS=77 GTEST_DEATH_TEST_STYLE=threadsafe)
  set(script "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite ${CMAKE_MATCH_1})
      string(APPEND script
        "add_test([==[${suite}.*]==] [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}.*]==] PROPERTIES\n"
        "  WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]\n"
        "  ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]\n"
        "  LABELS [==[${ARG_LABELS}]==]\n"
        "  SKIP_RETURN_CODE 77)\n")
    endif()
  endforeach()
  file(WRITE ${ARG_OUTPUT} "${script}")
endfunction()
