// libFuzzer target: strict UTF-8 decoding, delimiter detection and splitting of a CSV file, the
// input given in two pieces cut where the fuzzer says (a sequence or a quote may straddle them).
#include "config/exceptions.h"
#include "services/utils/lecture_csv.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille == 0)
        return 0;
    const QByteArrayView octets(reinterpret_cast<const char*>(donnees) + 1, static_cast<qsizetype>(taille - 1));
    const qsizetype coupe = std::min<qsizetype>(donnees[0], octets.size());
    qsizetype lignes = 0;
    try {
        LectureCsv::DecoupeurCsv decoupeur([&lignes](QStringList&&) { ++lignes; });
        decoupeur.ajouter(octets.first(coupe));
        decoupeur.ajouter(octets.sliced(coupe));
        decoupeur.terminer();
    } catch (const ErreurSimple&) {
        // A text that is not UTF-8 is refused: the expected outcome for most inputs.
    }
    return 0;
}
