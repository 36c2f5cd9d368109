# The self-contained release files. simdjson: Debian ships it only as a shared library, so its
# release is compiled in from the single-file source of the same version (scripts/fetch-simdjson.sh
# takes it from Debian's source package). zlib: Debian's static archive.
if(KORVANE_SIMDJSON_SOURCE_DIR)
  if(NOT EXISTS ${KORVANE_SIMDJSON_SOURCE_DIR}/simdjson.cpp)
    message(FATAL_ERROR "No simdjson.cpp in ${KORVANE_SIMDJSON_SOURCE_DIR}: run scripts/fetch-simdjson.sh")
  endif()
  add_library(korvane_simdjson STATIC ${KORVANE_SIMDJSON_SOURCE_DIR}/simdjson.cpp)
  target_include_directories(korvane_simdjson SYSTEM PUBLIC ${KORVANE_SIMDJSON_SOURCE_DIR})
  # Exceptions stay on, as in the shared library the headers were written for.
  add_library(simdjson::simdjson ALIAS korvane_simdjson)
elseif(KORVANE_SELF_CONTAINED)
  message(FATAL_ERROR "KORVANE_SELF_CONTAINED needs KORVANE_SIMDJSON_SOURCE_DIR (scripts/fetch-simdjson.sh)")
endif()

# macOS: zlib compiled in from the source of the release (scripts/fetch-zlib.sh), as the Mac's own
# would be a second library linked beside libSystem. find_package(ZLIB) then finds this one.
if(APPLE AND KORVANE_SELF_CONTAINED)
  if(NOT EXISTS ${KORVANE_ZLIB_SOURCE_DIR}/zlib.h)
    message(FATAL_ERROR "No zlib.h in '${KORVANE_ZLIB_SOURCE_DIR}': run scripts/fetch-zlib.sh")
  endif()
  set(sources)
  foreach(name adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate
          inftrees trees uncompr zutil)
    list(APPEND sources ${KORVANE_ZLIB_SOURCE_DIR}/${name}.c)
  endforeach()
  add_library(korvane_zlib STATIC ${sources})
  target_include_directories(korvane_zlib SYSTEM PUBLIC ${KORVANE_ZLIB_SOURCE_DIR})
  target_compile_definitions(korvane_zlib PRIVATE HAVE_UNISTD_H)
  target_compile_options(korvane_zlib PRIVATE -w)  # its old-style definitions are its own affair
  add_library(ZLIB::ZLIB ALIAS korvane_zlib)
  set(ZLIB_INCLUDE_DIR ${KORVANE_ZLIB_SOURCE_DIR} CACHE PATH "zlib's headers" FORCE)
  set(ZLIB_LIBRARY korvane_zlib CACHE STRING "zlib, compiled in" FORCE)
endif()

if(KORVANE_SELF_CONTAINED)
  set(ZLIB_USE_STATIC_LIBS ON)
  # The release files export nothing: the code of each is for itself alone.
  set(CMAKE_CXX_VISIBILITY_PRESET hidden)
  set(CMAKE_C_VISIBILITY_PRESET hidden)
  set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
endif()

# korvane_self_contained_executable(target): the release file needs nothing but the kernel. On Linux
# it is a static executable (no program interpreter, nothing loaded at run time: the C library, the
# C++ runtime, libcurl with OpenSSL and c-ares, zlib and simdjson linked in), unused code dropped, no
# symbol exported; korvane_check_static_executable then makes sure that nothing in it can reach the
# C library's name service switch. On Windows everything but the system's own DLLs is linked in (the
# C++ runtime, libgcc, winpthread, zlib): the file runs on any Windows 10 as it is. On macOS (built with
# Zig, cmake/macos.cmake) the compiler links its C++ runtime in and the file links libSystem alone;
# unused code is dropped.
#
# NUMERIC_ADDRESSES_ONLY leaves the check out for a program that links the C library's look-up but
# only ever gives it numeric loopback addresses, which it resolves without the name service switch
# (the local service: cpp-httplib binds and connects through getaddrinfo). The empty-root test runs
# it where loading a name service module would end it.
#
# LINK_ORDER names a list of functions (tools/link-order/update.sh writes it) that the Linux file
# lays out first, in that order: code that runs together sits together, so a run maps fewer pages of
# the file. LLVM's linker (lld) links it, as the GNU linker takes no such list.
function(korvane_self_contained_executable target)
  cmake_parse_arguments(ARG "NUMERIC_ADDRESSES_ONLY" "LINK_ORDER" "" ${ARGN})
  if(NOT KORVANE_SELF_CONTAINED)
    return()
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE -static -Wl,--gc-sections)
  elseif(APPLE)
    target_link_options(${target} PRIVATE -Wl,-dead_strip)
  else()
    target_link_options(${target} PRIVATE -static -Wl,--gc-sections -Wl,--exclude-libs,ALL)
    if(ARG_LINK_ORDER)
      find_program(KORVANE_LLD ld.lld)
      if(NOT KORVANE_LLD)
        message(FATAL_ERROR "The release files link with lld (Debian package lld): run scripts/install-deps.sh")
      endif()
      # A cross compiler looks for the linker under its target's prefix (aarch64-linux-gnu-ld.lld),
      # which Debian does not install: it is shown the one linker in a folder of its own.
      set(lld_folder ${CMAKE_BINARY_DIR}/lld)
      if(NOT EXISTS ${lld_folder}/ld.lld)
        file(MAKE_DIRECTORY ${lld_folder})
        file(CREATE_LINK ${KORVANE_LLD} ${lld_folder}/ld.lld SYMBOLIC)
      endif()
      # Names the list does not hold (another architecture's C library has other internals) are
      # passed over in silence.
      target_link_options(${target} PRIVATE -fuse-ld=lld -B${lld_folder}/
        -Wl,--symbol-ordering-file=${ARG_LINK_ORDER} -Wl,--no-warn-symbol-ordering)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_LINK_ORDER})
    endif()
    if(NOT ARG_NUMERIC_ADDRESSES_ONLY)
      target_link_libraries(${target} PRIVATE korvane_libc_static)
      korvane_check_static_executable(${target})
    endif()
  endif()
endfunction()

# korvane_check_static_executable(target): after each link (with every build of all targets, as
# packaging builds them), fails the build when the program calls a function of the C library that
# goes through its name service switch (NSS). A static program that calls one loads the modules
# /etc/nsswitch.conf names, built for the machine's own C library, which can crash it. Names are
# looked up by c-ares instead, and the home directory is read from /etc/passwd (config/passwd_file.h).
function(korvane_check_static_executable target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.static-check)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DFILE=$<TARGET_FILE:${target}>
            -P ${PROJECT_SOURCE_DIR}/cmake/check_static_executable.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/check_static_executable.cmake
    COMMENT "Checking that ${target} never reaches the name service switch"
    VERBATIM)
  add_custom_target(${target}_static_check ALL DEPENDS ${stamp})
endfunction()

# korvane_self_contained_httplib(): the target korvane_httplib, cpp-httplib compiled in from the
# implementation of the installed release (scripts/fetch-httplib.sh takes it from Debian's source
# package) with the features Debian builds it with (TLS, gzip, brotli), OpenSSL and brotli linked
# from Debian's static archives. Needs libssl-dev, libbrotli-dev and zlib1g-dev.
function(korvane_self_contained_httplib)
  if(TARGET korvane_httplib)
    return()
  endif()
  if(NOT KORVANE_HTTPLIB_SOURCE_DIR OR NOT EXISTS ${KORVANE_HTTPLIB_SOURCE_DIR}/httplib.cc)
    message(FATAL_ERROR "No httplib.cc in '${KORVANE_HTTPLIB_SOURCE_DIR}': run scripts/fetch-httplib.sh")
  endif()
  find_package(ZLIB REQUIRED)
  foreach(lib ssl crypto brotlienc brotlidec brotlicommon)
    korvane_static_archive(${lib})
  endforeach()
  # Each function in a section of its own, so that the link drops what the service does not call.
  add_library(korvane_httplib STATIC ${KORVANE_HTTPLIB_SOURCE_DIR}/httplib.cc)
  target_compile_options(korvane_httplib PRIVATE -ffunction-sections -fdata-sections)
  target_include_directories(korvane_httplib SYSTEM BEFORE PUBLIC ${KORVANE_HTTPLIB_SOURCE_DIR})
  target_compile_definitions(korvane_httplib PUBLIC
    CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)
  # The order the static linker needs: users before what they use.
  target_link_libraries(korvane_httplib PUBLIC
    korvane_static_ssl korvane_static_crypto korvane_static_brotlienc korvane_static_brotlidec
    korvane_static_brotlicommon ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
endfunction()
