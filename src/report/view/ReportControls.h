#pragma once
// The small controls of the report item dialogs: a colour swatch, a picture preview, and a
// list whose entries are dragged into a new order with the mouse (press, move, release on
// the list itself, no drag and drop) and which tells its owner about double-clicks, the
// Delete key and button releases. GUI thread only.
#include <QListWidget>
#include <QWidget>

#include <string>
#include <utility>

#include "gdi/Color.h"
#include "runtime/print/VMBitmapFile.h"

namespace hx::report {
// A control of the dialogs: its object name is its control id.
template <typename W, typename... Args>
W* MakeControl(QWidget* parent, int id, Args&&... args) {
  W* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(QString::number(id));
  return w;
}
}  // namespace hx::report

// A rectangle of one colour in a black frame.
class CColorStatic : public QWidget {
  Q_OBJECT

 public:
  explicit CColorStatic(QWidget* parent = nullptr);
  // Stores the colour and repaints at once.
  void SetColor(COLORREF color);
  COLORREF GetColor() const { return m_crColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  COLORREF m_crColor = 0;
};

// The picture stretched over the whole control; without one, a white area with a red frame
// and a red diagonal.
class CPicturePreview : public QWidget {
  Q_OBJECT

 public:
  explicit CPicturePreview(QWidget* parent = nullptr);
  // Loads the file; when it cannot be loaded the user is told (string 205) and the path
  // is emptied. An empty path shows no picture.
  void SetPicture(const std::string& path);
  const std::string& GetPicture() const { return m_sPath; }
  bool HasPicture() const { return m_bitmap.bLoaded; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string m_sPath;
  LoadedBitmap m_bitmap;
};

class CExListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit CExListBox(QWidget* parent = nullptr);
  // Adds the entry; the horizontal extent grows to fit it. The index of the new entry.
  int AddStringWithExtent(const QString& text);
  int DraggedIndex() const { return m_iDragged; }
  // The control id the notifications carry (the object name as a number).
  int ControlId() const { return objectName().toInt(); }

 signals:
  void entryDoubleClicked(int id);
  void deletePressed(int id);
  void buttonReleased(int id);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int m_iDragged = -1;
};
