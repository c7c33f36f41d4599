/*
 * Stores a row's column texts and orders cells so that numbers inside text sort by size.
 * CompareRows asks for the ascending order, which tries the first number in each text and falls
 * back to the plain text.
 */
#include "ide/TreeListRows.h"

#include <algorithm>

void CTLItem::SetSubstring(size_t i, std::string_view sText) {
  if (m_columns.size() <= i) m_columns.resize(i + 1);
  m_columns[i] = std::string(sText);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so UTF-8 bytes from 0x80 up sort after ASCII.
    const unsigned char ca = static_cast<unsigned char>(Fold(a[i]));
    const unsigned char cb = static_cast<unsigned char>(Fold(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The digit run at the first digit, without leading zeros (so runs compare by length,
// then digit by digit, with no limit on their size).
std::string_view DigitRun(std::string_view text, size_t nFirst) {
  size_t nEnd = nFirst;
  while (nEnd < text.size() && IsDigit(text[nEnd])) ++nEnd;
  std::string_view run = text.substr(nFirst, nEnd - nFirst);
  while (!run.empty() && run.front() == '0') run.remove_prefix(1);
  return run;
}

int CompareNumbers(std::string_view a, std::string_view b) {
  // Without leading zeros the longer run is the larger number: "12" beats "9".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int n = a.compare(b);
  return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

int CompareAscending(std::string_view a, std::string_view b) {
  const size_t nA = std::find_if(a.begin(), a.end(), IsDigit) - a.begin();
  const size_t nB = std::find_if(b.begin(), b.end(), IsDigit) - b.begin();
  if (nA < a.size() || nB < b.size()) {
    const bool bAnyRun = nA < a.size() || nB < b.size();
    if (bAnyRun && CompareNoCase(a.substr(0, nA), b.substr(0, nB)) == 0) {
      // "[2]" and "[10]" share "[", so 2 against 10 gives -1, where plain text would put "[10]"
      // first. "a07" and "a7" tie as numbers and go on to the text order.
      const int n = CompareNumbers(DigitRun(a, nA), DigitRun(b, nB));
      if (n != 0) return n;
    }
  }
  return CompareNoCase(a, b);
}

}  // namespace

int CompareRows(std::string_view a, std::string_view b, bool bAscending) {
  const int n = CompareAscending(a, b);
  // The comparison gives only -1, 0 or 1, so negating it cannot overflow.
  return bAscending ? n : -n;
}
