// The updater exe as Windows loads it: 32-bit x86, console subsystem, the
// manifest that keeps Windows from asking for administrator rights, and no
// DLL beside Windows' own (the exe is copied around on its own).

#include "filesystem/windows_prelude.h"

#include "harness/test_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

using namespace tidewell::test;

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The exe's bytes, with its headers found by hand, so that the test does not
// depend on the loader of the system it runs on.
class ExeImage {
 public:
  explicit ExeImage(const std::wstring& file) : bytes_(readSharedFile(file)) {}

  const IMAGE_NT_HEADERS32* headers() const {
    if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return nullptr;
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes_.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew + sizeof(IMAGE_NT_HEADERS32) > bytes_.size())
      return nullptr;
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes_.data() + dos->e_lfanew);
    return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
  }

  // The file offset of a virtual address, through the section table.
  const char* at(DWORD rva) const {
    const IMAGE_NT_HEADERS32* nt = headers();
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
      if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->Misc.VirtualSize) {
        size_t offset = rva - section->VirtualAddress + section->PointerToRawData;
        return offset < bytes_.size() ? bytes_.data() + offset : nullptr;
      }
    }
    return nullptr;
  }

  std::set<std::string> importedDlls() const {
    std::set<std::string> dlls;
    const IMAGE_DATA_DIRECTORY& directory = headers()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(directory.VirtualAddress));
    for (; entry != nullptr && entry->Name != 0; ++entry) {
      const char* name = at(entry->Name);
      if (name != nullptr) dlls.insert(lowered(name));
    }
    return dlls;
  }

 private:
  std::string bytes_;
};

TEST(UpdaterExe, IsA32BitConsoleProgram) {
  ExeImage image(updaterExe());
  const IMAGE_NT_HEADERS32* nt = image.headers();
  ASSERT_NE(nt, nullptr) << "not a PE image";
  EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI);
}

TEST(UpdaterExe, NeedsNoDllBesideWindowsOwn) {
  ExeImage image(updaterExe());
  ASSERT_NE(image.headers(), nullptr);
  const std::set<std::string> windowsDlls = {"kernel32.dll", "user32.dll", "shell32.dll",  "advapi32.dll",
                                             "msvcrt.dll",   "ole32.dll",  "shlwapi.dll", "ws2_32.dll"};
  std::set<std::string> imported = image.importedDlls();
  EXPECT_FALSE(imported.empty());
  for (const std::string& dll : imported) EXPECT_EQ(windowsDlls.count(dll), 1u) << "imports " << dll;
}

TEST(UpdaterExe, ManifestRunsItAsTheInvokingUser) {
  HMODULE module = LoadLibraryExW(updaterExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << GetLastError();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(resource, nullptr) << "no manifest resource";
  HGLOBAL loaded = LoadResource(module, resource);
  std::string manifest(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, resource));
  FreeLibrary(module);
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos)
      << manifest;
}

}  // namespace
