// The design canvas driven as a user would, on the offscreen platform: mouse presses,
// drags and keys sent as Qt events, what it shows read back from a grab.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "designer/DiagramEditor.h"
#include "designer/model/ControlItems.h"
#include "designer/model/DesignCodes.h"
#include "designer/model/DiagramEntity.h"
#include "ui/PageDevice.h"
#include "ui/QtDC.h"
#include "../../common/TempFolder.h"

namespace {

// A canvas that logs the handlers the Qt events reach.
class CLoggingEditor : public CDiagramEditor {
 public:
  std::vector<std::string> log;
  CPoint pointer;
  void OnLButtonDown(uint32_t f, CPoint p) override { log.push_back("down"); CDiagramEditor::OnLButtonDown(f, p); }
  void OnLButtonUp(uint32_t f, CPoint p) override { log.push_back("up"); CDiagramEditor::OnLButtonUp(f, p); }
  void OnLButtonDblClk(uint32_t f, CPoint p) override { log.push_back("dbl"); CDiagramEditor::OnLButtonDblClk(f, p); }
  CPoint PointerPosition() const override { return pointer; }
  // The bars each run of the rule left, to see its first pass and where it settled.
  std::vector<hx::canvas::ScrollBars> passes;
  void OnSize() override {
    CDiagramEditor::OnSize();
    passes.push_back(GetScrollBars());
  }
};

class DiagramEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_editor.setFrameShape(QFrame::NoFrame);
    m_container.SetVirtualSize(CSize(700, 400));
    m_container.SetUndoStackSize(10);
    m_editor.Create(&m_container, CSize(800, 500));
    m_editor.show();
    QApplication::processEvents();
  }
  CDiagramEntity* AddItem(double l, double t, double r, double b) {
    auto* item = new CDiagramEntity();
    item->SetRect(l, t, r, b);
    m_container.Add(item);
    return item;
  }
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF local(x, y);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, m_editor.viewport()->mapToGlobal(local), button,
                      type == QEvent::MouseMove ? Qt::MouseButtons(m_held) : buttons, mods);
    QApplication::sendEvent(m_editor.viewport(), &event);
  }
  void Drag(int x1, int y1, int x2, int y2, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, x1, y1, Qt::LeftButton, mods);
    m_held = Qt::LeftButton;
    Mouse(QEvent::MouseMove, (x1 + x2) / 2, (y1 + y2) / 2, Qt::NoButton, mods);
    Mouse(QEvent::MouseMove, x2, y2, Qt::NoButton, mods);
    m_held = Qt::NoButton;
    Mouse(QEvent::MouseButtonRelease, x2, y2, Qt::LeftButton, mods);
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&m_editor, &event);
  }
  QImage Grab() { return m_editor.viewport()->grab().toImage(); }

  CDiagramEntityContainer m_container;
  CLoggingEditor m_editor;
  Qt::MouseButtons m_held = Qt::NoButton;
};

QRgb Rgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

TEST_F(DiagramEditorTest, ScrollBarsFollowTheZoomedPaper) {
  m_editor.resize(1000, 600);
  QApplication::processEvents();
  EXPECT_FALSE(m_editor.GetScrollBars().h.bVisible);
  m_editor.SetZoom(2.0);
  EXPECT_FALSE(m_editor.GetScrollBars().h.bVisible);  // zooming alone changes nothing
  m_editor.passes.clear();
  m_editor.OnSize();
  // One call of the handler: the bars' own resize of the client is settled inside it.
  ASSERT_EQ(m_editor.passes.size(), 1u);
  // The bars take room; the rule runs again on the smaller client and settles there.
  const auto& bars = m_editor.GetScrollBars();
  EXPECT_TRUE(bars.h.bVisible);
  EXPECT_TRUE(bars.v.bVisible);
  EXPECT_EQ(bars.h.iMax, 1400);
  EXPECT_EQ(bars.v.iMax, 800);
  EXPECT_EQ(bars.h.iPage, m_editor.viewport()->width());
  EXPECT_EQ(bars.v.iPage, m_editor.viewport()->height());
  EXPECT_EQ(m_editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // A thumb move comes back through the handler.
  m_editor.horizontalScrollBar()->setValue(120);
  EXPECT_EQ(m_editor.GetHScroll(), 120);
  m_editor.SetHScroll(99999);
  EXPECT_EQ(m_editor.GetHScroll(), bars.h.MaxPosition());
  m_editor.SetZoom(1.0);
  m_editor.OnSize();
  EXPECT_FALSE(m_editor.GetScrollBars().h.bVisible);
  EXPECT_FALSE(m_editor.GetScrollBars().v.bVisible);
  EXPECT_EQ(m_editor.GetHScroll(), 0);
}

TEST_F(DiagramEditorTest, ClickSelectsDragMovesAndMarksModified) {
  CDiagramEntity* a = AddItem(20, 20, 60, 60);
  CDiagramEntity* b = AddItem(100, 20, 140, 60);
  m_container.SetModified(false);
  Drag(30, 30, 50, 40);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(a->GetRect(), CRect(40, 30, 80, 70));
  EXPECT_TRUE(m_container.IsModified());
  EXPECT_EQ(m_container.GetUndoCount(), 1);  // one snapshot for the whole drag
  EXPECT_EQ(m_editor.GetInteractMode(), MODE_NONE);

  // Ctrl toggles without moving.
  Mouse(QEvent::MouseButtonPress, 110, 30, Qt::LeftButton, Qt::ControlModifier);
  Mouse(QEvent::MouseButtonRelease, 110, 30, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  // Both move together by the anchor.
  Drag(120, 30, 130, 50);
  EXPECT_EQ(b->GetRect(), CRect(110, 40, 150, 80));
  EXPECT_EQ(a->GetRect(), CRect(50, 50, 90, 90));
}

TEST_F(DiagramEditorTest, SnapRestraintAndRubberBand) {
  CDiagramEntity* a = AddItem(40, 40, 80, 80);
  m_editor.SetSnapToGrid(true);
  m_editor.SelectObject(a, true);
  // The top-left handle dragged to (21, 13) lands on (24, 16).
  Drag(40, 40, 21, 13);
  EXPECT_EQ(a->GetRect().left, 24);
  EXPECT_EQ(a->GetRect().top, 16);
  m_editor.SetSnapToGrid(false);

  // Restraint 1: the item cannot leave the paper.
  m_editor.SetRestraints(1);
  Drag(50, 50, 0, 50);
  EXPECT_EQ(a->GetRect().left, 0);

  // A rubber band around nothing but the item selects it alone.
  AddItem(300, 300, 320, 320);
  m_editor.UnselectAll();
  Mouse(QEvent::MouseButtonPress, 200, 200);
  m_held = Qt::LeftButton;
  Mouse(QEvent::MouseMove, 330, 330);
  EXPECT_EQ(m_editor.GetInteractMode(), MODE_RUBBERBANDING);
  EXPECT_EQ(m_editor.GetRubberBand(), CRect(200, 200, 330, 330));
  m_held = Qt::NoButton;
  Mouse(QEvent::MouseButtonRelease, 330, 330);
  EXPECT_EQ(m_editor.GetSelectCount(), 1);
  EXPECT_TRUE(m_container.GetAt(1)->IsSelected());
}

TEST_F(DiagramEditorTest, DrawingPlacesTemplateCopies) {
  auto* tmpl = new CDiagramEntity();
  m_editor.StartDrawingObject(tmpl);
  EXPECT_EQ(m_editor.GetInteractMode(), MODE_DRAWING);
  EXPECT_EQ(m_editor.viewport()->cursor().shape(), Qt::CrossCursor);
  Drag(100, 100, 160, 130);
  ASSERT_EQ(m_container.GetSize(), 1);
  EXPECT_EQ(m_container.GetAt(0)->GetRect(), CRect(100, 100, 160, 130));
  EXPECT_EQ(m_editor.GetInteractMode(), MODE_NONE);  // not multidraw: disarmed
  // Multidraw keeps the template armed; a press outside the paper under restraint 1 cancels.
  m_editor.SetMultidraw(true);
  m_editor.StartDrawingObject(new CDiagramEntity());
  Drag(10, 10, 30, 30);
  EXPECT_EQ(m_editor.GetInteractMode(), MODE_DRAWING);
  m_editor.SetRestraints(1);
  Mouse(QEvent::MouseButtonPress, 750, 450);
  EXPECT_EQ(m_editor.GetInteractMode(), MODE_NONE);
  EXPECT_EQ(m_container.GetSize(), 2);
}

TEST_F(DiagramEditorTest, ClickWithoutDragGivesAUsableSizeAndNamesStayConsecutive) {
  hx::ResetDefaultControlNames();
  // A click with the tool armed: the control gets the click size, not its 1 x 1 minimum.
  m_editor.StartDrawingObject(new CDiagramButton());
  Mouse(QEvent::MouseButtonPress, 105, 61);
  Mouse(QEvent::MouseButtonRelease, 105, 61);
  ASSERT_EQ(m_container.GetSize(), 1);
  EXPECT_EQ(m_container.GetAt(0)->GetRect(),
            CRect(105, 61, 105 + CDiagramEditor::kClickedItemWidth, 61 + CDiagramEditor::kClickedItemHeight));
  // A drag still sets the size the user drew; each placed control takes the next number.
  m_editor.StartDrawingObject(new CDiagramButton());
  Drag(300, 100, 360, 130);
  m_editor.StartDrawingObject(new CDiagramButton());
  Mouse(QEvent::MouseButtonPress, 400, 200);
  Mouse(QEvent::MouseButtonRelease, 400, 200);
  ASSERT_EQ(m_container.GetSize(), 3);
  EXPECT_EQ(m_container.GetAt(1)->GetRect(), CRect(300, 100, 360, 130));
  EXPECT_EQ(m_container.GetAt(0)->GetName(), "BUTTON_001");
  EXPECT_EQ(m_container.GetAt(1)->GetName(), "BUTTON_002");
  EXPECT_EQ(m_container.GetAt(2)->GetName(), "BUTTON_003");
}

TEST_F(DiagramEditorTest, KeysMoveResizeDeleteAndZoom) {
  CDiagramEntity* a = AddItem(20, 20, 60, 60);
  m_editor.SelectObject(a, true);
  Key(Qt::Key_Right);
  EXPECT_EQ(a->GetRect(), CRect(21, 20, 61, 60));
  m_editor.SetZoom(0.5);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(a->GetRect(), CRect(21, 20, 63, 60));  // 1 / 0.5 = 2 units
  m_editor.SetZoom(1.0);
  m_editor.SetKeyboardInterface(KEY_ALL & ~KEY_ARROW);
  Key(Qt::Key_Down);
  EXPECT_EQ(a->GetRect().top, 20);
  m_editor.SetKeyboardInterface(KEY_ALL);

  // Keypad minus held from 1.0 stops at the floor; the main-row minus does nothing.
  Key(Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(m_editor.GetZoom(), 1.0);
  for (int i = 0; i < 120; ++i) Key(Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_DOUBLE_EQ(m_editor.GetZoom(), 0.05);
  Key(Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_NEAR(m_editor.GetZoom(), 0.06, 1e-9);
  m_editor.SetZoom(1.0);

  Key(Qt::Key_Delete);
  EXPECT_EQ(m_container.GetSize(), 0);
  m_editor.Undo();
  EXPECT_EQ(m_container.GetSize(), 1);
}

// The rest of the keyboard table: Insert, Shift+Insert, Shift+Delete, the Ctrl keys and
// the drawing-order keys, each group off with its bit cleared.
TEST_F(DiagramEditorTest, KeyTableRows) {
  CDiagramEntity* a = AddItem(20, 20, 60, 60);
  CDiagramEntity* b = AddItem(100, 20, 140, 60);
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    uint32_t bit;
    std::function<void()> before;
    std::function<bool()> done;
  } cases[] = {
      {Qt::Key_PageUp, Qt::NoModifier, KEY_PGUPDOWN, [&] { m_editor.UnselectAll(); m_editor.SelectObject(a, true); },
       [&] { return m_container.GetAt(1) == a; }},
      {Qt::Key_PageDown, Qt::NoModifier, KEY_PGUPDOWN, [&] { m_editor.UnselectAll(); m_editor.SelectObject(a, true); },
       [&] { return m_container.GetAt(0) == a; }},
      {Qt::Key_PageUp, Qt::ControlModifier, KEY_PGUPDOWN, [&] { m_editor.UnselectAll(); m_editor.SelectObject(a, true); },
       [&] { return m_container.GetAt(1) == a; }},
      {Qt::Key_PageDown, Qt::ControlModifier, KEY_PGUPDOWN,
       [&] { m_editor.UnselectAll(); m_editor.SelectObject(a, true); }, [&] { return m_container.GetAt(0) == a; }},
      {Qt::Key_A, Qt::ControlModifier, KEY_CTRL, [&] { m_editor.UnselectAll(); },
       [&] { return m_editor.GetSelectCount() == m_container.GetSize(); }},
      {Qt::Key_Insert, Qt::NoModifier, KEY_INSERT, [&] { m_editor.UnselectAll(); m_editor.SelectObject(b, true); },
       [&] { return m_container.GetSize() == 3; }},
      {Qt::Key_Z, Qt::ControlModifier, KEY_CTRL, [] {}, [&] { return m_container.GetSize() == 2; }},
      {Qt::Key_Y, Qt::ControlModifier, KEY_CTRL, [] {}, [&] { return m_container.GetSize() == 3; }},
      {Qt::Key_Z, Qt::ControlModifier, KEY_CTRL, [] {}, [&] { return m_container.GetSize() == 2; }},
      {Qt::Key_C, Qt::ControlModifier, KEY_CTRL, [&] { m_editor.UnselectAll(); m_editor.SelectObject(m_container.GetAt(0), true); },
       [&] { return m_container.ObjectsInPaste() == 1; }},
      {Qt::Key_V, Qt::ControlModifier, KEY_CTRL, [] {}, [&] { return m_container.GetSize() == 3; }},
      {Qt::Key_Insert, Qt::ShiftModifier, KEY_INSERT, [] {}, [&] { return m_container.GetSize() == 4; }},
      {Qt::Key_Delete, Qt::ShiftModifier, KEY_DELETE, [&] { m_editor.UnselectAll(); m_editor.SelectObject(m_container.GetAt(3), true); },
       [&] { return m_container.GetSize() == 3 && m_container.ObjectsInPaste() == 1; }},
      {Qt::Key_X, Qt::ControlModifier, KEY_CTRL, [&] { m_editor.UnselectAll(); m_editor.SelectObject(m_container.GetAt(2), true); },
       [&] { return m_container.GetSize() == 2; }},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(row++);
    // With the group's bit off the key does nothing.
    c.before();
    const std::string saved = [&] {
      std::vector<std::string> lines;
      m_editor.Save(lines);
      std::string all;
      for (const auto& l : lines) all += l;
      return all;
    }();
    const int selected = m_editor.GetSelectCount();
    m_editor.SetKeyboardInterface(KEY_ALL & ~c.bit);
    Key(c.key, c.mods);
    std::vector<std::string> lines;
    m_editor.Save(lines);
    std::string now;
    for (const auto& l : lines) now += l;
    EXPECT_EQ(now, saved);
    EXPECT_EQ(m_editor.GetSelectCount(), selected);
    m_editor.SetKeyboardInterface(KEY_ALL);
    Key(c.key, c.mods);
    EXPECT_TRUE(c.done());
  }
}

TEST_F(DiagramEditorTest, SettingsMends) {
  m_editor.SetGridSize(0, 5);
  EXPECT_EQ(m_editor.GetGridSize(), CSize(8, 5));
  m_editor.SetZoomMin(-1);
  EXPECT_DOUBLE_EQ(m_editor.GetZoomMin(), 0.05);
  m_editor.SetZoom(0.5);
  m_editor.SetZoom(std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(m_editor.GetZoom(), 0.5);
  m_editor.SetZoom(12);
  EXPECT_DOUBLE_EQ(m_editor.GetZoom(), 10.0);
  m_container.SetModified(false);
  m_editor.SetVirtualSize(m_editor.GetVirtualSize());
  EXPECT_TRUE(m_container.IsModified());  // the same size still marks modified
}

TEST_F(DiagramEditorTest, WheelScrollsOrZooms) {
  m_editor.SetZoom(3.0);
  m_editor.OnSize();
  ASSERT_TRUE(m_editor.GetScrollBars().v.bVisible);
  m_editor.SetVScroll(50);
  auto wheel = [this](int delta) {
    QWheelEvent event(QPointF(10, 10), m_editor.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_editor.viewport(), &event);
  };
  wheel(120);
  EXPECT_EQ(m_editor.GetVScroll(), 49);
  wheel(60);
  EXPECT_EQ(m_editor.GetVScroll(), 49);
  wheel(60);
  EXPECT_EQ(m_editor.GetVScroll(), 48);
  m_editor.SetMouseWheelMode(1);
  wheel(-120);  // toward the user zooms in
  EXPECT_NEAR(m_editor.GetZoom(), 3.01, 1e-9);
}

TEST_F(DiagramEditorTest, DoubleClickOrderAndPanning) {
  AddItem(20, 20, 60, 60);
  Mouse(QEvent::MouseButtonPress, 30, 30);
  Mouse(QEvent::MouseButtonRelease, 30, 30);
  Mouse(QEvent::MouseButtonDblClick, 30, 30);
  Mouse(QEvent::MouseButtonRelease, 30, 30);
  EXPECT_EQ(m_editor.log, (std::vector<std::string>{"down", "up", "dbl", "up"}));

  // Panning starts only with a scroll bar, moves by a sixteenth of the distance per tick.
  Mouse(QEvent::MouseButtonPress, 100, 100, Qt::MiddleButton);
  EXPECT_FALSE(m_editor.IsPanning());
  m_editor.SetZoom(4.0);
  m_editor.OnSize();
  Mouse(QEvent::MouseButtonPress, 100, 100, Qt::MiddleButton);
  ASSERT_TRUE(m_editor.IsPanning());
  m_editor.pointer = CPoint(164, 132);
  m_editor.OnPanTick();
  EXPECT_EQ(m_editor.GetHScroll(), 4);
  EXPECT_EQ(m_editor.GetVScroll(), 2);
  EXPECT_EQ(m_editor.GetCursor(CPoint(164, 132)), (uint32_t)IDC_SIZENWSE);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(m_editor.IsPanning());
}

TEST_F(DiagramEditorTest, PaintShowsPaperGridMarginsAndHandles) {
  m_editor.SetBackgroundColor(RGB(255, 255, 255));
  m_editor.SetNonPaperColor(RGB(128, 128, 128));
  m_editor.ShowMargin(true);
  CDiagramEntity* a = AddItem(100, 100, 200, 150);
  a->Select(true);
  QImage image = Grab();
  EXPECT_EQ(image.pixel(750, 450), qRgb(128, 128, 128));  // outside the paper
  EXPECT_EQ(image.pixel(12, 3), qRgb(255, 255, 255));     // paper between grid lines
  EXPECT_EQ(image.pixel(16, 3), Rgb(0xC0C0C0));           // a grid line
  EXPECT_EQ(image.pixel(8, 50), Rgb(0xFF8080));           // the left margin line
  EXPECT_EQ(image.pixel(200 - 1, 150 - 1) != qRgb(255, 255, 255), true);  // a handle at the corner
  m_editor.SetZoom(2.0);
  image = Grab();
  EXPECT_EQ(image.pixel(32, 5), Rgb(0xC0C0C0));
  EXPECT_EQ(image.pixel(24, 5), qRgb(255, 255, 255));
}

TEST_F(DiagramEditorTest, PrintDrawsOnlyPaperAndItemsAtScale) {
  CDiagramEntity* a = AddItem(10, 10, 30, 30);
  a->Select(true);
  QImage image(1400, 800, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    CQtDC dc(&image);
    m_editor.Print(&dc, CRect(0, 0, 1400, 800), 2.0);
  }
  EXPECT_EQ(m_editor.GetSelectCount(), 0);
  EXPECT_EQ(image.pixel(16, 5), image.pixel(12, 5));  // no grid line
  EXPECT_NE(image.pixel(20, 20), image.pixel(100, 100)) << "the item's outline at twice its place";
}

TEST_F(DiagramEditorTest, ZoomToFitAndExtent) {
  m_editor.ZoomToFit();  // empty: nothing changes
  EXPECT_DOUBLE_EQ(m_editor.GetZoom(), 1.0);
  AddItem(100, 50, 300, 150);
  AddItem(200, 100, 484, 250);
  EXPECT_EQ(m_editor.GetObjectsExtent(), CSize(484, 250));
  // Start (100, 50), total 384 x 200 plus two handles: 400 x 216 into 800 x 500.
  EXPECT_TRUE(m_editor.ZoomToFitArea(CPoint(100, 50), CSize(800, 500)));
  EXPECT_DOUBLE_EQ(m_editor.GetZoom(), 2.0);
  // An empty client stops at the minimum instead of reaching 0.
  EXPECT_TRUE(m_editor.ZoomToFitArea(CPoint(100, 50), CSize(0, 0)));
  EXPECT_DOUBLE_EQ(m_editor.GetZoom(), 0.05);
}

TEST_F(DiagramEditorTest, CursorsOverHandlesPaperAndWhileArmed) {
  CDiagramEntity* a = AddItem(100, 100, 200, 160);
  a->Select(true);
  const struct {
    int x, y;
    int32_t code;
  } handles[] = {{100, 100, DEHT_TOPLEFT}, {150, 100, DEHT_TOPMIDDLE}, {200, 160, DEHT_BOTTOMRIGHT},
                 {200, 130, DEHT_RIGHTMIDDLE}, {100, 160, DEHT_BOTTOMLEFT}};
  for (const auto& h : handles) {
    m_editor.pointer = CPoint(h.x, h.y);
    Mouse(QEvent::MouseMove, h.x, h.y, Qt::NoButton);
    EXPECT_EQ(m_editor.viewport()->cursor().shape(), CDiagramEditor::CursorShape(a->GetCursor(h.code))) << h.code;
  }
  m_editor.pointer = CPoint(150, 130);
  Mouse(QEvent::MouseMove, 150, 130, Qt::NoButton);
  EXPECT_EQ(m_editor.viewport()->cursor().shape(), Qt::ArrowCursor);
  m_editor.StartDrawingObject(new CDiagramEntity());
  EXPECT_EQ(m_editor.viewport()->cursor().shape(), Qt::CrossCursor);
  Key(Qt::Key_Escape);
  EXPECT_EQ(m_editor.viewport()->cursor().shape(), Qt::ArrowCursor);
  // Paper handles once the paper is selected by a click near its right edge.
  a->Select(false);
  m_editor.SetPaperResizable(true);
  Mouse(QEvent::MouseButtonPress, 695, 200);
  Mouse(QEvent::MouseButtonRelease, 695, 200);
  EXPECT_EQ(m_editor.GetCursor(CPoint(700, 200)), (uint32_t)IDC_SIZEWE);
  EXPECT_EQ(m_editor.GetCursor(CPoint(700, 400)), (uint32_t)IDC_SIZENWSE);
}

TEST_F(DiagramEditorTest, DraggingPastTheEdgeScrolls) {
  m_editor.SetZoom(3.0);
  m_editor.OnSize();
  ASSERT_TRUE(m_editor.GetScrollBars().h.bVisible);
  EXPECT_EQ(m_editor.ScrollIfOutside(CPoint(-5, 10)), CSize(0, 0));  // already at 0
  EXPECT_EQ(m_editor.ScrollIfOutside(CPoint(9999, 9999)), CSize(10, 10));
  // A rubber band dragged past the right edge scrolls and keeps its start on the paper.
  Mouse(QEvent::MouseButtonPress, 100, 100);
  m_held = Qt::LeftButton;
  Mouse(QEvent::MouseMove, m_editor.viewport()->width() + 20, 150);
  EXPECT_EQ(m_editor.GetHScroll(), 20);
  EXPECT_EQ(m_editor.GetRubberBand().left, 90);
  m_held = Qt::NoButton;
  Mouse(QEvent::MouseButtonRelease, 300, 150);
}

// Printing into a PDF at scale 2: the rendered page shows the paper and the item at twice
// their size, with no selection handles and no grid, and the selection is emptied.
TEST(DiagramEditorPrintTest, PdfAtScaleTwoShowsPaperAndItemsOnly) {
  CDiagramEntityContainer container;
  container.SetVirtualSize(CSize(700, 400));
  CDiagramEditor editor;
  editor.Create(&container, CSize(800, 500));
  editor.SetBackgroundColor(RGB(200, 220, 240));
  auto* item = new CDiagramEntity();
  item->SetRect(100, 100, 150, 130);
  container.Add(item);
  item->Select(true);

  hxtest::TempFolder dir("hx_canvaspdf_");
  const std::string pdf = dir.Path() + "/canvas.pdf";
  CPageDeviceOptions options;
  options.sPaper = "A3";
  options.iOrientation = 2;
  options.iResolution = 96;  // one device pixel per rendered pixel below
  std::string error;
  std::unique_ptr<CPageDevice> device = CPageDevice::OpenPdf(pdf, &error, options);
  ASSERT_NE(device, nullptr) << error;
  editor.Print(device->GetDC(), CRect(0, 0, 1400, 800), 2.0);
  EXPECT_EQ(editor.GetSelectCount(), 0);
  ASSERT_TRUE(device->Finish());
  device.reset();
  const std::string png = dir.Path() + "/page";
  ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
  const QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
  };
  const QColor paper(200, 220, 240);
  EXPECT_TRUE(near(page.pixelColor(700, 700), paper));   // the paper, twice as large
  EXPECT_TRUE(near(page.pixelColor(1390, 790), paper));
  EXPECT_FALSE(near(page.pixelColor(1420, 400), paper));  // past its scaled edge: the page
  EXPECT_TRUE(near(page.pixelColor(250, 230), Qt::white));  // the item's body at 200-300, 200-260
  EXPECT_TRUE(near(page.pixelColor(296, 256), Qt::white));
  EXPECT_TRUE(near(page.pixelColor(200, 230), Qt::black));  // its outline at twice its place
  EXPECT_TRUE(near(page.pixelColor(320, 230), paper));
  for (const QPoint p : {QPoint(196, 196), QPoint(250, 196), QPoint(304, 264), QPoint(196, 230)})
    EXPECT_TRUE(near(page.pixelColor(p), paper)) << "no handle at " << p.x() << "," << p.y();
  EXPECT_TRUE(near(page.pixelColor(16 * 2, 16 * 2), paper));  // no grid point
}
