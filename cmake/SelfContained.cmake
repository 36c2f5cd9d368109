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

# korvane_self_contained_executable(target): links the C++ runtime and libgcc statically, drops
# references to libraries the program does not use (libdl and libpthread are part of libc now) and
# unused code, links the C-library shims (src/libc_shims: the unwinder's object lookup of C library
# 2.35 and the runtime's random source arc4random of 2.36, both hidden): the file needs C library 2.34
# at most and exports no symbol. On Windows everything but the system's own DLLs is linked in (the C++
# runtime, libgcc, winpthread, zlib): the file runs on any Windows 10 as it is. On macOS (built with
# Zig, cmake/macos.cmake) the compiler links its C++ runtime in and the file links libSystem alone;
# unused code is dropped, and nothing of the C-library shims is needed.
function(korvane_self_contained_executable target)
  if(NOT KORVANE_SELF_CONTAINED)
    return()
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE -static -Wl,--gc-sections)
  elseif(APPLE)
    target_link_options(${target} PRIVATE -Wl,-dead_strip)
  else()
    target_link_libraries(${target} PRIVATE korvane_libc_shims)
    target_link_options(${target} PRIVATE
      -static-libstdc++ -static-libgcc -Wl,--as-needed -Wl,--gc-sections -Wl,--exclude-libs,ALL)
  endif()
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
    string(TOUPPER ${lib} name)
    # Looked up by the archive's file name: the shared libraries of the same name stay out.
    find_library(KORVANE_${name}_ARCHIVE lib${lib}.a REQUIRED)
    add_library(korvane_static_${lib} STATIC IMPORTED)
    set_target_properties(korvane_static_${lib} PROPERTIES IMPORTED_LOCATION ${KORVANE_${name}_ARCHIVE})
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
