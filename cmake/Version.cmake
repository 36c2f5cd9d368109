# The version parts the catalogue compiles in, and the file packaging reads (korvane-version: the
# version exactly as the plug-in announces it, major.minor.build).
if(KORVANE_BUILD_NUMBER STREQUAL "")
  set(KORVANE_BUILD_TEXT "${PROJECT_VERSION_PATCH}")
else()
  set(KORVANE_BUILD_TEXT "${KORVANE_BUILD_NUMBER}")
endif()
# The catalogue reads the build text as a decimal integer and announces 999998 for anything else.
string(LENGTH "${KORVANE_BUILD_TEXT}" korvane_build_length)
if(KORVANE_BUILD_TEXT MATCHES "^[+-]?0*([0-9]+)$" AND korvane_build_length LESS 19)
  math(EXPR korvane_build "${CMAKE_MATCH_1}")
  if(KORVANE_BUILD_TEXT MATCHES "^-" AND NOT korvane_build EQUAL 0)
    set(korvane_build "-${korvane_build}")
  endif()
else()
  set(korvane_build 999998)
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/korvane-version
     CONTENT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${korvane_build}\n")
