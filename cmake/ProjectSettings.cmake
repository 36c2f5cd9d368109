# Settings that only our own targets take: warnings, sanitizers, assertions.
add_library(korvane_settings INTERFACE)
target_compile_options(korvane_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(KORVANE_WERROR)
  target_compile_options(korvane_settings INTERFACE -Werror)
endif()
target_compile_definitions(korvane_settings INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
# GCC 12 reports -Wrestrict inside std::string's own inlined code once it optimises (GCC bug 105651,
# fixed in GCC 13), e.g. for "text" + std::to_string(n): a false positive that would stop optimised
# builds with warnings as errors. Debug builds keep the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvane_settings INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()

# The platform a build is for. What differs by platform sits in small files named <name>_posix.cpp
# and <name>_windows.cpp beside the header they share; a folder's CMakeLists.txt lists
# <name>_${KORVANE_PLATFORM}.cpp, so the build takes the one of its platform and the code around it
# never asks which platform it runs on.
# Where POSIX systems differ among themselves (a socket's flags, where libcurl comes from, the trust
# store), the file is named after the system, <name>_${KORVANE_SYSTEM}.cpp: linux or macos. The
# POSIX files serve macOS as they are otherwise.
if(WIN32)
  set(KORVANE_SYSTEM windows)
elseif(APPLE)
  set(KORVANE_SYSTEM macos)
else()
  set(KORVANE_SYSTEM linux)
endif()
if(WIN32)
  set(KORVANE_PLATFORM windows)
  # Windows 10 and later, the wide-character forms of the API, and the lean headers.
  target_compile_definitions(korvane_settings INTERFACE
    _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
else()
  set(KORVANE_PLATFORM posix)
endif()

if(KORVANE_SANITIZE_ADDRESS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KORVANE_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# korvane_library(NAME folder SOURCES ... DEPS ...): one library per source folder (an interface
# library when the folder has headers only).
# A library of a folder under src/ shows only that folder: its include directory is a folder of the
# build tree that holds one link, <folder> -> src/<folder>. Whoever links it sees "<folder>/..." and
# the folders of what it links in turn, nothing else, so including a header of a library one does not
# link fails to build.
function(korvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR PARENT_PATH parent)
  if(parent STREQUAL "${PROJECT_SOURCE_DIR}/src")
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME folder)
    set(view ${PROJECT_BINARY_DIR}/include/${folder})
    if(NOT IS_SYMLINK ${view}/${folder})
      file(MAKE_DIRECTORY ${view})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${view}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${name} ${scope} ${view})
  endif()
  if(ARG_SOURCES)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE korvane_settings ${ARG_PRIVATE_DEPS})
  else()
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# korvane_test(NAME SOURCES ... DEPS ... [LABELS ...] [PROPERTIES name value ...]): one GoogleTest
# executable registered with ctest; PROPERTIES are further ctest properties of its tests.
function(korvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # The tests of code with threads, which the ThreadSanitizer stage builds alone (the target
  # thread_tests, tests/CMakeLists.txt) and runs by their label.
  if("threads" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY KORVANE_THREAD_TESTS ${name})
  endif()
  # Tests see the folders of the libraries they link (see korvane_library) and tests/.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # korvane_loopback_guard (tests/support): a test that looks up a host name or connects outside
  # loopback ends there.
  target_link_libraries(${name} PRIVATE korvane_settings ${ARG_DEPS} korvane_loopback_guard
    GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    KORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, in the order given
# first, then any others alphabetically.
function(korvane_add_subfolders)
  set(ordered ${ARGN})
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT child IN_LIST ordered)
      list(APPEND ordered ${child})
    endif()
  endforeach()
  foreach(child IN LISTS ordered)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
