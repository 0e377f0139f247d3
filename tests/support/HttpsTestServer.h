#pragma once
// A real HTTPS server on 127.0.0.1 for network tests: /usr/bin/python3's http.server wrapped
// in ssl, with a certificate for IP 127.0.0.1 made at test time by openssl. Header-only so
// any test program can use it.
//
// Modes:
//  - Tiles:  GET <tile path>/<z>/<y>/<x> answers <root>/<z>/<y>/<x>.jpg, or 404 with HTML.
//  - Fixed:  every GET answers the bytes of <root>/body.bin with the status in <root>/status.txt
//            (default 200) and the content type in <root>/type.txt (default image/jpeg).
//  - Short:  declares a 100000-byte body, sends 100 bytes and closes the connection.
//  - Hang:   a plain TCP socket that accepts connections and never says a word.
// Every request line is appended to <root>/requests.log as "<path>\t<user agent>".
#include <QDir>
#include <QFile>
#include <QString>
#include <QTcpServer>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace nvs::test {

class HttpsTestServer {
public:
    enum class Mode { Tiles, Fixed, Short, Hang };

    // The certificate authority file that trusts the test servers.
    static QString CaFile() {
        static const QString file = [] {
            const QString dir = MakeTempDir(QStringLiteral("tls"));
            RunProcess(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                           "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem", "-days", "2", "-subj",
                           "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                       {}, 30000);
            return dir + "/cert.pem";
        }();
        return file;
    }
    static QString KeyFile() { return QFileInfo(CaFile()).absolutePath() + "/key.pem"; }

    // A port on 127.0.0.1 where nothing listens.
    static int UnusedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        probe.close();
        return port;
    }

    explicit HttpsTestServer(Mode mode, QString root = QString())
        : root_(root.isEmpty() ? MakeTempDir(QStringLiteral("www")) : root) {
        const QString script = root_ + "/../https_test_server.py";
        WriteAll(script, kScript);
        const char* modeName = mode == Mode::Tiles ? "tiles" : mode == Mode::Fixed ? "fixed"
                             : mode == Mode::Short ? "short" : "hang";
        // Standard error stays the test's own: a server that fails says why in the test log.
        if (!process_.Start(QStringLiteral("/usr/bin/python3"), {script, modeName, CaFile(), KeyFile(), root_}, false,
                            ChildProcess::Stream::Pipe, ChildProcess::Stream::Inherit))
            return;
        port_ = QString::fromUtf8(process_.ReadLine(10000)).trimmed().toInt();
    }
    ~HttpsTestServer() { Stop(); }

    void Stop() {
        process_.Signal(SIGKILL);
        process_.Stop(5000);
    }

    int Port() const { return port_; }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString Root() const { return root_; }
    void SetBody(const QByteArray& body, int status = 200, const QByteArray& type = "image/jpeg") {
        WriteAll(root_ + "/body.bin", body);
        WriteAll(root_ + "/status.txt", QByteArray::number(status));
        WriteAll(root_ + "/type.txt", type);
    }
    QStringList Requests() const {
        return QString::fromUtf8(ReadAll(root_ + "/requests.log")).split('\n', Qt::SkipEmptyParts);
    }

private:
    static constexpr const char* kScript = R"PY(
import http.server, os, socket, ssl, sys
mode, certfile, keyfile, root = sys.argv[1:5]
if mode == 'hang':
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    s.listen(64)
    print(s.getsockname()[1], flush=True)
    held = []
    while True:
        c, _ = s.accept()
        held.append(c)
PREFIX = '/ArcGIS/rest/services/World_Imagery/MapServer/tile/'
def read(name, default):
    try:
        with open(os.path.join(root, name), 'rb') as f:
            return f.read()
    except OSError:
        return default
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def answer(self, status, ctype, body):
        self.send_response(status)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        with open(os.path.join(root, 'requests.log'), 'a') as log:
            log.write('%s\t%s\n' % (self.path, self.headers.get('User-Agent', '')))
        if mode == 'tiles':
            parts = self.path[len(PREFIX):].split('/') if self.path.startswith(PREFIX) else []
            body = read(os.path.join(*parts) + '.jpg', None) if len(parts) == 3 and all(p.isdigit() for p in parts) else None
            if body is None:
                self.answer(404, 'text/html', b'<html><body>404 Not Found</body></html>')
            else:
                self.answer(200, 'image/jpeg', body)
        elif mode == 'fixed':
            self.answer(int(read('status.txt', b'200')), read('type.txt', b'image/jpeg').decode(), read('body.bin', b''))
        elif mode == 'short':
            self.send_response(200)
            self.send_header('Content-Type', 'image/jpeg')
            self.send_header('Content-Length', '100000')
            self.end_headers()
            self.wfile.write(b'\xff\xd8\xff' + b'x' * 97)
            self.wfile.flush()
            self.close_connection = True
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certfile, keyfile)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

    QString root_;
    ChildProcess process_;
    int port_ = 0;
};

}  // namespace nvs::test
