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
set(ORVEX_DISCORD_APPLICATION_ID "1311520417326284860" CACHE STRING "Discord application identifier")
set(ORVEX_PRESENCE_WEBSITE_URL "https://orvex-ulmar.fr" CACHE STRING "Presence button: product website")
set(ORVEX_PRESENCE_COMMUNITY_URL "https://discord.gg/orvexulmar" CACHE STRING "Presence button: community invite")
# The Java vendors' metadata services, the only host Azul's archives may come from, and the page named
# when no vendor could provide a runtime.
set(ORVEX_ADOPTIUM_API_URL "https://api.adoptium.net" CACHE STRING "Adoptium assets API origin")
set(ORVEX_AZUL_API_URL "https://api.azul.com" CACHE STRING "Azul metadata API origin")
set(ORVEX_AZUL_CDN_HOST "cdn.azul.com" CACHE STRING "Host of Azul's JDK archives")
set(ORVEX_JAVA_DOWNLOAD_SITE "https://adoptium.net/" CACHE STRING "Where players can get Java 21 themselves")

# Hosts the page reaches, shows images from or opens in the browser (content policy, open-URL rule and
# the page's own allow-lists all come from these). The maker's domain is the third trusted launcher host.
set(ORVEX_GAME_NETWORK_DOMAIN "orvex-network.fr" CACHE STRING "The game-server network's domain")
set(ORVEX_GAME_SERVER_HOST "play.orvex-network.fr" CACHE STRING "The game server's host (server icons)")
# The default entry of a new multiplayer list (host name, no port): the network's game server.
set(ORVEX_DEFAULT_SERVER_ADDRESS "${ORVEX_GAME_SERVER_HOST}" CACHE STRING "Default multiplayer server address")
set(ORVEX_AVATAR_SERVICE_HOST "mc-heads.net" CACHE STRING "Player avatar images")
set(ORVEX_MINECRAFT_SERVICES_HOST "api.minecraftservices.com" CACHE STRING "Game publisher's account services")
set(ORVEX_XBOX_USER_AUTH_HOST "user.auth.xboxlive.com" CACHE STRING "Xbox Live user sign-in")
set(ORVEX_XBOX_XSTS_HOST "xsts.auth.xboxlive.com" CACHE STRING "Xbox Live security tokens")
set(ORVEX_XBOX_LIVE_DOMAIN "xboxlive.com" CACHE STRING "Xbox Live domain")
set(ORVEX_DISCORD_INVITE_HOST "discord.gg" CACHE STRING "Discord invite host")
set(ORVEX_DISCORD_WEB_HOST "discord.com" CACHE STRING "Discord web host")
set(ORVEX_MICROSOFT_ORG_LOGIN_HOST "login.microsoftonline.com" CACHE STRING "Microsoft login host")
set(ORVEX_MICROSOFT_ACCOUNT_LOGIN_HOST "login.live.com" CACHE STRING "Microsoft account login host")
set(ORVEX_LEGAL_SITE_URL "https://orvex-network.fr" CACHE STRING
    "Legal pages' site (HTTPS, a host under the game network's domain, no path)")
set(ORVEX_CONTACT_EMAIL "contact@orvex-ulmar.fr" CACHE STRING "The maker's contact address")

# A wrong host setting would open links or allow connections nobody meant: refuse it at configure.
function(orvex_check_https_origin name value)
  if(NOT value MATCHES "^https://([a-z0-9.-]+)$")
    message(FATAL_ERROR "${name}=${value}: expected https://<lower-case host> without port, path or slash")
  endif()
  set(host "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
orvex_check_https_origin(ORVEX_BACKEND_BASE_URL "${ORVEX_BACKEND_BASE_URL}")
list(GET ORVEX_TRUSTED_LAUNCHER_HOSTS 1 _orvex_backend_entry)
if(NOT host STREQUAL _orvex_backend_entry)
  message(FATAL_ERROR "ORVEX_BACKEND_BASE_URL=${ORVEX_BACKEND_BASE_URL}: its host must be the backend entry "
                      "(second) of ORVEX_TRUSTED_LAUNCHER_HOSTS, ${_orvex_backend_entry}")
endif()
orvex_check_https_origin(ORVEX_LEGAL_SITE_URL "${ORVEX_LEGAL_SITE_URL}")
string(REPLACE "." "\\." _orvex_network_re "${ORVEX_GAME_NETWORK_DOMAIN}")
if(NOT host MATCHES "^([a-z0-9-]+\\.)*${_orvex_network_re}$")
  message(FATAL_ERROR "ORVEX_LEGAL_SITE_URL=${ORVEX_LEGAL_SITE_URL}: its host must be ${ORVEX_GAME_NETWORK_DOMAIN} "
                      "or under it")
endif()
if(NOT ORVEX_CONTACT_EMAIL MATCHES "^[A-Za-z0-9._+-]+@[a-z0-9.-]+$")
  message(FATAL_ERROR "ORVEX_CONTACT_EMAIL=${ORVEX_CONTACT_EMAIL}: not a plain address")
endif()
if(NOT ORVEX_PRESENCE_COMMUNITY_URL MATCHES "^https://${ORVEX_DISCORD_INVITE_HOST}/[A-Za-z0-9-]+$")
  message(FATAL_ERROR "ORVEX_PRESENCE_COMMUNITY_URL=${ORVEX_PRESENCE_COMMUNITY_URL}: expected an invite on "
                      "https://${ORVEX_DISCORD_INVITE_HOST}/")
endif()
list(GET ORVEX_TRUSTED_LAUNCHER_HOSTS 2 ORVEX_MAKER_DOMAIN)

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

# The page's copy of the same settings, read by web/vite.config.ts when the page is built. `automation`
# follows the automation mode: the page then adds the empty route its paint benchmark measures against.
if(ORVEX_AUTOMATION)
  set(ORVEX_PAGE_AUTOMATION true)
else()
  set(ORVEX_PAGE_AUTOMATION false)
endif()
set(ORVEX_PAGE_SETTINGS_FILE ${CMAKE_BINARY_DIR}/generated/web/page-settings.json)
file(CONFIGURE OUTPUT ${ORVEX_PAGE_SETTINGS_FILE} @ONLY CONTENT [[
{
  "backendBaseUrl": "@ORVEX_BACKEND_BASE_URL@",
  "backendHost": "@_orvex_backend_entry@",
  "makerDomain": "@ORVEX_MAKER_DOMAIN@",
  "gameNetworkDomain": "@ORVEX_GAME_NETWORK_DOMAIN@",
  "xboxLiveDomain": "@ORVEX_XBOX_LIVE_DOMAIN@",
  "discordInviteHost": "@ORVEX_DISCORD_INVITE_HOST@",
  "discordWebHost": "@ORVEX_DISCORD_WEB_HOST@",
  "microsoftOrgLoginHost": "@ORVEX_MICROSOFT_ORG_LOGIN_HOST@",
  "microsoftAccountLoginHost": "@ORVEX_MICROSOFT_ACCOUNT_LOGIN_HOST@",
  "legalSiteUrl": "@ORVEX_LEGAL_SITE_URL@",
  "contactEmail": "@ORVEX_CONTACT_EMAIL@",
  "communityUrl": "@ORVEX_PRESENCE_COMMUNITY_URL@",
  "javaDownloadSite": "@ORVEX_JAVA_DOWNLOAD_SITE@",
  "version": "@ORVEX_VERSION@",
  "automation": @ORVEX_PAGE_AUTOMATION@
}
]])
