// Printing of the text view: a half-size print font, pagination by word-wrapped line
// heights inside the profile's margins, the lines of each page and the numbered footer.
// The steps are driven by the view printing driver of src/ui (or a test) on any CDC.
#include <algorithm>
#include <cstdio>

#include "editor/view/ColorTextView.h"
#include "editor/view/PageSetupDlg.h"
#include "editor/view/TextColumns.h"
#include "platform/DebugOutput.h"
#include "ui/Profile.h"

namespace {

// Builds the print font, splits the text into pages and draws them. OnBeginPrinting comes first,
// because heights are measured with the font it selects. The first OnPrintPage paginates the whole
// text and caches the page starts, the page count and the text rectangle, which later pages reuse.
// A page count of 0 means not yet paginated; OnEndPrinting returns to that state, so the next job
// measures afresh. OnFilePageSetup stores the margins that pagination reads.
const QString kPageSetupSection = QStringLiteral("ColorEdit\\PageSetup");
constexpr int kDefaultMargin = 1000;  // hundredths of a millimetre
// Shared by measuring and drawing, so that a line wraps the same way in both; DT_NOPREFIX keeps an
// & in the text from being taken as an underline mark.
constexpr uint32_t kWrapFormat = DT_WORDBREAK | DT_NOPREFIX;

// Computes a * b / c in 64 bits and rounds halves away from zero; c is expected to be positive,
// and 0 gives 0. For a = -13, b = 600, c = 192 the product -7800 becomes -7896 and the result is
// -41.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return 0;
  const long long p = (long long)a * b;
  return int((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

}  // namespace

// Scales by printer to screen resolution and halves: height -13 at 96 dpi gives -41 on a 600 dpi
// printer. The font is kept in a member because OnPrintPage selects it again for each page.
void CColorTextView::OnBeginPrinting(CDC& dc, int screenLogPixelsX, int screenLogPixelsY) {
  LOGFONT lf = m_lfBaseFont;
  // Half the size the screen font would have at the printer's resolution; 0 (the font
  // mapper's default) stays 0.
  if (lf.lfHeight != 0) lf.lfHeight = MulDivRound(lf.lfHeight, dc.GetDeviceCaps(LOGPIXELSY), 2 * std::max(1, screenLogPixelsY));
  if (lf.lfWidth != 0) lf.lfWidth = MulDivRound(lf.lfWidth, dc.GetDeviceCaps(LOGPIXELSX), 2 * std::max(1, screenLogPixelsX));
  m_pPrintFont = std::make_unique<CFont>(lf);
  dc.SelectObject(*m_pPrintFont);
}

// Answers true for any page while the count is still 0, since pagination waits for the first
// printed page; with 3 pages, page 4 gives false.
bool CColorTextView::ContinuePrinting(int page) const { return !(m_nPrintPages > 0 && page > m_nPrintPages); }

// Prepares the text as OnPrintPage does, so the measured height matches the drawn one. Needs
// m_rcPrintText for the wrap width and m_nPrintLineHeight for empty lines.
int CColorTextView::PrintLineHeight(CDC& dc, int line) {
  const int length = GetLineLength(line);
  if (length == 0) return m_nPrintLineHeight;
  std::string expanded;
  ExpandTabs(GetLineChars(line), 0, length, expanded);
  const std::string shown = hx::editor::DisplayText(expanded);
  CRect rect(m_rcPrintText.left, 0, m_rcPrintText.right, 0);
  dc.DrawText(shown, &rect, kWrapFormat | DT_CALCRECT);
  return rect.Height();
}

void CColorTextView::PaginateForPrinting(CDC& dc, const CRect& pageRect) {
  m_rcPrintPage = pageRect;
  m_rcPrintPage.NormalizeRect();
  // Set before textRect runs, because the header and footer bands are derived from it.
  m_nPrintLineHeight = std::max(1, int(dc.GetTextExtent("X", 1).cy));
  int left = hx::ui::GetProfileInt(kPageSetupSection, QStringLiteral("LeftMargin"), kDefaultMargin);
  int right = hx::ui::GetProfileInt(kPageSetupSection, QStringLiteral("RightMargin"), kDefaultMargin);
  int top = hx::ui::GetProfileInt(kPageSetupSection, QStringLiteral("TopMargin"), kDefaultMargin);
  int bottom = hx::ui::GetProfileInt(kPageSetupSection, QStringLiteral("BottomMargin"), kDefaultMargin);
  const int dpiX = dc.GetDeviceCaps(LOGPIXELSX), dpiY = dc.GetDeviceCaps(LOGPIXELSY);
  // Captures the margins by reference, so the second call below works with the defaults. At 600
  // dpi a margin of 1000 becomes 1000 * 600 / 2540 = 236 pixels; a line height of 40 gives a band
  // of 60.
  auto textRect = [&]() {
    CRect r = m_rcPrintPage;
    r.left += MulDivRound(left, dpiX, 2540);
    r.right -= MulDivRound(right, dpiX, 2540);
    r.top += MulDivRound(top, dpiY, 2540);
    r.bottom -= MulDivRound(bottom, dpiY, 2540);
    const int band = m_nPrintLineHeight + m_nPrintLineHeight / 2;
    if (m_bPrintHeader) r.top += band;
    if (m_bPrintFooter) r.bottom -= band;
    return r;
  };
  m_rcPrintText = textRect();
  // The profile is a file anyone can edit: margins that are negative or leave no room
  // for text give way to the defaults for this job.
  if (left < 0 || right < 0 || top < 0 || bottom < 0 || m_rcPrintText.right - m_rcPrintText.left < 1 ||
      m_rcPrintText.bottom - m_rcPrintText.top < m_nPrintLineHeight) {
    left = right = top = bottom = kDefaultMargin;
    m_rcPrintText = textRect();
  }
  m_aPageStarts.assign(1, 0);
  m_nPrintPages = 1;
  const int lines = GetLineCount();
  int height = m_rcPrintText.top + PrintLineHeight(dc, 0);
  for (int line = 1; line < lines; ++line) {
    const int h = PrintLineHeight(dc, line);
    height += h;
    // A line that ends exactly at the bottom still fits. With a text area from 0 to 100 and lines
    // of 40, the third reaches 120, so it starts page 2 and the height restarts at 40.
    if (height > m_rcPrintText.bottom) {
      m_aPageStarts.push_back(line);
      ++m_nPrintPages;
      height = m_rcPrintText.top + h;
    }
  }
}

// Leaves the text empty, so nothing is drawn, while the band stays reserved when m_bPrintHeader is
// set.
void CColorTextView::GetPageHeaderText(int, std::string& text) { text.clear(); }

void CColorTextView::GetPageFooterText(int page, std::string& text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Page %d/%d", page, m_nPrintPages);
  text = buffer;
}

void CColorTextView::DrawPageHeader(CDC& dc, int page) {
  // Must equal the band in PaginateForPrinting, which cut this strip off the text area.
  const int band = m_nPrintLineHeight + m_nPrintLineHeight / 2;
  CRect rect(m_rcPrintText.left, m_rcPrintText.top - band, m_rcPrintText.right, m_rcPrintText.top);
  std::string text;
  GetPageHeaderText(page, text);
  if (!text.empty()) dc.DrawText(text, &rect, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CColorTextView::DrawPageFooter(CDC& dc, int page) {
  const int band = m_nPrintLineHeight + m_nPrintLineHeight / 2;
  CRect rect(m_rcPrintText.left, m_rcPrintText.bottom, m_rcPrintText.right, m_rcPrintText.bottom + band);
  std::string text;
  GetPageFooterText(page, text);
  // DT_BOTTOM works only with DT_SINGLELINE; together they put the number at the band's lower
  // edge, clear of the text.
  if (!text.empty()) dc.DrawText(text, &rect, DT_CENTER | DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
}

void CColorTextView::OnPrintPage(CDC& dc, int page, const CRect& pageRect) {
  // Selected before paginating, which measures with whatever font the DC holds.
  if (m_pPrintFont) dc.SelectObject(*m_pPrintFont);
  if (m_nPrintPages == 0) PaginateForPrinting(dc, pageRect);
  if (page < 1 || page > m_nPrintPages) return;
  const int first = m_aPageStarts[size_t(page - 1)];
  // With page starts 0, 50, 90 and 120 lines, page 2 covers 50 to 89 and the last page 90 to 119.
  const int last = page < m_nPrintPages ? m_aPageStarts[size_t(page)] - 1 : GetLineCount() - 1;
  char trace[128];
  std::snprintf(trace, sizeof trace, "Printing page %d of %d, lines %d - %d\n", page, m_nPrintPages, first, last);
  hx::OutputDebugString(trace);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  if (m_bPrintHeader) DrawPageHeader(dc, page);
  if (m_bPrintFooter) DrawPageFooter(dc, page);
  int y = m_rcPrintText.top;
  std::string expanded;
  for (int line = first; line <= last; ++line) {
    const int length = GetLineLength(line);
    if (length == 0) {
      y += m_nPrintLineHeight;
      continue;
    }
    ExpandTabs(GetLineChars(line), 0, length, expanded);
    const std::string shown = hx::editor::DisplayText(expanded);
    CRect rect(m_rcPrintText.left, y, m_rcPrintText.right, m_rcPrintText.bottom);
    // A line taller than the text area is cut at the page end.
    dc.SaveDC();
    dc.IntersectClipRect(m_rcPrintPage);
    // DrawText returns the height of the wrapped text, which places the next line.
    y += dc.DrawText(shown, &rect, kWrapFormat);
    dc.RestoreDC(-1);
  }
}

void CColorTextView::OnEndPrinting() {
  m_pPrintFont.reset();
  m_aPageStarts.clear();
  m_nPrintPages = 0;
  m_nPrintLineHeight = 0;
}

void CColorTextView::OnBeginPrinting(CDC& dc, CPrintInfo&) {
  OnBeginPrinting(dc, std::max(1, logicalDpiX()), std::max(1, logicalDpiY()));
}

void CColorTextView::OnPrepareDC(CDC&, CPrintInfo& info) { info.m_bContinuePrinting = ContinuePrinting(info.m_nCurPage); }

void CColorTextView::OnPrint(CDC& dc, CPrintInfo& info) { OnPrintPage(dc, info.m_nCurPage, info.m_rectDraw); }

void CColorTextView::OnEndPrinting(CDC&, CPrintInfo&) { OnEndPrinting(); }

// Writes to the profile only on OK; a job already paginated keeps the margins it read.
void CColorTextView::OnFilePageSetup() {
  CPageSetupDlg dialog(this);
  SPageMargins margins;
  margins.m_nLeft = hx::ui::GetProfileInt(kPageSetupSection, QStringLiteral("LeftMargin"), kDefaultMargin);
  margins.m_nRight = hx::ui::GetProfileInt(kPageSetupSection, QStringLiteral("RightMargin"), kDefaultMargin);
  margins.m_nTop = hx::ui::GetProfileInt(kPageSetupSection, QStringLiteral("TopMargin"), kDefaultMargin);
  margins.m_nBottom = hx::ui::GetProfileInt(kPageSetupSection, QStringLiteral("BottomMargin"), kDefaultMargin);
  dialog.SetMargins(margins);
  if (dialog.exec() != QDialog::Accepted) return;
  margins = dialog.GetMargins();
  hx::ui::WriteProfileInt(kPageSetupSection, QStringLiteral("LeftMargin"), margins.m_nLeft);
  hx::ui::WriteProfileInt(kPageSetupSection, QStringLiteral("RightMargin"), margins.m_nRight);
  hx::ui::WriteProfileInt(kPageSetupSection, QStringLiteral("TopMargin"), margins.m_nTop);
  hx::ui::WriteProfileInt(kPageSetupSection, QStringLiteral("BottomMargin"), margins.m_nBottom);
}
