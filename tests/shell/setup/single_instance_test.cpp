/*
 * Exercises claim_single_instance over real Unix sockets in a temporary folder. A claim ends in
 * one of two roles: a server that listens on the socket, or a launch that was forwarded to the
 * server already there. Since a forwarding claim needs the server to answer it, the tests run such
 * claims on other threads while the test thread calls accept_one. Leftover files, bad peers and
 * racing claims are each followed by a check that one working listener remains.
 */
#include "shell/setup/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <future>

#include "support/temp_dir.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;

struct SingleInstanceTest : ::testing::Test {
  test::TempDir tmp;
  // Built from tmp, so it must stay declared after it.
  fs::path socket = single_instance_socket_path(tmp.path(), "fr.vesk-lorn.orvex-ulmar");
  const ForwardedLaunch first{{"/opt/orvex/orvex-ulmar-launcher"}, "/home/first"};
  const ForwardedLaunch second{{"/opt/orvex/orvex-ulmar-launcher", "--from", "desktop"}, "/home/second"};

  SingleInstanceServer become_server() {
    auto role = claim_single_instance(socket, first);
    EXPECT_TRUE(role) << (role ? "" : role.error());
    EXPECT_TRUE(role && std::holds_alternative<SingleInstanceServer>(*role));
    return std::move(std::get<SingleInstanceServer>(*role));
  }

  // A second launcher claims on a thread while this one, as the running launcher, accepts.
  void expect_handed_over(SingleInstanceServer& server) {
    // The claim waits for the listener's answer, so making it on this thread would block before
    // accept_one could run. The future is read only after the accept.
    auto claim = std::async(std::launch::async, [&] { return claim_single_instance(socket, second); });
    auto received = server.accept_one(std::chrono::seconds(30));
    ASSERT_TRUE(received) << received.error();
    EXPECT_EQ(*received, second);
    auto role = claim.get();
    ASSERT_TRUE(role) << role.error();
    EXPECT_TRUE(std::holds_alternative<LaunchForwarded>(*role));
  }
};

TEST_F(SingleInstanceTest, TheSocketIsNamedAfterTheIdentifier) {
  EXPECT_EQ(socket, tmp / "fr.vesk-lorn.orvex-ulmar.sock");
}

TEST_F(SingleInstanceTest, TheFirstListensAndTheNextHandOverTheirLaunch) {
  auto server = become_server();
  EXPECT_EQ(fs::status(socket).type(), fs::file_type::socket);
  // The mask leaves the permission bits alone, which must be exactly 0600: other users can neither
  // read nor write the socket.
  EXPECT_EQ(fs::status(socket).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  expect_handed_over(server);
  expect_handed_over(server);  // and again: the listener stays
}

TEST_F(SingleInstanceTest, ALeftoverFromAnEndedLauncherIsReplaced) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> leave;
  };
  const std::vector<Case> cases{
      {"socket nobody listens on",
       [](const fs::path& path) {
         // Bound but never put into listening, so a later connect to this path is refused although
         // the file exists.
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, path.c_str());
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
         ::close(fd);  // the file stays behind, as after a crash
       }},
      {"plain file", [](const fs::path& path) { test::write_whole_file(path, "junk"); }},
  };
  for (const auto& c : cases) {
    // bind fails on a path that already exists, so the name must be free before the case leaves
    // its own file there.
    fs::remove(socket);
    c.leave(socket);
    ASSERT_TRUE(fs::exists(fs::symlink_status(socket))) << c.name;
    auto server = become_server();
    expect_handed_over(server);
  }
}

TEST_F(SingleInstanceTest, TheListenerRemovesItsSocketButNotAReplacement) {
  {
    auto server = become_server();
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));

  auto old_server = become_server();
  // Removing the file frees only the name; old_server still holds its open socket. The next claim
  // finds nothing at the path and becomes a server, which gives two live servers for one name.
  fs::remove(socket);
  auto new_server = become_server();  // a later launcher took the name
  { auto gone = std::move(old_server); }
  // The old server has just been destroyed, and it must have noticed that the file at its path is
  // no longer its own.
  EXPECT_TRUE(fs::exists(fs::symlink_status(socket)));
  expect_handed_over(new_server);
}

TEST_F(SingleInstanceTest, GarbageFromAPeerIsRefusedAndTheListenerGoesOn) {
  auto server = become_server();
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // 14 characters of request line plus two CRLF pairs make 18 bytes. The write side is then shut
  // down, so the server sees a complete message that it cannot parse rather than an unfinished
  // one.
  ASSERT_EQ(::write(fd, "GET / HTTP/1.1\r\n\r\n", 18), 18);
  ::shutdown(fd, SHUT_WR);
  auto received = server.accept_one(std::chrono::seconds(30));
  ::close(fd);
  ASSERT_FALSE(received);
  EXPECT_EQ(received.error(), "not a launch message");
  expect_handed_over(server);
}

TEST_F(SingleInstanceTest, APeerThatNeverFinishesTimesOut) {
  auto server = become_server();
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // The peer is connected but neither writes nor closes, so only the 50 ms limit can end this
  // call.
  auto received = server.accept_one(std::chrono::milliseconds(50));
  ::close(fd);
  ASSERT_FALSE(received);
  EXPECT_EQ(received.error(), "launch message timed out");
}

TEST_F(SingleInstanceTest, APathTooLongForASocketIsAnError) {
  // On Linux sun_path holds 108 bytes, so the 120-character folder name alone exceeds it. The
  // folder need not exist.
  const fs::path deep = tmp.path() / std::string(120, 'd') / "x.sock";
  auto role = claim_single_instance(deep, first);
  ASSERT_FALSE(role);
  EXPECT_NE(role.error().find("too long"), std::string::npos) << role.error();
}

TEST_F(SingleInstanceTest, LaunchersRacingEndWithExactlyOneListener) {
  constexpr int kLaunchers = 6;
  std::vector<std::future<std::expected<InstanceRole, std::string>>> claims;
  for (int i = 0; i < kLaunchers; ++i)
    claims.push_back(std::async(std::launch::async, [&] { return claim_single_instance(socket, second); }));
  // The listener answers the others while they wait for it.
  std::optional<SingleInstanceServer> server;
  int servers = 0, forwarded = 0;
  std::vector<bool> taken(kLaunchers, false);
  // Each pass collects the claims that have finished, then lets the server, once known, answer one
  // more. With six launchers, one claim yields the server and the other five must come back as
  // forwarded.
  for (int left = kLaunchers; left > 0;) {
    for (int i = 0; i < kLaunchers; ++i) {
      if (taken[i] || claims[i].wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) continue;
      taken[i] = true;
      --left;
      auto role = claims[i].get();
      ASSERT_TRUE(role) << role.error();
      if (auto* s = std::get_if<SingleInstanceServer>(&*role)) {
        ++servers;
        // Moved out of the loop's local result so that the listener stays open for later passes.
        server.emplace(std::move(*s));
      } else {
        ++forwarded;
      }
    }
    // The result is ignored because a claim may already be answered while its future is not yet
    // ready; the accept then just times out and the next pass collects it.
    if (server && left > 0) (void)server->accept_one(std::chrono::seconds(5));
  }
  EXPECT_EQ(servers, 1);
  EXPECT_EQ(forwarded, kLaunchers - 1);
}

}  // namespace
}  // namespace orvex::shell
