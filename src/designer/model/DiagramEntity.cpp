/*
 * Implements the base design item: its geometry, selection, drawing, command handling and
 * design-line text, followed by the process-wide counters behind default names and group numbers.
 * Edges and sizes set as a whole go through SetRect, which applies the size limits and refreshes a
 * bound dialog. Reading runs from ParseLine through ParseCommonHead to ExtractTypeWord and
 * ReadEntityLine, and WriteEntityLine builds the same layout in reverse. Commands arrive in
 * OnObjectCommand, which passes most of them back to the parent container, and group selection
 * travels through that container too.
 */
#include "designer/model/DiagramEntity.h"

#include <algorithm>
#include <map>

#include "designer/model/DesignMath.h"
#include "designer/model/DesignText.h"
#include "designer/model/DiagramEntityContainer.h"
#include "platform/Numbers.h"

namespace {

// The anchoring options in list order. Each text begins and ends with one blank, so that
// none occurs inside another when the checked ones are written one after the other.
const std::vector<std::string> kAnchorTexts = {
    " fix.width ",       " fix.edge.left ",   " fix.edge.right ", " fix.width.left ", " fix.width.right ",
    " fix.left.right ",  " fix.height ",      " fix.edge.top ",   " fix.edge.bottom ",
    " fix.height.top ",  " fix.height.bottom ", " fix.top.bottom ", " fix.all.sides ",
};

// "%f" keeps six decimals, so 10.25 is stored as "10.250000" and anything finer is lost on a
// reload.
std::string FormatDouble(double value) { return hx::CFormat("%f", value); }

}  // namespace

const std::vector<std::string>& CDiagramEntity::AnchorTexts() { return kAnchorTexts; }

// Reset leaves type, group and anchors alone, so they are set here. The call is made during
// construction and therefore runs this class's Reset, not an override in a derived class.
CDiagramEntity::CDiagramEntity(int32_t mode) : m_iMode(mode) {
  Reset();
  m_sType = "basic";
  m_iGroup = 0;
  for (const std::string& text : kAnchorTexts) m_vAnchors.push_back({text, CAnchorOption::kUnchecked});
  m_vAnchors.back().iState = CAnchorOption::kChecked;
}

// Clears the shared cell, not just this item's reference to it: holders of the guard keep the cell
// alive and find null in it once the item is gone.
CDiagramEntity::~CDiagramEntity() {
  if (m_pLifeGuard) *m_pLifeGuard = nullptr;
}

// The cell is made on the first request and then shared, so every holder sees the same pointer.
// Holding it does not keep the item itself alive.
std::shared_ptr<CDiagramEntity*> CDiagramEntity::GetLifeGuard() {
  if (!m_pLifeGuard) m_pLifeGuard = std::make_shared<CDiagramEntity*>(this);
  return m_pLifeGuard;
}

void CDiagramEntity::Reset() {
  m_dLeft = m_dTop = m_dRight = m_dBottom = 0;
  m_szHandle = CSize(8, 8);
  m_szMin = CSize(1, 1);
  m_szMax = CSize(-1, -1);
  m_bSelected = false;
  m_pParent = nullptr;
  m_sName.clear();
}

// The new item gets its mode from the constructor, because Copy does not carry the mode. A derived
// class has to override this to clone as its own type. The clone still names the source's
// container as parent, though that container does not hold it yet.
CDiagramEntity* CDiagramEntity::Clone() const {
  auto* clone = new CDiagramEntity(m_iMode);
  clone->Copy(this);
  return clone;
}

// Zoom, mode and the dialog binding stay those of the target.
void CDiagramEntity::Copy(const CDiagramEntity* from) {
  if (from == nullptr) return;
  Reset();
  m_szHandle = from->m_szHandle;
  m_szMin = from->m_szMin;
  m_szMax = from->m_szMax;
  m_bSelected = from->m_bSelected;
  m_pParent = from->m_pParent;
  m_sType = from->m_sType;
  m_sTitle = from->m_sTitle;
  m_sName = from->m_sName;
  m_iGroup = from->m_iGroup;
  m_vAnchors = from->m_vAnchors;
  // Comes last because SetRect enforces the limits in force at that moment: the source's minimum
  // and maximum must already be in place, or its rectangle could be resized.
  SetRect(from->m_dLeft, from->m_dTop, from->m_dRight, from->m_dBottom);
}

// Works on a copy, so the tail that ParseCommonHead leaves in the text is dropped here.
bool CDiagramEntity::ParseLine(const std::string& line) {
  std::string text = line;
  return ParseCommonHead(text);
}

// Both steps work on a copy, and the caller's text is replaced only when both succeed. A type word
// that differs from this item's is refused before any field is read.
bool CDiagramEntity::ParseCommonHead(std::string& line) {
  std::string rest = line;
  std::string type = ExtractTypeWord(rest);
  if (type != m_sType) return false;
  if (!ReadEntityLine(rest, m_iMode)) return false;
  line = rest;
  return true;
}

// The fresh item has the type "basic", so only a line with that type word is accepted, such as
// "basic:0,0,10,10,t,n,0;". The caller owns the result.
CDiagramEntity* CDiagramEntity::CreateFromString(const std::string& line) {
  auto* item = new CDiagramEntity(kFormMode);
  if (item->ParseLine(line)) return item;
  delete item;
  return nullptr;
}

std::string CDiagramEntity::WriteControlXml(bool) const { return std::string(); }
std::string CDiagramEntity::GetLine() const { return WriteEntityLine() + ";"; }
std::string CDiagramEntity::WriteDataTypeXml() const { return std::string(); }
std::string CDiagramEntity::WriteActionXml() const { return std::string(); }
int32_t CDiagramEntity::GetControlKind() const { return 200; }
std::string CDiagramEntity::WriteValidateXml() const { return std::string(); }

void CDiagramEntity::AddControlPropertyItems(void* propertyTree) {
  if (const ControlPageBuilder* builder = hx::FindControlPageBuilder(m_sType)) (*builder)(*this, propertyTree);
}

void CDiagramEntity::ReadExtraFields(const CDesignLineTokenizer&) {}
std::string CDiagramEntity::FormatExtraFields() const { return std::string(); }

CRect CDiagramEntity::GetRect() const {
  return CRect(hx::TruncateToInt(m_dLeft), hx::TruncateToInt(m_dTop), hx::TruncateToInt(m_dRight),
               hx::TruncateToInt(m_dBottom));
}

// Each limit of -1 is switched off for its axis. With the default minimum of 1 x 1, edges 10.0 and
// 10.9 both truncate to 10, the width counts as 0, and right becomes 11.0. Left and top are not
// adjusted.
void CDiagramEntity::SetRect(double left, double top, double right, double bottom) {
  SetLeft(left);
  SetTop(top);
  SetRight(right);
  SetBottom(bottom);
  // Widths in 64 bits: saturated edges of opposite signs overflow 32.
  CRect r = GetRect();
  int64_t width = int64_t(r.right) - r.left;
  int64_t height = int64_t(r.bottom) - r.top;
  if (m_szMin.cx != -1 && width < m_szMin.cx) SetRight(m_dLeft + m_szMin.cx);
  if (m_szMin.cy != -1 && height < m_szMin.cy) SetBottom(m_dTop + m_szMin.cy);
  if (m_szMax.cx != -1 && width > m_szMax.cx) SetRight(m_dLeft + m_szMax.cx);
  if (m_szMax.cy != -1 && height > m_szMax.cy) SetBottom(m_dTop + m_szMax.cy);
  if (m_pPropertyDialog != nullptr) m_pPropertyDialog->SetValues();
}

// Swapped edges must be put in order before SetRect, which would take them for a negative size:
// left 50 and right 20 would end as 50 to 51 under the default minimum, instead of 20 to 50.
void CDiagramEntity::SetRectNormalized(CRect rect) {
  rect.NormalizeRect();
  SetRect(rect.left, rect.top, rect.right, rect.bottom);
}

void CDiagramEntity::MoveBy(double dx, double dy) {
  SetRect(m_dLeft + dx, m_dTop + dy, m_dRight + dx, m_dBottom + dy);
}

void CDiagramEntity::SetSizeLimits(const CSize& minimum, const CSize& maximum) {
  SetMinSize(minimum);
  SetMaxSize(maximum);
}

// Group 0 means ungrouped. Deselecting is not passed on, so the other members of the group stay
// selected.
void CDiagramEntity::Select(bool selected) {
  m_bSelected = selected;
  if (selected && m_iGroup != 0 && m_pParent != nullptr)
    m_pParent->SendMessageToObjects(CMD_SELECT_GROUP, false, this, nullptr, false);
}

bool CDiagramEntity::IntersectsRect(const CRect& rect) const {
  CRect mine = GetRect();
  mine.NormalizeRect();
  CRect other = rect;
  other.NormalizeRect();
  CRect common;
  return common.IntersectRect(mine, other);
}

// Later matches overwrite earlier ones, so a handle wins over the body and, where handles overlap,
// the highest code wins. In a 4 x 4 rectangle at the origin with 8 x 8 handles, the point (2,2)
// gives DEHT_RIGHTMIDDLE. Handles reach outside the rectangle, so a point beside the body can
// still hit.
int32_t CDiagramEntity::HitTestInRect(const CPoint& point, const CRect& rect) const {
  int32_t result = DEHT_NONE;
  if (rect.PtInRect(point)) result = DEHT_BODY;
  for (int32_t code = DEHT_TOPLEFT; code <= DEHT_RIGHTMIDDLE; ++code)
    if (GetHandleRect(code, rect).PtInRect(point)) result = code;
  return result;
}

int32_t CDiagramEntity::HitTest(const CPoint& point) const { return HitTestInRect(point, GetRect()); }

// Returns true when the item acted on the command. Group selection returns false even when it
// selected this item.
bool CDiagramEntity::OnObjectCommand(uint32_t command, CDiagramEntity* sender, void* extra) {
  if (command == CMD_SELECT_GROUP) {
    // Set directly: Select would send the command again to the whole group.
    if (sender != this && sender != nullptr && m_iGroup == sender->m_iGroup) m_bSelected = true;
    return false;
  }
  // The range test relies on CMD_CUT and CMD_BOTTOM enclosing the codes handled below; a new
  // command has to lie between them. Unselected items ignore these commands.
  if (command < CMD_CUT || command > CMD_BOTTOM || !m_bSelected) return false;
  // Handled before the parent check, so an item without a container can still show its properties.
  if (command == CMD_PROPERTIES) {
    BuildItemPropertyTree(extra, true);
    return true;
  }
  CDiagramEntityContainer* parent = m_pParent;
  if (parent == nullptr) return false;
  switch (command) {
    case CMD_CUT:
      // The container deletes this item: nothing of it may be touched afterwards.
      parent->Cut(this);
      return true;
    case CMD_COPY: parent->Copy(this); return true;
    case CMD_DUPLICATE:
      // The original is deselected only after the container has duplicated it.
      parent->Duplicate(this);
      Select(false);
      return true;
    case CMD_UP: parent->Up(this); return true;
    case CMD_DOWN: parent->Down(this); return true;
    case CMD_FRONT: parent->Front(this); return true;
    case CMD_BOTTOM: parent->Bottom(this); return true;
    default: return false;
  }
}

void CDiagramEntity::BuildItemPropertyTree(void* extra, bool show) {
  const PropertyTreeBuilder& builder = hx::GetPropertyTreeBuilder();
  if (builder) builder(*this, extra, show);
}

// The ids offered here come back as commands for OnObjectCommand, so a new entry needs handling
// there as well. Without a registered presenter no menu appears.
void CDiagramEntity::TrackContextMenu(int32_t x, int32_t y, void* parentWindow) {
  IContextMenuPresenter* presenter = hx::GetContextMenuPresenter();
  if (presenter == nullptr) return;
  static const std::vector<CContextMenuEntry> kEntries = {
      {CMD_CUT, "Cut"}, {CMD_COPY, "Copy"},       {CMD_DUPLICATE, "Duplicate"}, {0, ""},
      {CMD_UP, "Up"},   {CMD_DOWN, "Down"},       {CMD_FRONT, "To front"},      {CMD_BOTTOM, "To back"},
      {0, ""},          {CMD_PROPERTIES, "Properties"},
  };
  presenter->TrackPopupMenu(x, y, parentWindow, kEntries);
}

void CDiagramEntity::Draw(CDC& dc, const CRect& rect) {
  dc.SelectStockObject(BLACK_PEN);
  dc.SelectStockObject(WHITE_BRUSH);
  dc.Rectangle(rect);
}

uint32_t CDiagramEntity::GetCursor(int32_t hitCode) const {
  switch (hitCode) {
    case DEHT_BODY: return IDC_SIZEALL;
    case DEHT_TOPLEFT:
    case DEHT_BOTTOMRIGHT: return IDC_SIZENWSE;
    case DEHT_TOPMIDDLE:
    case DEHT_BOTTOMMIDDLE: return IDC_SIZENS;
    case DEHT_TOPRIGHT:
    case DEHT_BOTTOMLEFT: return IDC_SIZENESW;
    case DEHT_LEFTMIDDLE:
    case DEHT_RIGHTMIDDLE: return IDC_SIZEWE;
    default: return kNoCursor;
  }
}

// The zoom is stored before Draw so that drawing code calling GetZoomedGuiFont gets the matching
// font size. Edges are rounded here but truncated in GetRect: a left edge of 10.6 at zoom 1 is
// drawn at 11 while GetRect gives 10. Handles are painted last, on top of the item, and keep their
// size at any zoom.
void CDiagramEntity::DrawZoomed(CDC& dc, double zoom) {
  m_dZoom = zoom;
  CRect rect(hx::RoundToInt(m_dLeft * zoom), hx::RoundToInt(m_dTop * zoom), hx::RoundToInt(m_dRight * zoom),
             hx::RoundToInt(m_dBottom * zoom));
  Draw(dc, rect);
  if (m_bSelected) DrawHandles(dc, rect);
}

void CDiagramEntity::DrawHandles(CDC& dc, const CRect& rect) {
  dc.SelectStockObject(BLACK_BRUSH);
  for (int32_t code = DEHT_TOPLEFT; code <= DEHT_RIGHTMIDDLE; ++code) dc.Rectangle(GetHandleRect(code, rect));
}

// Centres the handle on a corner or an edge's middle. For the rectangle (10,20,110,60) and 8 x 8
// handles, DEHT_TOPMIDDLE is centred on (60,20) and gives (56,16,64,24). An odd handle size loses
// one unit to the halving, and an unknown code gives an empty rectangle.
CRect CDiagramEntity::GetHandleRect(int32_t hitCode, const CRect& rect) const {
  // Halves in 64 bits: a saturated rectangle must not overflow on the way.
  int64_t halfWidth = m_szHandle.cx / 2;
  int64_t halfHeight = m_szHandle.cy / 2;
  int64_t midX = int64_t(rect.left) + (int64_t(rect.right) - rect.left) / 2;
  int64_t midY = int64_t(rect.top) + (int64_t(rect.bottom) - rect.top) / 2;
  int64_t x = 0;
  int64_t y = 0;
  switch (hitCode) {
    case DEHT_TOPLEFT: x = rect.left; y = rect.top; break;
    case DEHT_TOPMIDDLE: x = midX; y = rect.top; break;
    case DEHT_TOPRIGHT: x = rect.right; y = rect.top; break;
    case DEHT_BOTTOMLEFT: x = rect.left; y = rect.bottom; break;
    case DEHT_BOTTOMMIDDLE: x = midX; y = rect.bottom; break;
    case DEHT_BOTTOMRIGHT: x = rect.right; y = rect.bottom; break;
    case DEHT_LEFTMIDDLE: x = rect.left; y = midY; break;
    case DEHT_RIGHTMIDDLE: x = rect.right; y = midY; break;
    default: return CRect();
  }
  auto clamp = [](int64_t v) { return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
  return CRect(clamp(x - halfWidth), clamp(y - halfHeight), clamp(x + halfWidth), clamp(y + halfHeight));
}

std::string CDiagramEntity::AnchorsField() const {
  std::string field;
  for (const CAnchorOption& option : m_vAnchors)
    if (option.iState == CAnchorOption::kChecked) field += option.sText;
  return field;
}

void CDiagramEntity::SetAnchorState(size_t index, int32_t state) {
  if (index < m_vAnchors.size()) m_vAnchors[index].iState = state;
}

bool CDiagramEntity::IsAnchorChecked(size_t index) const {
  return index < m_vAnchors.size() && m_vAnchors[index].iState == CAnchorOption::kChecked;
}

// The field order must match the indexes in ReadEntityLine: edges 0 to 3, title 4, name 5, group
// 6, "X" 7, anchors 8.
std::string CDiagramEntity::WriteEntityLine() const {
  if (m_iMode != kFormMode && m_iMode != kReportMode) return std::string();
  // Concatenated rather than formatted with "%s": a title may hold any byte, a NUL too.
  std::string line = m_sType + ":" + FormatDouble(m_dLeft) + "," + FormatDouble(m_dTop) + "," +
                     FormatDouble(m_dRight) + "," + FormatDouble(m_dBottom) + "," + hx::EscapeDesignText(m_sTitle) +
                     "," + hx::EscapeDesignText(m_sName) + "," + hx::CFormat("%i", m_iGroup);
  if (m_iMode == kReportMode) return line;
  line += ",X," + AnchorsField();
  std::string extra = FormatExtraFields();
  if (!extra.empty()) line += "," + extra;
  // The closing ";" also shields the blank that ends the last anchor text: without it, TrimBlanks
  // in ExtractTypeWord would strip that blank when no extra fields follow, and the option would
  // read back as unchecked.
  return line + ";";
}

// Relies on titles and names having their colons escaped: a bare ":" in either would make a third
// part and the line would be refused.
std::string CDiagramEntity::ExtractTypeWord(std::string& line) const {
  CDesignLineTokenizer parts(line, ':');
  if (parts.GetSize() != 2) return std::string();
  line = hx::TrimBlanks(parts.GetFields()[1]);
  return hx::TrimBlanks(parts.GetFields()[0]);
}

bool CDiagramEntity::ReadEntityLine(std::string& line, int32_t mode) {
  if (mode != kFormMode && mode != kReportMode) return false;
  std::string text = line;
  if (!text.empty() && text.back() == ';') text.pop_back();
  CDesignLineTokenizer fields(text, ',');
  // Checked before anything is stored, so a line that is too short leaves the item as it was.
  if (fields.GetSize() < 7) return false;
  // The limits already set on this item apply to the rectangle being read.
  SetRect(fields.Double(0), fields.Double(1), fields.Double(2), fields.Double(3));
  m_sTitle = hx::UnescapeDesignText(fields.String(4));
  m_sName = hx::UnescapeDesignText(fields.String(5));
  m_iGroup = fields.Int(6);
  if (mode == kFormMode && fields.GetSize() > 8) {
    // Field 7 is the fixed "X". Every option is set from the anchors field, so an option
    // the user cleared stays cleared after a reload.
    const std::string& anchors = fields.GetFields()[8];
    for (CAnchorOption& option : m_vAnchors)
      option.iState = anchors.find(option.sText) != std::string::npos ? CAnchorOption::kChecked
                                                                     : CAnchorOption::kUnchecked;
    ReadExtraFields(fields);
  }
  // Rebuilds the text from field 7 on for the caller, so the head "1,2,3,4,t,n,0,a,b" leaves
  // "a,b", and a line with just seven fields leaves an empty tail.
  std::string tail;
  for (int i = 7; i < fields.GetSize(); ++i) {
    if (i > 7) tail += ",";
    tail += fields.GetFields()[size_t(i)];
  }
  line = tail;
  return true;
}

// The dialog is not owned, and SetRect calls into it on every change, so it must be unbound with
// null before it is destroyed.
void CDiagramEntity::SetPropertyDialog(IDiagramPropertyDialog* dialog, uint32_t templateId) {
  m_pPropertyDialog = dialog;
  m_uPropertyDialogId = templateId;
  if (dialog != nullptr) dialog->SetEntity(this);
}

// A negative lfHeight asks for a character height rather than a cell height, and scaling keeps the
// sign: zoom 2 turns -11 into -22.
void CDiagramEntity::GetZoomedGuiFont(LOGFONT& font) const {
  font = LOGFONT{};
  font.lfHeight = -11;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  CopyFaceName(font.lfFaceName, "MS Shell Dlg");
  font.lfHeight = hx::RoundToInt(font.lfHeight * m_dZoom);
}

namespace hx {
namespace {

struct Counters {
  std::map<int32_t, int32_t> byKind;  // kinds with a pattern
  int32_t unknown = 0;                // every other kind
  int32_t group = 0;
  int32_t suppressed = 0;             // living CNoDefaultControlNames
};

// Built on the first call, so items constructed during static initialisation can already use it.
Counters& TheCounters() {
  static Counters counters;
  return counters;
}

// Each pattern is used as a format string with one int argument, so a new one must hold exactly
// one such conversion. "%03d" is a minimum width: number 1000 gives "BUTTON_1000".
const char* PatternOf(int32_t kind) {
  switch (kind) {
    case 1: return "LINE_%03d";
    case 2: return "TABLE_%03d";
    case 4: return "REGION_%03d";
    case 5: return "IMAGE_%03d";
    case 10: return "BUTTON_%03d";
    case 11: return "STATIC_%03d";
    case 12: return "EDIT_%03d";
    case 13: return "CHECK_BUTTON_%03d";
    case 14: return "COMBO_BOX_%03d";
    case 15: return "LIST_BOX_%03d";
    case 16: return "RADIO_BUTTON_%03d";
    case 17: return "IP_ADDRESS_%03d";
    case 18: return "DATE_PICK_%03d";
    case 19: return "TIME_PICK_%03d";
    case 20: return "SPIN_BUTTON_%03d";
    case 21: return "HTML_%03d";
    case 22: return "COLOR_PICK_%03d";
    case 23: return "TREE_CTRL_%03d";
    case 24: return "LISTVIEW_CTRL_%03d";
    case 25: return "GROUP_BOX_%03d";
    default: return nullptr;
  }
}

}  // namespace

// While suppressed it returns before touching a counter. A counter stops at INT32_MAX instead of
// overflowing, and from then on the same name repeats.
std::string MakeDefaultControlName(int32_t kind) {
  if (TheCounters().suppressed > 0) return std::string();
  const char* pattern = PatternOf(kind);
  int32_t& counter = pattern ? TheCounters().byKind[kind] : TheCounters().unknown;
  if (counter < INT32_MAX) ++counter;
  return CFormat(pattern ? pattern : "UNKNOWN_%03d", counter);
}

// A count rather than a flag, so these objects may nest: numbering resumes when the last one is
// destroyed.
CNoDefaultControlNames::CNoDefaultControlNames() { ++TheCounters().suppressed; }
CNoDefaultControlNames::~CNoDefaultControlNames() { --TheCounters().suppressed; }

// Counting up before returning keeps 0 free for ungrouped items. At INT32_MAX the same number is
// returned again.
int32_t NextGroupNumber() {
  int32_t& group = TheCounters().group;
  if (group < INT32_MAX) ++group;
  return group;
}

// The suppression count is left alone, since objects still alive will each take one off it when
// they are destroyed.
void ResetDefaultControlNames() {
  TheCounters().byKind.clear();
  TheCounters().unknown = 0;
}

// Items that already carry a group keep it, so numbers handed out after this can coincide with
// theirs.
void ResetGroupNumbers() { TheCounters().group = 0; }

}  // namespace hx
