/*
 * Joins a line edit for a path with a painted button that opens the file or folder dialog. Layout
 * places the edit beside the button, while painting, hit tests and the tooltip recompute the same
 * button rectangle from client area, flags and text width. A left press and release on the button,
 * or Enter through PreTranslateKey, runs Browse, which stores the chosen paths, shows the first
 * and notifies the form's sink. GetPath and the name getters read the edit's text, but
 * GetNextPathName walks m_paths, so the two can differ once the text is set or typed.
 */
#include "formctl/XMLFormFileChooser.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

#include "engine/host/HostServices.h"
#include "gdi/GdiObjects.h"
#include "platform/DebugOutput.h"
#include "ui/FileChooser.h"
#include "ui/QtDC.h"

namespace {
// Windows system colour indices, looked up in the host through Sys.
enum : int {
  COLOR_WINDOW = 5,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
};
COLORREF Sys(int index) { return hx::Host().GetSysColor(index); }
// Nothing is clamped: a rectangle 3 wide inset by 2 comes out with width -1, so callers have to
// check the size.
CRect Inset(const CRect& r, int d) { return CRect(r.left + d, r.top + d, r.right - d, r.bottom - d); }
QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
}  // namespace

CXMLFormFileDirBrowseCtrl::CXMLFormFileDirBrowseCtrl(QWidget* parent) : QWidget(parent), CFormChild(this) {
  // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent could not
  // detect hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  m_pEdit = new QLineEdit(this);
  m_pEdit->setFrame(false);
  m_pEdit->setTextMargins(1, 0, 1, 0);
  m_pEdit->setReadOnly(true);
}

CXMLFormFileDirBrowseCtrl::~CXMLFormFileDirBrowseCtrl() = default;

// The result is that of CreateFormChild; the font and layout steps run whether or not it
// succeeded.
bool CXMLFormFileDirBrowseCtrl::Create(const CRect& rect, QWidget* parent, int32_t id, uint32_t notifyMessage) {
  if (!parent) return false;
  m_dwNotify = notifyMessage;
  const bool made = CreateFormChild(this, parent, rect, id, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0);
  m_pEdit->setFont(font());
  Layout();
  return made;
}

// A picture button is 16 + 11 = 27 wide, a text of 40 gives 51, and shorter texts count as 16. In
// a client from 0 to 200 the picture button covers 173 to 200, or 0 to 27 with FDB_BUTTON_LEFT. If
// there is no room beside it, the button takes the whole client.
CRect CXMLFormFileDirBrowseCtrl::ButtonRect(const CRect& client, uint32_t flags, int32_t textWidth) {
  const int32_t width = ((flags & FDB_PICTURE) ? 16 : std::max<int32_t>(textWidth, 16)) + 11;
  if (width >= client.Width()) return client;
  if (flags & FDB_BUTTON_LEFT) return CRect(client.left, client.top, client.left + width, client.bottom);
  return CRect(client.right - width, client.top, client.right, client.bottom);
}

// The side is read from the button's left edge. Client (0, 0, 200, 22) with button (173, 0, 200,
// 22) gives (2, 3, 171, 20). A button filling that client gives left 202 and right 198, a negative
// width that Layout takes as the sign to hide the edit.
CRect CXMLFormFileDirBrowseCtrl::EditRect(const CRect& client, const CRect& button) {
  CRect area = client;
  if (button.left <= client.left)
    area.left = button.right;
  else
    area.right = button.left;
  return CRect(area.left + 2, area.top + 3, area.right - 2, area.bottom - 2);
}

// Images|*.png;*.jpg|All|*.*|| becomes Images (*.png *.jpg);;All (*). The empty name after the
// closing bars ends the loop, and a last name without patterns is dropped.
QString CXMLFormFileDirBrowseCtrl::ConvertFilter(const std::string& filter) {
  const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    QStringList each = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& p : each)
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    out << parts[i] + QStringLiteral(" (") + each.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

int CXMLFormFileDirBrowseCtrl::TextWidth() const { return QFontMetrics(font()).horizontalAdvance(FromUtf8(m_strText)); }

CRect CXMLFormFileDirBrowseCtrl::GetButtonRect() const { return ButtonRect(GetClientRect(), m_dwFlags, TextWidth()); }

void CXMLFormFileDirBrowseCtrl::Layout() {
  const CRect edit = EditRect(GetClientRect(), GetButtonRect());
  // The rectangle may be inverted when the button fills the client, so it is normalized for Qt;
  // the visibility test below still uses the original width and height.
  m_pEdit->setGeometry(ToQRect(edit).normalized());
  m_pEdit->setVisible(edit.Width() > 0 && edit.Height() > 0);
  m_pEdit->setReadOnly(!(m_dwFlags & FDB_EDITABLE));
  update();
}

void CXMLFormFileDirBrowseCtrl::SetStyleFlags(uint32_t flags) {
  m_dwFlags = flags;
  Layout();
}

void CXMLFormFileDirBrowseCtrl::SetButtonText(const std::string& text) {
  m_strText = text;
  Layout();
}

void CXMLFormFileDirBrowseCtrl::resizeEvent(QResizeEvent*) { Layout(); }

void CXMLFormFileDirBrowseCtrl::SetPathText(const std::string& text) { m_pEdit->setText(FromUtf8(text)); }

// In folder mode a missing trailing separator is added: /tmp/a becomes /tmp/a/, and a path already
// ending in a slash or backslash stays as it is.
std::string CXMLFormFileDirBrowseCtrl::GetPath() const {
  std::string path = m_pEdit->text().toStdString();
  // An empty folder path stays empty: a lone "/" would name the file-system root.
  if ((m_dwFlags & FDB_FOLDER) && !path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path;
}

// Both kinds of slash separate, and the later one counts. A path without either is returned whole;
// folder mode has no file name.
std::string CXMLFormFileDirBrowseCtrl::GetFileName() const {
  if (m_dwFlags & FDB_FOLDER) return std::string();
  const std::string path = GetPath();
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Cuts at the last dot, so a.tar.gz gives gz. A name without a dot is returned whole, not as an
// empty string.
std::string CXMLFormFileDirBrowseCtrl::GetFileExtension() const {
  const std::string name = GetFileName();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Cuts at the first dot, unlike the extension: a.tar.gz gives a. A name without a dot gives an
// empty string.
std::string CXMLFormFileDirBrowseCtrl::GetFileTitle() const {
  const std::string name = GetFileName();
  const size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

// With two paths, position 1 returns the first and becomes 2, then 2 returns the second and
// becomes 0. The range test comes before any indexing, so 0 or a stale position past the end
// returns an empty string and resets to 0.
std::string CXMLFormFileDirBrowseCtrl::GetNextPathName(size_t& position) const {
  if (position == 0 || position > m_paths.size() || m_paths[position - 1].empty()) {
    position = 0;
    return std::string();
  }
  const std::string path = m_paths[position - 1];
  position = position < m_paths.size() ? position + 1 : 0;
  return path;
}

int CXMLFormFileDirBrowseCtrl::Browse() {
  // A call made while the dialog is still open returns 2 at once, without a second dialog and
  // without a notification.
  if (m_bBrowsing) return 2;
  m_bBrowsing = true;
  hx::ui::FileChooserRequest request;
  QStringList chosen;
  if (m_dwFlags & FDB_FOLDER) {
    request.eKind = hx::ui::FileChooserRequest::Folder;
    request.sTitle = FromUtf8(m_strPrompt);
    request.sInitialPath = m_pEdit->text();
    // The whole path is kept, however long.
    const QString folder = hx::ui::FileChooser().Choose(request);
    if (!folder.isEmpty()) chosen << folder;
  } else {
    request.eKind = m_bOpen ? hx::ui::FileChooserRequest::Open : hx::ui::FileChooserRequest::Save;
    request.sFilter = ConvertFilter(m_strFilter);
    request.sInitialPath = m_pEdit->text();
    request.sDefaultSuffix = FromUtf8(m_strExt);
    // Several files can be chosen only when opening; in save mode the multi-select flag, which is
    // on by default, has no effect.
    request.bMultiple = m_bOpen && (m_dwDialogFlags & OFN_ALLOWMULTISELECT);
    request.bMustExist = (m_dwDialogFlags & OFN_FILEMUSTEXIST) != 0;
    request.bOverwritePrompt = (m_dwDialogFlags & OFN_OVERWRITEPROMPT) != 0;
    chosen = request.bMultiple ? hx::ui::FileChooser().ChooseMany(request)
                               : QStringList(hx::ui::FileChooser().Choose(request));
    // A cancelled Choose leaves a list holding one empty string; removing it makes cancelling look
    // the same in every mode, an empty list.
    chosen.removeAll(QString());
  }
  int result = 2;
  // On cancel the earlier paths and the text in the edit stay untouched.
  if (!chosen.isEmpty()) {
    m_paths.clear();
    for (const QString& p : chosen) m_paths.push_back(p.toStdString());
    m_pEdit->setText(chosen.front());
    m_pEdit->selectAll();
    result = 1;
  }
  // Cleared before the sink is called, so a handler that calls Browse again is not turned away.
  // The sink also hears of a cancel, with result 2 and count 0; a notify message of 0 switches the
  // notification off.
  m_bBrowsing = false;
  if (m_dwNotify)
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this))
      sink->OnControlMessage(this, m_dwNotify, uintptr_t(result), result == 1 ? intptr_t(m_paths.size()) : 0);
  return result;
}

void CXMLFormFileDirBrowseCtrl::EnableControl(bool enable) {
  // Moving the cursor to the end also drops the selection, so no highlighted text remains in a
  // disabled edit.
  m_pEdit->setCursorPosition(int(m_pEdit->text().size()));
  m_pEdit->setEnabled(enable);
  setEnabled(enable);
  update();
}

// Enter is consumed and opens the dialog; other keys are left to the caller.
bool CXMLFormFileDirBrowseCtrl::PreTranslateKey(QWidget*, QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  Browse();
  return true;
}

void CXMLFormFileDirBrowseCtrl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The control takes the focus only to pass it on to the edit, with the original reason.
  m_pEdit->setFocus(event->reason());
  m_pEdit->selectAll();
}

bool CXMLFormFileDirBrowseCtrl::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // Passing the button's rectangle to showText makes Qt hide the tip once the cursor leaves the
    // button.
    if (GetButtonRect().PtInRect(CPoint(help->pos().x(), help->pos().y())))
      QToolTip::showText(help->globalPos(), FromUtf8(m_strTip), this, ToQRect(GetButtonRect()));
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

void CXMLFormFileDirBrowseCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The press only arms the button; Browse waits for a release that is still on it.
  if (event->button() == Qt::LeftButton && GetButtonRect().PtInRect(CPoint(p.x(), p.y()))) {
    m_pEdit->deselect();
    m_bPressed = true;
    update();
  }
  event->accept();
}

void CXMLFormFileDirBrowseCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const bool over = GetButtonRect().PtInRect(CPoint(p.x(), p.y()));
  // Hot and pressed states stay as they are while the control is disabled or its window is
  // inactive. Otherwise a repaint is asked for only when the hot state changes.
  if (!isEnabled() || !isActiveWindow()) return;
  if (over && !m_bHot) {
    m_bHot = true;
    update();
  } else if (!over && m_bHot) {
    m_bHot = false;
    m_bPressed = false;  // leaving the button ends the press
    update();
  }
}

void CXMLFormFileDirBrowseCtrl::leaveEvent(QEvent*) {
  if (!m_bHot && !m_bPressed) return;
  m_bHot = false;
  m_bPressed = false;
  update();
}

void CXMLFormFileDirBrowseCtrl::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The flag is read before it is cleared, because any release ends the press. Browse comes last,
  // so the dialog does not open with the button still marked as pressed.
  const bool wasPressed = m_bPressed;
  m_bPressed = false;
  update();
  if (event->button() == Qt::LeftButton && wasPressed && GetButtonRect().PtInRect(CPoint(p.x(), p.y()))) Browse();
}

// Called from paintEvent, which can run often, so each of the two warnings is given once per
// control.
void CXMLFormFileDirBrowseCtrl::Warn(bool icon) {
  bool& shown = icon ? m_bWarnedPicture : m_bWarnedText;
  if (shown) return;
  shown = true;
  // The texts are static constants, so the pointer captured by the delayed call stays valid. Using
  // the control as the timer's context drops the call if the control is destroyed first.
  const char* text = icon ? kTooSmallIcon : kTooSmallText;
  hx::OutputDebugString(text);
#ifndef NDEBUG
  // After the paint, never inside it.
  QTimer::singleShot(0, this, [text] { hx::Host().MessageBox(text, "CXMLFormFileDirBrowseCtrl", 0x30); });
#endif
}

// Centres a 16 x 16 picture in the face and shifts it one pixel right and down while pressed: a
// face 23 wide starting at 2 gives x = 2 + 3 = 5, or 6 when pressed. The first picture flag found
// wins, and with none of them nothing is drawn.
void CXMLFormFileDirBrowseCtrl::DrawPicture(CDC& dc, const CRect& face, bool pressed) const {
  const bool on = isEnabled();
  const int x = face.left + (face.Width() - 16) / 2 + (pressed ? 1 : 0);
  const int y = face.top + (face.Height() - 16) / 2 + (pressed ? 1 : 0);
  const COLORREF black = on ? RGB(0, 0, 0) : RGB(128, 128, 128);
  const COLORREF yellow = on ? RGB(255, 255, 0) : RGB(192, 192, 192);
  const COLORREF dark = on ? RGB(128, 128, 0) : RGB(128, 128, 128);
  if (m_dwFlags & FDB_PICTURE_1) {
    // An open folder.
    dc.FillSolidRect(CRect(x + 1, y + 4, x + 14, y + 13), dark);
    dc.FillSolidRect(CRect(x + 2, y + 6, x + 15, y + 13), yellow);
    dc.Draw3dRect(CRect(x + 1, y + 3, x + 15, y + 14), black, black);
  } else if (m_dwFlags & FDB_PICTURE_2) {
    // A closed folder with a tab.
    dc.FillSolidRect(CRect(x + 1, y + 3, x + 7, y + 5), dark);
    dc.FillSolidRect(CRect(x + 1, y + 5, x + 15, y + 14), yellow);
    dc.Draw3dRect(CRect(x + 1, y + 5, x + 15, y + 14), black, black);
  } else if (m_dwFlags & FDB_PICTURE_3) {
    // A sheet with a blue band.
    dc.FillSolidRect(CRect(x + 3, y + 1, x + 13, y + 15), on ? RGB(255, 255, 255) : RGB(192, 192, 192));
    dc.FillSolidRect(CRect(x + 4, y + 3, x + 12, y + 5), on ? RGB(0, 0, 255) : RGB(128, 128, 128));
    dc.FillSolidRect(CRect(x + 4, y + 6, x + 12, y + 7), on ? RGB(0, 255, 255) : RGB(160, 160, 160));
    dc.Draw3dRect(CRect(x + 3, y + 1, x + 13, y + 15), black, black);
  }
}

void CXMLFormFileDirBrowseCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  CQtDC dc(&painter);
  const CRect client = GetClientRect();
  const CRect button = GetButtonRect();
  CRect area = client;
  // The same split as in EditRect, but without its insets, so the frame drawn here surrounds the
  // edit.
  if (button.left <= client.left) area.left = button.right; else area.right = button.left;
  if (area.Width() > 0) {
    dc.Draw3dRect(area, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    dc.Draw3dRect(Inset(area, 1), Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNFACE));
    const bool editable = (m_dwFlags & FDB_EDITABLE) && isEnabled();
    // The frame takes two pixels and the edit starts at the third, so this one-pixel strip fills
    // the gap above it in the edit's background.
    dc.FillSolidRect(CRect(area.left + 2, area.top + 2, area.right - 2, area.top + 3),
                     Sys(editable ? COLOR_WINDOW : COLOR_BTNFACE));
  }
  dc.FillSolidRect(button, Sys(COLOR_BTNFACE));
  // A flat button has no border until it is hovered or pressed.
  if (m_dwFlags & FDB_FLAT) {
    if (m_bPressed)
      dc.Draw3dRect(button, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW));
    else if (m_bHot)
      dc.Draw3dRect(button, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
  } else if (m_bPressed) {
    dc.Draw3dRect(button, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DDKSHADOW));
    dc.Draw3dRect(Inset(button, 1), Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW));
  } else {
    dc.Draw3dRect(button, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW));
    dc.Draw3dRect(Inset(button, 1), Sys(COLOR_3DLIGHT), Sys(COLOR_BTNSHADOW));
  }
  // Two pixels on each side belong to the border, so a picture button 27 wide leaves a face of 23.
  // Picture and text are measured against this face, not against the whole button.
  const CRect face = Inset(button, 2);
  if (m_dwFlags & FDB_PICTURE) {
    if (!(face.Width() > 15 && face.Height() > 15)) {  // the 16x16 picture needs both
      Warn(true);
      return;
    }
    DrawPicture(dc, face, m_bPressed);
    return;
  }
  QString text = FromUtf8(m_strText);
  const QFontMetrics metrics(font());
  // Text that is too high is not drawn at all; text that is only too wide loses characters from
  // its end until it fits.
  if (metrics.horizontalAdvance(text) > face.Width() || metrics.height() > face.Height()) {
    Warn(false);
    if (metrics.height() > face.Height()) return;
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > face.Width()) text.chop(1);
  }
  QRect r = ToQRect(face);
  if (m_bPressed) r.translate(1, 1);
  const COLORREF ink = isEnabled() ? RGB(0, 0, 0) : Sys(COLOR_GRAYTEXT);
  painter.setPen(QColor(GetRValue(ink), GetGValue(ink), GetBValue(ink)));
  painter.drawText(r, Qt::AlignCenter, text);
}
