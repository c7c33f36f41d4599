/*
 * Starts the servers that the HTTP client tests talk to and tells whether they came up. nginx runs
 * from a generated configuration on a port chosen beforehand, so its readiness is found by polling
 * that port. The two Python scripts bind port 0 instead and print the port they were given. Both
 * append each request head to the log file named by their first argument before they answer, and a
 * test reads that file to see what went over the wire. Ok() has to be checked before a port is
 * used.
 */
#pragma once
// Real HTTP peers of the client tests, each on 127.0.0.1 at a free port and stopped by its
// test: nginx from a test folder, a scripted http.server and a small recording proxy that
// forwards or tunnels to 127.0.0.1 only.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "peers/PythonServer.h"
#include "socket/LoopbackPeer.h"
#include "socket/TempDir.h"

namespace nettest {

// True once something accepts connections on 127.0.0.1:port (within the wait).
inline bool WaitForPort(int port, int timeoutMs = 10000) {
  // The steady clock keeps the wait correct when the system time is changed. With a wait of 0 or
  // less the loop is not entered and the result is false.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // Each try takes a new socket, because the state of one whose connect failed is not specified.
    // If socket() itself fails, connect fails on -1 and this counts as one more miss.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    // The trial connection is already closed here, so the server sees a client that came and sent
    // nothing.
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The first line a command prints.
inline std::string CommandOutput(const std::string& command) {
  // The whole output is collected and only line ends at its very end are removed; breaks between
  // lines stay.
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  // A pipe that cannot be opened gives an empty text, the same as a command that prints nothing.
  if (pipe == nullptr) return text;
  // Longer lines arrive in pieces of up to 511 characters and are joined again by the appending
  // loop.
  char block[512];
  while (std::fgets(block, sizeof block, pipe) != nullptr) text += block;
  ::pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// nginx serving DIR/www, with /secret/ behind Basic authorisation (user "tester", password
// "s3cret") and /moved answering 302 to /hello.txt.
class NginxServer {
 public:
  NginxServer() {
    const std::string dir = m_oDir.Path();
    ::mkdir((dir + "/www").c_str(), 0755);
    ::mkdir((dir + "/www/secret").c_str(), 0755);
    ::mkdir((dir + "/tmp").c_str(), 0755);
    // The apr1 form is one that nginx accepts in a password file.
    std::string hash = CommandOutput("openssl passwd -apr1 s3cret");
    WriteFile(dir + "/htpasswd", "tester:" + hash + "\n");
    // Chosen before nginx runs, because the number has to be written into the configuration.
    m_iPort = UnusedPort();
    std::string conf;
    // Started as root, nginx would switch its workers to an unprivileged user, who may have no
    // access to the temporary folder. For other users the directive has no effect, so it is left
    // out.
    if (::geteuid() == 0) conf += "user root;\n";
    conf += "worker_processes 1;\npid " + dir + "/nginx.pid;\nerror_log " + dir + "/error.log;\n";
    conf += "events { worker_connections 64; }\nhttp {\n  access_log off;\n";
    // Without these lines nginx would use its built-in locations for temporary files, which an
    // ordinary user may not be allowed to write.
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      conf += std::string("  ") + kind + "_temp_path " + dir + "/tmp;\n";
    }
    // The txt entry is what gives hello.txt its text/plain type; a name such as blob.bin falls
    // back to the default type.
    conf += "  default_type application/octet-stream;\n  types { text/plain txt; text/html html; }\n";
    conf += "  server {\n    listen 127.0.0.1:" + std::to_string(m_iPort) + ";\n    root " + dir + "/www;\n";
    conf += "    location /secret/ { auth_basic \"Halvex zone\"; auth_basic_user_file " + dir + "/htpasswd; }\n";
    conf += "    location = /moved { return 302 /hello.txt; }\n  }\n}\n";
    WriteFile(dir + "/nginx.conf", conf);
    // The folders, the password file and the configuration must exist by now. With "daemon off"
    // nginx stays in the foreground, so the process held here is the server itself and not a
    // parent that exits at once. The -e option names the error log for the time before the
    // configuration is read.
    m_poProcess = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/sbin/nginx", "-p", dir, "-e", dir + "/error.log", "-c", dir + "/nginx.conf",
                                 "-g", "daemon off;"},
        false);
    m_bOk = WaitForPort(m_iPort);
  }
  bool Ok() const { return m_bOk; }
  int Port() const { return m_iPort; }
  // Files may be written here while nginx is running, since it opens them when they are requested.
  std::string Www(const std::string& name) const { return m_oDir.Path() + "/www/" + name; }

 private:
  // Declared before m_poProcess and so destroyed after it: the folder outlives the process handle.
  TempDir m_oDir;
  int m_iPort = 0;
  bool m_bOk = false;
  std::unique_ptr<ServerProcess> m_poProcess;
};

// Scripted answers on Python's http.server; every request's line and headers go to the log.
inline const char* const kScriptedHttp = R"PY(
import sys, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
log = sys.argv[1]
class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log, "a") as out:
            out.write(self.requestline + "\n" + str(self.headers) + "--\n")
        path, _, query = self.path.partition("?")
        if path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%s/landing" % query.split("=")[1])
            self.end_headers()
        elif path == "/landing":
            self.send_response(200)
            self.end_headers()
            self.wfile.write(b"landed\r\n")
        elif path == "/stall-head":
            time.sleep(4)
        elif path == "/stall-body":
            self.send_response(200)
            self.end_headers()
            self.wfile.write(b"first\r\n")
            self.wfile.flush()
            time.sleep(4)
        elif path == "/close-mid-body":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"only part\r\nof it")
        else:
            self.send_response(404)
            self.end_headers()
server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// A proxy that records each request head, tunnels CONNECT and forwards absolute GETs, both
// only to 127.0.0.1.
inline const char* const kRecordingProxy = R"PY(
import socket, sys, threading
log = sys.argv[1]
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
def pipe(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    try:
        b.shutdown(socket.SHUT_WR)
    except OSError:
        pass
def handle(client):
    reader = client.makefile("rb")
    line = reader.readline().decode("latin-1")
    headers = []
    while True:
        header = reader.readline()
        if header in (b"\r\n", b"\n", b""):
            break
        headers.append(header.decode("latin-1"))
    with open(log, "a") as out:
        out.write(line + "".join(headers) + "--\n")
    method, target = line.split()[0], line.split()[1]
    if method == "CONNECT":
        host, port = target.rsplit(":", 1)
        if host != "127.0.0.1":
            client.sendall(b"HTTP/1.0 403 Forbidden\r\n\r\n")
            client.close()
            return
        upstream = socket.create_connection(("127.0.0.1", int(port)))
        client.sendall(b"HTTP/1.0 200 Connection established\r\nX-Proxy: yes\r\n\r\n")
        back = threading.Thread(target=pipe, args=(upstream, client))
        back.start()
        pipe(client, upstream)
        back.join()
    else:
        prefix = "http://127.0.0.1:"
        if not target.startswith(prefix):
            client.sendall(b"HTTP/1.0 403 Forbidden\r\n\r\n")
            client.close()
            return
        port, _, path = target[len(prefix):].partition("/")
        upstream = socket.create_connection(("127.0.0.1", int(port)))
        kept = "".join(h for h in headers if not h.lower().startswith("proxy-"))
        upstream.sendall(("%s /%s HTTP/1.0\r\n%s\r\n" % (method, path, kept)).encode("latin-1"))
        pipe(upstream, client)
    client.close()
while True:
    connection, _ = listener.accept()
    threading.Thread(target=handle, args=(connection,), daemon=True).start()
)PY";

// A python3 peer whose log file lives in its own temporary folder.
class LoggedPythonServer {
 public:
  // The log path becomes the script's first argument, which both scripts read as sys.argv[1].
  explicit LoggedPythonServer(const char* script)
      : m_sLog(m_oDir.File("requests.log")), m_oServer(script, {m_sLog}) {}
  bool Ok() const { return m_oServer.Ok(); }
  int Port() const { return m_oServer.Port(); }
  // Reads the file anew on each call. The scripts close their log entry before answering, so a
  // request is in here once its answer has arrived.
  std::string Log() const { return ReadFile(m_sLog); }

 private:
  // The order of these three members matters: the log path is made from the folder and the server
  // is started with the path. Destruction runs the other way round.
  TempDir m_oDir;
  std::string m_sLog;
  PythonServer m_oServer;
};

}  // namespace nettest
