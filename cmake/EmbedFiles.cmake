# korvane_embed_files(OUT_VAR HEADER <header> NAMESPACE <namespace> [GZIP] FILES <name>=<path>...):
# generates, at build time, a C++ source that holds the files as byte arrays in a table (see
# embed_files.cmake) and sets OUT_VAR to it, to be added to the sources of the library that owns
# HEADER. Names are what the code looks the files up by; GZIP stores them gzip-compressed.
set(KORVANE_EMBED_FILES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake)
function(korvane_embed_files out_var)
  cmake_parse_arguments(ARG "GZIP" "HEADER;NAMESPACE" "FILES" ${ARGN})
  set(paths "")
  foreach(entry IN LISTS ARG_FILES)
    string(FIND "${entry}" "=" eq)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${entry}" ${from} -1 path)
    list(APPEND paths ${path})
  endforeach()
  set(gzip_arg "")
  if(ARG_GZIP)
    find_program(KORVANE_GZIP gzip REQUIRED)
    set(gzip_arg -DGZIP=${KORVANE_GZIP})
  endif()
  # "|" separates the entries: a ";" would not survive the trip through the build tool's command line.
  string(JOIN "|" assets ${ARG_FILES})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} ${gzip_arg} -DOUTPUT=${generated} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}
            "-DASSETS=${assets}" -DHEADER=${ARG_HEADER} -DNAMESPACE=${ARG_NAMESPACE}
            -P ${KORVANE_EMBED_FILES_SCRIPT}
    DEPENDS ${paths} ${KORVANE_EMBED_FILES_SCRIPT}
    COMMENT "Embedding ${ARG_HEADER}'s files"
    VERBATIM)
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()
