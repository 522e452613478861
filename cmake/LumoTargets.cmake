# Shared compile settings and helpers for every target of the tree.

add_library(lumo_options INTERFACE)
target_compile_options(lumo_options INTERFACE -Wall -Wextra -Wpedantic -Werror)
if(LUMO_SANITIZE)
  target_compile_options(lumo_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(lumo_options INTERFACE -fsanitize=address,undefined)
endif()
if(LUMO_FUZZ)
  # Coverage feedback from every library, not only from the fuzz targets' own files:
  # without it libFuzzer sees almost nothing of the code it feeds. The targets add
  # -fsanitize=fuzzer, which links libFuzzer itself (fuzz/CMakeLists.txt).
  target_compile_options(lumo_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# lumo_library(NAME SOURCES... [LIBS ...]): one static library per module.
function(lumo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC lumo_options ${ARG_LIBS})
endfunction()

# lumo_unit_test(NAME SOURCES... [LIBS ...]): a GoogleTest binary registered with ctest.
function(lumo_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lumo_options ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LUMO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# lumo_add_subdirs(DIR...): adds each listed subdirectory that exists, so modules can land one by one.
function(lumo_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
