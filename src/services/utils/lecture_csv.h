#pragma once
// The import files' CSV form: strict UTF-8, the delimiter guessed from the first line, the
// double quote around a field, "\n" as the only line end. Every field stays text. The file is
// taken piece by piece, so that reading holds no more than the rows already split.
#include "config/exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace LectureCsv {

// A text that is not UTF-8 (a single-byte code page, UTF-16): it must not be read as mangled
// letters, and the user is told to save the file as UTF-8.
class TexteNonUtf8 : public ErreurSimple {
public:
    using ErreurSimple::ErreurSimple;
};

// A row of more fields than the widest spreadsheet has columns: refused while it is split, before
// its fields pile up.
constexpr qsizetype champsParLigneMax = 16384;
class LigneTropLarge : public ErreurSimple {
public:
    using ErreurSimple::ErreurSimple;
};

// ";" when the first line holds strictly more ";" than ",", else ",". Quoted text counts.
QChar detecterDelimiteur(QStringView contenu);

// Splits a file given piece by piece into rows of fields, each row handed over as soon as it is
// complete. A quoted field may hold delimiters, line ends and doubled quotes; malformed quoting
// is taken as it comes. A line end at the very end yields no extra row; a "\r" before "\n" stays
// in the row's last field. The delimiter is detected once the first line is whole.
class DecoupeurCsv {
public:
    using SurLigne = std::function<void(QStringList&& champs)>;
    explicit DecoupeurCsv(SurLigne surLigne) : _surLigne(std::move(surLigne)) {}

    // Throws TexteNonUtf8 on a byte-order mark of UTF-16 or an invalid sequence, LigneTropLarge on
    // a row past champsParLigneMax fields.
    void ajouter(QByteArrayView octets);
    // The end of the file: the last row, and a sequence cut short refused.
    void terminer();

private:
    void decouper(QStringView texte);
    void finirChamp();

    SurLigne _surLigne;
    bool _premierMorceau = true;
    QByteArray _reste;             // the start of a sequence cut by the end of a piece
    QString _premiereLigne;        // the text held until the first line end fixes the delimiter
    std::optional<QChar> _delimiteur;
    QStringList _champs;
    QString _champ;                // reused: each field is copied out at its exact size
    bool _entreGuillemets = false;
    bool _guillemetEnAttente = false;   // a quote inside quotes: closing, or the first of two
    bool _ligneCommencee = false;       // a row exists once any character of it has been seen
};

} // namespace LectureCsv
