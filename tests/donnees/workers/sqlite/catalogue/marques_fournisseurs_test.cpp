// The brand and supplier caches and the supplier address cache on the real schema.
#include "donnees/workers/sqlite/catalogue/fixture_worker_cache.h"
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"
#include "donnees/workers/sqlite/worker_fournisseur_sqlite.h"
#include "donnees/workers/sqlite/worker_marque_sqlite.h"

namespace {

using tests::attendre;

// Builds a brand whose dates and active flag are fixed, so a test can compare a whole object read
// back with one built the same way. `description` stays unset here; a test that expects the reader
// to fill it must set it on its expected object.
Marque marque(qint64 id, const QString& nom, QList<MarqueLangue> langues = {})
{
    Marque m;
    m.idMarque = id;
    m.nom = nom;
    m.active = true;
    m.dateCreation = DateHeure::local(2024, 2, 3, 4, 5, 6);
    m.dateModification = DateHeure::local(2024, 3, 4, 5, 6, 7);
    m.langues = langues;
    return m;
}

// Derives the short description and title from the language number, for example "court 2" and
// "titre 2" for language 2. Comparing whole objects therefore also shows whether a text came back
// under the wrong language.
MarqueLangue texteMarque(qint64 id, qint64 langue, const QString& description)
{
    MarqueLangue t;
    t.idMarque = id;
    t.idLangue = langue;
    t.description = description;
    t.descriptionCourte = QStringLiteral("court %1").arg(langue);
    t.metaTitre = QStringLiteral("titre %1").arg(langue);
    return t;
}

Fournisseur fournisseur(qint64 id, const QString& nom)
{
    Fournisseur f;
    f.idFournisseur = id;
    f.nom = nom;
    f.active = true;
    f.dateCreation = DateHeure::local(2024, 2, 3, 4, 5, 6);
    return f;
}

// The keywords carry the language too ("mots 2"), which lets a later test see that editing one
// column left its neighbours alone.
FournisseurLangue texteFournisseur(qint64 id, qint64 langue, const QString& description)
{
    FournisseurLangue t;
    t.idFournisseur = id;
    t.idLangue = langue;
    t.description = description;
    t.metaTitre = QStringLiteral("titre %1").arg(langue);
    t.metaMotsCles = QStringLiteral("mots %1").arg(langue);
    return t;
}

// An `idFournisseur` of 0 stands for an address without supplier, and a nonzero `idClient` ties it
// to a customer. City "Lyon", country 8 and the unset phone are repeated as literals in the
// contact field test, so changing them here breaks that expectation.
Adresse adresse(qint64 id, qint64 idFournisseur, qint64 idClient = 0, bool supprimee = false)
{
    Adresse a;
    a.idAdresse = id;
    a.idSupplier = idFournisseur;
    a.idCustomer = idClient;
    a.idCountry = 8;
    a.alias = QStringLiteral("Siège");
    a.lastname = QStringLiteral("Dupont");
    a.firstname = QStringLiteral("Anne");
    a.address1 = QStringLiteral("1 rue %1").arg(id);
    a.city = QStringLiteral("Lyon");
    a.postcode = QStringLiteral("69001");
    a.dateAdd = DateHeure::local(2024, 1, 1, 8, 0, 0);
    a.dateUpd = DateHeure::local(2024, 1, 2, 8, 0, 0);
    a.active = true;
    a.deleted = supprimee;
    return a;
}

// Takes a pointer to member, so one helper serves brands, suppliers and addresses. The order of
// the input is kept, which makes a comparison of the result a check of the sort order as well.
template <typename E, typename F>
QList<qint64> ids(const QList<E>& entites, F id)
{
    QList<qint64> resultat;
    for (const auto& e : entites)
        resultat.append(e.*id);
    return resultat;
}

using CacheMarquesTest = tests::WorkerCacheTest<WorkerMarqueSqlite>;
using CacheFournisseursTest = tests::WorkerCacheTest<WorkerFournisseurSqlite>;
using CacheAdressesTest = tests::WorkerCacheTest<WorkerAdresseSqlite>;

TEST_F(CacheMarquesTest, MinimalRowsOnlyFillMissingIdsAndMarkTheCacheIncomplete)
{
    // An empty table counts as complete, because no stored row is marked incomplete.
    EXPECT_TRUE(attendre(worker->ontToutesMarquesCompletes()));

    attendre(worker->sauvegarderMarquesMinimales({Ligne{{"id_manufacturer", qint64(5)}, {"name", "Acme"}}}));
    // The whole row is compared, so this also fixes the defaults of a minimal row: empty texts for
    // the dates, active at 1 and `is_complete` at 0. A new column in the table would have to be
    // added here.
    EXPECT_EQ(requete("SELECT * FROM ps_manufacturer").first(),
              (Ligne{{"id_manufacturer", 5}, {"name", "Acme"}, {"date_add", ""}, {"date_upd", ""}, {"active", 1},
                     {"is_complete", 0}}));
    EXPECT_FALSE(attendre(worker->ontToutesMarquesCompletes()));

    // A full save under the same id upgrades the minimal row: the name is replaced and the row no
    // longer counts as incomplete.
    attendre(worker->sauvegarderMarques({marque(5, "Acme Corp")}));
    EXPECT_TRUE(attendre(worker->ontToutesMarquesCompletes()));

    // A stored row, complete or minimal, is never touched; a record without a name stops the
    // save there, keeping what came before and failing nothing.
    attendre(worker->sauvegarderMarquesMinimales({Ligne{{"id_manufacturer", qint64(5)}, {"name", "Autre"}},
                                                  Ligne{{"id_manufacturer", qint64(6)}, {"name", "Beta"}},
                                                  Ligne{{"id_manufacturer", qint64(7)}},
                                                  Ligne{{"id_manufacturer", qint64(8)}, {"name", "Gamma"}}}));
    // Id 5 keeps "Acme Corp" and its complete mark, id 6 is inserted as incomplete, id 7 has no
    // name and ends the loop, so id 8 is not reached although it is valid.
    EXPECT_EQ(colonne("SELECT name || ':' || is_complete FROM ps_manufacturer ORDER BY id_manufacturer"),
              (QVariantList{"Acme Corp:1", "Beta:0"}));
    EXPECT_EQ(messagesJournal().size(), 1);
    EXPECT_EQ(attendre(worker->compterMarques()), 2);

    // A state that cannot be read counts as incomplete and is reported as a warning.
    executer("DROP TABLE ps_manufacturer");
    EXPECT_FALSE(attendre(worker->ontToutesMarquesCompletes()));
    EXPECT_EQ(messagesJournal(NiveauDebug::avertissement).size(), 1);
}

TEST_F(CacheMarquesTest, ListAndSingleReadsCarryTranslationsAndShops)
{
    Marque sansDate = marque(3, "Zeta", {texteMarque(3, 2, "deux")});
    // A missing date is stored as an empty text and must come back as no value, not as an invalid
    // date.
    sansDate.dateModification.reset();
    attendre(worker->sauvegarderMarques({marque(1, "Beta"), marque(2, "Alpha"), sansDate}));
    attendre(worker->sauvegarderTraductionsMarques({texteMarque(1, 2, "B2"), texteMarque(1, 1, "B1"), texteMarque(3, 2, "Z2")}));

    const auto liste = attendre(worker->lireMarques());
    // Brands come back sorted by name (Alpha, Beta, Zeta), not by id or by order of saving. The
    // indexes used below depend on it: `liste[1]` is brand 1 and `liste[2]` is brand 3.
    ASSERT_EQ(ids(liste, &Marque::idMarque), (QList<qint64>{2, 1, 3}));
    EXPECT_EQ(liste[1].description, QStringLiteral("B1"));
    // The texts were saved with language 2 first, so the reader has to sort them by language for
    // this to hold.
    EXPECT_EQ(liste[1].langues, (QList<MarqueLangue>{texteMarque(1, 1, "B1"), texteMarque(1, 2, "B2")}));
    EXPECT_EQ(liste[2].description, std::nullopt);   // no language-1 text
    EXPECT_EQ(liste[2].langues.size(), 1);
    EXPECT_EQ(liste[2].dateModification, std::nullopt);
    EXPECT_EQ(colonne("SELECT date_upd FROM ps_manufacturer WHERE id_manufacturer = 3"), (QVariantList{""}));
    // The first argument picks the language that fills `description`; without it the language 1
    // text was used above.
    EXPECT_EQ(attendre(worker->lireMarques(2))[1].description, QStringLiteral("B2"));

    Marque attendue = marque(1, "Beta", {texteMarque(1, 1, "B1"), texteMarque(1, 2, "B2")});
    attendue.description = QStringLiteral("B1");
    attendue.shopIds = {2};
    attendre(worker->sauvegarderAssociationsShop({Ligne{{"id_manufacturer", 1}, {"id_shop", 2}}}));
    EXPECT_EQ(attendre(worker->lireMarqueParId(1)), attendue);
    // The single read differs from the list here: a brand without a text gets an empty
    // description, whereas the list leaves it without a value. Callers that test for a value see
    // the two reads behave differently.
    EXPECT_EQ(attendre(worker->lireMarqueParId(2))->description, QStringLiteral(""));
    EXPECT_FALSE(attendre(worker->lireMarqueParId(9)).has_value());

    // Filtered by shop once links exist.
    EXPECT_EQ(ids(attendre(worker->lireMarques(1, 2)), &Marque::idMarque), (QList<qint64>{1}));
    // Shop 0 means no filter, so brands without any link are listed again.
    EXPECT_EQ(ids(attendre(worker->lireMarques(1, 0)), &Marque::idMarque), (QList<qint64>{2, 1, 3}));
}

TEST_F(CacheMarquesTest, SynchronisationAndLinkReplacement)
{
    attendre(worker->sauvegarderMarques({marque(1, "A"), marque(2, "B")}));
    attendre(worker->sauvegarderTraductionsMarques({texteMarque(2, 1, "b")}));
    attendre(worker->synchroniserToutesAssociationsShop({Ligne{{"id_manufacturer", 2}, {"id_shop", 1}}}));
    EXPECT_EQ(messagesJournal(NiveauDebug::debug).last(), "💾 1 association(s) marque-boutique synchronisée(s)");

    // The two lists are the complete new state: brand 2 and its text are absent from them and are
    // deleted. The link table is not part of this call, so the link of brand 2 to shop 1 outlives
    // its brand.
    attendre(worker->synchroniserMarques({marque(1, "A")}, {texteMarque(1, 1, "a")}));
    EXPECT_EQ(colonne("SELECT id_manufacturer FROM ps_manufacturer"), (QVariantList{1}));
    EXPECT_EQ(colonne("SELECT id_manufacturer FROM ps_manufacturer_lang"), (QVariantList{1}));
    EXPECT_EQ(compter("ps_manufacturer_shop"), 1);

    // Empty lists are taken literally and clear both tables; they do not mean that there is
    // nothing to do.
    attendre(worker->synchroniserMarques({}, {}));
    EXPECT_EQ(compter("ps_manufacturer") + compter("ps_manufacturer_lang"), 0);
    EXPECT_EQ(compter("ps_manufacturer_shop"), 1);

    // The complete link set replaces the table, even when empty; a failure keeps it.
    attendre(worker->synchroniserToutesAssociationsShop({Ligne{{"id_manufacturer", 4}, {"id_shop", 1}}, Ligne{{"id_shop", 2}}}));
    EXPECT_EQ(compter("ps_manufacturer_shop"), 1);
    // The default call leaves out debug entries, otherwise the synchronisation message checked
    // earlier would be counted too.
    ASSERT_EQ(messagesJournal().size(), 1);
    EXPECT_TRUE(messagesJournal().last().contains("manufacturer_shop: "));
    attendre(worker->synchroniserToutesAssociationsShop({}));
    EXPECT_EQ(compter("ps_manufacturer_shop"), 0);
}

TEST_F(CacheMarquesTest, EditsConvertTheActiveFlagAndCheckColumns)
{
    attendre(worker->sauvegarderMarques({marque(1, "A")}));
    // Only true, the integer 1, the text "1" and "true" in any letter case give 1. The type
    // matters: the double 1.0 prints as "1" yet gives 0, so converting every value to text first
    // would break this table. No trimming is done either, as " 1" shows.
    const struct {
        QVariant valeur;
        int attendu;
    } cas[] = {{true, 1}, {1, 1}, {"1", 1}, {"TrUe", 1}, {false, 0}, {2, 0}, {" 1", 0}, {"oui", 0}, {1.0, 0}, {QVariant(), 0}};
    for (const auto& c : cas) {
        attendre(worker->modifierChampMarque(1, "active", c.valeur));
        EXPECT_EQ(colonne("SELECT active FROM ps_manufacturer"), (QVariantList{c.attendu})) << c.valeur.toString().toStdString();
    }
    attendre(worker->modifierChampMarque(1, "name", "Nouveau"));
    EXPECT_EQ(colonne("SELECT name FROM ps_manufacturer"), (QVariantList{"Nouveau"}));
    // Brand edits take the real column name: "name" works, while the field name "nom" is refused.
    // Supplier edits, tested further down, take field names instead.
    EXPECT_THROW(attendre(worker->modifierChampMarque(1, "nom", "x")), ErreurSimple);
    EXPECT_THROW(attendre(worker->modifierChampMarque(1, "id_manufacturer", 2)), ErreurSimple) << "a key column";
    EXPECT_EQ(colonne("SELECT id_manufacturer FROM ps_manufacturer"), (QVariantList{1}));

    // The language comes before the brand id, as the row below shows: `id_lang` 3,
    // `id_manufacturer` 1. Swapping these two integers would still compile. No text exists yet, so
    // the edit creates the row and fills the other columns with empty texts.
    attendre(worker->modifierChampTraductionMarque(3, 1, "short_description", "court"));
    EXPECT_EQ(requete("SELECT * FROM ps_manufacturer_lang").first(),
              (Ligne{{"id_manufacturer", 1}, {"id_lang", 3}, {"description", ""}, {"short_description", "court"},
                     {"meta_title", ""}, {"meta_keywords", ""}, {"meta_description", ""}}));
    // A name that is not exactly a column is refused, and the row count checked below shows that
    // no row for language 4 was left behind.
    EXPECT_THROW(attendre(worker->modifierChampTraductionMarque(4, 1, "id_lang = 9 --", "x")), ErreurSimple);
    EXPECT_THROW(attendre(worker->modifierChampTraductionMarque(3, 1, "id_lang", "9")), ErreurSimple) << "a key column";
    EXPECT_EQ(compter("ps_manufacturer_lang"), 1);

    attendre(worker->modifierShopIdsMarque(1, {1, 2}));
    // Shop 3 given twice makes the save fail. The old links 1 and 2 must survive, so removing them
    // and inserting the new ones has to succeed or be undone as a whole.
    EXPECT_ANY_THROW(attendre(worker->modifierShopIdsMarque(1, {3, 3})));
    EXPECT_EQ(colonne("SELECT id_shop FROM ps_manufacturer_shop ORDER BY 1"), (QVariantList{1, 2}));
}

TEST_F(CacheMarquesTest, DeletingABrandTakesItsTranslationsAndLinks)
{
    attendre(worker->sauvegarderMarques({marque(1, "A"), marque(2, "B")}));
    attendre(worker->sauvegarderTraductionsMarques({texteMarque(1, 1, "a"), texteMarque(2, 1, "b")}));
    attendre(worker->sauvegarderAssociationsShop({Ligne{{"id_manufacturer", 1}, {"id_shop", 1}},
                                                  Ligne{{"id_manufacturer", 2}, {"id_shop", 1}}}));

    // An empty list deletes nothing. If it were read as "all", brand 2 would be missing from the
    // three tables checked below.
    attendre(worker->supprimerMarques({}));
    attendre(worker->supprimerMarques({1}));
    for (const char* table : {"ps_manufacturer", "ps_manufacturer_lang", "ps_manufacturer_shop"})
        EXPECT_EQ(colonne(QStringLiteral("SELECT id_manufacturer FROM %1").arg(table)), (QVariantList{2})) << table;

    // A brand created again under the same id does not inherit old texts.
    attendre(worker->sauvegarderMarques({marque(1, "A")}));
    EXPECT_TRUE(attendre(worker->lireMarqueParId(1))->langues.isEmpty());

    attendre(worker->viderTout());
    for (const char* table : {"ps_manufacturer", "ps_manufacturer_lang", "ps_manufacturer_shop"})
        EXPECT_EQ(compter(table), 0) << table;
}

TEST_F(CacheFournisseursTest, ReadsAttachLiveSupplierAddresses)
{
    attendre(worker->sauvegarderFournisseurs({fournisseur(1, "Bois"), fournisseur(2, "Acier")}));
    attendre(worker->sauvegarderTraductionsFournisseurs({texteFournisseur(1, 2, "deux"), texteFournisseur(1, 1, "un")}));
    // A second worker on the same database stores the addresses, since the supplier worker under
    // test reads them from the shared table.
    WorkerAdresseSqlite adresses(base);
    // Of these four, supplier 1 gets 10 and 14: 11 is marked deleted and 13 belongs to no
    // supplier.
    attendre(adresses.sauvegarderAdresses(
        {adresse(10, 1), adresse(11, 1, 0, true), adresse(13, 0), adresse(14, 1)}));

    const auto liste = attendre(worker->lireFournisseurs());
    ASSERT_EQ(ids(liste, &Fournisseur::idFournisseur), (QList<qint64>{2, 1}));
    EXPECT_TRUE(liste[0].adresses.isEmpty());
    EXPECT_EQ(ids(liste[1].adresses, &Adresse::idAdresse).size(), 2);
    EXPECT_EQ(liste[1].langues, (QList<FournisseurLangue>{texteFournisseur(1, 1, "un"), texteFournisseur(1, 2, "deux")}));

    const auto parId = attendre(worker->lireFournisseurParId(1));
    ASSERT_TRUE(parId.has_value());
    EXPECT_EQ(parId->adresses, (QList<Adresse>{adresse(10, 1), adresse(14, 1)}));
    EXPECT_EQ(parId->description, QStringLiteral("un"));
    EXPECT_EQ(attendre(worker->compterFournisseurs()), 2);
}

TEST_F(CacheFournisseursTest, ContactFieldsGoIntoTheSupplierAddresses)
{
    attendre(worker->sauvegarderFournisseurs({fournisseur(1, "Bois"), fournisseur(2, "Acier")}));

    // Supplier 1 has no address yet, so setting its city creates one. The checks below fix what
    // the new row holds: a set alias, "-" for names and street, and no value at all, rather than
    // an empty text, for phone and postcode.
    attendre(worker->modifierFournisseurParChamp(1, "ville", "Nantes"));
    const auto creee = requete("SELECT * FROM ps_address WHERE id_supplier = 1");
    ASSERT_EQ(creee.size(), 1);
    // This reference points into `creee`, which must stay alive as long as `a` is used.
    const Ligne& a = creee.first();
    EXPECT_EQ(a.valeur("alias").toString(), "Fournisseur");
    for (const char* tiret : {"lastname", "firstname", "address1"})
        EXPECT_EQ(a.valeur(tiret).toString(), "-") << tiret;
    EXPECT_EQ(a.valeur("city").toString(), "Nantes");
    EXPECT_FALSE(a.valeur("phone").isValid());
    EXPECT_FALSE(a.valeur("postcode").isValid());
    EXPECT_EQ(a.valeur("id_country").toLongLong(), 0);
    EXPECT_EQ(a.valeur("active").toLongLong(), 1);
    // The creation date is only checked to be readable, not compared with a fixed value.
    EXPECT_TRUE(DateHeure::lire(a.valeur("date_add").toString()).has_value());

    // Every live address of the supplier gets the value; a country that is no number is 0.
    WorkerAdresseSqlite adresses(base);
    attendre(adresses.sauvegarderAdresses({adresse(20, 2), adresse(21, 2), adresse(22, 2, 0, true)}));
    attendre(worker->modifierFournisseurParChamp(2, "ville", "Brest"));
    attendre(worker->modifierFournisseurParChamp(2, "pays", "France"));
    attendre(worker->modifierFournisseurParChamp(2, "telephone", "0102"));
    // COALESCE is needed because joining NULL to a text gives NULL in SQLite, which would hide the
    // whole line for address 22. That address is marked deleted and keeps its original "Lyon" and
    // 8.
    EXPECT_EQ(colonne("SELECT city || '|' || id_country || '|' || COALESCE(phone, '') FROM ps_address WHERE id_supplier = 2 "
                      "ORDER BY id_address"),
              (QVariantList{"Brest|0|0102", "Brest|0|0102", "Lyon|8|"}));

    // These two keys go to the supplier row itself, and the text "false" is stored as 0.
    attendre(worker->modifierFournisseurParChamp(2, "nom", "Fer"));
    attendre(worker->modifierFournisseurParChamp(2, "active", "false"));
    EXPECT_EQ(colonne("SELECT name || '|' || active FROM ps_supplier WHERE id_supplier = 2"), (QVariantList{"Fer|0"}));
}

TEST_F(CacheFournisseursTest, TranslatedFieldsChangeOneColumnAndUnknownKeysFail)
{
    attendre(worker->sauvegarderFournisseurs({fournisseur(1, "Bois")}));
    attendre(worker->sauvegarderTraductionsFournisseurs({texteFournisseur(1, 2, "deux")}));

    attendre(worker->modifierFournisseurParChamp(1, "description", "nouveau", 2));
    // Without a language argument the edit leaves language 2 alone and creates another row that
    // sorts before it. Its other columns must be empty texts, since a NULL would make the joined
    // line NULL.
    attendre(worker->modifierFournisseurParChamp(1, "metaTitre", "titre un"));
    EXPECT_EQ(colonne("SELECT description || '|' || meta_title || '|' || meta_keywords FROM ps_supplier_lang "
                      "ORDER BY id_lang"),
              (QVariantList{"|titre un|", "nouveau|titre 2|mots 2"}));

    // A try block is used instead of EXPECT_THROW because the message is checked too. Expected
    // texts go through `traduire`, so rewording a translation does not break the test.
    try {
        attendre(worker->modifierFournisseurParChamp(1, "email", "x@y.z"));
        FAIL() << "an unknown key must fail";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), traduire("erreurs.champ_non_supporte", {{"champ", "email"}}));
    }
    // The error is journalled as well as thrown, with the original message placed inside the
    // general one.
    EXPECT_EQ(messagesJournal().last(),
              traduire("workers.erreur_modification_champ",
                       {{"champ", "email"}, {"erreur", traduire("erreurs.champ_non_supporte", {{"champ", "email"}})}}));
}

TEST_F(CacheFournisseursTest, SupplierTwinDifferences)
{
    // An empty complete link set changes nothing for suppliers.
    attendre(worker->synchroniserSupplierShop({Ligne{{"id_supplier", 1}, {"id_shop", 1}}}));
    // The same empty set clears the table for brands, so the two workers cannot share this code
    // path unchanged.
    attendre(worker->synchroniserSupplierShop({}));
    EXPECT_EQ(compter("ps_supplier_shop"), 1);
    EXPECT_TRUE(messagesJournal(NiveauDebug::debug).isEmpty());

    attendre(worker->sauvegarderFournisseursMinimales({Ligne{{"id_supplier", qint64(3)}, {"name", "Min"}}}));
    EXPECT_FALSE(attendre(worker->ontTousFournisseursComplets()));
    attendre(worker->sauvegarderTraductionsFournisseurs({texteFournisseur(3, 1, "t")}));
    attendre(worker->supprimerFournisseurs({3}));
    // The one row left is the link of supplier 1 made above; supplier 3 and its text are both
    // gone.
    EXPECT_EQ(compter("ps_supplier") + compter("ps_supplier_lang") + compter("ps_supplier_shop"), 1);

    // A failed translation save is logged here, then passed on.
    executer("DROP TABLE ps_supplier_lang");
    EXPECT_ANY_THROW(attendre(worker->sauvegarderTraductionsFournisseurs({texteFournisseur(3, 1, "t")})));
    EXPECT_EQ(messagesJournal().size(), 1);
}

TEST_F(CacheAdressesTest, OnlyLiveSupplierAddressesAreReadCountedOrSynchronised)
{
    attendre(worker->sauvegarderAdresses({adresse(1, 4), adresse(2, 3), adresse(3, 3, 0, true), adresse(4, 0),
                                          adresse(5, 3, 9)}));
    // Address 5 has a supplier but also customer 9, so it is left out like the deleted 3 and the
    // unattached 4. Address 2 comes first because its supplier 3 precedes supplier 4; the order
    // does not follow the address id.
    EXPECT_EQ(ids(attendre(worker->lireAdresses()), &Adresse::idAdresse), (QList<qint64>{2, 1}));
    EXPECT_EQ(attendre(worker->compterAdresses()), 2);

    // A saved address replaces the whole stored row.
    Adresse changee = adresse(2, 3);
    changee.city = QStringLiteral("Paris");
    // An unset field must erase the stored "69001"; an update that skipped missing values would
    // fail the comparison below.
    changee.postcode.reset();
    attendre(worker->sauvegarderAdresses({changee}));
    EXPECT_EQ(attendre(worker->lireAdresses()).first(), changee);

    // The deleted address 3 stays while listed; rows of customers or of no supplier always stay.
    attendre(worker->synchroniserAdresses({adresse(2, 3), adresse(3, 3, 0, true)}));
    EXPECT_EQ(colonne("SELECT id_address FROM ps_address ORDER BY 1"), (QVariantList{2, 3, 4, 5}));
    // With an empty list address 3 goes as well, so being marked deleted does not protect a row.
    // Addresses 4 and 5 remain but are not counted below.
    attendre(worker->synchroniserAdresses({}));
    EXPECT_EQ(colonne("SELECT id_address FROM ps_address ORDER BY 1"), (QVariantList{4, 5}));
    EXPECT_EQ(attendre(worker->compterAdresses()), 0);

    // Unlike a synchronisation, this also removes the customer's address and the one without
    // supplier.
    attendre(worker->viderTout());
    EXPECT_EQ(compter("ps_address"), 0);
}

} // namespace
