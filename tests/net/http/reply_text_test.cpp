// A reply body read as text in the charset its Content-Type names.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/http/reply_text.hpp"

namespace {

using orvex::http::decode_reply_text;

TEST(DecodeReplyText, CharsetOfTheContentType) {
  EXPECT_EQ(decode_reply_text("caf\xe9", "text/plain; charset=\"latin1\""), "café");
  EXPECT_EQ(decode_reply_text("caf\xe9", "text/html; Charset = ISO-8859-1 ; q=1"), "café");
  EXPECT_EQ(decode_reply_text("caf\xe9", "text/plain"), "caf\xEF\xBF\xBD");
  EXPECT_EQ(decode_reply_text("café", std::nullopt), "café");
  EXPECT_EQ(decode_reply_text("caf\xe9", "text/plain; charset=no-such-charset"), "caf\xEF\xBF\xBD");
  EXPECT_EQ(decode_reply_text("caf\xe9", "application/json; charset=utf-8"), "caf\xEF\xBF\xBD");
}

}  // namespace
