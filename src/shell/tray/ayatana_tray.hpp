// The tray icon through libayatana-appindicator3 (a StatusNotifierItem with a menu).
//
// Its host gives no left-click event: only the menu reaches the handlers.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "shell/tray/tray.hpp"

namespace orvex::shell {

class AyatanaTrayBackend final : public TrayBackend {
 public:
  // `icon_dir` gives the private folder where the icon image is written for the host to read.
  explicit AyatanaTrayBackend(std::function<std::expected<std::filesystem::path, std::string>()> icon_dir)
      : icon_dir_(std::move(icon_dir)) {}

  std::expected<std::unique_ptr<Tray>, std::string> build(TrayIconSpec spec, TrayMenu menu,
                                                           TrayHandlers handlers) override;

 private:
  std::function<std::expected<std::filesystem::path, std::string>()> icon_dir_;
};

}  // namespace orvex::shell
