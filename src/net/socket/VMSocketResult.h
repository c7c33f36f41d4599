#pragma once
// Result codes of the socket layer. The protocol clients built on it add their own codes in
// the same number space; 0 is always success and no code has a text.

enum VMSocketResult : int {
  kSocketOk = 0,
  kSocketConnectTimeout = 4,     // the connection was not made within the connect time-out
  kSocketHostNotFound = 6,       // forward or reverse look-up found nothing
  kSocketNotConnected = 14,      // no connected socket (also: no client was accepted)
  kSocketAlreadyConnected = 15,  // already connected, or already listening
  kSocketCreateFailed = 16,
  kSocketBindFailed = 17,
  kSocketConnectFailed = 18,
  kSocketReceiveTimeout = 19,    // time-out while waiting for data
  kSocketReceiveFailed = 20,     // receive failed, or the peer closed before the byte limit
  kSocketSendFailed = 21,
  kSocketListenFailed = 22,
  kSocketBadReceiveMode = 25,    // receive mode is neither 1 nor 2
  kSocketBufferTooSmall = 34,
  kSocketSourceOpenFailed = 80,  // the data source cannot be opened (or failed while read)
  kSocketSourceShortWrite = 82,  // the data source accepted fewer bytes than were received
  kSocketCancelled = 97,
  kSocketCannotResolve = 99,
  // A caller's text would add a command or split a request (a CR or LF in a name, a blank or
  // control character in a method or address): nothing was sent.
  kSocketUnsafeText = 106,
};
