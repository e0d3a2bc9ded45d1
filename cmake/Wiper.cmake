# Shared build settings of every library, tool and test.

set(WIPER_WARNINGS -Wall -Wextra)

# Undefined behaviour traps where it happens, and AddressSanitizer reports
# the trap with its stack and line (handle_sigill, in the tests'
# environment). UndefinedBehaviorSanitizer's own reports would name the kind
# too, but their static data made every program's writable data 57 MB, which
# the leak check scanned at each process's exit (a quarter of a screen
# test's time), and the libraries compiled a tenth longer.
set(WIPER_TEST_ENVIRONMENT LC_ALL=C.UTF-8)
if(WIPER_SANITIZE STREQUAL "address")
  set(WIPER_SAN_FLAGS -fsanitize=address,undefined -fsanitize-undefined-trap-on-error -fno-omit-frame-pointer)
  list(APPEND WIPER_TEST_ENVIRONMENT ASAN_OPTIONS=handle_sigill=1)
elseif(WIPER_SANITIZE STREQUAL "thread")
  set(WIPER_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT WIPER_SANITIZE STREQUAL "")
  message(FATAL_ERROR "WIPER_SANITIZE must be empty, address or thread")
endif()
# WIPER_FUZZ: the fuzz targets of tests/fuzz/, built with clang in a build
# folder of their own (build-fuzz/); every library gets the fuzzer's
# coverage and the address and undefined-behaviour sanitizers.
option(WIPER_FUZZ "Build the fuzz targets (clang only) instead of the tests" OFF)
if(WIPER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WIPER_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(NOT WIPER_SANITIZE STREQUAL "")
    message(FATAL_ERROR "WIPER_FUZZ brings its own sanitizers: leave WIPER_SANITIZE empty")
  endif()
  set(WIPER_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
endif()
if(WIPER_SAN_FLAGS)
  add_compile_options(${WIPER_SAN_FLAGS})
  add_link_options(${WIPER_SAN_FLAGS})
endif()
# Every test case is a process of its own, and an AddressSanitizer process
# spends most of a short test starting up: binding the relocations of a
# position-independent executable and of the shared sanitizer runtimes. A
# fixed-address executable with the runtimes linked in starts a third faster.
if(WIPER_SANITIZE STREQUAL "address")
  add_link_options(-no-pie -static-libasan -static-libubsan)
endif()

# lld links a test executable in half the time of the default linker (its
# debug sections are most of the work); without it the default one links.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld WIPER_HAVE_LLD)
if(WIPER_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Unity builds: libraries and test executables compile their files in
# batches, so the standard headers, GoogleTest and the project's headers are
# parsed and instantiated once per batch rather than once per file.
# wiper_library() and wiper_test() set it, so a new target has it too.
# -DWIPER_UNITY_BUILD=OFF builds file by file; tools/unity_check.sh compares
# the tests both ways.
#
# In a batch, what one file declares outside a namespace of its own (its
# unnamed namespace and its using-directives included) is seen by the files
# after it. A library batches each folder's files apart (a folder's files
# share their using-directives anyway), and two file-local helpers of one
# name and signature in a batch fail to compile: rename one. A helper of the
# same name and another signature would overload silently, so a file-local
# name says what it does in that file (STYLE.md). Each FILE_test.cpp puts
# everything after its includes into "namespace FILE_test { ... }", and
# wiper_test() refuses a test file without it; other sources of a test
# executable (shared helpers) compile on their own.
option(WIPER_UNITY_BUILD "Compile libraries and tests in batches (unity build)" ON)
set(WIPER_UNITY_BATCH 32)
set(WIPER_LIBRARY_UNITY_BATCH 16 CACHE STRING "Files per unity batch of a library")
option(WIPER_LIBRARY_PCH "Precompile the heavy standard headers for the libraries" OFF)

# The test programs (galleries, drivers, the tests' helper libraries) and
# the benchmarks batch their files too: each of their files would otherwise
# parse the toolkit's or the libraries' headers for a few lines of its own.
# Run at the end of the top CMakeLists.txt, over the folders that hold them.
# A file with options or definitions of its own compiles on its own.
function(wiper_unity_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_property(chosen TARGET ${target} PROPERTY UNITY_BUILD SET)
    if(chosen OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      foreach(property IN ITEMS COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS)
        get_source_file_property(own ${path} TARGET_DIRECTORY ${target} ${property})
        if(own)
          set_source_files_properties(${path} TARGET_DIRECTORY ${target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ${WIPER_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${WIPER_UNITY_BATCH})
    # A program compiled like the libraries reuses their precompiled header.
    # One with definitions of its own does not: with the header, GCC 12 warned
    # (-Warray-bounds, inside <string>) on a benchmark that builds a string
    # from a defined path.
    get_property(pch_owner GLOBAL PROPERTY WIPER_LIBRARY_PCH_OWNER)
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_property(defined TARGET ${target} PROPERTY COMPILE_DEFINITIONS SET)
    get_property(own_pch TARGET ${target} PROPERTY PRECOMPILE_HEADERS SET)
    get_property(reused TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM SET)
    if(pch_owner AND "${options}" STREQUAL "${WIPER_WARNINGS}" AND NOT defined AND NOT own_pch AND NOT reused)
      target_precompile_headers(${target} REUSE_FROM ${pch_owner})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    wiper_unity_programs(${sub})
  endforeach()
endfunction()

# Batches of at most WIPER_LIBRARY_UNITY_BATCH files, each of one folder.
function(_wiper_library_unity name sources)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} generated)
    if(generated)
      # Generated sources (tables of data) compile on their own.
      set_source_files_properties(${source} PROPERTIES
        SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
      continue()
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    file(RELATIVE_PATH group ${CMAKE_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER ${group} group)
    if(NOT DEFINED count_${group})
      set(count_${group} 0)
    endif()
    math(EXPR batch "${count_${group}} / ${WIPER_LIBRARY_UNITY_BATCH}")
    math(EXPR count_${group} "${count_${group}} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${group}_${batch})
  endforeach()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${WIPER_UNITY_BUILD} UNITY_BUILD_MODE GROUP)
endfunction()

# The test code's compile options. wiper_testmain compiles with the same
# options, so its precompiled GoogleTest header serves every test executable.
# The libraries under test keep -O2; the test code itself gains nothing from
# optimisation (its loops over bytes call the libraries or memcmp) and
# compiles a quarter to a third faster at -O0 than at -O1.
#
# Under the sanitizers the test code keeps AddressSanitizer but leaves out
# UndefinedBehaviorSanitizer, which stays on every library and program: its
# checks made a batch of tests compile two thirds longer, on code whose
# arithmetic is the test's own.
#
# In the optimised build the test code carries no debug information either
# (a tenth of its compile): a failure names its file and line itself, and
# the sanitizer builds keep line tables for their reports.
set(WIPER_TEST_OPTIONS ${WIPER_WARNINGS} $<$<CONFIG:RelWithDebInfo>:-O0> $<$<CONFIG:RelWithDebInfo>:-g0>)
if(WIPER_SANITIZE STREQUAL "address")
  list(APPEND WIPER_TEST_OPTIONS -fno-sanitize=undefined)
endif()

# wiper_library(NAME SOURCES... [LINKS lib...])
# Headers live in NAME/include/NAME/, so only libraries that link NAME can
# include them: a wrong-way include fails to build.
function(wiper_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE ${WIPER_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  _wiper_library_unity(${name} "${ARG_SOURCES}")
  _wiper_library_pch(${name})
endfunction()

# -DWIPER_LIBRARY_PCH=ON: the libraries share one precompiled header of the
# standard headers most of their files include: the first library made owns
# it, the others reuse it (they compile with the same options). Only in unity
# builds: the file-by-file build keeps every file's own includes honest. Off
# by default: with it, GCC 12 reports -Warray-bounds false alarms inside
# <string> that it keeps quiet without (graphics' font.cpp, a benchmark), and
# it saved less than a tenth of the libraries' compile time.
function(_wiper_library_pch name)
  if(NOT WIPER_LIBRARY_PCH OR NOT WIPER_UNITY_BUILD)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY WIPER_LIBRARY_PCH_OWNER)
  if(owner)
    target_precompile_headers(${name} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${name} PRIVATE
      <cstdint> <cstring> <cstdlib> <algorithm> <vector> <memory> <string> <string_view>
      <iterator> <array> <map> <atomic> <functional> <mutex> <optional> <utility>)
    set_property(GLOBAL PROPERTY WIPER_LIBRARY_PCH_OWNER ${name})
  endif()
endfunction()

# How CTest runs a test executable: one process per case ("case"), or per
# GoogleTest suite ("suite", a test named "Suite.*" whose output names any
# failing case). A sanitizer process spends a third of a second of CPU
# starting and checking for leaks, most of a short case's cost, so the
# sanitizer builds run suites; the optimised build runs cases.
if(WIPER_SANITIZE)
  set(WIPER_TEST_PROCESS suite CACHE STRING "One test process per case or per suite")
else()
  set(WIPER_TEST_PROCESS case CACHE STRING "One test process per case or per suite")
endif()
set_property(CACHE WIPER_TEST_PROCESS PROPERTY STRINGS case suite)
if(NOT WIPER_TEST_PROCESS MATCHES "^(case|suite)$")
  message(FATAL_ERROR "WIPER_TEST_PROCESS must be case or suite")
endif()

# A fresh build folder has no test times of its own, and CTest would start
# its tests in the order they are declared: the long ones declared last ran
# alone at the end of a cold run. Its first run starts from the times of a
# past cold run on two cores instead (CTest's own file: name, runs,
# seconds; a test that is gone is ignored, a new one counts as short), and
# writes its own times over them.
set(_wiper_test_times ${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt)
if(NOT EXISTS ${_wiper_test_times})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/Testing/Temporary)
  file(COPY_FILE ${CMAKE_SOURCE_DIR}/tests/test_times_${WIPER_TEST_PROCESS}.txt ${_wiper_test_times})
endif()

# wiper_test(NAME SOURCES... LINKS lib... [LABELS label...])
# One GoogleTest executable; every case (or suite, above) becomes a CTest test.
include(GoogleTest)
function(wiper_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(stem ${source} NAME_WE)
    if(NOT stem MATCHES "_test$")
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE)
    file(STRINGS ${path} opening REGEX "^namespace ${stem} {$")
    if(NOT opening)
      message(FATAL_ERROR "${source}: put everything after the includes into "
        "\"namespace ${stem} {\" ... \"}  // namespace ${stem}\": test files "
        "compile in unity batches, where a neighbour's helper of the same name "
        "could silently take the place of this file's")
    endif()
  endforeach()
  target_compile_options(${name} PRIVATE ${WIPER_TEST_OPTIONS})
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ${WIPER_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${WIPER_UNITY_BATCH})
  if(WIPER_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM wiper_testmain)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock wiper_testmain)
  if(WIPER_TEST_PROCESS STREQUAL "suite")
    _wiper_suite_tests(${name} "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testdata
      PROPERTIES ENVIRONMENT "${WIPER_TEST_ENVIRONMENT}" LABELS "${ARG_LABELS}"
      DISCOVERY_MODE PRE_TEST)
  endif()
  if("threads" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY WIPER_THREADED_TESTS ${name})
  endif()
endfunction()

# Lists the executable's suites when ctest starts, once after each build of
# it (the way gtest_discover_tests' PRE_TEST mode lists cases).
set(WIPER_SUITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WiperSuiteTests.cmake)
function(_wiper_suite_tests name labels)
  set(exe "$<TARGET_FILE:${name}>")
  set(tests ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(GENERATE OUTPUT ${include} CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${tests}]==] OR
     NOT [==[${tests}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${tests}]==] IS_NEWER_THAN [==[${WIPER_SUITE_SCRIPT}]==] OR
     NOT [==[${tests}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${WIPER_SUITE_SCRIPT}]==])
    wiper_suite_tests(EXECUTABLE [==[${exe}]==]
      WORKING_DIRECTORY [==[${CMAKE_BINARY_DIR}/testdata]==]
      OUTPUT [==[${tests}]==]
      LABELS [==[${labels}]==]
      ENVIRONMENT ${WIPER_TEST_ENVIRONMENT})
  endif()
  include([==[${tests}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# The test executables labelled "threads": what the ThreadSanitizer build
# needs to build (target threaded_tests), with the data files they read.
function(wiper_threaded_tests_target)
  get_property(tests GLOBAL PROPERTY WIPER_THREADED_TESTS)
  add_custom_target(threaded_tests)
  if(tests)
    add_dependencies(threaded_tests ${tests} wiper_data)
  endif()
endfunction()

# ---- generated data files and the resource archive

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# A version manager's shim in front of the interpreter costs about two
# seconds of CPU a run, and the data files run a script each: run the
# interpreter the shim stands for.
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
  OUTPUT_VARIABLE _wiper_python OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _wiper_python_result)
if(_wiper_python_result EQUAL 0 AND IS_ABSOLUTE "${_wiper_python}" AND EXISTS "${_wiper_python}")
  set(Python3_EXECUTABLE ${_wiper_python})
endif()
set(WIPER_DATA_DIR ${CMAKE_BINARY_DIR})
set(WIPER_TESTDATA_DIR ${CMAKE_BINARY_DIR}/testdata)
file(MAKE_DIRECTORY ${WIPER_TESTDATA_DIR})

# Builds every generated data file (into the build folder and testdata/).
add_custom_target(wiper_data ALL)

# wiper_data_file(NAME file COMMAND cmd... [DEPENDS file...])
# COMMAND must write ${WIPER_DATA_DIR}/<file>; the file is then copied into
# testdata/ and joins every resource archive.
function(wiper_data_file)
  cmake_parse_arguments(ARG "" "NAME" "COMMAND;DEPENDS" ${ARGN})
  set(out ${WIPER_DATA_DIR}/${ARG_NAME})
  set(test_copy ${WIPER_TESTDATA_DIR}/${ARG_NAME})
  add_custom_command(OUTPUT ${out} ${test_copy}
    COMMAND ${ARG_COMMAND}
    COMMAND ${CMAKE_COMMAND} -E copy ${out} ${test_copy}
    DEPENDS ${ARG_DEPENDS}
    COMMENT "Generating ${ARG_NAME}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "wiper_data_${ARG_NAME}" target)
  add_custom_target(${target} DEPENDS ${out} ${test_copy})
  add_dependencies(wiper_data ${target})
  set_property(GLOBAL APPEND PROPERTY WIPER_DATA_FILES ${out})
  set_property(GLOBAL APPEND PROPERTY WIPER_DATA_TARGETS ${target})
endfunction()

# wiper_resource_archive(target)
# Zips every generated data file into the target's file name followed by
# ".dat" (the resource archive beside the executable). The rule is made once
# every folder has declared its data files.
function(wiper_resource_archive target)
  # Deferred arguments are expanded when the call runs: pass the name as text.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _wiper_resource_archive_rule [[${target}]])")
endfunction()

function(_wiper_resource_archive_rule target)
  get_property(files GLOBAL PROPERTY WIPER_DATA_FILES)
  get_property(data_targets GLOBAL PROPERTY WIPER_DATA_TARGETS)
  # Where the executable lands (custom command outputs cannot name it by
  # generator expression).
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(archive ${dir}/${name}${CMAKE_EXECUTABLE_SUFFIX}.dat)
  add_custom_command(OUTPUT ${archive}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mkarchive.py ${archive} ${files}
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/tools/mkarchive.py
    COMMENT "Resource archive of ${target}"
    VERBATIM)
  add_custom_target(${target}_archive ALL DEPENDS ${archive})
  if(data_targets)
    add_dependencies(${target}_archive ${data_targets})
  endif()
  add_dependencies(${target} ${target}_archive)
endfunction()
