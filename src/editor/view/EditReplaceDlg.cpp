/*
 * Drives find and replace from one piece of state: m_bFound says whether m_ptFoundAt marks a match
 * selected in the owner view. The find and replace handlers copy the controls into m_fields,
 * search through FindAndHighlight and store its result in m_bFound. Without a current match the
 * search starts at m_fields.m_ptCurrentPos. With one, Find Next steps a character on, while the
 * replace handlers change the match through ReplaceMatch and go on behind the new text. SetFields
 * loads the controls and drops the current match.
 */
#include "editor/view/EditReplaceDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/view/TextColumns.h"
#include "engine/host/HostServices.h"

CEditReplaceDlg::CEditReplaceDlg(CColorEditView* owner) : QDialog(owner), m_pOwner(owner) {
  setObjectName(QStringLiteral("8602"));
  setWindowTitle(QStringLiteral("Replace"));
  auto named = [](QWidget* w, const char* id) {
    w->setObjectName(QString::fromLatin1(id));
    return w;
  };
  auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
  m_pText = new QLineEdit(this);
  named(m_pText, "8605");
  findLabel->setBuddy(m_pText);
  auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
  m_pNewText = new QLineEdit(this);
  named(m_pNewText, "8609");
  replaceLabel->setBuddy(m_pNewText);
  m_pWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  named(m_pWholeWord, "8603");
  m_pMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  named(m_pMatchCase, "8604");
  auto* scope = new QGroupBox(QStringLiteral("Replace in"), this);
  m_pSelection = new QRadioButton(QStringLiteral("&Selection"), scope);
  named(m_pSelection, "8613");
  m_pWholeFile = new QRadioButton(QStringLiteral("Wh&ole file"), scope);
  named(m_pWholeFile, "8614");
  auto* scopeLayout = new QVBoxLayout(scope);
  scopeLayout->addWidget(m_pSelection);
  scopeLayout->addWidget(m_pWholeFile);
  m_pFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
  named(m_pFindNext, "8610");
  m_pFindNext->setDefault(true);
  m_pReplace = new QPushButton(QStringLiteral("&Replace"), this);
  named(m_pReplace, "8607");
  m_pReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
  named(m_pReplaceAll, "8608");
  m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
  named(m_pCancel, "2");

  auto* grid = new QGridLayout(this);
  grid->addWidget(findLabel, 0, 0);
  grid->addWidget(m_pText, 0, 1);
  grid->addWidget(m_pFindNext, 0, 2);
  grid->addWidget(replaceLabel, 1, 0);
  grid->addWidget(m_pNewText, 1, 1);
  grid->addWidget(m_pReplace, 1, 2);
  grid->addWidget(m_pWholeWord, 2, 0, 1, 2);
  grid->addWidget(m_pReplaceAll, 2, 2);
  grid->addWidget(m_pMatchCase, 3, 0, 1, 2);
  grid->addWidget(m_pCancel, 3, 2);
  grid->addWidget(scope, 4, 0, 1, 2);

  connect(m_pText, &QLineEdit::textChanged, this, &CEditReplaceDlg::UpdateButtons);
  connect(m_pFindNext, &QPushButton::clicked, this, &CEditReplaceDlg::OnFindNext);
  connect(m_pReplace, &QPushButton::clicked, this, &CEditReplaceDlg::OnReplace);
  connect(m_pReplaceAll, &QPushButton::clicked, this, &CEditReplaceDlg::OnReplaceAll);
  connect(m_pCancel, &QPushButton::clicked, this, &CEditReplaceDlg::OnCancel);
  SetFields(m_fields);
}

void CEditReplaceDlg::SetFields(const SReplaceFields& fields) {
  m_fields = fields;
  m_pText->setText(fields.m_sText);
  m_pNewText->setText(fields.m_sNewText);
  m_pWholeWord->setChecked(fields.m_bWholeWord);
  m_pMatchCase->setChecked(fields.m_bMatchCase);
  // Qt refuses to uncheck the checked button of an exclusive group, so a change of scope takes
  // effect when the other button is checked.
  m_pSelection->setChecked(fields.m_nScope == 0);
  m_pWholeFile->setChecked(fields.m_nScope == 1);
  m_pSelection->setEnabled(fields.m_bEnableScopeSelection);
  m_bFound = false;
  // setText emits no textChanged when the text stays the same, so the button state is set here as
  // well.
  UpdateButtons();
}

// Only Find Next follows the search text; the replace handlers return early when it is empty.
void CEditReplaceDlg::UpdateButtons() { m_pFindNext->setEnabled(!m_pText->text().isEmpty()); }

void CEditReplaceDlg::ReadControls() {
  m_fields.m_sText = m_pText->text();
  m_fields.m_sNewText = m_pNewText->text();
  m_fields.m_bWholeWord = m_pWholeWord->isChecked();
  m_fields.m_bMatchCase = m_pMatchCase->isChecked();
  // The scope is -1 when neither button is checked, which FindAndHighlight treats like the whole
  // file.
  m_fields.m_nScope = m_pSelection->isChecked() ? 0 : m_pWholeFile->isChecked() ? 1 : -1;
}

// Searches from m_ptFoundAt and selects a hit; the caller must have checked m_pOwner and must
// store the result in m_bFound. A miss leaves m_ptFoundAt alone and resets m_ptCurrentPos, where
// the next press starts because m_bFound is then false.
bool CEditReplaceDlg::FindAndHighlight() {
  const uint32_t flags = (m_fields.m_bMatchCase ? uint32_t(SEARCH_MATCH_CASE) : 0u) |
                         (m_fields.m_bWholeWord ? uint32_t(SEARCH_WHOLE_WORD) : 0u);
  const QByteArray text = m_fields.m_sText.toUtf8();
  CTextPosition found;
  const bool hit = m_fields.m_nScope == 0
                       ? m_pOwner->FindTextInRange(text.constData(), m_ptFoundAt, m_fields.m_ptBlockBegin,
                                                   m_fields.m_ptBlockEnd, flags, false, &found)
                       : m_pOwner->FindText(text.constData(), m_ptFoundAt, flags, false, &found);
  if (hit) {
    m_ptFoundAt = found;
    m_pOwner->SelectFoundText(found, int(text.size()));
    return true;
  }
  const QByteArray message = hx::editor::FormatCannotFind(m_fields.m_sText).toUtf8();
  hx::Host().MessageBox(message.constData(), hx::editor::kMessageCaption, hx::MB_OK);
  m_fields.m_ptCurrentPos = m_fields.m_nScope == 0 ? m_fields.m_ptBlockBegin : CTextPosition(0, 0);
  return false;
}

void CEditReplaceDlg::OnFindNext() {
  ReadControls();
  if (m_fields.m_sText.isEmpty() || !m_pOwner) return;
  if (!m_bFound) {
    m_ptFoundAt = m_fields.m_ptCurrentPos;
  } else {
    // One character on, so overlapping matches are found.
    const char* chars = m_pOwner->GetLineChars(m_ptFoundAt.y);
    const int length = m_pOwner->GetLineLength(m_ptFoundAt.y);
    // Steps by whole UTF-8 characters, so x grows by 2 over a two-byte one. Searching "aa" in
    // "aaa" finds 0 and then 1.
    m_ptFoundAt.x = chars ? hx::editor::NextCharIndex(std::string_view(chars, size_t(length)), m_ptFoundAt.x)
                          : m_ptFoundAt.x + 1;
  }
  m_bFound = FindAndHighlight();
}

void CEditReplaceDlg::ReplaceMatch() {
  const QByteArray newText = m_fields.m_sNewText.toUtf8();
  const int searchLength = int(m_fields.m_sText.toUtf8().size());
  // Relies on the match at m_ptFoundAt still being the view's selection.
  m_pOwner->ReplaceSelectionText(newText.constData());
  if (m_fields.m_bEnableScopeSelection) {
    const int shift = int(newText.size()) - searchLength;
    // Bounds behind the match on the same line move by the length difference: replacing 3 bytes at
    // x 4 with 5 moves a block end at 20 to 22, while a block start at 4 stays. Without this the
    // range search would no longer cover the same text.
    for (CTextPosition* bound : {&m_fields.m_ptBlockBegin, &m_fields.m_ptBlockEnd})
      if (bound->y == m_ptFoundAt.y && bound->x > m_ptFoundAt.x) bound->x += shift;
  }
  // Going on after the inserted text keeps Replace All from matching its own output, as when "a"
  // is replaced with "aa".
  m_ptFoundAt.x += int(newText.size());
}

// Without a current match this press only searches and highlights; the next one replaces that
// match and looks for the following one.
void CEditReplaceDlg::OnReplace() {
  ReadControls();
  if (m_fields.m_sText.isEmpty() || !m_pOwner) return;
  if (!m_bFound) {
    m_ptFoundAt = m_fields.m_ptCurrentPos;
    m_bFound = FindAndHighlight();
    return;
  }
  ReplaceMatch();
  m_bFound = FindAndHighlight();
}

// Unlike OnReplace, a first press that finds a match goes on to replace it at once. The loop ends
// with the first miss, so a finished run also shows the not-found message.
void CEditReplaceDlg::OnReplaceAll() {
  ReadControls();
  if (m_fields.m_sText.isEmpty() || !m_pOwner) return;
  if (!m_bFound) {
    m_ptFoundAt = m_fields.m_ptCurrentPos;
    m_bFound = FindAndHighlight();
    if (!m_bFound) return;
  }
  while (m_bFound) {
    ReplaceMatch();
    m_bFound = FindAndHighlight();
  }
}

// Reads the controls before closing, so GetFields returns what the user left in them.
void CEditReplaceDlg::OnCancel() {
  ReadControls();
  reject();
}
