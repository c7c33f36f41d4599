#pragma once
// Ini (profile) files as the Windows profile functions read and write them, and the
// Windows folder stand-in where a bare ini name lives.
//
// Sections and keys match case-insensitively and keep their case. Every line the write
// does not change (comments, blank lines, other sections, other keys) is kept byte for
// byte; lines written anew end with "\r\n"; either line end is read. A read drops blanks
// around key and value and one pair of enclosing single or double quotes.
//
// A write is a read-modify-write under an exclusive flock on '<name>.lock' beside the
// file (each writer opens it itself, so threads exclude each other as processes do),
// written to a new file made in the same folder and renamed over the old one: readers
// see the old file or the new one, concurrent writers lose nothing. The new file keeps
// the old one's mode; a symbolic link is followed and its target replaced.
#include <string>

namespace hx {

// The Windows folder stand-in: $HX_WINDOWS_FOLDER, else 'windows' in the folder of the
// registry store (RegistryStore::StorePath: $XDG_DATA_HOME/halvex by default).
std::string WindowsFolder();
// Its 'system' sub-folder.
std::string WindowsSystemFolder();

// The key's value, or fallback when the file, the section or the key is missing.
std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& path);
// The section's lines as "k=v\0k=v\0\0" (blank and comment lines left out); *count gets
// the number of characters before the final zero. Empty ("\0", count 0) when missing.
std::string GetPrivateProfileSection(const std::string& section, const std::string& path, size_t* count);
// Sets the key; a null value removes the key, a null key removes the whole section. A
// key written to a missing section adds the section at the end. False (last error set)
// when the file cannot be read or replaced.
bool WritePrivateProfileString(const std::string& section, const char* key, const char* value,
                               const std::string& path);

}  // namespace hx
