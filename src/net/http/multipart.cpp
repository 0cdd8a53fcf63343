/*
 * Builds a form body in one growing string and records where each part's content lies in it.
 * Starting a part closes the one before and writes the new headers; callers then append content
 * directly, and finishing closes the last part, checks the boundary and adds the closing
 * delimiter. Offsets are kept rather than pointers because the string may reallocate as it grows.
 */
#include "net/http/multipart.hpp"

#include "base/text/ascii.hpp"

namespace orvex::http {

namespace {

void append_quoted_name(std::string& out, std::string_view name) {
  out.push_back('"');
  for (const char c : name) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

}  // namespace

bool is_valid_boundary(std::string_view boundary) {
  if (boundary.empty() || boundary.size() > 70 || boundary.back() == ' ') return false;
  for (const char c : boundary) {
    if (!text::is_ascii_alnum(c) && std::string_view("'()+_,-./:=? ").find(c) == std::string_view::npos) return false;
  }
  return true;
}

MultipartBody::MultipartBody(std::string boundary) : boundary_(std::move(boundary)) {}

void MultipartBody::end_part() {
  if (!in_part_) return;
  // Taken before the CRLF is added, because that line break belongs to the delimiter that follows
  // and not to the content.
  contents_.back().second = body_.size();
  body_ += "\r\n";
  in_part_ = false;
}

void MultipartBody::begin_part(std::string_view name, std::optional<std::string_view> file_name,
                               std::optional<std::string_view> content_type) {
  end_part();
  body_ += "--";
  body_ += boundary_;
  body_ += "\r\nContent-Disposition: form-data; name=";
  append_quoted_name(body_, name);
  if (file_name) {
    body_ += "; filename=";
    append_quoted_name(body_, *file_name);
  }
  body_ += "\r\n";
  if (content_type) {
    body_ += "Content-Type: ";
    body_ += *content_type;
    body_ += "\r\n";
  }
  body_ += "\r\n";
  // Start and end are equal for now; end_part moves the end once the content is in.
  contents_.emplace_back(body_.size(), body_.size());
  in_part_ = true;
}

void MultipartBody::add_text_part(std::string_view name, std::string_view text) {
  begin_part(name);
  body_ += text;
}

std::expected<std::string, std::string> MultipartBody::finish() && {
  end_part();
  // Comes before the search below, where an empty boundary would match in every part.
  if (!is_valid_boundary(boundary_)) return std::unexpected("invalid multipart boundary: " + boundary_);
  const std::string_view body(body_);
  for (const auto& [start, end] : contents_) {
    // Only the recorded contents are searched, since the delimiters hold the boundary by design. A
    // match refuses the body even without the leading dashes.
    if (body.substr(start, end - start).find(boundary_) != std::string_view::npos) {
      return std::unexpected("multipart boundary found in the data");
    }
  }
  body_ += "--";
  body_ += boundary_;
  body_ += "--\r\n";
  return std::move(body_);
}

std::string MultipartBody::content_type() const { return "multipart/form-data; boundary=" + boundary_; }

}  // namespace orvex::http
