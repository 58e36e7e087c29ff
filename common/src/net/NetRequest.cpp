#include "net/NetRequest.h"

#include <regex>

namespace quarvel::net {

std::string hostOfUrl(const std::string& url) {
  // Compiled per call on purpose: a function-local static regex would be one
  // more global to destroy at exit, and requests are rare.
  const std::regex pattern("https?://([^/:]+@)?([^/:]+).*", std::regex::ECMAScript);
  std::smatch match;
  if (std::regex_match(url, match, pattern)) return match[2].str();
  return {};
}

NetRequest::NetRequest(const std::string& url) : url(url), host(hostOfUrl(url)) {}

}  // namespace quarvel::net
