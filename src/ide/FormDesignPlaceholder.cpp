/*
 * Paints a white view with one centred line of text, which says that the form designer is not
 * available.
 */
#include "ide/FormDesignPlaceholder.h"

#include <QPainter>

CFormDesignPlaceholderView::CFormDesignPlaceholderView(QWidget* pParent) : CView(pParent) {}

void CFormDesignPlaceholderView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), Qt::white);
  painter.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("The form designer is not available in this build."));
}
