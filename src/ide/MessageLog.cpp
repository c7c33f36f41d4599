/*
 * Turns engine output into prefixed rows of one CR LF text, with a running character count beside
 * it. AppendEngineOutput splits a text and passes each line, then its line end, to
 * AppendOutputLine, where the prefix and the limit are applied. Text and count must change
 * together, since the limit check trusts the count.
 */
#include "ide/MessageLog.h"

namespace {

// Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts once.
size_t CharacterCount(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::vector<std::string> CMessageLog::SplitEngineOutput(std::string_view text) {
  std::vector<std::string> lines;
  size_t nStart = 0;
  while (nStart < text.size()) {
    const size_t nEnd = text.find("\r\n", nStart);
    std::string_view piece = text.substr(nStart, nEnd == std::string_view::npos ? std::string_view::npos : nEnd - nStart);
    // A lone CR or LF is an empty row; the text goes on after it.
    if (piece == "\r" || piece == "\n") piece = {};
    lines.emplace_back(piece);
    if (nEnd == std::string_view::npos) break;
    nStart = nEnd + 2;
  }
  return lines;
}

bool CMessageLog::AppendEngineOutput(std::string_view text) {
  bool bCleared = false;
  for (const std::string& line : SplitEngineOutput(text)) {
    bCleared |= AppendOutputLine(line);
    // An empty line adds nothing above, so its row is this bare line end, without a prefix.
    bCleared |= AppendOutputLine("\r\n");
  }
  return bCleared;
}

bool CMessageLog::AppendOutputLine(std::string_view piece) {
  if (piece.empty()) return false;
  bool bCleared = false;
  // Tested before appending, so a piece may overshoot: at 65,536 a ten-character line still goes
  // in, making 65,549, and the next piece empties the log.
  if (m_nLength <= kLimit) {
    if (piece.front() != '\r' && piece.front() != '\n') {
      m_sText += kPrefix;
      m_nLength += kPrefix.size();
    }
  } else {
    Clear();
    bCleared = true;
  }
  m_sText += piece;
  m_nLength += CharacterCount(piece);
  return bCleared;
}

void CMessageLog::Clear() {
  m_sText.clear();
  m_nLength = 0;
}

std::vector<std::string> CMessageLog::GetRows() const {
  std::vector<std::string> rows;
  size_t nStart = 0;
  while (nStart < m_sText.size()) {
    const size_t nEnd = m_sText.find("\r\n", nStart);
    if (nEnd == std::string::npos) {
      rows.push_back(m_sText.substr(nStart));
      break;
    }
    rows.push_back(m_sText.substr(nStart, nEnd - nStart));
    nStart = nEnd + 2;
  }
  return rows;
}
