// The controls drawn through CQtDC on a QImage, sampled: the raised frame of a button, the
// sunken window-coloured well of an edit, and the list box's COLOR_SCROLLBAR column.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "designer/model/ControlItems.h"
#include "designer/model/StdGrfx.h"
#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"
#include "ui/QtDC.h"

namespace {

QRgb Sys(int index) {
  const uint32_t c = hx::Host().GetSysColor(index);
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QImage Draw(CDiagramEntity& item, const CRect& rect) {
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  CQtDC dc(&painter);
  item.Draw(dc, rect);
  painter.end();
  return image;
}

TEST(ControlPixels, FramesWellsAndTheScrollColumn) {
  StdGrfx::Reset();
  const CRect rect(10, 10, 150, 60);
  struct Case {
    CDiagramEntity* item;
    QPoint point;
    int color;
  };
  CDiagramButton button;
  CDiagramEdit edit;
  CDiagramListbox list;
  const Case cases[] = {
      {&button, QPoint(10, 10), COLOR_3DDKSHADOW},  // the outline
      {&button, QPoint(11, 11), COLOR_BTNHIGHLIGHT},  // the raised edge's light side
      {&button, QPoint(30, 50), COLOR_BTNFACE},       // the face
      {&edit, QPoint(30, 50), COLOR_WINDOW},          // the well
      {&edit, QPoint(10, 10), COLOR_BTNSHADOW},       // the sunken edge's dark side
      {&list, QPoint(140, 35), COLOR_SCROLLBAR},      // the column between its buttons
      {&list, QPoint(30, 35), COLOR_WINDOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item->GetType() + " " + std::to_string(c.point.x()) + "," + std::to_string(c.point.y()));
    const QImage image = Draw(*c.item, rect);
    EXPECT_EQ(image.pixel(c.point), Sys(c.color));
  }
}

}  // namespace
