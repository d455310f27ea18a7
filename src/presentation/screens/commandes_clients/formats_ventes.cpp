/*
 * Turns the amounts, dates, references and states of orders into the text or colour to show, with
 * a fallback where the value is missing. dateHeure and date share dateSelonMotif, while dateLongue
 * formats through QLocale to get translated month names; all of them first ask estDateConnue.
 */
#include "presentation/screens/commandes_clients/formats_ventes.h"

#include "entites/commande.h"
#include "plateforme/date_heure.h"
#include "presentation/widgets/saisie_decimale.h"

#include <QDateTime>
#include <QLocale>

namespace {

// The shop's zero date ("0000-00-00") reads as a moment before year 1: it shows as "-", as
// a date nobody set.
bool estDateConnue(const DateHeure& d)
{
    // The year is tested before the conversion, so the zero date is refused without reaching
    // versQDateTime.
    return d.annee() >= 1 && d.versQDateTime().isValid();
}

QString dateSelonMotif(const DateHeure& d, const QString& motif)
{
    if (!estDateConnue(d))
        return QStringLiteral("-");
    return d.versQDateTime().toString(motif);
}

} // namespace

namespace FormatsVentes {

QString montant(double valeur)
{
    return SaisieDecimale::montant(valeur);
}

QString montant(double valeur, const std::optional<QString>& codeDevise)
{
    if (codeDevise && *codeDevise == QLatin1String("EUR"))
        return SaisieDecimale::montant(valeur);
    // Other currencies keep two decimals and the default locale's separators: 1234.5 with "USD"
    // gives "1,234.50 USD" in English.
    const QString nombre = QLocale().toString(valeur, 'f', 2);
    // An empty code counts as unknown; otherwise the amount would end in a bare space.
    if (!codeDevise || codeDevise->isEmpty())
        return nombre;
    return nombre + u' ' + *codeDevise;
}

QString dateHeure(const DateHeure& d)
{
    return dateSelonMotif(d, QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString date(const DateHeure& d)
{
    return dateSelonMotif(d, QStringLiteral("dd/MM/yyyy"));
}

QString dateLongue(const DateHeure& d, const QString& motif)
{
    if (!estDateConnue(d))
        return QStringLiteral("-");
    return QLocale().toString(d.versQDateTime(), motif);
}

QString reference(const Commande& commande)
{
    if (commande.reference && !commande.reference->isEmpty())
        return *commande.reference;
    return QStringLiteral("#%1").arg(commande.idCommande);
}

QString nomClient(const Commande& commande)
{
    if (commande.nomClient && !commande.nomClient->isEmpty())
        return *commande.nomClient;
    return QStringLiteral("Client #%1").arg(commande.idCustomer);
}

QColor couleurStatut(const std::optional<StatutCommande>& statut)
{
    // A state whose colour is invalid gets the same grey as a missing state.
    if (statut && statut->couleur.isValid())
        return statut->couleur;
    return QColor(0xFF9E9E9E);
}

} // namespace FormatsVentes
