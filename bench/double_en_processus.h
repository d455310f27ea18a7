#pragma once
// The shop double in a process of its own, as the real shop is another process: what it builds
// to answer neither counts in this program's memory nor takes this program's allocator.
// The benchmark program starts itself again with "--double-seul" (and the arguments it gives);
// that process fills a double, prints its address and serves it, reading commands from its
// input: "vider" forgets the requests received, "requetes" lists them, one JSON object a line,
// "chemins METHODE" gives the paths of the requests of that method, one a line. Every answer
// ends with an empty line. The process ends with its input.
#include "support/double_boutique.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace bench {

inline constexpr char optionDoubleSeul[] = "--double-seul";

// True when this run is the double's process.
inline bool estProcessusDouble(int argc, char** argv)
{
    return argc > 1 && std::strcmp(argv[1], optionDoubleSeul) == 0;
}

inline void ecrireLigne(const QByteArray& ligne)
{
    std::fwrite(ligne.constData(), 1, static_cast<size_t>(ligne.size()), stdout);
    std::fputc('\n', stdout);
}

// The double's side: serves the filled double until its input ends.
inline int servirDouble(tests::DoubleBoutique& boutique)
{
    ecrireLigne(boutique.adresse().toUtf8());
    std::fflush(stdout);
    QSocketNotifier entree(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entree, &QSocketNotifier::activated, [&boutique, &entree] {
        char ligne[64];
        if (!std::fgets(ligne, sizeof ligne, stdin)) {
            entree.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        const QByteArray commande = QByteArray(ligne).trimmed();
        if (commande == "vider") {
            boutique.viderRequetes();
        } else if (commande == "requetes") {
            for (const tests::RequeteRecue& r : boutique.requetes()) {
                QJsonObject entetes;
                for (const auto& [nom, valeur] : r.entetes)
                    entetes.insert(nom, valeur);
                const QJsonObject requete{{QStringLiteral("methode"), r.methode},
                                          {QStringLiteral("chemin"), r.chemin},
                                          {QStringLiteral("requete"), r.requeteBrute},
                                          {QStringLiteral("entetes"), entetes},
                                          {QStringLiteral("corps"), QString::fromLatin1(r.corps.toBase64())}};
                ecrireLigne(QJsonDocument(requete).toJson(QJsonDocument::Compact));
            }
        } else if (commande.startsWith("chemins ")) {
            const QString methode = QString::fromLatin1(commande.mid(8));
            for (const tests::RequeteRecue& r : boutique.requetes()) {
                if (r.methode == methode)
                    ecrireLigne(r.chemin.toUtf8());
            }
        }
        ecrireLigne(QByteArray());
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

// This program's side: the double's process, for as long as this lives.
class DoubleEnProcessus {
public:
    explicit DoubleEnProcessus(QStringList arguments)
    {
        _processus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        arguments.prepend(QString::fromLatin1(optionDoubleSeul));
        _processus.start(QCoreApplication::applicationFilePath(), arguments);
        adresse = QString::fromUtf8(lireLigne());
        if (!adresse.startsWith(QLatin1String("http://")))
            throw std::runtime_error("the double gave no address");
    }

    ~DoubleEnProcessus()
    {
        _processus.closeWriteChannel();
        if (!_processus.waitForFinished(30000))
            _processus.kill();
    }

    DoubleEnProcessus(const DoubleEnProcessus&) = delete;
    DoubleEnProcessus& operator=(const DoubleEnProcessus&) = delete;

    // Its web-service profile, as the double gives it to the tests.
    Serveur serveurWebservice() const
    {
        return tests::DoubleBoutique::serveurWebservice(adresse, QStringLiteral("double-webservice"));
    }

    void viderRequetes() { commande("vider"); }

    // Every request it received, in order.
    QList<tests::RequeteRecue> requetes()
    {
        QList<tests::RequeteRecue> liste;
        for (const QByteArray& ligne : commande("requetes")) {
            const QJsonObject objet = QJsonDocument::fromJson(ligne).object();
            tests::RequeteRecue r;
            r.methode = objet.value(QStringLiteral("methode")).toString();
            r.chemin = objet.value(QStringLiteral("chemin")).toString();
            r.requeteBrute = objet.value(QStringLiteral("requete")).toString();
            const QJsonObject entetes = objet.value(QStringLiteral("entetes")).toObject();
            for (auto e = entetes.begin(); e != entetes.end(); ++e)
                r.entetes.append({e.key(), e.value().toString()});
            r.corps = QByteArray::fromBase64(objet.value(QStringLiteral("corps")).toString().toLatin1());
            liste.append(r);
        }
        return liste;
    }

    // The paths of the requests of one method it received, in order.
    QList<QByteArray> chemins(const QByteArray& methode) { return commande("chemins " + methode); }

    QString adresse;

private:
    // Sends a command; the lines of its answer.
    QList<QByteArray> commande(const QByteArray& texte)
    {
        _processus.write(texte + '\n');
        QList<QByteArray> lignes;
        for (QByteArray ligne = lireLigne(); !ligne.isEmpty(); ligne = lireLigne())
            lignes.append(ligne);
        return lignes;
    }

    QByteArray lireLigne()
    {
        while (!_processus.canReadLine()) {
            if (!_processus.waitForReadyRead(300000))
                throw std::runtime_error("the double's process gave no answer");
        }
        QByteArray ligne = _processus.readLine();
        ligne.chop(1);
        return ligne;
    }

    QProcess _processus;
};

} // namespace bench
