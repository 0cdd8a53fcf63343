# The page (web/) built by Vite and compiled into orvex_core as a table of Brotli-compressed files.
#
#   web/package-lock.json --npm ci (only when the lock file changed)--> web/node_modules
#   web sources --vite build--> <build>/web/dist --assets_generate.mjs--> <build>/generated/app/assets/asset_table.cpp
# (cmake/assets_build.cmake runs both steps under a lock of the build folder)
find_program(ORVEX_NODE node REQUIRED)
find_program(ORVEX_NPM npm REQUIRED)

set(ORVEX_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(ORVEX_WEB_DIST ${CMAKE_BINARY_DIR}/web/dist)
set(ORVEX_NPM_STAMP ${CMAKE_BINARY_DIR}/web/npm-ci.stamp)
set(ORVEX_ASSET_TABLE_CPP ${CMAKE_BINARY_DIR}/generated/app/assets/asset_table.cpp)

# What the bundle is made of; the page's tests and test helpers are not.
file(GLOB_RECURSE ORVEX_WEB_SOURCES CONFIGURE_DEPENDS ${ORVEX_WEB_DIR}/src/* ${ORVEX_WEB_DIR}/public/*)
list(FILTER ORVEX_WEB_SOURCES EXCLUDE REGEX "\\.test\\.[jt]sx?$|/testing/")
set(ORVEX_WEB_CONFIG
  ${ORVEX_WEB_DIR}/index.html ${ORVEX_WEB_DIR}/package.json ${ORVEX_WEB_DIR}/package-lock.json
  ${ORVEX_WEB_DIR}/tsconfig.json ${ORVEX_WEB_DIR}/vite.config.ts)

add_custom_command(
  OUTPUT ${ORVEX_NPM_STAMP}
  COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${ORVEX_WEB_DIR} -DNPM=${ORVEX_NPM} -DSTAMP=${ORVEX_NPM_STAMP}
          -P ${CMAKE_SOURCE_DIR}/cmake/assets_npm_ci.cmake
  DEPENDS ${ORVEX_WEB_DIR}/package-lock.json ${ORVEX_WEB_DIR}/package.json ${CMAKE_SOURCE_DIR}/cmake/assets_npm_ci.cmake
  COMMENT "Page dependencies"
  VERBATIM)

# The page takes its hosts from the settings file that cmake/BuildSettings.cmake writes.
add_custom_command(
  OUTPUT ${ORVEX_ASSET_TABLE_CPP}
  COMMAND ${CMAKE_COMMAND}
          -DWEB_DIR=${ORVEX_WEB_DIR} -DNPM=${ORVEX_NPM} -DNODE=${ORVEX_NODE}
          -DDIST=${ORVEX_WEB_DIST} -DOUT=${ORVEX_ASSET_TABLE_CPP}
          -DGENERATOR=${CMAKE_SOURCE_DIR}/cmake/assets_generate.mjs
          -DPAGE_SETTINGS=${ORVEX_PAGE_SETTINGS_FILE}
          -P ${CMAKE_SOURCE_DIR}/cmake/assets_build.cmake
  DEPENDS ${ORVEX_NPM_STAMP} ${ORVEX_WEB_SOURCES} ${ORVEX_WEB_CONFIG} ${ORVEX_PAGE_SETTINGS_FILE}
          ${CMAKE_SOURCE_DIR}/cmake/assets_generate.mjs ${CMAKE_SOURCE_DIR}/cmake/assets_build.cmake
  COMMENT "Building the page and its compressed asset table"
  VERBATIM)

# The table is a library of its own, which the programs that link orvex_core link by its file: were
# it a source of orvex_core, or a target orvex_core links, every object of orvex_core and of all that
# builds on it would wait for `npm ci` and the page build (Ninja orders a target's compilations after
# the custom commands of the targets it depends on). Linking by the file orders only the links.
add_library(orvex_page_assets STATIC ${ORVEX_ASSET_TABLE_CPP})
target_include_directories(orvex_page_assets PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(orvex_core INTERFACE $<TARGET_FILE:orvex_page_assets>)
