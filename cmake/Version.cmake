# The build field of the version, the text the catalogue compiles in (KORVANE_BUILD_TEXT) and reads
# as a decimal integer (shell/catalogue.cpp, the one place it is read), and the file packaging reads
# (korvane-version: the version exactly as the plug-in announces it, major.minor.build). The field is
# the project version's third part, which must therefore be a number the plug-in announces as
# written: digits without a leading zero, at most 18 of them (any such number fits 64 bits).
string(LENGTH "${PROJECT_VERSION_PATCH}" korvane_build_length)
if(NOT PROJECT_VERSION_PATCH MATCHES "^(0|[1-9][0-9]*)$" OR korvane_build_length GREATER 18)
  message(FATAL_ERROR "The third part of the project version (${PROJECT_VERSION_PATCH}) is the plug-in's build "
                      "field: digits without a leading zero, at most 18")
endif()
set(KORVANE_BUILD_TEXT "${PROJECT_VERSION_PATCH}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/korvane-version
     CONTENT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}\n")
