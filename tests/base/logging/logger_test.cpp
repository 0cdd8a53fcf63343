/*
 * Exercises the path of a log event from the logging calls through the filter to a sink, and the
 * line writer that can serve as that sink. Filter and sink are shared by the whole process, so
 * tests replace them through scoped objects that put the earlier ones back. Installing works once
 * per process, so the tests that touch it must cope with a logger installed before them and skip
 * what they can no longer check.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "base/logging/line_writer.hpp"
#include "base/logging/log.hpp"
#include "base/logging/logger.hpp"
#include "base/logging/sink.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

// Counts how often it is formatted.
struct Probe {
  // A pointer, so that the const probe, or a copy of it, still counts into the test's own
  // variable.
  int* formatted;
};

template <>
struct fmt::formatter<Probe> : fmt::formatter<std::string_view> {
  auto format(const Probe& probe, fmt::format_context& ctx) const {
    ++*probe.formatted;
    return fmt::formatter<std::string_view>::format("probe", ctx);
  }
};

namespace orvex::log {
namespace {

// Puts a sink in place for one test and takes it out again.
class SinkSwap {
 public:
  // Setting a sink returns the one it replaces, which is kept here for the destructor. Nested
  // swaps must therefore end in reverse order, as scopes do.
  explicit SinkSwap(std::shared_ptr<Sink> sink) : previous_(set_sink_for_testing(std::move(sink))) {}
  ~SinkSwap() { set_sink_for_testing(std::move(previous_)); }

 private:
  std::shared_ptr<Sink> previous_;
};

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // std::getline drops the newline and adds no empty entry after the last one, so the number of
  // entries equals the number of written lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LineWriter, LinesFromManyThreadsNeverInterleave) {
  test::TempDir dir;
  const auto file = dir / "launcher.log";
  auto writer = LineWriter::open_file(file, true);
  ASSERT_TRUE(writer.has_value()) << writer.error();
  constexpr int kThreads = 8;
  constexpr int kLines = 2000;
  {
    // Declared before the threads on purpose of order: the vector is destroyed first and its
    // jthreads join there, so the writer stays in place until the last line is written.
    SinkSwap swap(*writer);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        // Long enough that a torn write would show.
        const std::string padding(300, static_cast<char>('a' + t));
        for (int i = 0; i < kLines; ++i) info("orvex::stress", "thread {} line {} {}", t, i, padding);
      });
    }
  }

  const auto lines = split_lines(test::read_whole_file(file));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  const std::regex shape(
      "\x1b\\[2m\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{6}Z\x1b\\[0m \x1b\\[32m INFO\x1b\\[0m "
      "\x1b\\[2morvex::stress:\x1b\\[0m thread (\\d) line (\\d+) ([a-h]{300})");
  std::vector<std::set<int>> seen(kThreads);
  for (const auto& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
    const int t = std::stoi(match[1]);
    // The letter follows from the thread number, so a line put together from two threads is caught
    // even if it has the right shape.
    EXPECT_EQ(match[3].str(), std::string(300, static_cast<char>('a' + t))) << line;
    // Inserting fails for a number already seen. Together with the size check below, this proves
    // that each thread's 2000 lines arrived exactly once.
    EXPECT_TRUE(seen[t].insert(std::stoi(match[2])).second) << "twice: " << line;
  }
  for (const auto& numbers : seen) EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kLines));
}

TEST(LineWriter, AppendsToWhatTheFileHeld) {
  test::TempDir dir;
  const auto file = dir.write_file("launcher.log", "older line\n");
  auto writer = LineWriter::open_file(file, false);
  ASSERT_TRUE(writer.has_value());
  (*writer)->write(Event{{}, Level::Info, "t", "newer line"});
  EXPECT_EQ(test::read_whole_file(file), "older line\n1970-01-01T00:00:00.000000Z  INFO t: newer line\n");
}

TEST(LineWriter, FallsBackToStandardOutputWhenTheFileCannotBeOpened) {
  test::TempDir dir;
  // A folder with the log's name makes opening it for writing fail whatever the user's rights are.
  dir.make_dir("launcher.log");
  EXPECT_FALSE(LineWriter::open_file(dir / "launcher.log", false).has_value());
  // open_file reports the failure, while open_log_writer turns it into a usable writer on standard
  // output; the name tells which one was chosen.
  EXPECT_EQ(open_log_writer(dir / "launcher.log", false)->name(), "stdout");
  EXPECT_EQ(open_log_writer(dir / "fresh.log", false)->name(), (dir / "fresh.log").string());
}

TEST(Logger, FormatsOnlyWhatTheFilterLetsThrough) {
  test::LogCapture capture("app=debug");
  int formatted = 0;
  const Probe probe{&formatted};
  debug("app::inner", "kept {}", probe);
  trace("app", "dropped {}", probe);
  error("other", "dropped {}", probe);
  write(Level::Debug, "app", "raw {} braces");
  // Counts formatting, not output: the two dropped calls must not even format their arguments. The
  // plain write call takes its text as it is, so "{}" stays in the line.
  EXPECT_EQ(formatted, 1);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"DEBUG app::inner: kept probe", "DEBUG app: raw {} braces"}));
}

TEST(Logger, CaptureRestoresTheFilterAndSinkItReplaced) {
  test::LogCapture outer;
  {
    // The inner capture takes over both filter and sink until the closing brace, so its debug
    // event never reaches the outer one.
    test::LogCapture inner("trace");
    debug("t", "inner sees debug");
  }
  debug("t", "outer filter is back");
  info("t", "outer sees info");
  EXPECT_EQ(outer.lines(), (std::vector<std::string>{"INFO t: outer sees info"}));
}

TEST(Logger, WritesToStandardErrorBeforeAnyInstall) {
  // An installed logger would take the event away from standard error, so the check makes sense
  // only without one.
  if (installed()) GTEST_SKIP() << "another test in this process installed a logger";
  ::testing::internal::CaptureStderr();
  warn("orvex::early", "before install {}", 7);
  const auto text = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("WARN"), std::string::npos) << text;
  EXPECT_NE(text.find("orvex::early"), std::string::npos) << text;
  EXPECT_NE(text.find("before install 7\n"), std::string::npos) << text;
}

// Keeps the caught events of an installed logger for inspection.
class KeepingSink final : public Sink {
 public:
  void write(const Event& event) override {
    std::lock_guard lock(mutex_);
    // Copies the text, so the stored messages do not depend on the event after this call returns.
    messages_.emplace_back(event.message);
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // writing.
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

TEST(Logger, ASecondInstallChangesNothing) {
  auto first = std::make_shared<KeepingSink>();
  auto second = std::make_shared<KeepingSink>();
  const bool first_installed = install(Filter::default_filter(), first);
  // Must fail in either case: the first install went in just above, or another one was there
  // already.
  EXPECT_FALSE(install(Filter::parse("off"), second));
  EXPECT_TRUE(installed());
  if (!first_installed) GTEST_SKIP() << "a logger was installed earlier in this process";
  // Also shows that the refused filter was not taken over, since "off" would have dropped this
  // event.
  info("t", "reaches the first");
  EXPECT_EQ(first->messages(), (std::vector<std::string>{"reaches the first"}));
  EXPECT_TRUE(second->messages().empty());
}

}  // namespace
}  // namespace orvex::log
