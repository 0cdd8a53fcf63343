// `minecraft-session.json`: the game process the launcher started and still counts as running.
// Written pretty while the game runs.
#pragma once

#include <cstdint>
#include <string>

#include "base/records/record.hpp"
#include "base/records/rfc3339.hpp"

namespace orvex::records {

struct MinecraftSessionLock {
  std::uint32_t pid = 0;
  std::string logPath;
  UtcTime startedAt;  // Z form; any offset read is turned into UTC
};
ORVEX_RECORD(MinecraftSessionLock, "MinecraftSessionLock",
             field("pid", &MinecraftSessionLock::pid, required),
             field("logPath", &MinecraftSessionLock::logPath, required),
             field("startedAt", &MinecraftSessionLock::startedAt, required))

}  // namespace orvex::records
