# Each core library exports an include folder of its own that holds only its
# headers (as <name>/...), so a library sees the headers of the libraries it
# links and no others: an include pointing up a layer does not compile.
function(qv_library_include_folder name out)
  set(_root ${PROJECT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${_root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${name} SYMBOLIC)
  set(${out} ${_root} PARENT_SCOPE)
endfunction()

# qv_core_library(name DEPS ...): one static library per core folder, built from
# every .cpp in the folder (backend subfolders included by the caller).
function(qv_core_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  qv_library_include_folder(${name} _include)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs AND NOT ARG_SOURCES)
    # A folder whose code is not written yet still takes part in the graph.
    add_library(qv_${name} INTERFACE)
    target_include_directories(qv_${name} INTERFACE ${_include})
    target_link_libraries(qv_${name} INTERFACE ${ARG_DEPS})
  else()
    add_library(qv_${name} STATIC ${_srcs} ${ARG_SOURCES})
    target_include_directories(qv_${name} PUBLIC ${_include})
    target_link_libraries(qv_${name} PUBLIC ${ARG_DEPS})
  endif()
  add_library(qv::${name} ALIAS qv_${name})
endfunction()

# The headers every test source parses: GoogleTest, gmock, much of the
# standard library and fmt (with Qt's widgets and QtTest for the desktop
# tests). They are precompiled once, by the shared test support library (and
# by test_desktop for the desktop tests), and the test programs reuse that
# header: one header per program cost more than its files saved.
set(QV_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <algorithm> <filesystem> <functional> <map> <memory>
                        <optional> <set> <string> <string_view> <vector> <fmt/format.h>)

# qv_test_target(target [QT | OWN_PCH]): a test program reuses the
# precompiled header of the test support library or, with QT, the desktop
# tests' own. A program that links Qt's libraries is built position
# independent, which a header precompiled without it does not fit: OWN_PCH
# gives it a header of its own.
function(qv_test_target target)
  cmake_parse_arguments(ARG "QT;OWN_PCH" "" "" ${ARGN})
  if(ARG_OWN_PCH)
    target_precompile_headers(${target} PRIVATE ${QV_TEST_PCH_HEADERS})
  elseif(NOT ARG_QT)
    target_precompile_headers(${target} REUSE_FROM qv_test_support)
  elseif(target STREQUAL "test_desktop")
    target_precompile_headers(${target} PRIVATE ${QV_TEST_PCH_HEADERS} <QtWidgets/QtWidgets> <QtTest/QtTest>)
  else()
    target_precompile_headers(${target} REUSE_FROM test_desktop)
  endif()
endfunction()

# qv_test(name DEPS ... [TIMEOUT seconds] [OWN_PCH]): one GoogleTest binary
# from every .cpp in the folder; each test may run 300 seconds unless TIMEOUT
# says more. DEPS names every core library the folder's sources include
# (scripts/check-deps.sh compares them); a test that links the data module
# gets the open-accounting fixture too.
function(qv_test name)
  cmake_parse_arguments(ARG "OWN_PCH" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${_srcs})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} qv_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  if("qv::accounting" IN_LIST ARG_DEPS)
    target_link_libraries(test_${name} PRIVATE qv_test_accounting)
  endif()
  if(ARG_OWN_PCH)
    qv_test_target(test_${name} OWN_PCH)
  else()
    qv_test_target(test_${name})
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
