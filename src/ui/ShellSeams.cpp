/*
 * Gives the custom controls their file and colour dialogs, font lists, screen resolution and link
 * opening. Each service is reached through a function that returns the replacement set by its
 * setter, or else a Qt-backed object built on first use. Font sizes in pixels depend on
 * ScreenLogPixelsY, so a test resolution changes the catalog's results too. OpenUrl decides by
 * scheme and file type whether a link may be passed on, and only then calls the opener. The
 * replacements are plain globals without locking, so setters and users belong on the same thread.
 */
#include "ui/ShellSeams.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "gdi/Geometry.h"
#include "ui/DrawShim.h"

extern char** environ;

namespace hx::ui {

namespace {

// The length is passed along, so the text need not end at the first NUL byte.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

class CQtShellDialogs : public IShellDialogs {
 public:
  bool ChooseColor(QWidget* parent, COLORREF initial, uint32_t, COLORREF* chosen) override {
    const QColor color = QColorDialog::getColor(ColorRefToQColor(initial), parent);
    // Cancelling the dialog yields an invalid colour; *chosen is then left untouched.
    if (!color.isValid()) return false;
    if (chosen) *chosen = QColorToColorRef(color);
    return true;
  }
  bool OpenFiles(QWidget* parent, const std::string& title, const std::string& initial, const std::string& filter,
                 uint32_t flags, std::vector<std::string>* paths) override {
    QFileDialog dialog(parent, Q(title), Q(initial));
    dialog.setNameFilters(ConvertFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Multiple selection wins over the must-exist flag: 0x1200 gives ExistingFiles, 0x1000 alone
    // gives ExistingFile, and neither gives AnyFile, which also accepts a name that does not exist
    // yet.
    dialog.setFileMode(flags & OFN_ALLOWMULTISELECT ? QFileDialog::ExistingFiles
                       : flags & OFN_FILEMUSTEXIST  ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
    if (flags & OFN_READONLY) dialog.setOption(QFileDialog::ReadOnly);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The caller's list is cleared only after OK, so a cancelled dialog leaves it as it was.
    if (paths) {
      paths->clear();
      for (const QString& f : dialog.selectedFiles()) paths->push_back(S(f));
    }
    return true;
  }
  bool SaveFile(QWidget* parent, const std::string& title, const std::string& initial, const std::string& filter,
                const std::string& defaultSuffix, uint32_t flags, std::string* path) override {
    QFileDialog dialog(parent, Q(title), Q(initial));
    dialog.setNameFilters(ConvertFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Q(defaultSuffix));
    // Qt asks before overwriting by default, so the prompt has to be switched off when the flag is
    // absent.
    if (!(flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    if (path) *path = S(dialog.selectedFiles().first());
    return true;
  }
  bool ChooseFolder(QWidget* parent, const std::string& title, const std::string& initial, uint32_t,
                    std::string* path) override {
    const QString folder = QFileDialog::getExistingDirectory(parent, Q(title), Q(initial));
    // An empty name is how Qt reports a cancelled folder dialog.
    if (folder.isEmpty()) return false;
    if (path) *path = S(folder);
    return true;
  }
};

class CQtFontCatalog : public IFontCatalog {
 public:
  std::vector<FontFamilyEntry> Families() override {
    std::vector<FontFamilyEntry> out;
    const int dpi = ScreenLogPixelsY();
    for (const QString& family : QFontDatabase::families()) {
      FontFamilyEntry e;
      QFont font(family);
      font.setPointSize(10);
      e.lf = QFontToLogFont(font, dpi);
      const QByteArray face = family.toUtf8();
      e.sFamily = face.toStdString();
      // The family name replaces whatever face name the conversion wrote. Zeroing the field and
      // copying at most kFaceNameSize - 1 bytes keeps it terminated; a longer name is cut here but
      // stays whole in sFamily.
      std::memset(e.lf.lfFaceName, 0, kFaceNameSize);
      std::memcpy(e.lf.lfFaceName, face.constData(), std::min<size_t>(face.size(), kFaceNameSize - 1));
      if (QFontDatabase::isFixedPitch(family)) e.lf.lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
      e.uType = QFontDatabase::isSmoothlyScalable(family) ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
      out.push_back(e);
    }
    return out;
  }
  std::vector<FontStyleEntry> Styles(const std::string& family) override {
    std::vector<FontStyleEntry> out;
    for (const QString& style : QFontDatabase::styles(Q(family))) {
      FontStyleEntry e;
      e.sName = S(style);
      // Weights outside the range are pulled to its ends, so 950 becomes 900.
      e.iWeight = std::clamp(QFontDatabase::weight(Q(family), style), 100, 900);
      e.bItalic = QFontDatabase::italic(Q(family), style);
      out.push_back(e);
    }
    return out;
  }
  std::vector<int32_t> RasterSizes(const std::string& family) override {
    std::vector<int32_t> out;
    if (QFontDatabase::isSmoothlyScalable(Q(family))) return out;
    for (int size : QFontDatabase::pointSizes(Q(family))) out.push_back(size);
    return out;
  }
};

class CSpawnOpener : public IDesktopOpener {
 public:
  bool Open(const std::string& url) override {
    std::string program = "xdg-open";
    // posix_spawnp wants a null-terminated array of non-const pointers. The URL is one element of
    // it, so spaces or shell characters in it are never split or interpreted.
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
    // xdg-open hands the URL on and ends; reap it so no zombie stays behind.
    int status = 0;
    // This blocks the caller until xdg-open exits, and its exit code decides the result.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

// Replacements are not owned: whoever sets one keeps it alive until it is replaced or cleared with
// null.
IShellDialogs* g_dialogs = nullptr;
IFontCatalog* g_catalog = nullptr;
IDesktopOpener* g_opener = nullptr;
int32_t g_dpi = 0;

}  // namespace

QStringList ConvertFileFilter(const std::string& filter) {
  QStringList out;
  const QStringList parts = Q(filter).split('|');
  // Parts are taken in pairs of description and patterns, and an unpaired last part is ignored.
  // "Images|*.png;*.jpg|All|*.*||" gives "Images (*.png *.jpg)" and "All (*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    // The closing "||" splits into two empty parts, which end the list.
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      // In Qt "*.*" would match only names containing a dot, while "*" also matches names without
      // one.
      if (p == "*.*") p = "*";
    }
    out << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return out;
}

// The replacement is looked up on each call, so a new one takes effect at the next call; a
// reference obtained earlier still points to the old object.
IShellDialogs& ShellDialogs() {
  static CQtShellDialogs real;
  return g_dialogs ? *g_dialogs : real;
}
void SetShellDialogs(IShellDialogs* dialogs) { g_dialogs = dialogs; }

std::vector<FontRasterCell> IFontCatalog::RasterCells(const std::string& family) {
  std::vector<FontRasterCell> out;
  const int32_t dpi = ScreenLogPixelsY();
  // A point is 1/72 inch, so 12 points at 96 pixels per inch give a height of 16.
  for (int32_t points : RasterSizes(family)) out.push_back({MulDiv(points, dpi, 72), 0});
  return out;
}

IFontCatalog& FontCatalog() {
  static CQtFontCatalog real;
  return g_catalog ? *g_catalog : real;
}
void SetFontCatalog(IFontCatalog* catalog) { g_catalog = catalog; }

int32_t ScreenLogPixelsY() {
  // Zero or a negative value counts as no override.
  if (g_dpi > 0) return g_dpi;
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The result is at least 1, as callers scale by it; without a screen 96 is used.
  return screen ? std::max(1, int32_t(std::lround(screen->logicalDotsPerInchY()))) : 96;
}
void SetScreenLogPixelsY(int32_t dpi) { g_dpi = dpi; }

void SetDesktopOpener(IDesktopOpener* opener) { g_opener = opener; }

bool OpenUrl(const std::string& text) {
  // Input without a scheme is completed by Qt, so "example.com" becomes an http URL.
  const QUrl url = QUrl::fromUserInput(Q(text).trimmed());
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == "file") {
    const QString path = url.toLocalFile();
    struct stat st {};
    // stat follows symbolic links, so a link is judged by its target. Directories, devices and
    // missing files are refused.
    if (path.isEmpty() || stat(path.toLocal8Bit().constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // One execute bit for owner, group or others is enough to refuse: mode 0644 passes, 0744 does
    // not.
    if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return false;
    // A launcher can start a program without having an execute bit, so it is recognised by its
    // name.
    if (path.endsWith(".desktop", Qt::CaseInsensitive)) return false;
  } else if (scheme != "http" && scheme != "https" && scheme != "mailto") {
    return false;
  }
  static CSpawnOpener real;
  IDesktopOpener& opener = g_opener ? *g_opener : real;
  return opener.Open(S(url.toString(QUrl::FullyEncoded)));
}

}  // namespace hx::ui
