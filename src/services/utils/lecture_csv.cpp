/*
 * Turns pieces of bytes into rows: ajouter joins each piece to the bytes held back from the last
 * one, decodes the whole sequences strictly and passes the text to decouper, a
 * character-by-character state machine that hands finished rows to the callback. Until a line end
 * arrives the text waits in _premiereLigne, since the delimiter depends on it. The quote and field
 * states are members, so a row or a quoted field may span pieces. terminer has to follow the last
 * piece, or a last row without a line end is not handed over.
 */
#include "services/utils/lecture_csv.h"

#include <QStringDecoder>

namespace LectureCsv {

namespace {

// Where the bytes end on a whole UTF-8 sequence: a sequence cut by the end waits for the
// next piece.
qsizetype finSequencesEntieres(QByteArrayView octets)
{
    const qsizetype taille = octets.size();
    // Three bytes back are enough, as the longest sequence has four. With a piece ending in E2 82,
    // k = 1 skips 82 and k = 2 finds E2, whose length 3 exceeds 2, so the cut falls before E2.
    for (qsizetype k = 1; k <= 3 && k <= taille; ++k) {
        const auto octet = static_cast<unsigned char>(octets.at(taille - k));
        if ((octet & 0xC0) == 0x80)
            continue;
        const qsizetype longueur = octet >= 0xF0 ? 4 : octet >= 0xE0 ? 3 : octet >= 0xC0 ? 2 : 1;
        return longueur > k ? taille - k : taille;
    }
    return taille;
}

QString decoderStrict(QByteArrayView octets)
{
    // The initial mark is kept here and dropped once, at the start of the file.
    QStringDecoder decodeur(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString texte = decodeur(octets);
    if (decodeur.hasError())
        throw TexteNonUtf8(QStringLiteral("UTF-8 invalide"));
    return texte;
}

} // namespace

QChar detecterDelimiteur(QStringView contenu)
{
    const qsizetype fin = contenu.indexOf(u'\n');
    const QStringView premiereLigne = fin < 0 ? contenu : contenu.left(fin);
    return premiereLigne.count(u';') > premiereLigne.count(u',') ? QChar(u';') : QChar(u',');
}

void DecoupeurCsv::ajouter(QByteArrayView octets)
{
    if (octets.isEmpty())
        return;
    if (_premierMorceau && (octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF")))
        throw TexteNonUtf8(QStringLiteral("UTF-16"));
    // Declared outside the block because octets may view it until the end of the method.
    QByteArray morceau;
    if (!_reste.isEmpty()) {
        morceau = _reste + octets.toByteArray();
        octets = morceau;
    }
    const qsizetype fin = finSequencesEntieres(octets);
    QString texte = decoderStrict(octets.first(fin));
    _reste = octets.sliced(fin).toByteArray();
    if (_premierMorceau && texte.startsWith(QChar(0xFEFF)))
        texte.remove(0, 1);
    _premierMorceau = false;

    if (_delimiteur) {
        decouper(texte);
        return;
    }
    _premiereLigne += texte;
    if (texte.contains(u'\n')) {
        _delimiteur = detecterDelimiteur(_premiereLigne);
        // The held text may run past the first line end: all of it is split here, once.
        decouper(_premiereLigne);
        _premiereLigne = QString();
    }
}

void DecoupeurCsv::terminer()
{
    if (!_reste.isEmpty())
        throw TexteNonUtf8(QStringLiteral("UTF-8 invalide (séquence coupée)"));
    if (!_delimiteur) {
        _delimiteur = detecterDelimiteur(_premiereLigne);
        decouper(_premiereLigne);
        _premiereLigne = QString();
    }
    _guillemetEnAttente = false;
    if (_ligneCommencee) {
        finirChamp();
        _surLigne(std::move(_champs));
        _champs = QStringList();
        _ligneCommencee = false;
    }
}

void DecoupeurCsv::finirChamp()
{
    if (_champs.size() >= champsParLigneMax)
        throw LigneTropLarge(QStringLiteral("plus de %1 champs sur une ligne").arg(champsParLigneMax));
    _champs.append(QString(_champ.constData(), _champ.size()));
    _champ.resize(0);
}

void DecoupeurCsv::decouper(QStringView texte)
{
    const QChar delimiteur = *_delimiteur;
    for (const QChar c : texte) {
        // A quote inside quotes is settled by the next character, even one from a later piece:
        // another quote gives one literal quote, anything else ends the quoting and goes on to the
        // tests below.
        if (_guillemetEnAttente) {
            _guillemetEnAttente = false;
            if (c == u'"') {
                _champ.append(u'"');
                continue;
            }
            _entreGuillemets = false;
        } else if (_entreGuillemets) {
            if (c == u'"')
                _guillemetEnAttente = true;
            else
                _champ.append(c);
            continue;
        }
        if (c == u'"' && _champ.isEmpty()) {
            _entreGuillemets = true;
            _ligneCommencee = true;
        } else if (c == delimiteur) {
            finirChamp();
            _ligneCommencee = true;
        } else if (c == u'\n') {
            finirChamp();
            _surLigne(std::move(_champs));
            _champs = QStringList();
            _ligneCommencee = false;
        } else {
            // A quote inside an unquoted field is kept as it is.
            _champ.append(c);
            _ligneCommencee = true;
        }
    }
}

} // namespace LectureCsv
