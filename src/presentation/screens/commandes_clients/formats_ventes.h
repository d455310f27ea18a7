#pragma once
// How the customer and order screens write amounts, dates and order states: amounts with two
// decimals in the interface language and their currency; dates by fixed patterns ("-" for the shop's zero
// date), the long ones by the interface language's own pattern and month names.
#include <QColor>
#include <QString>
#include <optional>

class DateHeure;
struct Commande;
struct StatutCommande;

namespace FormatsVentes {

// "12,50 €" in fr: an amount in the shop's default currency (revenue, a customer's total).
QString montant(double valeur);
// An amount of an order in its own currency, by ISO code: "27,30 USD" in fr, "27.30 USD" in en;
// the euro by its sign; the bare number when the currency is not known.
QString montant(double valeur, const std::optional<QString>& codeDevise);
// "30/01/2025 09:12"; "-" for a zero or invalid date
QString dateHeure(const DateHeure& date);
// "30/01/2025"
QString date(const DateHeure& date);
// The date by this pattern with the interface language's month names ("dd MMMM yyyy 'à' HH:mm").
QString dateLongue(const DateHeure& date, const QString& motif);
// The reference, or "#" and the id when it has none.
QString reference(const Commande& commande);
// The customer's name the order carries, or "Client #" and its customer id.
QString nomClient(const Commande& commande);
// Grey for an order without state.
QColor couleurStatut(const std::optional<StatutCommande>& statut);

} // namespace FormatsVentes
