/*
 * Cuts each argument at its '=' signs into unquoted tokens and keeps them in order for GetToken,
 * which answers an index outside the range with empty text.
 */
#include "engine/VMCmdLine.h"

#include <cstdio>

namespace {

std::string Unquote(std::string token) {
  // The two quotes need not match, and a token that is a single quote becomes empty.
  if (!token.empty() && (token.front() == '"' || token.front() == '\'')) token.erase(0, 1);
  if (!token.empty() && (token.back() == '"' || token.back() == '\'')) token.pop_back();
  return token;
}

}  // namespace

VMCmdLine::VMCmdLine(char** argv, int argc) {
  for (int i = 0; argv && i < argc; ++i) {
    const std::string argument = argv[i] ? argv[i] : "";
    if (i > 0) m_sLine += ' ';
    m_sLine += argument;
    size_t start = 0;
    for (;;) {
      size_t eq = argument.find('=', start);
      // "NAME=" gives "NAME" and an empty token.
      m_tokens.push_back(Unquote(argument.substr(start, eq == std::string::npos ? std::string::npos : eq - start)));
      if (eq == std::string::npos) break;
      start = eq + 1;
    }
  }
  // Taken before the end marker is added, so GetToken does not hand out "|": two tokens give 1,
  // and the marker sits at index 2.
  m_iTokenCount = static_cast<int>(m_tokens.size()) - 1;
  m_tokens.push_back("|");
}

VMCmdLine::~VMCmdLine() = default;

std::string VMCmdLine::GetToken(int iElementAt) const {
  if (!((iElementAt >= 0) && (iElementAt <= m_iTokenCount))) {
#ifndef NDEBUG
    fprintf(stderr, "Assertion failed: ( iElementAt >= 0 ) && ( iElementAt <= m_iTokenCount ) (%s, %d)\n",
            "VMCmdLine.cpp", __LINE__);
#endif
    return std::string();
  }
  return m_tokens[static_cast<size_t>(iElementAt)];
}
