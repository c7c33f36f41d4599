// Throughput of the checksum, digest and cipher cores on one large buffer, beside the
// references: md5sum (the coreutils program, reading the same bytes from a temporary file)
// and zlib's crc32.
//
// The buffer is 256 MiB; HX_CRYPTO_BENCH_MIB sets another size for a quick run, e.g.
//   HX_CRYPTO_BENCH_MIB=16 build/bin/bench_crypto_throughput
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "runtime/crypto/VMCrc32.h"
#include "runtime/crypto/VMMD5Checksum.h"
#include "runtime/crypto/VMRijndael.h"

namespace {

// The variable is read with strtol, so text that gives zero or a negative number, such as "abc" or
// "0", keeps the default of 256. A value of 16 gives 16 << 20 = 16,777,216 bytes.
size_t BufferSize() {
  size_t mib = 256;
  if (const char* text = getenv("HX_CRYPTO_BENCH_MIB")) {
    long value = strtol(text, nullptr, 10);
    if (value > 0) mib = static_cast<size_t>(value);
  }
  return mib << 20;
}

// The bytes are made on the first call and shared by the cases, each of which calls this before
// its timed loop, so the fill is not measured. The fixed seed gives the same bytes on every run,
// and a size in whole MiB is a multiple of 8, so the fill leaves no tail.
const std::vector<uint8_t>& Buffer() {
  static const std::vector<uint8_t> buffer = [] {
    std::vector<uint8_t> bytes(BufferSize());
    std::mt19937_64 rng(256);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      uint64_t r = rng();
      for (int k = 0; k < 8; ++k) bytes[i + static_cast<size_t>(k)] = static_cast<uint8_t>(r >> (8 * k));
    }
    return bytes;
  }();
  return buffer;
}

// The buffer written once to a temporary file for md5sum; removed at exit.
const std::string& BufferFile() {
  static const std::string path = [] {
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the pattern would point into the root folder.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/hx-bench-XXXXXX";
    // mkstemp replaces the six X characters in place, so it needs a writable array that ends in a
    // zero byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    // The empty path tells BM_Md5sum to skip. It is kept in the static, so a failure is not tried
    // again.
    if (fd < 0) return std::string();
    const auto& data = Buffer();
    size_t written = 0;
    // write may take fewer bytes than it was offered, so each round goes on from the count reached
    // so far.
    while (written < data.size()) {
      ssize_t n = write(fd, data.data() + written, data.size() - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    close(fd);
    std::string file(name.data());
    // A static local is destroyed at normal program exit, which is what unlinks the file after the
    // last case has read it.
    static struct Remover {
      std::string path;
      ~Remover() { unlink(path.c_str()); }
    } remover{file};
    return file;
  }();
  return path;
}

void BM_Md5(benchmark::State& state) {
  const auto& data = Buffer();
  for (auto _ : state) {
    VMString out;
    MD5Text(out, data.data(), data.size());
    benchmark::DoNotOptimize(out.GetText());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// The time of one pass covers starting the shell and md5sum, reading the file and collecting the
// output, not the digest alone. On small buffers the process start weighs more.
void BM_Md5sum(benchmark::State& state) {
  const auto& data = Buffer();
  const std::string& path = BufferFile();
  if (path.empty()) {
    state.SkipWithError("cannot write the temporary file");
    return;
  }
  const std::string command = "md5sum '" + path + "'";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
      state.SkipWithError("cannot run md5sum");
      return;
    }
    char line[512];
    while (fgets(line, sizeof line, pipe)) benchmark::DoNotOptimize(line);
    // pclose waits for the command, so the whole run falls inside the timed pass. The pipe is read
    // to its end first, and a nonzero status ends the case with an error instead of a rate.
    if (pclose(pipe) != 0) {
      state.SkipWithError("md5sum failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Crc32(benchmark::State& state) {
  const auto& data = Buffer();
  VMCrc32 crc;
  for (auto _ : state) benchmark::DoNotOptimize(crc.BufferChecksum(data.data(), data.size()).uChecksum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
  const auto& data = Buffer();
  for (auto _ : state) {
    // Called with a null buffer, crc32 returns its starting value; each later call takes the
    // checksum so far and extends it.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB - 1 per call.
    for (size_t offset = 0; offset < data.size(); offset += 1u << 30) {
      // The pieces are at most 1 GiB. The default buffer takes one call, while 2,560 MiB takes
      // three: 1 GiB, 1 GiB and 512 MiB.
      size_t n = std::min<size_t>(data.size() - offset, 1u << 30);
      crc = crc32(crc, data.data() + offset, static_cast<uInt>(n));
    }
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// Arguments: key length, block size, mode, 1 to decrypt.
void BM_Rijndael(benchmark::State& state) {
  const auto& data = Buffer();
  const int keyLength = static_cast<int>(state.range(0)), blockSize = static_cast<int>(state.range(1));
  const int mode = static_cast<int>(state.range(2));
  const bool decrypt = state.range(3) != 0;
  // Rounds down to whole blocks. With 24-byte blocks, 268,435,456 bytes become 268,435,440, and
  // the last 16 are left out of both the work and the reported rate.
  const size_t n = data.size() / static_cast<size_t>(blockSize) * static_cast<size_t>(blockSize);
  std::vector<uint8_t> out(n);
  uint8_t key[32], chain[32];
  for (int i = 0; i < 32; ++i) {
    key[i] = static_cast<uint8_t>(i * 7 + 1);
    chain[i] = static_cast<uint8_t>(255 - i);
  }
  VMRijndael cipher;
  // The key is set up once, before the loop, so the rates leave that cost out.
  cipher.MakeKey(key, chain, keyLength, blockSize);
  for (auto _ : state) {
    // Decryption is fed the same random buffer, not the output of an encryption, so its result is
    // only work to time and cannot be compared with a plain text.
    if (decrypt)
      cipher.Decrypt(data.data(), out.data(), n, mode);
    else
      cipher.Encrypt(data.data(), out.data(), n, mode);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
  // Indexed by the mode value, so the order here must match the numbers of VMRijndael's ECB, CBC
  // and CFB, and a further mode needs its own entry.
  static const char* kModes[] = {"ECB", "CBC", "CFB"};
  state.SetLabel(std::string(decrypt ? "decrypt " : "encrypt ") + kModes[mode] + " key " + std::to_string(keyLength) +
                 " block " + std::to_string(blockSize));
}

}  // namespace

BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);
// The digest runs in a child process, whose processor time is not charged to this one. Wall-clock
// time is therefore used for the rate and for choosing the number of iterations.
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rijndael)
    ->Unit(benchmark::kMillisecond)
    ->Args({16, 16, VMRijndael::ECB, 0})
    ->Args({16, 16, VMRijndael::ECB, 1})
    ->Args({16, 16, VMRijndael::CBC, 0})
    ->Args({16, 16, VMRijndael::CBC, 1})
    ->Args({16, 16, VMRijndael::CFB, 0})
    ->Args({32, 16, VMRijndael::ECB, 0})
    ->Args({32, 32, VMRijndael::ECB, 0})
    ->Args({24, 24, VMRijndael::CBC, 0});

BENCHMARK_MAIN();
