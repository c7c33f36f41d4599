#pragma once
// The about box: caption "About Halvex Development Studio", a picture, two link texts
// (a mail link and a web link) and OK.
#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMailLinkId = 1019;
  static constexpr int kWebLinkId = 1000;

  explicit CAboutDlg(QWidget* pParent = nullptr);
  QLabel* GetLink(int nId) const;

 private:
  QLabel* m_pMailLink;
  QLabel* m_pWebLink;
};
