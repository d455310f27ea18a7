// The brand, supplier and supplier-address workers on the shop's real schema (no
// `meta_keywords` in the brand and supplier language tables) and on an older one (with it).
#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/worker_adresse_mysql.h"
#include "donnees/workers/mysql/worker_fournisseur_mysql.h"
#include "donnees/workers/mysql/worker_marque_mysql.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

namespace {

// Runs the brand, supplier and address workers against a real base and checks both the rows they
// leave and the statements they log. Tests seed rows through base(), act through workers built on
// connexion(), then read the tables back or filter the journal. SetUp opens the connection and
// empties the journal first, so statement counts start from zero. Two fixtures share these helpers
// and differ only in the schema, with or without `meta_keywords`. Many expectations rest on ids
// given by auto-increment, so the order of the seeding inserts matters.
const QString prefixeMf = QStringLiteral("ps_");
// Must match the start of the workers' statement log exactly. If it drifted, requetes() would
// return nothing, and the checks that expect no statement would pass without testing anything.
const QString marqueurRequeteMf = QStringLiteral("🔍 SQL : ");

// Gives both date columns the same value. The reading test expects the default back as local time,
// 2024-03-04 05:06:07, with no shift.
Ligne datesMf(const QString& quand = QStringLiteral("2024-03-04 05:06:07"))
{
    return {{QStringLiteral("date_add"), quand}, {QStringLiteral("date_upd"), quand}};
}

// The row is taken by value, so the caller's own is left alone and the two date columns are added
// to the copy.
Ligne avecDatesMf(Ligne ligne)
{
    for (const auto& [c, v] : datesMf())
        ligne.inserer(c, v);
    return ligne;
}

// Each field gets its own suffix, so two swapped columns show up in a comparison: "fr" gives "fr
// desc", "fr court", "fr titre", "fr mots" and "fr meta".
MarqueLangue langueMarqueMf(qint64 id, qint64 langue, const QString& texte)
{
    MarqueLangue l;
    l.idMarque = id;
    l.idLangue = langue;
    l.description = texte + QStringLiteral(" desc");
    l.descriptionCourte = texte + QStringLiteral(" court");
    l.metaTitre = texte + QStringLiteral(" titre");
    l.metaMotsCles = texte + QStringLiteral(" mots");
    l.metaDescription = texte + QStringLiteral(" meta");
    return l;
}

// Same scheme as for brands, but suppliers have no short description. Their translation rows
// therefore hold six values where those of brands hold seven.
FournisseurLangue langueFournisseurMf(qint64 id, qint64 langue, const QString& texte)
{
    FournisseurLangue l;
    l.idFournisseur = id;
    l.idLangue = langue;
    l.description = texte + QStringLiteral(" desc");
    l.metaTitre = texte + QStringLiteral(" titre");
    l.metaMotsCles = texte + QStringLiteral(" mots");
    l.metaDescription = texte + QStringLiteral(" meta");
    return l;
}

// An address row of supplier `fournisseur` (0: none), of customer `client` (0: none).
Ligne adresseMf(qint64 fournisseur, qint64 client, bool supprimee, const QString& ville)
{
    return avecDatesMf({{QStringLiteral("id_country"), 8},
                        {QStringLiteral("id_supplier"), fournisseur},
                        {QStringLiteral("id_customer"), client},
                        {QStringLiteral("alias"), QStringLiteral("Siège")},
                        {QStringLiteral("lastname"), QStringLiteral("Durand")},
                        {QStringLiteral("firstname"), QStringLiteral("Léa")},
                        {QStringLiteral("address1"), QStringLiteral("1 rue Haute")},
                        {QStringLiteral("city"), ville},
                        {QStringLiteral("postcode"), QStringLiteral("75001")},
                        {QStringLiteral("phone"), QStringLiteral("0102030405")},
                        {QStringLiteral("deleted"), supprimee ? 1 : 0}});
}

// Inherits the parent's constructors so that a derived fixture can choose the schema. The two
// worker builders are public because the case tables call them through a reference to this class,
// and a derived test class may not reach protected members that way.
class BaseMarquesFournisseursMysql : public tests::TestMysql {
protected:
    using tests::TestMysql::TestMysql;

    void SetUp() override
    {
        TestMysql::SetUp();
        if (HasFatalFailure())
            return;
        // Opening the connection here puts whatever it logs before the journal is emptied.
        // Otherwise the tests that expect an exact number of statements, or an empty journal,
        // could count the opening too.
        connexion();
        viderJournal();
    }

public:
    // Fresh workers, as the services build them for each operation.
    WorkerMarqueMysql marques() { return WorkerMarqueMysql(connexion(), prefixeMf, debug()); }
    WorkerFournisseurMysql fournisseurs() { return WorkerFournisseurMysql(connexion(), prefixeMf, debug()); }

protected:

    // The logged statements, without the log's own wording.
    QStringList requetes() const
    {
        // The marker is cut off but the rest of the entry is kept whole, including the bound
        // values at its end, which the update test compares.
        QStringList lignes;
        for (const MessageDebug& m : messages()) {
            if (m.message.startsWith(marqueurRequeteMf))
                lignes.append(m.message.mid(marqueurRequeteMf.size()));
        }
        return lignes;
    }

    // Returns the first column of the first row. When no row matches it returns a marker text, so
    // a missing row cannot be mistaken for a NULL, a zero or an empty string.
    QVariant valeur(const QString& sql, const QVariantList& valeurs = {})
    {
        const QList<Ligne> lignes = base().lire(sql, valeurs);
        return lignes.isEmpty() ? QVariant(QStringLiteral("<aucune ligne>")) : lignes.first().entrees().first().second;
    }

    // A row count of each table of the twins and of the address table.
    QList<qint64> comptes()
    {
        // The counts come in a fixed table order, so two snapshots compare as lists. They reveal
        // added or removed rows, not rows whose content changed.
        QList<qint64> n;
        for (const char* table : {"manufacturer", "manufacturer_lang", "manufacturer_shop", "supplier", "supplier_lang",
                                  "supplier_shop", "address"})
            n.append(base().compter(QString::fromLatin1(table)));
        return n;
    }

    // Brands "Zeta" (1, off, linked to no shop, no translation) and "Alpha" (2, on, shops 2 and
    // 1, languages 2 then 1).
    void insererMarques()
    {
        // The ids are not given: Zeta gets 1 and Alpha 2 because the table starts empty and the
        // inserts run in this order. The names go in reverse alphabetical order, so a reading
        // sorted by name differs from one sorted by id.
        base().inserer(QStringLiteral("manufacturer"), avecDatesMf({{QStringLiteral("name"), QStringLiteral("Zeta")},
                                                                    {QStringLiteral("active"), 0}}));
        base().inserer(QStringLiteral("manufacturer"), avecDatesMf({{QStringLiteral("name"), QStringLiteral("Alpha")},
                                                                    {QStringLiteral("active"), 1}}));
        // Shop 2 goes in before shop 1, and language 2 before language 1 below, so that the sorted
        // lists the tests expect cannot come from insertion order alone.
        for (qint64 shop : {2, 1})
            base().inserer(QStringLiteral("manufacturer_shop"),
                           {{QStringLiteral("id_manufacturer"), 2}, {QStringLiteral("id_shop"), shop}});
        // The texts hold accented UTF-8 characters, hence fromUtf8. The keywords and meta
        // description are not given, and on the older schema the keywords are then read as NULL.
        for (const auto& [langue, texte] : {std::pair{2, "Anglais"}, std::pair{1, "Français"}})
            base().inserer(QStringLiteral("manufacturer_lang"),
                           {{QStringLiteral("id_manufacturer"), 2}, {QStringLiteral("id_lang"), langue},
                            {QStringLiteral("description"), QString::fromUtf8(texte)},
                            {QStringLiteral("short_description"), QStringLiteral("court")},
                            {QStringLiteral("meta_title"), QStringLiteral("titre")}});
    }

    // Suppliers "Nord" (1, shop 1, a live address, a deleted one and one of a customer) and
    // "Est" (2, no shop, a live address); language 1 for Nord.
    void insererFournisseurs()
    {
        // As for the brands, the ids follow the insert order: Nord is 1 and Est is 2, and the
        // addresses below number from 1 to 5. Tests name these ids directly, so a new row belongs
        // at the end.
        base().inserer(QStringLiteral("supplier"), avecDatesMf({{QStringLiteral("name"), QStringLiteral("Nord")},
                                                                {QStringLiteral("active"), 1}}));
        base().inserer(QStringLiteral("supplier"), avecDatesMf({{QStringLiteral("name"), QStringLiteral("Est")},
                                                                {QStringLiteral("active"), 0}}));
        base().inserer(QStringLiteral("supplier_shop"), {{QStringLiteral("id_supplier"), 1}, {QStringLiteral("id_shop"), 1}});
        base().inserer(QStringLiteral("supplier_lang"),
                       {{QStringLiteral("id_supplier"), 1}, {QStringLiteral("id_lang"), 1},
                        {QStringLiteral("description"), QStringLiteral("Grossiste")}});
        // The addresses differ in who owns them and whether they are deleted. Supplier 1 has a
        // plain one, a deleted one and one that also belongs to customer 9; supplier 2 has a plain
        // one; the last has a customer but no supplier.
        base().inserer(QStringLiteral("address"), adresseMf(1, 0, false, QStringLiteral("Lille")));    // 1
        base().inserer(QStringLiteral("address"), adresseMf(1, 0, true, QStringLiteral("Arras")));     // 2
        base().inserer(QStringLiteral("address"), adresseMf(1, 9, false, QStringLiteral("Douai")));    // 3
        base().inserer(QStringLiteral("address"), adresseMf(2, 0, false, QStringLiteral("Metz")));     // 4
        base().inserer(QStringLiteral("address"), adresseMf(0, 9, false, QStringLiteral("Paris")));    // 5
    }
};

// Runs on the schema the parent takes by default, where the brand and supplier language tables
// have no `meta_keywords`.
class MarquesFournisseursMysql : public BaseMarquesFournisseursMysql {};

class MarquesFournisseursMysqlAncien : public BaseMarquesFournisseursMysql {
protected:
    MarquesFournisseursMysqlAncien() : BaseMarquesFournisseursMysql(tests::SchemaMysql::ancien) {}
};

// Keeps the order of the list it is given, so comparing the towns also checks the order in which
// the worker returned the addresses, unless the caller sorts them.
QStringList villesMf(const QList<Adresse>& adresses)
{
    QStringList villes;
    for (const Adresse& a : adresses)
        villes.append(a.city);
    return villes;
}

// --- Reading ------------------------------------------------------------------------------------

TEST_F(MarquesFournisseursMysqlAncien, LesMarquesSeLisentParNomAvecLeursTraductionsEtBoutiques)
{
    insererMarques();
    const QList<Marque> lues = tests::attendre(marques().recupererMarquesBDD());
    ASSERT_EQ(lues.size(), 2);

    const Marque& alpha = lues.at(0);
    EXPECT_EQ(alpha.idMarque, 2);
    EXPECT_EQ(alpha.nom, QStringLiteral("Alpha"));
    EXPECT_TRUE(alpha.active);
    EXPECT_EQ(alpha.dateCreation, DateHeure::local(2024, 3, 4, 5, 6, 7));
    // Inserted as 2 then 1, so this order comes from the reading, as does that of the languages
    // below.
    EXPECT_EQ(alpha.shopIds, QList<qint64>({1, 2}));
    ASSERT_EQ(alpha.langues.size(), 2);
    EXPECT_EQ(alpha.langues.at(0).idLangue, 1);
    EXPECT_EQ(alpha.langues.at(1).idLangue, 2);
    EXPECT_EQ(alpha.langues.at(0).descriptionCourte, QStringLiteral("court"));
    EXPECT_EQ(alpha.langues.at(0).metaMotsCles, std::nullopt); // NULL in the column
    // The brand's own description is the text of language 1, although the row of language 2 was
    // inserted first. A brand without translations gets an empty one, as Zeta shows further down.
    EXPECT_EQ(alpha.description, QStringLiteral("Français"));

    const Marque& zeta = lues.at(1);
    EXPECT_EQ(zeta.nom, QStringLiteral("Zeta"));
    EXPECT_FALSE(zeta.active);
    EXPECT_TRUE(zeta.shopIds.isEmpty());
    EXPECT_TRUE(zeta.langues.isEmpty());
    EXPECT_EQ(zeta.description, QString());

    const std::optional<Marque> parId = tests::attendre(marques().recupererMarqueParIdBDD(2));
    ASSERT_TRUE(parId);
    // Reading by id gives the same translations as the full list but leaves the shop ids empty,
    // even though Alpha is linked to two shops. A caller that needs the links has to read them
    // separately.
    EXPECT_EQ(parId->langues, alpha.langues);
    EXPECT_TRUE(parId->shopIds.isEmpty());

    // Emptied here so that the count below covers just the search for an unknown id.
    viderJournal();
    EXPECT_FALSE(tests::attendre(marques().recupererMarqueParIdBDD(99)));
    EXPECT_EQ(requetes().size(), 1) << requetes().join(QLatin1Char('\n')).toStdString(); // no translation read

    // The short list holds the id and the name alone and is sorted by name, hence id 2 before id
    // 1.
    EXPECT_EQ(tests::attendre(marques().recupererMarquesMinimalesBDD()),
              QList<Ligne>({{{QStringLiteral("id_manufacturer"), 2}, {QStringLiteral("name"), QStringLiteral("Alpha")}},
                            {{QStringLiteral("id_manufacturer"), 1}, {QStringLiteral("name"), QStringLiteral("Zeta")}}}));
    QList<Ligne> liens = tests::attendre(marques().recupererManufacturerShopBDD());
    // The order of the links is not part of what is checked, so they are sorted here before the
    // comparison.
    std::sort(liens.begin(), liens.end(), [](const Ligne& a, const Ligne& b) {
        return a.valeur(QStringLiteral("id_shop")).toLongLong() < b.valeur(QStringLiteral("id_shop")).toLongLong();
    });
    EXPECT_EQ(liens, QList<Ligne>({{{QStringLiteral("id_manufacturer"), 2}, {QStringLiteral("id_shop"), 1}},
                                   {{QStringLiteral("id_manufacturer"), 2}, {QStringLiteral("id_shop"), 2}}}));
}

// Compares the two ways of reading a supplier. The full list and the reading by id return the same
// translations, but they do not filter the addresses alike, and code that moves from one to the
// other must expect this.
TEST_F(MarquesFournisseursMysql, LesFournisseursPortentLeursAdressesVivantes)
{
    insererFournisseurs();
    const QList<Fournisseur> lus = tests::attendre(fournisseurs().recupererFournisseursBDD());
    ASSERT_EQ(lus.size(), 2);
    EXPECT_EQ(lus.at(0).nom, QStringLiteral("Est"));
    EXPECT_EQ(villesMf(lus.at(0).adresses), QStringList({QStringLiteral("Metz")}));
    EXPECT_TRUE(lus.at(0).shopIds.isEmpty());
    const Fournisseur& nord = lus.at(1);
    EXPECT_EQ(nord.idFournisseur, 1);
    EXPECT_EQ(nord.description, QStringLiteral("Grossiste"));
    EXPECT_EQ(nord.shopIds, QList<qint64>({1}));
    // Neither the deleted address nor the customer's.
    EXPECT_EQ(villesMf(nord.adresses), QStringList({QStringLiteral("Lille")}));
    ASSERT_EQ(nord.langues.size(), 1);
    // An empty string stands for a column the schema does not have, while the older schema's test
    // gets nullopt for a NULL in an existing column. The two cases stay distinct for the caller.
    EXPECT_EQ(nord.langues.at(0).metaMotsCles, QString()); // the column is missing

    const std::optional<Fournisseur> parId = tests::attendre(fournisseurs().recupererFournisseurParIdBDD(1));
    ASSERT_TRUE(parId);
    // The customer's address too, still not the deleted one.
    EXPECT_EQ(villesMf(parId->adresses), QStringList({QStringLiteral("Lille"), QStringLiteral("Douai")}));
    EXPECT_EQ(parId->adresses.at(0).idSupplier, 1);
    EXPECT_EQ(parId->adresses.at(0).phone, QStringLiteral("0102030405"));
    EXPECT_EQ(parId->langues, nord.langues);

    EXPECT_FALSE(tests::attendre(fournisseurs().recupererFournisseurParIdBDD(42)));
    EXPECT_EQ(tests::attendre(fournisseurs().recupererFournisseursMinimalesBDD()).first(),
              Ligne({{QStringLiteral("id_supplier"), 2}, {QStringLiteral("name"), QStringLiteral("Est")}}));
    EXPECT_EQ(tests::attendre(fournisseurs().recupererSupplierShopBDD()),
              QList<Ligne>({{{QStringLiteral("id_supplier"), 1}, {QStringLiteral("id_shop"), 1}}}));
}

// --- The optional column ------------------------------------------------------------------------

TEST_F(MarquesFournisseursMysql, SansMetaKeywordsLesLecturesReessaientUneFoisEtLesEcrituresLeLaissent)
{
    insererMarques();
    // The same worker reads and then writes, so the second half can check that what the reading
    // learned about the column serves the write.
    WorkerMarqueMysql worker = marques();
    const QList<Marque> lues = tests::attendre(worker.recupererMarquesBDD());
    ASSERT_EQ(lues.at(0).langues.size(), 2);
    for (const MarqueLangue& l : lues.at(0).langues)
        EXPECT_EQ(l.metaMotsCles, QString());
    // The fallback is logged once for the whole reading, although two translations were read.
    EXPECT_EQ(journal().filter(QStringLiteral("Colonne meta_keywords absente (PS ancienne version), retry sans")).size(), 1);
    EXPECT_EQ(requetes().filter(QStringLiteral("`ps_manufacturer_lang`")).size(), 2); // the first try and the retry

    viderJournal();
    const qint64 id = tests::attendre(worker.ajouterMarque(QStringLiteral("Gamma"), QStringLiteral("Belle"), true, 1));
    // The column is already known to be missing, so the insert leaves it out at once: no statement
    // names it, not even a failed first try.
    EXPECT_EQ(requetes().filter(QStringLiteral("meta_keywords")), QStringList());
    EXPECT_EQ(valeur(QStringLiteral("SELECT meta_title FROM ps_manufacturer_lang WHERE id_manufacturer = ?"), {id}),
              QVariant(QStringLiteral("Gamma")));
}

// The writes of workers on a fresh connection, that have read nothing: the column is found
// missing while writing (a creation's language-1 row, an upsert), and the write goes through.
TEST_F(MarquesFournisseursMysql, UnWorkerNeufEcritSansMetaKeywordsApresUnEssai)
{
    // Nothing has been read on this connection, so this insert is the one that finds the column
    // missing. The single row counted just below shows that the failed try left nothing behind and
    // that the second one wrote the text.
    const qint64 marque = tests::attendre(marques().ajouterMarque(QStringLiteral("Gamma"), QStringLiteral("Belle"), true, 1));
    EXPECT_EQ(base().compter(QStringLiteral("manufacturer_lang")), 1);

    // No supplier 4 exists in the base. The translations are written all the same, so saving them
    // does not depend on the supplier's own row.
    const QList<FournisseurLangue> traductionsF{langueFournisseurMf(4, 2, QStringLiteral("en"))};
    tests::attendre(fournisseurs().sauvegarderTraductionsFournisseurs(traductionsF));
    EXPECT_EQ(valeur(QStringLiteral("SELECT meta_title FROM ps_supplier_lang WHERE id_lang = 2")),
              QVariant(QStringLiteral("en titre")));
    // One message comes from the brand table and one from the supplier table: what was learned on
    // the first did not spare the second its own try.
    EXPECT_EQ(journal().filter(QStringLiteral("Colonne meta_keywords absente")).size(), 2);

    // Known missing from then on.
    viderJournal();
    // Each call to fournisseurs() or marques() builds a new worker, yet none of them tries the
    // column again. What was learned therefore outlives the worker that found it.
    const Fournisseur f = tests::attendre(fournisseurs().ajouterFournisseur(QStringLiteral("Sud"), QStringLiteral("Gros"), true, 1));
    EXPECT_EQ(valeur(QStringLiteral("SELECT meta_description FROM ps_supplier_lang WHERE id_supplier = ?"), {f.idFournisseur}),
              QVariant(QStringLiteral("Gros")));
    // Language 1 already has a row from the creation above and language 2 has none, so this one
    // save has to cover both an update and an insert.
    const QList<MarqueLangue> traductions{langueMarqueMf(marque, 1, QStringLiteral("fr")),
                                          langueMarqueMf(marque, 2, QStringLiteral("en"))};
    tests::attendre(marques().sauvegarderTraductionsMarques(traductions));
    EXPECT_EQ(valeur(QStringLiteral("SELECT short_description FROM ps_manufacturer_lang WHERE id_lang = 2")),
              QVariant(QStringLiteral("en court")));
    EXPECT_EQ(requetes().filter(QStringLiteral("meta_keywords")), QStringList());
}

// Shows how a creation fills the text row from only a name and a description. The description also
// serves as short text and meta description, and the name becomes the title. The keywords differ:
// empty for a brand, the name for a supplier.
TEST_F(MarquesFournisseursMysqlAncien, AvecMetaKeywordsLaCreationEcritLaColonne)
{
    const qint64 marque = tests::attendre(marques().ajouterMarque(QStringLiteral("Gamma"), QStringLiteral("Belle"), true, 1));
    const Fournisseur f = tests::attendre(fournisseurs().ajouterFournisseur(QStringLiteral("Sud"), QStringLiteral("Gros"), true, 1));
    EXPECT_EQ(base().lire(QStringLiteral("SELECT description, short_description, meta_title, meta_keywords, meta_description "
                                         "FROM ps_manufacturer_lang WHERE id_manufacturer = ? AND id_lang = 1"),
                          {marque}),
              QList<Ligne>({{{QStringLiteral("description"), QStringLiteral("Belle")},
                             {QStringLiteral("short_description"), QStringLiteral("Belle")},
                             {QStringLiteral("meta_title"), QStringLiteral("Gamma")},
                             {QStringLiteral("meta_keywords"), QStringLiteral("")},
                             {QStringLiteral("meta_description"), QStringLiteral("Belle")}}}));
    EXPECT_EQ(base().lire(QStringLiteral("SELECT description, meta_title, meta_keywords, meta_description "
                                         "FROM ps_supplier_lang WHERE id_supplier = ? AND id_lang = 1"),
                          {f.idFournisseur}),
              QList<Ligne>({{{QStringLiteral("description"), QStringLiteral("Gros")},
                             {QStringLiteral("meta_title"), QStringLiteral("Sud")},
                             {QStringLiteral("meta_keywords"), QStringLiteral("Sud")},
                             {QStringLiteral("meta_description"), QStringLiteral("Gros")}}}));
    // The older schema has the column, so the fallback must not have been used at all.
    EXPECT_EQ(journal().filter(QStringLiteral("Colonne meta_keywords absente")), QStringList());
}

// --- Creation -----------------------------------------------------------------------------------

TEST_F(MarquesFournisseursMysqlAncien, LaCreationDUneMarqueEcritSesTraductionsEtSonLien)
{
    // Long enough to exceed the short description, which keeps the first 100 of these 150
    // characters.
    const QString longue = QString(150, QLatin1Char('x'));
    struct Cas {
        const char* nom;
        std::optional<QString> description;
        bool avecListe;
        qint64 lignesLangue;
        QVariant courte; // of language 1
    };
    // An empty description counts as none: both cases write no text row. When a list is given it
    // wins over the description, so "ignorée" appears nowhere and the short text of language 1 is
    // "fr court".
    const std::vector<Cas> cas = {
        {"150 caractères, sans liste", longue, false, 1, QString(100, QLatin1Char('x'))},
        {"description vide", QStringLiteral(""), false, 0, {}},
        {"sans description", std::nullopt, false, 0, {}},
        {"liste donnée", QStringLiteral("ignorée"), true, 2, QStringLiteral("fr court")},
    };
    qint64 shop = 1;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        QList<MarqueLangue> liste;
        if (c.avecListe) // ids of another brand: the copies take the new one
            liste = {langueMarqueMf(77, 1, QStringLiteral("fr")), langueMarqueMf(77, 2, QStringLiteral("en"))};
        // Raised before each creation, so the four cases use shops 2 to 5 and each brand's link
        // can be matched to its own call.
        ++shop;
        const qint64 id = tests::attendre(marques().ajouterMarque(QStringLiteral("M"), c.description, false, shop, liste));
        EXPECT_EQ(base().lire(QStringLiteral("SELECT name, active FROM ps_manufacturer WHERE id_manufacturer = ?"), {id}),
                  QList<Ligne>({{{QStringLiteral("name"), QStringLiteral("M")}, {QStringLiteral("active"), 0}}}));
        EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM ps_manufacturer_lang WHERE id_manufacturer = ?"), {id}),
                  QVariant(c.lignesLangue));
        if (c.lignesLangue > 0)
            EXPECT_EQ(valeur(QStringLiteral("SELECT short_description FROM ps_manufacturer_lang "
                                            "WHERE id_manufacturer = ? AND id_lang = 1"),
                             {id}),
                      c.courte);
        EXPECT_EQ(base().lire(QStringLiteral("SELECT id_shop FROM ps_manufacturer_shop WHERE id_manufacturer = ?"), {id}),
                  QList<Ligne>({{{QStringLiteral("id_shop"), shop}}}));
    }
    // The cases add 1, 0, 0 and 2 rows, so the total is 3. It also proves that no row was written
    // under brand 77, which the counts by new id could not show.
    EXPECT_EQ(base().compter(QStringLiteral("manufacturer_lang")), 3);
}

// The returned supplier carries its id, name, state and dates, but its lists stay empty even
// though the link to shop 2 was written. A caller that needs them has to read the supplier again.
TEST_F(MarquesFournisseursMysql, LaCreationDUnFournisseurRendLeFournisseurCree)
{
    // Taken one second early so that a creation that falls in the same instant still counts as
    // later.
    const DateHeure avant = DateHeure::maintenant().ajouterSecondes(-1);
    const Fournisseur f = tests::attendre(fournisseurs().ajouterFournisseur(QStringLiteral("Sud"), std::nullopt, true, 2));
    EXPECT_EQ(f.idFournisseur, 1);
    EXPECT_EQ(f.nom, QStringLiteral("Sud"));
    EXPECT_TRUE(f.active);
    EXPECT_TRUE(f.dateCreation.estApres(avant));
    EXPECT_EQ(f.dateModification, f.dateCreation);
    EXPECT_TRUE(f.langues.isEmpty() && f.adresses.isEmpty() && f.shopIds.isEmpty());
    EXPECT_EQ(base().compter(QStringLiteral("supplier_lang")), 0);
    EXPECT_EQ(base().lire(QStringLiteral("SELECT id_supplier, id_shop FROM ps_supplier_shop")),
              QList<Ligne>({{{QStringLiteral("id_supplier"), 1}, {QStringLiteral("id_shop"), 2}}}));
}

// The shop's own creation writes a text row in every language: the pages of the other
// languages read one. Texts not given are empty, never NULL.
TEST_F(MarquesFournisseursMysql, UneCreationEcritUneLigneDeTexteParLangue)
{
    // The rows of `lang` are what changes the outcome: in the tests that leave this table
    // unfilled, a creation without a description writes no text row at all.
    for (const qint64 langue : {1, 2})
        base().inserer(QStringLiteral("lang"),
                       {{QStringLiteral("id_lang"), langue}, {QStringLiteral("name"), QStringLiteral("L%1").arg(langue)},
                        {QStringLiteral("active"), 1}, {QStringLiteral("iso_code"), QStringLiteral("l%1").arg(langue)},
                        {QStringLiteral("language_code"), QStringLiteral("l%1").arg(langue)},
                        {QStringLiteral("locale"), QStringLiteral("l%1").arg(langue)},
                        {QStringLiteral("date_format_lite"), QStringLiteral("Y-m-d")},
                        {QStringLiteral("date_format_full"), QStringLiteral("Y-m-d H:i:s")}, {QStringLiteral("is_rtl"), 0}});
    // CONCAT_WS skips NULL arguments, so IFNULL is needed to make a NULL visible instead of
    // shortening the text. Table and column names are put in as text because a placeholder can
    // only stand for a value.
    const auto lignes = [this](const char* table, const char* colonne, qint64 id) {
        return valeur(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('/', id_lang, IFNULL(description, 'NULL'), "
                                     "IFNULL(meta_title, 'NULL'), IFNULL(meta_description, 'NULL')) ORDER BY id_lang) "
                                     "FROM ps_%1 WHERE %2 = ?")
                          .arg(QString::fromLatin1(table), QString::fromLatin1(colonne)),
                      {id})
            .toString();
    };
    const qint64 decrite = tests::attendre(marques().ajouterMarque(QStringLiteral("Gamma"), QStringLiteral("Belle"), true, 1));
    // Rows are separated by commas and fields by slashes. Language 1 reads as description "Belle",
    // title "Gamma" and meta description "Belle"; "2///" is language 2 with three empty texts.
    EXPECT_EQ(lignes("manufacturer_lang", "id_manufacturer", decrite), QStringLiteral("1/Belle/Gamma/Belle,2///"));
    MarqueLangue anglais;
    anglais.idLangue = 2;
    anglais.description = QStringLiteral("Nice");
    const qint64 traduite = tests::attendre(
        marques().ajouterMarque(QStringLiteral("Delta"), std::nullopt, true, 1, QList<MarqueLangue>{anglais}));
    // The list covers language 2 alone, so language 1 is added with empty texts. The title of
    // language 2 stays empty too: with a list, the brand's name is not used to fill it.
    EXPECT_EQ(lignes("manufacturer_lang", "id_manufacturer", traduite), QStringLiteral("1///,2/Nice//"));

    const Fournisseur sans = tests::attendre(fournisseurs().ajouterFournisseur(QStringLiteral("Sud"), std::nullopt, true, 1));
    // Without a description even the title of language 1 stays empty, whereas the next supplier,
    // which has one, gets its name as title.
    EXPECT_EQ(lignes("supplier_lang", "id_supplier", sans.idFournisseur), QStringLiteral("1///,2///"));
    const Fournisseur avec = tests::attendre(fournisseurs().ajouterFournisseur(QStringLiteral("Est"), QStringLiteral("Gros"), true, 1));
    EXPECT_EQ(lignes("supplier_lang", "id_supplier", avec.idFournisseur), QStringLiteral("1/Gros/Est/Gros,2///"));
}

// Each creation and deletion is one transaction: a failure part-way leaves the tables as they
// were, and the creation's failure is logged under its own key.
TEST_F(MarquesFournisseursMysql, UnEchecEnCoursDeCreationOuDeSuppressionNeLaisseRien)
{
    insererMarques();
    insererFournisseurs();
    // Taken once for all the cases: each must bring the tables back to these counts, so a leftover
    // from one would also fail those after it.
    const QList<qint64> avant = comptes();
    struct Cas {
        const char* nom;
        const char* table;
        const char* moment;
        // The fixture is passed as a parameter rather than captured. A coroutine keeps its
        // parameters in its own frame, while captures stay in the lambda object and are lost if
        // that object goes first.
        std::function<QCoro::Task<>(BaseMarquesFournisseursMysql&)> agir;
        QString cleJournal;
        // The opening words of the logged details: for a supplier's creation the name and a colon
        // come before the error's own text, while the other cases add nothing.
        QString debutDetails;
    };
    const std::vector<Cas> cas = {
        {"lien de la marque créée", "manufacturer_shop", "BEFORE INSERT",
         [](BaseMarquesFournisseursMysql& t) -> QCoro::Task<> {
             co_await t.marques().ajouterMarque(QStringLiteral("Neuve"), QStringLiteral("Belle"), true, 1);
         },
         QStringLiteral("erreurs.erreur_ajout_marque"), QString()},
        {"traduction du fournisseur créé", "supplier_lang", "BEFORE INSERT",
         [](BaseMarquesFournisseursMysql& t) -> QCoro::Task<> {
             co_await t.fournisseurs().ajouterFournisseur(QStringLiteral("Neuf"), QStringLiteral("Gros"), true, 1);
         },
         QStringLiteral("erreurs.erreur_ajout_fournisseur"), QStringLiteral("Neuf: ")},
        {"dernière suppression des marques", "manufacturer", "BEFORE DELETE",
         [](BaseMarquesFournisseursMysql& t) -> QCoro::Task<> {
             // The list is a named local, so it lives in the coroutine's frame until the awaited
             // deletion has finished.
             const QList<qint64> ids{1, 2};
             co_await t.marques().supprimerMarques(ids);
         },
         QStringLiteral("erreurs.erreur_recuperation_donnees"), QString()},
        {"liens des fournisseurs supprimés", "supplier_shop", "BEFORE DELETE",
         [](BaseMarquesFournisseursMysql& t) -> QCoro::Task<> {
             const QList<qint64> ids{1, 2};
             co_await t.fournisseurs().supprimerFournisseurs(ids);
         },
         QStringLiteral("erreurs.erreur_recuperation_donnees"), QString()},
    };
    // Each case meets only its own trigger, after the statements before it went through.
    for (const auto& c : cas)
        base().declencherEchec(QString::fromLatin1(c.table), QString::fromLatin1(c.moment));
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        viderJournal();
        // The exception must reach the caller in spite of the rollback and the logging, and it is
        // the counts below that show the rollback took place.
        EXPECT_THROW(tests::attendre(c.agir(*this)), MysqlException);
        EXPECT_EQ(comptes(), avant);
        const QStringList erreurs = journal().filter(QStringLiteral("erreur|"));
        // The last error logged must carry the trigger's own message, which rules out a failure
        // from some other cause.
        EXPECT_TRUE(!erreurs.isEmpty() && erreurs.last().contains(tests::BaseTestMysql::messageEchec()))
            << journal().join(QLatin1Char('\n')).toStdString();
        // Only the start of the translated text is built, with the details cut to their known
        // opening, because what follows them depends on the error.
        const QString debut =
            QStringLiteral("erreur|") + traduire(c.cleJournal, {{QStringLiteral("details"), c.debutDetails}});
        // The text is escaped because a translation may hold characters that have a meaning in a
        // regular expression, such as dots or brackets. Exactly one entry may begin this way, so a
        // failure logged twice under the key is caught.
        EXPECT_EQ(erreurs.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(debut))).size(), 1)
            << journal().join(QLatin1Char('\n')).toStdString();
    }
}

// --- Deletion -----------------------------------------------------------------------------------

TEST_F(MarquesFournisseursMysql, LaSuppressionEnleveLesLignesDesMarquesEtLaissentLesProduits)
{
    insererMarques();
    // A product of brand 2, which is deleted below. It must still name that brand afterwards,
    // since deleting a brand does not touch products.
    base().inserer(QStringLiteral("product"), {{QStringLiteral("id_product"), 5}, {QStringLiteral("id_manufacturer"), 2},
                                               {QStringLiteral("id_tax_rules_group"), 1},
                                               {QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                                               {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});
    // An empty list is a no-op that leaves the whole journal empty: neither a statement nor a
    // success message.
    tests::attendre(marques().supprimerMarques({}));
    EXPECT_EQ(journal(), QStringList());

    tests::attendre(marques().supprimerMarques({2, 1}));
    EXPECT_EQ(base().compter(QStringLiteral("manufacturer")), 0);
    EXPECT_EQ(base().compter(QStringLiteral("manufacturer_lang")), 0);
    EXPECT_EQ(base().compter(QStringLiteral("manufacturer_shop")), 0);
    EXPECT_EQ(valeur(QStringLiteral("SELECT id_manufacturer FROM ps_product WHERE id_product = 5")), QVariant(2));
    const QString cle = QStringLiteral("messages_workers.entite_supprimee_succes");
    // There is one success message per id, in the order the ids were given, 2 before 1.
    EXPECT_EQ(journal().filter(QStringLiteral("succes|")),
              QStringList({QStringLiteral("succes|") + traduire(cle, {{QStringLiteral("entite"), QStringLiteral("Marque (ID: 2)")}}),
                           QStringLiteral("succes|") + traduire(cle, {{QStringLiteral("entite"), QStringLiteral("Marque (ID: 1)")}})}));
    // Three statements for two brands: the number follows the three brand tables, not the ids, so
    // each statement handles the whole list.
    EXPECT_EQ(requetes().size(), 3);

    insererFournisseurs();
    viderJournal();
    tests::attendre(fournisseurs().supprimerFournisseurs({1}));
    EXPECT_EQ(base().compter(QStringLiteral("supplier")), 1);
    EXPECT_EQ(base().compter(QStringLiteral("address")), 5); // addresses stay
    EXPECT_EQ(journal().filter(QStringLiteral("Fournisseur (ID: 1)")).size(), 1);
}

// As the shop's back office: nothing points at a deleted supplier any more, and its own address
// is marked deleted; the other supplier keeps its own.
TEST_F(MarquesFournisseursMysql, UnFournisseurSupprimeNeResteNiLieNiParDefaut)
{
    insererFournisseurs();
    // Products 5 and 6 have suppliers 1 and 2 as their default, each with the matching link. Only
    // supplier 1 is deleted, so product 6 serves as the witness.
    for (const auto& [produit, fournisseur] : {std::pair{5, 1}, std::pair{6, 2}}) {
        base().inserer(QStringLiteral("product"), {{QStringLiteral("id_product"), produit}, {QStringLiteral("id_supplier"), fournisseur},
                                                   {QStringLiteral("id_tax_rules_group"), 1},
                                                   {QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                                                   {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});
        base().inserer(QStringLiteral("product_supplier"), {{QStringLiteral("id_product"), produit},
                                                            {QStringLiteral("id_supplier"), fournisseur},
                                                            {QStringLiteral("id_currency"), 1}});
    }
    // Product 6 also gets a link to supplier 1, which is not its default. This link has to go
    // while its default supplier and its other link stay.
    base().inserer(QStringLiteral("product_supplier"), {{QStringLiteral("id_product"), 6},
                                                        {QStringLiteral("id_supplier"), 1},
                                                        {QStringLiteral("id_currency"), 1}});
    tests::attendre(fournisseurs().supprimerFournisseurs({1}));
    // Of the three links 5:1, 6:1 and 6:2, only the last one remains.
    EXPECT_EQ(valeur(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_product, ':', id_supplier) ORDER BY id_product) "
                                    "FROM ps_product_supplier")),
              QVariant(QStringLiteral("6:2")));
    // The default supplier of product 5 goes back to 0 and not to NULL, which would make CONCAT
    // return NULL and drop the product from the text.
    EXPECT_EQ(valeur(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_product, ':', id_supplier) ORDER BY id_product) FROM ps_product")),
              QVariant(QStringLiteral("5:0,6:2")));
    // In id order: Lille becomes deleted, Arras already was, Douai belongs to a customer as well
    // and is kept, and Metz and Paris are not linked to supplier 1.
    EXPECT_EQ(valeur(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_supplier, ':', deleted) ORDER BY id_address) FROM ps_address")),
              QVariant(QStringLiteral("1:1,1:1,1:0,2:0,0:0"))); // a customer's stays
    EXPECT_EQ(tests::attendre(fournisseurs().recupererFournisseursBDD()).value(0).adresses.size(), 1); // Est's own
}

// --- Whole-entity update and translations --------------------------------------------------------

TEST_F(MarquesFournisseursMysqlAncien, LaModificationCompleteEcritLaBaseLesTraductionsEtLAdresse)
{
    insererMarques();
    insererFournisseurs();

    Marque alpha;
    alpha.idMarque = 2;
    alpha.nom = QStringLiteral("Alpha2");
    alpha.active = false;
    // With an empty list of translations the update sends one statement, on the brand's own table,
    // and the existing texts are left alone.
    tests::attendre(marques().modifierMarqueComplet(alpha, QList<MarqueLangue>()));
    EXPECT_EQ(requetes().size(), 1);
    EXPECT_TRUE(requetes().first().startsWith(QStringLiteral("UPDATE `ps_manufacturer` SET")));
    EXPECT_EQ(base().lire(QStringLiteral("SELECT name, active FROM ps_manufacturer WHERE id_manufacturer = 2")),
              QList<Ligne>({{{QStringLiteral("name"), QStringLiteral("Alpha2")}, {QStringLiteral("active"), 0}}}));

    // One statement, two groups of seven values for brands, six for suppliers.
    struct Cas {
        const char* nom;
        std::function<QCoro::Task<>(BaseMarquesFournisseursMysql&)> agir;
        QString table;
        // The values in the order they must be bound, one language after the other, each group
        // opening with the entity's id and the language.
        QVariantList valeurs;
    };
    const std::vector<Cas> cas = {
        {"marque",
         [](BaseMarquesFournisseursMysql& t) -> QCoro::Task<> {
             Marque m;
             m.idMarque = 2;
             m.nom = QStringLiteral("Alpha");
             m.active = true;
             // Alpha already has rows in both languages, so both groups end as updates. The
             // supplier case starts with language 1 alone, so its second group ends as an insert.
             const QList<MarqueLangue> l{langueMarqueMf(2, 1, QStringLiteral("fr")), langueMarqueMf(2, 2, QStringLiteral("en"))};
             co_await t.marques().modifierMarqueComplet(m, l);
         },
         QStringLiteral("manufacturer_lang"),
         {2, 1, "fr desc", "fr court", "fr titre", "fr mots", "fr meta", 2, 2, "en desc", "en court", "en titre", "en mots",
          "en meta"}},
        {"fournisseur",
         [](BaseMarquesFournisseursMysql& t) -> QCoro::Task<> {
             Fournisseur f;
             f.idFournisseur = 1;
             f.nom = QStringLiteral("Nord");
             const QList<FournisseurLangue> l{langueFournisseurMf(1, 1, QStringLiteral("fr")),
                                              langueFournisseurMf(1, 2, QStringLiteral("en"))};
             co_await t.fournisseurs().modifierFournisseurComplet(f, std::nullopt, l);
         },
         QStringLiteral("supplier_lang"),
         {1, 1, "fr desc", "fr titre", "fr mots", "fr meta", 1, 2, "en desc", "en titre", "en mots", "en meta"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        viderJournal();
        tests::attendre(c.agir(*this));
        // The backquotes close the name, so the statement on the language table is kept and the
        // one on the entity's own table is not.
        const QStringList ecritures = requetes().filter(QStringLiteral("`ps_") + c.table + QLatin1Char('`'));
        ASSERT_EQ(ecritures.size(), 1);
        // The expected ending is built by the helper's own log formatting, so it follows the same
        // rules as the log, cuts included.
        EXPECT_TRUE(ecritures.first().endsWith(HelperWorkerMysql::texteParametresPourLog(c.valeurs)))
            << ecritures.first().toStdString();
        // Half of the values is one language's group: 14 gives 7 placeholders for brands and 12
        // gives 6 for suppliers.
        const qsizetype groupe = c.valeurs.size() / 2;
        const QString marqueurs = QStringLiteral("(") + QStringList(groupe, QStringLiteral("?")).join(QStringLiteral(", "))
                                  + QStringLiteral(")");
        // A single row for language 2 shows that the statement replaced the brand's existing row
        // instead of adding a second one.
        EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM ps_%1 WHERE id_lang = 2").arg(c.table)), QVariant(1));
        EXPECT_EQ(valeur(QStringLiteral("SELECT meta_keywords FROM ps_%1 WHERE id_lang = 2").arg(c.table)),
                  QVariant(QStringLiteral("en mots")));
        // The statement as built (the log cuts it): the groups of placeholders.
        EXPECT_TRUE(ecritures.first().contains(QStringLiteral("VALUES ") + marqueurs + QStringLiteral(", ") + marqueurs
                                               + QStringLiteral(" ON DUPLICATE KEY UPDATE")))
            << ecritures.first().toStdString();
    }
}

TEST_F(MarquesFournisseursMysql, LAdresseDuFournisseurNEstEcriteQueDonnee)
{
    insererFournisseurs();
    const QString lireAdresse = QStringLiteral(
        "SELECT phone, address1, city, postcode, id_country, alias, lastname, date_upd FROM ps_address WHERE id_address = 1");
    // The snapshot includes date_upd, so an address that was rewritten with the same values would
    // still show.
    const QList<Ligne> avant = base().lire(lireAdresse);

    Fournisseur nord;
    nord.idFournisseur = 1;
    nord.nom = QStringLiteral("Nord2");
    nord.active = true;
    // Without an address argument no statement may even name the address table, while the
    // supplier's own row is updated.
    tests::attendre(fournisseurs().modifierFournisseurComplet(nord));
    EXPECT_EQ(base().lire(lireAdresse), avant);
    EXPECT_EQ(requetes().filter(QStringLiteral("ps_address")), QStringList());
    EXPECT_EQ(valeur(QStringLiteral("SELECT name FROM ps_supplier WHERE id_supplier = 1")), QVariant(QStringLiteral("Nord2")));

    // The phone and the postcode are left unset on purpose, to see what the update makes of them.
    Adresse adresse;
    adresse.idAdresse = 1;
    adresse.address1 = QStringLiteral("2 rue Basse");
    adresse.city = QStringLiteral("Roubaix");
    adresse.idCountry = 3;
    tests::attendre(fournisseurs().modifierFournisseurComplet(nord, adresse));
    const Ligne apres = base().lire(lireAdresse).first();
    // Unset fields are written as empty text over the old "0102030405" and "75001", so a caller
    // must pass each contact value it wants to keep. The alias and last name are not part of the
    // update and survive.
    EXPECT_EQ(apres.valeur(QStringLiteral("phone")), QVariant(QStringLiteral("")));
    EXPECT_EQ(apres.valeur(QStringLiteral("postcode")), QVariant(QStringLiteral("")));
    EXPECT_EQ(apres.valeur(QStringLiteral("address1")), QVariant(QStringLiteral("2 rue Basse")));
    EXPECT_EQ(apres.valeur(QStringLiteral("city")), QVariant(QStringLiteral("Roubaix")));
    EXPECT_EQ(apres.valeur(QStringLiteral("id_country")), QVariant(3));
    EXPECT_EQ(apres.valeur(QStringLiteral("alias")), avant.first().valeur(QStringLiteral("alias")));
    EXPECT_EQ(apres.valeur(QStringLiteral("lastname")), avant.first().valeur(QStringLiteral("lastname")));

    // A failing address leaves the supplier as it was: one transaction.
    base().declencherEchec(QStringLiteral("address"), QStringLiteral("BEFORE UPDATE"));
    nord.nom = QStringLiteral("Nord3");
    // The new name "Nord3" must not remain: the supplier still reads "Nord2" once the address
    // update has failed.
    EXPECT_THROW(tests::attendre(fournisseurs().modifierFournisseurComplet(nord, adresse)), MysqlException);
    EXPECT_EQ(valeur(QStringLiteral("SELECT name FROM ps_supplier WHERE id_supplier = 1")), QVariant(QStringLiteral("Nord2")));
}

// --- Shop links ---------------------------------------------------------------------------------

TEST_F(MarquesFournisseursMysql, LesLiensAuxBoutiquesSontPosesUneFoisEtRetires)
{
    insererMarques();
    tests::attendre(marques().associerMarqueABoutiques(1, {1, 2}));
    // There is one statement per shop, and its IGNORE is what lets the same call be repeated below
    // without an error or a second row.
    EXPECT_EQ(requetes().filter(QStringLiteral("INSERT IGNORE INTO `ps_manufacturer_shop`")).size(), 2);
    tests::attendre(marques().associerMarqueABoutiques(1, {1, 2}));
    EXPECT_EQ(base().lire(QStringLiteral("SELECT id_shop FROM ps_manufacturer_shop WHERE id_manufacturer = 1 ORDER BY id_shop")),
              QList<Ligne>({{{QStringLiteral("id_shop"), 1}}, {{QStringLiteral("id_shop"), 2}}}));
    tests::attendre(marques().dissocierMarqueDeBoutiques(1, {2}));
    EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM ps_manufacturer_shop WHERE id_manufacturer = 1")), QVariant(1));

    // Supplier 4 does not exist in the base: links are added and removed without its own row being
    // needed.
    tests::attendre(fournisseurs().associerFournisseurABoutiques(4, {3}));
    tests::attendre(fournisseurs().dissocierFournisseurDeBoutiques(4, {3}));
    EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM ps_supplier_shop WHERE id_supplier = 4")), QVariant(0));
}

// --- Supplier addresses -------------------------------------------------------------------------

TEST_F(MarquesFournisseursMysql, LesAdressesDeFournisseursSeCreentEtSeLisent)
{
    insererFournisseurs();
    WorkerAdresseMysql worker(connexion(), QStringLiteral("ps"), debug()); // "_" appended
    const qint64 id = tests::attendre(worker.ajouterAdresse(QStringLiteral("3 place Verte"), QStringLiteral("Nancy"), 8, 2));
    // Five addresses were seeded, so the new one takes the next id, 6. Adding a seeded address
    // changes this number.
    EXPECT_EQ(id, 6);
    const Ligne ligne = base().lire(QStringLiteral("SELECT * FROM ps_address WHERE id_address = ?"), {id}).first();
    // The caller gives only the street, the town, the country and the supplier. The worker fills
    // the rest: a fixed alias, "-" for both names, customer 0 and empty text elsewhere. The dates
    // are left out of this list because they depend on the time of the run.
    const Ligne attendu{{QStringLiteral("id_country"), 8},      {QStringLiteral("id_supplier"), 2},
                        {QStringLiteral("id_customer"), 0},     {QStringLiteral("alias"), QStringLiteral("Adresse principale")},
                        {QStringLiteral("lastname"), QStringLiteral("-")}, {QStringLiteral("firstname"), QStringLiteral("-")},
                        {QStringLiteral("address1"), QStringLiteral("3 place Verte")},
                        {QStringLiteral("address2"), QStringLiteral("")}, {QStringLiteral("postcode"), QStringLiteral("")},
                        {QStringLiteral("city"), QStringLiteral("Nancy")}, {QStringLiteral("phone"), QStringLiteral("")},
                        {QStringLiteral("phone_mobile"), QStringLiteral("")}, {QStringLiteral("deleted"), 0}};
    for (const auto& [colonne, valeurAttendue] : attendu)
        EXPECT_EQ(ligne.valeur(colonne), valeurAttendue) << colonne.toStdString();
    const DateHeure ajout = ligne.valeur(QStringLiteral("date_add")).value<DateHeure>();
    // The distance is in microseconds, so 60 times 1000000 is one minute. The absolute value
    // accepts a stored date slightly before or after the test's own clock.
    EXPECT_LT(std::abs(ajout.microsecondesJusqua(DateHeure::maintenant())), qint64(60) * 1000000);

    QStringList villes = villesMf(tests::attendre(worker.recupererAdressesBDD()));
    // Sorted because the order of this reading is not part of the check. The deleted address and
    // the two that belong to customer 9 must be absent from it.
    villes.sort();
    EXPECT_EQ(villes, QStringList({QStringLiteral("Lille"), QStringLiteral("Metz"), QStringLiteral("Nancy")}));

    // A failure is logged under its key and passed on.
    base().declencherEchec(QStringLiteral("address"), QStringLiteral("BEFORE INSERT"));
    EXPECT_THROW(tests::attendre(worker.ajouterAdresse(QStringLiteral("x"), QStringLiteral("y"), 8, 2)), MysqlException);
    // Translating the key with an empty error gives the fixed start of the message, so the check
    // does not depend on the error text that follows.
    EXPECT_TRUE(journal().last().startsWith(
        QStringLiteral("erreur|")
        + traduire(QStringLiteral("workers.erreur_ajout_adresse_mysql"), {{QStringLiteral("erreur"), QStringLiteral("")}})))
        << journal().last().toStdString();
}

} // namespace
