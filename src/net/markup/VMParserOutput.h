#pragma once
// The file a markup writer writes into: buffered writes on a descriptor that fail for good
// at the first short write, so that a saved file is either complete or reported failed.
#include <string>

class VMParserOutput {
 public:
  // Creates or replaces the file (read and write for the user, as the umask allows).
  explicit VMParserOutput(const char* path);
  VMParserOutput(const VMParserOutput&) = delete;
  VMParserOutput& operator=(const VMParserOutput&) = delete;
  ~VMParserOutput();

  int IsOpen() const { return m_iFd >= 0; }
  int IsGood() const { return m_iFd >= 0 && !m_bFailed; }
  // 1 when written (or buffered), 0 once any write has failed.
  int Write(const char* data, int length);
  int Write(const char* text);
  int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Flushes and closes; 1 when every write and the close succeeded.
  int Close();

 private:
  int Flush();

  int m_iFd = -1;
  bool m_bFailed = false;
  std::string m_sBuffer;
};
