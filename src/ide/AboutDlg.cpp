/*
 * Builds a small dialog from a painted picture, two rich-text link labels and an OK button stacked
 * in one column. The constructor makes everything once and keeps the two labels, which GetLink
 * hands out by id. The dialog is the parent of its widgets and deletes them with itself.
 */
#include "ide/AboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QPixmap Picture() {
  QPixmap pixmap(300, 120);
  pixmap.fill(QColor(0, 0, 128));
  QPainter painter(&pixmap);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPointSize(20);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Halvex"));
  return pixmap;
}

// Both texts go in through one arg call, so a percent sign in the target is not taken for a place
// marker. The id also forms the object name, such as link1019, by which the label can be found.
QLabel* MakeLink(QWidget* pParent, const QString& sTarget, const QString& sText, int nId) {
  auto* pLabel = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(sTarget, sText), pParent);
  pLabel->setObjectName(QStringLiteral("link%1").arg(nId));
  pLabel->setAlignment(Qt::AlignCenter);
  pLabel->setTextFormat(Qt::RichText);
  pLabel->setOpenExternalLinks(true);
  pLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
  return pLabel;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent) {
  setWindowTitle(QStringLiteral("About Halvex Development Studio"));
  auto* pLayout = new QVBoxLayout(this);
  // The web link stands hidden above the picture; the mail link under it.
  m_pWebLink = MakeLink(this, QStringLiteral("https://halvex.example.org/"), QStringLiteral("halvex.example.org"), kWebLinkId);
  // An explicit hide survives showing the dialog, and the layout gives a hidden label no room.
  m_pWebLink->hide();
  pLayout->addWidget(m_pWebLink);
  auto* pPicture = new QLabel(this);
  pPicture->setPixmap(Picture());
  pPicture->setAlignment(Qt::AlignCenter);
  pLayout->addWidget(pPicture);
  m_pMailLink = MakeLink(this, QStringLiteral("mailto:studio@halvex.example.org"),
                         QStringLiteral("Halvex Development Studio - studio@halvex.example.org"), kMailLinkId);
  pLayout->addWidget(m_pMailLink);
  auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  pLayout->addWidget(pButtons);
}

// Any other id gives null.
QLabel* CAboutDlg::GetLink(int nId) const {
  return nId == kMailLinkId ? m_pMailLink : nId == kWebLinkId ? m_pWebLink : nullptr;
}
