#pragma once
// The text of the Messages pane as a plain model: the rows of engine output with their
// ">: " prefix, and the rule that empties the pane once it has grown beyond 65,536
// characters (a line end counts as two, CR and LF). The pane shows what the model holds;
// the model knows nothing of windows. GUI thread only, like the pane.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CMessageLog {
 public:
  static constexpr size_t kLimit = 65536;
  static constexpr std::string_view kPrefix = ">: ";

  // The lines of one engine output text: the pieces before each CR LF, then the rest
  // after the last CR LF when the text does not end with one (so a text without CR LF is
  // one line). A piece that is only CR or only LF is an empty line; an empty text has
  // none.
  static std::vector<std::string> SplitEngineOutput(std::string_view text);

  // One output text: each line, then a line end. Returns true when the log was emptied
  // on the way (the pane then shows the text afresh).
  bool AppendEngineOutput(std::string_view text);
  // One piece: nothing for an empty piece; past the limit the log is emptied and this
  // piece goes in without a prefix; otherwise a piece that does not start with CR or LF
  // gets the prefix. Returns true when the log was emptied.
  bool AppendOutputLine(std::string_view piece);
  void Clear();

  // The whole text, rows ended by CR LF.
  const std::string& GetText() const { return m_sText; }
  // Its length in characters: each UTF-8 sequence one, CR and LF one each.
  size_t GetLength() const { return m_nLength; }
  // The rows, without line ends (a last row without a line end included).
  std::vector<std::string> GetRows() const;

 private:
  std::string m_sText;
  size_t m_nLength = 0;
};
