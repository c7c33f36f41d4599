#pragma once
// The spinner row: a number edited in a field with a column of up and down arrows at its
// right end that step it by 1 within a range, optionally wrapping, repeating while an
// arrow is held. The number exists only as the field's text.
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gdi/DC.h"
#include "proptree/OptionTreeItem.h"

enum : uint32_t { SPIN_ALLOW_TYPING = 0x400, SPIN_WRAP_AROUND = 0x40000 };

class COptionTreeSpinnerButton;

// An entry of the field's context menu; a separator has no text.
struct SpinMenuEntry {
  std::string text;
  uint32_t command = 0;
  bool enabled = false;
};
// Shows the menu at a global point and returns the chosen command, 0 for none. Tests put
// their own in place (null puts the QMenu one back).
using SpinMenuRunner = std::function<uint32_t(const std::vector<SpinMenuEntry>&, const QPoint&)>;
void SetSpinMenuRunner(SpinMenuRunner runner);

// The field: Up and Down step the owner; without typing allowed, characters (Backspace and
// the clipboard keys among them) are dropped while Delete and the arrows still act; with
// it, only digits are typed.
class COptionTreeSpinnerEdit : public QLineEdit {
 public:
  explicit COptionTreeSpinnerEdit(QWidget* parent) : QLineEdit(parent) {}
  void SetOwner(COptionTreeSpinnerButton* owner) { m_pOwner = owner; }
  COptionTreeSpinnerButton* GetOwner() const { return m_pOwner; }
  // The context menu as it stands now, and a command of it run on the field.
  std::vector<SpinMenuEntry> MenuEntries() const;
  bool RunCommand(uint32_t command);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  COptionTreeSpinnerButton* m_pOwner = nullptr;
};

class COptionTreeSpinnerButton : public QWidget {
 public:
  static constexpr int kArrowWidth = 17;

  explicit COptionTreeSpinnerButton(QWidget* parent);
  ~COptionTreeSpinnerButton() override;

  void SetRange(double minimum, double maximum) {
    m_dMinimum = minimum;
    m_dMaximum = maximum;
  }
  void GetRange(double& minimum, double& maximum) const {
    minimum = m_dMinimum;
    maximum = m_dMaximum;
  }
  virtual bool GetSpinnerOption(uint32_t mask) const { return (m_dwSpinnerOptions & mask) != 0; }
  virtual void SetSpinnerOption(uint32_t mask, bool set) {
    if (set) m_dwSpinnerOptions |= mask;
    else m_dwSpinnerOptions &= ~mask;
  }
  void SetOwnerTree(QWidget* tree) { m_pTree = tree; }

  void SetDoubleValue(double v);
  void SetIntValue(int v);
  void SetFloatValue(float v) { SetDoubleValue(double(v)); }
  void SetUIntValue(uint32_t v) { SetIntValue(int(v)); }
  void SetLongValue(long v);
  bool GetDoubleValue(double& v) const;
  bool GetFloatValue(float& v) const;
  bool GetLongValue(long& v) const;
  bool GetIntValue(int& v) const;
  bool GetUIntValue(uint32_t& v) const;
  double GetCurrentValue() const;
  std::string GetSpinnerText() const;
  static bool IsNumericText(const std::string& text);

  COptionTreeSpinnerEdit* GetEdit() const { return m_pEdit; }
  const CRect& GetUpRect() const { return m_rcUp; }
  const CRect& GetDownRect() const { return m_rcDown; }
  bool IsUpPressed() const { return m_bUpPressed; }
  bool IsDownPressed() const { return m_bDownPressed; }
  // The frame-control state of each arrow at the next paint (inactive, pushed).
  uint32_t UpArrowState() const;
  uint32_t DownArrowState() const;
  int GetInitialDelay() const { return m_nInitialDelay; }
  int GetRepeatInterval() const { return m_nRepeatInterval; }
  bool IsRepeating() const { return m_timer.isActive(); }
  // One auto-repeat tick, as the timer fires it.
  void RepeatTick();

  void StepUp();
  void StepDown();

  // What the field tells its owner: a step (sent, handled at once), and the end of the
  // edit and a text change (posted, handled in this order after the current event).
  void PostEndEdit();
  void PostTextChanged();

  // Hooks the row fills.
  std::function<void()> onEndEdit;
  std::function<void(int)> onCountChange;
  std::function<void()> onFocusIn;
  std::function<void(QWidget*)> onFocusOut;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  void ComputeArrows();
  void StopRepeat();
  void StepAt(const QPoint& pt);

  QPointer<QWidget> m_pTree;
  double m_dMaximum = 100.0;
  double m_dMinimum = 0.0;
  CRect m_rcUp;
  CRect m_rcDown;
  bool m_bDownPressed = false;
  bool m_bUpPressed = false;
  QPoint m_ptPress;
  bool m_bFirstRepeat = false;
  COptionTreeSpinnerEdit* m_pEdit = nullptr;
  // No keyboard delay or repeat query on this platform: the usual 500 and 200 ms.
  int m_nInitialDelay = 500;
  int m_nRepeatInterval = 200;
  uint32_t m_dwSpinnerOptions = 0;
  QTimer m_timer;
};

class COptionTreeItemSpinner : public COptionTreeItem {
 public:
  COptionTreeItemSpinner();
  ~COptionTreeItemSpinner() override;

  bool CreateSpinnerItem(uint32_t options, double value, double minimum, double maximum);
  COptionTreeSpinnerButton* GetSpinner() const { return static_cast<COptionTreeSpinnerButton*>(GetEditor()); }
  bool HasFocus() const { return m_bFocus; }

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;
  void OnMove() override;
  void OnRefresh() override;
  void OnCommit() override;
  void OnDeselect() override;
  void ShowEditor(bool) override {}

 private:
  void PlaceWindow();
  void EndEdit();
  void FocusLost(QWidget* next);

  bool m_bFocus = false;
};
