// The readers on damaged files, derived with a fixed seed from the sample files (a CSV, an XLSX
// and legacy XLS files, two of them saved by LibreOffice): cut short, 1 to 8 bytes changed, zip
// entries corrupted, sizes in the zip headers declared huge. Each read ends within its time
// limit, never crashes, and a file read as nothing has logged why. The LibreOffice workbooks get
// 150 byte-changed copies each: one in some 75 made libfreexl crash the program.
#include "classeurs_essai.h"
#include "support/attente.h"

#include "services/utils/service_import.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace tests {
namespace {

const QString dossierExemples = QStringLiteral(QUORBELIN_SOURCE_DIR "/tests/support/fixtures/import/");

// Offsets of the zip signatures "PK\3\4" (local headers) or "PK\1\2" (central directory).
QList<qsizetype> signatures(const QByteArray& octets, const char* signature)
{
    QList<qsizetype> positions;
    for (qsizetype i = octets.indexOf(signature); i >= 0; i = octets.indexOf(signature, i + 1))
        positions.append(i);
    return positions;
}

void ecrireEntier32(QByteArray& octets, qsizetype position, quint32 valeur)
{
    if (position + 4 > octets.size())
        return;
    for (int i = 0; i < 4; ++i)
        octets[position + i] = static_cast<char>((valeur >> (8 * i)) & 0xFF);
}

struct Mutation {
    QString nom;
    QByteArray octets;
};

QList<Mutation> mutations(const QByteArray& origine, std::mt19937& aleas, int octetsChanges)
{
    QList<Mutation> resultat;
    const auto position = [&](qsizetype taille) {
        return static_cast<qsizetype>(std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(taille - 1, 0))(aleas));
    };
    for (int i = 0; i < 12; ++i) {
        const qsizetype longueur = position(origine.size());
        resultat.append({QStringLiteral("coupé à %1").arg(longueur), origine.left(longueur)});
    }
    for (int i = 0; i < octetsChanges; ++i) {
        QByteArray copie = origine;
        const int nombre = 1 + static_cast<int>(aleas() % 8);
        for (int j = 0; j < nombre; ++j)
            copie[position(copie.size())] = static_cast<char>(aleas() & 0xFF);
        resultat.append({QStringLiteral("%1 octets changés (%2)").arg(nombre).arg(i), copie});
    }
    const QList<qsizetype> locales = signatures(origine, "PK\x03\x04");
    const QList<qsizetype> centrales = signatures(origine, "PK\x01\x02");
    for (const qsizetype debut : locales) {
        // The entry's deflated data, just after its header and name, overwritten.
        QByteArray copie = origine;
        const qsizetype donnees = debut + 30 + static_cast<quint8>(origine.at(debut + 26)) +
                                  256 * static_cast<quint8>(origine.at(debut + 27));
        for (qsizetype k = donnees; k < std::min(donnees + 16, copie.size()); ++k)
            copie[k] = static_cast<char>(aleas() & 0xFF);
        resultat.append({QStringLiteral("entrée corrompue à %1").arg(debut), copie});
    }
    for (const quint32 taille : {0xFFFFFFFFu, 0x7FFFFFFFu, 1u}) {
        QByteArray copie = origine;
        for (const qsizetype debut : locales) {
            ecrireEntier32(copie, debut + 18, taille);   // compressed size
            ecrireEntier32(copie, debut + 22, taille);   // inflated size
        }
        for (const qsizetype debut : centrales) {
            ecrireEntier32(copie, debut + 20, taille);
            ecrireEntier32(copie, debut + 24, taille);
        }
        resultat.append({QStringLiteral("tailles déclarées %1").arg(taille), copie});
    }
    return resultat;
}

TEST(MutationLecteursTest, FichiersEndommages)
{
    std::mt19937 aleas(20241216);
    QTemporaryDir dossier;
    const auto debug = journalMuet();
    const auto selecteur = std::make_shared<SelecteurFichiersEssai>();
    const auto preferences = std::make_shared<QSettings>();
    int lus = 0;
    int refuses = 0;
    for (const QString exemple : {"cellules.csv", "cellules.xlsx", "cellules.xls", "chaines.xls", "formules.xls"}) {
        const QByteArray origine = lireFichier(dossierExemples + exemple);
        ASSERT_FALSE(origine.isEmpty()) << exemple.toStdString();
        const QString extension = exemple.mid(exemple.lastIndexOf(u'.'));
        const bool libreOffice = exemple == "chaines.xls" || exemple == "formules.xls";
        for (const Mutation& m : mutations(origine, aleas, libreOffice ? 150 : 24)) {
            SCOPED_TRACE((exemple + ": " + m.nom).toStdString());
            const QString chemin = dossier.filePath(QStringLiteral("mutation") + extension);
            ecrireFichier(chemin, m.octets);
            debug->viderMessages();
            ServiceImport lecture(debug, selecteur, preferences);
            QElapsedTimer minuterie;
            minuterie.start();
            const std::optional<ResultatParsingImport> r =
                attendre(lecture.parserFichierDepuisChemin(chemin), std::chrono::seconds(20));
            EXPECT_LT(minuterie.elapsed(), delaiAjuste(std::chrono::milliseconds(5000)).count());
            if (r) {
                ++lus;
                EXPECT_EQ(r->nombreLignes, r->lignes.size());
                for (const LigneFichierImport& ligne : r->lignes)
                    EXPECT_LE(ligne.taille(), r->colonnes.size());
                continue;
            }
            ++refuses;
            // Nothing read: a warning or an error says why.
            EXPECT_FALSE(messagesDe(*debug, NiveauDebug::avertissement).isEmpty() &&
                         messagesDe(*debug, NiveauDebug::erreur).isEmpty());
        }
    }
    // The mutations reach both outcomes.
    EXPECT_GT(lus, 0);
    EXPECT_GT(refuses, 0);
}

} // namespace
} // namespace tests
