#pragma once
// The file and folder chooser of the forms (CXMLFormFileDirBrowseCtrl): a path edit and a
// painted browse button side by side. The button opens the system's one file or folder
// dialog seam (hx::ui::FileChooser); the chosen paths are kept in the order the dialog
// gave them and walked by positions (a path's index + 1; 0 is the null position). The
// form hears the outcome through its notification message (wParam the result 1 chosen or
// 2 cancelled, lParam the number of paths for 1).
//
// Layout, the filter conversion and the path parts are pure functions; the widget only
// routes events and paints. Hover comes from mouse tracking and leave events. GUI thread
// only.
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "formctl/FormChild.h"

class QLineEdit;

enum : uint32_t {
  FDB_BUTTON_LEFT = 0x01,
  FDB_PICTURE = 0x02,
  FDB_FLAT = 0x04,
  FDB_PICTURE_1 = 0x08,
  FDB_PICTURE_2 = 0x10,
  FDB_PICTURE_3 = 0x20,
  FDB_EDITABLE = 0x40,
  FDB_FOLDER = 0x80,
};

// File dialog flags, with the system's values.
enum : uint32_t {
  OFN_OVERWRITEPROMPT = 0x00000002,
  OFN_HIDEREADONLY = 0x00000004,
  OFN_ALLOWMULTISELECT = 0x00000200,
  OFN_FILEMUSTEXIST = 0x00001000,
  OFN_CREATEPROMPT = 0x00002000,
  OFN_ENABLESIZING = 0x00800000,
};

class CXMLFormFileDirBrowseCtrl : public QWidget, public CFormChild, public CFormKeyTarget {
 public:
  static constexpr const char* kTooSmallText =
      "Debug Warning - Control Client Area Too Small:\n\nThe client rectangle of this CXMLFormFileDirBrowseCtrl "
      "control window is too small to draw the selected text!\n\nThis message will not appear in the release build.";
  static constexpr const char* kTooSmallIcon =
      "Debug Warning - Control Client Area Too Small:\n\nThe client rectangle of this CXMLFormFileDirBrowseCtrl "
      "control window is too small to draw the selected icon!\n\nThis message will not appear in the release build.";

  explicit CXMLFormFileDirBrowseCtrl(QWidget* parent = nullptr);
  ~CXMLFormFileDirBrowseCtrl() override;

  bool Create(const CRect& rect, QWidget* parent, int32_t id, uint32_t notifyMessage = 0);
  const char* GetWindowClassName() const override { return "Button"; }
  bool PreTranslateKey(QWidget* focus, QKeyEvent* event) override;

  // The button's rectangle in a client rectangle for the flags and the width of the
  // button text; the edit's rectangle beside it (inset 2, 3, 2, 2).
  static CRect ButtonRect(const CRect& client, uint32_t flags, int32_t textWidth);
  static CRect EditRect(const CRect& client, const CRect& button);
  // "name|patterns|...||" as a Qt filter: "name (patterns)", ";" as a blank, "*.*" as "*".
  static QString ConvertFilter(const std::string& filter);

  void SetStyleFlags(uint32_t flags);
  uint32_t GetStyleFlags() const { return m_dwFlags; }
  void SetOpenDialog(bool open) { m_bOpen = open; }
  void SetDefaultExtension(const char* ext) { m_strExt = ext ? ext : ""; }
  void SetFilter(const char* filter) { m_strFilter = filter ? filter : ""; }
  void SetFileDialogFlags(uint32_t flags) { m_dwDialogFlags = flags; }
  uint32_t GetFileDialogFlags() const { return m_dwDialogFlags; }
  void SetBrowseFlags(uint32_t flags) { m_dwBrowseFlags = flags; }
  void SetFolderPrompt(const std::string& prompt) { m_strPrompt = prompt; }
  const std::string& GetFolderPrompt() const { return m_strPrompt; }
  void SetButtonTip(const std::string& tip) { m_strTip = tip; }
  const std::string& GetButtonTip() const { return m_strTip; }
  void SetButtonText(const std::string& text);
  const std::string& GetButtonText() const { return m_strText; }
  void SetNotifyMessage(uint32_t message) { m_dwNotify = message; }
  uint32_t GetNotifyMessage() const { return m_dwNotify; }

  void SetPathText(const std::string& text);
  std::string GetPath() const;
  std::string GetFileName() const;
  std::string GetFileExtension() const;
  std::string GetFileTitle() const;
  size_t GetStartPosition() const { return m_paths.empty() ? 0 : 1; }
  std::string GetNextPathName(size_t& position) const;
  size_t GetCount() const { return m_paths.size(); }
  int Browse();
  void EnableControl(bool enable);

  QLineEdit* GetEdit() const { return m_pEdit; }
  CRect GetButtonRect() const;
  bool IsHot() const { return m_bHot; }
  bool IsPressed() const { return m_bPressed; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void Layout();
  void Warn(bool icon);
  void DrawPicture(class CDC& dc, const CRect& face, bool pressed) const;
  int TextWidth() const;

  uint32_t m_dwNotify = 0;
  QLineEdit* m_pEdit = nullptr;
  uint32_t m_dwFlags = FDB_PICTURE | FDB_PICTURE_1;
  bool m_bPressed = false;
  bool m_bHot = false;
  std::string m_strTip = "Browse";
  std::string m_strText;
  bool m_bBrowsing = false;
  std::string m_strPrompt = "Please select a folder:";
  bool m_bOpen = true;
  uint32_t m_dwDialogFlags = OFN_ENABLESIZING | OFN_CREATEPROMPT | OFN_ALLOWMULTISELECT | OFN_OVERWRITEPROMPT;
  uint32_t m_dwBrowseFlags = 17;
  std::string m_strExt;
  std::string m_strFilter;
  std::vector<std::string> m_paths;
  bool m_bWarnedPicture = false;
  bool m_bWarnedText = false;
};
