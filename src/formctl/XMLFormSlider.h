#pragma once
// The slider of the forms: an edit showing a whole number in a range with a drop button
// in its frame (CXMLFormSliderButton), and the small popup with a track and a pointer that
// the button opens (CXMLFormSliderPopup).
//
// The button lies in a text margin of the edit, 8/10 of the edit's height wide, on the
// right unless asked for the left; it is painted after the edit. Typing keeps the text a
// number in the range: a character that makes it invalid restores the last number and
// drops the rest of the burst of characters. Every value change goes to the form as 2225,
// every popup close as 2226 (wParam the value, lParam the control id).
//
// The popup is a Qt::Popup made for one use; it deletes itself when it closes and reports
// each close exactly once, Qt's own close on an outside press included. A range with the
// minimum equal to the maximum has percentage and pointer 0. GUI thread only.
#include <QPointer>
#include <QWidget>

#include <string>

#include "formctl/XMLFormEdit.h"

constexpr uint32_t XMLFormSliderPosChanged = 2225;
constexpr uint32_t XMLFormSliderPopupClosed = 2226;

class CXMLFormSliderPopup;

class CXMLFormSliderButton : public CXMLFormEdit {
 public:
  enum ButtonState { kNormal = 0, kPushed = 1, kDisabled = 2 };
  // Validate's answers.
  enum Validity { kValid = 0, kOutOfRange = 1, kNotANumber = 2, kLoneSign = 3 };

  explicit CXMLFormSliderButton(QWidget* parent = nullptr);
  ~CXMLFormSliderButton() override;

  bool Create(bool buttonOnLeft, uint32_t exStyle, const std::string& text, uint32_t style, const CRect& rect,
              QWidget* parent, int32_t id);
  void SetRange(int32_t minimum, int32_t maximum) { m_iMin = minimum, m_iMax = maximum; }
  int32_t GetMin() const { return m_iMin; }
  int32_t GetMax() const { return m_iMax; }
  int32_t GetPos() const { return m_iPos; }
  void SetPos(int32_t value);
  // The text's validity for a range (pure).
  static int Validate(const std::string& text, int32_t minimum, int32_t maximum);
  virtual int Validate() const;
  // The position's share of the range in percent.
  static int32_t GetPosPercent(int32_t position, int32_t minimum, int32_t maximum);
  void ClampPos();
  void OpenPopup();
  CXMLFormSliderPopup* GetPopup() const { return m_pPopup; }
  // The drop button in widget coordinates, and how it was drawn last.
  QRect GetButtonRect() const;
  int GetButtonState() const { return m_iState; }
  void SetButtonOnLeft(bool left);

  // 2225 and 2226 from the popup; both answer 1.
  intptr_t OnPopupPosChanged(int32_t value);
  intptr_t OnPopupClosed(int32_t value);
  intptr_t OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void OnChar(uint32_t code, QKeyEvent* event) override;

 protected:
  void OnStyleChanged() override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void OnTextUpdate(const QString& text);
  void DrawButton(int state);
  void ApplyButtonMargin();
  int32_t ButtonWidth() const { return height() * 8 / 10; }
  void Report(uint32_t message, int32_t value);

  bool m_bLeft = false;
  bool m_bPressed = false;
  int m_iState = kNormal;
  int32_t m_iPos = 0;
  int32_t m_iMin = 0;
  int32_t m_iMax = 100;
  bool m_bDropChars = false;
  QPointer<CXMLFormSliderPopup> m_pPopup;
};

// Puts a slider in the place of a dialog's edit with that id (geometry, id, text and tab
// position kept); answers the slider (the existing one when it already is one), or null
// when there is no such edit.
CXMLFormSliderButton* DDX_XMLFormSliderButton(QWidget* dialog, int32_t id, bool buttonOnLeft);

class CXMLFormSliderPopup : public QWidget {
 public:
  static constexpr int kWidth = 124;
  static constexpr int kHeight = 20;
  CXMLFormSliderPopup();
  ~CXMLFormSliderPopup() override;

  // point: screen position; the popup stands 8 pixels right of it.
  bool Create(QPoint point, int32_t position, int32_t minimum, int32_t maximum, CXMLFormSliderButton* owner);
  void SetPos(int32_t value, bool notify);
  int32_t GetValue() const { return m_iValue; }
  int32_t GetPointer() const { return m_iPointer; }
  static int32_t PercentToPos(int32_t pointer, int32_t minimum, int32_t maximum);
  static int32_t PointerOf(int32_t value, int32_t minimum, int32_t maximum);
  void Close();
  // The application lost (or gained) activation.
  void OnApplicationStateChanged(Qt::ApplicationState state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void NotifyValue();
  void Report();

  QPointer<CXMLFormSliderButton> m_pOwner;
  int32_t m_iValue = 0;
  int32_t m_iPointer = 0;
  int32_t m_iMin = 0;
  int32_t m_iMax = 100;
  int32_t m_iStep = 1;
  bool m_bReported = false;
};
