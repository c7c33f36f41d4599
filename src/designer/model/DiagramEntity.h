#pragma once
// The base of every item on a design surface: the form controls, the line, the report
// objects. It holds the rectangle in design units (doubles, unzoomed), the type word,
// title, name and group, the selection flag and size limits, the thirteen anchoring
// options, and non-owning links to its container and to a bound property dialog.
//
// Design lines. Every item reads and writes the head of its line: "type:left,top,right,
// bottom,title,name,group". A form item goes on with ",X,<anchors>" and its control's own
// fields and ends in ";;"; a report item's head ends in ";" and its kind appends a tail.
// Title and name carry the escapes of DesignText.h; numbers are written "%f" / "%i" and
// read in the C locale whatever the user's locale is.
//
// Ownership: an item belongs to at most one container, which deletes it; Clone gives the
// caller a new item. Reading the anchors field sets every option (checked when its text
// occurs, unchecked otherwise) and Copy carries them, so reloads, duplicates, pastes and
// undo all keep what the user set.
//
// GUI thread only; the default-name counters and the group counter are process-wide and
// unsynchronised, as the items are.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "designer/model/DesignCodes.h"
#include "designer/model/DesignHooks.h"
#include "designer/model/DesignLineTokenizer.h"
#include "gdi/DC.h"
#include "gdi/GdiObjects.h"
#include "gdi/Geometry.h"

class CDiagramEntityContainer;

// One anchoring option: its text (one blank at each end) and its state.
struct CAnchorOption {
  enum : int32_t { kUnchecked = 1, kChecked = 2 };
  std::string sText;
  int32_t iState = kUnchecked;
};

class CDiagramEntity {
 public:
  // The option texts in list order; a new item has only the last one checked.
  static const std::vector<std::string>& AnchorTexts();

  explicit CDiagramEntity(int32_t mode = kFormMode);
  virtual ~CDiagramEntity();
  CDiagramEntity(const CDiagramEntity&) = delete;
  CDiagramEntity& operator=(const CDiagramEntity&) = delete;

  // ---- virtual operations
  // Rectangle to the origin, handle 8 x 8, minimum 1 x 1, no maximum, deselected, no
  // parent, empty name. Type, title, group, anchors and the dialog binding stay.
  virtual void Reset();
  virtual CDiagramEntity* Clone() const;
  // Takes over handle size, limits, selection, parent, type, title, name, group, anchors
  // and (last, through SetRect) the rectangle. A null item copies nothing.
  virtual void Copy(const CDiagramEntity* from);
  // Reads a whole design line; true when its type word is this item's type and the head
  // could be read (the item is unchanged otherwise).
  virtual bool ParseLine(const std::string& line);
  virtual std::string WriteControlXml(bool dhtml) const;
  // WriteEntityLine followed by ";".
  virtual std::string GetLine() const;
  virtual std::string WriteDataTypeXml() const;
  virtual std::string WriteActionXml() const;
  // The kind that picks the default-name pattern; 200 here.
  virtual int32_t GetControlKind() const;
  virtual std::string WriteValidateXml() const;
  // The control's own property pages: the page builder registered for the type word.
  virtual void AddControlPropertyItems(void* propertyTree);
  // The control's own fields of a form line (fields 9 onward); nothing here.
  virtual void ReadExtraFields(const CDesignLineTokenizer& fields);
  // The control's own fields, without a leading comma; empty here.
  virtual std::string FormatExtraFields() const;
  // Each edge truncated toward zero (saturating).
  virtual CRect GetRect() const;
  // Stores the edges, then enforces the minimum and maximum size on right and bottom, then
  // refreshes a bound property dialog.
  virtual void SetRect(double left, double top, double right, double bottom);
  virtual void SetRectNormalized(CRect rect);
  virtual void MoveBy(double dx, double dy);
  virtual void SetLeft(double v) { m_dLeft = v; }
  virtual void SetRight(double v) { m_dRight = v; }
  virtual void SetTop(double v) { m_dTop = v; }
  virtual void SetBottom(double v) { m_dBottom = v; }
  virtual void SetMinSize(const CSize& size) { m_szMin = size; }
  virtual CSize GetMinSize() const { return m_szMin; }
  virtual void SetMaxSize(const CSize& size) { m_szMax = size; }
  virtual CSize GetMaxSize() const { return m_szMax; }
  virtual void SetSizeLimits(const CSize& minimum, const CSize& maximum);
  // Selecting a grouped item in a container selects the other members of its group.
  virtual void Select(bool selected);
  virtual bool IsSelected() const { return m_bSelected; }
  virtual bool IntersectsRect(const CRect& rect) const;
  virtual int32_t HitTestInRect(const CPoint& point, const CRect& rect) const;
  virtual int32_t HitTest(const CPoint& point) const;
  virtual bool OnObjectCommand(uint32_t command, CDiagramEntity* sender, void* extra);
  virtual void BuildItemPropertyTree(void* extra, bool show);
  virtual void TrackContextMenu(int32_t x, int32_t y, void* parentWindow);
  virtual void Draw(CDC& dc, const CRect& rect);
  virtual uint32_t GetCursor(int32_t hitCode) const;
  virtual void DrawZoomed(CDC& dc, double zoom);
  virtual std::string GetTitle() const { return m_sTitle; }
  virtual void SetTitle(const std::string& title) { m_sTitle = title; }
  virtual std::string GetName() const { return m_sName; }
  virtual void SetName(const std::string& name) { m_sName = name; }
  virtual void DrawHandles(CDC& dc, const CRect& rect);
  virtual CRect GetHandleRect(int32_t hitCode, const CRect& rect) const;
  virtual std::string WriteEntityLine() const;
  // With exactly one ":" in the line: the trimmed word before it, and the line becomes the
  // trimmed rest. Otherwise "" and the line stays.
  virtual std::string ExtractTypeWord(std::string& line) const;
  // Reads the head after the type word in the layout of the mode; on success the line
  // becomes the tail (the fields from the eighth on, joined by ",").
  virtual bool ReadEntityLine(std::string& line, int32_t mode);

  // ---- plain accessors
  const std::string& GetType() const { return m_sType; }
  void SetType(const std::string& type) { m_sType = type; }
  double GetLeft() const { return m_dLeft; }
  double GetRight() const { return m_dRight; }
  double GetTop() const { return m_dTop; }
  double GetBottom() const { return m_dBottom; }
  void SetHandleSize(int32_t cx, int32_t cy) { m_szHandle = CSize(cx, cy); }
  CSize GetHandleSize() const { return m_szHandle; }
  void SetParent(CDiagramEntityContainer* parent) { m_pParent = parent; }
  CDiagramEntityContainer* GetParent() const { return m_pParent; }
  void SetPropertyDialog(IDiagramPropertyDialog* dialog, uint32_t templateId);
  IDiagramPropertyDialog* GetPropertyDialog() const { return m_pPropertyDialog; }
  uint32_t GetPropertyDialogId() const { return m_uPropertyDialogId; }
  double GetZoom() const { return m_dZoom; }
  void SetZoom(double zoom) { m_dZoom = zoom; }
  int32_t GetGroup() const { return m_iGroup; }
  void SetGroup(int32_t group) { m_iGroup = group; }
  int32_t GetMode() const { return m_iMode; }

  const std::vector<CAnchorOption>& GetAnchors() const { return m_vAnchors; }
  void SetAnchorState(size_t index, int32_t state);
  bool IsAnchorChecked(size_t index) const;
  // The texts of the checked options in list order, nothing between them.
  std::string AnchorsField() const;

  // The default GUI font (height -11) with its height scaled by the zoom and rounded.
  void GetZoomedGuiFont(LOGFONT& font) const;
  // Like ParseLine on the caller's text: on success it holds the tail.
  bool ParseCommonHead(std::string& line);

  // A token that points at this item while it lives and at nothing once it is destroyed:
  // what outlives the item (a property tree's notifier) checks it before writing.
  std::shared_ptr<CDiagramEntity*> GetLifeGuard();

  // A form-mode base item read from the line, or null.
  static CDiagramEntity* CreateFromString(const std::string& line);

 protected:
  // Report items built on form-mode classes (the report line) switch once, at construction.
  void SetMode(int32_t mode) { m_iMode = mode; }

 private:
  std::vector<CAnchorOption> m_vAnchors;
  double m_dLeft = 0;
  double m_dRight = 0;
  double m_dTop = 0;
  double m_dBottom = 0;
  CSize m_szHandle{8, 8};
  CSize m_szMin{1, 1};
  CSize m_szMax{-1, -1};
  double m_dZoom = 1.0;
  bool m_bSelected = false;
  std::string m_sType;
  std::string m_sTitle;
  std::string m_sName;
  int32_t m_iGroup = 0;
  IDiagramPropertyDialog* m_pPropertyDialog = nullptr;
  uint32_t m_uPropertyDialogId = 0;
  CDiagramEntityContainer* m_pParent = nullptr;
  int32_t m_iMode = kFormMode;
  std::shared_ptr<CDiagramEntity*> m_pLifeGuard;
};

namespace hx {

// The next default name of a control kind (BUTTON_001, BUTTON_002, ...): one counter per
// kind with a pattern, one shared by all kinds without one.
std::string MakeDefaultControlName(int32_t kind);
// While one lives, MakeDefaultControlName takes no number and gives an empty name: a copy
// made from an existing control takes over that control's name, so building it must not
// use up the next number.
class CNoDefaultControlNames {
 public:
  CNoDefaultControlNames();
  ~CNoDefaultControlNames();
  CNoDefaultControlNames(const CNoDefaultControlNames&) = delete;
  CNoDefaultControlNames& operator=(const CNoDefaultControlNames&) = delete;
};
// The next group number, 1 first.
int32_t NextGroupNumber();
// Test hooks: every counter back to 0.
void ResetDefaultControlNames();
void ResetGroupNumbers();

}  // namespace hx
