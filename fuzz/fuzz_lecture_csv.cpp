// libFuzzer target: strict UTF-8 decoding, delimiter detection and splitting of a CSV file.
#include "config/exceptions.h"
#include "services/utils/lecture_csv.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const QByteArray octets(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille));
    try {
        const QString texte = LectureCsv::decoderUtf8(octets);
        const QList<QStringList> lignes = LectureCsv::decouper(texte, LectureCsv::detecterDelimiteur(texte));
        static_cast<void>(lignes);
    } catch (const ErreurSimple&) {
        // A text that is not UTF-8 is refused: the expected outcome for most inputs.
    }
    return 0;
}
