# Small helpers so every target is declared the same way.

# kx_add_library(<name> [QT] SOURCES ... [LIBS ...] [PCH])
# A static library below src/. PCH reuses the shared Qt precompiled header.
function(kx_add_library name)
  cmake_parse_arguments(ARG "PCH" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  if(ARG_PCH)
    kx_use_qt_pch(${name})
  endif()
endfunction()

# One precompiled header for everything that uses Qt; targets reuse it.
function(kx_use_qt_pch name)
  if(NOT TARGET kx_pch)
    add_library(kx_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(kx_pch PUBLIC Qt6::Widgets Qt6::Network)
    target_precompile_headers(kx_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/kx_pch.h)
  endif()
  target_precompile_headers(${name} REUSE_FROM kx_pch)
endfunction()

# kx_add_test(<name> SOURCES ... [LIBS ...] [PCH] [LABELS ...] [TIMEOUT s] [LAUNCHER script])
# A GoogleTest executable registered with ctest; widget tests run offscreen.
# A LAUNCHER script is run with the test program as its first argument.
function(kx_add_test name)
  cmake_parse_arguments(ARG "PCH" "TIMEOUT;LAUNCHER" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE KX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_PCH)
    kx_use_qt_pch(${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(ARG_LAUNCHER)
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;KESTRIX_DATA_DIR=${PROJECT_SOURCE_DIR}/data")
  if(KX_SANITIZE)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# kx_test_loads_web_engine(<test>...)
# Chromium inside Qt WebEngine frees some of its own objects through a sized
# delete of another type. AddressSanitizer cannot suppress that finding by
# library, so that one check (and only it) is off for the tests that load the
# engine; every other check still covers them.
function(kx_test_loads_web_engine)
  if(KX_SANITIZE)
    foreach(test IN LISTS ARGN)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
        "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
    endforeach()
  endif()
endfunction()
