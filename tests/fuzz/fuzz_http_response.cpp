// Fuzzes the HTTP client's response reader: the input is what a server answers to a GET
// (status line, header lines of any length, body), read into header and body lines; then the
// links of the body are counted and read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSocketFeed.h"
#include "net/http/VMHttpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hxfuzz::Fed<VMHttpClient> client;
  client.Feed(data, size);
  std::string url = "http://127.0.0.1:" + std::to_string(hxfuzz::ListenerPort()) + "/page";
  client.Get(url.c_str(), nullptr);
  char scheme[VMHttpClient::kAuthFieldSize], realm[VMHttpClient::kAuthFieldSize];
  client.ParseAuthenticate(scheme, realm);
  std::string location;
  client.GetRedirectLocation(&location);
  (void)client.GetContentType();
  int links = client.CountLinks();
  char link[64];
  for (int i = 0; i < links && i < 256; ++i) client.GetLink(i, link, sizeof link);
  return 0;
}
