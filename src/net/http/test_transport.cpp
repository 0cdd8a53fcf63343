/*
 * Keeps one optional process-wide transport behind a mutex; readers get a copy, so a later set or
 * clear does not change what they already hold.
 */
#include "net/http/test_transport.hpp"

#include <mutex>

namespace orvex::http {

namespace {
std::mutex transport_mutex;
std::optional<TestTransport> installed;
}  // namespace

void set_test_transport(TestTransport transport) {
  std::lock_guard lock(transport_mutex);
  installed = std::move(transport);
}

void clear_test_transport() {
  std::lock_guard lock(transport_mutex);
  installed.reset();
}

std::optional<TestTransport> current_test_transport() {
  std::lock_guard lock(transport_mutex);
  return installed;
}

}  // namespace orvex::http
