// The combination fields of the combinations page: what a typed text becomes, the text a field
// travels in, and the page's copy once a change is made.
#include "presentation/screens/declinaisons/edition_cellule_declinaison.h"

#include <gtest/gtest.h>

namespace tests {
namespace {

// Checks the conversions behind a combination cell with plain values, without page or shop: column
// to field, field to text, typed text to value, and text back into a copy of the combination. Most
// of it is tables of cases, where SCOPED_TRACE names the one that fails. The combination built
// here is the shared starting point, and its values differ from the ones the copy test writes, so
// a field that changed can be told from one left alone: its price of 2.5 becomes 12.5 for "12.5"
// and stays 2.5 for "douze".
DeclinaisonProduit declinaisonExemple()
{
    DeclinaisonProduit d;
    d.idDeclinaison = 11;
    d.idProduit = 6;
    d.reference = QStringLiteral("D-11");
    d.prixAjout = 2.5;
    d.poids = 0.25;
    d.stock = 7;
    d.quantiteMinimale = 1;
    d.alerteStockBas = false;
    d.dateDisponibilite = DateHeure::local(2025, 3, 5);
    return d;
}

TEST(ChampsDeclinaisonTest, ColonnesEtTextesDesChamps)
{
    struct Cas {
        const char* colonne;
        const char* champ;
        const char* texteActuel;
    };
    const DeclinaisonProduit d = declinaisonExemple();
    // Column and field names mostly differ ("price" is `prixAjout`), so both are checked. The last
    // two cases are fields the example leaves unset: the text one gives an empty string, the
    // amount gives "0".
    for (const Cas& c : {Cas{"price", "prixAjout", "2.5"}, Cas{"weight", "poids", "0.25"}, Cas{"quantity", "stock", "7"},
                         Cas{"minimal_quantity", "quantiteMinimale", "1"}, Cas{"low_stock_alert", "alerteStockBas", "0"},
                         Cas{"available_date", "dateDisponibilite", "2025-03-05"}, Cas{"reference", "reference", "D-11"},
                         Cas{"supplier_reference", "referenceFournisseur", ""}, Cas{"ecotax", "ecotax", "0"}}) {
        SCOPED_TRACE(c.colonne);
        const QString champ = ChampsDeclinaison::champDeColonne(QString::fromLatin1(c.colonne));
        EXPECT_EQ(champ, QString::fromLatin1(c.champ));
        EXPECT_EQ(ChampsDeclinaison::texteChamp(d, champ), QString::fromLatin1(c.texteActuel));
    }
    DeclinaisonProduit sansDate = d;
    sansDate.dateDisponibilite.reset();
    EXPECT_EQ(ChampsDeclinaison::texteChamp(sansDate, QStringLiteral("dateDisponibilite")), QString());
    EXPECT_EQ(ChampsDeclinaison::texte(true), QStringLiteral("1"));
    // The sum is not exactly 0.3 as a double. The text keeps the 17 digits needed to read the same
    // double back, so a number loses nothing by travelling as text.
    EXPECT_EQ(ChampsDeclinaison::texte(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(ChampsDeclinaison::texte(123456.789), QStringLiteral("123456.789"));
}

TEST(ChampsDeclinaisonTest, ValeurSaisieSelonLaColonne)
{
    // The decimal comma is accepted in an amount.
    EXPECT_EQ(ChampsDeclinaison::valeurSaisie(QStringLiteral("price"), QStringLiteral("12,5")), QVariant(12.5));
    EXPECT_EQ(ChampsDeclinaison::valeurSaisie(QStringLiteral("quantity"), QStringLiteral(" 42 ")), QVariant(qint64(42)));
    // The column decides the kind of value, not the content: a code made of digits stays a text.
    EXPECT_EQ(ChampsDeclinaison::valeurSaisie(QStringLiteral("isbn"), QStringLiteral("12345")), QVariant(QStringLiteral("12345")));
    // Typed with a comma, the amount travels with a point, the same form texteChamp() gives for
    // the current value.
    EXPECT_EQ(ChampsDeclinaison::texte(ChampsDeclinaison::valeurSaisie(QStringLiteral("price"), QStringLiteral("12,5"))),
              QStringLiteral("12.5"));
}

TEST(ChampsDeclinaisonTest, CopieLocaleSelonLeGenreDuChamp)
{
    struct Cas {
        const char* champ;
        const char* texte;
        std::function<bool(const DeclinaisonProduit&)> verifier;
    };
    // A number that cannot be read in full leaves the field as it was: "3x" keeps the stock at 7
    // and does not make it 3. A date behaves otherwise: "demain", like the empty text and the zero
    // date, removes the 5 March 2025 of the example.
    const QList<Cas> cas{
        {"reference", "D-11-B", [](const DeclinaisonProduit& d) { return d.reference == QLatin1String("D-11-B"); }},
        {"prixAjout", "12.5", [](const DeclinaisonProduit& d) { return d.prixAjout == 12.5; }},
        {"prixAjout", "douze", [](const DeclinaisonProduit& d) { return d.prixAjout == 2.5; }},
        {"stock", "30", [](const DeclinaisonProduit& d) { return d.stock == 30; }},
        {"stock", "3x", [](const DeclinaisonProduit& d) { return d.stock == 7; }},
        {"alerteStockBas", "1", [](const DeclinaisonProduit& d) { return d.alerteStockBas; }},
        {"alerteStockBas", "oui", [](const DeclinaisonProduit& d) { return !d.alerteStockBas; }},
        {"dateDisponibilite", "2026-01-31",
         [](const DeclinaisonProduit& d) {
             return d.dateDisponibilite && d.dateDisponibilite->annee() == 2026 && d.dateDisponibilite->mois() == 1
                    && d.dateDisponibilite->jour() == 31;
         }},
        {"dateDisponibilite", "0000-00-00", [](const DeclinaisonProduit& d) { return !d.dateDisponibilite; }},
        {"dateDisponibilite", "", [](const DeclinaisonProduit& d) { return !d.dateDisponibilite; }},
        {"dateDisponibilite", "demain", [](const DeclinaisonProduit& d) { return !d.dateDisponibilite; }},
        {"inconnu", "x", [](const DeclinaisonProduit& d) { return d == declinaisonExemple(); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " = " + c.texte);
        // Each case starts from a fresh example, so no case sees the change made by the one
        // before.
        EXPECT_TRUE(c.verifier(ChampsDeclinaison::appliquer(declinaisonExemple(), QString::fromLatin1(c.champ),
                                                            QString::fromLatin1(c.texte))));
    }
}

TEST(ChampsDeclinaisonTest, JourDeDepartDuSelecteur)
{
    // The current day is passed in, which keeps the expected fallback independent of the clock.
    const QDate aujourdhui(2026, 12, 17);
    struct Cas {
        const char* affiche;
        QDate attendue;
    };
    // Both the displayed form and the stored form are read. "31/02/2025" has the right shape but
    // names no real day, so it falls back like the dash and the empty text.
    for (const Cas& c : {Cas{"05/03/2025", QDate(2025, 3, 5)}, Cas{"2025-03-05", QDate(2025, 3, 5)},
                         Cas{"-", aujourdhui}, Cas{"", aujourdhui}, Cas{"31/02/2025", aujourdhui}}) {
        SCOPED_TRACE(c.affiche);
        EXPECT_EQ(ChampsDeclinaison::dateDepart(QString::fromLatin1(c.affiche), aujourdhui), c.attendue);
    }
    EXPECT_EQ(ChampsDeclinaison::texteDate(QDate(2025, 3, 5)), QStringLiteral("2025-03-05"));
}

} // namespace
} // namespace tests
