// Orders, order lines and order states: row maps, defaults, zero dates, equality, forms.
#include "entites/commande.h"
#include "entites/lecture_valeurs.h"

#include <gtest/gtest.h>

namespace {

// The row holds values in the form versMap() gives back: ids as integers, amounts as reals, flags
// as 0 or 1, dates with a T and three decimals, and null for a column with nothing in it. The
// round-trip test compares against it directly, so a date written here with a space would no
// longer match. Other tests rely on its values too: the id 5, the reference, the client 3 and the
// total 42.5 all appear in the expected readable form.
Ligne ligneCommande()
{
    // The amounts agree with each other: 36.0 of products plus 6.5 of shipping gives the 42.5 paid
    // with tax, and 30.0 plus 5.42 gives the 35.42 without.
    return Ligne{
        {"id_order", qint64(5)},
        {"id_shop_group", qint64(1)},
        {"id_shop", qint64(1)},
        {"id_carrier", qint64(2)},
        {"id_lang", qint64(1)},
        {"id_customer", qint64(3)},
        {"id_cart", qint64(8)},
        {"id_currency", qint64(1)},
        {"id_address_delivery", qint64(4)},
        {"id_address_invoice", qint64(4)},
        {"current_state", qint64(2)},
        {"secure_key", "cle-commande-secrete"},
        {"payment", "Virement"},
        {"conversion_rate", 1.0},
        {"module", "ps_wirepayment"},
        {"recyclable", 0},
        {"gift", 1},
        {"gift_message", "Bon anniversaire"},
        {"mobile_theme", 0},
        {"shipping_number", QVariant()},
        {"total_discounts", 0.0},
        {"total_discounts_tax_incl", 0.0},
        {"total_discounts_tax_excl", 0.0},
        {"total_paid", 42.5},
        {"total_paid_tax_incl", 42.5},
        {"total_paid_tax_excl", 35.42},
        {"total_paid_real", 42.5},
        {"total_products", 30.0},
        {"total_products_wt", 36.0},
        {"total_shipping", 6.5},
        {"total_shipping_tax_incl", 6.5},
        {"total_shipping_tax_excl", 5.42},
        {"carrier_tax_rate", 20.0},
        {"total_wrapping", 0.0},
        {"total_wrapping_tax_incl", 0.0},
        {"total_wrapping_tax_excl", 0.0},
        {"round_mode", qint64(2)},
        {"round_type", qint64(1)},
        {"invoice_number", qint64(17)},
        {"delivery_number", QVariant()},
        {"invoice_date", "2024-04-05T06:07:08.000"},
        {"delivery_date", QVariant()},
        {"valid", 1},
        {"date_add", "2024-04-05T06:00:00.000"},
        {"date_upd", "2024-04-06T06:00:00.000"},
        {"reference", "XKBKNABJK"},
        {"note", QVariant()},
        {"customer_name", "Jean Martin"},
        {"currency_iso_code", "USD"},
    };
}

// One line of the order above, tied to it by id_order 5. Two units at 15.0 make 30.0 without tax,
// and two at 18.0 make 36.0 with the 20% tax, the same product totals as in the order row. A new
// column must go here and in the expected count of 44.
Ligne ligneDetail()
{
    return Ligne{
        {"id_order_detail", qint64(9)},
        {"id_order", qint64(5)},
        {"id_product", qint64(7)},
        {"id_product_attribute", qint64(0)},
        {"id_shop", qint64(1)},
        {"product_name", "Mug - Taille : M"},
        {"product_quantity", qint64(2)},
        {"product_quantity_return", qint64(0)},
        {"product_quantity_refunded", qint64(0)},
        {"product_quantity_reinjected", qint64(0)},
        {"product_price", 15.0},
        {"reduction_percent", 0.0},
        {"reduction_amount", 0.0},
        {"reduction_amount_tax_incl", 0.0},
        {"reduction_amount_tax_excl", 0.0},
        {"group_reduction", 0.0},
        {"product_quantity_discount", 0.0},
        {"product_ean13", "1234567890123"},
        {"product_isbn", QVariant()},
        {"product_upc", QVariant()},
        {"product_reference", "MUG-M"},
        {"product_supplier_reference", QVariant()},
        {"product_weight", 0.3},
        {"id_tax_rules_group", qint64(1)},
        {"tax_computation_method", 0.0},
        {"tax_name", "TVA FR 20%"},
        {"tax_rate", 20.0},
        {"ecotax", 0.0},
        {"ecotax_tax_rate", 0.0},
        {"discount_quantity_applied", qint64(0)},
        {"download_hash", QVariant()},
        {"download_nb", QVariant()},
        {"download_deadline", QVariant()},
        {"total_price_tax_incl", 36.0},
        {"total_price_tax_excl", 30.0},
        {"unit_price_tax_incl", 18.0},
        {"unit_price_tax_excl", 15.0},
        {"total_shipping_price_tax_incl", 0.0},
        {"total_shipping_price_tax_excl", 0.0},
        {"purchase_supplier_price", 5.0},
        {"original_product_price", 15.0},
        {"original_wholesale_price", 5.0},
        {"total_refunded_tax_excl", 0.0},
        {"total_refunded_tax_incl", 0.0},
    };
}

// Reading a full row and writing it again must give the same row. The column counts are pinned
// separately, so a column added to both the entity and the fixture still has to be acknowledged
// here.
TEST(Commande, allerRetourDesLignes)
{
    const Commande c = Commande::depuisMap(ligneCommande());
    EXPECT_EQ(c.versMap(), ligneCommande());
    EXPECT_EQ(c.versMap().taille(), 49);
    // The order row has no column for the lines or for the state record, so depuisMap() leaves
    // both unset. The tests below attach them afterwards through copyWith().
    EXPECT_TRUE(c.lignes.isEmpty());
    EXPECT_EQ(c.statut, std::nullopt);

    const LigneCommande l = LigneCommande::depuisMap(ligneDetail());
    EXPECT_EQ(l.versMap(), ligneDetail());
    EXPECT_EQ(l.versMap().taille(), 44);
}

// With nearly empty rows, what the assertions see is mostly the defaults that depuisMap() puts in
// place of missing columns. A null column, here conversion_rate, falls back to its default just as
// a missing one does.
TEST(Commande, ligneVideEtMontantsEntiers)
{
    // Taken before the read, because a missing date_add is replaced by the current moment. The
    // value can't be known exactly, so it is bounded on both sides: not before this instant and
    // not after a later one.
    const DateHeure avant = DateHeure::maintenant();
    const Commande c = Commande::depuisMap(Ligne{{"total_paid", 12}, {"conversion_rate", QVariant()}});
    EXPECT_EQ(c.roundMode, 2);
    EXPECT_EQ(c.roundType, 1);
    EXPECT_EQ(c.idCurrency, 1);
    EXPECT_DOUBLE_EQ(c.conversionRate, 1.0);
    EXPECT_DOUBLE_EQ(c.totalPaid, 12.0);
    // The type is checked as well as the value, since QVariant in Qt 6 compares an int 12 and a
    // double 12.0 as equal. The integer 12 given in the row must come back out as a double.
    EXPECT_EQ(c.versMap().valeur("total_paid").typeId(), QMetaType::Double);
    // Missing texts are treated in two ways: the payment becomes an empty text, while the secure
    // key stays absent.
    EXPECT_EQ(c.payment, "");
    EXPECT_EQ(c.secureKey, std::nullopt);
    EXPECT_FALSE(c.dateCreation.estAvant(avant));
    EXPECT_FALSE(c.dateCreation.estApres(DateHeure::maintenant()));

    // The line reader follows the same rules: the integer price 3 becomes 3.0, a missing shop
    // becomes 1, a missing tax name is empty, and an optional download count stays absent.
    const LigneCommande l = LigneCommande::depuisMap(Ligne{{"product_name", "Mug"}, {"product_price", 3}});
    EXPECT_EQ(l.nomTaxe, "");
    EXPECT_EQ(l.idShop, 1);
    EXPECT_DOUBLE_EQ(l.prixProduit, 3.0);
    EXPECT_EQ(l.nombreTelechargements, std::nullopt);
}

// For the invoice and delivery dates, a zero date means no date at all. That is stricter than
// lecture::colonneDate(), which reads the same text as a moment long past.
TEST(Commande, datesZeroEtDatesIllisibles)
{
    struct Cas {
        const char* nom;
        QVariant valeur;
        bool presente;
    };
    const Cas cas[] = {
        {"date zéro", "0000-00-00 00:00:00", false},
        {"date seule zéro", "0000-00-00", false},
        {"null", QVariant(), false},
        {"illisible", "un jour", false},
        {"lisible", "2024-04-05 06:07:08", true},
    };
    for (const auto& c : cas) {
        Ligne ligne = ligneCommande();
        // The fixture already has both columns, so inserer() must replace the value held under the
        // key. The two columns get the same value because they must follow the same rule.
        ligne.inserer("invoice_date", c.valeur);
        ligne.inserer("delivery_date", c.valeur);
        const Commande commande = Commande::depuisMap(ligne);
        EXPECT_EQ(commande.invoiceDate.has_value(), c.presente) << c.nom;
        EXPECT_EQ(commande.deliveryDate.has_value(), c.presente) << c.nom;
        // An absent date is written back as null, so a zero date or an unreadable text does not
        // survive a round trip.
        EXPECT_EQ(commande.versMap().valeur("invoice_date").isNull(), !c.presente) << c.nom;
    }

    // A value of the wrong kind is an error, not a missing value: text under an id throws, and so
    // does the number 3 under a date. Only a text that can't be read as a date, like "un jour"
    // above, is quietly taken as absent.
    Ligne mauvaisGenre = ligneCommande();
    mauvaisGenre.inserer("id_customer", "trois");
    EXPECT_THROW(Commande::depuisMap(mauvaisGenre), ErreurTypeValeur);
    Ligne dateNombre = ligneDetail();
    dateNombre.inserer("download_deadline", 3);
    EXPECT_THROW(LigneCommande::depuisMap(dateNombre), ErreurTypeValeur);
}

// Equality looks at chosen fields only. Each case changes a single field of the same base order,
// so a failure points straight at the field whose role has changed. The hash must follow the same
// choice, which the hash tests check.
TEST(Commande, egaliteDesCommandesEtDesLignes)
{
    const LigneCommande ligne = LigneCommande::depuisMap(ligneDetail());
    const Commande base = Commande::depuisMap(ligneCommande()).copyWith({.lignes = QList<LigneCommande>{ligne}});
    // The quantity is part of a line's equality, so going from 2 to 3 must also make the whole
    // order different through its list of lines.
    LigneCommande autreLigne = ligne;
    autreLigne.quantite = 3;
    struct Cas {
        const char* nom;
        Commande autre;
        bool egal;
    };
    // The key, the payment, the tax-inclusive total and the attached state leave the orders equal.
    // The lines, the current state id, the total paid, the reference and the client do not.
    const Cas cas[] = {
        {"clé secrète", base.copyWith({.secureKey = "autre"}), true},
        {"paiement", base.copyWith({.payment = "Chèque"}), true},
        {"total avec taxes", base.copyWith({.totalPaidTaxIncl = 1.0}), true},
        {"statut attaché", base.copyWith({.statut = StatutCommande{.idStatutCommande = 2}}), true},
        {"lignes", base.copyWith({.lignes = QList<LigneCommande>{autreLigne}}), false},
        {"état courant", base.copyWith({.currentState = 3}), false},
        {"total payé", base.copyWith({.totalPaid = 1.0}), false},
        {"référence", base.copyWith({.reference = "AUTRE"}), false},
        {"client", base.copyWith({.idCustomer = 4}), false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.autre == base, c.egal) << c.nom;

    // For a line taken alone, the unit price is left out of equality but the product name counts.
    LigneCommande prixDifferent = ligne;
    prixDifferent.prixProduit = 99.0;
    EXPECT_EQ(prixDifferent, ligne);
    LigneCommande nomDifferent = ligne;
    nomDifferent.nomProduit = "Tasse";
    EXPECT_NE(nomDifferent, ligne);
}

// The id of the current state and the attached state record are independent fields. Moving the
// order to state 4 leaves the record of state 2 in place, so a caller that wants the two to agree
// has to pass both.
TEST(Commande, copieGardeLeStatutQuandSeulLEtatChange)
{
    const StatutCommande paye{.idStatutCommande = 2, .nom = "Paiement accepté", .couleur = QColor("#32cd32")};
    const Commande c = Commande::depuisMap(ligneCommande()).copyWith({.statut = paye});
    const Commande changee = c.copyWith({.currentState = 4});
    EXPECT_EQ(changee.currentState, 4);
    EXPECT_EQ(changee.statut, paye);
    // An empty optional given to copyWith() means "keep the present value", so a reference can't
    // be cleared this way.
    EXPECT_EQ(c.copyWith({.reference = std::nullopt}).reference, std::optional<QString>("XKBKNABJK"));
}

TEST(Commande, statutsEtFormesLisibles)
{
    // The colour is partly transparent (alpha 0x40) and has a low blue value (0x0a), so the row
    // shows both what happens to the alpha and whether small channels are padded.
    const StatutCommande statut{.idStatutCommande = 2,
                                .nom = "Paiement accepté",
                                .modeleEmail = "payment",
                                .envoyerEmail = true,
                                .facture = true,
                                .payee = true,
                                .couleur = QColor::fromRgba(qRgba(0x32, 0xcd, 0x0a, 0x40)),
                                .nonSupprimable = true,
                                .cache = true,
                                .logable = true};
    const Ligne ligne = statut.versMap();
    // The keys are compared as a list, so their order is fixed along with their names.
    EXPECT_EQ(ligne.cles(), (QList<QString>{"id_order_state", "name", "template", "send_email", "module_name", "invoice",
                                            "delivery", "shipped", "paid", "pdf_delivery", "pdf_invoice", "deleted", "color",
                                            "unremovable", "hidden", "logable"}));
    // The colour is written as # and two lower-case digits per channel: 0x0a gives "0a", and the
    // alpha is dropped.
    EXPECT_EQ(ligne.valeur("color"), QVariant("#32cd0a"));
    EXPECT_EQ(ligne.valeur("send_email"), QVariant(1));
    EXPECT_EQ(ligne.valeur("delivery"), QVariant(0));
    // Both flags are true in the state above, yet the row carries 0 for them. Reading that row
    // back would therefore not restore the same flags.
    EXPECT_EQ(ligne.valeur("unremovable"), QVariant(0));
    EXPECT_EQ(ligne.valeur("hidden"), QVariant(0));
    EXPECT_TRUE(ligne.valeur("module_name").isNull());

    // The paid and logable flags are outside a state's equality, while the colour is inside it.
    StatutCommande autresDrapeaux = statut;
    autresDrapeaux.payee = false;
    autresDrapeaux.logable = false;
    EXPECT_EQ(autresDrapeaux, statut);
    StatutCommande autreCouleur = statut;
    autreCouleur.couleur = QColor("#000000");
    EXPECT_NE(autreCouleur, statut);

    const Commande c = Commande::depuisMap(ligneCommande());
    EXPECT_EQ(c.toString(), "Commande(id: 5, ref: XKBKNABJK, client: 3, total: 42.5)");
    // Readable forms may end up in logs or messages, so the secure key must not appear in them.
    EXPECT_FALSE(c.toString().contains("cle-commande-secrete"));
    // A whole amount keeps one decimal: 40 is shown as 40.0.
    EXPECT_EQ(c.copyWith({.totalPaid = 40.0}).toString(), "Commande(id: 5, ref: XKBKNABJK, client: 3, total: 40.0)");
    EXPECT_EQ(LigneCommande::depuisMap(ligneDetail()).toString(), "LigneCommande(id: 9, produit: Mug - Taille : M, qté: 2)");
    EXPECT_EQ(statut.toString(), "StatutCommande(id: 2, nom: Paiement accepté)");
}

} // namespace
