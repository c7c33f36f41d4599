#pragma once
// A command line cut into tokens for the option parser (VMCmdLineOptions).
//
// Each argument string is one token, except that '=' separates tokens within it, so
// "NAME=x" gives the two tokens "NAME" and "x". An argument holding blanks, tabs or line
// ends (a path with spaces) stays one token. One leading and one trailing quote character
// (' or ") are taken off every token. The tokens are followed by the end marker "|".
#include <string>
#include <vector>

class VMCmdLine {
 public:
  VMCmdLine(char** argv, int argc);
  virtual ~VMCmdLine();

  // The index of the last token (-1 for an empty command line).
  int GetTokenCount() const { return m_iTokenCount; }
  // Token i, 0 <= i <= GetTokenCount(); the empty text outside that range.
  std::string GetToken(int iElementAt) const;
  // The argument strings joined with single blanks.
  const std::string& GetLine() const { return m_sLine; }

 private:
  std::vector<std::string> m_tokens;
  std::string m_sLine;
  int m_iTokenCount = -1;
};
