#include "net/http/status_text.hpp"

#include <gtest/gtest.h>


namespace orvex::http {
namespace {

TEST(StatusText, NumberBlankAndReasonPhrase) {
  const std::pair<long, const char*> cases[] = {
      {100, "100 Continue"},
      {200, "200 OK"},
      {203, "203 Non Authoritative Information"},
      {206, "206 Partial Content"},
      {301, "301 Moved Permanently"},
      {308, "308 Permanent Redirect"},
      {404, "404 Not Found"},
      {418, "418 I'm a teapot"},
      {429, "429 Too Many Requests"},
      {451, "451 Unavailable For Legal Reasons"},
      {500, "500 Internal Server Error"},
      {503, "503 Service Unavailable"},
      {511, "511 Network Authentication Required"},
      // Codes without a registered phrase, at the table's edges and in its gaps.
      {0, "0 <unknown status code>"},
      {99, "99 <unknown status code>"},
      {199, "199 <unknown status code>"},
      {306, "306 <unknown status code>"},
      {419, "419 <unknown status code>"},
      {509, "509 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
}

}  // namespace
}  // namespace orvex::http
