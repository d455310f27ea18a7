// libFuzzer target: the XLSX reader on a workbook held in memory (zip, XML, cells).
#include "config/exceptions.h"
#include "services/utils/lecture_xlsx.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const QByteArray octets(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille));
    try {
        const Classeur classeur = LectureXlsx::lire(octets);
        if (classeur.premiereFeuille) {
            for (qsizetype i = 0; i < classeur.premiereFeuille->nombreCellules(); ++i)
                static_cast<void>(classeur.premiereFeuille->texteCellule(i));
        }
    } catch (const ErreurSimple&) {
        // A damaged workbook is refused with its reason.
    }
    return 0;
}
