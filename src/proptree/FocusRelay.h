#pragma once
// Hands a widget's focus gains and losses to the row that owns it; the loss comes with the
// widget that takes the focus and the reason.
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QObject>

template <class Item>
class CFocusRelay : public QObject {
 public:
  CFocusRelay(Item* item, QObject* parent) : QObject(parent), m_pItem(item) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) m_pItem->FocusGained();
    else if (event->type() == QEvent::FocusOut)
      m_pItem->FocusLost(QApplication::focusWidget(), static_cast<QFocusEvent*>(event)->reason());
    return false;
  }

 private:
  Item* m_pItem;
};
