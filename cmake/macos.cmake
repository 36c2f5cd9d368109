# Cross build for macOS 11 and later with Zig's compilers, which carry their own copy of the system's
# headers and libSystem stubs (no SDK needed). KORVANE_MACOS_ARCH is the slice: x86_64 or aarch64
# (presets package-macos-x86_64 and package-macos-arm64); scripts/package-macos.sh joins the two
# into one universal file.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 20)  # Darwin 20: macOS 11
if(NOT KORVANE_MACOS_ARCH MATCHES "^(x86_64|aarch64)$")
  message(FATAL_ERROR "KORVANE_MACOS_ARCH must be x86_64 or aarch64")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${KORVANE_MACOS_ARCH})
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig/${KORVANE_MACOS_ARCH}-macos-cc)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig/${KORVANE_MACOS_ARCH}-macos-c++)
set(CMAKE_AR llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib CACHE FILEPATH "")
# The target's minimum version is Zig's -target; no SDK folder, no -arch flags.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "")
# Nothing of the build machine is looked up for the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_MACOS_ARCH)
