// Fakes of the shell's window and tray interfaces that record what is asked of them, in order,
// into one journal shared with the other fakes of a test.
#pragma once

#include <condition_variable>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/setup/app_context.hpp"
#include "shell/setup/shell_app.hpp"
#include "shell/tray/tray.hpp"
#include "shell/window/window_handle.hpp"

namespace orvex::shell::testing {

class Journal {
 public:
  void add(std::string entry) {
    {
      std::lock_guard lock(mutex_);
      entries_.push_back(std::move(entry));
    }
    changed_.notify_all();
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // Waits until `entry` is there; answers whether it came.
  bool wait_for(const std::string& entry, std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const auto& e : entries_)
        if (e == entry) return true;
      return false;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> entries_;
};

class FakeWindow final : public WindowHandle {
 public:
  FakeWindow(std::string label, std::shared_ptr<Journal> journal) : label_(std::move(label)), journal_(std::move(journal)) {}
  const std::string& label() const override { return label_; }
  void show() override { journal_->add(label_ + ".show"); }
  void hide() override { journal_->add(label_ + ".hide"); }
  void unminimize() override { journal_->add(label_ + ".unminimize"); }
  void set_focus() override { journal_->add(label_ + ".set_focus"); }
  void minimize() override { journal_->add(label_ + ".minimize"); }
  void toggle_maximize() override { journal_->add(label_ + ".toggle_maximize"); }
  void start_dragging() override { journal_->add(label_ + ".start_dragging"); }

 private:
  std::string label_;
  std::shared_ptr<Journal> journal_;
};

// A tray backend whose every step can be made to fail; a built tray keeps what it was built from so
// that tests can click on it.
class FakeTrayBackend final : public TrayBackend {
 public:
  struct Built {
    TrayIconSpec spec;
    TrayMenu menu;
    TrayHandlers handlers;
  };

  std::string fail_item;  // id of the menu item whose creation fails
  bool fail_menu = false;
  bool fail_build = false;
  std::shared_ptr<Built> built;

  std::expected<TrayMenuItem, std::string> create_menu_item(std::string id, std::string text) override {
    if (id == fail_item) return std::unexpected("menu item " + id + " refused");
    return TrayMenuItem{std::move(id), std::move(text)};
  }
  std::expected<TrayMenu, std::string> create_menu(std::vector<TrayMenuItem> items) override {
    if (fail_menu) return std::unexpected("menu refused");
    return TrayMenu{std::move(items)};
  }
  std::expected<std::unique_ptr<Tray>, std::string> build(TrayIconSpec spec, TrayMenu menu,
                                                           TrayHandlers handlers) override {
    if (fail_build) return std::unexpected("no StatusNotifier host");
    built = std::make_shared<Built>(Built{std::move(spec), std::move(menu), std::move(handlers)});
    return std::make_unique<Tray>();
  }
};

// A ShellApp with window `main`, a fake tray backend, an exit handler and a presence that all write
// to one journal.
struct FakeApp {
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  ApplicationContext context = generated_context().value();
  std::unique_ptr<ShellApp> app;
  FakeTrayBackend* tray = nullptr;

  explicit FakeApp(bool with_window = true, bool with_presence = true) {
    SharedStates states;
    if (with_presence) states.clear_presence_now = [j = journal] { j->add("presence.clear_now"); };
    app = std::make_unique<ShellApp>(context, std::move(states));
    if (with_window) app->add_window(std::make_shared<FakeWindow>("main", journal));
    auto backend = std::make_unique<FakeTrayBackend>();
    tray = backend.get();
    app->set_tray_backend(std::move(backend));
    app->set_exit_handler([j = journal](int code) { j->add("exit(" + std::to_string(code) + ")"); });
  }
};

}  // namespace orvex::shell::testing
