// Fuzzes the mail readers: the input is read as a message (both attachment encoders try to
// load it), every attachment found is decoded and every header value's encoded words are
// decoded; the input is also decoded as one header text of encoded words and loaded by each
// encoder directly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/mail/VMSocketHeaderEncoding.h"
#include "net/mail/VMSocketMimeEncode.h"
#include "net/mail/VMSocketMsg.h"
#include "net/mail/VMSocketStringSource.h"
#include "net/mail/VMSocketUUEncode.h"

namespace {

template <typename Encoder>
void LoadAndSave(const std::string& input) {
  Encoder encoder;
  VMSocketStringSource source(input);
  encoder.Load(&source);
  VMSocketStringSource sink;
  encoder.ExtractBody(&sink, false);
  for (int i = 0; i < encoder.GetAttachmentCount() && i < 64; ++i) {
    char name[64], type[64];
    encoder.GetAttachmentInfo(i, name, sizeof name, type, sizeof type, nullptr);
    encoder.GetAttachmentSize(i);
    encoder.DecodeAttachmentName(i, nullptr);
    encoder.SaveAttachment(i, &sink, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  VMSocketMsg message(nullptr, 1);
  VMSocketStringSource source(input);
  message.Read(&source);
  for (int field = 1; field <= 13; ++field) message.DecodeHeaderWords(field, nullptr);
  for (int i = 0; i < message.GetAttachmentCount() && i < 64; ++i) {
    VMSocketStringSource sink;
    message.SaveAttachment(i, &sink);
  }
  VMSocketStringSource written;
  message.Write(&written);

  const std::string text = input.substr(0, input.find('\0'));
  VMSocketHeaderEncoding words;
  words.Decode(text.c_str(), nullptr);
  LoadAndSave<VMSocketMimeEncode>(input);
  LoadAndSave<VMSocketUUEncode>(input);
  return 0;
}
