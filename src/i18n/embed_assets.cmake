# Writes a C++ source that embeds files gzip-compressed, for the asset table of the messages library.
# Run as: cmake -DGZIP=<gzip> -DOUTPUT=<file.cpp> -DWORK_DIR=<dir> -DASSETS="<name>=<file>|..." -P this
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

  # -n leaves name and time out of the gzip header, so the same catalogue gives the same bytes.
  set(packed "${WORK_DIR}/asset${index}.gz")
  execute_process(COMMAND "${GZIP}" -9 -n -c "${file}" OUTPUT_FILE "${packed}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()

  file(READ "${packed}" hex HEX)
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

set(content "// Generated when the library is built: embedded files, gzip-compressed. Do not edit.
#include \"i18n/embedded_assets.h\"

namespace korvane::i18n {
namespace {

${body}const EmbeddedAsset kAssets[] = {
${table}};

}  // namespace

std::span<const EmbeddedAsset> embeddedAssets() { return kAssets; }

}  // namespace korvane::i18n
")
# Rewriting an unchanged file would only make the library rebuild.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
