/*
 * Lists the chosen paths in the value column and replaces them through a modal dialog. Activation
 * hands the first stored path to m_dlgFile, which asks the shell dialogs service and keeps the
 * answer; on OK the row copies it into m_astrFiles, commits and adjusts its height. Each paint
 * rebuilds the text from that list and stores it in m_strValueText, so GetValueText returns what
 * was last painted.
 */
#include "proptree/OptionTreeItemFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "proptree/OptionTree.h"
#include "proptree/OptionTreeOverlayItem.h"

namespace {

std::string NamePart(const std::string& path) {
  // Only '/' separates: "/a/b.txt" gives "b.txt", a path without a slash is all name, and one
  // ending in a slash has an empty name.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  // Keeps the slash, so folder and name joined give the path again: "/a/" and "b.txt".
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Name without extension and extension without the dot; a leading dot starts no extension.
std::string TitleOf(const std::string& name) {
  // The last dot counts: "a.tar.gz" has the title "a.tar" and the extension "gz".
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
std::string ExtOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// The path itself, not a pattern: names with '*' or '?' are looked up as they stand.
bool ExistsOnDisk(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // With the error_code argument a failed lookup, such as in an unreadable folder, returns false
  // instead of throwing.
  return std::filesystem::exists(std::filesystem::u8path(path), ec);
}

}  // namespace

void COptionTreeFileDlg::Init(bool open, const std::string& defaultExt, const std::string& fileName, uint32_t flags,
                              const std::string& filter, QWidget* parent) {
  m_bOpenFileDialog = open;
  m_strDefaultExt = defaultExt;
  m_strFileName = fileName;  // whole, whatever its length
  m_dwFlags = flags | OFN_EXPLORER;
  // An empty filter keeps the one from an earlier Init, unlike the other arguments, which
  // overwrite.
  if (!filter.empty()) m_strFilter = filter;
  m_pParent = parent;
}

int COptionTreeFileDlg::DoModal() {
  std::vector<std::string> paths;
  bool ok = false;
  if (m_bOpenFileDialog) {
    ok = hx::ui::ShellDialogs().OpenFiles(m_pParent, "", m_strFileName, m_strFilter, m_dwFlags, &paths);
  } else {
    std::string path;
    ok = hx::ui::ShellDialogs().SaveFile(m_pParent, "", m_strFileName, m_strFilter, m_strDefaultExt, m_dwFlags,
                                         &path);
    if (ok) paths.push_back(path);
  }
  // Success without a path counts as cancel. Returning here leaves the earlier choice and file
  // name intact.
  if (!ok || paths.empty()) return hx::IDCANCEL;
  // Without the multi-select flag a longer answer is cut to its first path.
  if (!(m_dwFlags & OFN_ALLOWMULTISELECT)) paths.resize(1);
  m_astrChosen = std::move(paths);
  m_strFileName = m_astrChosen.front();
  return hx::IDOK;
}

int COptionTreeFileDlg::BrowseForFolder(const std::string& title, const std::string& initial, uint32_t flags,
                                        QWidget* parent) {
  std::string folder;
  // An empty folder counts as cancel too, and m_strFolder keeps its earlier value.
  if (!hx::ui::ShellDialogs().ChooseFolder(parent, title, initial, flags, &folder) || folder.empty()) return hx::IDCANCEL;
  m_strFolder = folder;
  return hx::IDOK;
}

std::string COptionTreeFileDlg::GetFileName() const { return NamePart(m_strFileName); }
std::string COptionTreeFileDlg::GetFileTitle() const { return TitleOf(NamePart(m_strFileName)); }
std::string COptionTreeFileDlg::GetFileExt() const { return ExtOf(NamePart(m_strFileName)); }
std::string COptionTreeFileDlg::GetFolderPath() const { return FolderPart(m_strFileName); }

std::string COptionTreeFileDlg::GetNextPathName(int& position) const {
  // With two paths, position 1 returns the first and becomes 2, then 2 returns the second and
  // becomes 0, which ends the caller's loop. A position out of range returns an empty string and
  // is set to 0.
  if (position <= 0 || position > int(m_astrChosen.size())) {
    position = 0;
    return {};
  }
  std::string path = m_astrChosen[size_t(position - 1)];
  position = position < int(m_astrChosen.size()) ? position + 1 : 0;
  return path;
}

COptionTreeItemFile::COptionTreeItemFile() {
  SetItemKind(11);
  m_dwOptions = 0;
}

bool COptionTreeItemFile::CreateFileItem(const std::string& initialPath, const std::string& defaultExt,
                                         const std::string& filter, uint32_t options, uint32_t dialogFlags) {
  if (!GetTree()) return false;
  m_dwDialogFlags = dialogFlags;
  m_dwOptions = options;
  // Appended even when empty, so the list may hold a blank path.
  m_astrFiles.push_back(initialPath);
  m_strDefaultExt = defaultExt;
  m_strFilter = filter;
  // The height OnActivate returns to when the chosen paths fit in it.
  m_nMinHeight = GetItemHeight();
  return true;
}

std::string COptionTreeItemFile::BuildValueText() const {
  static const uint32_t order[] = {OT_FILE_SHOWFULLPATH, OT_FILE_SHOWNAME, OT_FILE_SHOWTITLE,
                                   OT_FILE_SHOWEXT,      OT_FILE_SHOWFOLDER, OT_FILE_SHOWDRIVE};
  uint32_t shown = 0;
  // With several display bits set the first in this order wins: OT_FILE_SHOWNAME with
  // OT_FILE_SHOWEXT shows names.
  for (uint32_t option : order)
    if (GetOption(option)) {
      shown = option;
      break;
    }
  std::string text;
  bool first = true;
  for (const std::string& path : m_astrFiles) {
    std::string part;
    switch (shown) {
      case OT_FILE_SHOWFULLPATH: part = path; break;
      case OT_FILE_SHOWNAME:
      case OT_FILE_SHOWTITLE:
      case OT_FILE_SHOWEXT: {
        // The continue belongs to the path loop, so a missing file adds no line break either.
        if (!ExistsOnDisk(path)) continue;  // missing files are left out
        const std::string name = NamePart(path);
        part = shown == OT_FILE_SHOWNAME ? name : shown == OT_FILE_SHOWTITLE ? TitleOf(name) : ExtOf(name);
        break;
      }
      case OT_FILE_SHOWFOLDER: part = FolderPart(path); break;
      case OT_FILE_SHOWDRIVE: break;  // no drives here: an empty part
      default: continue;
    }
    // Tracks parts already added rather than the index, because the first paths may have been
    // skipped.
    if (!first) text += '\n';
    text += part;
    first = false;
  }
  // Also reached when every file is missing, or when a lone path gives an empty part.
  if (m_astrFiles.empty() || text.empty() || shown == 0) return "No selection made.";
  return text;
}

void COptionTreeItemFile::DrawValue(CDC* dc, const CRect& r) {
  if (!GetTree()) return;
  BeginValueText(dc, *this);
  // The disk is looked at on each paint in the name, title and extension forms, so a deleted file
  // drops out at the next one.
  m_strValueText = BuildValueText();
  // DT_VCENTER alone: the lines start at the top.
  CRect rect(r.left + 1, r.top + 1, r.right, r.bottom);
  dc->DrawText(m_strValueText, &rect, DT_VCENTER);
  dc->RestoreDC(-1);
}

void COptionTreeItemFile::OnActivate() {
  COptionTreeItem::OnActivate();
  const std::string initial = m_astrFiles.empty() ? std::string() : m_astrFiles.front();
  COptionTree* tree = GetTree();
  bool ok = false;
  if (GetOption(OT_FILE_PICKFOLDER)) {
    if (m_dlgFile.BrowseForFolder(m_strDialogTitle, initial, m_dwDialogFlags, tree) == hx::IDOK) {
      m_astrFiles.assign(1, m_dlgFile.GetSelectedFolder());
      ok = true;
    }
  } else {
    m_dlgFile.Init(GetOption(OT_FILE_OPENDIALOG), m_strDefaultExt, initial, m_dwDialogFlags, m_strFilter, tree);
    if (m_dlgFile.DoModal() == hx::IDOK) {
      m_astrFiles.clear();
      for (int pos = m_dlgFile.GetStartPosition(); pos != 0;) m_astrFiles.push_back(m_dlgFile.GetNextPathName(pos));
      ok = true;
    }
  }
  // Tested after the dialog, which can run with a null parent; the steps below need the tree.
  if (!tree) return;
  if (!ok) {
    tree->RefreshLayout();
    return;
  }
  CommitChanges(true);
  // A font's lfHeight is negative when it gives the character height, hence abs. At -12 a line
  // takes 15, so three paths need 45: above a minimum of 21 the row grows and its label moves on
  // top, while one path keeps 21.
  const int line = std::abs(tree->GetNormalFont().GetLogFont().lfHeight) + 3;
  const int needed = int(m_astrFiles.size()) * line;
  if (m_nMinHeight < needed) {
    SetItemHeight(needed + tree->GetPadding());
    SetLabelOnTop(true);
  } else {
    SetItemHeight(m_nMinHeight);
    SetLabelOnTop(false);
  }
  // Last, so the layout sees the new height and label position.
  tree->RefreshLayout();
}
