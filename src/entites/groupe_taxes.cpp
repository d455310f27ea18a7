/*
 * Converts a tax rules group between a database row and the struct, and prints it. Reading and
 * writing use the same six column names, so a renamed column must change in both methods.
 */
#include "entites/groupe_taxes.h"

#include "entites/lecture_valeurs.h"

GroupeTaxes GroupeTaxes::depuisMap(const Ligne& ligne)
{
    GroupeTaxes g;
    g.id = lecture::colonneEntierRequis(ligne, QStringLiteral("id_tax_rules_group"));
    g.nom = lecture::colonneTexteRequis(ligne, QStringLiteral("name"));
    // Only 1 means active; 0 or 2 both give false.
    g.active = lecture::colonneEntierRequis(ligne, QStringLiteral("active")) == 1;
    const QString cleTaux = QStringLiteral("taux");
    // An empty column leaves the rate absent, which keeps an unknown rate apart from a rate of 0.
    if (!lecture::estVide(ligne.valeur(cleTaux)))
        g.taux = lecture::colonneReel(ligne, cleTaux);
    g.dateAdd = lecture::colonneDateRequise(ligne, QStringLiteral("date_add"));
    g.dateUpd = lecture::colonneDateValide(ligne, QStringLiteral("date_upd"));
    return g;
}

Ligne GroupeTaxes::versMap() const
{
    Ligne l;
    l.inserer(QStringLiteral("id_tax_rules_group"), id);
    l.inserer(QStringLiteral("name"), nom);
    l.inserer(QStringLiteral("active"), lecture::ecrire(active));
    l.inserer(QStringLiteral("taux"), lecture::ecrire(taux));
    l.inserer(QStringLiteral("date_add"), dateAdd.versIso8601());
    l.inserer(QStringLiteral("date_upd"), lecture::ecrire(dateUpd));
    return l;
}

QString GroupeTaxes::toString() const
{
    // The condition tests whether a rate is present, not its number, so a rate of 0 is printed as
    // a number and not as "N/A".
    return QStringLiteral("GroupeTaxes(id: %1, nom: %2, taux: %3%, actif: %4)")
        .arg(QString::number(id), nom, taux ? lecture::texteReel(*taux) : QStringLiteral("N/A"),
             lecture::texteBooleen(active));
}
