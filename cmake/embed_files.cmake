# Writes a C++ source that embeds files, for the asset table of a library (korvane_embed_files in
# EmbedFiles.cmake runs it). Run as:
#   cmake -DOUTPUT=<file.cpp> -DWORK_DIR=<dir> -DASSETS="<name>=<file>|..." -DHEADER=<header>
#         -DNAMESPACE=<namespace> [-DGZIP=<gzip>] -P this
# The header declares `struct EmbeddedAsset { const char* name; const unsigned char* data;
# std::size_t size; }` and `std::span<const EmbeddedAsset> embeddedAssets()` in NAMESPACE. With GZIP
# the files are stored gzip-compressed, otherwise as they are.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" ASSETS "${ASSETS}")
set(body "")
set(table "")
set(index 0)
foreach(asset IN LISTS ASSETS)
  string(FIND "${asset}" "=" eq)
  string(SUBSTRING "${asset}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${asset}" ${from} -1 file)

  set(stored "${file}")
  if(GZIP)
    # -n leaves name and time out of the gzip header, so the same file gives the same bytes.
    set(stored "${WORK_DIR}/asset${index}.gz")
    execute_process(COMMAND "${GZIP}" -9 -n -c "${file}" OUTPUT_FILE "${stored}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${file}")
    endif()
  endif()

  file(READ "${stored}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 16 bytes keep the generated file readable.
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")
  string(STRIP "${bytes}" bytes)
  string(APPEND body "const unsigned char kAsset${index}[${size}] = {\n    ${bytes}\n};\n\n")
  string(APPEND table "    {\"${name}\", kAsset${index}, sizeof kAsset${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()

if(GZIP)
  set(form "gzip-compressed")
else()
  set(form "as they are")
endif()
set(content "// Generated when the library is built: embedded files, ${form}. Do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {

${body}const EmbeddedAsset kAssets[] = {
${table}};

}  // namespace

std::span<const EmbeddedAsset> embeddedAssets() { return kAssets; }

}  // namespace ${NAMESPACE}
")
# Rewriting an unchanged file would only make the library rebuild.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
