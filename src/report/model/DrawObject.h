#pragma once
// The renderer's draw objects: one per line of a report definition, holding what the line
// says in inches and flags, taking data from the generator (a field's text, a grid's rows)
// and drawing itself on any CDC for a page.
//
// Reading is the renderer's own, not the designer's: a line belongs to a kind only when it
// splits at ":" into exactly two parts and the first is the kind's type word as it stands
// (no trimming, case counts). Heads undo the four design escapes ("\bar" stays); face names
// and column texts, which the designer's writer escapes, are unescaped with all six.
//
// Drawing converts at the device's own resolution (x with LOGPIXELSX, y, heights and pen
// widths with LOGPIXELSY), moves by the printer offset, and leaves stock objects selected.
// The clock of the date and time codes and the bitmap loader of pictures are injectable.
// One thread at a time, like the generator that owns the objects.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/model/DesignLineTokenizer.h"
#include "gdi/DC.h"
#include "gdi/DibSection.h"

struct LoadedBitmap;

// One pen description.
class CBorderLine {
 public:
  virtual ~CBorderLine() = default;
  int32_t m_iVisible = 0;
  int32_t m_iStyle = 0;
  COLORREF m_crColor = 0;
  double m_dWidth = 0;  // inches
};

enum DrawObjectKind : int32_t {
  kDrawObjectBase = 0,
  kDrawGrid = 1,
  kDrawField = 2,
  kDrawLabel = 3,
  kDrawBox = 4,
  kDrawEllipse = 5,
  kDrawLine = 6,
  kDrawPicture = 7,
};

class CDrawObject {
 public:
  CDrawObject() = default;
  virtual ~CDrawObject();
  CDrawObject(const CDrawObject&) = delete;
  CDrawObject& operator=(const CDrawObject&) = delete;

  virtual void Draw(int32_t page, CDC* dc);
  virtual void ResetData();

  // Inches, in the order top, left, right, bottom.
  void SetRect(double top, double left, double right, double bottom);
  void GetRect(double& top, double& left, double& right, double& bottom) const;
  double GetLeft() const { return m_dLeft; }
  double GetTop() const { return m_dTop; }
  double GetRight() const { return m_dRight; }
  double GetBottom() const { return m_dBottom; }

  const std::string& GetName() const { return m_sName; }
  void SetName(const std::string& name) { m_sName = name; }
  void SetBorder(const CBorderLine& line) { CopyLine(m_border, line); }
  const CBorderLine* GetBorder() const { return &m_border; }
  void SetColumnLine(const CBorderLine& line) { CopyLine(m_columnLine, line); }
  const CBorderLine* GetColumnLine() const { return &m_columnLine; }
  void SetRowLine(const CBorderLine& line) { CopyLine(m_rowLine, line); }
  const CBorderLine* GetRowLine() const { return &m_rowLine; }
  int32_t GetFill() const { return m_iFill; }
  void SetFill(int32_t fill) { m_iFill = fill; }
  COLORREF GetFillColor() const { return m_crFill; }
  void SetFillColor(COLORREF color) { m_crFill = color; }
  const std::string& GetFontName() const { return m_sFontName; }
  void SetFontName(const std::string& face) { m_sFontName = face; }
  int32_t GetFontSize() const { return m_iFontSize; }
  void SetFontSize(int32_t size) { m_iFontSize = size; }
  int32_t GetBold() const { return m_iBold; }
  void SetBold(int32_t v) { m_iBold = v; }
  int32_t GetItalic() const { return m_iItalic; }
  void SetItalic(int32_t v) { m_iItalic = v; }
  int32_t GetUnderline() const { return m_iUnderline; }
  void SetUnderline(int32_t v) { m_iUnderline = v; }
  int32_t GetStrikeOut() const { return m_iStrikeOut; }
  void SetStrikeOut(int32_t v) { m_iStrikeOut = v; }
  COLORREF GetTextColor() const { return m_crText; }
  void SetTextColor(COLORREF color) { m_crText = color; }
  uint32_t GetFormat() const { return m_uFormat; }
  void SetFormat(uint32_t format) { m_uFormat = format; }
  const std::string& GetText() const { return m_sText; }
  void SetText(const std::string& text) { m_sText = text; }
  int32_t GetKind() const { return m_iKind; }

 protected:
  explicit CDrawObject(int32_t kind) : m_iKind(kind) {}
  // The rectangle in device pixels, moved by the printer offset (not normalised).
  CRect DeviceRect(const CDC& dc) const;
  // A pen of the description at the device's resolution.
  static CPen MakePen(const CBorderLine& line, const CDC& dc);
  // The LOGFONT of the object's font fields at the device's resolution.
  LOGFONT MakeLogFont(const CDC& dc) const;
  // Field and label: the font and colour selected, transparent text, DrawText with the
  // format plus DT_WORDBREAK and DT_NOPREFIX, then colour and mode back and the stock
  // ANSI_VAR_FONT selected.
  void DrawTextInRect(CDC& dc, const std::string& text, const LOGFONT& font);

 private:
  static void CopyLine(CBorderLine& to, const CBorderLine& from);

  double m_dTop = 0;
  double m_dLeft = 0;
  double m_dRight = 0;
  double m_dBottom = 0;
  std::string m_sName;
  CBorderLine m_border;
  CBorderLine m_columnLine;
  CBorderLine m_rowLine;
  int32_t m_iFill = 0;
  COLORREF m_crFill = 0;
  std::string m_sFontName;
  int32_t m_iFontSize = 0;
  int32_t m_iBold = 0;
  int32_t m_iItalic = 0;
  int32_t m_iUnderline = 0;
  int32_t m_iStrikeOut = 0;
  COLORREF m_crText = 0;
  uint32_t m_uFormat = 0;
  std::string m_sText;
  int32_t m_iKind = kDrawObjectBase;
};

class CDrawBox : public CDrawObject {
 public:
  CDrawBox() : CDrawObject(kDrawBox) {}
  void Draw(int32_t page, CDC* dc) override;

 protected:
  explicit CDrawBox(int32_t kind) : CDrawObject(kind) {}
};

class CDrawEllipse : public CDrawBox {
 public:
  CDrawEllipse() : CDrawBox(kDrawEllipse) {}
  void Draw(int32_t page, CDC* dc) override;
};

class CDrawLine : public CDrawObject {
 public:
  CDrawLine() : CDrawObject(kDrawLine) {}
  void Draw(int32_t page, CDC* dc) override;
};

class CDrawField : public CDrawObject {
 public:
  CDrawField() : CDrawObject(kDrawField) {}
  void Draw(int32_t page, CDC* dc) override;
  void ResetData() override { SetText(std::string()); }
  // "[%page%]", "[%date%]" ("%x") and "[%time%]" ("%X") replaced, the clock read once.
  virtual int32_t SubstituteCodes(int32_t page, std::string& text);
  virtual int32_t TakeBoldCode(std::string& text);
  virtual int32_t TakeItalicCode(std::string& text);
};

class CDrawLabel : public CDrawObject {
 public:
  CDrawLabel() : CDrawObject(kDrawLabel) {}
  void Draw(int32_t page, CDC* dc) override;
  int32_t SubstituteCodes(int32_t page, std::string& text);
};

class CDrawPicture : public CDrawObject {
 public:
  CDrawPicture() : CDrawObject(kDrawPicture) {}
  void Draw(int32_t page, CDC* dc) override;
  // Stores the name and loads the bitmap through the picture loader (a file that does not
  // load leaves no picture).
  void SetPictureFile(const std::string& name);
  const std::string& GetPictureFile() const { return m_sPictureFile; }
  // Takes a packed bitmap (see CreatePackedDib); an empty one clears the picture.
  virtual void SetDib(std::vector<uint8_t> packed);
  // Packs a bitmap section and keeps the packed copy (not the section); null (and no
  // picture) for no section or a failed packing.
  virtual const std::vector<uint8_t>* SetBitmap(const CDibSection* section);
  const std::vector<uint8_t>& GetDib() const { return m_vDib; }

 private:
  std::string m_sPictureFile;
  std::vector<uint8_t> m_vDib;
};

// The readers: a new object of the kind, or null for a line of another kind.
std::unique_ptr<CDrawObject> CreateDrawBoxFromLine(const std::string& line);
std::unique_ptr<CDrawObject> CreateDrawEllipseFromLine(const std::string& line);
std::unique_ptr<CDrawObject> CreateDrawLineFromLine(const std::string& line);
std::unique_ptr<CDrawObject> CreateDrawPictureFromLine(const std::string& line);
std::unique_ptr<CDrawObject> CreateDrawFieldFromLine(const std::string& line);
std::unique_ptr<CDrawObject> CreateDrawLabelFromLine(const std::string& line);
// Every reader in the renderer's order (box, ellipse, grid, line, picture, field, label).
std::unique_ptr<CDrawObject> CreateDrawObjectFromLine(const std::string& line);

// Reads the head fields (rectangle, title as text, name) into the object; 7, the first
// tail field.
int32_t ReadDefinitionHead(CDrawObject& object, const CDesignLineTokenizer& body);
// The body of a line of the kind (split at ","), or false when the line is not of it.
bool SplitDefinitionLine(const std::string& line, const char* typeWord, CDesignLineTokenizer& body);
// A new object of the kind with its head read, and the line's body, or null for a line of
// another kind. The tail starts at body field 7.
template <typename Kind>
std::unique_ptr<Kind> ReadHeadedObject(const std::string& line, const char* typeWord, CDesignLineTokenizer& body) {
  if (!SplitDefinitionLine(line, typeWord, body)) return nullptr;
  auto object = std::make_unique<Kind>();
  ReadDefinitionHead(*object, body);
  return object;
}
// A pen description read from four tail fields from index at (visible, width, style,
// colour): kept only when visible is non-zero.
CBorderLine ReadBorderLine(const CDesignLineTokenizer& body, int32_t at);

namespace hx {
using ReportClock = std::function<time_t()>;
// The clock of the date and time codes (null: the system clock).
void SetReportClock(ReportClock clock);
time_t ReportNow();

using PictureLoader = std::function<bool(const std::string& path, LoadedBitmap& bitmap)>;
// How pictures load their files (null: the bitmap-file reader).
void SetPictureLoader(PictureLoader loader);
// Loads a picture file through the loader above; shared by the renderer and the designer's
// picture item.
bool LoadReportPicture(const std::string& path, LoadedBitmap& bitmap);
}  // namespace hx
