# Builds the page and writes the asset table source. Several builds may run at once (of one build
# folder or of several presets): they take turns with each other and with `npm ci` on one lock.
#   cmake -DWEB_DIR=... -DNPM=... -DNODE=... -DDIST=... -DOUT=... -DGENERATOR=... -DPAGE_SETTINGS=...
#         -P assets_build.cmake
file(LOCK "${WEB_DIR}/.orvex-npm.lock" GUARD PROCESS TIMEOUT 900)

set(ENV{ORVEX_WEB_OUT_DIR} "${DIST}")
set(ENV{ORVEX_PAGE_SETTINGS} "${PAGE_SETTINGS}")
execute_process(COMMAND "${NPM}" run --silent build WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "page build failed (${rc})")
endif()

# Written beside and renamed, so a compiler never reads half a table.
execute_process(COMMAND "${NODE}" "${GENERATOR}" "${DIST}" "${OUT}.tmp" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "asset table generation failed (${rc})")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
