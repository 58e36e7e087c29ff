// The algorithms of the interface itself, over a class that overrides nothing
// and over a small in-memory folder tree.

#include "filesystem/base_filesystem.h"
#include "filesystem/windows_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <vector>

namespace quarvel::filesystem {
namespace {

// That this class can be instantiated at all shows the interface has no pure virtual function, and
// each call on it lands in the base body.
class overrides_nothing : public base_filesystem {};

// An error_code comparison covers value and category, so the base bodies have to report this in
// the generic category; the same condition in another category would fail.
const std::error_code not_supported = std::make_error_code(std::errc::not_supported);

TEST(BaseFilesystem, EveryBaseBodyAnswersNotSupportedWithItsNeutralValue) {
  overrides_nothing filesystem;
  const path somewhere = path::from_native_string("C:\\a");
  std::error_code ec;
  file_handle handle;
  std::string buffer;

  EXPECT_FALSE(filesystem.exists(somewhere, ec));
  EXPECT_EQ(ec, not_supported);
  // Without clearing between the calls, a body that forgot to set the error would pass on the
  // value left by the one before.
  ec.clear();
  const file_status status = filesystem.status(somewhere, ec);
  EXPECT_EQ(status.type, file_type::status_error);
  EXPECT_EQ(status.permissions, 0xFFFFu);
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_EQ(filesystem.symlink_status(somewhere, ec).type, file_type::status_error);
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  // The cast wraps to the largest std::size_t. Zero could not mark a failure, because an empty
  // file really has that size.
  EXPECT_EQ(filesystem.stream_size(handle, ec), static_cast<std::size_t>(-1));
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_EQ(filesystem.file_size(somewhere, ec), static_cast<std::size_t>(-1));
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_EQ(filesystem.open_directory(somewhere, ec), nullptr);
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  const space_info space = filesystem.space(somewhere, ec);
  EXPECT_FALSE(space.valid);
  EXPECT_EQ(space.capacity + space.free + space.available, 0u);
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_TRUE(filesystem.current_path(ec).parts.empty());
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  // A count of zero is also a real time, the clock's epoch, so a caller can tell failure from
  // success only by the error code.
  EXPECT_EQ(filesystem.last_write_time(somewhere, ec).time_since_epoch().count(), 0);
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_EQ(filesystem.open_file(somewhere, "rb", ec).stream, nullptr);
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_FALSE(filesystem.read_file(handle, buffer, 1, ec));
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_FALSE(filesystem.reserved_operation_a(1, 2, ec));
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_FALSE(filesystem.reserved_operation_b(1, 2, ec));
  EXPECT_EQ(ec, not_supported);
}

// These operations return just a bool, so the error has to reach the caller unchanged. The
// relative `logs\x` also depends on current_path, which fails here too.
TEST(BaseFilesystem, AlgorithmsOfAClassThatOverridesNothingReportNotSupported) {
  overrides_nothing filesystem;
  std::error_code ec;
  EXPECT_FALSE(filesystem.copy_file(path::from_native_string("C:\\a"), path::from_native_string("C:\\b"), 0, ec));
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_FALSE(filesystem.create_directories(path::from_native_string("logs\\x"), ec));
  EXPECT_EQ(ec, not_supported);
  ec.clear();
  EXPECT_FALSE(filesystem.remove_if_exists(path::from_native_string("C:\\a"), ec));
  EXPECT_EQ(ec, not_supported);
}

// Folders and files by their native text, as a Windows volume would keep them.
class in_memory_tree : public base_filesystem {
 public:
  // Keys must be spelled exactly as native_string() writes them: a drive root is `C:`, not `C:\`,
  // and upper and lower case differ.
  std::map<std::string, file_type> entries;
  std::vector<std::string> created;
  std::vector<std::string> removed;
  std::string current = "C:\\work";

  file_status status(const path& p, std::error_code& ec) override {
    ec.clear();
    const auto found = entries.find(p.native_string());
    // A missing entry is a successful answer with type not_found and a clear error, so callers
    // have to look at the type and not at the error code.
    return {found == entries.end() ? file_type::not_found : found->second, no_permission_information};
  }
  file_status symlink_status(const path& p, std::error_code& ec) override { return status(p, ec); }
  path current_path(std::error_code& ec) override {
    ec.clear();
    return path::from_native_string(current);
  }
  // Neither the parent nor an existing entry is checked, so a wrong order would succeed here; it
  // shows up only in the recorded list. The new entry makes later status calls see the folder.
  bool create_directory(const path& p, std::error_code& ec) override {
    ec.clear();
    created.push_back(p.native_string());
    entries[p.native_string()] = file_type::directory;
    return true;
  }
  // Succeeds for a missing name as well, so a needless call can be noticed only through the
  // removed list.
  bool remove_file(const path& p, std::error_code& ec) override {
    ec.clear();
    removed.push_back(p.native_string());
    entries.erase(p.native_string());
    return true;
  }
};

TEST(CreateDirectories, CreatesTheMissingFoldersOutermostFirst) {
  struct row {
    const char* name;
    const char* input;
    std::vector<std::string> existing;
    std::vector<std::string> expected;
  };
  // In the `..` row the path becomes `C:\work\a\..\b` and is resolved before anything is created,
  // so no folder `a` appears. In the share row `\\server` is absent from the tree, yet it is
  // neither required nor created.
  const std::vector<row> rows = {
      {"only the top exists", "C:\\a\\b\\c", {"C:", "C:\\a"}, {"C:\\a\\b", "C:\\a\\b\\c"}},
      {"everything exists", "C:\\a", {"C:", "C:\\a"}, {}},
      {"relative, from the current folder", "logs\\x", {"C:", "C:\\work"}, {"C:\\work\\logs", "C:\\work\\logs\\x"}},
      {"relative with a .. part", "a\\..\\b", {"C:", "C:\\work"}, {"C:\\work\\b"}},
      {"unc share", "\\\\server\\share\\d", {"\\\\server\\share"}, {"\\\\server\\share\\d"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    in_memory_tree tree;
    for (const std::string& folder : r.existing) tree.entries[folder] = file_type::directory;
    // Starting with an error proves that success clears it.
    std::error_code ec = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(tree.create_directories(path::from_native_string(r.input), ec));
    EXPECT_FALSE(ec);
    // A cleared error_code has value 0 in the system category; a zero in the generic category
    // would also count as no error but fails here.
    EXPECT_EQ(ec.category(), std::system_category());
    EXPECT_EQ(tree.created, r.expected);
  }
}

// The obstacle has to be found before the first creation, so that a failed call leaves no folders
// behind.
TEST(CreateDirectories, AFileOnTheWayGivesNotADirectory) {
  in_memory_tree tree;
  tree.entries["C:"] = file_type::directory;
  tree.entries["C:\\a"] = file_type::regular;
  std::error_code ec;
  EXPECT_FALSE(tree.create_directories(path::from_native_string("C:\\a\\b"), ec));
  EXPECT_EQ(ec, std::error_code(ENOTDIR, std::generic_category()));
  EXPECT_TRUE(tree.created.empty());
}

// The tree is empty, so not even the root `Q:` exists. It must be reported as missing and not
// passed to create_directory, which would accept it in this tree.
TEST(CreateDirectories, AMissingRootGivesNoSuchFile) {
  in_memory_tree tree;
  std::error_code ec;
  EXPECT_FALSE(tree.create_directories(path::from_native_string("Q:\\x"), ec));
  EXPECT_EQ(ec, std::error_code(ENOENT, std::generic_category()));
  EXPECT_TRUE(tree.created.empty());
}

// The result means that nothing failed, not that something was removed: a missing file gives true
// and a clear error.
TEST(RemoveIfExists, RemovesOnlyWhatIsThere) {
  in_memory_tree tree;
  tree.entries["C:\\a"] = file_type::regular;
  std::error_code ec = std::make_error_code(std::errc::io_error);
  EXPECT_TRUE(tree.remove_if_exists(path::from_native_string("C:\\missing"), ec));
  EXPECT_FALSE(ec);
  EXPECT_TRUE(tree.removed.empty());
  EXPECT_TRUE(tree.remove_if_exists(path::from_native_string("C:\\a"), ec));
  EXPECT_EQ(tree.removed, std::vector<std::string>{"C:\\a"});
}

TEST(ErrorCodes, ARunTimeFailureThatLeftErrnoAtZeroIsStillAFailure) {
  // An error_code with value 0 reads as success, so errno_error turns 0 into EIO; a real errno
  // value such as ENOSPC passes through unchanged.
  EXPECT_EQ(detail::errno_error(0), std::error_code(EIO, std::generic_category()));
  EXPECT_EQ(detail::errno_error(ENOSPC), std::error_code(ENOSPC, std::generic_category()));
}

}  // namespace
}  // namespace quarvel::filesystem
