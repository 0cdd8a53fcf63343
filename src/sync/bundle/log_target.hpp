// Bundle extraction is part of the download engine and logs under its target.
#pragma once

#include <string_view>

namespace orvex::bundle {

inline constexpr std::string_view kLogTarget = "orvex_ulmar_launcher_lib::transfer";

}  // namespace orvex::bundle
