# Build time: a faster linker, split debug info, precompiled headers. None of them changes what the
# code does; each can be turned off.
#
# The debug and sanitize presets also build in batches (CMAKE_UNITY_BUILD, eight sources to a
# compiler run): the tests' GoogleTest, fmt and standard headers are then parsed and instantiated
# once a batch instead of once a file, which more than halves a build from nothing. Names local to a
# source (an anonymous namespace) must therefore differ between the sources of one target
# (scripts/check_unity_names.py refuses a pair in a library). The release and bench presets compile
# each file alone, as does -DCMAKE_UNITY_BUILD=OFF, which also shows a source that leans on an
# include of its neighbour in the batch.
include(CheckCXXSourceCompiles)

# The linker: mold, else lld, else the toolchain's own. Linking the test programs, each with the whole
# core and its debug info, is a good part of a build from nothing with GNU ld.
set(ORVEX_LINKER "auto" CACHE STRING "Linker: auto (mold, then lld), mold, lld, or default")
set_property(CACHE ORVEX_LINKER PROPERTY STRINGS auto mold lld default)
function(orvex_linker_works linker out)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${linker})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("int main() { return 0; }" ORVEX_LINKER_${linker}_WORKS)
  set(${out} ${ORVEX_LINKER_${linker}_WORKS} PARENT_SCOPE)
endfunction()
set(ORVEX_LINKER_USED "")
if(ORVEX_LINKER STREQUAL "auto")
  foreach(candidate IN ITEMS mold lld)
    orvex_linker_works(${candidate} works)
    if(works)
      set(ORVEX_LINKER_USED ${candidate})
      break()
    endif()
  endforeach()
elseif(NOT ORVEX_LINKER STREQUAL "default")
  orvex_linker_works(${ORVEX_LINKER} works)
  if(NOT works)
    message(FATAL_ERROR "ORVEX_LINKER=${ORVEX_LINKER}: the compiler cannot link with -fuse-ld=${ORVEX_LINKER}")
  endif()
  set(ORVEX_LINKER_USED ${ORVEX_LINKER})
endif()
if(ORVEX_LINKER_USED)
  add_link_options(-fuse-ld=${ORVEX_LINKER_USED})
  message(STATUS "Linker: ${ORVEX_LINKER_USED}")
else()
  message(STATUS "Linker: the toolchain's default")
endif()

# Debug builds keep their debug info in .dwo files beside the objects: the linker neither reads nor
# copies it, and gdb finds it there. Builds with no debug info are unchanged.
option(ORVEX_SPLIT_DWARF "Debug builds: debug info in .dwo files beside the objects (-gsplit-dwarf)" ON)
if(ORVEX_SPLIT_DWARF)
  add_compile_options($<$<CONFIG:Debug>:-gsplit-dwarf>)
endif()

# Precompiled headers: the standard library, fmt and (for the tests) GoogleTest make up most of what
# each file compiles (some 100 000 lines of 130 000). With ORVEX_PRECOMPILED_HEADERS=ON the libraries
# build them once and the programs reuse the one of the library they build on
# (orvex_precompiled_headers_from). Off by default: on a loaded machine short of free memory, the
# images (100 to 150 MB each with debug info) made files no faster to compile, and ccache does not
# cache a file compiled against GCC's precompiled header unless told to overlook #define changes (its
# pch_defines sloppiness); even then GCC writes a different .gch each time, so every fresh build
# folder would miss the cache for every file.
option(ORVEX_PRECOMPILED_HEADERS "Precompile the standard, fmt and GoogleTest headers" OFF)

# With precompiled headers every file is compiled with -pthread, as GTK's flags bring it to the
# desktop part anyway: it defines _REENTRANT, which the C library's headers test, and GCC uses a
# precompiled header only for files compiled with the same macros.
if(ORVEX_PRECOMPILED_HEADERS)
  add_compile_options(-pthread)
endif()

set(ORVEX_PCH_CORE
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <expected> <filesystem> <functional>
  <map> <memory> <mutex> <optional> <set> <span> <string> <string_view> <system_error> <thread>
  <utility> <vector> <fmt/format.h>)
set(ORVEX_PCH_TESTS ${ORVEX_PCH_CORE} <gtest/gtest.h> <gmock/gmock.h>)

# orvex_precompile_headers(<target> <header>...): the target builds its own precompiled header.
function(orvex_precompile_headers target)
  if(ORVEX_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# orvex_precompiled_headers_from(<target> <library>): the target compiles against the library's
# precompiled header. Both are compiled with the same flags; GCC checks that the header fits
# (-Winvalid-pch) and reads the plain headers if it does not.
function(orvex_precompiled_headers_from target library)
  if(ORVEX_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${library})
  endif()
endfunction()
