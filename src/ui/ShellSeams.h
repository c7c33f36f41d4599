#pragma once
// The seams between the custom controls and the desktop: common dialogs, the installed
// fonts, the screen's resolution and opening a link. Each is an interface with a real
// implementation over Qt and a setter through which tests put a fake in its place (null
// puts the real one back). GUI thread.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/Color.h"
#include "gdi/GdiObjects.h"

class QWidget;

// Flags of the file dialogs and of the folder browser, with the system's values.
enum : uint32_t {
  OFN_READONLY = 0x1,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_NOCHANGEDIR = 0x8,
  OFN_ALLOWMULTISELECT = 0x200,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_CREATEPROMPT = 0x2000,
  OFN_EXPLORER = 0x80000,
};
enum : uint32_t {
  BIF_RETURNONLYFSDIRS = 0x1,
  BIF_DONTGOBELOWDOMAIN = 0x2,
  BIF_EDITBOX = 0x10,
  BIF_NEWDIALOGSTYLE = 0x40,
};
// Flags of the colour dialog.
enum : uint32_t { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_PREVENTFULLOPEN = 0x4, CC_ANYCOLOR = 0x100 };

namespace hx::ui {

// A "Desc|*.a;*.b|Other|*.*||" filter as Qt's name filters: "Desc (*.a *.b)", with "*.*"
// written "*".
QStringList ConvertFileFilter(const std::string& filter);

class IShellDialogs {
 public:
  virtual ~IShellDialogs() = default;
  // true and the chosen colour on OK.
  virtual bool ChooseColor(QWidget* parent, COLORREF initial, uint32_t flags, COLORREF* chosen) = 0;
  // One file, or several with OFN_ALLOWMULTISELECT; true and the paths on OK.
  virtual bool OpenFiles(QWidget* parent, const std::string& title, const std::string& initial,
                         const std::string& filter, uint32_t flags, std::vector<std::string>* paths) = 0;
  // A file to save to; a name without a suffix gets the default suffix (when one is given).
  virtual bool SaveFile(QWidget* parent, const std::string& title, const std::string& initial,
                        const std::string& filter, const std::string& defaultSuffix, uint32_t flags,
                        std::string* path) = 0;
  virtual bool ChooseFolder(QWidget* parent, const std::string& title, const std::string& initial, uint32_t flags,
                            std::string* path) = 0;
};
IShellDialogs& ShellDialogs();
void SetShellDialogs(IShellDialogs* dialogs);

// Font type bits of the catalog, with the system's values.
enum : uint32_t { RASTER_FONTTYPE = 0x1, DEVICE_FONTTYPE = 0x2, TRUETYPE_FONTTYPE = 0x4 };

struct FontFamilyEntry {
  LOGFONT lf{};        // the face at its default size
  uint32_t uType = 0;  // TRUETYPE_FONTTYPE for smoothly scalable faces, RASTER_FONTTYPE else
  std::string sFamily;  // the whole name, which may be longer than the face field holds
};
struct FontStyleEntry {
  std::string sName;  // Qt's style name ("Bold Italic")
  int32_t iWeight = 400;
  bool bItalic = false;
};

// A size of a face that does not scale, as its text metrics give it.
struct FontRasterCell {
  int32_t tmHeight = 0;
  int32_t tmInternalLeading = 0;
};

class IFontCatalog {
 public:
  virtual ~IFontCatalog() = default;
  virtual std::vector<FontFamilyEntry> Families() = 0;
  virtual std::vector<FontStyleEntry> Styles(const std::string& family) = 0;
  // The point sizes of a face that does not scale; empty for a scalable one.
  virtual std::vector<int32_t> RasterSizes(const std::string& family) = 0;
  // The cells of those sizes; by default each point size at the screen's resolution with
  // no internal leading.
  virtual std::vector<FontRasterCell> RasterCells(const std::string& family);
};
IFontCatalog& FontCatalog();
void SetFontCatalog(IFontCatalog* catalog);

// The screen's logical pixels per inch (vertical); a test value when one is set (0 clears).
int32_t ScreenLogPixelsY();
void SetScreenLogPixelsY(int32_t dpi);

// What starts the desktop's opener on one URL; the real one spawns xdg-open with the URL
// as its one argument (no shell).
class IDesktopOpener {
 public:
  virtual ~IDesktopOpener() = default;
  virtual bool Open(const std::string& url) = 0;
};
void SetDesktopOpener(IDesktopOpener* opener);

// Opens a link the user gave, read as QUrl::fromUserInput reads it. Only http, https and
// mailto URLs and file URLs of existing regular files that are neither executable nor
// desktop launchers are passed on; anything else gives false (a link must never run a
// program).
bool OpenUrl(const std::string& text);

}  // namespace hx::ui
