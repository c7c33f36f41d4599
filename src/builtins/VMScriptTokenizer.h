#pragma once
// The native object behind TOKENIZER values: a VMTokenizer over copies of the texts the
// Tokenizer built-in was given.
#include "engine/VMNativeObject.h"
#include "engine/VMString.h"
#include "engine/VMValueType.h"

class VMScriptTokenizer : public VMNativeObject {
 public:
  VMScriptTokenizer(const VMString& text, const VMString& delimiter, const VMString& quote)
      : VMNativeObject(DT_TOKENIZER), m_oTokenizer(text, delimiter, quote) {}

  // A closed tokenizer has no more tokens.
  bool HasMoreTokens() const { return !IsClosed() && m_oTokenizer.HasMoreTokens() != 0; }
  // The next token; "" when closed. May throw the tokenizer's VMException pointer.
  VMString GetNextToken() { return IsClosed() ? VMString() : m_oTokenizer.GetNextToken(); }
  const VMTokenizer& GetTokenizer() const { return m_oTokenizer; }

 private:
  VMTokenizer m_oTokenizer;
};
