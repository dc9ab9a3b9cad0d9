#include "tests/platform/URLSessionFixture.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace {

// Made for this test and trusted by it alone; good for 127.0.0.1 until 2126.
const char privateKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgKl2f5PkenKdDaup4
Q1QLXZYYmqtbNzf64fTEq28NsIqhRANCAARCc5So6M9pmzFwZrcqKe1jVY8Tcl9U
q5HZVIfNkWk94tkeOcLTwq4fTJ+TpGjKaSOFLCSneeNQXfoX1+Z8Rc0u
-----END PRIVATE KEY-----)";
const char certificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkTCCATagAwIBAgIUMh85jrYHN3giOkuLPDepH6iKx2IwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTEyMjIzMjc0M1oYDzIxMjYxMDI5
MjMyNzQzWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAARCc5So6M9pmzFwZrcqKe1jVY8Tcl9Uq5HZVIfNkWk94tkeOcLTwq4f
TJ+TpGjKaSOFLCSneeNQXfoX1+Z8Rc0uo2QwYjAdBgNVHQ4EFgQUM5IZEZcN8rnN
TCFjKAgN/Es2CUYwHwYDVR0jBBgwFoAUM5IZEZcN8rnNTCFjKAgN/Es2CUYwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0kAMEYC
IQCSJ/2Sj5eSB5mU1iE1sphUjhsds0eEWfHGyfWiOSeMQwIhAKoJhHh42R9PI+Pi
YBnwMy0XQdNPrPUCMBAya49DnVoZ
-----END CERTIFICATE-----)";

/// Answers every request on a secure connection with the same bytes.
class SecureServer : public QSslServer
{
public:
    explicit SecureServer(const QByteArray &answer)
    {
        QSslConfiguration configuration;
        configuration.setLocalCertificate(QSslCertificate(certificate));
        configuration.setPrivateKey(QSslKey(privateKey, QSsl::Ec));
        setSslConfiguration(configuration);
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this, answer] {
            QTcpSocket *socket = nextPendingConnection();
            const auto reply = [this, socket, answer] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                socket->write(answer);
                socket->disconnectFromHost();
            };
            connect(socket, &QTcpSocket::readyRead, this, reply);
            if (socket->bytesAvailable() > 0)
                reply();
        });
        EXPECT_TRUE(listen(QHostAddress::LocalHost));
    }

    [[nodiscard]] QByteArray address() const
    {
        return "https://127.0.0.1:" + QByteArray::number(serverPort()) + "/";
    }

    int requests = 0;
};

class URLSessionSecureTest : public URLSessionFixture
{
protected:
    void SetUp() override { qunsetenv("SSL_CERT_FILE"); }

    void trust() const
    {
        QFile file(temporary.filePath(QStringLiteral("trusted.pem")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(certificate);
        qputenv("SSL_CERT_FILE", file.fileName().toUtf8());
    }

    void TearDown() override { SetUp(); }
};

const char greeting[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";

TEST_F(URLSessionSecureTest, FollowsARedirectFromHttp)
{
    trust();
    const SecureServer secure(greeting);
    server.serve("/file", FaultServer::Reply::redirect(secure.address()));
    const Told told = download("/file");
    EXPECT_EQ(told.errorText(), QString());
    EXPECT_EQ(told.content, "hello");
    EXPECT_EQ(told.response->url.scheme(), QStringLiteral("https"));
}

TEST_F(URLSessionSecureTest, FollowsNoRedirectToHttp)
{
    trust();
    server.serve("/file", "in the clear");
    const SecureServer secure("HTTP/1.1 302 Found\r\nLocation: " + server.url("/file").toEncoded()
                              + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const Told told = download(QUrl(QString::fromLatin1(secure.address())));
    EXPECT_FALSE(told.errorText().isEmpty());
    EXPECT_FALSE(told.response);
    EXPECT_EQ(secure.requests, 1);
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(URLSessionSecureTest, TrustsNoUnknownServer)
{
    const SecureServer secure(greeting);
    const Told told = download(QUrl(QString::fromLatin1(secure.address())));
    EXPECT_FALSE(told.errorText().isEmpty());
    EXPECT_FALSE(told.response);
    EXPECT_EQ(secure.requests, 0);
}

} // namespace
