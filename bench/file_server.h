#pragma once

// A loopback server of one answer for the benchmarks' downloads, on a thread
// of its own: every connection gets the bytes of one file, as they are then,
// as a 200 answer, read from the file and sent a piece at a time, so that it
// holds no more than a piece in memory and leaves the main thread to the
// client alone.

#include <QFile>
#include <QString>
#include <QUrl>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace vx::bench {

class FileServer {
public:
    explicit FileServer(QString path) : path_(std::move(path)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FileServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

private:
    void serve() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            answer(client);
            ::close(client);
        }
    }
    void answer(int client) {
        std::string request;
        char piece[64 * 1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, piece, sizeof piece, 0);
            if (n <= 0) return;
            request.append(piece, size_t(n));
        }
        std::ifstream file(QFile::encodeName(path_).toStdString(), std::ios::binary | std::ios::ate);
        const qint64 size = file.tellg();
        file.seekg(0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(size) + "\r\nConnection: close\r\n\r\n";
        if (!sendAll(client, head.data(), head.size())) return;
        while (file) {
            file.read(piece, sizeof piece);
            if (file.gcount() <= 0 || !sendAll(client, piece, size_t(file.gcount()))) return;
        }
    }
    static bool sendAll(int client, const char* bytes, size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(client, bytes, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes += n;
            size -= size_t(n);
        }
        return true;
    }

    QString path_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

}  // namespace vx::bench
