// A multipart/form-data body (RFC 7578) written into one string, so that a large part can be read
// straight into the body without a second copy.
//
//   MultipartBody body(boundary);
//   body.begin_part("file", "report.zip", "application/zip");
//   body.content().append(bytes);          // or read into it
//   body.add_text_part("metadata", json);
//   auto text = std::move(body).finish();  // fails when the boundary occurs in a part's content
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex::http {

class MultipartBody {
 public:
  // `boundary`: 1 to 70 characters of RFC 2046's boundary set; refused by finish() otherwise.
  explicit MultipartBody(std::string boundary);

  // Starts a part; its content is what is appended to content() until the next part or finish().
  // Names are quoted as HTML forms do: '"' as %22, CR as %0D, LF as %0A.
  void begin_part(std::string_view name, std::optional<std::string_view> file_name = std::nullopt,
                  std::optional<std::string_view> content_type = std::nullopt);
  std::string& content() { return body_; }
  void add_text_part(std::string_view name, std::string_view text);

  // The whole body, or why it cannot be sent as written.
  std::expected<std::string, std::string> finish() &&;

  const std::string& boundary() const { return boundary_; }
  // "multipart/form-data; boundary=…", for the request's Content-Type.
  std::string content_type() const;

 private:
  void end_part();

  std::string boundary_;
  std::string body_;
  std::vector<std::pair<std::size_t, std::size_t>> contents_;  // [start, end) of each part's content
  bool in_part_ = false;
};

// Whether `boundary` may delimit parts: 1 to 70 characters, digits, letters and '()+_,-./:=? ',
// not ending in a space.
bool is_valid_boundary(std::string_view boundary);

}  // namespace orvex::http
