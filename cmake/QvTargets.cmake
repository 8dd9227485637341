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

# qv_test(name DEPS ... [TIMEOUT seconds]): one GoogleTest binary from every
# .cpp in the folder; each test may run 300 seconds unless TIMEOUT says more.
function(qv_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${_srcs})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} qv_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
