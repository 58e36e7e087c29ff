#include "filesystem/base_filesystem.h"

#include <cerrno>
#include <cstddef>

namespace quarvel::filesystem {

namespace {

constexpr std::size_t copy_chunk_size = 0x8000;

std::error_code not_supported() { return std::make_error_code(std::errc::not_supported); }

// For an operation whose result says it failed: an implementation that forgot
// to set the code must not turn the failure into a success.
void ensure_error_is_set(std::error_code& ec) {
  if (!ec) ec = std::make_error_code(std::errc::io_error);
}

bool same_ascii_case_insensitive(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Windows compares names without regard to case.
bool same_text(const path& a, const path& b) {
  path left = a.lexically_normal();
  path right = b.lexically_normal();
  if (!same_ascii_case_insensitive(left.root, right.root) || left.parts.size() != right.parts.size())
    return false;
  for (std::size_t i = 0; i < left.parts.size(); ++i)
    if (!same_ascii_case_insensitive(left.parts[i], right.parts[i])) return false;
  return true;
}

bool names_same_entry(base_filesystem& filesystem, const path& a, const path& b) {
  if (same_text(a, b)) return true;
  std::error_code ignored;
  path absoluteA = filesystem.absolute(a, ignored);
  if (ignored) return false;
  path absoluteB = filesystem.absolute(b, ignored);
  if (ignored) return false;
  return same_text(absoluteA, absoluteB);
}

// The target's name with ".tmp" appended, in the target's folder. When that
// names the source (copying x.tmp onto x), opening it for writing would empty
// the source before a byte is read, so another ".tmp" is appended.
path temporary_name_for(base_filesystem& filesystem, const path& from, const path& to) {
  path temporary = path::from_generic_string(to.generic_string() + ".tmp");
  while (names_same_entry(filesystem, temporary, from))
    temporary = path::from_generic_string(temporary.generic_string() + ".tmp");
  return temporary;
}

}  // namespace

bool base_filesystem::exists(const path&, std::error_code& ec) {
  ec = not_supported();
  return false;
}

file_status base_filesystem::status(const path&, std::error_code& ec) {
  ec = not_supported();
  return {file_type::status_error, no_permission_information};
}

file_status base_filesystem::symlink_status(const path&, std::error_code& ec) {
  ec = not_supported();
  return {file_type::status_error, no_permission_information};
}

std::size_t base_filesystem::stream_size(file_handle&, std::error_code& ec) {
  ec = not_supported();
  return static_cast<std::size_t>(-1);
}

std::size_t base_filesystem::file_size(const path&, std::error_code& ec) {
  ec = not_supported();
  return static_cast<std::size_t>(-1);
}

path base_filesystem::read_symlink(const path&, std::error_code& ec) {
  ec = not_supported();
  return path();
}

bool base_filesystem::is_writable(const path&, std::error_code& ec) {
  ec = not_supported();
  return false;
}

std::unique_ptr<base_directory> base_filesystem::open_directory(const path&, std::error_code& ec) {
  ec = not_supported();
  return nullptr;
}

space_info base_filesystem::space(const path&, std::error_code& ec) {
  ec = not_supported();
  return space_info();
}

bool base_filesystem::create_sized_file(const path&, std::size_t, std::error_code& ec) {
  ec = not_supported();
  return false;
}

path base_filesystem::temp_directory_path(std::error_code& ec) {
  ec = not_supported();
  return path();
}

path base_filesystem::current_path(std::error_code& ec) {
  ec = not_supported();
  return path();
}

bool base_filesystem::set_current_path(const path&, std::error_code& ec) {
  ec = not_supported();
  return false;
}

path base_filesystem::absolute(const path&, std::error_code& ec) {
  ec = not_supported();
  return path();
}

bool base_filesystem::create_directory(const path&, std::error_code& ec) {
  ec = not_supported();
  return false;
}

bool base_filesystem::remove_directory(const path&, std::error_code& ec) {
  ec = not_supported();
  return false;
}

bool base_filesystem::rename(const path&, const path&, std::error_code& ec) {
  ec = not_supported();
  return false;
}

bool base_filesystem::reserved_operation_a(std::uintptr_t, std::uintptr_t, std::error_code& ec) {
  ec = not_supported();
  return false;
}

bool base_filesystem::copy_file(const path& from, const path& to, std::uint32_t, std::error_code& ec) {
  file_handle source = open_file(from, "rb", ec);
  if (source.stream == nullptr) {
    ensure_error_is_set(ec);
    return false;
  }

  std::error_code ignored;
  const path temporary = temporary_name_for(*this, from, to);
  // A name can reach the source in ways no comparison of names sees (other
  // capitals outside A-Z, a short 8.3 name, another drive mapped to the same
  // folder, a hard link), and opening it for writing would empty the source.
  // So a file of the temporary name is deleted first: the source is open now,
  // and Windows refuses to delete an open file, so when the temporary name is
  // the source the copy fails with that refusal and the source keeps its data.
  // A status that cannot be read is left to the open, as before.
  const file_status existing = symlink_status(temporary, ignored);
  if (!ignored && entry_exists(existing.type) && !remove_file(temporary, ec)) {
    ensure_error_is_set(ec);
    close_file(source, ignored);
    return false;
  }
  file_handle target = open_file(temporary, "wb", ec);
  if (target.stream == nullptr) {
    ensure_error_is_set(ec);
    close_file(source, ignored);
    return false;
  }

  // Each step is judged by its result, not by the code: read_file and
  // write_file leave the code untouched when they succeed.
  bool failed = false;
  std::string buffer;
  for (;;) {
    if (!read_file(source, buffer, copy_chunk_size, ec)) {
      failed = true;
      break;
    }
    if (buffer.empty()) break;
    if (!write_file(target, buffer.data(), buffer.size(), ec)) {
      failed = true;
      break;
    }
  }

  close_file(source, ignored);
  if (!failed) {
    failed = !close_file(target, ec);
  } else {
    close_file(target, ignored);
  }
  if (!failed) {
    if (rename(temporary, to, ec)) return true;
    failed = true;
  }

  ensure_error_is_set(ec);
  ignored.clear();
  const file_status leftover = symlink_status(temporary, ignored);
  if (!ignored && entry_exists(leftover.type)) remove_file(temporary, ignored);
  return false;
}

bool base_filesystem::reserved_operation_b(std::uintptr_t, std::uintptr_t, std::error_code& ec) {
  ec = not_supported();
  return false;
}

std::chrono::system_clock::time_point base_filesystem::last_write_time(const path&, std::error_code& ec) {
  ec = not_supported();
  return std::chrono::system_clock::time_point();
}

file_handle base_filesystem::open_file(const path&, const char*, std::error_code& ec) {
  ec = not_supported();
  return file_handle();
}

bool base_filesystem::close_file(file_handle&, std::error_code& ec) {
  ec = not_supported();
  return false;
}

bool base_filesystem::read_file(file_handle&, std::string&, std::size_t, std::error_code& ec) {
  ec = not_supported();
  return false;
}

bool base_filesystem::write_file(file_handle&, const void*, std::size_t, std::error_code& ec) {
  ec = not_supported();
  return false;
}

bool base_filesystem::seek_file(file_handle&, std::size_t, std::error_code& ec) {
  ec = not_supported();
  return false;
}

bool base_filesystem::remove_file(const path&, std::error_code& ec) {
  ec = not_supported();
  return false;
}

bool base_filesystem::create_directories(const path& p, std::error_code& ec) {
  path full = p;
  if (p.root.empty()) {
    path current = current_path(ec);
    if (ec) return false;
    full = current / p;
  }
  return create_missing_directories(*this, full.lexically_normal(), ec);
}

bool base_filesystem::remove_if_exists(const path& p, std::error_code& ec) {
  const file_status entry = symlink_status(p, ec);
  if (ec) return false;
  if (entry_exists(entry.type)) return remove_file(p, ec);
  ec.clear();
  return true;
}

bool create_missing_directories(base_filesystem& filesystem, const path& p, std::error_code& ec) {
  const file_status entry = filesystem.status(p, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return false;
  if (entry.type == file_type::directory) {
    ec.clear();
    return true;
  }
  if (!entry_exists(entry.type)) {
    if (p.parts.empty()) {
      ec = std::error_code(ENOENT, std::generic_category());
      return false;
    }
    if (!create_missing_directories(filesystem, p.parent_path(), ec)) return false;
    return filesystem.create_directory(p, ec);
  }
  ec = std::error_code(ENOTDIR, std::generic_category());
  return false;
}

}  // namespace quarvel::filesystem
