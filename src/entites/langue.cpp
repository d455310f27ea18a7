/*
 * Converts a shop language between its database row and the struct, and prints it. Reading derives
 * some fields that no column supplies, and writing leaves those out, so a round trip does not
 * carry them.
 */
#include "entites/langue.h"

#include "entites/lecture_valeurs.h"

namespace {

// Reading stores these texts and writing compares against them, so both sides must share the same
// constants.
const QString droiteAGauche = QStringLiteral("rtl");
const QString gaucheADroite = QStringLiteral("ltr");

} // namespace

Langue Langue::depuisMap(const Ligne& ligne)
{
    Langue l;
    l.idLangue = lecture::colonneEntierRequis(ligne, QStringLiteral("id_lang"));
    l.nom = lecture::colonneTexteRequis(ligne, QStringLiteral("name"));
    l.isoCode = lecture::colonneTexteRequis(ligne, QStringLiteral("iso_code"));
    l.languageCode = lecture::colonneTexteRequis(ligne, QStringLiteral("language_code"));
    l.active = lecture::colonneEntierRequis(ligne, QStringLiteral("active")) == 1;
    // The default language is decided by its id, not by a column: id 1 gives true, id 2 false.
    l.estParDefaut = l.idLangue == 1;
    l.direction = lecture::colonneEntierRequis(ligne, QStringLiteral("is_rtl")) == 1 ? droiteAGauche : gaucheADroite;
    l.dateFormatLite = lecture::colonneTexteRequis(ligne, QStringLiteral("date_format_lite"));
    l.dateFormatFull = lecture::colonneTexteRequis(ligne, QStringLiteral("date_format_full"));
    // This is the moment of reading, so two reads of one row can differ in this field.
    l.dateAjout = DateHeure::maintenant();
    return l;
}

Ligne Langue::versMap() const
{
    Ligne l;
    l.inserer(QStringLiteral("id_lang"), idLangue);
    l.inserer(QStringLiteral("name"), nom);
    l.inserer(QStringLiteral("active"), lecture::ecrire(active));
    l.inserer(QStringLiteral("iso_code"), isoCode);
    l.inserer(QStringLiteral("language_code"), languageCode);
    // The language code fills both columns; depuisMap reads back only language_code.
    l.inserer(QStringLiteral("locale"), languageCode);
    l.inserer(QStringLiteral("date_format_lite"), dateFormatLite);
    l.inserer(QStringLiteral("date_format_full"), dateFormatFull);
    // Any direction other than exactly "rtl", even an empty one, is written as left to right.
    l.inserer(QStringLiteral("is_rtl"), lecture::ecrire(direction == droiteAGauche));
    return l;
}

QString Langue::toString() const
{
    return QStringLiteral("Langue(id: %1, nom: %2, iso: %3, actif: %4, défaut: %5)")
        .arg(QString::number(idLangue), nom, isoCode, lecture::texteBooleen(active), lecture::texteBooleen(estParDefaut));
}
