# Builds the page and writes the asset table source, one run at a time per build folder (several
# builds of the same folder may run at once).
#   cmake -DWEB_DIR=... -DNPM=... -DNODE=... -DDIST=... -DOUT=... -DGENERATOR=... -DBACKEND=... -DMAKER=...
#         -P assets_build.cmake
get_filename_component(build_dir "${DIST}" DIRECTORY)
file(MAKE_DIRECTORY "${build_dir}")
file(LOCK "${build_dir}/build.lock" GUARD PROCESS TIMEOUT 900)

set(ENV{ORVEX_WEB_OUT_DIR} "${DIST}")
set(ENV{ORVEX_BACKEND_BASE_URL} "${BACKEND}")
set(ENV{ORVEX_MAKER_DOMAIN} "${MAKER}")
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
