# Build settings: the product's identity and trust anchors. Tests configure their own values;
# nothing at run time replaces them.
set(ORVEX_PRODUCT_NAME "Orvex Ulmar Launcher" CACHE STRING "Product name")
set(ORVEX_APP_IDENTIFIER "fr.vesk-lorn.orvex-ulmar" CACHE STRING "Application identifier")
set(ORVEX_VERSION "2.0.10" CACHE STRING "Launcher version")

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in ${CMAKE_BINARY_DIR}/generated/orvex/build_settings.hpp @ONLY)
set(ORVEX_BUILD_DEFINITIONS "")
