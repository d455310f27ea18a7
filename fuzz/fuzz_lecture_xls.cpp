// libFuzzer target: the legacy XLS reader (libfreexl reads from a path: the input is written to
// a file of the run's own).
#include "config/exceptions.h"
#include "services/utils/lecture_xls.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("entree.xls"));
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    fichier.write(reinterpret_cast<const char*>(donnees), static_cast<qint64>(taille));
    fichier.close();
    try {
        const Classeur classeur = LectureXls::lire(chemin);
        if (classeur.premiereFeuille) {
            for (qsizetype i = 0; i < classeur.premiereFeuille->nombreCellules(); ++i)
                static_cast<void>(classeur.premiereFeuille->texteCellule(i));
        }
    } catch (const ErreurSimple&) {
        // A damaged workbook is refused with its reason.
    }
    return 0;
}
