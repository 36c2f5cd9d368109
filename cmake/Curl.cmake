# libcurl for the Linux builds, compiled from Debian's curl source of the installed release
# (scripts/fetch-curl.sh puts it in deps/curl) with HTTP and HTTPS only: OpenSSL for TLS, c-ares for
# name look-ups (/etc/hosts, then DNS per /etc/resolv.conf, as a Go program looks names up: never the
# C library's resolver, which a static program cannot use safely), no compiled-in trust store (the
# transport names it, as a Go program finds it), no configuration file of OpenSSL's, no netrc, no
# cookies, no content decoding (the reading of answers undoes gzip itself).
#
# The self-contained release files link OpenSSL and c-ares from Debian's static archives; the other
# builds (sanitizers, tests) link Debian's shared libraries, the same ones their test servers use, so
# that a test program holds one OpenSSL. The target korvane_curl carries libcurl and what it needs.
set(KORVANE_CURL_SOURCE_DIR "${PROJECT_SOURCE_DIR}/deps/curl" CACHE PATH
    "Folder holding Debian's curl source of the installed release (scripts/fetch-curl.sh)")

# korvane_static_archive(name): the imported target korvane_static_<name>, Debian's lib<name>.a of
# the build's architecture (looked up by the archive's file name: the shared library stays out).
function(korvane_static_archive lib)
  if(TARGET korvane_static_${lib})
    return()
  endif()
  string(TOUPPER ${lib} name)
  find_library(KORVANE_${name}_ARCHIVE lib${lib}.a REQUIRED)
  add_library(korvane_static_${lib} STATIC IMPORTED GLOBAL)
  set_target_properties(korvane_static_${lib} PROPERTIES IMPORTED_LOCATION ${KORVANE_${name}_ARCHIVE})
endfunction()

function(korvane_curl)
  if(TARGET korvane_curl)
    return()
  endif()
  if(NOT EXISTS ${KORVANE_CURL_SOURCE_DIR}/include/curl/curl.h)
    message(FATAL_ERROR "No curl source in '${KORVANE_CURL_SOURCE_DIR}': run scripts/fetch-curl.sh")
  endif()
  include(ExternalProject)
  if(KORVANE_SELF_CONTAINED)
    korvane_static_archive(ssl)
    korvane_static_archive(crypto)
    korvane_static_archive(cares)
    set(tls_libraries korvane_static_ssl korvane_static_crypto)
    set(resolver_library korvane_static_cares)
    get_target_property(cares_library korvane_static_cares IMPORTED_LOCATION)
    set(openssl_static ON)
  else()
    find_package(OpenSSL 3 REQUIRED)
    find_library(KORVANE_CARES_LIBRARY cares REQUIRED)
    set(tls_libraries OpenSSL::SSL OpenSSL::Crypto)
    set(resolver_library ${KORVANE_CARES_LIBRARY})
    set(cares_library ${KORVANE_CARES_LIBRARY})
    set(openssl_static OFF)
  endif()
  find_path(KORVANE_CARES_INCLUDE_DIR ares.h REQUIRED)

  set(prefix ${CMAKE_BINARY_DIR}/curl)
  set(library ${prefix}/build/lib/libcurl.a)
  set(cross "")
  if(CMAKE_TOOLCHAIN_FILE)
    list(APPEND cross -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
  endif()
  ExternalProject_Add(korvane_curl_build
    SOURCE_DIR ${KORVANE_CURL_SOURCE_DIR}
    PREFIX ${prefix}
    BINARY_DIR ${prefix}/build
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS
      ${cross}
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
      -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
      # Each function in a section of its own, so the link keeps only what the transport calls.
      "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
      -DCMAKE_POSITION_INDEPENDENT_CODE=ON
      -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
      -DCURL_ENABLE_EXPORT_TARGET=OFF -DPICKY_COMPILER=OFF
      -DHTTP_ONLY=ON -DENABLE_UNIX_SOCKETS=OFF -DENABLE_WEBSOCKETS=OFF
      -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_NETRC=ON
      -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_PROGRESS_METER=ON
      -DCURL_USE_OPENSSL=ON -DOPENSSL_USE_STATIC_LIBS=${openssl_static}
      -DCURL_DISABLE_OPENSSL_AUTO_LOAD_CONFIG=ON
      -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_CA_FALLBACK=OFF
      -DENABLE_ARES=ON -DENABLE_THREADED_RESOLVER=OFF
      -DCARES_LIBRARY=${cares_library} -DCARES_INCLUDE_DIR=${KORVANE_CARES_INCLUDE_DIR}
      -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF
      -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF
      -DENABLE_IPV6=ON
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target libcurl
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${library}
    LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)

  add_library(korvane_curl STATIC IMPORTED GLOBAL)
  set_target_properties(korvane_curl PROPERTIES IMPORTED_LOCATION ${library})
  # The headers of the same source, with the definition that says the library is linked statically.
  target_include_directories(korvane_curl SYSTEM INTERFACE ${KORVANE_CURL_SOURCE_DIR}/include)
  target_compile_definitions(korvane_curl INTERFACE CURL_STATICLIB)
  # The order the static linker needs: users before what they use.
  target_link_libraries(korvane_curl INTERFACE ${tls_libraries} ${resolver_library} Threads::Threads)
  add_dependencies(korvane_curl korvane_curl_build)
endfunction()
