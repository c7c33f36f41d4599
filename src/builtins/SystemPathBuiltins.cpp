// The system-path, zip, server, host-name and message-box built-ins.
//
// Paths split by the rules of the C runtime's path splitter on both separators; the
// folder part is given only for a folder that exists (a relative one resolved against
// the engine's current directory). There are no short names here: an existing path is
// its own short and long form. Zip members are found by their names exactly as the
// unzipper shows them to scripts. A member that cannot be read whole gives the empty
// text or an empty byte array, never zeros as its content. Message boxes go through the
// host services: headless, they print '%s: %s' (caption, text) and answer at once.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/VMByteArray.h"
#include "engine/VMVector.h"
#include "engine/host/HostServices.h"
#include "platform/ComputerName.h"
#include "platform/LongPaths.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "runtime/archive/VMUnzipper.h"
#include "runtime/archive/VMZipper.h"
#include "runtime/print/VMTimeOutMsgBox.h"

namespace builtins::systempaths {

namespace {

// Counted in bytes of the std::string. HostNameOf cuts at this length, so two names that share
// their first 14 bytes give scripts the same text.
constexpr size_t kHostNameLimit = 14;

// Joining drive, dir, fname and ext in this order gives the input back byte for byte: the colon
// stays with the drive, the last separator with dir and the dot with ext. A part that is missing
// is empty.
struct SplitParts {
  std::string drive, dir, fname, ext;
};

// Purely textual, with no look at the disk. "C:\a.b\c.tar.gz" gives drive "C:", dir "\a.b\", fname
// "c.tar" and ext ".gz".
SplitParts SplitLikeTheRuntime(const std::string& path) {
  SplitParts p;
  size_t at = 0;
  // The character before the colon is not checked to be a letter. The size test comes first so
  // that path[1] is not read in a shorter text.
  if (path.size() >= 2 && path[1] == ':') {
    p.drive = path.substr(0, 2);
    at = 2;
  }
  size_t lastSep = std::string::npos;
  for (size_t i = at; i < path.size(); ++i) {
    if (hx::IsPathSeparator(path[i])) lastSep = i;
  }
  // Without a separator the name starts right after the drive: "C:file.txt" has an empty dir and
  // the name "file.txt". A path that ends in a separator has an empty name and extension.
  size_t nameStart = at;
  if (lastSep != std::string::npos) {
    p.dir = path.substr(at, lastSep - at + 1);
    nameStart = lastSep + 1;
  }
  std::string name = path.substr(nameStart);
  // The dot is sought in the name alone, so a dot in a folder name cannot start an extension. The
  // last one counts: ".profile" has an empty fname and ext ".profile", and "a." has ext ".".
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    p.fname = name;
  } else {
    p.fname = name.substr(0, dot);
    p.ext = name.substr(dot);
  }
  return p;
}

// The empty text is refused before ResolvePath, so that whatever it would resolve to cannot count
// as existing. Files and folders both pass, since the mode in st is not looked at.
bool PathExistsFor(VMVirtualOpSys& m, const std::string& path) {
  struct stat st;
  return !path.empty() && hx::PathStat(m.ResolvePath(path), &st) == 0;
}

// The shared frame of the one-path built-ins: it checks for a single string, hands it to part
// unresolved and returns what part gives. As part is a plain function pointer, the lambdas passed
// here cannot capture, which is why the machine comes to them as a parameter.
int OnePath(VMVirtualOpSys& m, int n, const char* name, std::string (*part)(VMVirtualOpSys&, const std::string&)) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  return call.ReturnText(part(m, call.Text(1)));
}

// The member of that name made current; false when there is none.
bool FindMember(VMUnzipper& unzipper, const char* name, VMUnzipFileInfo* info) {
  // The search is linear and compares names exactly, case included. With duplicate names the first
  // index wins, and later ones cannot be reached by name. On false, info may still hold the
  // details of a member that did not match.
  uint32_t count = unzipper.GetFileCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (unzipper.GetFileInfo(static_cast<int32_t>(i), *info) && info->sName == name) return true;
  }
  return false;
}

// The whole member, or false when it cannot be read whole.
bool ReadMember(VMUnzipper& unzipper, const char* name, std::string* data) {
  VMUnzipFileInfo info;
  // The order matters: ReadCurrentFileData takes no name and relies on FindMember having made the
  // member current. On false the callers clear data, so nothing left in it reaches a script.
  return FindMember(unzipper, name, &info) && unzipper.ReadCurrentFileData(*data) == VMUnzipper::kReadOk;
}

// The numbers are the Windows message-box button codes. Matching is exact, and a text not listed,
// the empty one included, gives 0, a lone OK button.
uint32_t ButtonsStyle(const std::string& text) {
  if (text == "AbortRetryIgnore") return 2;
  if (text == "OKCancel") return 1;
  if (text == "RetryCancel") return 5;
  if (text == "YesNo") return 4;
  if (text == "YesNoCancel") return 3;
  return 0;
}

// These values lie above the button codes 0 to 5, so the two can be joined with OR without
// touching: "YesNo" with "Question" is 4 | 0x20 = 0x24. An unlisted text gives 0x40, the
// information icon.
uint32_t IconStyle(const std::string& text) {
  if (text == "Stop") return 0x10;
  if (text == "Warning") return 0x30;
  if (text == "Question") return 0x20;
  return 0x40;
}

// Turns a button's name into the Windows answer code for TimeoutMessageBox. "Yes" has no test of
// its own: it gets 6 from the last line, as does every text not listed.
int AnswerCode(const std::string& text) {
  if (text == "Abort") return 3;
  if (text == "Cancel") return 2;
  if (text == "Ignore") return 5;
  if (text == "No") return 7;
  if (text == "Ok") return 1;
  if (text == "Retry") return 4;
  return 6;
}

}  // namespace

int SysGetTempDir(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetTempDir");
  call.CheckCount(0);
  std::string folder = hx::TempFolder();
  // Scripts can append a file name directly: "/tmp" becomes "/tmp/", and "/tmp/" stays as it is.
  // The empty test must come first because back() on an empty string is undefined; an empty folder
  // becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return call.ReturnText(folder);
}

int SysGetSystemDir(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetSystemDir");
  call.CheckCount(0);
  return call.ReturnText(hx::WindowsSystemFolder());
}

int SysGetTempFileName(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetTempFileName");
  call.CheckCount(0);
  std::string path;
  int fd = hx::CreateTempFile("TMP", &path);
  if (fd < 0) return call.ReturnText("", 0);
  // The script gets a path, not a descriptor, so an open one would leak with every call. Closing
  // does not delete the file, and nothing here removes it later. On failure there is no descriptor
  // to close and the answer is the empty text.
  close(fd);
  return call.ReturnText(path);
}

int SplitPathForFileName(VMVirtualOpSys& m, int n) {
  return OnePath(m, n, "SplitPathForFileName",
                 [](VMVirtualOpSys&, const std::string& p) { return SplitLikeTheRuntime(p).fname; });
}

int SplitPathForExtPart(VMVirtualOpSys& m, int n) {
  return OnePath(m, n, "SplitPathForExtPart",
                 [](VMVirtualOpSys&, const std::string& p) { return SplitLikeTheRuntime(p).ext; });
}

int SplitPathForDriveName(VMVirtualOpSys& m, int n) {
  return OnePath(m, n, "SplitPathForDriveName",
                 [](VMVirtualOpSys&, const std::string& p) { return SplitLikeTheRuntime(p).drive; });
}

int SplitPathForPathPart(VMVirtualOpSys& m, int n) {
  // The folder is tested in its resolved form but returned as written, with its last separator. A
  // bare "report.txt" has an empty dir and so gives the empty text, not the current directory.
  return OnePath(m, n, "SplitPathForPathPart", [](VMVirtualOpSys& machine, const std::string& p) {
    std::string dir = SplitLikeTheRuntime(p).dir;
    return PathExistsFor(machine, dir) ? dir : std::string();
  });
}

int GetAsShortPath(VMVirtualOpSys& m, int n) {
  // The text comes back as the script wrote it, not resolved; a path that does not exist gives the
  // empty text.
  return OnePath(m, n, "GetAsShortPath", [](VMVirtualOpSys& machine, const std::string& p) {
    return PathExistsFor(machine, p) ? p : std::string();
  });
}

int GetAsLongPath(VMVirtualOpSys& m, int n) {
  return OnePath(m, n, "GetAsLongPath", [](VMVirtualOpSys& machine, const std::string& p) {
    return PathExistsFor(machine, p) ? p : std::string();
  });
}

// ---- zip ---------------------------------------------------------------------------------

int ZipFileLoad(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "OpenZipFile");
  call.CheckCount(2);
  call.CheckType(2, DT_STRING);
  std::string archive = m.ResolvePath(call.Text(2));
  // The first argument may be of two types, so it is the one left out of the CheckType calls. Its
  // type picks the class: a maker is opened for writing members, and everything else goes to
  // Object as an unzipper. What Open reports is not passed on; the script gets true either way.
  if (call.Arg(1).v_type == DT_ZIPMAKER) {
    call.Object<VMZipper>(1, DT_ZIPMAKER).Open(archive.c_str(), nullptr, false);
  } else {
    call.Object<VMUnzipper>(1, DT_UNZIPPER).Open(archive.c_str());
  }
  return call.ReturnBool(true);
}

int ZipFileClose(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ZipFileClose");
  call.CheckCount(1);
  // The same choice by type as in ZipFileLoad, so one built-in closes both kinds.
  if (call.Arg(1).v_type == DT_ZIPMAKER) {
    call.Object<VMZipper>(1, DT_ZIPMAKER).Close();
  } else {
    call.Object<VMUnzipper>(1, DT_UNZIPPER).Close();
  }
  return call.ReturnBool(true);
}

int UnZipExtractAll(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ExtractAllFromZipFile");
  call.CheckCount(3);
  VMUnzipper& unzipper = call.Object<VMUnzipper>(1, DT_UNZIPPER);
  call.CheckType(2, DT_STRING);
  call.CheckType(3, DT_BYTE);
  // The target folder is resolved like other script paths, and a nonzero BYTE turns the flag on.
  // The answer does not depend on how the extraction went.
  unzipper.ExtractAll(m.ResolvePath(call.Text(2)).c_str(), call.Arg(3).v.bValue != 0);
  return call.ReturnBool(true);
}

int UnZipExtractFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "UnZipExtractFile");
  call.CheckCount(4);
  VMUnzipper& unzipper = call.Object<VMUnzipper>(1, DT_UNZIPPER);
  call.CheckType(2, DT_STRING);
  call.CheckType(3, DT_STRING);
  call.CheckType(4, DT_BYTE);
  VMUnzipFileInfo info;
  // FindMember must run first, because ExtractCurrentFile works on the current member. When the
  // name is not found nothing is extracted and the answer is still true; UnZipDoesContain is the
  // call that tells the two cases apart.
  if (FindMember(unzipper, call.Text(2), &info))
    unzipper.ExtractCurrentFile(m.ResolvePath(call.Text(3)).c_str(), call.Arg(4).v.bValue != 0);
  return call.ReturnBool(true);
}

int UnZipDoesContain(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DoesZipContainFile");
  call.CheckCount(2);
  VMUnzipper& unzipper = call.Object<VMUnzipper>(1, DT_UNZIPPER);
  call.CheckType(2, DT_STRING);
  VMUnzipFileInfo info;
  // The search has a side effect: a member that is found becomes the unzipper's current one.
  return call.ReturnBool(FindMember(unzipper, call.Text(2), &info));
}

int UnZipGetFileCount(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetZipFileFileCount");
  call.CheckCount(1);
  VMUnzipper& unzipper = call.Object<VMUnzipper>(1, DT_UNZIPPER);
  return call.ReturnInteger(static_cast<int32_t>(unzipper.GetFileCount()));
}

int UnZipGetFileToString(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "UnzipFileToString");
  call.CheckCount(2);
  VMUnzipper& unzipper = call.Object<VMUnzipper>(1, DT_UNZIPPER);
  call.CheckType(2, DT_STRING);
  std::string data;
  if (!ReadMember(unzipper, call.Text(2), &data)) data.clear();
  // The length is measured with strlen, so the text ends at the first zero byte: a member holding
  // "ab", a zero and "cd" gives "ab". UnZipGetFileToByteArray keeps all the bytes.
  return call.ReturnText(data.c_str(), strlen(data.c_str()));
}

int UnZipGetFileToByteArray(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "UnzipFileToByteArray");
  call.CheckCount(2);
  VMUnzipper& unzipper = call.Object<VMUnzipper>(1, DT_UNZIPPER);
  call.CheckType(2, DT_STRING);
  std::string data;
  // The array's length is an int, so 0x7FFFFFFF bytes is the most it can take; a larger member
  // would turn negative in the cast below. It is treated like an unreadable one and gives an empty
  // array.
  if (!ReadMember(unzipper, call.Text(2), &data) || data.size() > 0x7FFFFFFFu) data.clear();
  auto* bytes = data.empty() ? new VMByteArray()
                             : new VMByteArray(reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<int>(data.size()));
  // The object goes into the result cell here, so the function ends with Done instead of one of
  // the Return calls, and does not delete it.
  m.AdoptRecordedObject(call.Result(), DT_BYTEARRAY, bytes);
  return call.Done();
}

int UnZipGetFileList(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "HandlerGetFileListFromZipFile");
  call.CheckCount(1);
  VMUnzipper& unzipper = call.Object<VMUnzipper>(1, DT_UNZIPPER);
  auto* vector = new VMVector;
  uint32_t count = unzipper.GetFileCount();
  for (uint32_t i = 0; i < count; ++i) {
    VMUnzipFileInfo info;
    // An entry whose details cannot be read is skipped, so the list can be shorter than the file
    // count and its positions need not match the archive's indexes. Duplicate names appear as
    // often as they occur.
    if (!unzipper.GetFileInfo(static_cast<int32_t>(i), info)) continue;
    VMValueCell name;
    name.MakeString(m.NewStringFromText(info.sName.c_str()));
    vector->AddItem(name);
  }
  m.AdoptRecordedObject(call.Result(), DT_USERVECTOR, vector);
  return call.Done();
}

namespace {

// The three ZipMaker built-ins: the maker, a path of a file or folder here, then a BYTE
// or a text; the operation's success.
int ZipMakerCall(VMVirtualOpSys& m, int n, const char* name, int32_t thirdType,
                 bool (*operation)(VMZipper&, const std::string&, const VMValueCell&)) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(3);
  VMZipper& zipper = call.Object<VMZipper>(1, DT_ZIPMAKER);
  call.CheckType(2, DT_STRING);
  // The type must be checked before the operation runs, since the operations read the cell as a
  // BYTE or a text without testing it again.
  call.CheckType(3, thirdType);
  return call.ReturnBool(operation(zipper, m.ResolvePath(call.Text(2)), call.Arg(3)));
}

}  // namespace

int ZipMakerAddFile(VMVirtualOpSys& m, int n) {
  return ZipMakerCall(m, n, "AddFileToZip", DT_BYTE, [](VMZipper& z, const std::string& path, const VMValueCell& v) {
    return z.AddFile(path.c_str(), v.v.bValue != 0);
  });
}

int ZipMakerAddFolder(VMVirtualOpSys& m, int n) {
  return ZipMakerCall(m, n, "AddFolderToZip", DT_BYTE, [](VMZipper& z, const std::string& path, const VMValueCell& v) {
    return z.AddFolder(path.c_str(), v.v.bValue != 0);
  });
}

int PutFileInZipAtPath(VMVirtualOpSys& m, int n) {
  return ZipMakerCall(m, n, "PutFileInZipAtPath", DT_STRING,
                      [](VMZipper& z, const std::string& path, const VMValueCell& v) {
                        // A cell without text is passed as "", so PutFileAtPath does not get a
                        // null pointer. This text is handed over as written; ZipMakerCall resolves
                        // the second argument alone.
                        return z.PutFileAtPath(path.c_str(), v.GetStringText() ? v.GetStringText() : "");
                      });
}

// ---- servers, host name, message boxes --------------------------------------------------

int EnumerateServers(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "EnumerateServers");
  call.CheckCount(1);
  // The integer must be given and of the right type, but its value is not used.
  call.CheckType(1, DT_INTEGER);
  // No domain browsing here: the list is always empty.
  m.AdoptRecordedObject(call.Result(), DT_USERVECTOR, new VMVector);
  return call.Done();
}

// A shorter name comes back whole, as substr stops at the end: "WORKSTATION-0042" becomes
// "WORKSTATION-00".
std::string HostNameOf(const std::string& name) { return name.substr(0, kHostNameLimit); }

int GetHostName(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetHostName");
  call.CheckCount(0);
  return call.ReturnText(HostNameOf(hx::LocalComputerName()));
}

int MessageBox(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "MessageBox");
  call.CheckCount(4);
  for (int k = 1; k <= 4; ++k) call.CheckType(k, DT_STRING);
  // The last two texts choose buttons and icon; unknown ones fall back to the OK button and the
  // information icon instead of failing.
  uint32_t style = ButtonsStyle(call.Text(3)) | IconStyle(call.Text(4));
  return call.ReturnInteger(hx::Host().MessageBox(call.Text(1), call.Text(2), style));
}

int TimeoutMessageBox(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "TimeoutMessageBox");
  call.CheckCount(6);
  for (int k = 1; k <= 5; ++k) call.CheckType(k, DT_STRING);
  call.CheckType(6, DT_INTEGER);
  uint32_t style = ButtonsStyle(call.Text(3)) | IconStyle(call.Text(4));
  // The fifth text names an answer and reaches the box as its code, for example "No" as 7. It is
  // not compared with the buttons chosen by the third. The sixth argument is passed on as it is,
  // zero and negative values included.
  VMTimeOutMsgBox box(call.Text(1), call.Text(2), style, AnswerCode(call.Text(5)), call.Arg(6).v.iValue);
  return call.ReturnInteger(box.DoModal());
}

}  // namespace builtins::systempaths
