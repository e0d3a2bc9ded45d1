# Shared build settings of every library, tool and test.

set(WIPER_WARNINGS -Wall -Wextra)

if(WIPER_SANITIZE STREQUAL "address")
  set(WIPER_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(WIPER_SANITIZE STREQUAL "thread")
  set(WIPER_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT WIPER_SANITIZE STREQUAL "")
  message(FATAL_ERROR "WIPER_SANITIZE must be empty, address or thread")
endif()
if(WIPER_SAN_FLAGS)
  add_compile_options(${WIPER_SAN_FLAGS})
  add_link_options(${WIPER_SAN_FLAGS})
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
endfunction()

# wiper_test(NAME SOURCES... LINKS lib... [LABELS label...])
# One GoogleTest executable; every case becomes a CTest test.
include(GoogleTest)
function(wiper_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${WIPER_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock wiper_testmain)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testdata
    PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8" LABELS "${ARG_LABELS}"
    DISCOVERY_MODE PRE_TEST)
endfunction()
