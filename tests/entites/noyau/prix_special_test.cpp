// Specific prices: row map in both directions with its fallbacks, the shop's zero dates as
// open bounds, the activity rule and the readable form.
#include "entites/lecture_valeurs.h"
#include "entites/prix_special.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// In seconds: 30 × 24 × 3600 = 2 592 000. It is the distance from now expected for an end date
// that is missing or unreadable.
constexpr qint64 trenteJours = 2'592'000;

// Fills in little more than the two bounds, since the activity cases vary nothing else.
PrixSpecial prix(const DateHeure& from, const DateHeure& to)
{
    return PrixSpecial{.idSpecificPrice = 5, .idProduit = 7, .reduction = 10.0, .from = from, .to = to};
}

// The absolute difference lets either date come first. Five seconds absorb the time that passes
// between the reader's clock and the test's.
bool proche(const DateHeure& a, const DateHeure& b)
{
    return std::abs(a.microsecondesJusqua(b)) < 5'000'000;
}

} // namespace

TEST(PrixSpecial, ligneMinimaleAvecSesReplis)
{
    // With just a product id in the row, every other value checked below comes from a fallback.
    const PrixSpecial p = PrixSpecial::depuisMap(Ligne{{"id_product", 7}});
    const DateHeure maintenant = DateHeure::maintenant();
    EXPECT_EQ(p.idSpecificPrice, 0);
    EXPECT_EQ(p.idProduit, 7);
    for (qint64 id : {p.idDeclinaison, p.idShop, p.idCurrency, p.idCountry, p.idGroup, p.idCustomer})
        EXPECT_EQ(id, 0);
    // The fallback is -1 because 0 is a real price: the readable form shows 0 as a fixed price of
    // 0.00€ and moves on to the reduction at -1.
    EXPECT_EQ(p.price, -1.0);
    EXPECT_EQ(p.fromQuantity, 1);
    EXPECT_EQ(p.reduction, 0.0);
    EXPECT_EQ(p.reductionType, "percentage");
    EXPECT_TRUE(p.reductionTax);
    EXPECT_TRUE(proche(p.from, maintenant));
    EXPECT_TRUE(proche(p.to, maintenant.ajouterSecondes(trenteJours)));
    // The start date was filled with the moment of reading. The pause puts the clock past it, so
    // the result does not hinge on how a start equal to now is treated.
    QThread::msleep(2);
    EXPECT_TRUE(p.estActif());

    // Text that is present but unreadable gets the same replacement dates as a missing column.
    const PrixSpecial illisible = PrixSpecial::depuisMap(Ligne{{"from", "bientôt"}, {"to", "jamais"}});
    EXPECT_TRUE(proche(illisible.from, maintenant));
    EXPECT_TRUE(proche(illisible.to, maintenant.ajouterSecondes(trenteJours)));
}

TEST(PrixSpecial, drapeauDeTaxe)
{
    // Null and empty text count as not given and yield true. A given value is true for 1, so 2 is
    // false, and the text "0" is read as a number.
    const std::pair<QVariant, bool> cas[] = {{0, false}, {1, true}, {QVariant(), true}, {"", true}, {"0", false}, {2, false}};
    for (const auto& [valeur, attendu] : cas)
        EXPECT_EQ(PrixSpecial::depuisMap(Ligne{{"reduction_tax", valeur}}).reductionTax, attendu) << valeur.toString().toStdString();
}

TEST(PrixSpecial, ligneAllerRetourALaMicroseconde)
{
    // The values differ from the fallbacks, such as 3 against 1 for the quantity and "amount"
    // against "percentage", so a column lost on the way cannot pass unnoticed. The end date sits
    // one microsecond after midnight to test the last digit.
    const PrixSpecial original{.idSpecificPrice = 31,
                               .idProduit = 7,
                               .idDeclinaison = 4,
                               .idShop = 1,
                               .idCurrency = 2,
                               .idCountry = 8,
                               .idGroup = 3,
                               .idCustomer = 9,
                               .price = 12.5,
                               .fromQuantity = 3,
                               .reduction = 5.0,
                               .reductionType = "amount",
                               .reductionTax = false,
                               .from = DateHeure::local(2025, 3, 14, 10, 22, 33, 123, 456),
                               .to = DateHeure::local(2025, 4, 1, 0, 0, 0, 0, 1)};
    const Ligne ligne = original.versMap();
    EXPECT_EQ(ligne.cles(), (QList<QString>{"id_specific_price", "id_product", "id_product_attribute", "id_shop",
                                            "id_currency", "id_country", "id_group", "id_customer", "price",
                                            "from_quantity", "reduction", "reduction_type", "reduction_tax", "from", "to"}));
    // 123 milliseconds and 456 microseconds become the six decimals .123456.
    EXPECT_EQ(ligne.valeur("from"), "2025-03-14T10:22:33.123456");
    EXPECT_EQ(ligne.valeur("reduction_tax"), 0);
    EXPECT_EQ(PrixSpecial::depuisMap(ligne), original);

    // The expected value is built by assigning a single field, which shows that copyWith leaves
    // the others as they were.
    EXPECT_EQ(original.copyWith({.idSpecificPrice = 99}), [&] { PrixSpecial p = original; p.idSpecificPrice = 99; return p; }());
}

TEST(PrixSpecial, dateZeroCommeBorneOuverte)
{
    const QString zero = QStringLiteral("0000-00-00 00:00:00");
    // Taken as unreadable, these texts would become now and now plus thirty days; recognised as
    // zero dates, they leave the price without bounds.
    const Ligne ligne{{"id_product", 7}, {"reduction", 10}, {"from", zero}, {"to", zero}};
    const PrixSpecial lu = PrixSpecial::depuisMap(ligne);
    EXPECT_TRUE(PrixSpecial::estDateZero(lu.from));
    EXPECT_TRUE(PrixSpecial::estDateZero(lu.to));
    EXPECT_TRUE(lu.estActif()) << "an unlimited price runs";

    // Written back as the shop's zero date, never as a year -1 text or a fallback date.
    const Ligne reecrite = lu.versMap();
    EXPECT_EQ(reecrite.valeur("from"), zero);
    EXPECT_EQ(reecrite.valeur("to"), zero);
    EXPECT_EQ(PrixSpecial::depuisMap(reecrite), lu);
    // The short form without a time is recognised too and is written back in the long form.
    EXPECT_EQ(PrixSpecial::depuisMap(Ligne{{"to", "0000-00-00"}}).versMap().valeur("to"), zero);
}

TEST(PrixSpecial, activiteSelonLesBornes)
{
    // Read once so that all the bounds share one reference. The closest ones lie a full second
    // away, which leaves room for the time between this line and the checks.
    const DateHeure maintenant = DateHeure::maintenant();
    const DateHeure zero = PrixSpecial::dateZero();
    struct Cas {
        const char* nom;
        DateHeure from;
        DateHeure to;
        bool actif;
    };
    // Each bound is judged on its own: a zero date lifts its own side and leaves the other in
    // force. An open end with a start tomorrow is inactive, and so is an open start with an end
    // yesterday.
    const Cas cas[] = {
        {"en cours", maintenant.ajouterJours(-1), maintenant.ajouterJours(1), true},
        {"fini depuis une seconde", maintenant.ajouterJours(-1), maintenant.ajouterSecondes(-1), false},
        {"commence dans une seconde", maintenant.ajouterSecondes(1), maintenant.ajouterJours(1), false},
        {"sans fin", maintenant.ajouterJours(-1), zero, true},
        {"sans fin mais pas commencé", maintenant.ajouterJours(1), zero, false},
        {"sans début", zero, maintenant.ajouterJours(1), true},
        {"sans début mais fini", zero, maintenant.ajouterJours(-1), false},
        {"sans bornes", zero, zero, true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(prix(c.from, c.to).estActif(), c.actif) << c.nom;
}

TEST(PrixSpecial, formeLisible)
{
    struct Cas {
        double price;
        double reduction;
        const char* type;
        const char* attendu;
    };
    // The price is looked at first: 0 with a reduction of 20 still reads as a fixed price, while
    // -1 gives way to the reduction. Percentages are rounded to a whole number, 12.4 to 12 and
    // 12.6 to 13, whereas amounts keep two decimals.
    const Cas cas[] = {
        {12.5, 0, "percentage", "Prix fixe: 12.50€"},
        {0, 20, "percentage", "Prix fixe: 0.00€"},
        {-1, 20, "percentage", "Réduction: 20%"},
        {-1, 12.4, "percentage", "Réduction: 12%"},
        {-1, 12.6, "percentage", "Réduction: 13%"},
        {-1, 5, "amount", "Réduction: 5.00€"},
    };
    for (const auto& c : cas) {
        const PrixSpecial p{.price = c.price, .reduction = c.reduction, .reductionType = c.type};
        EXPECT_EQ(p.toString(), QString::fromUtf8(c.attendu));
    }
}

TEST(PrixSpecial, valeurDeMauvaisTypeEchoue)
{
    // A word where a number belongs throws instead of falling back. For dates the line runs
    // between kinds: the text "jamais" is replaced by a fallback date, but a list is refused.
    const std::pair<const char*, Ligne> cas[] = {
        {"identifiant en mot", Ligne{{"id_product", "sept"}}},
        {"quantité en liste", Ligne{{"from_quantity", QVariantList{1}}}},
        {"prix en mot", Ligne{{"price", "gratuit"}}},
        {"date qui n'est pas un texte", Ligne{{"to", QVariantList{}}}},
    };
    for (const auto& [nom, ligne] : cas)
        EXPECT_THROW(PrixSpecial::depuisMap(ligne), ErreurTypeValeur) << nom;
}
