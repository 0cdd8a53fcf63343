#include "game/launch/minecraft_session_lock.hpp"

namespace orvex::records {

std::expected<MinecraftSessionLock, std::string> visit_minecraft_session_lock(std::string_view text) {
  return read_from_text<MinecraftSessionLock>(text);
}

std::string serialize_minecraft_session_lock(const MinecraftSessionLock& lock) { return to_pretty(lock); }

}  // namespace orvex::records
