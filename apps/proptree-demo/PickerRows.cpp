/*
 * Builds the demo's link and picture rows in the property tree, and a strip of three plain widgets
 * for the window's layout. AddPickerRows inserts a category and puts a hyperlink row and an image
 * row under it, asking the caller's factory for a mediator once per item. The pictures are drawn
 * at run time by Shape and handed over as pixels. AddPickerControls shares no state with it: its
 * widgets report to standard output, and the check combo's items live in an object owned by the
 * window.
 */
#include "PickerRows.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <cstdio>
#include <memory>

#include "proptree/CheckComboBox.h"
#include "proptree/CoolButton.h"
#include "proptree/MappedBitmapButton.h"
#include "proptree/OptionTreeItemHyperLink.h"
#include "proptree/OptionTreeItemImage.h"

namespace {

// A 16 x 16 picture: a filled shape on a transparent ground.
CDibPixels Shape(int kind, QColor color) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image's pixels are read back below.
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(color);
    if (kind == 0) p.drawEllipse(1, 1, 13, 13);
    else if (kind == 1) p.drawRect(2, 2, 11, 11);
    else p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(14, 14), QPoint(1, 14)}));
  }
  CDibPixels out;
  out.iWidth = 16;
  out.iHeight = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Pixels are stored row by row, so (x, y) lands at index y * 16 + x; (8, 1) is entry 24.
      // Alpha below 128 becomes 0, anything else is forced fully opaque.
      const QRgb c = image.pixel(x, y);
      out.vPixels.push_back(qAlpha(c) < 128 ? 0u : (c | 0xFF000000u));
    }
  return out;
}

// The owner of the check combo's items.
class CComboItemsOwner : public QObject {
 public:
  using QObject::QObject;
  CheckComboItems items;
};

}  // namespace

void AddPickerRows(COptionTree* tree, const std::function<CItemNotifyMediator*()>& mediator) {
  auto* parent = new COptionTreeItem;
  tree->InsertItem(parent);
  parent->SetLabelText("Links and Pictures");
  parent->SetNotifyMediator(mediator(), true);
  auto* link = new COptionTreeItemHyperLink;
  tree->InsertItem(link, parent);
  link->SetLabelText("Help Page");
  link->SetInfoText("Click the link to open it in the browser");
  link->CreateHyperLinkItem(COptionTreeItemHyperLink::LINK_UNDERLINE_HOVER | COptionTreeItemHyperLink::LINK_USE_HOVER |
                                COptionTreeItemHyperLink::LINK_USE_VISITED,
                            "https://www.example.org/help", RGB(0, 0, 255), RGB(255, 0, 0), RGB(128, 0, 128));
  link->SetNotifyMediator(mediator(), true);

  auto* image = new COptionTreeItemImage;
  tree->InsertItem(image, parent);
  image->SetLabelText("Marker");
  image->SetInfoText("Click the active value to pick a picture");
  if (image->CreateImageItem(IMAGE_SHOW_TEXT, 16, 16, 3)) {
    const char* names[] = {"Red circle", "Green square", "Blue triangle", "Yellow circle", "Grey square",
                           "Orange triangle", "Purple circle"};
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::gray, QColor(255, 140, 0),
                             QColor(128, 0, 128)};
    // The shape follows i % 3 and the colour follows i, so the names must keep that order: entry 5
    // is a triangle (5 % 3 = 2) in orange. Both arrays need seven entries.
    for (int i = 0; i < 7; ++i) image->AddPixels(Shape(i % 3, colors[i]), names[i]);
    image->SetSelection(0);
  }
  image->SetNotifyMediator(mediator(), true);
  parent->Expand(true);
}

void AddPickerControls(QWidget* window, QBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(6, 0, 6, 0);
  auto* owner = new CComboItemsOwner(window);
  for (const char* text : {"New...", "Left", "Right", "Top", "Bottom"}) {
    auto item = std::make_unique<CheckComboItem>();
    item->sText = text;
    item->iCheck = std::string(text) == "New..." ? 0 : 1;
    owner->items.push_back(std::move(item));
  }
  // Entries 1 and 3 are Left and Top, counted with "New..." as entry 0; adding a text before them
  // shifts these indexes.
  owner->items[1]->iCheck = 2;
  owner->items[3]->iCheck = 2;
  auto* combo = new CCheckComboBox(window);
  // The combo receives the list's address, so the items sit in a child of the window, which
  // outlives this function.
  combo->SetItems(&owner->items);
  combo->Create(0, CRect(0, 0, 180, 24), window, 1500);
  combo->setMinimumWidth(180);
  QObject::connect(combo, &CCheckComboBox::SelChange, [combo](int id) {
    std::printf("check combo %d: %s\n", id, combo->BuildText().c_str());
    std::fflush(stdout);
  });
  row->addWidget(combo);
  auto* hover = new CCoolButton(window);
  hover->setText(QStringLiteral("More options"));
  hover->setMinimumSize(110, 24);
  QObject::connect(hover, &QPushButton::clicked, [] { std::printf("hover button clicked\n"); });
  row->addWidget(hover);
  auto* mapped = new CMappedBitmapButton(window);
  if (mapped->LoadBitmaps(30001)) mapped->SizeToContent();
  // Freezes the current size, loaded bitmaps or not, so that the row's layout cannot stretch the
  // button.
  mapped->setFixedSize(mapped->size());
  QObject::connect(mapped, &QPushButton::clicked, [] { std::printf("mapped button clicked\n"); });
  row->addWidget(mapped);
  row->addStretch();
  layout->addLayout(row);
}
