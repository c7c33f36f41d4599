#pragma once
// The version-information texts of a library file, used to describe a connected driver.
//
// Linux libraries carry no version resource: what can be known is read from the file
// itself. OriginalFilename is the name of the file a path finally leads to (links
// followed), InternalName the name as given, and FileVersion and ProductVersion the
// version that the real file's name carries ("libx.so.1.2.3" or "libx-0.9998.so").
// ProductName is the library's name without "lib", version and ".so". The other texts
// stay empty. A file that does not exist leaves every text empty.
#include "engine/VMString.h"

class VMFileVersionInfo {
 public:
  VMFileVersionInfo() = default;
  // A loaded module, given by any address inside it (null: everything empty).
  explicit VMFileVersionInfo(const void* moduleAddress);
  explicit VMFileVersionInfo(const char* fileName);

  // The loaded library whose file name is name or "lib" + name (null path: not loaded).
  static VMFileVersionInfo FromLoadedLibrary(const char* name);

  VMString Reserved;  // always empty
  VMString FileVersion;
  VMString ProductVersion;
  VMString ProductName;
  VMString CompanyName;
  VMString FileDescription;
  VMString LegalCopyright;
  VMString LegalTrademarks;
  VMString InternalName;
  VMString OriginalFilename;
  VMString Comments;
  VMString PrivateBuild;
  VMString SpecialBuild;

 private:
  void ReadFile(const char* fileName);
};
