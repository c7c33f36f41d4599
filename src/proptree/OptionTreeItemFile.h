#pragma once
// The file row: the value column lists the chosen paths, one a line, in the form a display
// option picks; activating the row runs the open or save dialog, or the folder browser,
// modally, and on OK stores, commits and grows the row to one line per path.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/host/HostServices.h"  // IDOK, IDCANCEL
#include "proptree/OptionTreeItem.h"
#include "ui/ShellSeams.h"

enum : uint32_t {
  OT_FILE_SHOWEXT = 0x100,
  OT_FILE_SHOWTITLE = 0x200,
  OT_FILE_SHOWNAME = 0x400,
  OT_FILE_SHOWFOLDER = 0x800,
  OT_FILE_SHOWDRIVE = 0x1000,
  OT_FILE_PICKFOLDER = 0x8000,
  OT_FILE_OPENDIALOG = 0x20000,
  OT_FILE_SHOWFULLPATH = 0x40000,
};

// The open/save dialog and the folder browser, over the desktop's dialog seam. A position
// in the chosen paths is an index + 1; 0 is the null position.
class COptionTreeFileDlg {
 public:
  COptionTreeFileDlg() = default;
  COptionTreeFileDlg(bool open, const std::string& defaultExt, const std::string& fileName, uint32_t flags,
                     const std::string& filter, QWidget* parent) {
    Init(open, defaultExt, fileName, flags, filter, parent);
  }
  virtual ~COptionTreeFileDlg() = default;
  void Init(bool open, const std::string& defaultExt, const std::string& fileName, uint32_t flags,
            const std::string& filter, QWidget* parent);
  virtual int DoModal();
  int BrowseForFolder(const std::string& title, const std::string& initial, uint32_t flags, QWidget* parent);

  std::string GetPathName() const { return m_strFileName; }
  std::string GetFileName() const;   // name with extension
  std::string GetFileTitle() const;  // name without extension
  std::string GetFileExt() const;    // without the dot
  std::string GetFolderPath() const;  // the directory, ending in '/'
  std::string GetDrive() const { return {}; }
  int GetStartPosition() const { return m_astrChosen.empty() ? 0 : 1; }
  std::string GetNextPathName(int& position) const;
  std::string GetSelectedFolder() const { return m_strFolder; }
  uint32_t GetFlags() const { return m_dwFlags; }
  bool IsOpenDialog() const { return m_bOpenFileDialog; }

 private:
  bool m_bOpenFileDialog = false;
  std::string m_strDefaultExt;
  std::string m_strFileName;
  std::string m_strFolder;
  std::string m_strFilter;
  uint32_t m_dwFlags = 0;
  QWidget* m_pParent = nullptr;
  std::vector<std::string> m_astrChosen;
};

class COptionTreeItemFile : public COptionTreeItem {
 public:
  COptionTreeItemFile();

  bool CreateFileItem(const std::string& initialPath, const std::string& defaultExt, const std::string& filter,
                      uint32_t options, uint32_t dialogFlags);
  void AddFileName(const std::string& path) { m_astrFiles.push_back(path); }
  const std::vector<std::string>& GetFiles() const { return m_astrFiles; }
  bool GetDialogFlag(uint32_t mask) const { return (m_dwDialogFlags & mask) != 0; }
  void SetDialogFlag(uint32_t mask, bool set) {
    if (set) m_dwDialogFlags |= mask;
    else m_dwDialogFlags &= ~mask;
  }
  void SetDialogFlags(uint32_t flags) { m_dwDialogFlags = flags; }
  uint32_t GetDialogFlags() const { return m_dwDialogFlags; }
  void SetDefaultExt(const std::string& s) { m_strDefaultExt = s; }
  const std::string& GetDefaultExt() const { return m_strDefaultExt; }
  void SetFilter(const std::string& s) { m_strFilter = s; }
  const std::string& GetFilter() const { return m_strFilter; }
  void SetDialogTitle(const std::string& s) { m_strDialogTitle = s; }
  const std::string& GetDialogTitle() const { return m_strDialogTitle; }
  const COptionTreeFileDlg& GetDialog() const { return m_dlgFile; }

  // The value text the display options give for the chosen paths.
  std::string BuildValueText() const;
  std::string GetValueText() const override { return m_strValueText; }

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;

 private:
  uint32_t m_dwDialogFlags = 0;
  int m_nMinHeight = 0;
  COptionTreeFileDlg m_dlgFile;
  std::vector<std::string> m_astrFiles;
  std::string m_strDefaultExt;
  std::string m_strFilter;
  std::string m_strDialogTitle = "Select Folder";
  std::string m_strValueText;
};
