# Windows programs in the tests run under wine (wine64) in one prefix of the build folder, shared by
# the builds that test Windows files (release: the packaged file end to end; win64: the unit tests of
# the Windows platform files), with one wine server kept running while a ctest run lasts.
find_program(KORVANE_WINE64 wine64 PATHS /usr/lib/wine)
find_program(KORVANE_WINESERVER wineserver PATHS /usr/lib/wine)
set(KORVANE_WINE_PREFIX ${PROJECT_SOURCE_DIR}/build/wine/prefix CACHE PATH "The wine prefix of the tests")
# What every Windows program of the tests runs with: the prefix, wine's own messages off, and no
# download of the .NET or browser components wine would otherwise offer on a first start.
set(KORVANE_WINE_ENVIRONMENT
  "WINEPREFIX=${KORVANE_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;DISPLAY=")

# korvane_wine_prefix_fixture(): the ctest fixture wine_prefix (the prefix made on first use, the
# server started before the tests that require it and stopped after them).
function(korvane_wine_prefix_fixture)
  set(script ${PROJECT_SOURCE_DIR}/tests/wine/wine_prefix.sh)
  set(env "KORVANE_WINE64=${KORVANE_WINE64};KORVANE_WINESERVER=${KORVANE_WINESERVER}")
  add_test(NAME wine_prefix_start COMMAND bash ${script} start ${KORVANE_WINE_PREFIX})
  add_test(NAME wine_prefix_stop COMMAND bash ${script} stop ${KORVANE_WINE_PREFIX})
  set_tests_properties(wine_prefix_start PROPERTIES
    FIXTURES_SETUP wine_prefix LABELS wine TIMEOUT 120 ENVIRONMENT "${env}")
  set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS wine ENVIRONMENT "${env}")
endfunction()
