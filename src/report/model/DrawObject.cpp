/*
 * Reads report definition lines into draw objects and paints those objects on a device context.
 * CreateDrawObjectFromLine offers a line to one reader after another; a reader checks the type
 * word, fills the shared head and then its own tail fields, which start at body index 7. At
 * drawing time the objects go through the same helpers, which turn inches into device pixels and
 * stored fields into pens and fonts. The clock and the picture loader are process-wide state, and
 * a picture's loader must be set before its line is read, because reading loads the file.
 */
#include "report/model/DrawObject.h"

#include <algorithm>
#include <cstring>

#include "designer/model/DesignText.h"
#include "platform/Numbers.h"
#include "report/model/DrawGrid.h"
#include "report/model/ReportUnits.h"
#include "runtime/print/VMBitmapFile.h"

namespace hx {
namespace {
// A static inside the function is built on first use, so the clock can be set even while other
// static objects are still being initialised.
ReportClock& Clock() {
  static ReportClock clock;
  return clock;
}
PictureLoader& Loader() {
  static PictureLoader loader;
  return loader;
}
}  // namespace

void SetReportClock(ReportClock clock) { Clock() = std::move(clock); }
time_t ReportNow() { return Clock() ? Clock()() : time(nullptr); }
void SetPictureLoader(PictureLoader loader) { Loader() = std::move(loader); }

}  // namespace hx

bool hx::LoadReportPicture(const std::string& path, LoadedBitmap& bitmap) {
  // An injected loader replaces the file reader completely: when it returns false, the file is not
  // tried by the default reader.
  if (hx::Loader()) return hx::Loader()(path, bitmap);
  return VMBitmapFile::ReadWholeBitmap(path.c_str(), bitmap, nullptr);
}

namespace {

bool LoadPicture(const std::string& path, LoadedBitmap& bitmap) { return hx::LoadReportPicture(path, bitmap); }

// Replaces every occurrence and counts them.
int32_t ReplaceCounting(std::string& text, const std::string& code, const std::string& with) {
  // The removal on a scratch copy serves only to count; the real text is changed by the
  // replacement below. For "[%page%] of [%page%]" the count is 2, and without a match the text is
  // left alone.
  std::string copy = text;
  int32_t count = hx::RemoveAllText(copy, code);
  if (count > 0) text = hx::ReplaceAll(text, code, with);
  return count;
}

int32_t SubstituteReportCodes(int32_t page, std::string& text) {
  // Date and time come from this one reading, so a label showing both cannot mix two days when
  // drawn around midnight.
  time_t now = hx::ReportNow();
  struct tm local {};
  localtime_r(&now, &local);
  char date[128] = "";
  char clock[128] = "";
  // The user's LC_TIME decides the short forms, as the date a user reads should.
  strftime(date, sizeof date, "%x", &local);
  strftime(clock, sizeof clock, "%X", &local);
  int32_t count = ReplaceCounting(text, "[%page%]", hx::CFormat("%d", page));
  count += ReplaceCounting(text, "[%date%]", date);
  count += ReplaceCounting(text, "[%time%]", clock);
  return count;
}

}  // namespace

CDrawObject::~CDrawObject() = default;
void CDrawObject::Draw(int32_t, CDC*) {}
void CDrawObject::ResetData() {}

void CDrawObject::SetRect(double top, double left, double right, double bottom) {
  m_dTop = top;
  m_dLeft = left;
  m_dRight = right;
  m_dBottom = bottom;
}

void CDrawObject::GetRect(double& top, double& left, double& right, double& bottom) const {
  top = m_dTop;
  left = m_dLeft;
  right = m_dRight;
  bottom = m_dBottom;
}

void CDrawObject::CopyLine(CBorderLine& to, const CBorderLine& from) {
  to.m_iVisible = from.m_iVisible;
  to.m_iStyle = from.m_iStyle;
  to.m_crColor = from.m_crColor;
  to.m_dWidth = from.m_dWidth;
}

CRect CDrawObject::DeviceRect(const CDC& dc) const {
  double left = m_dLeft, top = m_dTop, right = m_dRight, bottom = m_dBottom;
  // The conversion overwrites its arguments, so it works on local copies and the stored inches
  // survive for the next device. A left edge of 1.5 inches at 300 pixels per inch lies at 450
  // before the printer offset is taken into account.
  hx::RectInchesToPixels(left, top, right, bottom, dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY));
  CRect rect{hx::ClampDeviceCoordinate(int64_t(left)), hx::ClampDeviceCoordinate(int64_t(top)),
             hx::ClampDeviceCoordinate(int64_t(right)), hx::ClampDeviceCoordinate(int64_t(bottom))};
  hx::RemovePrinterOffset(dc, rect);
  return rect;
}

CPen CDrawObject::MakePen(const CBorderLine& line, const CDC& dc) {
  // A pen wider than a page is a damaged line, not a design: keep it drawable.
  int32_t width = std::clamp(hx::InchesToPixels(line.m_dWidth, dc.GetDeviceCaps(LOGPIXELSY)), 0, 1 << 16);
  return CPen(line.m_iStyle, width, line.m_crColor);
}

// Returned by value, so CDrawField::Draw can apply its bold and italic codes to the result without
// changing the object's own flags.
LOGFONT CDrawObject::MakeLogFont(const CDC& dc) const {
  LOGFONT font{};
  CopyFaceName(font.lfFaceName, m_sFontName.c_str());
  font.lfHeight = hx::PointTenthsToPixels(m_iFontSize, dc.GetDeviceCaps(LOGPIXELSY));
  font.lfItalic = m_iItalic ? 1 : 0;
  font.lfUnderline = m_iUnderline ? 1 : 0;
  font.lfStrikeOut = m_iStrikeOut ? 1 : 0;
  font.lfWeight = m_iBold ? FW_BOLD : FW_NORMAL;
  return font;
}

void CDrawObject::DrawTextInRect(CDC& dc, const std::string& text, const LOGFONT& font) {
  dc.SelectObject(CFont(font));
  // The setters return the previous colour and mode, which are put back after the text so that
  // later drawing on this device is not affected.
  COLORREF oldColor = dc.SetTextColor(m_crText);
  int32_t oldMode = dc.SetBkMode(TRANSPARENT);
  CRect rect = DeviceRect(dc);
  dc.DrawText(text, &rect, m_uFormat | DT_WORDBREAK | DT_NOPREFIX);
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldColor);
  dc.SelectStockObject(ANSI_VAR_FONT);
}

// Serves boxes and ellipses alike; only the kind set by the constructor selects the shape. Pen and
// brush are both chosen in every case, because the shape calls use whatever is selected: a null
// pen means no outline, a null brush no filling.
void CDrawBox::Draw(int32_t, CDC* dc) {
  if (dc == nullptr) return;
  if (GetBorder()->m_iVisible) {
    dc->SelectObject(MakePen(*GetBorder(), *dc));
  } else {
    dc->SelectStockObject(NULL_PEN);
  }
  if (GetFill()) {
    dc->SelectObject(CBrush(GetFillColor()));
  } else {
    dc->SelectStockObject(NULL_BRUSH);
  }
  if (GetKind() == kDrawEllipse) {
    dc->Ellipse(DeviceRect(*dc));
  } else {
    dc->Rectangle(DeviceRect(*dc));
  }
  dc->SelectStockObject(BLACK_PEN);
  dc->SelectStockObject(WHITE_BRUSH);
}

void CDrawEllipse::Draw(int32_t page, CDC* dc) { CDrawBox::Draw(page, dc); }

void CDrawLine::Draw(int32_t, CDC* dc) {
  if (dc == nullptr) return;
  // The visible flag is not tested, since the reader of line definitions leaves it at 0.
  dc->SelectObject(MakePen(*GetBorder(), *dc));
  CRect rect = DeviceRect(*dc);
  // The rectangle is not normalised, so a bottom above the top gives a line that rises to the
  // right. Sorting the corners would flip such lines.
  dc->MoveTo(rect.left, rect.top);
  dc->LineTo(rect.right, rect.bottom);
  dc->SelectStockObject(BLACK_PEN);
}

int32_t CDrawField::SubstituteCodes(int32_t page, std::string& text) { return SubstituteReportCodes(page, text); }
int32_t CDrawField::TakeBoldCode(std::string& text) { return hx::RemoveAllText(text, "[%bold%]"); }
int32_t CDrawField::TakeItalicCode(std::string& text) { return hx::RemoveAllText(text, "[%italic%]"); }

void CDrawField::Draw(int32_t page, CDC* dc) {
  if (dc == nullptr) return;
  // Codes are replaced in a copy; the stored text keeps them, so the next page gets its own
  // number.
  std::string text = GetText();
  LOGFONT font = MakeLogFont(*dc);
  // Style codes go first because they change the font, which must be final before the text is
  // drawn.
  if (TakeBoldCode(text) > 0) font.lfWeight = FW_BOLD;
  if (TakeItalicCode(text) > 0) font.lfItalic = 1;
  SubstituteCodes(page, text);
  DrawTextInRect(*dc, text, font);
}

int32_t CDrawLabel::SubstituteCodes(int32_t page, std::string& text) { return SubstituteReportCodes(page, text); }

// Labels replace page, date and time but know no style codes: "[%bold%]" in a label is printed as
// it stands.
void CDrawLabel::Draw(int32_t page, CDC* dc) {
  if (dc == nullptr) return;
  std::string text = GetText();
  SubstituteCodes(page, text);
  DrawTextInRect(*dc, text, MakeLogFont(*dc));
}

void CDrawPicture::SetPictureFile(const std::string& name) {
  m_sPictureFile = name;
  // The old picture goes before loading starts, so a failed load cannot leave it showing under the
  // new name. The name itself is kept even when nothing loads.
  m_vDib.clear();
  if (name.empty()) return;
  LoadedBitmap bitmap;
  if (!LoadPicture(name, bitmap)) return;
  // The picture is the project's one bitmap type; a bitmap whose parts the section's
  // layout cannot hold as read still packs from its two parts.
  VMBitmapFile::MoveToDibSection(bitmap);
  m_vDib = hx::CreatePackedDib(bitmap);
}

// The stored file name is not touched, so it may differ from the picture shown after this call.
void CDrawPicture::SetDib(std::vector<uint8_t> packed) { m_vDib = std::move(packed); }

const std::vector<uint8_t>* CDrawPicture::SetBitmap(const CDibSection* section) {
  m_vDib.clear();
  if (section == nullptr) return nullptr;
  m_vDib = hx::CreatePackedDib(*section);
  // The pointer refers to this object's own buffer: it ends with the object, and later calls that
  // set a picture change what it points to.
  return m_vDib.empty() ? nullptr : &m_vDib;
}

// The packed bitmap is one block: header, colour table, then pixels. Nothing is drawn from it
// unless the sizes in the header fit the block.
void CDrawPicture::Draw(int32_t, CDC* dc) {
  if (dc == nullptr) return;
  CRect rect = DeviceRect(*dc);
  if (GetBorder()->m_iVisible) {
    dc->SelectObject(MakePen(*GetBorder(), *dc));
    dc->Rectangle(rect);
  } else {
    dc->SelectStockObject(NULL_PEN);
  }
  if (m_vDib.size() >= kBitmapInfoHeaderSize) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, m_vDib.data(), sizeof header);
    // Up to 8 bits per pixel a full table of 4-byte entries is counted, whatever biClrUsed says,
    // so data given to SetDib must carry all of them. With a 40-byte header, 8 bits put the pixels
    // at 40 + 256 * 4 = 1064, and 24 bits at 40.
    size_t table = header.biBitCount <= 8 ? (size_t(1) << header.biBitCount) * 4 : 0;
    size_t offset = size_t(header.biSize) + table;
    // The offset must not pass the end of the block, or the unsigned pixel size computed below
    // would wrap to a huge number.
    if (header.biSize >= kBitmapInfoHeaderSize && offset <= m_vDib.size()) {
      // One pixel is given up on each side, with or without a visible border, so the picture stays
      // inside a thin outline.
      rect.DeflateRect(1, 1);
      // A negative height marks rows stored from the top down; the source height passed on has to
      // be the plain number of rows.
      int32_t height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
      dc->StretchDIBits(rect.left, rect.top, rect.Width(), rect.Height(), 0, 0, header.biWidth, height,
                        m_vDib.data() + offset, m_vDib.size() - offset,
                        reinterpret_cast<const BITMAPINFO*>(m_vDib.data()), offset, DIB_RGB_COLORS, SRCCOPY);
    }
  }
  dc->SelectStockObject(BLACK_PEN);
  dc->SelectStockObject(WHITE_BRUSH);
}

// ---- readers

bool SplitDefinitionLine(const std::string& line, const char* typeWord, CDesignLineTokenizer& body) {
  CDesignLineTokenizer parts(line, ':');
  // A further ":" anywhere in the line makes three parts and the line is refused, so a text can
  // hold one only in escaped form. On refusal the body is left unchanged.
  if (parts.GetSize() != 2 || parts.GetFields()[0] != typeWord) return false;
  body.Split(parts.GetFields()[1], ',');
  return true;
}

int32_t ReadDefinitionHead(CDrawObject& object, const CDesignLineTokenizer& body) {
  // The line stores left, top, right, bottom, but SetRect takes top first, hence the index order
  // 1, 0, 2, 3. Field 6 is not read, which is why the tail starts at 7.
  object.SetRect(body.Double(1), body.Double(0), body.Double(2), body.Double(3));
  object.SetText(hx::UnescapeDesignText(body.String(4)));
  object.SetName(hx::UnescapeDesignText(body.String(5)));
  return 7;
}

CBorderLine ReadBorderLine(const CDesignLineTokenizer& body, int32_t at) {
  CBorderLine line;
  // With a zero flag the other three fields are ignored and the defaults returned. Another value
  // is stored as 1, so -1 and 5 both become 1.
  if (body.Int(at) != 0) {
    line.m_iVisible = 1;
    line.m_dWidth = body.Double(at + 1);
    line.m_iStyle = body.Int(at + 2);
    line.m_crColor = body.DWord(at + 3);
  }
  return line;
}

namespace {

// Tail of boxes and ellipses: pen in 7 to 10, fill flag in 11, fill colour in 12. The colour is
// read only when the flag is set and otherwise stays 0.
template <typename Kind>
std::unique_ptr<CDrawObject> ReadShape(const std::string& line, const char* typeWord) {
  CDesignLineTokenizer body;
  auto object = ReadHeadedObject<Kind>(line, typeWord, body);
  if (!object) return nullptr;
  const int32_t at = 7;
  object->SetBorder(ReadBorderLine(body, at));
  object->SetFill(body.Int(at + 4));
  if (object->GetFill()) object->SetFillColor(body.DWord(at + 5));
  return object;
}

// Fields and labels share this tail: face name in 7, size in 8, the four style flags in 9 to 12,
// colour in 13 and DrawText format in 14.
template <typename Kind>
std::unique_ptr<CDrawObject> ReadText(const std::string& line, const char* typeWord) {
  CDesignLineTokenizer body;
  auto object = ReadHeadedObject<Kind>(line, typeWord, body);
  if (!object) return nullptr;
  const int32_t at = 7;
  std::string face = body.String(at);
  hx::UnescapeReportText(face);
  object->SetFontName(face);
  object->SetFontSize(body.Int(at + 1));
  object->SetBold(body.Int(at + 2));
  object->SetItalic(body.Int(at + 3));
  object->SetUnderline(body.Int(at + 4));
  object->SetStrikeOut(body.Int(at + 5));
  object->SetTextColor(body.DWord(at + 6));
  object->SetFormat(body.DWord(at + 7));
  return object;
}

}  // namespace

std::unique_ptr<CDrawObject> CreateDrawBoxFromLine(const std::string& line) { return ReadShape<CDrawBox>(line, "report_box"); }

std::unique_ptr<CDrawObject> CreateDrawEllipseFromLine(const std::string& line) {
  return ReadShape<CDrawEllipse>(line, "report_ellipse");
}

std::unique_ptr<CDrawObject> CreateDrawLineFromLine(const std::string& line) {
  CDesignLineTokenizer body;
  auto object = ReadHeadedObject<CDrawLine>(line, "report_line", body);
  if (!object) return nullptr;
  const int32_t at = 7;
  // A line definition has only three pen fields, with no visible flag in front, so ReadBorderLine
  // would read each value one place off.
  CBorderLine pen;
  pen.m_dWidth = body.Double(at);
  pen.m_iStyle = body.Int(at + 1);
  pen.m_crColor = body.DWord(at + 2);
  object->SetBorder(pen);
  return object;
}

std::unique_ptr<CDrawObject> CreateDrawFieldFromLine(const std::string& line) {
  return ReadText<CDrawField>(line, "report_field");
}

std::unique_ptr<CDrawObject> CreateDrawLabelFromLine(const std::string& line) {
  return ReadText<CDrawLabel>(line, "report_label");
}

std::unique_ptr<CDrawObject> CreateDrawPictureFromLine(const std::string& line) {
  CDesignLineTokenizer parts(line, ':');
  if (parts.GetSize() != 2 || parts.GetFields()[0] != "report_picture") return nullptr;
  // Its own head: every closing ";" goes and no escape of the head is undone.
  std::string text = parts.GetFields()[1];
  while (!text.empty() && text.back() == ';') text.pop_back();
  // The split waits until the closing ";" is gone, because the path is the last field and would
  // otherwise end in it.
  CDesignLineTokenizer body(text, ',');
  auto object = std::make_unique<CDrawPicture>();
  object->SetRect(body.Double(1), body.Double(0), body.Double(2), body.Double(3));
  object->SetName(body.String(5));
  CBorderLine border;
  if (int32_t visible = body.Int(7)) {
    // The flag is kept as read, where ReadBorderLine would store 1; drawing only tests it for
    // non-zero.
    border.m_iVisible = visible;
    border.m_dWidth = body.Double(8);
    border.m_iStyle = body.Int(9);
    border.m_crColor = body.DWord(10);
  }
  object->SetBorder(border);
  // The full path is the last tail field; the title holds only its file-name part, so it
  // is the fallback for lines written without a path.
  std::string path = body.String(11);
  hx::UnescapeReportText(path);
  // This loads the file at once. A file that cannot be loaded still yields an object, which draws
  // its border but no picture.
  object->SetPictureFile(path.empty() ? body.String(4) : path);
  return object;
}

std::unique_ptr<CDrawObject> CreateDrawObjectFromLine(const std::string& line) {
  using Reader = std::unique_ptr<CDrawObject> (*)(const std::string&);
  static const Reader kReaders[] = {CreateDrawBoxFromLine,     CreateDrawEllipseFromLine, CreateDrawGridFromLine,
                                    CreateDrawLineFromLine,    CreateDrawPictureFromLine, CreateDrawFieldFromLine,
                                    CreateDrawLabelFromLine};
  // The type words all differ, so at most one reader accepts a line and the order does not affect
  // the result. A line that none accepts gives null.
  for (Reader reader : kReaders)
    if (std::unique_ptr<CDrawObject> object = reader(line)) return object;
  return nullptr;
}
