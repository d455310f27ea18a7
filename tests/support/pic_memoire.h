#pragma once
// The process's peak resident size, brought down to the current size before a measured step:
// the step's peak less the size before it is the memory the step took at most.
#include <QFile>
#include <QtGlobal>
#include <stdexcept>

namespace tests {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline qint64 champStatutProcessus(const char* nom)
{
    QFile statut(QStringLiteral("/proc/self/status"));
    if (!statut.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/status");
    const QByteArray prefixe = QByteArray(nom) + ':';
    for (const QByteArray& ligne : statut.readAll().split('\n')) {
        if (ligne.startsWith(prefixe))
            return ligne.mid(prefixe.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    throw std::runtime_error(std::string("no ") + nom + " in /proc/self/status");
}

// Starts the peak again from the current resident size; returns that size.
inline qint64 remettrePicMemoire()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        throw std::runtime_error("cannot reset the peak resident size (/proc/self/clear_refs)");
    refs.close();
    return champStatutProcessus("VmRSS");
}

// Under AddressSanitizer freed blocks wait in a quarantine (256 MB by default) and every block
// carries guard zones: a bound on the plain build's memory is raised by this much there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 margeMemoireInstrumentation = 512LL << 20;
#else
inline constexpr qint64 margeMemoireInstrumentation = 0;
#endif

} // namespace tests
