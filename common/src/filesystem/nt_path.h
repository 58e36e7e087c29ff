#pragma once
// Rewriting the NT form of a link target ("\??\C:\dir", "\??\UNC\server\share")
// into the Win32 form that the path parser reads. Pure apart from its
// diagnostic line on std::wcerr.

#include <string>

namespace quarvel::filesystem {

// Rewrites target in place:
//  - "\??\" or "\\?\" followed by a drive letter and ':' loses the prefix;
//  - either prefix followed by "UNC\" (any case) becomes two backslashes;
//  - an empty or relative text (not starting with a backslash) is unchanged.
// False, target unchanged, for anything else: another absolute NT path (a
// device path; it is also reported on std::wcerr), a prefix with fewer than
// two characters after it, or a volume given by its identifier.
bool normalize_nt_path(std::wstring& target);

// Writes one diagnostic line to std::wcerr and flushes it. A text the stream
// cannot encode fails the stream part way; the state is cleared before the
// line end and again at the end, so the line is still ended and std::wcerr
// stays usable for the rest of the process.
void write_diagnostic_line(const wchar_t* label, const std::wstring& text);

}  // namespace quarvel::filesystem
