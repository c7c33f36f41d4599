/*
 * Runs one search for each press of Find Next. SetFields loads the controls; OnFindNext reads them
 * back, turns them into search flags and asks the owner view for a match from m_ptSearchPos. The
 * view keeps the resulting selection, while the settings and the search start stay in m_fields,
 * where the caller gets them through GetFields after the dialog closes.
 */
#include "editor/view/FindTextDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/host/HostServices.h"

CFindTextDlg::CFindTextDlg(CColorTextView* owner) : QDialog(owner), m_pOwner(owner) {
  setObjectName(QStringLiteral("8601"));
  setWindowTitle(QStringLiteral("Find"));
  auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
  m_pText = new QLineEdit(this);
  m_pText->setObjectName(QStringLiteral("8605"));
  label->setBuddy(m_pText);
  m_pWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  m_pWholeWord->setObjectName(QStringLiteral("8603"));
  m_pMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  m_pMatchCase->setObjectName(QStringLiteral("8604"));
  auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
  m_pUp = new QRadioButton(QStringLiteral("&Up"), direction);
  m_pUp->setObjectName(QStringLiteral("8611"));
  m_pDown = new QRadioButton(QStringLiteral("&Down"), direction);
  m_pDown->setObjectName(QStringLiteral("8612"));
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(m_pUp);
  directionLayout->addWidget(m_pDown);
  m_pFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
  m_pFindNext->setObjectName(QStringLiteral("1"));
  m_pFindNext->setDefault(true);
  m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_pCancel->setObjectName(QStringLiteral("2"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(m_pText, 0, 1, 1, 2);
  grid->addWidget(m_pFindNext, 0, 3);
  grid->addWidget(m_pWholeWord, 1, 0, 1, 2);
  grid->addWidget(direction, 1, 2, 2, 1);
  grid->addWidget(m_pCancel, 1, 3);
  grid->addWidget(m_pMatchCase, 2, 0, 1, 2);

  connect(m_pText, &QLineEdit::textChanged, this, &CFindTextDlg::UpdateFindNext);
  connect(m_pFindNext, &QPushButton::clicked, this, &CFindTextDlg::OnFindNext);
  connect(m_pCancel, &QPushButton::clicked, this, &CFindTextDlg::OnCancel);
  // Called last, as it writes to the controls created above; it also disables Find Next when the
  // starting text is empty.
  SetFields(m_fields);
}

// Direction 0 checks Up and any other value Down; the radio buttons are exclusive, so checking one
// clears the other.
void CFindTextDlg::SetFields(const SFindTextFields& fields) {
  m_fields = fields;
  m_pText->setText(fields.m_sText);
  m_pWholeWord->setChecked(fields.m_bWholeWord);
  m_pMatchCase->setChecked(fields.m_bMatchCase);
  (fields.m_nDirection == 0 ? m_pUp : m_pDown)->setChecked(true);
  UpdateFindNext();
}

void CFindTextDlg::UpdateFindNext() { m_pFindNext->setEnabled(!m_pText->text().isEmpty()); }

void CFindTextDlg::ReadControls() {
  m_fields.m_sText = m_pText->text();
  m_fields.m_bWholeWord = m_pWholeWord->isChecked();
  m_fields.m_bMatchCase = m_pMatchCase->isChecked();
  // Yields only 0 or 1, so another value given to SetFields comes back as 1.
  m_fields.m_nDirection = m_pUp->isChecked() ? 0 : 1;
}

void CFindTextDlg::OnFindNext() {
  ReadControls();
  if (m_fields.m_sText.isEmpty() || !m_pOwner) return;
  const uint32_t flags = (m_fields.m_bMatchCase ? uint32_t(SEARCH_MATCH_CASE) : 0) |
                         (m_fields.m_bWholeWord ? uint32_t(SEARCH_WHOLE_WORD) : 0) | (m_fields.m_nDirection == 0 ? uint32_t(SEARCH_UP) : 0);
  // Held in a local because constData points into it during the search; its size is the match
  // length in UTF-8 bytes, not in QString units.
  const QByteArray text = m_fields.m_sText.toUtf8();
  CTextPosition found;
  // A hit does not move m_ptSearchPos; the new position is handed to the view by SelectFoundText.
  if (m_pOwner->FindText(text.constData(), m_fields.m_ptSearchPos, flags, true, &found)) {
    m_pOwner->SelectFoundText(found, int(text.size()));
    accept();
    return;
  }
  const QByteArray message = hx::editor::FormatCannotFind(m_fields.m_sText).toUtf8();
  hx::Host().MessageBox(message.constData(), hx::editor::kMessageCaption, hx::MB_OK);
  m_fields.m_ptSearchPos = CTextPosition(0, 0);
}

void CFindTextDlg::OnCancel() {
  // Also picks up changes made since the last Find Next, which m_fields does not hold yet.
  ReadControls();
  reject();
}
