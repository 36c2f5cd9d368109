# cmake -DNM=<nm> -DFILE=<program> -P check_static_executable.cmake: fails when the statically linked
# program holds any of the C library's name service switch (its __nss_ functions, which every look-up
# of a host, user, group or service through the library brings along and which load the modules
# /etc/nsswitch.conf names) or a call of iconv_open (whose conversions load modules too). The C
# library's own conversions of the "C" locale, which the programs never leave, are built in and load
# nothing. Run on the program before it is stripped.
execute_process(COMMAND ${NM} --defined-only ${FILE} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${FILE}")
endif()
string(REGEX MATCHALL "[ \n][TtWwDdBb] (__nss_[A-Za-z0-9_]+|iconv_open)\n" found "${symbols}")
if(found)
  string(REGEX REPLACE "[ \n][TtWwDdBb] " "" found "${found}")
  string(STRIP "${found}" found)
  string(REPLACE "\n" ";" found "${found}")
  list(REMOVE_DUPLICATES found)
  list(JOIN found ", " text)
  message(FATAL_ERROR "${FILE} can reach the C library's name service switch or iconv modules through: ${text}")
endif()
