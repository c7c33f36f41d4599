#pragma once
// The masked edit: typed characters are refused (with a beep) when the text they would
// make does not contain a match of the mask, a regular expression of CMaskRegExp. The
// checks work on any one- or multi-line edit through a text-and-selection adapter; the
// filter stands between the widget and its key presses. Positions and the length limit
// count characters (code points); a multi-line text counts a line break as "\r\n", two
// positions. Pasting, deleting, Backspace and text set by code are not checked.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;
class QLineEdit;
class QPlainTextEdit;

// The outcome of one typed character: whether it was accepted, and the text and caret
// position it leaves.
struct MaskedKeyResult {
  bool bAccepted = false;
  std::string sText;
  int32_t iCaret = 0;
};

class CEditMask {
 public:
  using EnterCallback = std::function<int32_t(const std::string&)>;

  bool SetMask(const std::string& mask) {
    m_sMask = mask;
    return true;
  }
  const std::string& GetMask() const { return m_sMask; }
  bool SetEnterCallback(EnterCallback callback) {
    m_fnEnter = std::move(callback);
    return true;
  }
  bool SetMaxLength(int32_t limit) {
    m_nMaxLength = limit;
    return true;
  }
  int32_t GetMaxLength() const { return m_nMaxLength; }

  // The callback's answer, 0 without a callback.
  int32_t CallEnterCallback(const std::string& text) const { return m_fnEnter ? m_fnEnter(text) : 0; }
  // 0 when the text (UTF-8) fails the mask, else the offset of the match + 1. The mask
  // "#date#" (any case) refuses every text; a mask that does not compile fails all.
  int32_t Validate(const char* text) const { return Validate(m_sMask, text); }
  static int32_t Validate(const std::string& mask, const char* text);

  // The check of one typed character against a text and selection [start, end).
  static MaskedKeyResult TypeCharacter(const std::string& text, int32_t start, int32_t end, uint32_t character,
                                       int32_t limit, const std::string& mask);
  MaskedKeyResult TypeCharacter(const std::string& text, int32_t start, int32_t end, uint32_t character) const {
    return TypeCharacter(text, start, end, character, m_nMaxLength, m_sMask);
  }

 private:
  std::string m_sMask = ".*";
  EnterCallback m_fnEnter;
  int32_t m_nMaxLength = -1;
};

// The text and selection of an edit, in characters.
class IMaskedTextAdapter {
 public:
  virtual ~IMaskedTextAdapter() = default;
  virtual std::string Text() const = 0;
  virtual void Selection(int32_t* start, int32_t* end) const = 0;
  // Replaces the text, puts an empty selection at the caret and scrolls it into view.
  virtual void SetText(const std::string& text, int32_t caret) = 0;
};
std::unique_ptr<IMaskedTextAdapter> MakeMaskedTextAdapter(QLineEdit* edit);
std::unique_ptr<IMaskedTextAdapter> MakeMaskedTextAdapter(QPlainTextEdit* edit);

// Checks the key presses and input-method commits of one edit against a mask. Enter asks
// the mask's callback first (an answer above 0 swallows it); a character typed without
// Control or Alt, and not a control character, is checked and always consumed; every
// other event reaches the edit as it came.
class CEditMaskFilter : public QObject {
  Q_OBJECT
 public:
  CEditMaskFilter(QLineEdit* edit, CEditMask* mask);
  CEditMaskFilter(QPlainTextEdit* edit, CEditMask* mask);
  ~CEditMaskFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Types one character through the mask; beeps when it is refused.
  void Type(uint32_t character);

  QPointer<QWidget> m_pEdit;
  CEditMask* m_pMask;
  std::unique_ptr<IMaskedTextAdapter> m_pAdapter;
};
