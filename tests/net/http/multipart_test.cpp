// The multipart/form-data writer: the exact bytes of a body, name quoting, and the boundary checks.
#include <gtest/gtest.h>

#include <string>

#include "net/http/multipart.hpp"

namespace {

using orvex::http::is_valid_boundary;
using orvex::http::MultipartBody;

TEST(MultipartBody, ExactBytes) {
  MultipartBody body("b0und");
  body.begin_part("file", "a \"quoted\"\r\nname.zip", "application/zip");
  body.content().append(std::string("PK\0\x01", 4));
  body.add_text_part("metadata", "{}");
  EXPECT_EQ(body.content_type(), "multipart/form-data; boundary=b0und");
  const auto text = std::move(body).finish();
  ASSERT_TRUE(text) << text.error();
  using namespace std::string_literals;
  EXPECT_EQ(*text,
            "--b0und\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a %22quoted%22%0D%0Aname.zip\"\r\n"
            "Content-Type: application/zip\r\n\r\nPK\0\x01\r\n"
            "--b0und\r\nContent-Disposition: form-data; name=\"metadata\"\r\n\r\n{}\r\n"
            "--b0und--\r\n"s);
}

TEST(MultipartBody, BoundaryMustNotOccurInTheData) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{"clean", "abc", "def", true},
                                         {"in the file part", "x--b0und", "def", false},
                                         {"in the text part", "abc", "b0und", false},
                                         {"a prefix of it", "b0un", "d", true}}) {
    MultipartBody body("b0und");
    body.begin_part("file", "f.zip", "application/zip");
    body.content() += c.first;
    body.add_text_part("metadata", c.second);
    EXPECT_EQ(std::move(body).finish().has_value(), c.ok) << c.name;
  }
}

TEST(MultipartBody, BoundaryCharacters) {
  EXPECT_TRUE(is_valid_boundary("orvex-0123456789abcdef"));
  EXPECT_TRUE(is_valid_boundary(std::string(70, 'a')));
  EXPECT_FALSE(is_valid_boundary(std::string(71, 'a')));
  EXPECT_FALSE(is_valid_boundary(""));
  EXPECT_FALSE(is_valid_boundary("ends with space "));
  EXPECT_FALSE(is_valid_boundary("semi;colon"));
  EXPECT_FALSE(std::move(MultipartBody("bad\r\nboundary")).finish().has_value());
}

}  // namespace
