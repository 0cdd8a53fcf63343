// Where a runtime's launcher lies: bin/java at its root, the macOS bundle's Contents/Home/bin/java,
// or either one level down (the vendor's top folder when it was kept).
#pragma once

#include <filesystem>
#include <optional>

namespace orvex::java {

std::optional<std::filesystem::path> find_java_executable(const std::filesystem::path& root);

// "Exists" follows links and does not look at the kind of object; an error reads as "no".
bool path_exists(const std::filesystem::path& path);

}  // namespace orvex::java
