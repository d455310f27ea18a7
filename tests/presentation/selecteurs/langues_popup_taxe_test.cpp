// The dialogs' language switch and tax selector on the real configuration and server
// managers and local store: the language list fetched once when none is cached and the server
// is connected, the starting language, choices, and the tax rules groups with "no tax".
#include "fixture_selecteurs.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "presentation/widgets/selecteurs/selecteur_taxe.h"

#include <QComboBox>
#include <QLabel>

namespace tests {
namespace {

// Drives the language popup and the tax selector in the root view and checks what they show, what
// they report to their callback, and which requests reach the shop double. The base fixture leaves
// a connected profile but no cached languages or tax groups, so a test that needs a filled cache
// calls remplirCache or the service first. Controls load asynchronously: a test opens them, waits
// until enChargement is false, then acts. What must not happen is checked after a short wait, once
// a late report or request has had time to show.
class LanguesPopupTaxeTest : public SelecteursTest {
protected:
    // The callback keeps the bare pointer, so the list has to exist for as long as the popup can
    // report. The popup passes to the root view's layout and goes with racine. The wait is longer
    // than the usual 5 seconds because loading may include a request to the shop double.
    SelecteurLanguesPopup* ouvrirPopup(QList<qint64>* rapportees, std::optional<Langue> initiale = std::nullopt)
    {
        auto* popup = new SelecteurLanguesPopup([rapportees](const Langue& l) { rapportees->append(l.idLangue); },
                                                std::move(initiale));
        ouvrir({popup});
        EXPECT_TRUE(attendreQue([popup] { return !popup->enChargement(); }, 10000));
        return popup;
    }
    // Only the fields the starting rule and the display need are set: langueNumero(9) gives id 9,
    // "Langue 9" and code "l9". The id 9 belongs to none of the double's three languages, so it
    // serves as an unknown initial one.
    static Langue langueNumero(qint64 id, bool parDefaut = false)
    {
        Langue l;
        l.idLangue = id;
        l.nom = QStringLiteral("Langue %1").arg(id);
        l.isoCode = QStringLiteral("l%1").arg(id);
        l.estParDefaut = parDefaut;
        return l;
    }
};

TEST_F(LanguesPopupTaxeTest, CacheVideServeurConnecteUneLectureALaBoutique)
{
    // remplirCache is not called, so the popup finds no language locally while the stored profile
    // is connected.
    QList<qint64> rapportees;
    SelecteurLanguesPopup* popup = ouvrirPopup(&rapportees);
    ASSERT_TRUE(attendreQue([&] { return !rapportees.isEmpty(); }));
    // Time for a second report or a second request to arrive, which the exact lists and counts
    // below would then catch.
    patienter(std::chrono::milliseconds(50));
    EXPECT_EQ(journal(SelecteurLanguesPopup::source, NiveauDebug::info),
              QStringList{traduire("debug.selecteur_langue.cache_vide_sync")});
    EXPECT_EQ(boutique.requetes("/api/languages").size(), 1);
    EXPECT_EQ(popup->langues().size(), 3);
    EXPECT_EQ(rapportees, QList<qint64>{1});
    EXPECT_EQ(popup->face()->text(), "FR");
}

TEST_F(LanguesPopupTaxeTest, CacheVideSansServeurConnecteRienQueLIcone)
{
    for (const EtatConnexion etat : {EtatConnexion::deconnecte, EtatConnexion::erreurConnexion}) {
        SCOPED_TRACE(nomValeur(etat).toStdString());
        // The state is changed in the stored profile, since the fixture's SetUp left it connected.
        attendre(env.worker->mettreAJourEtatConnexionServeur(profilActuel.identifiant, etat));
        QList<qint64> rapportees;
        SelecteurLanguesPopup* popup = ouvrirPopup(&rapportees);
        patienter(std::chrono::milliseconds(100));
        // isVisibleTo asks whether the icon would show if the popup did, so the answer does not
        // depend on the window's own state.
        EXPECT_TRUE(popup->iconeSansLangue()->isVisibleTo(popup));
        EXPECT_FALSE(popup->face()->isVisibleTo(popup));
        EXPECT_TRUE(rapportees.isEmpty());
        EXPECT_TRUE(boutique.requetes("/api/languages").isEmpty());
        EXPECT_TRUE(journal(SelecteurLanguesPopup::source, NiveauDebug::info).isEmpty());
        // The root view goes before rapportees leaves its scope at the end of the pass, because
        // the popup's callback points into that list.
        racine.reset();
    }
}

TEST_F(LanguesPopupTaxeTest, LaLangueDeDepart)
{
    // The rules alone, on lists the shop double does not give.
    struct Cas {
        const char* nom;
        QList<Langue> langues;
        std::optional<Langue> initiale;
        // The expected id, or nullopt when there is nothing to start from.
        std::optional<qint64> depart;
    };
    // Id 1 is preferred only when no initial language was given. With the list {2, 1} and no
    // default flag, an unknown initial 9 gives 2, the first of the list, while no initial at all
    // gives 1. The default flag comes before both of these, and a known initial comes before the
    // flag.
    const QList<Cas> cas{
        {"the initial one", {langueNumero(1, true), langueNumero(2)}, langueNumero(2), 2},
        {"unknown initial: the default", {langueNumero(2), langueNumero(3, true)}, langueNumero(9), 3},
        {"unknown initial, no default: the first, not id 1", {langueNumero(2), langueNumero(1)}, langueNumero(9), 2},
        {"no initial: the default", {langueNumero(1), langueNumero(3, true)}, std::nullopt, 3},
        {"no initial, no default: id 1", {langueNumero(2), langueNumero(1)}, std::nullopt, 1},
        {"no initial, no default, no 1: the first", {langueNumero(4), langueNumero(2)}, std::nullopt, 4},
        {"empty list", {}, langueNumero(1), std::nullopt},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::optional<Langue> depart = SelecteurLanguesPopup::langueDeDepart(c.langues, c.initiale);
        // Both sides are reduced to an optional id, so an empty result compares equal to an
        // expected nullopt.
        EXPECT_EQ(depart ? std::optional<qint64>(depart->idLangue) : std::nullopt, c.depart);
    }
}

TEST_F(LanguesPopupTaxeTest, ChoixSansToucherALaLangueDeLaBarre)
{
    remplirCache();
    // Language 2 is the toolbar's selection here. It is saved before the spy exists, so its own
    // broadcast is not counted at the end.
    env.configuration->sauvegarderLangueSelectionnee(langue(2));
    QSignalSpy diffusions(env.configuration.get(), &GestionnaireConfiguration::changementLangueStream);

    // An initial language this shop does not have: the default-flagged one, reported.
    QList<qint64> rapportees;
    SelecteurLanguesPopup* popup = ouvrirPopup(&rapportees, langueNumero(9));
    ASSERT_TRUE(attendreQue([&] { return !rapportees.isEmpty(); }));
    EXPECT_EQ(rapportees, QList<qint64>{1});
    EXPECT_EQ(popup->face()->text(), "FR");
    // remplirCache emptied the request list, so none here means the languages came from the local
    // store.
    EXPECT_TRUE(boutique.requetes("/api/languages").isEmpty());

    // The shown one again calls no one; another one is reported once.
    choisirALaSouris(popup->face(), 0);
    // Two steps down from the first entry reach the third language, id 3. The list then holds 1
    // from the start and 3 from this choice; a report for the click on the language already shown
    // would have put a second 1 between them.
    choisirAuClavier(popup->face(), 2);
    EXPECT_EQ(rapportees, (QList<qint64>{1, 3}));
    EXPECT_EQ(popup->face()->text(), "ES");
    // The popup reports to its caller alone: the toolbar's stored selection is still 2 and nothing
    // was broadcast.
    EXPECT_EQ(env.configuration->lireIdLangueSelectionnee(), 2);
    EXPECT_EQ(diffusions.count(), 0);
}

TEST_F(LanguesPopupTaxeTest, UnPopupFermeAvantSaLectureNAppellePersonne)
{
    remplirCache();
    QList<qint64> rapportees;
    auto* popup = new SelecteurLanguesPopup([&rapportees](const Langue& l) { rapportees.append(l.idLangue); });
    // The test gives the event loop no turn between construction and deletion. The wait that
    // follows lets a read already started come to its end, when it must not call back into the
    // deleted popup.
    delete popup;
    patienter(std::chrono::milliseconds(200));
    EXPECT_TRUE(rapportees.isEmpty());
}

TEST_F(LanguesPopupTaxeTest, LeSelecteurDeTaxe)
{
    ASSERT_FALSE(attendre(service->obtenirGroupesTaxes(true)).isEmpty());
    // The service has filled the local store. Dropping the manager's memory makes the next read go
    // back to that store, and dropping it again after groupes is taken makes the selectors do
    // their own read.
    env.configuration->invaliderCacheGroupesTaxes();
    const QList<GroupeTaxes> groupes = attendre(env.configuration->obtenirGroupesTaxes());
    env.configuration->invaliderCacheGroupesTaxes();

    QList<int> rapportes;
    auto* taxe = new SelecteurTaxe(std::nullopt, [&rapportes](int id) { rapportes.append(id); });
    // 77 stands for an id that none of the groups has.
    auto* inconnu = new SelecteurTaxe(77, [](int) {});
    ouvrir({taxe, inconnu});
    ASSERT_TRUE(attendreQue([&] { return !taxe->enChargement() && !inconnu->enChargement(); }));
    EXPECT_EQ(taxe->width(), 300);
    QComboBox* liste = taxe->liste();
    ASSERT_TRUE(liste->isVisibleTo(taxe));
    // One entry more than the groups: "no tax" comes first, at index 0 with the value 0, so the
    // first group is at index 1.
    ASSERT_EQ(liste->count(), groupes.size() + 1);
    EXPECT_EQ(liste->currentText(), traduire("commun.aucune_taxe"));
    EXPECT_EQ(liste->currentData().toInt(), 0);
    EXPECT_TRUE(liste->itemData(0, Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(liste->itemText(1), groupes.first().nom);

    // By the keyboard: the first group, then "no tax" again, reported as 0.
    liste->setFocus();
    // Down moves from index 0 to 1 and Up goes back, which gives two reports. The list was empty
    // before, so setting up the starting entry reported nothing.
    QTest::keyClick(liste, Qt::Key_Down);
    QTest::keyClick(liste, Qt::Key_Up);
    EXPECT_EQ(rapportes, (QList<int>{static_cast<int>(groupes.first().id), 0}));

    // An id no group has: no entry is current and the placeholder names it.
    EXPECT_EQ(inconnu->liste()->currentIndex(), -1);
    EXPECT_EQ(inconnu->liste()->placeholderText(), traduire("commun.groupe_taxes_introuvable", {{"id", 77}}));
    // ouvrir builds the new root view before the old one is released by the assignment. Resetting
    // first keeps the two from existing together.
    racine.reset();

    // No group at all: "no tax" alone.
    attendre(WorkerTaxeSqlite(env.worker->database()).viderToutGroupesTaxes());
    // Without this the selector could still be given the groups held in the manager's memory,
    // though the store is now empty.
    env.configuration->invaliderCacheGroupesTaxes();
    auto* vide = new SelecteurTaxe(0, [](int) {});
    ouvrir({vide});
    ASSERT_TRUE(attendreQue([&] { return !vide->enChargement(); }));
    EXPECT_EQ(vide->liste()->count(), 1);
    EXPECT_EQ(vide->liste()->currentText(), traduire("commun.aucune_taxe"));
    // An empty list of groups is a normal result, not a failed read.
    EXPECT_TRUE(vide->texteErreur().isEmpty());
}

TEST_F(LanguesPopupTaxeTest, LesTextesEtInfobullesSuiventLaLangueDeLInterface)
{
    // The interface language belongs to a shared instance and would carry over to later tests. A
    // destructor restores French even when a failed ASSERT leaves the test early.
    struct RetourAuFrancais {
        ~RetourAuFrancais() { Traductions::instance().changerLangue(QStringLiteral("fr")); }
    } retour;
    remplirCache();
    // 0 stores "all shops", so the face carries a translated description instead of a shop's name.
    stockerBoutique(0);
    auto* taxe = new SelecteurTaxe(77, [](int) {});
    auto* boutiques = new SelecteurBoutiquePrestashop;
    auto* langues = new SelecteurLanguePrestashop([](const Langue&) {});
    ouvrir({taxe, boutiques, langues});
    ASSERT_TRUE(attendreQue([&] { return !taxe->enChargement() && !boutiques->enChargement(); }));
    ASSERT_EQ(boutiques->face()->text(), SelecteurBoutiquePrestashop::marqueToutesBoutiques);

    // Taken while the interface is in French, so that the later inequality checks prove the texts
    // really changed and did not just match an untranslated key.
    const QString aucuneTaxeFr = taxe->liste()->itemText(0);
    const QString toutesFr = boutiques->face()->accessibleName();
    Traductions::instance().changerLangue(QStringLiteral("en"));
    QApplication::processEvents();
    const QString toutes = traduire("commun.toutes_boutiques");
    EXPECT_NE(toutes, toutesFr);
    EXPECT_NE(taxe->liste()->itemText(0), aucuneTaxeFr);
    EXPECT_EQ(taxe->liste()->itemText(0), traduire("commun.aucune_taxe"));
    // The placeholder is rebuilt with its parameter: the unknown id 77 must survive the change of
    // language.
    EXPECT_EQ(taxe->liste()->placeholderText(), traduire("commun.groupe_taxes_introuvable", {{"id", 77}}));
    EXPECT_EQ(boutiques->face()->accessibleName(), toutes);
    EXPECT_EQ(boutiques->face()->toolTip(), "<p>" + toutes.toHtmlEscaped() + "</p>");
    EXPECT_EQ(langues->iconeSansLangue()->toolTip(), traduire("commun.aucune_langue"));

    // And back: every text in French again.
    Traductions::instance().changerLangue(QStringLiteral("fr"));
    QApplication::processEvents();
    EXPECT_EQ(taxe->liste()->itemText(0), traduire("commun.aucune_taxe"));
    EXPECT_EQ(boutiques->face()->accessibleName(), traduire("commun.toutes_boutiques"));
    EXPECT_EQ(langues->iconeSansLangue()->toolTip(), traduire("commun.aucune_langue"));
}

} // namespace
} // namespace tests
