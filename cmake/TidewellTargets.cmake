# Shared settings for the project's own targets, and the test helper.

# Header-only dependencies. Only their own include folders go on the include
# path: the whole of /usr/include would break the cross compiler.
add_library(tidewell_utfcpp INTERFACE)
target_include_directories(tidewell_utfcpp SYSTEM INTERFACE /usr/include/utf8cpp)

# date's headers sit in /usr/include/date next to everything else; a private
# folder holding only a link to them keeps the rest of /usr/include out.
set(_date_include ${CMAKE_BINARY_DIR}/include-date)
file(MAKE_DIRECTORY ${_date_include})
file(CREATE_LINK /usr/include/date ${_date_include}/date SYMBOLIC)
add_library(tidewell_date INTERFACE)
target_include_directories(tidewell_date SYSTEM INTERFACE ${_date_include})

# C++17, warnings, and (host build) sanitizers for one of our own targets.
function(tidewell_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TIDEWELL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TIDEWELL_WINDOWS_BUILD)
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
  elseif(TIDEWELL_SANITIZERS)
    target_compile_options(${target} PUBLIC -fsanitize=${TIDEWELL_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PUBLIC -fsanitize=${TIDEWELL_SANITIZERS})
  endif()
endfunction()

# tidewell_add_test(NAME name SOURCES ... [LIBRARIES ...] [PROPERTIES ...])
# One exe of GoogleTest cases; each case becomes its own CTest test, so a
# failure is reported by name. In the Windows build the cases run under Wine
# through CMAKE_CROSSCOMPILING_EMULATOR, and are listed only when CTest runs
# (the build itself never starts Wine).
function(tidewell_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES;PROPERTIES" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  tidewell_target_defaults(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} tidewell_test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${ARG_PROPERTIES})
endfunction()
