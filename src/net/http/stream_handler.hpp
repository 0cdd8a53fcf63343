// Callbacks of a streamed request: the head first, then the body in the pieces it arrives in.
#pragma once

#include <functional>
#include <string_view>

#include "net/http/http_response.hpp"

namespace orvex::http {

struct StreamHandler {
  // Called once, before the first body byte (or at the end when the body is empty). False aborts.
  std::function<bool(const HttpResponseHead&)> on_head;
  // Each piece of the body as it arrives; false aborts the transfer.
  std::function<bool(std::string_view chunk)> on_chunk;
};

}  // namespace orvex::http
