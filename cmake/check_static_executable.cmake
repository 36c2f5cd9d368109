# cmake -DNM=<nm> -DFILE=<program> -P check_static_executable.cmake: fails when the statically linked
# program holds a function of the C library that goes through its name service switch (host, user,
# group, service and protocol look-ups: they load the modules /etc/nsswitch.conf names) or through its
# character-set conversion modules (iconv). Run on the program before it is stripped.
execute_process(COMMAND ${NM} --defined-only ${FILE} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${FILE}")
endif()
set(forbidden
  getaddrinfo getnameinfo gethostbyname gethostbyname2 gethostbyname_r gethostbyname2_r gethostbyaddr
  gethostbyaddr_r gethostent gethostent_r getpwnam getpwnam_r getpwuid getpwuid_r getpwent getpwent_r
  getgrnam getgrnam_r getgrgid getgrgid_r getgrouplist initgroups getservbyname getservbyname_r
  getservbyport getservbyport_r getprotobyname getprotobyname_r getprotobynumber getprotobynumber_r
  getnetbyname getaliasbyname getspnam iconv_open __nss_database_get __nss_lookup_function)
set(found "")
foreach(name IN LISTS forbidden)
  if(symbols MATCHES "[ \n][TtWw] ${name}\n")
    list(APPEND found ${name})
  endif()
endforeach()
if(found)
  list(JOIN found ", " text)
  message(FATAL_ERROR "${FILE} can reach the C library's name service switch or iconv modules through: ${text}")
endif()
