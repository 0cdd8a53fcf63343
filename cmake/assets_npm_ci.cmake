# Installs the page's dependencies with `npm ci` unless node_modules already matches the lock file.
#   cmake -DWEB_DIR=... -DNPM=... -DSTAMP=... -P assets_npm_ci.cmake
# The lock file's digest is kept inside node_modules, so a fresh clone installs and a later build skips.
file(LOCK "${WEB_DIR}/.orvex-npm.lock" GUARD PROCESS TIMEOUT 900)
file(SHA256 "${WEB_DIR}/package-lock.json" lock_digest)
set(marker "${WEB_DIR}/node_modules/.orvex-lock-sha256")
set(installed "")
if(EXISTS "${marker}")
  file(READ "${marker}" installed)
  string(STRIP "${installed}" installed)
endif()
if(NOT installed STREQUAL lock_digest)
  message(STATUS "page: npm ci")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund
                  WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${WEB_DIR} (${rc})")
  endif()
  file(WRITE "${marker}" "${lock_digest}\n")
endif()
file(TOUCH "${STAMP}")
