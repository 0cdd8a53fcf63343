# Build settings: the product's identity and trust anchors, compiled into the binary.
# Nothing at run time (no environment variable, no setting file) replaces them. The debug and sanitize
# presets build with the test key and test host names below; release builds keep the product's values.
set(ORVEX_PRODUCT_NAME "Orvex Ulmar Launcher" CACHE STRING "Product name")
set(ORVEX_APP_IDENTIFIER "fr.vesk-lorn.orvex-ulmar" CACHE STRING "Application identifier")
set(ORVEX_VERSION "2.0.10" CACHE STRING "Launcher version")

set(ORVEX_BACKEND_BASE_URL "https://api.orvex-ulmar.fr" CACHE STRING "Launcher backend origin (HTTPS, no path)")
set(ORVEX_TRUSTED_LAUNCHER_HOSTS "cdn.orvex-ulmar.fr;api.orvex-ulmar.fr;orvex-ulmar.fr;orvexulmar.fr"
    CACHE STRING "Launcher hosts: CDN, backend, main web domain, short web domain")
set(ORVEX_TRUSTED_FORGE_HOSTS "maven.minecraftforge.net" CACHE STRING "Forge Maven host")
set(ORVEX_TRUSTED_GAME_HOSTS "launchermeta.mojang.com;piston-meta.mojang.com;resources.download.minecraft.net"
    CACHE STRING "Game vendor hosts: two version-metadata hosts, the asset host")
# The maker's manifest-signing key (64 hex digits each). The product's owner sets the real key at release.
set(ORVEX_MANIFEST_PUBLIC_KEYS "538062ab25d13a46b512241a06e272e92aacce484bba639f0f7b4f904b9c05ee"
    CACHE STRING "Trusted manifest Ed25519 public keys")
# The maker's update-signing key (64 hex digits), distinct from the manifest keys. The product's owner
# sets the real key at release; the default's private half was never kept, so nothing verifies under it.
set(ORVEX_UPDATE_PUBLIC_KEY "94a636edc6d1f032f608b9d825a4f14912a0deef0bfc287bf218dd3c367042a9"
    CACHE STRING "Trusted launcher-update Ed25519 public key")
# The network's game server as the default entry of a new multiplayer list (host name, no port).
set(ORVEX_DEFAULT_SERVER_ADDRESS "play.orvex-ulmar.fr" CACHE STRING "Default multiplayer server address")
set(ORVEX_DISCORD_APPLICATION_ID "1311520417326284860" CACHE STRING "Discord application identifier")
set(ORVEX_PRESENCE_WEBSITE_URL "https://orvex-ulmar.fr" CACHE STRING "Presence button: product website")
set(ORVEX_PRESENCE_COMMUNITY_URL "https://discord.gg/orvexulmar" CACHE STRING "Presence button: community invite")
# The Java vendors' metadata services, the only host Azul's archives may come from, and the page named
# when no vendor could provide a runtime.
set(ORVEX_ADOPTIUM_API_URL "https://api.adoptium.net" CACHE STRING "Adoptium assets API origin")
set(ORVEX_AZUL_API_URL "https://api.azul.com" CACHE STRING "Azul metadata API origin")
set(ORVEX_AZUL_CDN_HOST "cdn.azul.com" CACHE STRING "Host of Azul's JDK archives")
set(ORVEX_JAVA_DOWNLOAD_SITE "https://adoptium.net/" CACHE STRING "Where players can get Java 21 themselves")

# Turns a CMake list into the body of a constexpr array of string views.
function(orvex_string_array out list)
  set(items "")
  foreach(item IN LISTS list)
    string(APPEND items "    \"${item}\",\n")
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()
orvex_string_array(ORVEX_TRUSTED_LAUNCHER_HOSTS_ARRAY "${ORVEX_TRUSTED_LAUNCHER_HOSTS}")
orvex_string_array(ORVEX_TRUSTED_FORGE_HOSTS_ARRAY "${ORVEX_TRUSTED_FORGE_HOSTS}")
orvex_string_array(ORVEX_TRUSTED_GAME_HOSTS_ARRAY "${ORVEX_TRUSTED_GAME_HOSTS}")
orvex_string_array(ORVEX_MANIFEST_PUBLIC_KEYS_ARRAY "${ORVEX_MANIFEST_PUBLIC_KEYS}")
list(LENGTH ORVEX_TRUSTED_LAUNCHER_HOSTS ORVEX_TRUSTED_LAUNCHER_HOSTS_COUNT)
list(LENGTH ORVEX_TRUSTED_FORGE_HOSTS ORVEX_TRUSTED_FORGE_HOSTS_COUNT)
list(LENGTH ORVEX_TRUSTED_GAME_HOSTS ORVEX_TRUSTED_GAME_HOSTS_COUNT)
list(LENGTH ORVEX_MANIFEST_PUBLIC_KEYS ORVEX_MANIFEST_PUBLIC_KEYS_COUNT)

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in ${CMAKE_BINARY_DIR}/generated/orvex/build_settings.hpp @ONLY)
set(ORVEX_BUILD_DEFINITIONS "")
