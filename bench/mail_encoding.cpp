// Throughput of the mail encoders: quoted-printable text, a MIME message with a binary
// attachment written and read back, and uuencoding.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "net/mail/VMSocketMimeEncode.h"
#include "net/mail/VMSocketStringSource.h"
#include "net/mail/VMSocketUUEncode.h"

namespace {

// The fixed seed makes the same n bytes on every run, so timings compare on equal input; the mask
// keeps the low eight bits of each draw.
std::string Bytes(size_t n) {
  std::mt19937 generator(1);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

void BM_QuotedPrintable(benchmark::State& state) {
  // Grows by whole 33-byte lines and so overshoots: an argument of 1048576 gives 31776 lines,
  // 1048608 bytes. The rate below therefore uses the text's real size.
  std::string text;
  while (text.size() < static_cast<size_t>(state.range(0))) text += "Caf\xC3\xA9 = a line of ordinary text\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(VMSocketMimeEncode::QuotedPrintable(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_QuotedPrintable)->Arg(1 << 20);

void BM_MimeWriteAndRead(benchmark::State& state) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // Made anew in each pass, so a message carries one attachment; this setup is timed too.
    VMSocketMimeEncode encoder({}, 7);
    VMSocketStringSource attachment(data);
    encoder.AddAttachment(&attachment, "data.bin", nullptr, false);
    VMSocketStringSource body("body\r\n"), sink;
    encoder.Encode(&body, &sink, false);
    std::string message = "MIME-Version: 1.0\r\n";
    for (int i = 0; i < encoder.GetHeaderLineCount(); ++i) message += encoder.GetHeaderLine(i);
    // Header lines are joined as they come, so the extra CRLF makes the blank line that ends the
    // header.
    VMSocketStringSource loaded(message + "\r\n" + sink.Bytes()), out;
    VMSocketMimeEncode decoder({}, 7);
    decoder.Load(&loaded);
    // Taking the last index reaches data.bin even if other parts are listed before it.
    decoder.SaveAttachment(decoder.GetAttachmentCount() - 1, &out, false);
    benchmark::DoNotOptimize(out.Bytes().size());
  }
  // Counts the raw attachment once, though each pass both writes and reads it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MimeWriteAndRead)->Arg(1 << 20);

void BM_UUEncode(benchmark::State& state) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    VMSocketUUEncode encoder;
    VMSocketStringSource attachment(data), body("body\r\n"), sink;
    encoder.AddAttachment(&attachment, "data.bin", nullptr, false);
    encoder.Encode(&body, &sink, false);
    benchmark::DoNotOptimize(sink.Bytes().size());
  }
  // The rate is in input bytes, not in the longer encoded output.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UUEncode)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
