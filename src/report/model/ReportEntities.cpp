/*
 * Turns report definition lines into drawable items and writes those items back as lines. A
 * factory tries the item kinds in turn; each attempt builds a default item and lets ParseLine
 * accept or reject the line, reading first the common head and then the kind's own comma-separated
 * fields by position. GetLine must write these fields in the order ParseLine reads them, so the
 * two change together. New items copy their look from one process-wide settings object, and their
 * constructors look up a dialog in a table that has to be filled beforehand. Draw selects pens,
 * brushes and fonts from an item's fields and ends by selecting stock objects again.
 */
#include "report/model/ReportEntities.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "designer/model/DesignLineTokenizer.h"
#include "platform/Numbers.h"
#include "report/model/DrawObject.h"
#include "report/model/ReportUnits.h"

namespace {

// These words are the type set on each item, the key of its entry in the dialog table and, for the
// ellipse, what Draw tests. Changing one has to keep registration and stored lines in step.
const char kBoxType[] = "report_box";
const char kEllipseType[] = "report_ellipse";
const char kLineType[] = "report_line";
const char kLabelType[] = "report_label";
const char kFieldType[] = "report_field";
const char kPictureType[] = "report_picture";
const char kGridType[] = "report_grid";

// The map is built on first use, so a registration made during static initialisation already finds
// it constructed.
std::map<std::string, hx::ReportDialogMaker>& DialogMakers() {
  static std::map<std::string, hx::ReportDialogMaker> makers;
  return makers;
}
// Returns a reference to the pointer itself, so the setter can assign through it and the readers
// see the same slot.
const hx::IReportPrinterMetrics*& PrinterMetrics() {
  static const hx::IReportPrinterMetrics* provider = nullptr;
  return provider;
}

std::string Inches(int32_t pixels) { return hx::CFormat("%f", hx::PixelsToInches(pixels)); }
std::string Int(int64_t v) { return hx::CFormat("%lld", static_cast<long long>(v)); }
// COLORREF values go out signed, as the renderer and older files expect.
std::string Color(COLORREF c) { return Int(static_cast<int32_t>(c)); }
int32_t Pixels(const CDesignLineTokenizer& f, int i) { return hx::InchesToPixels(f.Double(i)); }
// The limit works on both sides of zero because a font height may be negative: GDI takes a
// positive height as cell height and a negative one as character height.
int32_t FontSize(const CDesignLineTokenizer& f, int i) {
  return std::clamp(f.Int(i), -static_cast<int32_t>(hx::kMaxPointTenths), static_cast<int32_t>(hx::kMaxPointTenths));
}
// Undoes the signed form that Color writes: -1 in the line becomes 0xFFFFFFFF again, bit for bit.
COLORREF ColorAt(const CDesignLineTokenizer& f, int i) { return static_cast<COLORREF>(f.Int(i)); }

// The head in inches from the whole-pixel rectangle; the item's doubles go back unchanged.
std::string WriteReportHead(const CDiagramEntity& item) {
  // WriteEntityLine takes its coordinates from the item, so the item holds inches for the length
  // of that call. The const is lifted for this alone, and nothing may read the rectangle until the
  // four values are back.
  auto& self = const_cast<CDiagramEntity&>(item);
  const double left = item.GetLeft(), top = item.GetTop(), right = item.GetRight(), bottom = item.GetBottom();
  const CRect whole = item.GetRect();
  self.SetLeft(hx::PixelsToInches(whole.left));
  self.SetTop(hx::PixelsToInches(whole.top));
  self.SetRight(hx::PixelsToInches(whole.right));
  self.SetBottom(hx::PixelsToInches(whole.bottom));
  std::string head = item.WriteEntityLine();
  self.SetLeft(left);
  self.SetTop(top);
  self.SetRight(right);
  self.SetBottom(bottom);
  return head;
}

// Reads the head; the rectangle into pixels. Normalised unless it is a line.
bool ReadReportHead(CDiagramEntity& item, const std::string& line, std::string& tail, bool normalise) {
  // The head is cut off the front of tail, so on success tail holds just the kind's own fields and
  // callers count them from 0.
  tail = line;
  // Inches first pass through SetRect: its size limits must not bite before the rectangle
  // is in pixels.
  const CSize minimum = item.GetMinSize();
  item.SetMinSize(CSize(0, 0));
  const bool read = item.ParseCommonHead(tail);
  // Restored before the result is tested, so a rejected line leaves the item's minimum size as it
  // was.
  item.SetMinSize(minimum);
  if (!read) return false;
  // SetRect holds right and bottom to the size limits, which would fold a line drawn up or
  // left onto its start: take the four coordinates from the line itself.
  std::string rest = line;
  // With the type word gone, the coordinates are fields 0 to 3: left, top, right, bottom.
  item.ExtractTypeWord(rest);
  if (!rest.empty() && rest.back() == ';') rest.pop_back();
  CDesignLineTokenizer head(rest, ',');
  double l = hx::InchesToPixels(head.Double(0)), t = hx::InchesToPixels(head.Double(1));
  double r = hx::InchesToPixels(head.Double(2)), b = hx::InchesToPixels(head.Double(3));
  if (normalise) {
    // A box stored from 200 to 50 comes back as 50 to 200. SetRect then applies the size limits in
    // pixels, with the item's own minimum in force again.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    item.SetRect(l, t, r, b);
  } else {
    // The single setters keep the drawing direction: a line from (100, 100) to (20, 40) still ends
    // above and to the left of its start.
    item.SetLeft(l);
    item.SetTop(t);
    item.SetRight(r);
    item.SetBottom(b);
  }
  return true;
}

// Begins with a comma so that it can follow the head directly. The order of the four fields is the
// one ReadBorder expects.
std::string BorderTail(const CReportBorder& b) {
  return "," + Int(b.m_iBorder) + "," + Inches(b.m_iBorderThickness) + "," + Int(b.m_iBorderStyle) + "," +
         Color(b.m_crBorder);
}
// Takes four fields starting at index at, so the caller's next field is at + 4. The thickness is
// stored in inches and kept in pixels; the other three are plain numbers.
void ReadBorder(CReportBorder& b, const CDesignLineTokenizer& f, int at) {
  b.m_iBorder = f.Int(at);
  b.m_iBorderThickness = Pixels(f, at + 1);
  b.m_iBorderStyle = f.Int(at + 2);
  b.m_crBorder = ColorAt(f, at + 3);
}
// An item without a border still needs a pen selected: Rectangle and Ellipse outline with whatever
// pen is current, and NULL_PEN makes that outline invisible.
void SelectBorderPen(CDC& dc, const CReportBorder& b) {
  if (b.m_iBorder) {
    dc.SelectObject(CPen(b.m_iBorderStyle, b.m_iBorderThickness, b.m_crBorder));
  } else {
    dc.SelectStockObject(NULL_PEN);
  }
}

// Adds a half and truncates, which rounds positive heights to the nearest pixel: 16 pixels at zoom
// 1.5 give 24.5, cut to 24. The clamp comes before the cast because converting a double outside
// the int32_t range is undefined.
int32_t ZoomedHeight(double zoom, int32_t size) {
  const double h = zoom * hx::PointTenthsToPixels(size) + 0.5;
  return static_cast<int32_t>(std::clamp(h, -1e9, 1e9));
}
// Starts from a zeroed LOGFONT, so the width stays 0 and GDI picks one that suits the height. The
// style arguments are flags: anything but 0 switches the style on, and bold selects weight 700
// instead of 400.
LOGFONT MakeFont(const std::string& face, int32_t height, int32_t bold, int32_t italic, int32_t underline,
                 int32_t strikeOut) {
  LOGFONT font{};
  CopyFaceName(font.lfFaceName, face.c_str());
  font.lfHeight = height;
  font.lfItalic = italic ? 1 : 0;
  font.lfUnderline = underline ? 1 : 0;
  font.lfStrikeOut = strikeOut ? 1 : 0;
  font.lfWeight = bold ? 700 : 400;
  return font;
}

// Item is the class named at the call, not the run-time class, so each concrete kind needs its own
// Clone. The new item is first built with the current defaults and its own dialog, then Copy
// overwrites the values. The caller owns the result.
template <typename Item>
CDiagramEntity* CloneOf(const Item& from) {
  auto* item = new Item;
  item->Copy(&from);
  return item;
}

// Gives the caller an owned item, or null after deleting the one whose ParseLine refused the line.
template <typename Item>
CDiagramEntity* ParseNew(const std::string& line) {
  auto* item = new Item;
  if (item->ParseLine(line)) return item;
  delete item;
  return nullptr;
}

}  // namespace

// ---- settings

CReportEntitySettings::CReportEntitySettings() {
  // Font sizes here are tenths of a point, so 120 is 12 point. LOGFONT serves as a container only;
  // ZoomedHeight makes the pixel height when drawing.
  m_font.lfHeight = 120;
  m_font.lfWeight = 400;
  CopyFaceName(m_font.lfFaceName, "Times New Roman");
}

// Items copy values out of this object when they are built, so changing a setting later affects
// new items and leaves existing ones alone.
CReportEntitySettings& CReportEntitySettings::Instance() {
  static CReportEntitySettings settings;
  return settings;
}

// Works on anything with the CReportTextFormat setters, which is how labels, fields and grid
// columns share it.
template <typename T>
void CReportEntitySettings::ApplyText(T& t) const {
  t.SetFontName(m_font.lfFaceName);
  t.SetFontSize(m_font.lfHeight);
  // The weight is reduced to a flag: 700 becomes 1, and MakeFont turns that into 700 again.
  t.SetBold(m_font.lfWeight != 400 ? 1 : 0);
  t.SetItalic(m_font.lfItalic ? 1 : 0);
  t.SetUnderline(m_font.lfUnderline ? 1 : 0);
  t.SetStrikeOut(m_font.lfStrikeOut ? 1 : 0);
  t.SetColor(m_crText);
  t.SetJustification(m_iJustification);
}
// Needs the setters that HX_REPORT_BORDER_ACCESSORS generates. The settings' border width becomes
// the item's thickness, in pixels.
template <typename T>
void CReportEntitySettings::ApplyBorder(T& t) const {
  t.SetBorder(m_iBorder);
  t.SetBorderColor(m_crBorder);
  t.SetBorderStyle(m_iBorderStyle);
  t.SetBorderThickness(m_iBorderWidth);
}

void CReportEntitySettings::ApplyLabelDefaults(CReportEntityLabel& item) const { ApplyText(item); }
void CReportEntitySettings::ApplyFieldDefaults(CReportEntityField& item) const { ApplyText(item); }
void CReportEntitySettings::ApplyColumnDefaults(CReportEditorColumn& column) const { ApplyText(column); }
void CReportEntitySettings::ApplyBoxBorderDefaults(CReportEntityBox& item) const { ApplyBorder(item); }
void CReportEntitySettings::ApplyEllipseBorderDefaults(CReportEntityEllipse& item) const { ApplyBorder(item); }
void CReportEntitySettings::ApplyPictureBorderDefaults(CReportEntityPicture& item) const { ApplyBorder(item); }
void CReportEntitySettings::ApplyGridBorderDefaults(CReportEntityGrid& item) const { ApplyBorder(item); }
void CReportEntitySettings::ApplyBoxFillDefaults(CReportEntityBox& item) const {
  item.SetFill(m_iFill);
  item.SetFillColor(m_crFill);
}
void CReportEntitySettings::ApplyEllipseFillDefaults(CReportEntityEllipse& item) const {
  item.SetFill(m_iFill);
  item.SetFillColor(m_crFill);
}
void CReportEntitySettings::ApplyLineDefaults(CReportEntityLine& item) const {
  item.SetColor(m_crLine);
  item.SetStyle(m_iLineStyle);
  item.SetThickness(m_iLineWidth);
}
void CReportEntitySettings::ApplyGridColumnLineDefaults(CReportEntityGrid& item) const {
  item.SetColumnLine(m_iColumnLine);
  item.SetColumnLineColor(m_crColumnLine);
  item.SetColumnLineStyle(m_iColumnLineStyle);
  item.SetColumnLineThickness(m_iColumnLineWidth);
}
void CReportEntitySettings::ApplyGridRowLineDefaults(CReportEntityGrid& item) const {
  item.SetRowLine(m_iRowLine);
  item.SetRowLineColor(m_crRowLine);
  item.SetRowLineStyle(m_iRowLineStyle);
  item.SetRowLineThickness(m_iRowLineWidth);
}

// ---- hooks

namespace hx {
// A second registration for the same word replaces the first. The table is consulted while an item
// is being constructed, so makers have to be in place before items are created or lines are read.
void RegisterReportDialog(const std::string& typeWord, ReportDialogMaker maker) {
  DialogMakers()[typeWord] = std::move(maker);
}
// Items that already have a dialog keep it, since each owns the one made for it.
void ClearReportDialogs() { DialogMakers().clear(); }
// The pointer is kept and used again at later SizeToPicture calls, so the provider must live until
// another one or null is set.
void SetReportPrinterMetrics(const IReportPrinterMetrics* provider) { PrinterMetrics() = provider; }
const IReportPrinterMetrics* GetReportPrinterMetrics() { return PrinterMetrics(); }
}  // namespace hx

void CReportEntityCommon::BindDialog(CDiagramEntity& self, const char* typeWord, uint32_t templateId) {
  auto found = DialogMakers().find(typeWord);
  // Calling an empty std::function throws, so an entry registered without a target counts as no
  // dialog, just like a missing entry.
  if (found == DialogMakers().end() || !found->second) return;
  m_pDialog = found->second();
  // The item keeps ownership through m_pDialog and hands the base a plain pointer. A maker may
  // return null; the base is then not told of a dialog.
  if (m_pDialog) self.SetPropertyDialog(m_pDialog.get(), templateId);
}

// ---- box and ellipse

CReportEntityBox::CReportEntityBox() : CReportEntityBox(kBoxType, 8603) {
  // Defaults are applied here and not in the protected constructor, because the ellipse also runs
  // that one and has its own default calls.
  CReportEntitySettings::Instance().ApplyBoxBorderDefaults(*this);
  CReportEntitySettings::Instance().ApplyBoxFillDefaults(*this);
}

CReportEntityBox::CReportEntityBox(const char* typeWord, uint32_t templateId) : CDiagramEntity(kReportMode) {
  SetType(typeWord);
  BindDialog(*this, typeWord, templateId);
  // A zero minimum puts no lower limit on the size, so a box may be a single pixel high.
  SetMinSize(CSize(0, 0));
}

CReportEntityBox::~CReportEntityBox() = default;

CDiagramEntity* CReportEntityBox::Clone() const { return CloneOf(*this); }

// Also serves the ellipse, which adds no fields. When from is another kind of item, just the base
// part is taken over. The dialog is not shared; each item keeps its own.
void CReportEntityBox::Copy(const CDiagramEntity* from) {
  CDiagramEntity::Copy(from);
  if (const auto* other = dynamic_cast<const CReportEntityBox*>(from)) {
    m_border = other->m_border;
    m_iFill = other->m_iFill;
    m_crFill = other->m_crFill;
  }
}

bool CReportEntityBox::ParseLine(const std::string& line) {
  std::string tail;
  if (!ReadReportHead(*this, line, tail, true)) return false;
  CDesignLineTokenizer f(tail, ',');
  // Fields 0 to 3 are the border, 4 the fill flag and 5 the fill colour, as GetLine writes them.
  ReadBorder(m_border, f, 0);
  m_iFill = f.Int(4);
  m_crFill = ColorAt(f, 5);
  return true;
}

std::string CReportEntityBox::GetLine() const {
  return WriteReportHead(*this) + BorderTail(m_border) + "," + Int(m_iFill) + "," + Color(m_crFill) + ";";
}

// Draws both boxes and ellipses; the type word set in the constructor decides the figure. Without
// fill the brush is NULL_BRUSH, so whatever lies beneath stays visible inside the outline.
void CReportEntityBox::Draw(CDC& dc, const CRect& rect) {
  SelectBorderPen(dc, m_border);
  if (m_iFill) {
    dc.SelectObject(CBrush(m_crFill));
  } else {
    dc.SelectStockObject(NULL_BRUSH);
  }
  if (GetType() == kEllipseType) {
    dc.Ellipse(rect);
  } else {
    dc.Rectangle(rect);
  }
  // Stock objects replace the item's pen and brush, so the next user of the device context does
  // not inherit them.
  dc.SelectStockObject(BLACK_PEN);
  dc.SelectStockObject(WHITE_BRUSH);
}

CDiagramEntity* CReportEntityBox::CreateFromString(const std::string& line) { return ParseNew<CReportEntityBox>(line); }

// Differs from the box in its type word, its dialog template and the figure drawn; fields, reading
// and writing are inherited.
CReportEntityEllipse::CReportEntityEllipse() : CReportEntityBox(kEllipseType, 161) {
  CReportEntitySettings::Instance().ApplyEllipseBorderDefaults(*this);
  CReportEntitySettings::Instance().ApplyEllipseFillDefaults(*this);
}

CDiagramEntity* CReportEntityEllipse::Clone() const { return CloneOf(*this); }

void CReportEntityEllipse::Draw(CDC& dc, const CRect& rect) { CReportEntityBox::Draw(dc, rect); }

CDiagramEntity* CReportEntityEllipse::CreateFromString(const std::string& line) {
  return ParseNew<CReportEntityEllipse>(line);
}

// ---- line

CReportEntityLine::CReportEntityLine() {
  // The form designer's line starts in form mode; a report line is one from here on.
  SetMode(kReportMode);
  SetType(kLineType);
  BindDialog(*this, kLineType, 136);
  CReportEntitySettings::Instance().ApplyLineDefaults(*this);
}

CReportEntityLine::~CReportEntityLine() = default;

CDiagramEntity* CReportEntityLine::Clone() const { return CloneOf(*this); }

void CReportEntityLine::Copy(const CDiagramEntity* from) {
  CDiagramEntity::Copy(from);
  // Thickness, style and colour belong to the report line itself, so the base copy does not bring
  // them along.
  if (const auto* other = dynamic_cast<const CReportEntityLine*>(from)) {
    m_iThickness = other->m_iThickness;
    m_iStyle = other->m_iStyle;
    m_crColor = other->m_crColor;
  }
}

bool CReportEntityLine::ParseLine(const std::string& line) {
  std::string tail;
  // Passing false keeps the end points in their stored order, which a line needs to slope the
  // right way.
  if (!ReadReportHead(*this, line, tail, false)) return false;
  CDesignLineTokenizer f(tail, ',');
  m_iThickness = Pixels(f, 0);
  m_iStyle = f.Int(1);
  m_crColor = ColorAt(f, 2);
  return true;
}

std::string CReportEntityLine::GetLine() const {
  return WriteReportHead(*this) + "," + Inches(m_iThickness) + "," + Int(m_iStyle) + "," + Color(m_crColor) + ";";
}

// The rectangle is used as start and end point, so right may be less than left and bottom less
// than top. GDI's LineTo leaves out the end pixel itself.
void CReportEntityLine::Draw(CDC& dc, const CRect& rect) {
  dc.SelectObject(CPen(m_iStyle, m_iThickness, m_crColor));
  dc.MoveTo(rect.left, rect.top);
  dc.LineTo(rect.right, rect.bottom);
  dc.SelectStockObject(BLACK_PEN);
}

CDiagramEntity* CReportEntityLine::CreateFromString(const std::string& line) {
  return ParseNew<CReportEntityLine>(line);
}

// ---- label and field

CReportEntityText::CReportEntityText(const char* typeWord, uint32_t templateId) : CDiagramEntity(kReportMode) {
  SetType(typeWord);
  BindDialog(*this, typeWord, templateId);
  SetMinSize(CSize(0, 0));
}

CReportEntityText::~CReportEntityText() = default;

void CReportEntityText::Copy(const CDiagramEntity* from) {
  CDiagramEntity::Copy(from);
  if (const auto* o = dynamic_cast<const CReportEntityText*>(from)) {
    // Assigns the whole format part at once, so a field added to CReportTextFormat is copied
    // without a change here.
    static_cast<CReportTextFormat&>(*this) = static_cast<const CReportTextFormat&>(*o);
  }
}

bool CReportEntityText::ParseLine(const std::string& line) {
  std::string tail;
  if (!ReadReportHead(*this, line, tail, true)) return false;
  CDesignLineTokenizer f(tail, ',');
  // Splitting comes before unescaping: a comma in the face name is still escaped at this point and
  // cannot shift the fields after it.
  m_sFontName = f.String(0);
  hx::UnescapeReportText(m_sFontName);
  m_iFontSize = FontSize(f, 1);
  m_iBold = f.Int(2);
  m_iItalic = f.Int(3);
  m_iUnderline = f.Int(4);
  m_iStrikeOut = f.Int(5);
  m_crColor = ColorAt(f, 6);
  m_iJustification = f.Int(7);
  return true;
}

std::string CReportEntityText::GetLine() const {
  // Escaping rewrites the string in place, so it works on a copy and the item keeps the readable
  // name.
  std::string face = m_sFontName;
  hx::EscapeReportText(face);
  return WriteReportHead(*this) + "," + face + "," + Int(m_iFontSize) + "," + Int(m_iBold) + "," + Int(m_iItalic) +
         "," + Int(m_iUnderline) + "," + Int(m_iStrikeOut) + "," + Color(m_crColor) + "," + Int(m_iJustification) +
         ";";
}

// Used by label and field alike; ShownText supplies the title or the name. The font is built anew
// on each call because its height depends on the current zoom.
void CReportEntityText::Draw(CDC& dc, const CRect& rect) {
  CFont font(MakeFont(m_sFontName, ZoomedHeight(GetZoom(), m_iFontSize), m_iBold, m_iItalic, m_iUnderline,
                      m_iStrikeOut));
  dc.SelectObject(font);
  const COLORREF oldColor = dc.SetTextColor(m_crColor);
  const int32_t oldMode = dc.SetBkMode(TRANSPARENT);
  CRect box = rect;
  // The justification value goes in directly as DrawText format bits. DT_WORDBREAK wraps the text
  // at the box width, and DT_NOPREFIX prints "&" as it stands instead of underlining the next
  // letter. DrawText may alter the rectangle, hence the copy in box.
  dc.DrawText(ShownText(), &box, static_cast<uint32_t>(m_iJustification) | DT_WORDBREAK | DT_NOPREFIX);
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldColor);
  // Takes the font out of the device context before the local CFont goes out of scope; a GDI font
  // should not be deleted while selected.
  dc.SelectStockObject(ANSI_VAR_FONT);
}

CReportEntityLabel::CReportEntityLabel() : CReportEntityText(kLabelType, 139) {
  // ShownText returns the title for a label, so a new label is visible at once.
  SetTitle("Label");
  CReportEntitySettings::Instance().ApplyLabelDefaults(*this);
}

CDiagramEntity* CReportEntityLabel::Clone() const { return CloneOf(*this); }

CDiagramEntity* CReportEntityLabel::CreateFromString(const std::string& line) {
  return ParseNew<CReportEntityLabel>(line);
}

CReportEntityField::CReportEntityField() : CReportEntityText(kFieldType, 162) {
  // A field draws its name, not its title, so the placeholder goes there.
  SetName("Fieldname");
  CReportEntitySettings::Instance().ApplyFieldDefaults(*this);
}

CDiagramEntity* CReportEntityField::Clone() const { return CloneOf(*this); }

CDiagramEntity* CReportEntityField::CreateFromString(const std::string& line) {
  return ParseNew<CReportEntityField>(line);
}

// ---- picture

CReportEntityPicture::CReportEntityPicture() : CDiagramEntity(kReportMode) {
  SetType(kPictureType);
  BindDialog(*this, kPictureType, 144);
  CReportEntitySettings::Instance().ApplyPictureBorderDefaults(*this);
  SetMinSize(CSize(0, 0));
}

CReportEntityPicture::~CReportEntityPicture() = default;

CDiagramEntity* CReportEntityPicture::Clone() const { return CloneOf(*this); }

void CReportEntityPicture::Copy(const CDiagramEntity* from) {
  CDiagramEntity::Copy(from);
  if (const auto* other = dynamic_cast<const CReportEntityPicture*>(from)) {
    m_border = other->m_border;
    // The copy loads its own bitmap from the path.
    SetPicturePath(other->m_sPath);
  }
}

void CReportEntityPicture::SetPicturePath(const std::string& path) {
  m_sPath = path;
  // The old bitmap goes first, so a path that is empty or cannot be loaded leaves no picture
  // rather than the previous one.
  m_bitmap = LoadedBitmap();
  if (!path.empty()) {
    LoadedBitmap loaded;
    if (hx::LoadReportPicture(path, loaded) && loaded.bLoaded) m_bitmap = std::move(loaded);
  }
  // Without a separator the whole path becomes the title; a path ending in one gives an empty
  // title.
  const size_t cut = path.find_last_of("/\\");
  SetTitle(cut == std::string::npos ? path : path.substr(cut + 1));
}

// Scales the bitmap by printer dots per screen pixel. With a 600 dpi printer and a 96 dpi screen
// the ratio is 6.25, so a bitmap 1200 pixels wide becomes 192 designer pixels wide. The top left
// corner stays put. Without a bitmap nothing changes.
void CReportEntityPicture::SizeToPicture() {
  if (!m_bitmap.bLoaded) return;
  // The fallback also keeps the division below from having a zero divisor.
  const int32_t screen = hx::GetScreenPixelsPerInch() > 0 ? hx::GetScreenPixelsPerInch() : hx::kDefaultPixelsPerInch;
  double ratio = 1.0;
  hx::ReportPrinterMetrics metrics;
  if (const auto* provider = PrinterMetrics();
      provider != nullptr && provider->GetDefaultPrinter(metrics) && metrics.iPixelsPerInchX > 0) {
    ratio = static_cast<double>(metrics.iPixelsPerInchX) / screen;
  }
  const double left = GetLeft(), top = GetTop();
  const double width = std::trunc(m_bitmap.Width() / ratio + 0.5);
  // The height is divided by the horizontal ratio too, so both sides shrink alike and the picture
  // keeps its proportions.
  const double height = std::trunc(m_bitmap.Height() / ratio + 0.5);
  SetRect(left, top, left + width, top + height);
}

bool CReportEntityPicture::ParseLine(const std::string& line) {
  std::string tail;
  if (!ReadReportHead(*this, line, tail, true)) return false;
  CDesignLineTokenizer f(tail, ',');
  ReadBorder(m_border, f, 0);
  std::string path = f.String(4);
  hx::UnescapeReportText(path);
  // Goes through the setter so that the bitmap and title follow the path; this replaces a title
  // read with the head.
  SetPicturePath(path);
  return true;
}

std::string CReportEntityPicture::GetLine() const {
  std::string path = m_sPath;
  hx::EscapeReportText(path);
  return WriteReportHead(*this) + BorderTail(m_border) + "," + path + ";";
}

void CReportEntityPicture::Draw(CDC& dc, const CRect& rect) {
  SelectBorderPen(dc, m_border);
  // The white rectangle is drawn in any case, so a picture whose file could not be loaded still
  // shows as an empty frame.
  dc.SelectStockObject(WHITE_BRUSH);
  dc.Rectangle(rect);
  if (m_bitmap.bLoaded && !m_bitmap.vInfo.empty()) {
    // One pixel is left free on each side for the frame: a rectangle from 10 to 110 gives the
    // image 11 to 109. The whole bitmap is stretched into that area, whatever its proportions.
    CRect inner(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    dc.StretchDIBits(inner.left, inner.top, inner.Width(), inner.Height(), 0, 0, m_bitmap.Width(), m_bitmap.Height(),
                     m_bitmap.vBits.data(), m_bitmap.vBits.size(), m_bitmap.Info(),
                     static_cast<uint32_t>(m_bitmap.vInfo.size()), DIB_RGB_COLORS, SRCCOPY);
  }
  dc.SelectStockObject(BLACK_PEN);
  dc.SelectStockObject(WHITE_BRUSH);
}

CDiagramEntity* CReportEntityPicture::CreateFromString(const std::string& line) {
  return ParseNew<CReportEntityPicture>(line);
}

// ---- columns

CReportEditorColumn::CReportEditorColumn() { CReportEntitySettings::Instance().ApplyColumnDefaults(*this); }

// Face and title go through the report escapes: unescaped, a ":" would drop the whole grid
// on reload and a "," or "|" would cut the column list. Texts without those characters are
// written byte for byte.
std::string CReportEditorColumn::ToString() const {
  std::string face = m_sFontName, title = m_sTitle;
  hx::EscapeReportText(face);
  hx::EscapeReportText(title);
  // The style flags run italic, underline, bold, strike-out, unlike the order in a label's or
  // field's line. FromString depends on exactly this order.
  return Inches(m_iWidth) + "#" + face + "#" + Int(m_iFontSize) + "#" + Int(m_iItalic) + "#" + Int(m_iUnderline) +
         "#" + Int(m_iBold) + "#" + Int(m_iStrikeOut) + "#" + Color(m_crColor) + "#" + Int(m_iJustification) + "#" +
         title;
}

// Split first, unescape after, so an escaped separator inside the face or title stays within its
// field.
void CReportEditorColumn::FromString(const std::string& text) {
  CDesignLineTokenizer f(text, '#');
  m_iWidth = Pixels(f, 0);
  m_sFontName = f.String(1);
  hx::UnescapeReportText(m_sFontName);
  m_iFontSize = FontSize(f, 2);
  m_iItalic = f.Int(3);
  m_iUnderline = f.Int(4);
  m_iBold = f.Int(5);
  m_iStrikeOut = f.Int(6);
  m_crColor = ColorAt(f, 7);
  m_iJustification = f.Int(8);
  m_sTitle = f.String(9);
  hx::UnescapeReportText(m_sTitle);
}

// An index outside the container gives null. The pointer still belongs to the container and dies
// with RemoveAt, RemoveAll, Copy or FromString.
CReportEditorColumn* CColumnContainer::GetAt(int32_t index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return m_vColumns[static_cast<size_t>(index)].get();
}

void CColumnContainer::Add(CReportEditorColumn* column) {
  if (column != nullptr) m_vColumns.emplace_back(column);
}

void CColumnContainer::RemoveAt(int32_t index) {
  if (index >= 0 && index < GetSize()) m_vColumns.erase(m_vColumns.begin() + index);
}

void CColumnContainer::Copy(const CColumnContainer& other) {
  // Copying onto itself must stop here, because RemoveAll would destroy the columns about to be
  // cloned.
  if (&other == this) return;
  RemoveAll();
  for (const auto& column : other.m_vColumns) Add(column->Clone());
}

std::string CColumnContainer::ToString() const {
  std::string text;
  for (size_t i = 0; i < m_vColumns.size(); ++i) {
    if (i != 0) text += "|";
    text += m_vColumns[i]->ToString();
  }
  return text;
}

void CColumnContainer::FromString(const std::string& text) {
  RemoveAll();
  // Matches ToString, which writes an empty text for a container without columns.
  if (text.empty()) return;
  CDesignLineTokenizer pieces(text, '|');
  for (const std::string& piece : pieces.GetFields()) {
    // Each new column starts with the default text look, then FromString overwrites its ten
    // values. Add takes over ownership.
    auto* column = new CReportEditorColumn;
    column->FromString(piece);
    Add(column);
  }
}

// ---- grid

CReportEntityGrid::CReportEntityGrid() : CDiagramEntity(kReportMode) {
  SetType(kGridType);
  SetName("Grid");
  BindDialog(*this, kGridType, 146);
  const auto& settings = CReportEntitySettings::Instance();
  settings.ApplyGridBorderDefaults(*this);
  settings.ApplyGridColumnLineDefaults(*this);
  settings.ApplyGridRowLineDefaults(*this);
  SetMinSize(CSize(0, 0));
}

CReportEntityGrid::~CReportEntityGrid() = default;

CDiagramEntity* CReportEntityGrid::Clone() const { return CloneOf(*this); }

void CReportEntityGrid::Copy(const CDiagramEntity* from) {
  CDiagramEntity::Copy(from);
  if (const auto* o = dynamic_cast<const CReportEntityGrid*>(from)) {
    m_border = o->m_border;
    m_iColumnLine = o->m_iColumnLine;
    m_iColumnLineThickness = o->m_iColumnLineThickness;
    m_iColumnLineStyle = o->m_iColumnLineStyle;
    m_crColumnLine = o->m_crColumnLine;
    m_iRowLine = o->m_iRowLine;
    m_iRowLineThickness = o->m_iRowLineThickness;
    m_iRowLineStyle = o->m_iRowLineStyle;
    m_crRowLine = o->m_crRowLine;
    m_iLinesPerInch = o->m_iLinesPerInch;
    // The columns are cloned, so the two grids can be edited independently.
    m_columns.Copy(o->m_columns);
  }
}

bool CReportEntityGrid::ParseLine(const std::string& line) {
  std::string tail;
  if (!ReadReportHead(*this, line, tail, true)) return false;
  CDesignLineTokenizer f(tail, ',');
  // Fields 0 to 3 are the border, 4 to 7 the column lines, 8 to 11 the row lines, 12 the lines per
  // inch and 13 the columns.
  ReadBorder(m_border, f, 0);
  m_iColumnLine = f.Int(4);
  m_iColumnLineThickness = Pixels(f, 5);
  m_iColumnLineStyle = f.Int(6);
  m_crColumnLine = ColorAt(f, 7);
  m_iRowLine = f.Int(8);
  m_iRowLineThickness = Pixels(f, 9);
  m_iRowLineStyle = f.Int(10);
  m_crRowLine = ColorAt(f, 11);
  m_iLinesPerInch = f.Int(12);
  // The whole column list is a single comma field: "|" parts the columns and "#" their values,
  // while commas in a face or title are escaped.
  m_columns.FromString(f.String(13));
  return true;
}

std::string CReportEntityGrid::GetLine() const {
  return WriteReportHead(*this) + BorderTail(m_border) + "," + Int(m_iColumnLine) + "," +
         Inches(m_iColumnLineThickness) + "," + Int(m_iColumnLineStyle) + "," + Color(m_crColumnLine) + "," +
         Int(m_iRowLine) + "," + Inches(m_iRowLineThickness) + "," + Int(m_iRowLineStyle) + "," +
         Color(m_crRowLine) + "," + Int(m_iLinesPerInch) + "," + m_columns.ToString() + ";";
}

CFont CReportEntityGrid::CreateColumnFont(const CReportEditorColumn& c) const {
  return CFont(MakeFont(c.GetFontName(), ZoomedHeight(GetZoom(), c.GetFontSize()), c.GetBold(), c.GetItalic(),
                        c.GetUnderline(), c.GetStrikeOut()));
}

// Paints in layers: white background, row dividers, column dividers, titles, and the border on
// top. Before the dividers, a column of width 0 is widened to fill the free space, since the later
// passes read the widths from the columns.
void CReportEntityGrid::Draw(CDC& dc, const CRect& rect) {
  const double zoom = GetZoom();
  // Rounds to whole pixels, so width 33 at zoom 1.5 gives 50. The 64-bit result lets many wide
  // columns be summed without overflow, and the clamp keeps the cast in range.
  auto zoomed = [zoom](int32_t width) {
    return static_cast<int64_t>(std::clamp(zoom * width + 0.5, -1e12, 1e12));
  };
  dc.SelectStockObject(WHITE_BRUSH);
  dc.SelectStockObject(WHITE_PEN);
  dc.Rectangle(rect);

  const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
  CReportEditorColumn* rest = nullptr;
  int64_t sum = 0;
  for (int32_t i = 0; i < m_columns.GetSize(); ++i) {
    CReportEditorColumn* column = m_columns.GetAt(i);
    sum += zoomed(column->GetWidth());
    // With several columns of width 0, the last one gets the space and the others stay invisible.
    if (column->GetWidth() == 0) rest = column;
  }
  if (rest != nullptr && sum < width && zoom > 0) {
    // Converts free screen pixels back to unzoomed width. In a grid 400 pixels wide at zoom 2 with
    // 300 taken, the column gets 100 / 2 = 50, which zoomed turns into 100 again.
    rest->SetWidth(static_cast<int32_t>(std::min<double>((width - sum) / zoom + 0.5, 1e9)));
  }

  // Row dividers at the zoomed line pitch, so they follow the grid at every zoom; none
  // for lines per inch below 1.
  if (m_iRowLine && m_iLinesPerInch > 0) {
    const int32_t ppi = hx::GetScreenPixelsPerInch() > 0 ? hx::GetScreenPixelsPerInch() : hx::kDefaultPixelsPerInch;
    // At zoom 1, 96 pixels per inch and 6 lines per inch, the dividers are 16 pixels apart; at
    // zoom 0.5 they are 8 apart.
    const int64_t step = static_cast<int64_t>(zoom * ppi / m_iLinesPerInch);
    // A very small zoom truncates the step to 0, and the loop below would then never advance.
    if (step > 0) {
      dc.SelectObject(CPen(m_iRowLineStyle, m_iRowLineThickness, m_crRowLine));
      for (int64_t y = rect.top; y < rect.bottom; y += step) {
        dc.MoveTo(rect.left, static_cast<int32_t>(y));
        dc.LineTo(rect.right, static_cast<int32_t>(y));
      }
    }
  }

  if (m_iColumnLine) {
    dc.SelectObject(CPen(m_iColumnLineStyle, m_iColumnLineThickness, m_crColumnLine));
    int64_t x = 0;
    for (int32_t i = 0; i < m_columns.GetSize(); ++i) {
      x += zoomed(m_columns.GetAt(i)->GetWidth());
      // A divider stands at the right edge of its column. One that falls on or beyond the grid's
      // right edge is left out, as the border runs there.
      if (x < width) {
        dc.MoveTo(static_cast<int32_t>(rect.left + x), rect.top);
        dc.LineTo(static_cast<int32_t>(rect.left + x), rect.bottom);
      }
    }
  }

  int64_t x = 0;
  for (int32_t i = 0; i < m_columns.GetSize(); ++i) {
    const CReportEditorColumn& column = *m_columns.GetAt(i);
    const int64_t cellLeft = rect.left + x;
    x += zoomed(column.GetWidth());
    // A column reaching past the grid is cut at its right edge; one that starts beyond it, or has
    // no width, is skipped by the next test.
    const int64_t cellRight = std::min<int64_t>(rect.left + x, rect.right);
    if (cellRight - cellLeft <= 0) continue;
    // Two pixels on each side keep the title clear of the dividers.
    CRect cell(static_cast<int32_t>(cellLeft + 2), rect.top, static_cast<int32_t>(cellRight - 2), rect.bottom);
    dc.SelectObject(CreateColumnFont(column));
    const COLORREF oldColor = dc.SetTextColor(column.GetColor());
    const int32_t oldMode = dc.SetBkMode(TRANSPARENT);
    dc.DrawText(column.GetTitle(), &cell, static_cast<uint32_t>(column.GetJustification()) | DT_NOPREFIX);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    dc.SelectStockObject(ANSI_VAR_FONT);
  }

  SelectBorderPen(dc, m_border);
  // The hollow brush lets the border be drawn last without painting over the titles and dividers.
  dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(rect);
  dc.SelectStockObject(BLACK_PEN);
  dc.SelectStockObject(WHITE_BRUSH);
  // The borrowed width goes back to 0, so the column still counts as the filling one at the next
  // Draw and GetLine does not store a size that depended on the zoom.
  if (rest != nullptr) rest->SetWidth(0);
}

CDiagramEntity* CReportEntityGrid::CreateFromString(const std::string& line) {
  return ParseNew<CReportEntityGrid>(line);
}

CDiagramEntity* CreateReportEntityFromString(const std::string& line) {
  using Maker = CDiagramEntity* (*)(const std::string&);
  static const Maker makers[] = {CReportEntityBox::CreateFromString,     CReportEntityEllipse::CreateFromString,
                                 CReportEntityLine::CreateFromString,    CReportEntityLabel::CreateFromString,
                                 CReportEntityPicture::CreateFromString, CReportEntityField::CreateFromString,
                                 CReportEntityGrid::CreateFromString};
  // Relies on each kind's ParseLine refusing lines of the others. The first success ends the
  // search, and ParseNew has already deleted the items that failed.
  for (Maker make : makers) {
    if (CDiagramEntity* item = make(line)) return item;
  }
  return nullptr;
}
