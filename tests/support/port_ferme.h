#pragma once
// A loopback port nothing listens on, for the "connection refused" cases.
#include <QHostAddress>
#include <QTcpServer>
#include <random>
#include <stdexcept>

namespace tests {

// Drawn below the range the system hands out for port 0 (where every shop double of a parallel
// run listens) and below the test database's range, so no server started meanwhile takes it.
inline quint16 portFerme()
{
    static std::mt19937 generateur{std::random_device{}()};
    std::uniform_int_distribution<int> tirage(10000, 19999);
    for (int essai = 0; essai < 200; ++essai) {
        const auto port = static_cast<quint16>(tirage(generateur));
        QTcpServer ecoute;
        if (ecoute.listen(QHostAddress::LocalHost, port)) {
            ecoute.close();
            return port;
        }
    }
    throw std::runtime_error("no free loopback port below 20000");
}

} // namespace tests
