/*
 * Converts orders, their product lines and their statuses to database rows, and reads orders and
 * lines back from such rows. A Commande carries its lines and its status as members, but its row
 * holds neither: each line has its own row, tied to the order by id_order. Amounts are stored
 * values copied between row and object, and no code here recomputes a total from the lines.
 * Equality and hashing use a short list of identifying fields for each type, and the two lists
 * have to stay in step. An order's equality and hash build on those of its lines.
 */
#include "entites/commande.h"

#include "entites/hachage_valeurs.h"
#include "entites/lecture_valeurs.h"

// Builds the row of one status. The identifier and the name go in as they are, the flags and
// optional texts through ecrire, and the colour as text.
Ligne StatutCommande::versMap() const
{
    using lecture::ecrire;
    // HexRgb gives "#rrggbb", so an orange of 255, 140, 0 is written as "#ff8c00". The alpha
    // channel is not part of that text, although operator== and qHash do take it into account: a
    // translucent colour would not survive a trip through the row.
    return Ligne{
        {QStringLiteral("id_order_state"), idStatutCommande},
        {QStringLiteral("name"), nom},
        {QStringLiteral("template"), ecrire(modeleEmail)},
        {QStringLiteral("send_email"), ecrire(envoyerEmail)},
        {QStringLiteral("module_name"), ecrire(nomModule)},
        {QStringLiteral("invoice"), ecrire(facture)},
        {QStringLiteral("delivery"), ecrire(livraison)},
        {QStringLiteral("shipped"), ecrire(expediee)},
        {QStringLiteral("paid"), ecrire(payee)},
        {QStringLiteral("pdf_delivery"), ecrire(pdfLivraison)},
        {QStringLiteral("pdf_invoice"), ecrire(pdfFacture)},
        {QStringLiteral("deleted"), ecrire(supprime)},
        {QStringLiteral("color"), couleur.name(QColor::HexRgb)},
        // No reader of ours sets these two flags: the local table keeps them cleared.
        {QStringLiteral("unremovable"), 0},
        {QStringLiteral("hidden"), 0},
        {QStringLiteral("logable"), ecrire(logable)},
    };
}

QString StatutCommande::toString() const
{
    // Both values are passed in one arg call, so a status name that contains "%1" is not
    // substituted a second time.
    return QStringLiteral("StatutCommande(id: %1, nom: %2)").arg(QString::number(idStatutCommande), nom);
}

// Looks only at the identifier, the name and the colour. Two copies of a status that differ in a
// flag such as payee or expediee, or in the e-mail template, are equal here, so this operator
// cannot be used to detect such a change.
bool operator==(const StatutCommande& a, const StatutCommande& b)
{
    // QColor compares its colour specification as well as its components, so the same shade built
    // once as RGB and once as HSV counts as different.
    return a.idStatutCommande == b.idStatutCommande && a.nom == b.nom && a.couleur == b.couleur;
}

// Reads the same 44 columns that versMap writes, so a column added to one belongs in the other
// too. The initialisers have to keep the declaration order of the struct, and a forgotten member
// compiles without an error.
LigneCommande LigneCommande::depuisMap(const VueLigne& ligne)
{
    using namespace lecture;
    // Identifiers and quantities name their fallback, 0 except for the shop, which is 1; the
    // amounts rely on the default argument of colonneReel. download_nb is read as an optional,
    // which keeps "no number" distinct from a count of 0. The tax computation method is read as a
    // real number, unlike the identifiers around it.
    return LigneCommande{
        .idLigneCommande = colonneEntier(ligne, QStringLiteral("id_order_detail"), 0),
        .idCommande = colonneEntier(ligne, QStringLiteral("id_order"), 0),
        .idProduit = colonneEntier(ligne, QStringLiteral("id_product"), 0),
        .idDeclinaison = colonneEntier(ligne, QStringLiteral("id_product_attribute"), 0),
        .idShop = colonneEntier(ligne, QStringLiteral("id_shop"), 1),
        .nomProduit = colonneTexte(ligne, QStringLiteral("product_name")),
        .quantite = colonneEntier(ligne, QStringLiteral("product_quantity"), 0),
        .quantiteRetournee = colonneEntier(ligne, QStringLiteral("product_quantity_return"), 0),
        .quantiteRemboursee = colonneEntier(ligne, QStringLiteral("product_quantity_refunded"), 0),
        .quantiteReinjectee = colonneEntier(ligne, QStringLiteral("product_quantity_reinjected"), 0),
        .prixProduit = colonneReel(ligne, QStringLiteral("product_price")),
        .reductionPourcentage = colonneReel(ligne, QStringLiteral("reduction_percent")),
        .reductionMontant = colonneReel(ligne, QStringLiteral("reduction_amount")),
        .reductionMontantTtc = colonneReel(ligne, QStringLiteral("reduction_amount_tax_incl")),
        .reductionMontantHt = colonneReel(ligne, QStringLiteral("reduction_amount_tax_excl")),
        .reductionGroupe = colonneReel(ligne, QStringLiteral("group_reduction")),
        .remiseQuantite = colonneReel(ligne, QStringLiteral("product_quantity_discount")),
        .ean13 = colonneTexteOptionnel(ligne, QStringLiteral("product_ean13")),
        .isbn = colonneTexteOptionnel(ligne, QStringLiteral("product_isbn")),
        .upc = colonneTexteOptionnel(ligne, QStringLiteral("product_upc")),
        .reference = colonneTexteOptionnel(ligne, QStringLiteral("product_reference")),
        .supplierReference = colonneTexteOptionnel(ligne, QStringLiteral("product_supplier_reference")),
        .poids = colonneReel(ligne, QStringLiteral("product_weight")),
        .idTaxRulesGroup = colonneEntier(ligne, QStringLiteral("id_tax_rules_group"), 0),
        .methodeCalculTaxe = colonneReel(ligne, QStringLiteral("tax_computation_method")),
        .nomTaxe = colonneTexte(ligne, QStringLiteral("tax_name")),
        .tauxTaxe = colonneReel(ligne, QStringLiteral("tax_rate")),
        .ecotax = colonneReel(ligne, QStringLiteral("ecotax")),
        .tauxTaxeEcotax = colonneReel(ligne, QStringLiteral("ecotax_tax_rate")),
        .remiseQuantiteAppliquee = colonneEntier(ligne, QStringLiteral("discount_quantity_applied"), 0),
        .hashTelechargement = colonneTexteOptionnel(ligne, QStringLiteral("download_hash")),
        .nombreTelechargements = colonneEntierOptionnel(ligne, QStringLiteral("download_nb")),
        .dateLimiteTelechargement = colonneDate(ligne, QStringLiteral("download_deadline")),
        .totalTtc = colonneReel(ligne, QStringLiteral("total_price_tax_incl")),
        .totalHt = colonneReel(ligne, QStringLiteral("total_price_tax_excl")),
        .prixUnitaireTtc = colonneReel(ligne, QStringLiteral("unit_price_tax_incl")),
        .prixUnitaireHt = colonneReel(ligne, QStringLiteral("unit_price_tax_excl")),
        .fraisPortTtc = colonneReel(ligne, QStringLiteral("total_shipping_price_tax_incl")),
        .fraisPortHt = colonneReel(ligne, QStringLiteral("total_shipping_price_tax_excl")),
        .prixAchat = colonneReel(ligne, QStringLiteral("purchase_supplier_price")),
        .prixOriginal = colonneReel(ligne, QStringLiteral("original_product_price")),
        .prixGrosOriginal = colonneReel(ligne, QStringLiteral("original_wholesale_price")),
        .totalRembourseHt = colonneReel(ligne, QStringLiteral("total_refunded_tax_excl")),
        .totalRembourseTtc = colonneReel(ligne, QStringLiteral("total_refunded_tax_incl")),
    };
}

// Counterpart of depuisMap, with the same 44 keys. A key spelled differently on the two sides
// would not fail to compile: the value would be written under one name and looked for under
// another.
Ligne LigneCommande::versMap() const
{
    using lecture::ecrire;
    // Numbers and plain strings go in directly; the optional codes, references and download fields
    // pass through ecrire. id_order is the link to the order, so idCommande has to be set before
    // the row is stored: the row of the order does not list its lines.
    return Ligne{
        {QStringLiteral("id_order_detail"), idLigneCommande},
        {QStringLiteral("id_order"), idCommande},
        {QStringLiteral("id_product"), idProduit},
        {QStringLiteral("id_product_attribute"), idDeclinaison},
        {QStringLiteral("id_shop"), idShop},
        {QStringLiteral("product_name"), nomProduit},
        {QStringLiteral("product_quantity"), quantite},
        {QStringLiteral("product_quantity_return"), quantiteRetournee},
        {QStringLiteral("product_quantity_refunded"), quantiteRemboursee},
        {QStringLiteral("product_quantity_reinjected"), quantiteReinjectee},
        {QStringLiteral("product_price"), prixProduit},
        {QStringLiteral("reduction_percent"), reductionPourcentage},
        {QStringLiteral("reduction_amount"), reductionMontant},
        {QStringLiteral("reduction_amount_tax_incl"), reductionMontantTtc},
        {QStringLiteral("reduction_amount_tax_excl"), reductionMontantHt},
        {QStringLiteral("group_reduction"), reductionGroupe},
        {QStringLiteral("product_quantity_discount"), remiseQuantite},
        {QStringLiteral("product_ean13"), ecrire(ean13)},
        {QStringLiteral("product_isbn"), ecrire(isbn)},
        {QStringLiteral("product_upc"), ecrire(upc)},
        {QStringLiteral("product_reference"), ecrire(reference)},
        {QStringLiteral("product_supplier_reference"), ecrire(supplierReference)},
        {QStringLiteral("product_weight"), poids},
        {QStringLiteral("id_tax_rules_group"), idTaxRulesGroup},
        {QStringLiteral("tax_computation_method"), methodeCalculTaxe},
        {QStringLiteral("tax_name"), nomTaxe},
        {QStringLiteral("tax_rate"), tauxTaxe},
        {QStringLiteral("ecotax"), ecotax},
        {QStringLiteral("ecotax_tax_rate"), tauxTaxeEcotax},
        {QStringLiteral("discount_quantity_applied"), remiseQuantiteAppliquee},
        {QStringLiteral("download_hash"), ecrire(hashTelechargement)},
        {QStringLiteral("download_nb"), ecrire(nombreTelechargements)},
        {QStringLiteral("download_deadline"), ecrire(dateLimiteTelechargement)},
        {QStringLiteral("total_price_tax_incl"), totalTtc},
        {QStringLiteral("total_price_tax_excl"), totalHt},
        {QStringLiteral("unit_price_tax_incl"), prixUnitaireTtc},
        {QStringLiteral("unit_price_tax_excl"), prixUnitaireHt},
        {QStringLiteral("total_shipping_price_tax_incl"), fraisPortTtc},
        {QStringLiteral("total_shipping_price_tax_excl"), fraisPortHt},
        {QStringLiteral("purchase_supplier_price"), prixAchat},
        {QStringLiteral("original_product_price"), prixOriginal},
        {QStringLiteral("original_wholesale_price"), prixGrosOriginal},
        {QStringLiteral("total_refunded_tax_excl"), totalRembourseHt},
        {QStringLiteral("total_refunded_tax_incl"), totalRembourseTtc},
    };
}

QString LigneCommande::toString() const
{
    // The label holds an accented letter, and QStringLiteral fixes the text at compile time, so
    // this source has to stay in the encoding the compiler expects, or the output is garbled.
    return QStringLiteral("LigneCommande(id: %1, produit: %2, qté: %3)")
        .arg(QString::number(idLigneCommande), nomProduit, QString::number(quantite));
}

// Compares the line's identifiers, product name and quantity, but no price, discount, tax or
// refund. A line whose unit price goes from 10.0 to 12.0 still equals its earlier copy. The
// comparison of orders relies on this operator for each of their lines.
bool operator==(const LigneCommande& a, const LigneCommande& b)
{
    return a.idLigneCommande == b.idLigneCommande && a.idCommande == b.idCommande && a.idProduit == b.idProduit
        && a.nomProduit == b.nomProduit && a.quantite == b.quantite;
}

// Pairs each of the 51 fields with its counterpart in Changements and returns the changed copy.
// Fields that depend on each other are not kept in step: whoever changes one has to pass the
// others in the same call.
Commande Commande::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    Commande r = *this;
    remplacer(r.idCommande, c.idCommande);
    remplacer(r.idShopGroup, c.idShopGroup);
    remplacer(r.idShop, c.idShop);
    remplacer(r.idCarrier, c.idCarrier);
    remplacer(r.idLang, c.idLang);
    remplacer(r.idCustomer, c.idCustomer);
    remplacer(r.idCart, c.idCart);
    remplacer(r.idCurrency, c.idCurrency);
    remplacer(r.idAddressDelivery, c.idAddressDelivery);
    remplacer(r.idAddressInvoice, c.idAddressInvoice);
    // Changing the state identifier leaves statut, the status object set further down, as it was;
    // the two agree only if both are passed.
    remplacer(r.currentState, c.currentState);
    remplacer(r.secureKey, c.secureKey);
    remplacer(r.payment, c.payment);
    remplacer(r.conversionRate, c.conversionRate);
    remplacer(r.moduleName, c.moduleName);
    remplacer(r.recyclable, c.recyclable);
    remplacer(r.gift, c.gift);
    remplacer(r.giftMessage, c.giftMessage);
    remplacer(r.mobileTheme, c.mobileTheme);
    remplacer(r.shippingNumber, c.shippingNumber);
    remplacer(r.totalDiscounts, c.totalDiscounts);
    remplacer(r.totalDiscountsTaxIncl, c.totalDiscountsTaxIncl);
    remplacer(r.totalDiscountsTaxExcl, c.totalDiscountsTaxExcl);
    // Each total is replaced on its own. Passing a new totalPaid does not adjust the amounts with
    // and without tax, nor the amount really paid.
    remplacer(r.totalPaid, c.totalPaid);
    remplacer(r.totalPaidTaxIncl, c.totalPaidTaxIncl);
    remplacer(r.totalPaidTaxExcl, c.totalPaidTaxExcl);
    remplacer(r.totalPaidReal, c.totalPaidReal);
    remplacer(r.totalProducts, c.totalProducts);
    remplacer(r.totalProductsWt, c.totalProductsWt);
    remplacer(r.totalShipping, c.totalShipping);
    remplacer(r.totalShippingTaxIncl, c.totalShippingTaxIncl);
    remplacer(r.totalShippingTaxExcl, c.totalShippingTaxExcl);
    remplacer(r.carrierTaxRate, c.carrierTaxRate);
    remplacer(r.totalWrapping, c.totalWrapping);
    remplacer(r.totalWrappingTaxIncl, c.totalWrappingTaxIncl);
    remplacer(r.totalWrappingTaxExcl, c.totalWrappingTaxExcl);
    remplacer(r.roundMode, c.roundMode);
    remplacer(r.roundType, c.roundType);
    remplacer(r.invoiceNumber, c.invoiceNumber);
    remplacer(r.deliveryNumber, c.deliveryNumber);
    remplacer(r.invoiceDate, c.invoiceDate);
    remplacer(r.deliveryDate, c.deliveryDate);
    remplacer(r.valid, c.valid);
    remplacer(r.dateCreation, c.dateCreation);
    remplacer(r.dateModification, c.dateModification);
    remplacer(r.reference, c.reference);
    remplacer(r.note, c.note);
    // The whole list is replaced, and the order's totals are not recalculated from the new lines.
    remplacer(r.lignes, c.lignes);
    remplacer(r.statut, c.statut);
    // Customer name and currency code are copies that accompany idCustomer and idCurrency. They
    // are not looked up again when those identifiers change.
    remplacer(r.nomClient, c.nomClient);
    remplacer(r.codeDevise, c.codeDevise);
    return r;
}

// Fills an order from the 49 columns that versMap writes. As in the other readers, the
// initialisers must follow the declaration order, and a member left out takes its default value
// silently.
Commande Commande::depuisMap(const VueLigne& ligne)
{
    using namespace lecture;
    // The conversion rate falls back to 1.0, the neutral factor: with 0 a conversion would wipe
    // out every amount. Invoice and delivery numbers are optional, so an order without an invoice
    // differs from one numbered 0. date_add has a reader that supplies a date of its own, while
    // date_upd may stay absent. The lines and the status are not in this row, so they start empty
    // and have to be attached afterwards, for instance through copyWith.
    return Commande{
        .idCommande = colonneEntier(ligne, QStringLiteral("id_order"), 0),
        .idShopGroup = colonneEntier(ligne, QStringLiteral("id_shop_group"), 1),
        .idShop = colonneEntier(ligne, QStringLiteral("id_shop"), 1),
        .idCarrier = colonneEntier(ligne, QStringLiteral("id_carrier"), 0),
        .idLang = colonneEntier(ligne, QStringLiteral("id_lang"), 1),
        .idCustomer = colonneEntier(ligne, QStringLiteral("id_customer"), 0),
        .idCart = colonneEntier(ligne, QStringLiteral("id_cart"), 0),
        .idCurrency = colonneEntier(ligne, QStringLiteral("id_currency"), 1),
        .idAddressDelivery = colonneEntier(ligne, QStringLiteral("id_address_delivery"), 0),
        .idAddressInvoice = colonneEntier(ligne, QStringLiteral("id_address_invoice"), 0),
        .currentState = colonneEntier(ligne, QStringLiteral("current_state"), 0),
        .secureKey = colonneTexteOptionnel(ligne, QStringLiteral("secure_key")),
        .payment = colonneTexte(ligne, QStringLiteral("payment")),
        .conversionRate = colonneReel(ligne, QStringLiteral("conversion_rate"), 1.0),
        .moduleName = colonneTexteOptionnel(ligne, QStringLiteral("module")),
        .recyclable = colonneBooleenShop(ligne, QStringLiteral("recyclable"), false),
        .gift = colonneBooleenShop(ligne, QStringLiteral("gift"), false),
        .giftMessage = colonneTexteOptionnel(ligne, QStringLiteral("gift_message")),
        .mobileTheme = colonneBooleenShop(ligne, QStringLiteral("mobile_theme"), false),
        .shippingNumber = colonneTexteOptionnel(ligne, QStringLiteral("shipping_number")),
        .totalDiscounts = colonneReel(ligne, QStringLiteral("total_discounts")),
        .totalDiscountsTaxIncl = colonneReel(ligne, QStringLiteral("total_discounts_tax_incl")),
        .totalDiscountsTaxExcl = colonneReel(ligne, QStringLiteral("total_discounts_tax_excl")),
        .totalPaid = colonneReel(ligne, QStringLiteral("total_paid")),
        .totalPaidTaxIncl = colonneReel(ligne, QStringLiteral("total_paid_tax_incl")),
        .totalPaidTaxExcl = colonneReel(ligne, QStringLiteral("total_paid_tax_excl")),
        .totalPaidReal = colonneReel(ligne, QStringLiteral("total_paid_real")),
        .totalProducts = colonneReel(ligne, QStringLiteral("total_products")),
        .totalProductsWt = colonneReel(ligne, QStringLiteral("total_products_wt")),
        .totalShipping = colonneReel(ligne, QStringLiteral("total_shipping")),
        .totalShippingTaxIncl = colonneReel(ligne, QStringLiteral("total_shipping_tax_incl")),
        .totalShippingTaxExcl = colonneReel(ligne, QStringLiteral("total_shipping_tax_excl")),
        .carrierTaxRate = colonneReel(ligne, QStringLiteral("carrier_tax_rate")),
        .totalWrapping = colonneReel(ligne, QStringLiteral("total_wrapping")),
        .totalWrappingTaxIncl = colonneReel(ligne, QStringLiteral("total_wrapping_tax_incl")),
        .totalWrappingTaxExcl = colonneReel(ligne, QStringLiteral("total_wrapping_tax_excl")),
        .roundMode = colonneEntier(ligne, QStringLiteral("round_mode"), 2),
        .roundType = colonneEntier(ligne, QStringLiteral("round_type"), 1),
        .invoiceNumber = colonneEntierOptionnel(ligne, QStringLiteral("invoice_number")),
        .deliveryNumber = colonneEntierOptionnel(ligne, QStringLiteral("delivery_number")),
        .invoiceDate = lecture::colonneDateSaufZero(ligne, QStringLiteral("invoice_date")),
        .deliveryDate = lecture::colonneDateSaufZero(ligne, QStringLiteral("delivery_date")),
        .valid = colonneBooleenShop(ligne, QStringLiteral("valid"), false),
        .dateCreation = colonneDateOuMaintenant(ligne, QStringLiteral("date_add")),
        .dateModification = colonneDate(ligne, QStringLiteral("date_upd")),
        .reference = colonneTexteOptionnel(ligne, QStringLiteral("reference")),
        .note = colonneTexteOptionnel(ligne, QStringLiteral("note")),
        .lignes = {},
        .statut = std::nullopt,
        .nomClient = colonneTexteOptionnel(ligne, QStringLiteral("customer_name")),
        .codeDevise = colonneTexteOptionnel(ligne, QStringLiteral("currency_iso_code")),
    };
}

// Writes the 49 columns that depuisMap reads, including the customer name and the currency code,
// which accompany the identifiers of the customer and the currency. lignes and statut are left
// out. An order with lines that is written and read back therefore comes back with an empty list
// and is not equal to the original until its lines are attached again.
Ligne Commande::versMap() const
{
    using lecture::ecrire;
    // dateCreation is written straight from versIso8601 because it is a plain value; the other
    // dates are optional and go through ecrire, as do the flags. Unlike a customer's birthday, the
    // invoice and delivery dates are not cut to their date part here.
    return Ligne{
        {QStringLiteral("id_order"), idCommande},
        {QStringLiteral("id_shop_group"), idShopGroup},
        {QStringLiteral("id_shop"), idShop},
        {QStringLiteral("id_carrier"), idCarrier},
        {QStringLiteral("id_lang"), idLang},
        {QStringLiteral("id_customer"), idCustomer},
        {QStringLiteral("id_cart"), idCart},
        {QStringLiteral("id_currency"), idCurrency},
        {QStringLiteral("id_address_delivery"), idAddressDelivery},
        {QStringLiteral("id_address_invoice"), idAddressInvoice},
        {QStringLiteral("current_state"), currentState},
        {QStringLiteral("secure_key"), ecrire(secureKey)},
        {QStringLiteral("payment"), payment},
        {QStringLiteral("conversion_rate"), conversionRate},
        {QStringLiteral("module"), ecrire(moduleName)},
        {QStringLiteral("recyclable"), ecrire(recyclable)},
        {QStringLiteral("gift"), ecrire(gift)},
        {QStringLiteral("gift_message"), ecrire(giftMessage)},
        {QStringLiteral("mobile_theme"), ecrire(mobileTheme)},
        {QStringLiteral("shipping_number"), ecrire(shippingNumber)},
        {QStringLiteral("total_discounts"), totalDiscounts},
        {QStringLiteral("total_discounts_tax_incl"), totalDiscountsTaxIncl},
        {QStringLiteral("total_discounts_tax_excl"), totalDiscountsTaxExcl},
        {QStringLiteral("total_paid"), totalPaid},
        {QStringLiteral("total_paid_tax_incl"), totalPaidTaxIncl},
        {QStringLiteral("total_paid_tax_excl"), totalPaidTaxExcl},
        {QStringLiteral("total_paid_real"), totalPaidReal},
        {QStringLiteral("total_products"), totalProducts},
        {QStringLiteral("total_products_wt"), totalProductsWt},
        {QStringLiteral("total_shipping"), totalShipping},
        {QStringLiteral("total_shipping_tax_incl"), totalShippingTaxIncl},
        {QStringLiteral("total_shipping_tax_excl"), totalShippingTaxExcl},
        {QStringLiteral("carrier_tax_rate"), carrierTaxRate},
        {QStringLiteral("total_wrapping"), totalWrapping},
        {QStringLiteral("total_wrapping_tax_incl"), totalWrappingTaxIncl},
        {QStringLiteral("total_wrapping_tax_excl"), totalWrappingTaxExcl},
        {QStringLiteral("round_mode"), roundMode},
        {QStringLiteral("round_type"), roundType},
        {QStringLiteral("invoice_number"), ecrire(invoiceNumber)},
        {QStringLiteral("delivery_number"), ecrire(deliveryNumber)},
        {QStringLiteral("invoice_date"), ecrire(invoiceDate)},
        {QStringLiteral("delivery_date"), ecrire(deliveryDate)},
        {QStringLiteral("valid"), ecrire(valid)},
        {QStringLiteral("date_add"), dateCreation.versIso8601()},
        {QStringLiteral("date_upd"), ecrire(dateModification)},
        {QStringLiteral("reference"), ecrire(reference)},
        {QStringLiteral("note"), ecrire(note)},
        {QStringLiteral("customer_name"), ecrire(nomClient)},
        {QStringLiteral("currency_iso_code"), ecrire(codeDevise)},
    };
}

QString Commande::toString() const
{
    // The total shown is totalPaid, not totalPaidReal, so the two can differ for the same order.
    // The reference is optional and goes through texteOuNull to give a string in every case. All
    // four values are filled in one pass, so a "%" sequence in a reference stays as it is.
    return QStringLiteral("Commande(id: %1, ref: %2, client: %3, total: %4)")
        .arg(QString::number(idCommande), lecture::texteOuNull(reference), QString::number(idCustomer),
             lecture::texteReel(totalPaid));
}

// Compares seven fields. The modification date is not among them, unlike in the comparison of
// customers: an order saved again with only a newer date_upd still equals its earlier copy. The
// same holds for a changed note, shipping number or carrier.
bool operator==(const Commande& a, const Commande& b)
{
    // totalPaid is compared exactly, without tolerance: a total computed as 0.1 + 0.2 differs from
    // one read as 0.3. The lines come last, so their element-by-element comparison runs only when
    // the cheaper fields agree. Their order in the list matters.
    return a.idCommande == b.idCommande && a.idCustomer == b.idCustomer && a.currentState == b.currentState
        && a.totalPaid == b.totalPaid && a.dateCreation == b.dateCreation && a.reference == b.reference
        && a.lignes == b.lignes;
}

size_t qHash(const StatutCommande& v, size_t graine) noexcept
{
    // rgba() packs the colour into one number with 8 bits per channel. Equal colours give the same
    // number, as a hash needs; colours that differ only in their specification may share it, and
    // operator== then tells them apart.
    return qHashMulti(graine, v.idStatutCommande, v.nom, v.couleur.rgba());
}

size_t qHash(const LigneCommande& v, size_t graine) noexcept
{
    // These are the five fields of the line's operator==. Adding a price here alone would give
    // equal lines different hashes, and lookups in a QHash or QSet would miss entries.
    return qHashMulti(graine, v.idLigneCommande, v.idCommande, v.idProduit, v.nomProduit, v.quantite);
}

// Uses the seven fields of the order's operator==, and hashes the list through the qHash of
// LigneCommande. A new state or total gives a different key, so an entry stored under the old
// order is not found with the changed copy.
size_t qHash(const Commande& v, size_t graine) noexcept
{
    // Qt hashes 0.0 and -0.0 to the same value, which matters because operator== treats those
    // totals as equal. The optional reference is first reduced to a hash by hachage::optionnel,
    // with the same seed as the rest.
    return qHashMulti(graine, v.idCommande, v.idCustomer, v.currentState, v.totalPaid, v.dateCreation,
                      hachage::optionnel(v.reference, graine), v.lignes);
}
