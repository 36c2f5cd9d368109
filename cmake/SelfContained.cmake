# The self-contained plug-in. simdjson: Debian ships it only as a shared library, so its release is
# compiled in from the single-file source of the same version (scripts/fetch-simdjson.sh takes it
# from Debian's source package). zlib: Debian's static archive.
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

if(KORVANE_SELF_CONTAINED)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()

# korvane_self_contained_executable(target): links the C++ runtime and libgcc statically, drops
# references to libraries the program does not use (libdl and libpthread are part of libc now) and
# unused code of the runtime (its random_device would need arc4random, C library 2.36), and
# supplies the unwinder's object lookup (C library 2.35): the plug-in needs C library 2.34 at most.
function(korvane_self_contained_executable target)
  if(KORVANE_SELF_CONTAINED)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/app/find_object.cpp)
    target_link_options(${target} PRIVATE
      -static-libstdc++ -static-libgcc -Wl,--as-needed -Wl,--gc-sections)
  endif()
endfunction()
