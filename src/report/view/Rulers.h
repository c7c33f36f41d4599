#pragma once
// The report designer's rulers (above and left of the canvas), the corner box where they
// meet, and the units dialog the corner box opens. The rulers' scale comes from
// RulerScale.h; they paint through CQtDC into an image of their size, copied in one piece.
// Every setter does nothing for an unchanged value; a changed offset, units or zoom clears
// the mouse mark and repaints at once. GUI thread only.
#include <QDialog>
#include <QWidget>

#include <cstdint>

class QComboBox;

class CReportRuler : public QWidget {
  Q_OBJECT

 public:
  void SetStartOffset(int32_t offset);
  void SetUnits(int32_t units);
  void SetZoom(double zoom);
  void SetMousePos(int32_t pos);
  int32_t GetStartOffset() const { return m_iStartOffset; }
  int32_t GetUnits() const { return m_iUnits; }
  int32_t GetMousePos() const { return m_iMousePos; }
  double GetZoom() const { return m_dZoom; }
  // The horizontal screen resolution the scale uses (0: the process's screen value).
  void SetPixelsPerInch(int32_t ppi) { m_iPpi = ppi; }

 protected:
  CReportRuler(bool horizontal, QWidget* parent);
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed(bool clearMouse);
  bool m_bHorizontal;
  int32_t m_iStartOffset = 0;
  int32_t m_iUnits = 1;
  int32_t m_iMousePos = -1;
  double m_dZoom = 1.0;
  int32_t m_iPpi = 0;
};

class CHorzRuler : public CReportRuler {
  Q_OBJECT

 public:
  explicit CHorzRuler(QWidget* parent = nullptr) : CReportRuler(true, parent) {}
};

class CVertRuler : public CReportRuler {
  Q_OBJECT

 public:
  explicit CVertRuler(QWidget* parent = nullptr) : CReportRuler(false, parent) {}
};

// Units: 0 pixels, 1 inches, 2 centimetres.
class CRulerMeasurementsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CRulerMeasurementsDialog(QWidget* parent = nullptr, int32_t units = 0);
  int32_t GetUnits() const;

 private:
  QComboBox* m_pUnits;
};

class CCornerBox : public QWidget {
  Q_OBJECT

 public:
  explicit CCornerBox(QWidget* parent = nullptr);
  void SetUnits(int32_t units) { m_iUnits = units; }
  int32_t GetUnits() const { return m_iUnits; }

 signals:
  // The user picked units in the dialog a click opened.
  void measurementChanged(int units);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int32_t m_iUnits = 1;
};
