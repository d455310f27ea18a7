#include "services/utils/lecture_csv.h"

#include "config/exceptions.h"

#include <QStringDecoder>

namespace LectureCsv {

QString decoderUtf8(const QByteArray& octets)
{
    QStringDecoder decodeur(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texte = decodeur(octets);
    if (decodeur.hasError())
        throw ErreurSimple(QStringLiteral("UTF-8 invalide"));
    return texte;
}

QChar detecterDelimiteur(const QString& contenu)
{
    const qsizetype fin = contenu.indexOf(u'\n');
    const QStringView premiereLigne = fin < 0 ? QStringView(contenu) : QStringView(contenu).left(fin);
    return premiereLigne.count(u';') > premiereLigne.count(u',') ? QChar(u';') : QChar(u',');
}

QList<QStringList> decouper(const QString& contenu, QChar delimiteur)
{
    QList<QStringList> lignes;
    QStringList champs;
    QString champ;
    bool entreGuillemets = false;
    // A row exists once any character of it has been seen: a trailing line end adds nothing.
    bool ligneCommencee = false;
    const qsizetype taille = contenu.size();
    for (qsizetype i = 0; i < taille; ++i) {
        const QChar c = contenu.at(i);
        if (entreGuillemets) {
            if (c == u'"') {
                if (i + 1 < taille && contenu.at(i + 1) == u'"') {
                    champ.append(u'"');
                    ++i;
                } else {
                    entreGuillemets = false;
                }
            } else {
                champ.append(c);
            }
            continue;
        }
        if (c == u'"' && champ.isEmpty()) {
            entreGuillemets = true;
            ligneCommencee = true;
        } else if (c == delimiteur) {
            champs.append(champ);
            champ.clear();
            ligneCommencee = true;
        } else if (c == u'\n') {
            champs.append(champ);
            champ.clear();
            lignes.append(champs);
            champs.clear();
            ligneCommencee = false;
        } else {
            // A quote inside an unquoted field is kept as it is.
            champ.append(c);
            ligneCommencee = true;
        }
    }
    if (ligneCommencee) {
        champs.append(champ);
        lignes.append(champs);
    }
    return lignes;
}

} // namespace LectureCsv
