/*
 * Parses three text notations into one root and a list of parts, and writes that pair back as
 * text. The readers differ in how they find the root and in which characters separate; all of them
 * hand the rest to splitParts, which keeps empty and "." parts out. Joining, taking the parent and
 * normalising work on the parsed pair and return new paths, while drop_last_parts shortens the
 * path in place.
 */
#include "filesystem/path.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include <utf8.h>

#include "filesystem/text_conversion.h"

namespace quarvel::filesystem {
namespace {

constexpr char kUncRoot[] = "\\\\";

// Appends the parts of `text` from `position` on. A run of separators counts
// as one, so no part is ever empty; "." parts are dropped.
template <typename IsSeparator>
void splitParts(const std::string& text, std::size_t position, std::vector<std::string>& parts,
                IsSeparator isSeparator) {
  while (true) {
    while (position < text.size() && isSeparator(text[position])) ++position;
    if (position >= text.size()) return;
    const std::size_t start = position;
    while (position < text.size() && !isSeparator(text[position])) ++position;
    std::string part = text.substr(start, position - start);
    if (part != ".") parts.push_back(std::move(part));
  }
}

void split_generic_parts(const std::string& text, std::size_t position,
                         std::vector<std::string>& parts) {
  splitParts(text, position, parts, [](char c) { return c == '/'; });
}

void split_native_parts(const std::string& text, std::size_t position,
                        std::vector<std::string>& parts) {
  splitParts(text, position, parts, [](char c) { return c == '/' || c == '\\'; });
}

void appendJoined(std::string& out, const std::vector<std::string>& parts, char separator) {
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) out.push_back(separator);
    out += parts[index];
  }
}

}  // namespace

path path::from_native_string(const std::string& text) {
  path result;
  // Separators after the colon are skipped, so "C:\a" and "C:a" both give root "C" and part "a".
  if (text.size() >= 2 && text[1] == ':') {
    result.root = text.substr(0, 1);
    split_native_parts(text, 2, result.parts);
  } else if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
    result.root = kUncRoot;
    split_native_parts(text, 2, result.parts);
  } else {
    split_native_parts(text, 0, result.parts);
  }
  return result;
}

path path::from_native_wstring(const std::wstring& text) {
  std::string utf8Text;
  utf8Text.reserve(text.size());
  utf8::utf16to8(text.begin(), text.end(), std::back_inserter(utf8Text));
  return from_native_string(utf8Text);
}

path path::from_portable_string(const std::string& text) {
  path result;
  if (!text.empty() && text[0] == '/') {
    result.root = "/";
    split_generic_parts(text, 1, result.parts);
  } else {
    split_generic_parts(text, 0, result.parts);
  }
  return result;
}

path path::from_generic_string(const std::string& text) {
  path result;
  if (text.empty() || text[0] != '/') {
    split_generic_parts(text, 0, result.parts);
  } else if (text.size() == 1 || text[1] == '/') {
    // generic_string writes root "/" with part "a" as "///a"; the second slash tells this root
    // from a named one, and splitParts skips the remaining slashes.
    result.root = "/";
    split_generic_parts(text, 1, result.parts);
  } else {
    const std::size_t rootEnd = text.find('/', 1);
    if (rootEnd == std::string::npos) {
      result.root = text.substr(1);
    } else {
      // For "/C/dir/x" rootEnd is 2, so the root is "C" and the parts are "dir" and "x".
      result.root = text.substr(1, rootEnd - 1);
      split_generic_parts(text, rootEnd, result.parts);
    }
  }
  return result;
}

std::string path::native_string() const {
  std::string text;
  // The UNC root already ends in its separator, so the first part follows directly: parts "server"
  // and "share" give "\\server\share".
  if (root == kUncRoot) {
    text = root;
  } else if (!root.empty()) {
    text = root + ":";
    if (!parts.empty()) text.push_back('\\');
  }
  appendJoined(text, parts, '\\');
  if (text.empty()) text = ".";
  return text;
}

std::wstring path::native_wstring() const { return to_wide(native_string()); }

std::string path::generic_string() const {
  std::string text;
  if (!root.empty()) {
    text = "/" + root;
    if (!parts.empty()) text.push_back('/');
  }
  appendJoined(text, parts, '/');
  return text;
}

path path::operator/(const path& other) const {
  if (!other.root.empty()) return other;
  path joined = *this;
  joined.parts.insert(joined.parts.end(), other.parts.begin(), other.parts.end());
  return joined;
}

path path::parent_path() const {
  if (parts.empty()) return path();
  path parent = *this;
  parent.parts.pop_back();
  return parent;
}

path path::lexically_normal() const {
  path normal = *this;
  std::vector<std::string> kept;
  kept.reserve(normal.parts.size());
  for (std::string& part : normal.parts) {
    if (part == ".") continue;
    // A ".." cancels only a real name before it: the relative "a/../../b" keeps one ".." and
    // becomes "../b".
    if (part == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  // Nothing lies above a root, so "C:\..\b" becomes "C:\b"; a relative path keeps its leading ".."
  // parts.
  if (!normal.root.empty()) {
    std::size_t leading = 0;
    while (leading < kept.size() && kept[leading] == "..") ++leading;
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(leading));
  }
  // The loop moved strings out of normal.parts, so the list is replaced as a whole.
  normal.parts = std::move(kept);
  return normal;
}

void path::drop_last_parts(std::size_t count) {
  // Compared before subtracting, because the unsigned difference would wrap when count exceeds the
  // number of parts.
  parts.resize(count >= parts.size() ? 0 : parts.size() - count);
}

}  // namespace quarvel::filesystem
