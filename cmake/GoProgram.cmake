# Programs written in Go (the host emulator and the reference programs of the differential tests),
# built with the Go toolchain from Debian: standard library only, no downloads, one cache per build
# folder.
find_program(GO_EXECUTABLE go)

# korvane_go_program(TARGET OUTPUT SOURCE_DIR COMMENT [GOOS os] [ALL])
# Builds the package in SOURCE_DIR into OUTPUT when one of its .go files or its go.mod changes, as the
# custom target TARGET. The build is tracked through a stamp file beside OUTPUT: Ninja already uses
# the path of an executable for the target of the same name. GOOS builds for another system (amd64).
function(korvane_go_program)
  cmake_parse_arguments(GO "ALL" "TARGET;OUTPUT;SOURCE_DIR;COMMENT;GOOS" "" ${ARGN})
  if(NOT GO_EXECUTABLE)
    message(FATAL_ERROR "Go is needed for ${GO_TARGET} (bash scripts/install-deps.sh)")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${GO_SOURCE_DIR}/*.go ${GO_SOURCE_DIR}/go.mod)
  set(platform)
  if(GO_GOOS)
    set(platform GOOS=${GO_GOOS} GOARCH=amd64)
  endif()
  set(all)
  if(GO_ALL)
    set(all ALL)
  endif()
  add_custom_command(OUTPUT ${GO_OUTPUT}.stamp
    COMMAND ${CMAKE_COMMAND} -E env
      GOCACHE=${CMAKE_BINARY_DIR}/go/cache GOPATH=${CMAKE_BINARY_DIR}/go/path
      GOFLAGS=-mod=mod GOPROXY=off CGO_ENABLED=0 ${platform}
      ${GO_EXECUTABLE} build -trimpath -o ${GO_OUTPUT} .
    COMMAND ${CMAKE_COMMAND} -E touch ${GO_OUTPUT}.stamp
    WORKING_DIRECTORY ${GO_SOURCE_DIR}
    DEPENDS ${sources}
    COMMENT "${GO_COMMENT} (go build)"
    VERBATIM)
  add_custom_target(${GO_TARGET} ${all} DEPENDS ${GO_OUTPUT}.stamp)
endfunction()
