#pragma once
// Path helpers shared by the directory-tree objects. Paths are POSIX: '/' separates (a
// trailing '\\' counts as a separator too); a path of any length works.
#include <cstdint>
#include <string>

#include "engine/VMString.h"

// Appends the separator unless the text is empty or ends with one; returns the length
// when it already ended with one, else 0.
int AddTrailingBackslash(std::string& text);
// Cuts the text at its last separator at an index above 0.
void StripLastComponent(std::string& text);
// A folder (reached through links).
bool IsDirectory(const char* path);
// The two parts with exactly one separator between them.
std::string JoinTreePath(const std::string& folder, const std::string& name);

// "%lu" with a comma before every group of three digits from the right.
void FormatThousands(VMString& out, uint64_t value);

// Windows-style wildcards: '*' any run of characters, '?' any one; "*.*" and "*" match
// every name. Case-sensitive, as POSIX names are.
bool MatchesMask(const char* mask, const char* name);

// Copies a file over the target. A failure is shown in two message boxes titled
// "Lumbrin": "Error: '%d' was returned from the system" and the system's text.
bool CopyFileWithReport(const char* source, const char* target);
// The same, for the tree copier: the source is never a link followed and the target must
// not exist.
bool CopyFileWithReport(const char* source, const char* target, bool overwrite, bool noFollowSource);

// 1 when every folder of the absolute path exists or was made; 0 for a relative path or
// a part that can be neither entered nor made; 2 for a part made that cannot be entered.
int CreateDirectoryChainCoded(const char* path);

// The path with links and "." and ".." resolved as far as it exists, the rest appended.
std::string CanonicalTreePath(const std::string& path);
// child is parent or lies below it.
bool IsInsideTree(const std::string& child, const std::string& parent);
