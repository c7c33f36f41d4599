# Drops from a source list the files of subfolders that have a CMakeLists.txt of their
# own: such a subfolder is a library or test program of its own.
function(hx_skip_own_subfolders var)
  set(kept)
  foreach(file IN LISTS ${var})
    get_filename_component(dir ${file} DIRECTORY)
    set(own FALSE)
    while(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR AND dir MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/")
      if(EXISTS ${dir}/CMakeLists.txt)
        set(own TRUE)
        break()
      endif()
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
    if(NOT own)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# hx_library(NAME [DEPS ...]): a static library of every .cpp under the current folder.
function(hx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  hx_skip_own_subfolders(sources)
  if(NOT sources)
    # A folder whose first sources have not been written yet: an empty placeholder.
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# hx_test(NAME [DEPS ...] [LABELS ...]): one GoogleTest executable of every .cpp under
# the current folder, each test case registered with CTest.
function(hx_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  hx_skip_own_subfolders(sources)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    HX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    HX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    HX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  if("sanitize" IN_LIST labels)
    add_dependencies(hx_sanitize_tests ${name})
  endif()
  # One label text holding every label: ctest -L matches it as a regular expression.
  list(JOIN labels "," label_text)
  # No test restarts the machine, logs off or opens a window: system actions are recorded.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label_text}" TIMEOUT 300 ENVIRONMENT HX_SYSTEM_ACTIONS=record)
endfunction()
