#include "net/NetRequest.h"

#include <regex>

namespace quarvel::net {

std::string hostOfUrl(const std::string& url) {
  // Compiled once: compiling a pattern fills the standard library's lazy
  // character-narrowing cache, which is not safe to fill from several threads
  // at once, and requests are made from any thread. Matching against the
  // finished pattern only reads it.
  static const std::regex pattern("https?://([^/:]+@)?([^/:]+).*", std::regex::ECMAScript);
  std::smatch match;
  if (std::regex_match(url, match, pattern)) return match[2].str();
  return {};
}

NetRequest::NetRequest(const std::string& url) : url(url), host(hostOfUrl(url)) {}

}  // namespace quarvel::net
