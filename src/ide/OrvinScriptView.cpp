#include "ide/OrvinScriptView.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>

#include <vector>

#include "editor/ColorTextBuffer.h"
#include "editor/ScriptColourParser.h"
#include "engine/host/HostServices.h"
#include "ide/OrvinScriptDoc.h"

namespace {

QColor ToQColor(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

}  // namespace

COrvinScriptView::COrvinScriptView(QWidget* pParent) : CView(pParent) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPointSize(10);
  viewport()->setFont(font);
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
}

COrvinScriptView::~COrvinScriptView() {
  if (m_pAttached) m_pAttached->DetachView(this);
}

COrvinScriptDoc* COrvinScriptView::GetScriptDocument() const { return dynamic_cast<COrvinScriptDoc*>(GetDocument()); }

CColorTextBuffer* COrvinScriptView::GetDefaultBuffer() {
  COrvinScriptDoc* pDocument = GetScriptDocument();
  return pDocument ? &pDocument->GetBuffer() : nullptr;
}

TextParseState COrvinScriptView::ParseLine(TextParseState state, int line, STextBlock* blocks, int& count) {
  CColorTextBuffer* pBuffer = GetDefaultBuffer();
  count = 0;
  if (!pBuffer || line < 0 || line >= pBuffer->CountLines()) return state;
  return ColourScriptLine(state, pBuffer->LineText(line), pBuffer->LineLength(line), blocks, count);
}

void COrvinScriptView::OnInitialUpdate() {
  m_pAttached = GetDefaultBuffer();
  if (m_pAttached) m_pAttached->AttachView(this);
  UpdateScrollRange();
}

void COrvinScriptView::OnBufferUpdate(BufferView*, CUpdateContext*, uint32_t, int) {
  UpdateScrollRange();
  viewport()->update();
}

uint32_t COrvinScriptView::ColorOf(int colorIndex) {
  switch (colorIndex) {
    case CI_KEYWORD: return Rgb(0, 0, 255);
    case CI_COMMENT: return Rgb(128, 128, 128);
    case CI_NUMBER: return Rgb(255, 0, 255);
    case CI_STRING: return Rgb(255, 0, 0);
    case CI_DIRECTIVE: return Rgb(0, 128, 0);
    case CI_BACKGROUND: return Rgb(255, 255, 255);
    default: return Rgb(0, 0, 0);
  }
}

bool COrvinScriptView::FlagColors(uint32_t flags, uint32_t& background, uint32_t& text) {
  if (flags & LINE_EXEC_POINT) {
    background = Rgb(0, 128, 0);
    text = Rgb(255, 255, 255);
  } else if (flags & LINE_BREAK_POINT) {
    background = Rgb(0, 0, 128);
    text = Rgb(255, 255, 255);
  } else if (flags & LINE_ERROR_MARK) {
    background = Rgb(255, 0, 0);
    text = Rgb(255, 255, 255);
  } else {
    return false;
  }
  return true;
}

int COrvinScriptView::GetLineHeight() const { return QFontMetrics(viewport()->font()).height(); }

int COrvinScriptView::GetTopLine() const { return verticalScrollBar()->value(); }

void COrvinScriptView::ScrollToLine(int line) { verticalScrollBar()->setValue(line); }

void COrvinScriptView::UpdateScrollRange() {
  CColorTextBuffer* pBuffer = GetDefaultBuffer();
  const int nLines = pBuffer && pBuffer->IsInitialised() ? pBuffer->CountLines() : 0;
  const int nPage = std::max(1, viewport()->height() / std::max(1, GetLineHeight()));
  verticalScrollBar()->setPageStep(nPage);
  verticalScrollBar()->setRange(0, std::max(0, nLines - nPage));
}

void COrvinScriptView::resizeEvent(QResizeEvent* pEvent) {
  CView::resizeEvent(pEvent);
  UpdateScrollRange();
}

void COrvinScriptView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), ToQColor(ColorOf(CI_BACKGROUND)));
  CColorTextBuffer* pBuffer = GetDefaultBuffer();
  if (!pBuffer || !pBuffer->IsInitialised()) return;
  const QFontMetrics metrics(viewport()->font());
  const int nHeight = metrics.height();
  const int nMargin = 20;
  // States from the first line: the stand-in keeps no state cache.
  TextParseState state = 0;
  const int nTop = GetTopLine();
  std::vector<STextBlock> blocks;
  for (int line = 0; line < pBuffer->CountLines(); ++line) {
    const int nLength = pBuffer->LineLength(line);
    int nCount = 0;
    if (line < nTop) {
      state = ParseLine(state, line, nullptr, nCount);
      continue;
    }
    const int y = (line - nTop) * nHeight;
    if (y > viewport()->height()) break;
    blocks.resize(TextBlockRoom(nLength) + 1);
    state = ParseLine(state, line, blocks.data(), nCount);
    uint32_t background = 0, text = 0;
    const bool bFlagged = FlagColors(pBuffer->GetLineFlagWord(line), background, text);
    const QRect rcLine(nMargin, y, viewport()->width() - nMargin, nHeight);
    if (bFlagged) painter.fillRect(rcLine, ToQColor(background));
    const std::string_view chars = pBuffer->LineView(line);
    int x = nMargin;
    for (int b = -1; b < nCount; ++b) {
      const int nStart = b < 0 ? 0 : std::clamp(blocks[b].m_iCharPos, 0, nLength);
      const int nEnd = b + 1 < nCount ? std::clamp(blocks[b + 1].m_iCharPos, nStart, nLength) : nLength;
      if (nEnd <= nStart) continue;
      const QString sPiece = QString::fromUtf8(chars.data() + nStart, nEnd - nStart).replace(QLatin1Char('\t'), QStringLiteral("    "));
      painter.setPen(ToQColor(bFlagged ? text : ColorOf(b < 0 ? CI_TEXT : blocks[b].m_iColorIndex)));
      painter.drawText(x, y + metrics.ascent(), sPiece);
      x += metrics.horizontalAdvance(sPiece);
    }
  }
}

void COrvinScriptView::contextMenuEvent(QContextMenuEvent* pEvent) {
  hx::Host().MessageBox("Build your own context menu!", "Halvex", hx::MB_OK);
  pEvent->accept();
}
